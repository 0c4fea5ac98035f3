/*
 * Checks the reasons for a failed backup, the folder test, the failure record, the summary shown
 * before deleting data, and the count of copies. File tests work in a temporary folder, and
 * failures are injected with ArchivosConFallas for the life of a UsarArchivos. The count belongs
 * to the whole process, so the test that closes it to new copies runs in a child process.
 */
#include "caja/configuracion/copias.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "caja/configuracion/apoyo_pruebas.h"
#include "plataforma/archivos.h"
#include "pruebas/apoyo.h"

namespace caja::configuracion {
namespace {

namespace fs = std::filesystem;
using plataforma::archivos::ArchivosConFallas;
using plataforma::archivos::ErrorSo;
using plataforma::archivos::Operacion;
using plataforma::archivos::UsarArchivos;

// The cases pin the precedence: the code first, when es_error_so allows it, then the text, then
// the general reason.
TEST(Copias, MotivosDeFalla) {
  struct Caso {
    bool so;
    int32_t codigo;
    std::string_view texto, motivo;
  } casos[] = {
      {true, 3, "[WinError 3] ...", kMotivoPendrive},
      {true, 5, "[WinError 5] ...", kMotivoProtegida},
      {false, 3, "x", kMotivoGeneral},  // a code only counts with es_error_so
      {true, 112, "unable to open database file", kMotivoBloqueada},
      {false, 0, "Error: unable to open database file (x)", kMotivoBloqueada},
      {true, 112, "[WinError 112] No hay espacio", kMotivoGeneral},
  };
  for (const auto& c : casos) EXPECT_EQ(motivo_de_falla_backup(c.so, c.codigo, c.texto), c.motivo) << c.texto;
}

TEST(Copias, FechaHoraIso) {
  // 13 * 3600 + 5 * 60 + 7 is 47107 seconds from midnight, which must split back into 13:05:07.
  EXPECT_EQ(fecha_hora_iso({{2024, 5, 1}, 13 * 3600 + 5 * 60 + 7, 0}), "2024-05-01T13:05:07");
  EXPECT_EQ(fecha_hora_iso({{2024, 5, 1}, 0, 999}), "2024-05-01T00:00:00");  // under a microsecond
  // The year is padded to four digits, 86399 is the last second of a day, and the fraction keeps
  // its six digits with the closing zeros.
  EXPECT_EQ(fecha_hora_iso({{987, 12, 31}, 86399, 120'500'000}), "0987-12-31T23:59:59.120500");
}

// The names are sorted because a directory iterator gives them in no fixed order.
std::vector<fs::path> contenido(const fs::path& carpeta) {
  std::vector<fs::path> r;
  for (const auto& e : fs::directory_iterator(carpeta)) r.push_back(e.path().filename());
  std::sort(r.begin(), r.end());
  return r;
}

// Must follow the name built in probar_carpeta_de_backup; if the two differ, the names prepared
// below no longer collide with the probes.
std::string prueba(int n) { return ".velmo_prueba_escritura_" + std::to_string(::getpid()) + "_" + std::to_string(n); }

TEST(Copias, CarpetaQueAceptaCopias) {
  pruebas::CarpetaTemporal t;
  EXPECT_EQ(probar_carpeta_de_backup((t / "nueva" / "honda").string()), std::nullopt);
  // The missing levels were made and stay, but the probe is gone.
  EXPECT_TRUE(contenido(t / "nueva" / "honda").empty());

  // Three earlier probes of this process (one of them a folder): the fourth
  // name is used, and only it is removed.
  pruebas::escribir_archivo(t / prueba(0), "");
  // A folder holds this name, so the search must go on for any kind of entry and not just for
  // files.
  fs::create_directory(t / prueba(1));
  pruebas::escribir_archivo(t / prueba(2), "");
  fs::create_directory(t / "nueva" / "x");
  // No failure is set here; the object serves for its diary of operations.
  ArchivosConFallas a;
  UsarArchivos usar(a);
  EXPECT_EQ(probar_carpeta_de_backup(t.ruta().string()), std::nullopt);
  const auto d = a.diario();
  // Names 0, 1 and 2 are refused and 3 is accepted, which makes four attempts.
  EXPECT_EQ(std::count_if(d.begin(), d.end(), [](const std::string& s) { return s.starts_with("crear_nuevo "); }), 4);
  EXPECT_NE(std::find(d.begin(), d.end(), "borrar " + (t / prueba(3)).string()), d.end());
  // The three earlier entries are untouched: the test deletes only the probe it created itself.
  EXPECT_EQ(contenido(t.ruta()), (std::vector<fs::path>{prueba(0), prueba(1), prueba(2), "nueva"}));
}

TEST(Copias, CarpetaQueNoAceptaCopias) {
  pruebas::CarpetaTemporal t;
  const std::string carpeta = (t / "copias").string();
  // Each case breaks one step: making the folder, creating the probe or deleting it. EACCES shows
  // the difference between them, as it gives kMotivoProtegida for the folder and for the deletion,
  // but kMotivoGeneral for the probe, whose code is not passed on. EEXIST on the probe uses up all
  // hundred names.
  struct Caso {
    const char* que;
    std::function<void(ArchivosConFallas&)> preparar;
    std::string_view motivo;
  } casos[] = {
      {"sin unidad", [&](ArchivosConFallas& a) { a.fallar(Operacion::CrearCarpeta, carpeta, ErrorSo::de_codigo(3)); },
       kMotivoPendrive},
      {"carpeta protegida",
       [&](ArchivosConFallas& a) { a.fallar(Operacion::CrearCarpeta, carpeta, ErrorSo::de_errno(EACCES)); },
       kMotivoProtegida},
      {"solo el archivo rechazado",
       [&](ArchivosConFallas& a) { a.fallar(Operacion::CrearNuevo, "", ErrorSo::de_errno(EACCES)); }, kMotivoGeneral},
      {"la prueba no se puede borrar",
       [&](ArchivosConFallas& a) { a.fallar(Operacion::Borrar, "", ErrorSo::de_errno(EACCES)); }, kMotivoProtegida},
      {"los cien nombres tomados",
       [&](ArchivosConFallas& a) { a.fallar(Operacion::CrearNuevo, "", ErrorSo::de_errno(EEXIST)); }, kMotivoGeneral},
  };
  for (const auto& c : casos) {
    // A new object for each case, so that the failures of one do not reach the next.
    ArchivosConFallas a;
    c.preparar(a);
    UsarArchivos usar(a);
    EXPECT_EQ(probar_carpeta_de_backup(carpeta), c.motivo) << c.que;
  }
}

TEST(Copias, RegistroDeLaUltimaFalla) {
  pruebas::CarpetaTemporal t;
  const std::string datos = (t / "datos").string();
  const fs::path registro = t / "datos" / "backup_ultima_falla.json";
  {
    // The fixed time is 15:04:05 and the record must say 12:04:05, so the local time expected here
    // is three hours behind it. Half a second, 500000000 nanoseconds, becomes ".500000".
    puro::tiempo::HoraFijaDelHilo hora({{2025, 3, 1}, 15 * 3600 + 4 * 60 + 5, 500'000'000});
    anotar_resultado_backup(datos, false, true, 3, "[WinError 3] ...");
  }
  // The whole text is compared, so the order of the keys and the blanks after colons and commas
  // are fixed as well.
  EXPECT_EQ(pruebas::leer_archivo(registro),
            "{\"fecha\": \"2025-03-01T12:04:05.500000\", \"motivo\": \"¿Está enchufado el pendrive?\"}");
  EXPECT_FALSE(fs::exists(t / "datos" / "backup_ultima_falla.json.tmp"));
  const auto leido = leer_ultima_falla_backup(datos);
  ASSERT_TRUE(leido);
  EXPECT_EQ((*leido)["motivo"], "¿Está enchufado el pendrive?");

  // A success deletes the record, so the owner is no longer told of a failure that is over.
  anotar_resultado_backup(datos, true, false, 0, "");
  EXPECT_FALSE(fs::exists(registro));
  EXPECT_FALSE(leer_ultima_falla_backup(datos));
  anotar_resultado_backup(datos, true, false, 0, "");  // nothing to delete: fine

  // Without a data folder there is no record.
  anotar_resultado_backup(std::nullopt, false, true, 5, "x");
  EXPECT_FALSE(leer_ultima_falla_backup(std::nullopt));

  // Blanks around the document are accepted, and "motivo" may be absent.
  pruebas::escribir_archivo(registro, " \n{\"fecha\": \"x\"}\t");
  EXPECT_EQ(leer_ultima_falla_backup(datos), nlohmann::json({{"fecha", "x"}}));
  pruebas::escribir_archivo(registro, "no es JSON");
  EXPECT_FALSE(leer_ultima_falla_backup(datos));
}

TEST(Copias, UnRegistroQueNoSePuedeEscribirNoSeNota) {
  pruebas::CarpetaTemporal t;
  const std::string datos = t.ruta().string();
  const std::string registro = (t / "backup_ultima_falla.json").string();
  ArchivosConFallas a;
  // The rename is the last step: with it refused, the temporary file has been written but no
  // record may appear under the final name.
  a.fallar(Operacion::Renombrar, registro + ".tmp", ErrorSo::de_errno(EACCES));
  UsarArchivos usar(a);
  // The function returns nothing, so the failure can be seen only by the record's absence.
  anotar_resultado_backup(datos, false, false, 0, "x");
  EXPECT_FALSE(fs::exists(registro));
  EXPECT_FALSE(leer_ultima_falla_backup(datos));
}

TEST(Copias, InformacionDeLosDatosLocales) {
  apoyo::BaseDePrueba b;
  auto sin = info_datos_locales(b.ruta(), std::nullopt);
  ASSERT_TRUE(sin);
  ASSERT_NE(sin->si_dict(), nullptr);
  const auto& d = *sin->si_dict();
  ASSERT_EQ(d.size(), 4u);
  // Entries are reached by position below, so the order of the keys in info_datos_locales matters
  // to this test: folder, invoicing, what disappears, warnings.
  EXPECT_EQ(d[0].clave, "carpeta");
  EXPECT_EQ(d[0].valor, nucleo::ValorRespuesta::nulo());
  EXPECT_EQ(d[1].valor, nucleo::ValorRespuesta::booleano(false));
  EXPECT_EQ(d[2].valor.si_lista()->size(), 7u);
  EXPECT_EQ(d[3].valor.si_lista()->size(), 1u);

  // A taxpayer row alone must count as invoicing configured. That turns the second entry true and
  // raises the warnings from one to two.
  ASSERT_EQ(b.ejecutar("INSERT INTO configuracion_contribuyente (id, ruc_emisor, razon_social) VALUES (1, 'r', 's')"), "");
  auto con = info_datos_locales(b.ruta(), "/datos");
  ASSERT_TRUE(con);
  EXPECT_EQ(con->si_dict()->at(0).valor, nucleo::ValorRespuesta::texto("/datos"));
  EXPECT_EQ(con->si_dict()->at(1).valor, nucleo::ValorRespuesta::booleano(true));
  EXPECT_EQ(con->si_dict()->at(3).valor.si_lista()->size(), 2u);
}

TEST(Copias, CuentaDeCopiasEnCurso) {
  // Also shows that no earlier test of this process left a copy counted.
  EXPECT_EQ(contar_copias_en_curso(), 0);
  EXPECT_FALSE(hay_copia_en_curso());
  {
    // Two objects alive together count as two, and the end of the block takes both off again.
    CopiaEnCurso una;
    CopiaEnCurso otra;
    EXPECT_EQ(contar_copias_en_curso(), 2);
    EXPECT_TRUE(hay_copia_en_curso());
  }
  EXPECT_EQ(contar_copias_en_curso(), 0);
}

// While a copy is at work the shutdown waits and others may join it; once
// it has looked and found none, no copy begins (in a child process: the
// count is the process's own).
TEST(Copias, TrasMirarElApagadoSinCopiasNoEmpiezaNinguna) {
  // With "una" alive the shutdown test answers true and closes nothing, so "otra" is still
  // admitted and the count is 2. After the block it is 0, the next look answers false and closes,
  // and "tarde" is refused without being counted. Nothing reopens the count, so in the parent
  // process later copies would be refused too. The exit code carries the verdict back.
  EXPECT_EXIT(
      {
        bool bien = true;
        {
          CopiaEnCurso una;
          bien = bien && hay_copia_al_apagar();
          CopiaEnCurso otra;
          bien = bien && una.admitida() && otra.admitida() && contar_copias_en_curso() == 2;
        }
        bien = bien && !hay_copia_al_apagar();
        CopiaEnCurso tarde;
        bien = bien && !tarde.admitida() && contar_copias_en_curso() == 0 && !hay_copia_al_apagar();
        std::_Exit(bien ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace caja::configuracion
