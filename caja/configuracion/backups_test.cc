#include "caja/configuracion/backups.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "caja/configuracion/apoyo_pruebas.h"
#include "caja/configuracion/copias.h"
#include "plataforma/archivos.h"
#include "plataforma/en_uso.h"
#include "plataforma/hilos.h"
#include "pruebas/apoyo.h"

namespace caja::configuracion {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nucleo::ValorRespuesta;
using plataforma::archivos::ArchivosConFallas;
using plataforma::archivos::ErrorSo;
using plataforma::archivos::Operacion;
using plataforma::archivos::UsarArchivos;

// A package writer that writes a few bytes, and a checker that answers as
// the test says.
struct PaqueteDePrueba {
  std::optional<FallaDePaquete> falla_al_armar;
  std::optional<std::string> falla_al_verificar;
  // The paths handed to the checker, in order. They show under which name a package was checked,
  // and an empty list shows that the backup stopped before checking.
  std::vector<std::string> verificados;

  // Both functions capture this object's address, so it must stay where it is and outlive every
  // backup made with it, including one running in a background job.
  PaqueteDePrueba() {
    usar_empaquetado({[this](const fs::path& base, const fs::path& destino) -> std::optional<FallaDePaquete> {
                        // The file is written before the failure is answered, so a failing writer
                        // leaves a partial file behind and the tests can see whether the backup
                        // removes it.
                        pruebas::escribir_archivo(destino, "paquete de " + base.string());
                        return falla_al_armar;
                      },
                      [this](const fs::path& p) {
                        verificados.push_back(p.string());
                        return falla_al_verificar;
                      }});
  }
  // An empty Empaquetado replaces the functions that point at this object, so no later call can
  // reach it once destroyed.
  ~PaqueteDePrueba() { usar_empaquetado({}); }
};

// Points into `d`, which must outlive the result. Null when `d` is no dictionary or lacks the key;
// callers that dereference at once rely on the key being there.
const ValorRespuesta* en(const ValorRespuesta& d, std::string_view clave) {
  if (!d.si_dict()) return nullptr;
  for (const auto& e : *d.si_dict())
    if (e.clave == clave) return &e.valor;
  return nullptr;
}

// Keeps the dictionary's own order, so comparing with a list checks the order of the entries as
// well as their presence. `d` must be a dictionary.
std::vector<std::string> claves(const ValorRespuesta& d) {
  std::vector<std::string> r;
  for (const auto& e : *d.si_dict()) r.push_back(e.clave);
  return r;
}

// Sorted because directory_iterator promises no order; capitals come before small letters. Folders
// are listed too, and a missing folder throws.
std::vector<std::string> nombres(const fs::path& carpeta) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(carpeta)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// Creates or overwrites the file and dates it relative to the real clock: -1h is an hour ago, 1min
// is in the future. A time fixed with HoraFijaDelHilo does not move it.
void tocar(const fs::path& ruta, std::chrono::system_clock::duration desde_ahora) {
  pruebas::escribir_archivo(ruta, "viejo");
  // The file clock may count from another epoch than system_clock, so only the offset is converted
  // and the present is read from the file clock itself.
  fs::last_write_time(ruta, fs::file_time_type::clock::now() +
                                std::chrono::duration_cast<fs::file_time_type::duration>(desde_ahora));
}

TEST(Backups, SlugDelLocal) {
  const std::pair<std::string_view, std::string_view> casos[] = {
      {"  Pizzería  La/Nona  ", "Pizzería_LaNona"},
      {"", "pos_restaurante"},
      {"***", "pos_restaurante"},
      {" \u00a0 ", "pos_restaurante"},
      {"A\tB\x01" "C", "ABC"},  // control characters go before blanks count
      {"A \u00a0B\x01" "C", "A_BC"},
      {"Bar: \"El|Sol\" <2>?", "Bar_ElSol_2"},
      {"Ña\u2003\u2003Eva", "Ña_Eva"},
  };
  for (const auto& [nombre, slug] : casos) EXPECT_EQ(slug_del_local(nombre), slug) << nombre;
}

TEST(Backups, CarpetaDeBackups) {
  // The last argument picks the path style explicitly, so both the "/" and the "\" rules are
  // tested on whatever system runs this.
  EXPECT_EQ(carpeta_de_backups("/datos/pos.db", std::nullopt, true), "/datos/backups");
  EXPECT_EQ(carpeta_de_backups("pos.db", std::nullopt, true), "backups");
  // An empty setting counts as unset, the same as nullopt.
  EXPECT_EQ(carpeta_de_backups("/datos/pos.db", "", true), "/datos/backups");
  EXPECT_EQ(carpeta_de_backups("/datos/pos.db", "/media/pendrive", true), "/media/pendrive");
  EXPECT_EQ(carpeta_de_backups(R"(C:\ProgramData\Velmora\data\pos.db)", std::nullopt, false),
            R"(C:\ProgramData\Velmora\data\backups)");
}

TEST(Backups, UnPrimerBackupCreaLaCarpeta) {
  apoyo::BaseDePrueba b;
  PaqueteDePrueba paquete;
  // None of these three levels exists yet, so the backup has to create the parents as well as the
  // last folder.
  const fs::path carpeta = b.carpeta() / "usb" / "copias" / "pos";
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET backup_dir = '" + carpeta.string() +
                       "', nombre_local = '  Pizzería  La/Nona  '"),
            "");
  std::optional<puro::tiempo::HoraFijaDelHilo> hora;
  // The fixed time is UTC, given as seconds of the day: 17 * 3600 + 5 * 60 = 61500. Four hours
  // less gives the "13h05" expected in the name.
  hora.emplace(puro::tiempo::FechaHora{{2024, 5, 1}, 17 * 3600 + 5 * 60, 0});  // 13:05 in Paraguay (UTC-4)
  auto r = hacer_backup_ahora(b.ruta(), std::nullopt);
  hora.reset();
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->ok) << r->error;
  const std::string archivo = (carpeta / "Pizzería_LaNona_2024-05-01_13h05.tar").string();
  EXPECT_EQ(r->archivo, archivo);
  EXPECT_EQ(nombres(carpeta), std::vector<std::string>{"Pizzería_LaNona_2024-05-01_13h05.tar"});
  // The check ran on the ".parcial" name, before the move, so a package that fails it never
  // appears under an archive's name.
  EXPECT_EQ(paquete.verificados, std::vector<std::string>{archivo + ".parcial"});
  // The exact list also proves that "rotacion_omitida" is absent when the rotation ran.
  EXPECT_EQ(claves(r->resumen),
            (std::vector<std::string>{"origen", "destino", "bytes", "duracion_ms", "ok", "eliminados_antiguos"}));
  EXPECT_EQ(*en(r->resumen, "origen"), ValorRespuesta::texto(b.ruta().string()));
  EXPECT_EQ(*en(r->resumen, "destino"), ValorRespuesta::texto(archivo));
  EXPECT_EQ(*en(r->resumen, "bytes"), ValorRespuesta::entero(static_cast<int64_t>(fs::file_size(archivo))));
  EXPECT_EQ(*en(r->resumen, "eliminados_antiguos"), ValorRespuesta::lista({}));
  // The count must return to zero, or the program would go on believing that a copy is at work.
  EXPECT_EQ(contar_copias_en_curso(), 0);

  // Only the database path is passed, and the folder is not beside the database, so finding the
  // archive shows that backup_dir is read from the settings.
  auto ultimo = ultimo_backup(b.ruta());
  ASSERT_TRUE(ultimo && *ultimo);
  EXPECT_EQ((*ultimo)->nombre, "Pizzería_LaNona_2024-05-01_13h05.tar");
  EXPECT_EQ((*ultimo)->ruta, archivo);
}

// Checks which files the rotation counts and which it passes over, with one archive more than it
// keeps.
TEST(Backups, LaRotacionDejaLosSesentaMasNuevos) {
  apoyo::BaseDePrueba b;
  PaqueteDePrueba paquete;
  const fs::path carpeta = b.ruta().parent_path() / "backups";
  fs::create_directories(carpeta);
  char nombre[64];
  for (int i = 0; i < 60; ++i) {
    std::snprintf(nombre, sizeof nombre, "pos_restaurante_2020-01-%02d_10h00.tar", i + 1);
    // Ages run from 2 h (i = 0: 1 h + 60 min) to 1 h 1 min (i = 59). The names go up to day 60,
    // which no calendar has; they still count, because an archive is recognised by prefix, digit
    // and ending, and its age comes from the file's date.
    tocar(carpeta / nombre, -std::chrono::hours(1) - std::chrono::minutes(60 - i));  // day 1 is the oldest
  }
  // Three bystanders older than every archive, so they would be the first to go if counted: an
  // older ".db" copy, a name without a digit after the prefix, and another restaurant's archive.
  tocar(carpeta / "pos_restaurante_2019-01-01_10h00.db", -std::chrono::hours(100));
  tocar(carpeta / "pos_restaurante_viejo.tar", -std::chrono::hours(100));
  tocar(carpeta / "otro_2019-01-01_10h00.tar", -std::chrono::hours(100));

  auto r = hacer_backup_ahora(b.ruta(), std::nullopt);
  ASSERT_TRUE(r && r->ok) << (r ? r->error : "");
  // 60 old archives and the new one make 61; keeping 60 removes just the oldest.
  EXPECT_EQ(*en(r->resumen, "eliminados_antiguos"),
            ValorRespuesta::lista({ValorRespuesta::texto("pos_restaurante_2020-01-01_10h00.tar")}));
  EXPECT_FALSE(fs::exists(carpeta / "pos_restaurante_2020-01-01_10h00.tar"));
  EXPECT_TRUE(fs::exists(carpeta / "pos_restaurante_2020-01-02_10h00.tar"));
  EXPECT_TRUE(fs::exists(carpeta / "pos_restaurante_2019-01-01_10h00.db"));
  EXPECT_EQ(nombres(carpeta).size(), 60u + 3u);

  // Now 59 older archives and the new one: another backup in the same
  // minute replaces the new one and deletes nothing.
  auto otra = hacer_backup_ahora(b.ruta(), std::nullopt);
  ASSERT_TRUE(otra && otra->ok);
  // The real clock is in use here: if the minute turned between the two backups, the names differ,
  // the folder holds 61 archives again and a deletion is correct.
  if (otra->archivo == r->archivo) {
    EXPECT_EQ(*en(otra->resumen, "eliminados_antiguos"), ValorRespuesta::lista({}));
  }
}

TEST(Backups, ConElRelojAtrasadoNoSeBorraNada) {
  apoyo::BaseDePrueba b;
  PaqueteDePrueba paquete;
  const fs::path carpeta = b.ruta().parent_path() / "backups";
  fs::create_directories(carpeta);
  tocar(carpeta / "pos_restaurante_2020-01-01_10h00.tar", 1h);  // written "later" than now
  // Called directly to keep a single archive; this skips the settings, the count and the failure
  // record. With two archives present, a normal rotation would delete one.
  auto r = escribir_backup(b.ruta(), std::nullopt, "pos_restaurante", 1);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(*en(r.resumen, "eliminados_antiguos"), ValorRespuesta::lista({}));
  // A skipped rotation is no failure: the backup stays ok and the summary gains this entry to
  // explain why nothing was deleted.
  EXPECT_EQ(*en(r.resumen, "rotacion_omitida"),
            ValorRespuesta::texto("el reloj del sistema parece atrasado: hay backups más nuevos que el que se acaba "
                                  "de escribir. No se borró nada."));
  EXPECT_TRUE(fs::exists(carpeta / "pos_restaurante_2020-01-01_10h00.tar"));
  // And with the clock right, keeping 1 deletes the older archive.
  tocar(carpeta / "pos_restaurante_2020-01-01_10h00.tar", -1h);
  auto bien = escribir_backup(b.ruta(), std::nullopt, "pos_restaurante", 1);
  EXPECT_EQ(*en(bien.resumen, "eliminados_antiguos"),
            ValorRespuesta::lista({ValorRespuesta::texto("pos_restaurante_2020-01-01_10h00.tar")}));
}

TEST(Backups, UnaCarpetaQueNoSePuedeCrearYDespuesUnBackupBueno) {
  apoyo::BaseDePrueba b;
  PaqueteDePrueba paquete;
  const std::string datos = b.ruta().parent_path().string();
  const std::string pendrive = (b.carpeta() / "E" / "copias").string();
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET backup_dir = '" + pendrive + "'"), "");
  {
    ArchivosConFallas a;
    // The failure is tied to this folder and this operation; the code 3 is what must come back in
    // codigo_so and in the "[WinError 3]" text.
    a.fallar(Operacion::CrearCarpeta, pendrive, ErrorSo::de_codigo(3));
    // The faulty file layer is in force until the end of this block, so the later backup to the
    // same folder works on the real files.
    UsarArchivos usar(a);
    auto r = hacer_backup_ahora(b.ruta(), datos);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_TRUE(r->error.starts_with("[WinError 3] El sistema no puede encontrar la ruta especificada: '")) << r->error;
    EXPECT_TRUE(r->es_error_so);
    EXPECT_EQ(r->codigo_so, 3);
    // Comparing the whole dictionary shows that a failure's summary carries nothing but these two
    // entries.
    EXPECT_EQ(r->resumen, ValorRespuesta::dict({{"ok", ValorRespuesta::booleano(false)},
                                                {"error", ValorRespuesta::texto(r->error)}}));
  }
  EXPECT_EQ(contar_copias_en_curso(), 0);
  const auto registro = leer_ultima_falla_backup(datos);
  ASSERT_TRUE(registro);
  // The record keeps a plain question for the user, while the technical text stays in the result's
  // error.
  EXPECT_EQ((*registro)["motivo"], "¿Está enchufado el pendrive?");
  EXPECT_TRUE((*registro)["fecha"].is_string());
  EXPECT_EQ(salud_del_backup(b.ruta(), datos), salud_atencion("¿Está enchufado el pendrive?"));

  auto bien = hacer_backup_ahora(b.ruta(), datos);
  ASSERT_TRUE(bien && bien->ok);
  // A good backup removes the failure record, which is what brings the health back to ok below.
  EXPECT_FALSE(fs::exists(fs::path(datos) / "backup_ultima_falla.json"));
  EXPECT_EQ(salud_del_backup(b.ruta(), datos),
            ValorRespuesta::dict({{"salud", ValorRespuesta::texto("ok")}, {"motivo", ValorRespuesta::nulo()}}));
}

// One row per stage at which a copy can fail, from opening the database to the rotation. Each
// checks the error text, the reason put on record and what is left in the folder.
TEST(Backups, FallasDeLaCopia) {
  apoyo::BaseDePrueba b;
  const fs::path carpeta = b.ruta().parent_path() / "backups";
  const std::string datos = b.ruta().parent_path().string();
  struct Caso {
    const char* que;
    std::function<void(PaqueteDePrueba&, ArchivosConFallas&)> preparar;
    std::function<bool(const std::string&)> texto;
    std::string_view motivo;
    // True only when the failure comes after the move into place: the rotation cannot list the
    // folder, so the result is a failure although the archive is already there and stays.
    bool queda_archivo = false;
  } casos[] = {
      {"la base no abre",
       [](PaqueteDePrueba& p, ArchivosConFallas&) { p.falla_al_armar = FallaDePaquete{FallaDePaquete::Tipo::AbrirBase, "", {}}; },
       [](const std::string& t) { return t == "unable to open database file"; }, kMotivoBloqueada},
      {"mensaje del armado",
       [](PaqueteDePrueba& p, ArchivosConFallas&) {
         p.falla_al_armar = FallaDePaquete{FallaDePaquete::Tipo::Mensaje, "pos.db siguió ocupada 30 s", {}};
       },
       [](const std::string& t) { return t == "pos.db siguió ocupada 30 s"; }, kMotivoGeneral},
      {"disco lleno",
       [](PaqueteDePrueba& p, ArchivosConFallas&) {
         // The errno value is reported as its Windows counterpart, ENOSPC as 112, and the message
         // quotes the ".parcial" path being written.
         p.falla_al_armar = FallaDePaquete{FallaDePaquete::Tipo::Archivo, "", ErrorSo::de_errno(ENOSPC)};
       },
       [](const std::string& t) { return t.starts_with("[WinError 112] No hay espacio suficiente en el disco: '") && t.ends_with(".parcial'"); },
       kMotivoGeneral},
      {"no pasa la verificación",
       [](PaqueteDePrueba& p, ArchivosConFallas&) { p.falla_al_verificar = "el archivo está cortado (no llegó entero)"; },
       [](const std::string& t) { return t == "el archivo está cortado (no llegó entero)"; }, kMotivoGeneral},
      {"no se puede renombrar",
       [](PaqueteDePrueba&, ArchivosConFallas& a) { a.fallar(Operacion::Renombrar, "", ErrorSo::de_errno(EACCES), 1); },
       [](const std::string& t) { return t.starts_with("[WinError 5] Acceso denegado: '") && t.ends_with(".tar'"); },
       kMotivoProtegida},
      {"la carpeta no se lista",
       [&](PaqueteDePrueba&, ArchivosConFallas& a) {
         a.fallar(Operacion::Listar, carpeta.string(), ErrorSo::de_errno(EIO));
       },
       [](const std::string& t) { return t.starts_with("[WinError 1117] "); }, kMotivoGeneral, true},
  };
  for (const auto& c : casos) {
    fs::remove_all(carpeta);
    PaqueteDePrueba paquete;
    ArchivosConFallas a;
    c.preparar(paquete, a);
    UsarArchivos usar(a);
    auto r = hacer_backup_ahora(b.ruta(), datos);
    ASSERT_TRUE(r) << c.que;
    EXPECT_FALSE(r->ok) << c.que;
    EXPECT_TRUE(c.texto(r->error)) << c.que << ": " << r->error;
    // This listing uses std::filesystem directly, so the injected listing failure, still in force,
    // does not reach it.
    const auto quedan = nombres(carpeta);
    EXPECT_EQ(quedan.size(), c.queda_archivo ? 1u : 0u) << c.que;  // never a ".parcial"
    for (const auto& n : quedan) EXPECT_TRUE(n.ends_with(".tar")) << n;
    EXPECT_EQ((*leer_ultima_falla_backup(datos))["motivo"], c.motivo) << c.que;
  }
}

// The ".parcial" being written is marked, so the start of another server
// sharing the folder leaves it alone; one that nobody writes any more (its
// process was cut short) is removed by the backup at start, in the folder
// of the settings, whether a backup is due or not.
TEST(Backups, ElParcialEnUsoQuedaYElAbandonadoSeBorra) {
  apoyo::BaseDePrueba b;
  std::vector<bool> barrido_durante;
  // This writer captures local variables by reference, so it must be unregistered before they go
  // out of scope.
  usar_empaquetado({[&](const fs::path&, const fs::path& destino) -> std::optional<FallaDePaquete> {
                      pruebas::escribir_archivo(destino, "paquete");
                      // Tries the sweep from inside the writer, while the backup holds its mark.
                      // The expected false means that the file was left alone, even though the
                      // sweep runs in the same process.
                      barrido_durante.push_back(
                          plataforma::en_uso::borrar_si_abandonado(destino.string(), plataforma::en_uso::Tipo::Archivo));
                      return std::nullopt;
                    },
                    [](const fs::path&) { return std::optional<std::string>(); }});
  auto r = hacer_backup_ahora(b.ruta(), std::nullopt);
  usar_empaquetado({});
  ASSERT_TRUE(r && r->ok);
  EXPECT_EQ(barrido_durante, std::vector<bool>{false});

  // This folder exists already: the backup above created it beside the database.
  const fs::path propia = b.ruta().parent_path() / "backups";
  const fs::path pendrive = b.carpeta() / "pendrive";
  fs::create_directories(pendrive);
  // With no trigger listed no backup is due, so whatever disappears below was removed by the sweep
  // and not by a backup.
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET backup_dir = '" + pendrive.string() +
                       "', backup_disparadores = ''"),
            "");
  // Both folders get the same files, so a difference afterwards can only come from which folder
  // the settings name.
  for (const fs::path& carpeta : {propia, pendrive}) {
    tocar(carpeta / "pos_restaurante_2024-01-01_10h00.tar.parcial", 0s);
    tocar(carpeta / "pos_restaurante_2024-01-01_09h00.tar", 0s);
    tocar(carpeta / "notas.parcial", 0s);
    // Not what a backup leaves: another program's file, and a folder.
    tocar(carpeta / "fotos.tar.parcial", 0s);
    // A folder whose name fits the pattern exactly: it must survive with its contents, because the
    // sweep removes regular files only.
    fs::create_directories(carpeta / "pos_restaurante_2024-01-01_11h00.tar.parcial");
    tocar(carpeta / "pos_restaurante_2024-01-01_11h00.tar.parcial" / "datos", 0s);
  }
  // Marking also creates the file, which nothing else here writes. Its prefix is another
  // restaurant's, and it must survive because the mark is held until the end of the test.
  auto marca = plataforma::en_uso::marcar_archivo((pendrive / "Otro_local_2024-01-01_10h00.tar.parcial").string());
  ASSERT_TRUE(marca);
  const auto antes_pendrive = nombres(pendrive);
  const auto antes_propia = nombres(propia);
  // The closing of a shift neither makes a backup here nor sweeps; only "inicio" does the
  // sweeping.
  auto cierre = backup_automatico(b.ruta(), std::nullopt, "cierre_caja");
  ASSERT_TRUE(cierre && !*cierre);
  EXPECT_EQ(nombres(pendrive), antes_pendrive);
  testing::internal::CaptureStderr();
  auto inicio = backup_automatico(b.ruta(), std::nullopt, "inicio");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "INFO:configuracion:Se borró lo que dejaron backups cortados a medias: " +
                (pendrive / "pos_restaurante_2024-01-01_10h00.tar.parcial").string() + "\n");
  ASSERT_TRUE(inicio && !*inicio);
  // Of six entries just one is gone: the regular ".tar.parcial" with a time stamp and no mark.
  EXPECT_EQ(nombres(pendrive),
            (std::vector<std::string>{"Otro_local_2024-01-01_10h00.tar.parcial", "fotos.tar.parcial", "notas.parcial",
                                      "pos_restaurante_2024-01-01_09h00.tar",
                                      "pos_restaurante_2024-01-01_11h00.tar.parcial"}));
  EXPECT_EQ(pruebas::leer_archivo(pendrive / "pos_restaurante_2024-01-01_11h00.tar.parcial" / "datos"), "viejo");
  EXPECT_EQ(nombres(propia), antes_propia);
  // Called on the folder itself, the sweep does remove its file, so it was spared above because
  // the settings point elsewhere and not because of its name or a mark.
  EXPECT_EQ(borrar_parciales_abandonados(propia.string()),
            std::vector<std::string>{(propia / "pos_restaurante_2024-01-01_10h00.tar.parcial").string()});
}

// Two installations with the same local's name share a backup folder, and
// back up in the same minute: this minute's ".parcial" is the other's while
// it writes it. This backup then fails, saying so, and leaves that file as
// it is; once the other is done, a backup goes through.
TEST(Backups, UnParcialQueOtroEscribeNoSeToca) {
  apoyo::BaseDePrueba b;
  PaqueteDePrueba paquete;
  const std::string datos = b.ruta().parent_path().string();
  const fs::path carpeta = b.ruta().parent_path() / "backups";
  fs::create_directories(carpeta);
  // The name must be the one this backup will choose: the default slug and the stamp of the time
  // fixed below. Otherwise the two would never meet.
  const fs::path parcial = carpeta / "pos_restaurante_2024-05-01_13h05.tar.parcial";
  pruebas::escribir_archivo(parcial, "la copia del otro, a medias");
  // An optional, so the mark can be let go in the middle of the test, as when the other
  // installation finishes.
  std::optional<plataforma::en_uso::Marca> del_otro;
  {
    auto m = plataforma::en_uso::marcar_archivo(parcial.string());
    ASSERT_TRUE(m);
    del_otro.emplace(std::move(m).valor());
  }
  // Stays fixed until the end of the test, so the second backup aims at the same ".parcial" name
  // as the first.
  puro::tiempo::HoraFijaDelHilo hora(puro::tiempo::FechaHora{{2024, 5, 1}, 17 * 3600 + 5 * 60, 0});  // 13:05 in Paraguay (UTC-4)

  auto r = hacer_backup_ahora(b.ruta(), datos);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->error, "No se hizo esta copia: otro programa está escribiendo el archivo " + parcial.string() +
                          " (puede ser otra instalación de Velmora que guarda sus copias en esta misma carpeta, con el "
                          "mismo nombre de local). No se tocó ese archivo. Qué hacer: volvé a hacer la copia dentro de "
                          "un minuto; si vuelve a pasar, elegí para esta instalación otra carpeta de copias.");
  // The refusal comes from the mark and not from a failed file operation, so no Windows code goes
  // with it.
  EXPECT_FALSE(r->es_error_so);
  EXPECT_EQ(pruebas::leer_archivo(parcial), "la copia del otro, a medias");
  EXPECT_EQ(nombres(carpeta), std::vector<std::string>{parcial.filename().string()});
  // The checker was never called: the backup gave up before it had a package of its own.
  EXPECT_TRUE(paquete.verificados.empty());
  EXPECT_EQ((*leer_ultima_falla_backup(datos))["motivo"], kMotivoGeneral);
  EXPECT_EQ(contar_copias_en_curso(), 0);

  del_otro.reset();
  auto despues = hacer_backup_ahora(b.ruta(), datos);
  ASSERT_TRUE(despues && despues->ok) << (despues ? despues->error : "");
  // The other's leftover is still on disk when this backup starts, yet it does not block it: the
  // mark decides, not the file's existence. It is overwritten and moved into place, so a single
  // archive remains.
  EXPECT_EQ(nombres(carpeta), std::vector<std::string>{"pos_restaurante_2024-05-01_13h05.tar"});
  EXPECT_FALSE(leer_ultima_falla_backup(datos));
}

// A backup whose job had started but not yet counted itself when the
// shutdown looked and found no copy at work does not begin: nothing is
// written and the failure record stays as it was (in a child process: the
// count is the process's own).
TEST(Backups, TrasLaMiradaDelApagadoUnBackupNoEmpieza) {
  apoyo::BaseDePrueba b;
  const fs::path datos = b.ruta().parent_path();
  // hay_copia_al_apagar answers false when no copy is counted, and from then on this process
  // refuses new ones; run in the parent, it would make the backups of later tests fail. The child
  // reports through its exit code alone, 0 only if every condition held, and _Exit ends it without
  // running destructors.
  EXPECT_EXIT(
      {
        PaqueteDePrueba paquete;
        const bool cerrado = !hay_copia_al_apagar();
        auto r = hacer_backup_ahora(b.ruta(), datos.string());
        const bool bien = cerrado && r && !r->ok && r->error == kCerrandoSinCopia && !fs::exists(datos / "backups") &&
                          !leer_ultima_falla_backup(datos.string()) && paquete.verificados.empty();
        std::_Exit(bien ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Backups, ElBackupDeArranqueRespetaLasDoceHoras) {
  apoyo::BaseDePrueba b;
  PaqueteDePrueba paquete;
  const fs::path carpeta = b.ruta().parent_path() / "backups";
  fs::create_directories(carpeta);
  const fs::path previo = carpeta / "pos_restaurante_2020-01-01_10h00.tar";
  struct Caso {
    // The offset given to tocar, so the past is negative: -12h - 1s is just over the limit and
    // makes a backup, -11h is under it, and 1min lies in the future, where none is made.
    std::chrono::system_clock::duration edad;
    bool hace_backup;
  } casos[] = {{-11h, false}, {-12h - 1s, true}, {1min, false}};
  for (const auto& c : casos) {
    // A backup made by the previous case would be the newest archive, only moments old, and would
    // hide the age being tested.
    for (const auto& n : nombres(carpeta))
      if (carpeta / n != previo) fs::remove(carpeta / n);
    tocar(previo, c.edad);
    auto r = backup_automatico(b.ruta(), std::nullopt, "inicio");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->has_value(), c.hace_backup) << std::chrono::duration_cast<std::chrono::seconds>(c.edad).count();
  }
  // The closing of a shift does not look at the age.
  tocar(previo, -1min);
  auto cierre = backup_automatico(b.ruta(), std::nullopt, "cierre_caja");
  ASSERT_TRUE(cierre);
  EXPECT_TRUE(cierre->has_value());

  // An empty list of triggers turns both of them off, whatever the age of the newest archive.
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET backup_disparadores = ''"), "");
  for (std::string_view d : {"inicio", "cierre_caja"}) {
    auto nada = backup_automatico(b.ruta(), std::nullopt, d);
    ASSERT_TRUE(nada);
    EXPECT_FALSE(nada->has_value());
  }
}

// Waits (a bounded time) for the automatic job's record of that trigger.
std::optional<ValorRespuesta> esperar_registro(std::string_view disparador) {
  // At most 500 waits of 10 ms, about 5 s, after which the caller's ASSERT fails instead of the
  // test hanging.
  for (int i = 0; i < 500; ++i) {
    auto r = ultimo_backup_automatico();
    // The record is shared by the process and may still be an earlier test's, so the trigger is
    // compared before it is accepted.
    if (r && en(*r, "disparador") && *en(*r, "disparador") == ValorRespuesta::texto(std::string(disparador))) return r;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

TEST(Backups, ElTrabajoAutomaticoGuardaSuResultado) {
  apoyo::BaseDePrueba b;
  PaqueteDePrueba paquete;
  const std::string datos = b.ruta().parent_path().string();
  encolar_backup_automatico(b.ruta(), datos, std::nullopt, "cierre_caja");
  const auto r = esperar_registro("cierre_caja");
  ASSERT_TRUE(r);
  EXPECT_EQ(claves(*r), (std::vector<std::string>{"disparador", "origen", "destino", "bytes", "duracion_ms", "ok",
                                                  "eliminados_antiguos"}));
  EXPECT_EQ(*en(*r, "disparador"), ValorRespuesta::texto("cierre_caja"));
}

TEST(Backups, ElTrabajoAutomaticoConLaConfiguracionIlegible) {
  apoyo::BaseDePrueba b;
  PaqueteDePrueba paquete;
  const std::string datos = b.ruta().parent_path().string();
  // Without the settings table, backup_automatico returns an error instead of a failed
  // ResultadoBackup, so the job has to build the record from the error itself.
  ASSERT_EQ(b.ejecutar("DROP TABLE configuracion_local"), "");
  testing::internal::CaptureStderr();
  encolar_backup_automatico(b.ruta(), datos, std::nullopt, "inicio");
  const auto r = esperar_registro("inicio");
  // Read once the record is visible, so the test relies on the job writing its log line before it
  // publishes the record.
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r);
  const std::string texto = "Interno(\"no such table: configuracion_local\")";
  EXPECT_EQ(*r, ValorRespuesta::dict({{"disparador", ValorRespuesta::texto("inicio")},
                                      {"ok", ValorRespuesta::booleano(false)},
                                      {"error", ValorRespuesta::texto(texto)}}));
  EXPECT_NE(err.find("ERROR:configuracion:El backup de arranque (inicio) falló. NO frena el POS, pero acá está la "
                     "causa.\n" + texto),
            std::string::npos)
      << err;
  EXPECT_EQ((*leer_ultima_falla_backup(datos))["motivo"], kMotivoGeneral);
}

TEST(Backups, UnTrabajoAutomaticoQueNoArrancaQuedaAnotado) {
  apoyo::BaseDePrueba b;
  PaqueteDePrueba paquete;
  const std::string datos = b.ruta().parent_path().string();
  {
    // While this object lives no thread can start, so encolar_backup_automatico has to record the
    // failure itself. That is why the record is read below without waiting.
    plataforma::hilos::HilosQueNoArrancan sin_hilos;
    testing::internal::CaptureStderr();
    encolar_backup_automatico(b.ruta(), datos, std::nullopt, "inicio");
    (void)testing::internal::GetCapturedStderr();
  }
  const auto r = ultimo_backup_automatico();
  ASSERT_TRUE(r);
  EXPECT_EQ(*en(*r, "disparador"), ValorRespuesta::texto("inicio"));
  EXPECT_EQ(*en(*r, "ok"), ValorRespuesta::booleano(false));
  // The failure also reached the record on disk, which is where the health finds its reason.
  EXPECT_EQ(salud_del_backup(b.ruta(), datos), salud_atencion(std::string(kMotivoGeneral)));
}

// Takes the three inputs of the health in turn, the failure record, the newest archive and the
// latest sale, clearing each before the next so that one reason does not cover another.
TEST(Backups, Salud) {
  apoyo::BaseDePrueba b;
  const std::string datos = b.ruta().parent_path().string();
  const fs::path registro = fs::path(datos) / "backup_ultima_falla.json";
  const ValorRespuesta ok =
      ValorRespuesta::dict({{"salud", ValorRespuesta::texto("ok")}, {"motivo", ValorRespuesta::nulo()}});
  EXPECT_EQ(salud_del_backup(b.ruta(), datos), ok);  // no sales, no archives

  // A record without a reason still means attention, with a null reason.
  pruebas::escribir_archivo(registro, R"({"fecha": "x"})");
  EXPECT_EQ(salud_del_backup(b.ruta(), datos),
            ValorRespuesta::dict({{"salud", ValorRespuesta::texto("atencion")}, {"motivo", ValorRespuesta::nulo()}}));
  // The reason is passed on whatever its JSON type, nested values included: 1 stays an integer and
  // 2.5 a calculated number.
  pruebas::escribir_archivo(registro, R"({"motivo": {"a": [1, 2.5]}})");
  EXPECT_EQ(salud_del_backup(b.ruta(), datos),
            ValorRespuesta::dict({{"salud", ValorRespuesta::texto("atencion")},
                                  {"motivo", ValorRespuesta::dict({{"a", ValorRespuesta::lista({ValorRespuesta::entero(1),
                                                                                                ValorRespuesta::calculado(2.5)})}})}}));
  // A record that cannot be parsed counts as no record at all.
  pruebas::escribir_archivo(registro, "esto no es JSON");
  EXPECT_EQ(salud_del_backup(b.ruta(), datos), ok);
  fs::remove(registro);

  const fs::path carpeta = b.ruta().parent_path() / "backups";
  fs::create_directories(carpeta);
  // An archive dated one minute ahead is enough to blame the clock.
  tocar(carpeta / "pos_restaurante_2020-01-01_10h00.tar", 1min);
  EXPECT_EQ(salud_del_backup(b.ruta(), datos), salud_atencion("la hora de la PC parece mal"));
  fs::remove_all(carpeta);

  // 12:00:00.7 UTC. A sale at 12:00:00 is already past, while one at 12:00:01 is 0.3 s ahead and
  // puts the clock in doubt.
  const puro::tiempo::FechaHora ahora{{2025, 3, 1}, 12 * 3600, 700'000'000};
  puro::tiempo::HoraFijaDelHilo hora(ahora);
  struct Caso {
    // An SQL literal placed in the statement as it is, quotes included, so the rows can store
    // text, an integer, a real or a blob. The values 0, 0.0 and X'' count as no sale; empty text,
    // the number 7, a fraction of a second and 30 February cannot be read as a time.
    std::string venta;
    ValorRespuesta salud;
  } casos[] = {
      {"'2025-03-01 12:00:00'", ok},
      {"'2025-03-01 12:00:01'", salud_atencion("la hora de la PC parece mal")},
      {"'2025-03-01 12:00:00.5'", salud_atencion("no se pudo comprobar el estado del respaldo")},
      {"'2025-02-30 10:00:00'", salud_atencion("no se pudo comprobar el estado del respaldo")},
      {"''", salud_atencion("no se pudo comprobar el estado del respaldo")},
      {"0", ok},
      {"0.0", ok},
      {"X''", ok},
      {"7", salud_atencion("no se pudo comprobar el estado del respaldo")},
  };
  for (const auto& c : casos) {
    // The earlier sale is deleted first, so the latest sale is always the one of this case.
    ASSERT_EQ(b.ejecutar("DELETE FROM ventas; INSERT INTO ventas (fecha_venta) VALUES (" + c.venta + ")"), "");
    EXPECT_EQ(salud_del_backup(b.ruta(), datos), c.salud) << c.venta;
  }
  // Even a failing query becomes a reason and not an error for the caller.
  ASSERT_EQ(b.ejecutar("DROP TABLE ventas"), "");
  EXPECT_EQ(salud_del_backup(b.ruta(), datos), salud_atencion("no se pudo comprobar el estado del respaldo"));
}

}  // namespace
}  // namespace caja::configuracion
