#include "servidor/respaldo/restauracion.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <set>
#include <thread>

#include "acceso/instalacion.h"
#include "acceso/paquete.h"
#include "caja/configuracion/copias.h"
#include "nucleo/conexion.h"
#include "nucleo/solo_lectura.h"
#include "plataforma/archivos.h"
#include "servidor/main/estado.h"
#include "servidor/main/registro_de_escritura.h"
#include "servidor/respaldo/apoyo_pruebas.h"
#include "servidor/respaldo/restaurar.h"

namespace servidor::respaldo {
namespace {

namespace fs = std::filesystem;
using apoyo::Instalacion;
using plataforma::archivos::ArchivosConFallas;
using plataforma::archivos::ErrorSo;
using plataforma::archivos::Operacion;
using plataforma::archivos::UsarArchivos;

constexpr std::string_view kPendiente =
    "hay otro restaurar pendiente sin terminar: cerrá Velmora y volvé a abrirlo, que el arranque lo termina";

// The names in the data folder, the databases' own side files and the
// folder of the safety copies left out.
std::set<std::string> nombres(const fs::path& carpeta) {
  std::set<std::string> r;
  for (const auto& e : fs::directory_iterator(carpeta)) {
    const std::string n = e.path().filename().string();
    if (!n.ends_with("-wal") && !n.ends_with("-shm") && n != "backups") r.insert(n);
  }
  return r;
}

const std::set<std::string> kSoloLoVivo{"kelp.db", "pos.db"};

struct Llamadas {
  int trabajos = 0;
  std::vector<std::string> avisos;
  std::function<void()> trabajo() {
    return [this] { ++trabajos; };
  }
  std::function<void(const MotivoDeFalla&)> avisar() {
    return [this](const MotivoDeFalla& m) { avisos.push_back(m.texto); };
  }
};

puro::Resultado<ResultadoRestauracion, ErrorRestauracion> restaurar(const Instalacion& i, const OrigenRestauracion& o,
                                                                    Llamadas& ll, std::string_view prefijo = "pre_x",
                                                                    bool previa = false) {
  return restaurar_con_marca(i.pos(), i.acceso_db(), o, prefijo, previa, ll.trabajo(), ll.avisar());
}

// The same through the file layer `a`.
puro::Resultado<ResultadoRestauracion, ErrorRestauracion> restaurar_con(ArchivosConFallas& a, const Instalacion& i,
                                                                        const OrigenRestauracion& o, Llamadas& ll) {
  UsarArchivos usar(a);
  return restaurar(i, o, ll);
}

// A restore committed whose finish does not run (the data folder's flush
// after the commit fails): the live pair as it was, the mark and the
// materials waiting for the next start.
void comprometer_sin_terminar(const Instalacion& i, const OrigenRestauracion& o) {
  ArchivosConFallas a;
  a.fallar(Operacion::SincronizarCarpeta, i.datos().string(), ErrorSo::de_codigo(21), -1, /*desde=*/1);
  Llamadas ll;
  auto r = restaurar_con(a, i, o, ll);
  ASSERT_FALSE(r);
  ASSERT_EQ(r.error().tipo, TipoErrorRestauracion::AMedias);
}

OrigenRestauracion paquete_de(const Instalacion& i) {
  return {i.copia() / "pos.db", i.copia() / "kelp.db", 115};
}

// The copy's kelp.db alone, beside the live pos.db, as the recovery mends a
// damaged kelp.db.
OrigenRestauracion kelp_de(const Instalacion& i) {
  return {i.pos(), i.copia() / "kelp.db", 115, /*solo_kelp=*/true};
}

// A file by its identity on disk: a rename over it gives another.
ino_t inodo(const fs::path& ruta) {
  struct stat st {};
  return ::stat(ruta.c_str(), &st) == 0 ? st.st_ino : 0;
}

// While alive, a live file another program holds is waited for only briefly.
struct EsperaCorta {
  EsperaCorta() { esperar_poco_a_los_tomados_para_pruebas(true); }
  ~EsperaCorta() { esperar_poco_a_los_tomados_para_pruebas(false); }
};

bool fuera_de_uso() {
  nucleo::CerrojoDeDatos::Lectura l(nucleo::cerrojo_de_datos());
  return l.datos_fuera_de_uso();
}

TEST(RestaurarConMarca, ElParEntraEnteroYElAnteriorQuedaEnLaSalvaguarda) {
  Instalacion i;
  // An idle pooled connection of the old file must not serve the new one.
  {
    auto s = nucleo::abrir_conexion(i.pos());
    ASSERT_TRUE(s);
    ASSERT_TRUE(nucleo::cerrar_conexion(std::move(*s), true));
  }
  Llamadas ll;
  auto r = restaurar(i, paquete_de(i), ll);
  ASSERT_TRUE(r) << r.error().texto;
  EXPECT_EQ(apoyo::lado_de(i.pos()), "nuevo");
  EXPECT_EQ(ll.trabajos, 1);
  EXPECT_TRUE(ll.avisos.empty());
  EXPECT_FALSE(fuera_de_uso());
  EXPECT_EQ(nombres(i.datos()), kSoloLoVivo) << "nothing of the restore is left";
  for (const char* n : {"pos.db", "kelp.db"}) EXPECT_TRUE(leer_cabecera_sqlite(i.datos() / n)->wal) << n;
  {
    auto s = nucleo::abrir_conexion(i.pos());
    ASSERT_TRUE(s);
    {
      auto v = s->conexion.preparar("SELECT x FROM lado");
      ASSERT_TRUE(v);
      ASSERT_EQ(sqlite3_step(v->get()), SQLITE_ROW);
      EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(v->get(), 0)), "nuevo");
    }
    (void)nucleo::cerrar_conexion(std::move(*s), true);
  }

  // The safety copy is the old pair, as a verified package.
  EXPECT_EQ(r->ruta_salvaguarda, i.datos() / "backups" / "pre_x.tar");
  EXPECT_EQ(acceso::paquete::verificar_respaldo(r->ruta_salvaguarda), std::nullopt);
  fs::create_directories(i.t() / "salvada");
  ASSERT_TRUE(acceso::paquete::leer_paquete(r->ruta_salvaguarda, i.t() / "salvada"));
  EXPECT_EQ(apoyo::lado_de(i.t() / "salvada" / "pos.db"), "viejo");

  // A second one of the same name takes the next free one.
  auto otra = restaurar(i, paquete_de(i), ll);
  ASSERT_TRUE(otra) << otra.error().texto;
  EXPECT_EQ(otra->ruta_salvaguarda, i.datos() / "backups" / "pre_x-2.tar");
}

// The restored pages end in the files themselves, not only in their logs:
// a cut after the mark is gone would otherwise leave them in a -wal that
// the next start's log check reads as another database's (the copy's
// report date, its counters) and sets aside, and the data would silently
// be the replaced ones again. Another connection open to each file keeps
// the restore's own last close from folding the log in.
TEST(RestaurarConMarca, LoRestauradoQuedaEnElArchivoYNoSoloEnSuRegistro) {
  Instalacion i;
  const fs::path kelp = i.datos() / "kelp.db";
  sqlite3* abiertas[2] = {nullptr, nullptr};
  ASSERT_EQ(sqlite3_open(i.pos().c_str(), &abiertas[0]), SQLITE_OK);
  ASSERT_EQ(sqlite3_open(kelp.c_str(), &abiertas[1]), SQLITE_OK);
  for (sqlite3* db : abiertas) ASSERT_EQ(sqlite3_exec(db, "SELECT 1 FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
  Llamadas ll;
  auto r = restaurar(i, paquete_de(i), ll);
  ASSERT_TRUE(r) << r.error().texto;
  const auto solo = [](const fs::path& ruta, const std::string& sql) {
    return apoyo::celda("file:" + ruta.string() + "?immutable=1", sql);
  };
  EXPECT_EQ(solo(i.pos(), "SELECT x FROM lado"), "nuevo");
  EXPECT_EQ(solo(kelp, "SELECT fecha FROM kelp_corte"), "2024-05-05");
  for (const fs::path& base : {i.pos(), kelp})
    EXPECT_NE(main::juzgar_registro(base.string()).veredicto, main::JuicioDelRegistro::Veredicto::NoEsSuyo)
        << base.filename();
  for (sqlite3* db : abiertas) sqlite3_close(db);
}

TEST(RestaurarConMarca, UnaBaseQueSQLiteNoLeeSeGuardaTalCualYSeReemplaza) {
  for (pruebas::Dano dano : pruebas::kDanos) {
    const char* que = pruebas::nombre_de_dano(dano);
    Instalacion i;
    pruebas::danar_base(i.pos(), dano, "lado");
    const auto danada = pruebas::archivos_de_base(i.pos());
    Llamadas ll;
    auto r = restaurar(i, paquete_de(i), ll);
    ASSERT_TRUE(r) << que << ": " << r.error().texto;
    EXPECT_EQ(apoyo::lado_de(i.pos()), "nuevo") << que;
    EXPECT_TRUE(acceso::paquete::comprobar_integridad(i.pos()).sana()) << que;
    EXPECT_TRUE(leer_cabecera_sqlite(i.pos())->wal) << que;
    EXPECT_EQ(ll.trabajos, 1);
    EXPECT_EQ(nombres(i.datos()), kSoloLoVivo) << que;
    // The way back is the files as they were, under a name that says why;
    // a folder, never a copy that could be offered back.
    EXPECT_EQ(r->ruta_salvaguarda, i.datos() / "backups" / "pre_x_base_ilegible") << que;
    EXPECT_EQ(pruebas::archivos_de_base(r->ruta_salvaguarda / "pos.db"), danada) << que;
    EXPECT_EQ(apoyo::celda(r->ruta_salvaguarda / "kelp.db", "SELECT fecha FROM kelp_corte"), "2020-01-01") << que;
  }

  // When not even that can be kept, nothing is touched, and the text says
  // which database could not be read.
  Instalacion i;
  pruebas::danar_base(i.pos(), pruebas::Dano::Texto);
  const auto antes = pruebas::archivos_de_base(i.pos());
  ArchivosConFallas a;
  a.fallar(Operacion::Copiar, (i.datos() / "kelp.db").string(), ErrorSo::de_codigo(112));
  Llamadas ll;
  const auto r = restaurar_con(a, i, paquete_de(i), ll);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, TipoErrorRestauracion::Falla);
  // The system's text of the failure, with the file it met, as a backup
  // tells a full disk.
  const std::string texto = r.error().texto;
  EXPECT_TRUE(texto.starts_with("la base en uso no se puede leer (pos.db: file is not a database) y tampoco se pudo "
                                "guardar tal cual: [WinError 112] No hay espacio suficiente en el disco: '" +
                                (i.datos() / "backups").string() + "/"))
      << texto;
  EXPECT_TRUE(texto.ends_with("_base_ilegible/kelp.db'")) << texto;
  EXPECT_EQ(pruebas::archivos_de_base(i.pos()), antes);
  EXPECT_TRUE(fs::is_empty(i.datos() / "backups"));
  EXPECT_EQ(nombres(i.datos()), kSoloLoVivo);
}

TEST(RestaurarConMarca, EsperandoElCerrojoYaCuentaComoCopiaEnCurso) {
  Instalacion i;
  Llamadas ll;
  std::optional<nucleo::CerrojoDeDatos::Lectura> pedido(std::in_place, nucleo::cerrojo_de_datos());
  std::thread restauracion([&] { EXPECT_TRUE(restaurar(i, paquete_de(i), ll)); });
  // The shutdown waits for it while it still waits for the requests.
  bool contada = false;
  for (int n = 0; n < 500 && !contada; ++n) {
    contada = caja::configuracion::contar_copias_en_curso() == 1;
    if (!contada) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(contada);
  EXPECT_EQ(apoyo::lado_de(i.pos()), "viejo");
  pedido.reset();
  restauracion.join();
  EXPECT_EQ(caja::configuracion::contar_copias_en_curso(), 0);
  EXPECT_EQ(apoyo::lado_de(i.pos()), "nuevo");
}

TEST(RestaurarConMarca, UnaBaseSolaVaConElKelpDeLaInstalacion) {
  Instalacion i;
  Llamadas ll;
  auto r = restaurar(i, {i.copia() / "pos.db", std::nullopt, 115}, ll);
  ASSERT_TRUE(r) << r.error().texto;
  EXPECT_EQ(apoyo::lado_de(i.pos()), "pos.db nuevo y kelp.db viejo");

  // Without one, an empty valid kelp.db of today's cut-off date.
  fs::remove(i.datos() / "kelp.db");
  fs::remove(i.datos() / "kelp.db-wal");
  fs::remove(i.datos() / "kelp.db-shm");
  r = restaurar(i, {i.copia() / "pos.db", std::nullopt, 115}, ll);
  ASSERT_TRUE(r) << r.error().texto;
  EXPECT_FALSE(acceso::kelpdb::validar_kelpdb(i.datos() / "kelp.db"));
  const std::string fecha = apoyo::celda(i.datos() / "kelp.db", "SELECT fecha FROM kelp_corte");
  EXPECT_EQ(fecha.size(), 10u) << fecha;
  EXPECT_EQ(apoyo::lado_de(i.pos()), "pos.db nuevo y kelp.db " + fecha);
  EXPECT_EQ(nombres(i.datos()), kSoloLoVivo);
}

// A damaged kelp.db mended beside a sound pos.db: kelp.db alone is staged,
// kept aside as it was and replaced, and the mark says so. pos.db is no
// material: no file operation touches it, and what another program commits
// to it, while the press runs and while the finish waits for the next
// start, is all there once that start is done.
TEST(RestaurarConMarca, UnKelpDbSoloSeReemplazaSinTocarPosDb) {
  Instalacion i;
  const fs::path kelp = i.datos() / "kelp.db";
  pruebas::danar_base(kelp, pruebas::Dano::UnaPagina, "kelp_corte");
  const std::string danado = pruebas::leer_archivo(kelp);
  const ino_t pos_antes = inodo(i.pos());
  {
    pruebas::BaseTomada otro(i.pos(), pruebas::BaseTomada::Toma::Escritura);
    otro.ejecutar("INSERT INTO lado VALUES ('durante')");
    // Committed, and the finish stops before it deletes the mark.
    ArchivosConFallas a;
    a.fallar(Operacion::Borrar, (i.datos() / "restaurar-pendiente.json").string(), ErrorSo::de_codigo(5));
    Llamadas ll;
    const auto r = restaurar_con(a, i, kelp_de(i), ll);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, TipoErrorRestauracion::AMedias) << r.error().texto;
    EXPECT_EQ(ll.trabajos, 1);
    for (const std::string& operacion : a.diario()) EXPECT_EQ(operacion.find("pos.db"), std::string::npos) << operacion;
    otro.ejecutar("COMMIT");
  }
  EXPECT_EQ(apoyo::celda(kelp, "SELECT fecha FROM kelp_corte"), "2024-05-05");
  EXPECT_EQ(nombres(i.datos() / "restaurar-pendiente"), std::set<std::string>{"kelp.db"});
  const std::string marca = pruebas::leer_archivo(i.datos() / "restaurar-pendiente.json");
  EXPECT_EQ(marca.find("\"pos.db\""), std::string::npos) << marca;
  EXPECT_TRUE(marca.ends_with(",\n  \"solo\": \"kelp.db\"\n}")) << marca;
  EXPECT_TRUE(pendiente_solo_de_kelp(i.pos()));
  // The way back: the damaged kelp.db as it was, and nothing of pos.db.
  const fs::path aparte = i.datos() / "backups" / "pre_x_base_ilegible";
  EXPECT_EQ(nombres(aparte), std::set<std::string>{"kelp.db"});
  EXPECT_EQ(pruebas::leer_archivo(aparte / "kelp.db"), danado);

  pruebas::ejecutar_en_base(i.pos(), "INSERT INTO lado VALUES ('después')");
  auto fin = terminar_restauracion_pendiente(i.pos(), i.acceso_db());
  ASSERT_TRUE(fin) << fin.error().texto;
  EXPECT_TRUE(fin->has_value());
  EXPECT_EQ(apoyo::celda(i.pos(), "SELECT group_concat(x, ' ') FROM lado"), "viejo durante después");
  EXPECT_EQ(apoyo::celda(kelp, "SELECT fecha FROM kelp_corte"), "2024-05-05");
  EXPECT_EQ(inodo(i.pos()), pos_antes);
  EXPECT_EQ(nombres(i.datos()), kSoloLoVivo);
  EXPECT_FALSE(pendiente_solo_de_kelp(i.pos()));
}

TEST(RestaurarConMarca, LoQueNoSeHaceAntesDelCompromisoNoTocaNada) {
  Instalacion i;
  const auto antes = pruebas::archivos_de_base(i.pos());
  const auto kelp_antes = pruebas::archivos_de_base(i.datos() / "kelp.db");
  struct Caso {
    const char* que;
    std::function<void(ArchivosConFallas&)> preparar;
    OrigenRestauracion origen;
    std::string error;
  } casos[] = {
      {"una marca previa", [&](ArchivosConFallas&) { pruebas::escribir_archivo(i.datos() / "restaurar-pendiente.json", "{}"); },
       paquete_de(i), std::string(kPendiente)},
      {"otra versión en los materiales", [](ArchivosConFallas&) {}, {i.copia() / "pos.db", i.copia() / "kelp.db", 114},
       "la copia de los materiales no es la base elegida"},
      {"el renombre de la marca", [&](ArchivosConFallas& a) {
         a.fallar(Operacion::Renombrar, (i.datos() / "restaurar-pendiente.json.tmp").string(), ErrorSo::de_codigo(5));
       },
       paquete_de(i), "Acceso denegado. (os error 5)"},
  };
  for (const auto& c : casos) {
    ArchivosConFallas a;
    c.preparar(a);
    const auto listado = nombres(i.datos());
    Llamadas ll;
    puro::Resultado<ResultadoRestauracion, ErrorRestauracion> r = puro::falla(ErrorRestauracion{});
    {
      UsarArchivos usar(a);
      r = restaurar(i, c.origen, ll);
    }
    ASSERT_FALSE(r) << c.que;
    EXPECT_EQ(r.error().tipo, TipoErrorRestauracion::Falla) << c.que;
    EXPECT_EQ(r.error().texto, c.error) << c.que;
    EXPECT_EQ(ll.trabajos, 0);
    EXPECT_TRUE(ll.avisos.empty());
    EXPECT_FALSE(fuera_de_uso());
    EXPECT_EQ(pruebas::archivos_de_base(i.pos()), antes) << c.que;
    EXPECT_EQ(pruebas::archivos_de_base(i.datos() / "kelp.db"), kelp_antes) << c.que;
    // The staging folder goes; the materials of a failed commit stay for the next start.
    auto despues = nombres(i.datos());
    despues.erase("restaurar-pendiente");
    EXPECT_EQ(despues, listado) << c.que;
    fs::remove(i.datos() / "restaurar-pendiente.json");
  }
}

TEST(RestaurarConMarca, UnaFallaAlTerminarDejaLaMarcaYAvisa) {
  Instalacion i;
  ArchivosConFallas a;
  a.fallar(Operacion::Borrar, (i.datos() / "restaurar-pendiente.json").string(), ErrorSo::de_codigo(5));
  Llamadas ll;
  puro::Resultado<ResultadoRestauracion, ErrorRestauracion> r = puro::falla(ErrorRestauracion{});
  {
    UsarArchivos usar(a);
    r = restaurar(i, paquete_de(i), ll);
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, TipoErrorRestauracion::AMedias);
  EXPECT_EQ(r.error().texto, "Acceso denegado. (os error 5)");
  EXPECT_EQ(ll.avisos, std::vector<std::string>{r.error().texto});
  EXPECT_TRUE(fuera_de_uso());
  EXPECT_TRUE(fs::exists(i.datos() / "restaurar-pendiente.json"));
  EXPECT_TRUE(fs::exists(i.datos() / "restaurar-pendiente" / "pos.db"));

  // The next start finishes it from the same materials.
  auto fin = terminar_restauracion_pendiente(i.pos(), i.acceso_db());
  ASSERT_TRUE(fin) << fin.error().texto;
  EXPECT_TRUE(fin->has_value());
  EXPECT_EQ(apoyo::lado_de(i.pos()), "nuevo");
  EXPECT_EQ(nombres(i.datos()), kSoloLoVivo);
}

TEST(RestaurarConMarca, ReemplazaLaBaseQueElArranqueRechazoYSiNoTerminaLaDejaProtegida) {
  Instalacion i;
  nucleo::proteger_base(i.pos());
  Llamadas ll;
  {
    // The finish stops after the replacement: the file is kept from writes again.
    ArchivosConFallas a;
    a.fallar(Operacion::Borrar, (i.datos() / "restaurar-pendiente.json").string(), ErrorSo::de_codigo(5));
    UsarArchivos usar(a);
    auto r = restaurar(i, paquete_de(i), ll);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, TipoErrorRestauracion::AMedias) << r.error().texto;
    EXPECT_EQ(r.error().texto, "Acceso denegado. (os error 5)");
  }
  EXPECT_TRUE(nucleo::base_protegida(i.pos()));

  // Tried again over its own mark, it ends, and the restored file is written as usual.
  auto r = restaurar(i, paquete_de(i), ll, "pre_x", true);
  ASSERT_TRUE(r) << r.error().texto;
  EXPECT_FALSE(nucleo::base_protegida(i.pos()));
  EXPECT_EQ(apoyo::lado_de(i.pos()), "nuevo");
  EXPECT_FALSE(fuera_de_uso());
  EXPECT_EQ(nombres(i.datos()), kSoloLoVivo);
  auto s = nucleo::abrir_conexion(i.pos());
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->conexion.ejecutar_lote("UPDATE lado SET x = 'escrita'"));
  (void)nucleo::cerrar_conexion(std::move(*s), true);
  EXPECT_EQ(apoyo::celda(i.pos(), "SELECT x FROM lado"), "escrita");
}

// The data and host folders as they are, to put back for the next case.
struct Foto {
  pruebas::CarpetaTemporal t;
  Foto(const Instalacion& i) {
    nucleo::vaciar_todas_las_conexiones();
    fs::copy(i.datos(), t / "data", fs::copy_options::recursive);
    fs::copy(i.host(), t / "host", fs::copy_options::recursive);
  }
  void volver(const Instalacion& i) const {
    nucleo::vaciar_todas_las_conexiones();
    fs::remove_all(i.datos());
    fs::remove_all(i.host());
    fs::copy(t / "data", i.datos(), fs::copy_options::recursive);
    fs::copy(t / "host", i.host(), fs::copy_options::recursive);
  }
};

// The number of file operations of a run with nothing cut.
template <class F>
std::size_t operaciones(F correr) {
  ArchivosConFallas a;
  UsarArchivos usar(a);
  correr();
  return a.diario().size();
}

// Which side the live pair is; a pos.db still holding the bytes `ilegible`
// (one SQLite cannot read) is the old side.
std::string lado_vivo(const Instalacion& i, const std::string& ilegible) {
  if (ilegible.empty() || pruebas::leer_archivo(i.pos()) != ilegible) return apoyo::lado_de(i.pos());
  const std::string kelp = apoyo::celda(i.datos() / "kelp.db", "SELECT fecha FROM kelp_corte");
  return kelp == "2020-01-01" ? "viejo" : "pos.db viejo y kelp.db " + kelp;
}

// The live pair a run of the test below starts from.
enum class Par {
  Sano,
  PosIlegible,  // text over pos.db, which the finish replaces as a file
  KelpDanado,   // kelp.db damaged and mended alone, pos.db never touched
};

// One run of the test below: a cut after each file operation of a restore
// in turn, then after each of the finish at the next start.
void cortes_de_luz(Par par) {
  Instalacion i;
  if (par == Par::PosIlegible) pruebas::danar_base(i.pos(), pruebas::Dano::Texto);
  if (par == Par::KelpDanado) pruebas::danar_base(i.datos() / "kelp.db", pruebas::Dano::UnaPagina, "kelp_corte");
  const std::string ilegible = par == Par::PosIlegible ? pruebas::leer_archivo(i.pos()) : "";
  const std::string kelp_danado = pruebas::leer_archivo(i.datos() / "kelp.db");
  const auto pos_de_antes = pruebas::archivos_de_base(i.pos());
  const OrigenRestauracion origen = par == Par::KelpDanado ? kelp_de(i) : paquete_de(i);
  // Of kelp.db alone: pos.db as it was, and kelp.db the damaged one or the copy's.
  const auto lado_vivo = [&](const Instalacion& i, const std::string& ilegible) -> std::string {
    if (par != Par::KelpDanado) return servidor::respaldo::lado_vivo(i, ilegible);
    EXPECT_EQ(pruebas::archivos_de_base(i.pos()), pos_de_antes);
    if (pruebas::leer_archivo(i.datos() / "kelp.db") == kelp_danado) return "viejo";
    const std::string fecha = apoyo::celda(i.datos() / "kelp.db", "SELECT fecha FROM kelp_corte");
    return fecha == "2024-05-05" ? "nuevo" : "kelp.db " + fecha;
  };
  const auto lado_de = [&](const fs::path&) { return lado_vivo(i, ilegible); };
  const Foto antes(i);
  Llamadas ll;
  const std::size_t n = operaciones([&] { ASSERT_TRUE(restaurar(i, origen, ll)); });
  ASSERT_GT(n, 20u);
  for (std::size_t k = 0; k <= n; ++k) {
    antes.volver(i);
    ArchivosConFallas a;
    a.cortar_desde(k);
    puro::Resultado<ResultadoRestauracion, ErrorRestauracion> r = puro::falla(ErrorRestauracion{});
    {
      UsarArchivos usar(a);
      r = restaurar(i, origen, ll);
    }
    // What the answer says is what the next start makes of the files.
    const std::string esperado = r || r.error().tipo == TipoErrorRestauracion::AMedias ? "nuevo" : "viejo";
    auto fin = terminar_restauracion_pendiente(i.pos(), i.acceso_db());
    ASSERT_TRUE(fin) << "corte en " << k << ": " << fin.error().texto;
    EXPECT_EQ(lado_vivo(i, ilegible), esperado) << "corte en " << k << " (" << a.diario().at(std::min(k, n - 1))
                                                << ")";
    EXPECT_EQ(nombres(i.datos()), kSoloLoVivo) << "corte en " << k;
  }

  // Committed, the live pair still old: the finish is cut the same way.
  antes.volver(i);
  comprometer_sin_terminar(i, origen);
  ASSERT_EQ(lado_vivo(i, ilegible), "viejo");
  ASSERT_TRUE(fs::exists(i.datos() / "restaurar-pendiente.json"));
  const Foto comprometida(i);
  const std::size_t m = operaciones([&] { ASSERT_TRUE(terminar_restauracion_pendiente(i.pos(), i.acceso_db())); });
  ASSERT_GT(m, 5u);
  for (std::size_t k = 0; k <= m; ++k) {
    comprometida.volver(i);
    {
      ArchivosConFallas a;
      a.cortar_desde(k);
      UsarArchivos usar(a);
      (void)terminar_restauracion_pendiente(i.pos(), i.acceso_db());
    }
    auto fin = terminar_restauracion_pendiente(i.pos(), i.acceso_db());
    ASSERT_TRUE(fin) << "corte en " << k << ": " << fin.error().texto;
    EXPECT_EQ(lado_de(i.pos()), "nuevo") << "corte en " << k;
    EXPECT_EQ(nombres(i.datos()), kSoloLoVivo) << "corte en " << k;
  }
}

// Over a sound pos.db, over one SQLite cannot read, which the finish
// replaces as a file, and beside a damaged kelp.db mended alone.
TEST(RestaurarConMarca, UnCorteDeLuzEnCualquierOperacionDejaUnParEntero) {
  for (const Par par : {Par::Sano, Par::PosIlegible, Par::KelpDanado}) {
    SCOPED_TRACE(par == Par::Sano ? "pos.db sana" : par == Par::PosIlegible ? "pos.db ilegible" : "kelp.db dañado");
    cortes_de_luz(par);
    if (HasFatalFailure()) return;
  }
}

// A committed restore finished while another program holds a live file,
// with its lock taken for good or only a write transaction open: nothing is
// replaced (no file renamed over, none written, not even the other one),
// the failure names the file and SQLite's words as a file another program
// holds, not as a refused write, and the restore stays pending. What that
// program commits lands in the file it holds; once it lets go, the next
// start finishes the restore. Before the commit, a live file held so that
// not even the safety copy can read it stops the restore there, and is not
// kept aside as unreadable.
TEST(TerminarRestauracionPendiente, UnArchivoQueOtroProgramaTieneNoSeReemplaza) {
  using Toma = pruebas::BaseTomada::Toma;
  const EsperaCorta espera;
  const struct {
    const char* tomado;
    Toma toma;
  } casos[] = {{"pos.db", Toma::Exclusiva}, {"pos.db", Toma::Escritura}, {"kelp.db", Toma::Exclusiva}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.tomado) + (c.toma == Toma::Exclusiva ? ", tomado del todo" : ", escribiendo"));
    Instalacion i;
    comprometer_sin_terminar(i, paquete_de(i));
    const fs::path tomado = i.datos() / c.tomado, kelp = i.datos() / "kelp.db";
    // The files themselves: the other program's connection leaves its own log beside the one it holds.
    const auto antes = std::pair(pruebas::leer_archivo(i.pos()), pruebas::leer_archivo(kelp));
    const auto inodos = std::pair(inodo(i.pos()), inodo(kelp));
    {
      pruebas::BaseTomada otro(tomado, c.toma);
      auto r = terminar_restauracion_pendiente(i.pos(), i.acceso_db());
      ASSERT_FALSE(r);
      const MotivoDeFalla& m = r.error();
      EXPECT_EQ(m.texto,
                "Se estaba restaurando una copia y no se pudo terminar. Tus datos de antes y la copia elegida están "
                "guardados; el POS no atiende hasta resolverlo: Falló el reemplazo de " +
                    std::string(c.tomado) + ": database is locked");
      ASSERT_TRUE(m.tomado);
      EXPECT_EQ(m.tomado->archivo, tomado);
      EXPECT_EQ(m.tomado->sqlite, "database is locked");
      EXPECT_FALSE(m.escritura);
      const main::ProblemaArranque problema = problema_de_restauracion_inconclusa(m.texto, m);
      EXPECT_EQ(problema.clase, main::ClaseProblema::Restauracion);
      ASSERT_TRUE(problema.tomado);
      EXPECT_EQ(problema.tomado->archivo, tomado);
      EXPECT_FALSE(problema.escritura_pendiente);
      EXPECT_EQ(std::pair(inodo(i.pos()), inodo(kelp)), inodos);
      EXPECT_EQ(std::pair(pruebas::leer_archivo(i.pos()), pruebas::leer_archivo(kelp)), antes);
      EXPECT_TRUE(fs::exists(i.datos() / "restaurar-pendiente.json"));
      if (tomado == i.pos()) otro.ejecutar("INSERT INTO lado VALUES ('del otro'); COMMIT");
    }
    if (tomado == i.pos()) EXPECT_EQ(apoyo::celda(i.pos(), "SELECT group_concat(x, ' ') FROM lado"), "viejo del otro");
    auto fin = terminar_restauracion_pendiente(i.pos(), i.acceso_db());
    ASSERT_TRUE(fin) << fin.error().texto;
    EXPECT_EQ(apoyo::lado_de(i.pos()), "nuevo");
    EXPECT_EQ(nombres(i.datos()), kSoloLoVivo);
  }

  // Before the commit: the safety copy cannot read the live pos.db.
  Instalacion i;
  const std::string antes = pruebas::leer_archivo(i.pos());
  Llamadas ll;
  puro::Resultado<ResultadoRestauracion, ErrorRestauracion> r = puro::falla(ErrorRestauracion{});
  {
    pruebas::BaseTomada otro(i.pos());
    r = restaurar(i, paquete_de(i), ll);
    EXPECT_EQ(pruebas::leer_archivo(i.pos()), antes);
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, TipoErrorRestauracion::Falla);
  ASSERT_TRUE(r.error().tomado) << r.error().texto;
  EXPECT_EQ(r.error().tomado->archivo, i.pos());
  EXPECT_FALSE(r.error().escritura);
  EXPECT_TRUE(!fs::exists(i.datos() / "backups") || fs::is_empty(i.datos() / "backups"));
  EXPECT_EQ(nombres(i.datos()), kSoloLoVivo);
  EXPECT_EQ(apoyo::lado_de(i.pos()), "viejo");
}

// acceso.db held by another program when the restored data must be brought
// in line with it: the data are written already, and nothing refused a
// write; the mark stays and the next start, once it is let go, ends it.
TEST(TerminarRestauracionPendiente, UnAccesoDbQueOtroProgramaTieneSeDiceTomado) {
  const EsperaCorta espera;
  Instalacion i;
  {
    auto s = acceso::instalacion::abrir_base_con_acceso(i.pos(), i.acceso_db());
    ASSERT_TRUE(s) << s.error().texto;
    (void)nucleo::cerrar_conexion(std::move(*s), false);
  }
  nucleo::vaciar_conexiones(i.pos());
  nucleo::vaciar_conexiones(i.acceso_db());
  comprometer_sin_terminar(i, paquete_de(i));
  {
    pruebas::BaseTomada otro(i.acceso_db(), pruebas::BaseTomada::Toma::Exclusiva);
    auto r = terminar_restauracion_pendiente(i.pos(), i.acceso_db());
    ASSERT_FALSE(r);
    const MotivoDeFalla& m = r.error();
    ASSERT_TRUE(m.tomado) << m.texto;
    EXPECT_EQ(m.tomado->archivo, i.acceso_db());
    EXPECT_TRUE(m.tomado->escrito);
    EXPECT_FALSE(m.escritura);
    const main::ProblemaArranque problema = problema_de_restauracion_inconclusa(m.texto, m);
    EXPECT_FALSE(problema.escritura_pendiente);
    ASSERT_TRUE(problema.tomado);
    EXPECT_TRUE(fs::exists(i.datos() / "restaurar-pendiente.json"));
  }
  auto fin = terminar_restauracion_pendiente(i.pos(), i.acceso_db());
  ASSERT_TRUE(fin) << fin.error().texto;
  EXPECT_EQ(apoyo::lado_de(i.pos()), "nuevo");
}

// A live file SQLite cannot open for a reason that is no lock (here its
// -shm cannot be opened at all, as in a folder that takes no new file: a
// link stands in its place, which SQLite never follows) is not told as
// held, which letting a program go would end: it is a write the machine
// refused.
TEST(TerminarRestauracionPendiente, UnArchivoQueNoSePuedeAbrirNoSeDiceTomado) {
  const EsperaCorta espera;
  Instalacion i;
  comprometer_sin_terminar(i, paquete_de(i));
  nucleo::vaciar_conexiones(i.pos());
  const fs::path shm = i.pos().string() + "-shm";
  fs::remove(shm);
  fs::create_symlink(i.t() / "no-existe" / "pos.db-shm", shm);
  auto r = terminar_restauracion_pendiente(i.pos(), i.acceso_db());
  fs::remove(shm);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().tomado) << r.error().texto;
  ASSERT_TRUE(r.error().escritura) << r.error().texto;
  EXPECT_EQ(r.error().escritura->ruta, i.pos());
  EXPECT_TRUE(fs::exists(i.datos() / "restaurar-pendiente.json"));
  auto fin = terminar_restauracion_pendiente(i.pos(), i.acceso_db());
  ASSERT_TRUE(fin) << fin.error().texto;
  EXPECT_EQ(apoyo::lado_de(i.pos()), "nuevo");
}

TEST(TerminarRestauracionPendiente, LoQueEncuentraAlArrancar) {
  Instalacion i;
  // A committed restore whose finish has not run yet.
  comprometer_sin_terminar(i, paquete_de(i));
  const Foto comprometida(i);
  const fs::path marca = i.datos() / "restaurar-pendiente.json";
  const std::string buena = pruebas::leer_archivo(marca);
  ASSERT_NE(buena.find("\"formato\": 1,\n  \"kelp.db\": \""), std::string::npos) << buena;
  ASSERT_NE(buena.find("\"salvaguarda\": \"pre_x.tar\"\n}"), std::string::npos) << buena;

  struct Caso {
    const char* que;
    std::function<void()> preparar;
    std::string error_termina;  // empty: finished
  } casos[] = {
      {"la marca buena", [] {}, ""},
      {"otro pos.db en los materiales",
       [&] {
         std::string m = buena;
         const auto p = m.find("\"pos.db\": \"") + 11;
         m[p] = m[p] == 'a' ? 'b' : 'a';
         pruebas::escribir_archivo(marca, m);
       },
       "pos.db de los materiales del restaurar pendiente no es el que se eligió"},
      {"una clave que no es texto", [&] { pruebas::escribir_archivo(marca, "{\"pos.db\": 1, \"kelp.db\": null}"); },
       "pos.db de los materiales del restaurar pendiente no es el que se eligió"},
      {"sin materiales", [&] { fs::remove_all(i.datos() / "restaurar-pendiente"); },
       "falta pos.db entre los materiales del restaurar pendiente (El sistema no puede encontrar la ruta "
       "especificada. (os error 3))"},
      {"una marca que no es JSON", [&] { pruebas::escribir_archivo(marca, "{\"pos.db\": "); },
       "la marca del restaurar pendiente no se puede leer (no es un JSON válido)"},
  };
  for (const auto& c : casos) {
    comprometida.volver(i);
    c.preparar();
    const auto listado = nombres(i.datos());
    const auto antes = pruebas::archivos_de_base(i.pos());
    auto r = terminar_restauracion_pendiente(i.pos(), i.acceso_db());
    if (c.error_termina.empty()) {
      ASSERT_TRUE(r) << c.que << ": " << r.error().texto;
      EXPECT_TRUE(r->has_value());
      EXPECT_EQ(apoyo::lado_de(i.pos()), "nuevo");
      EXPECT_EQ(nombres(i.datos()), kSoloLoVivo);
      for (const char* n : {"pos.db", "kelp.db"}) EXPECT_TRUE(leer_cabecera_sqlite(i.datos() / n)->wal) << n;
      continue;
    }
    ASSERT_FALSE(r) << c.que;
    EXPECT_EQ(r.error().texto,
              "Se estaba restaurando una copia y no se pudo terminar. Tus datos de antes y la copia elegida están "
              "guardados; el POS no atiende hasta resolverlo: " +
                  c.error_termina)
        << c.que;
    EXPECT_EQ(nombres(i.datos()), listado) << c.que;
    EXPECT_EQ(pruebas::archivos_de_base(i.pos()), antes) << c.que;
  }

  // Cut before the commit: the staging folder, the temporary mark and
  // leftover materials go, and nothing is pending.
  comprometida.volver(i);
  fs::rename(marca, i.datos() / "restaurar-pendiente.json.tmp");
  fs::create_directories(i.datos() / "restaurar-pendiente.nuevo" / "vacia");
  const auto antes = pruebas::archivos_de_base(i.pos());
  auto r = terminar_restauracion_pendiente(i.pos(), i.acceso_db());
  ASSERT_TRUE(r) << r.error().texto;
  EXPECT_FALSE(r->has_value());
  EXPECT_EQ(nombres(i.datos()), kSoloLoVivo);
  EXPECT_EQ(pruebas::archivos_de_base(i.pos()), antes);
}

}  // namespace
}  // namespace servidor::respaldo
