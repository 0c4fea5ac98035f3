/*
 * Exercises how the server's state is put together at start-up, and the small operations beside
 * it, against real SQLite files in temporary folders. The tests that build a state prepare the
 * files a start would find, call armar_estado, and then judge the result by the state's fields,
 * the standard error text and what was left on disk. Database values are mostly read back through
 * consultar_valor_texto, itself under test here, whose "?" stands for a failed read as well as for
 * a missing value. Several tests start twice over the same files, so the order of their steps
 * matters.
 */
#include "servidor/main/estado.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "acceso/instalacion.h"
#include "base/nueva.h"
#include "nucleo/solo_lectura.h"
#include "pruebas/apoyo.h"
#include "pruebas/entorno.h"

namespace servidor::main {
namespace {

namespace fs = std::filesystem;

// Runs a batch on a database, creating the file when it is missing. Results are dropped, so a
// mistake in the SQL shows up only in a later expectation.
void sql(const fs::path& ruta, const char* lote) {
  sqlite3* db = nullptr;
  sqlite3_open(ruta.c_str(), &db);
  sqlite3_exec(db, lote, nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// A bare name and a path with nothing to drop are told apart: "pos.db" gives a present but empty
// path, while "" and "/" give none. armar_estado falls back to "." only in the second case.
TEST(CarpetaQueContiene, PadreVacioOPunto) {
  EXPECT_EQ(carpeta_que_contiene("/datos/pos.db"), fs::path("/datos"));
  EXPECT_EQ(carpeta_que_contiene("pos.db"), fs::path(""));
  EXPECT_EQ(carpeta_que_contiene(""), std::nullopt);
  EXPECT_EQ(carpeta_que_contiene("/"), std::nullopt);
}

TEST(ArmarEstado, CopiaLaConfiguracionYEligeLaCarpetaDeAcceso) {
  pruebas::CarpetaTemporal t;
  // Set but empty: getenv then returns a pointer to an empty text, not null, so the field must
  // hold "" rather than be absent.
  pruebas::VariableDeEntorno arnes("ARNES_BARRERA", "");
  ConfigArranque c;
  c.ruta_base = (t / "datos" / "pos.db").string();
  c.carpeta_arranque = "/programa";
  c.casa_negocio = (t / "datos").string();
  c.puerto = 9000;
  c.red.puerto_personal = 9001;
  c.sin_auth = true;
  fs::create_directories(t / "datos");
  // With no problem passed in, armar_estado goes on to prepare the access tables beside this
  // database, so it is created first.
  ASSERT_TRUE(base::nueva::crear_desde_contrato(c.ruta_base));
  auto e = armar_estado(c, std::nullopt);
  ASSERT_TRUE(e) << e.error();
  const EstadoServidor& s = **e;
  EXPECT_EQ(s.carpeta_acceso, t / "datos");
  EXPECT_EQ(s.carpeta_arranque, "/programa");
  EXPECT_EQ(s.puerto, 9000);
  EXPECT_EQ(s.puerto_personal, std::optional<std::uint16_t>(9001));
  EXPECT_TRUE(s.sin_auth);
  EXPECT_EQ(s.arnes_barrera, std::optional<std::string>(""));
  EXPECT_FALSE(s.casa_host);
  EXPECT_FALSE(s.problema());
  EXPECT_FALSE(s.https_activo());

  // Same settings plus a host home, which must win over the database's folder. The test does not
  // create t/host, so the directory found below was made during the start.
  c.casa_host = (t / "host").string();
  auto con_host = armar_estado(c, std::nullopt);
  ASSERT_TRUE(con_host);
  EXPECT_EQ((*con_host)->carpeta_acceso, t / "host");
  EXPECT_TRUE(fs::is_directory(t / "host"));
  // The database ready: kelp.db beside it, acceso.db in the access folder.
  EXPECT_TRUE(fs::is_regular_file(t / "datos" / "kelp.db"));
  // Left by the first build, which had no host home; the second build put its own in t/host and
  // did not remove this one.
  EXPECT_TRUE(fs::is_regular_file(t / "datos" / "acceso.db"));
  EXPECT_TRUE(fs::is_regular_file(t / "host" / "acceso.db"));
}

TEST(ArmarEstado, AvisosDelArranqueEnSuOrden) {
  pruebas::CarpetaTemporal t;
  ConfigArranque c;
  c.ruta_base = (t / "pos.db").string();
  c.casa_host = (t / "host").string();
  ASSERT_TRUE(base::nueva::crear_desde_contrato(c.ruta_base));
  // A business database that already has people, and a kelp.db of the older
  // layout that still holds access tables.
  sql(c.ruta_base, "INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt, activo) VALUES ('ana', 'mozo', x'00', x'00', 0)");
  sql(t / "kelp.db", "CREATE TABLE avisos (x); CREATE TABLE aparatos (x);");
  // A device paired by an "ana" created at another time than the one restored.
  const fs::path acceso = t / "host" / "acceso.db";
  fs::create_directories(t / "host");
  ASSERT_TRUE(acceso::instalacion::abrir_base_con_acceso(c.ruta_base, acceso));
  sql(acceso, "INSERT INTO aparatos (nombre, clave, vinculado_por, vinculado_por_alta) VALUES ('Caja', x'00', 1, "
              "'2020-01-01 00:00:00')");
  const std::string caja =
      "Se desvinculó el aparato «Caja»: lo había vinculado un usuario que no está, o que ya no es la misma persona, en "
      "la base de hoy (pasa al restaurar una copia). Si lo siguen usando, vinculalo de nuevo desde Administración.";
  // The tables were created as avisos, then aparatos; the notice names them the other way round.
  const std::string anteriores = "data/kelp.db todavía tiene tablas de una versión anterior (aparatos, avisos)";
  // The two lines expected on both starts. The second of them is printed but not stored: the
  // avisos table read further down holds just the unpairing notice and the one about the older
  // tables.
  const std::string siempre = "AVISO: " + anteriores +
                              "\nAVISO: Los aparatos y la recuperación son de esta PC: volvé a vincular los aparatos y "
                              "a configurar la recuperación.\n";
  // The first start deactivates the device, so the second has nothing left to unpair and prints
  // just the repeated lines. That the older-layout notice comes back shows its tables were not
  // dropped.
  for (int vez = 0; vez < 2; ++vez) {
    // The captured text is taken before ASSERT_TRUE can leave the test, because googletest aborts
    // when a second capture starts while one is still open.
    testing::internal::CaptureStderr();
    auto e = armar_estado(c, std::nullopt);
    // The reconciliation's notices come first, once.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), (vez == 0 ? "AVISO: " + caja + "\n" : "") + siempre) << vez;
    ASSERT_TRUE(e) << e.error();
  }
  // Joining both columns into one text lets a single-value query check them together. A null
  // motivo_baja would make the whole expression null and read as "?".
  EXPECT_EQ(consultar_valor_texto(acceso, "SELECT activo || '|' || motivo_baja FROM aparatos"),
            "0|quien lo vinculó no está, o ya no es la misma persona, en la base de hoy");
  EXPECT_EQ(consultar_valor_texto(acceso, "SELECT group_concat(texto, '|') FROM avisos"), caja + "|" + anteriores)
      << "stored once while unread";
  EXPECT_EQ(consultar_valor_texto(t / "kelp.db", "SELECT version FROM kelp_esquema"), "4");
  EXPECT_EQ(consultar_valor_texto(acceso, "SELECT mudanza FROM instalacion"), "1");
}

// Covers two ways preparar_acceso can fail. A damaged kelp.db is recognised by
// problema_de_base_danada and becomes a problem in a state that is still returned; a mismatched
// access table in a sound file matches neither recovery branch, and armar_estado returns the error
// text instead of a state.
TEST(ArmarEstado, FallasDelAccesoTerminanElArranque) {
  pruebas::CarpetaTemporal t;
  ConfigArranque c;
  c.ruta_base = (t / "pos.db").string();
  c.casa_host = (t / "host").string();
  ASSERT_TRUE(base::nueva::crear_desde_contrato(c.ruta_base));
  // A business database SQLite cannot read is no end of the start, but
  // recovery, whose restore puts the pair back; the file is kept as it is.
  pruebas::escribir_archivo(t / "kelp.db", std::string(4096, 'k'));
  auto sin_kelp = armar_estado(c, std::nullopt);
  ASSERT_TRUE(sin_kelp) << sin_kelp.error();
  const auto problema = (*sin_kelp)->problema();
  ASSERT_TRUE(problema);
  EXPECT_EQ(problema->clase, ClaseProblema::Base);
  EXPECT_EQ(problema->texto, "La base está dañada: SQLite no la puede leer entera (file is not a database). No se "
                             "tocó el archivo. Qué hacer: restaurá una copia sana de tus datos; antes de "
                             "reemplazarla, el POS guarda aparte la base dañada tal como está. Base: " +
                                 (t / "kelp.db").string());
  EXPECT_FALSE(problema->version);
  EXPECT_EQ(pruebas::leer_archivo(t / "kelp.db"), std::string(4096, 'k'));
  EXPECT_TRUE(nucleo::base_protegida(t / "kelp.db"));

  // An acceso.db the limiter can use but the access tables cannot.
  fs::remove(t / "kelp.db");
  fs::create_directories(t / "host");
  // The limiter still opens this file, so no problem is set and the start reaches preparar_acceso,
  // which fails on the column this table lacks.
  sql(t / "host" / "acceso.db", "CREATE TABLE instalacion (x)");
  auto sin_acceso = armar_estado(c, std::nullopt);
  ASSERT_FALSE(sin_acceso);
  EXPECT_EQ(sin_acceso.error(), (t / "host").string() + ": no such column: mudanza");
}

TEST(ArmarEstado, LosGuardiasNacenConElEstado) {
  pruebas::CarpetaTemporal t;
  ConfigArranque c;
  c.ruta_base = (t / "pos.db").string();
  c.casa_host = (t / "host").string();
  ASSERT_TRUE(base::nueva::crear_desde_contrato(c.ruta_base));
  auto reloj = std::make_shared<acceso::reloj::MonotonoDePrueba>();
  // Moves the clock off zero before the build, so that a count from the clock's origin would be
  // noticed: the start is read at 5000, the later reading is 6234, and the difference is the
  // expected 1234.
  reloj->avanzar_ms(5000);
  auto e = armar_estado(c, std::nullopt, reloj);
  ASSERT_TRUE(e) << e.error();
  EstadoServidor& s = **e;
  ASSERT_TRUE(s.freno_entradas && s.codigos_vinculo && s.ritmo_pedidos);
  reloj->avanzar_ms(1234);
  EXPECT_EQ(s.ms_desde_inicio(), 1234);
  EXPECT_EQ(s.codigos_vinculo->reloj()(), 1234);
  // The limiter works over the host home's acceso.db, on the served clock.
  ASSERT_TRUE(acceso::freno::freno_reservar(*s.freno_entradas, "ana", acceso::OrigenIp{"10.0.0.2"}));
  EXPECT_EQ(consultar_valor_texto(t / "host" / "acceso.db", "SELECT ms FROM reloj_servido"), "1234");

  // A restart resumes the served clock from what was stored.
  auto otra = armar_estado(c, std::nullopt, std::make_shared<acceso::reloj::MonotonoDePrueba>());
  ASSERT_TRUE(otra);
  // The new test clock has not advanced, so 1234 can come only from the value stored in
  // reloj_servido.
  EXPECT_EQ((*otra)->freno_entradas->reloj()(), 1234);

  // An acceso.db that is no database: recovery mode, and a limiter that
  // refuses every login.
  pruebas::CarpetaTemporal u;
  // No pos.db is created in this folder. The limiter fails first and sets the problem, which makes
  // armar_estado skip the step that would need the database.
  c.ruta_base = (u / "pos.db").string();
  c.casa_host = (u / "host").string();
  fs::create_directories(u / "host");
  pruebas::escribir_archivo(u / "host" / "acceso.db", std::string(4096, 'a'));
  auto rota = armar_estado(c, std::nullopt);
  ASSERT_TRUE(rota) << rota.error();
  ASSERT_TRUE((*rota)->problema());
  EXPECT_EQ((*rota)->problema()->texto,
            "no se pudo abrir la casa de esta instalación (" + (u / "host").string() +
                "): file is not a database. Ahí viven el freno de los intentos de entrada y los aparatos vinculados, "
                "y sin ella el POS no atiende.");
  EXPECT_EQ(acceso::freno::freno_reservar(*(*rota)->freno_entradas, "ana", acceso::OrigenIp{"10.0.0.2"}).error(),
            "freno: file is not a database");
}

TEST(ArmarEstado, CarpetaDeAccesoInservibleEsRecuperacion) {
  pruebas::CarpetaTemporal t;
  pruebas::escribir_archivo(t / "ocupa", "no soy una carpeta");
  ConfigArranque c;
  c.ruta_base = (t / "pos.db").string();
  c.casa_host = (t / "ocupa").string();
  auto e = armar_estado(c, std::nullopt);
  ASSERT_TRUE(e);
  auto p = (*e)->problema();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->clase, ClaseProblema::Casa);
  // Only the two ends are compared, since the middle is the error for a plain file standing where
  // a folder is needed.
  EXPECT_TRUE(p->texto.starts_with("no se pudo abrir la casa de esta instalación (" + (t / "ocupa").string() + "): "))
      << p->texto;
  EXPECT_TRUE(p->texto.ends_with(". Ahí viven el freno de los intentos de entrada y los aparatos vinculados, y sin "
                                 "ella el POS no atiende."))
      << p->texto;

  // A problem found earlier stays the problem.
  ProblemaArranque antes{ClaseProblema::Base, "la base es de otra versión", 114};
  // The folder is still unusable, so the limiter fails again, but armar_estado words a problem of
  // its own only when it was given none.
  auto otra = armar_estado(c, antes);
  ASSERT_TRUE(otra);
  EXPECT_EQ((*otra)->problema()->texto, "la base es de otra versión");
  EXPECT_EQ((*otra)->problema()->version, std::optional<std::int64_t>(114));
}

TEST(TrazaDePrueba, AnotaElEventoConElNombreDelLocal) {
  pruebas::CarpetaTemporal t;
  const fs::path base = t / "pos.db";
  const fs::path traza = t / "traza.txt";
  sql(base, "CREATE TABLE configuracion_local(nombre_local TEXT); INSERT INTO configuracion_local VALUES ('Lo de Ña Rosa');");
  {
    pruebas::VariableDeEntorno v("VELMO_PRUEBA_TRAZA", traza.string());
    anotar_traza_prueba("casa", base);
    // The missing database costs just the value: the read-only open fails, the name becomes "?",
    // and the line is still appended.
    anotar_traza_prueba("precalculo", t / "no-existe.db");
    // Points the trace into a folder that does not exist. fopen creates no folders, so it returns
    // null and the next call writes nothing.
    pruebas::VariableDeEntorno sin_carpeta("VELMO_PRUEBA_TRAZA", (t / "no" / "hay" / "t.txt").string());
    anotar_traza_prueba("casa", base);  // silent
  }
  // Outside the block the variable must be unset again, so this event may not appear in the file.
  anotar_traza_prueba("sin variable", base);
  EXPECT_EQ(pruebas::leer_archivo(traza), "casa pos=Lo de Ña Rosa\nprecalculo pos=?\n");
  EXPECT_FALSE(fs::exists(t / "no"));
}

TEST(ConsultarValorTexto, EnteroTextoOSignoDePregunta) {
  pruebas::CarpetaTemporal t;
  const fs::path base = t / "pos.db";
  sql(base, "CREATE TABLE v(n INTEGER, s TEXT, r REAL); INSERT INTO v VALUES (-42, 'hola', 1.5); CREATE TABLE vacia(x);");
  const std::string antes = pruebas::leer_archivo(base);
  struct Caso {
    const char* consulta;
    const char* esperado;
  };
  // In order: an integer and a text come back; a real and a null are other kinds of value; an
  // empty table yields no row; a query with a parameter is refused before it runs; an unknown
  // table fails to prepare. The INSERT would return 1 on a writable connection, but the read-only
  // one refuses it.
  const Caso casos[] = {
      {"SELECT n FROM v", "-42"},
      {"SELECT s FROM v", "hola"},
      {"SELECT r FROM v", "?"},
      {"SELECT NULL", "?"},
      {"SELECT x FROM vacia", "?"},
      {"SELECT s FROM v WHERE n = ?", "?"},
      {"SELECT nada FROM ninguna", "?"},
      {"INSERT INTO v VALUES (1, 'x', 2) RETURNING n", "?"},
  };
  for (const auto& c : casos) EXPECT_EQ(consultar_valor_texto(base, c.consulta), c.esperado) << c.consulta;
  EXPECT_EQ(pruebas::leer_archivo(base), antes) << "una consulta escribió en la base";
  EXPECT_EQ(consultar_valor_texto(t / "no-existe.db", "SELECT 1"), "?");
  // A read-only open does not create the file it fails to find.
  EXPECT_FALSE(fs::exists(t / "no-existe.db"));
}

TEST(Avisos, TextosDeLaPuertaDelPersonal) {
  EXPECT_EQ(mensaje_puerta_personal_repetida(8080),
            "La puerta del personal no se pudo abrir: es la misma que la de siempre (8080). Desde esta PC se sigue "
            "entrando; los celulares del personal, no, hasta que se arregle: revisá host/red.json (puerto_personal).");
  EXPECT_EQ(mensaje_puerta_personal_fallida(8090, true),
            "La puerta del personal no se pudo abrir: otro programa está usando el puerto 8090. Desde esta PC se "
            "sigue entrando; los celulares del personal, no, hasta que se arregle: revisá host/red.json "
            "(puerto_personal).");
  // Without the in-use cause the detail follows directly, with no colon.
  EXPECT_EQ(mensaje_puerta_personal_fallida(8090, false),
            "La puerta del personal no se pudo abrir en el puerto 8090. Desde esta PC se sigue entrando; los "
            "celulares del personal, no, hasta que se arregle: revisá host/red.json (puerto_personal).");
  EXPECT_EQ(mensaje_error_avisos("database is locked"), "avisos: database is locked");

  pruebas::CarpetaTemporal t;
  // Built without armar_estado, so the guards are null; anotar_aviso uses just the two paths set
  // here.
  EstadoServidor e;
  e.ruta_base = t / "pos.db";
  e.carpeta_acceso = t.ruta();
  ASSERT_TRUE(base::nueva::crear_desde_contrato(e.ruta_base));
  testing::internal::CaptureStderr();
  e.anotar_aviso("hay que revisar algo", true);
  // Printed again but not stored, as the same text still waits unread. Printing comes before
  // storing and does not depend on it.
  e.anotar_aviso("hay que revisar algo", false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "AVISO: hay que revisar algo\nAVISO: hay que revisar algo\n");
  EXPECT_EQ(consultar_valor_texto(t / "acceso.db", "SELECT count(*) FROM avisos"), "1");
  // Reading the notice separates the two modes: with unico the old row still blocks a new one,
  // without it a second row is added, so one read and one unread remain.
  sql(t / "acceso.db", "UPDATE avisos SET leido = 1");
  e.anotar_aviso("hay que revisar algo", true);
  EXPECT_EQ(consultar_valor_texto(t / "acceso.db", "SELECT count(*) FROM avisos"), "1") << "noted once ever";
  e.anotar_aviso("hay que revisar algo", false);
  EXPECT_EQ(consultar_valor_texto(t / "acceso.db", "SELECT count(*) FROM avisos WHERE leido = 0"), "1") << "read: noted again";

  // A notice that cannot be stored is told and goes no further.
  e.carpeta_acceso = t / "no" / "hay";
  testing::internal::CaptureStderr();
  e.anotar_aviso("otro", false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "AVISO: otro\nno se pudo anotar el aviso: unable to open database: " + (t / "no" / "hay" / "acceso.db").string() + "\n");
}

}  // namespace
}  // namespace servidor::main
