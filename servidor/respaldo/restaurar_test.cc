/*
 * Calls restaurar_copia_subida directly on an installation built for the test, and checks the
 * answer, the files on disk and the server's recovery state together. The tests follow how far a
 * restore gets: refused before anything changes, completed, stopped after its commit, or stopped
 * by a connection another program keeps open. The mark restaurar-pendiente.json tells the two
 * kinds of failure apart: absent, the live data stand and the server goes on; present, the server
 * is in recovery and terminar_restauracion_pendiente plays the next start. The last test follows a
 * queued print job from the copy to a fake printer.
 */
#include "servidor/respaldo/restaurar.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "acceso/paquete.h"
#include "nucleo/json_respuesta.h"
#include "caja/cola/trabajadores.h"
#include "plataforma/archivos.h"
#include "pruebas/bases.h"
#include "pruebas/entorno.h"
#include "pruebas/impresora_falsa.h"
#include "puro/pyrepr.h"
#include "puro/tiempo.h"
#include "servidor/main/estado.h"
#include "servidor/respaldo/apoyo_pruebas.h"

namespace servidor::respaldo {
namespace {

namespace fs = std::filesystem;
using plataforma::archivos::ArchivosConFallas;
using plataforma::archivos::ErrorSo;
using plataforma::archivos::Operacion;
using plataforma::archivos::UsarArchivos;

// The refusal of an older schema ends with this sentence; the refusal of a newer one has an ending
// of its own.
constexpr std::string_view kNada = "No se restauró nada: tu base quedó exactamente como estaba.";

// The installation is the base class, so its files exist before the constructor body points the
// state at pos() and host().
struct Servidor : apoyo::Instalacion {
  std::shared_ptr<main::EstadoServidor> estado = std::make_shared<main::EstadoServidor>();
  Servidor() {
    estado->ruta_base = pos();
    estado->carpeta_acceso = host();
  }
  // Packs the copy on the first call and hands out the same tar afterwards. A test that edits
  // copia() must do so before that call, or remove the tar, for the edit to be in the package.
  fs::path paquete() const {
    const fs::path p = t() / "subido.tar";
    if (!fs::exists(p)) {
      // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
      // in a function that gives a path.
      EXPECT_TRUE(acceso::paquete::armar_paquete(copia() / "pos.db", p));
    }
    return p;
  }
  std::string cuerpo(const app::Respuesta& r) const { return std::get<std::string>(r.cuerpo); }
};

// The body {"error": texto}, written as every JSON answer is.
std::string error_json(std::string_view texto) {
  std::string j = "{\"error\":";
  nucleo::escribir_texto_json(j, texto);
  // The newline belongs to the answer, and the tests compare whole bodies with this text.
  return j + "}\n";
}

// 2025-01-31 14:25:30 in Paraguay (-03).
const puro::tiempo::FechaHora kAhora{{2025, 1, 31}, 17 * 3600 + 25 * 60 + 30, 0};

TEST(RestaurarCopiaSubida, LoQueSeRechazaNoTocaNada) {
  Servidor s;
  // Taken before the first attempt and compared twice, after the refused copies and after the
  // refusal by the mark.
  const auto antes = pruebas::archivos_de_base(s.pos());
  const fs::path vieja = s.t() / "vieja.db", nueva = s.t() / "nueva.db", vacia = s.t() / "vacia.db";
  fs::copy_file(s.copia() / "pos.db", vieja);
  // Without row 115 the highest version left is 114, and the row added to the other copy makes it
  // 116: one copy on each side of the 115 this program serves.
  pruebas::ejecutar_en_base(vieja, "DELETE FROM schema_version WHERE version = 115;");
  fs::copy_file(s.copia() / "pos.db", nueva);
  pruebas::ejecutar_en_base(nueva, "INSERT INTO schema_version (version, descripcion) VALUES (116, 'de un programa más nuevo');");
  // SQLite opens a file of 0 bytes as a valid empty database, so an integrity check alone would
  // not refuse it. It is also a different case from std::nullopt, where the form held no file.
  pruebas::escribir_archivo(vacia, "");
  struct Caso {
    std::optional<fs::path> archivo;
    std::string cuerpo;
  } casos[] = {
      {std::nullopt, error_json("Falta el archivo .db a restaurar")},
      {vacia, error_json("El archivo subido está vacío (0 bytes) — no es un backup válido")},
      {vieja, error_json("La base está en la versión 114 y este POS trabaja con la 115: es una copia de una versión "
                         "ANTERIOR del programa, y este POS no actualiza bases. " + std::string(kNada))},
      {nueva, error_json("La base está en la versión 116 y este POS solo conoce hasta la 115: es una base de una "
                         "versión MÁS NUEVA del programa. No se atiende contra un esquema que el código no conoce.")},
  };
  // One server takes all the cases in a row, so a refusal that left a pending mark behind would
  // turn the next 400 into a 500.
  for (const auto& c : casos) {
    const auto r = restaurar_copia_subida(*s.estado, c.archivo);
    EXPECT_EQ(r.estado, 400);
    EXPECT_EQ(s.cuerpo(r), c.cuerpo);
  }
  // A damaged copy is refused with what the check found in it.
  const fs::path corrupta = s.t() / "corrupta.db";
  fs::copy_file(s.copia() / "pos.db", corrupta);
  pruebas::danar_base(corrupta, pruebas::Dano::UnaPagina);
  const auto r_corrupta = restaurar_copia_subida(*s.estado, corrupta);
  EXPECT_EQ(r_corrupta.estado, 400);
  // The expected text comes from running the same check on the same file, since its wording
  // depends on the damage and on SQLite. If the damage went unnoticed the text would be "ok" and
  // the comparison would prove nothing, hence the ASSERT_NE.
  const std::string informe = acceso::paquete::comprobar_integridad_de_copia(corrupta).texto;
  ASSERT_NE(informe, "ok");
  EXPECT_EQ(s.cuerpo(r_corrupta), error_json("El archivo subido está CORRUPTO (integrity_check devolvió: " +
                                             puro::pyrepr::repr_texto(informe) +
                                             "). No se restaura un backup corrupto."));
  EXPECT_EQ(pruebas::archivos_de_base(s.pos()), antes);
  // No backups folder: the copy is refused before the safety copy of the live data is made.
  EXPECT_FALSE(fs::exists(s.datos() / "backups"));

  // An unfinished restore's mark refuses the next one.
  pruebas::escribir_archivo(s.datos() / "restaurar-pendiente.json", "{}");
  // The package is a good one, so only the mark can be the reason. The answer is a 500 and not a
  // 400 because the fault is not in the copy, and it carries no "recuperacion" because nothing was
  // committed.
  const auto r = restaurar_copia_subida(*s.estado, s.paquete());
  EXPECT_EQ(r.estado, 500);
  EXPECT_EQ(s.cuerpo(r), error_json("hay otro restaurar pendiente sin terminar: cerrá Velmora y volvé a abrirlo, que "
                                     "el arranque lo termina"));
  EXPECT_EQ(pruebas::archivos_de_base(s.pos()), antes);
  EXPECT_EQ(pruebas::leer_archivo(s.datos() / "restaurar-pendiente.json"), "{}");
  EXPECT_FALSE(fs::exists(s.datos() / "backups"));
}

TEST(RestaurarCopiaSubida, UnaCopiaBuenaQuedaInstaladaYLaAnteriorGuardada) {
  Servidor s;
  // The seconds of kAhora are 61200 + 1500 + 30 = 62730, which is 17:25:30 in UTC; three hours
  // less gives 14:25:30, the "142530" in the names below.
  puro::tiempo::HoraFijaDelHilo hora(kAhora);
  // The restore's temporary folders go to one of the test's own.
  const pruebas::TemporalPropio temporal;
  // The clock stands still, so both restores ask for the same name. The second must not replace
  // the first safety copy and gets "-2" before the extension.
  for (const char* salvaguarda : {"pre_destructiva_2025-01-31_142530.tar", "pre_destructiva_2025-01-31_142530-2.tar"}) {
    const auto r = restaurar_copia_subida(*s.estado, s.paquete());
    ASSERT_EQ(r.estado, 200) << s.cuerpo(r);
    const fs::path backup = s.datos() / "backups" / salvaguarda;
    // "desde" and "hasta" are both 115 with nothing applied: a copy is accepted only at the
    // version served, so there is never a migration to run.
    EXPECT_EQ(s.cuerpo(r), "{\"backup_previo\":\"" + backup.string() + "\",\"bytes\":" +
                               std::to_string(fs::file_size(s.pos())) +
                               ",\"integridad\":\"ok\",\"migraciones\":{\"aplicadas\":[],\"desde\":115,\"hasta\":115},"
                               "\"restaurado_desde\":\"" + s.paquete().string() + "\"}\n");
    EXPECT_EQ(apoyo::lado_de(s.pos()), "nuevo");
    EXPECT_FALSE(acceso::paquete::verificar_respaldo(backup));
  }
  EXPECT_FALSE(s.estado->en_recuperacion());
  EXPECT_TRUE(fs::is_empty(temporal.ruta())) << "nothing of the restore is left";
}

TEST(RestaurarCopiaSubida, UnaBaseQueSQLiteNoLeeSeReemplazaPorLaCopia) {
  // Each kind of damage gets a server of its own, because a successful restore leaves a readable
  // base behind.
  for (pruebas::Dano dano : pruebas::kDanos) {
    const char* que = pruebas::nombre_de_dano(dano);
    Servidor s;
    puro::tiempo::HoraFijaDelHilo hora(kAhora);
    pruebas::danar_base(s.pos(), dano, "lado");
    const auto r = restaurar_copia_subida(*s.estado, s.paquete());
    ASSERT_EQ(r.estado, 200) << que << ": " << s.cuerpo(r);
    // The files it replaced are kept as they were, by a name that says why.
    const fs::path guardada = s.datos() / "backups" / "pre_destructiva_2025-01-31_142530_base_ilegible";
    // Only the start of the body and the integrity result are compared; the safety copy here is a
    // folder with the damaged files in it, not a tar.
    EXPECT_NE(s.cuerpo(r).find("{\"backup_previo\":\"" + guardada.string() + "\",\"bytes\":"), std::string::npos)
        << que << ": " << s.cuerpo(r);
    EXPECT_NE(s.cuerpo(r).find(",\"integridad\":\"ok\","), std::string::npos) << que << ": " << s.cuerpo(r);
    EXPECT_TRUE(fs::is_regular_file(guardada / "pos.db")) << que;
    EXPECT_EQ(apoyo::lado_de(s.pos()), "nuevo") << que;
    EXPECT_FALSE(s.estado->en_recuperacion()) << que;
  }
}

TEST(RestaurarCopiaSubida, UnaFallaTrasElCompromisoPasaARecuperacion) {
  Servidor s;
  ArchivosConFallas a;
  // Only the removal of the mark fails. It is the last part of a restore, so the copy is already
  // committed when the error comes.
  a.fallar(Operacion::Borrar, (s.datos() / "restaurar-pendiente.json").string(), ErrorSo::de_codigo(5));
  app::Respuesta r;
  {
    // The braces end `usar` before the checks, so the failure reaches the restore and nothing
    // after it.
    UsarArchivos usar(a);
    r = restaurar_copia_subida(*s.estado, s.paquete());
  }
  EXPECT_EQ(r.estado, 500);
  EXPECT_EQ(s.cuerpo(r), "{\"error\":\"Acceso denegado. (os error 5)\",\"recuperacion\":\"/recuperacion\"}\n");
  const auto problema = s.estado->problema();
  ASSERT_TRUE(problema);
  EXPECT_EQ(problema->clase, main::ClaseProblema::Restauracion);
  // The answer gives the bare cause, while the problem kept in the state puts it after a sentence
  // that says what was going on.
  EXPECT_EQ(problema->texto, "Se estaba restaurando una copia y no se pudo terminar: Acceso denegado. (os error 5)");
  // A write the machine refused once the materials were checked: the screen
  // says the next start finishes it, not that an update stopped.
  ASSERT_TRUE(problema->escritura_pendiente);
  EXPECT_NE(problema->escritura_pendiente->find("Acceso denegado"), std::string::npos) << *problema->escritura_pendiente;
  // The flag is read under the data lock, which can be taken here because restaurar_copia_subida
  // has let go of its own by the time it returns.
  nucleo::CerrojoDeDatos::Lectura datos(nucleo::cerrojo_de_datos());
  EXPECT_TRUE(datos.datos_fuera_de_uso());
}

// The administrator's restore while another program holds pos.db: with a
// write transaction open the restore commits and does not write pos.db;
// with its lock taken for good it stops before, touching nothing. Either
// answer names the file and SQLite's words as a file another program
// holds, never a refused write; past the commit the server goes into
// recovery with that file, so the gate and the screen say so too.
TEST(RestaurarCopiaSubida, UnPosDbQueOtroProgramaTieneSeDiceComoTal) {
  using Toma = pruebas::BaseTomada::Toma;
  // The switch is not tied to a scope, so the end of the test sets it back to false for the tests
  // that follow.
  esperar_poco_a_los_tomados_para_pruebas(true);
  const std::string usar =
      "el POS no pudo usar pos.db: SQLite, el programa con el que el POS lee sus archivos, contestó «database is "
      "locked». Suele pasar cuando otro programa lo tiene abierto (un programa para ver bases de datos, uno que "
      "sincroniza carpetas, un antivirus), y no quiere decir que esté dañado.";
  for (const Toma toma : {Toma::Escritura, Toma::Exclusiva}) {
    SCOPED_TRACE(toma == Toma::Escritura ? "escribiendo" : "tomado del todo");
    Servidor s;
    puro::tiempo::HoraFijaDelHilo hora(kAhora);
    // The WAL mode is stored in the file and holds for later connections. In WAL an open writer
    // still lets others read, so under Toma::Escritura the steps before the commit can pass and
    // only the write to pos.db is refused.
    pruebas::ejecutar_en_base(s.pos(), "PRAGMA journal_mode = WAL");
    const std::string antes = pruebas::leer_archivo(s.pos());
    app::Respuesta r;
    {
      pruebas::BaseTomada otro(s.pos(), toma);
      r = restaurar_copia_subida(*s.estado, s.paquete());
      // Compared while `otro` is still open: closing the last connection of a WAL database can
      // fold the log into pos.db and change its bytes.
      EXPECT_EQ(pruebas::leer_archivo(s.pos()), antes);
    }
    EXPECT_EQ(r.estado, 500);
    const auto problema = s.estado->problema();
    if (toma == Toma::Exclusiva) {
      EXPECT_EQ(s.cuerpo(r), error_json("No se restauró la copia: " + usar +
                                        " No se tocó nada: tu base quedó exactamente como estaba. Qué hacer: cerrá "
                                        "ese programa y volvé a restaurar la copia."));
      EXPECT_FALSE(problema);
      EXPECT_FALSE(fs::exists(s.datos() / "restaurar-pendiente.json"));
      continue;
    }
    // Built by hand because error_json closes the object, and this answer has a second key.
    std::string j = "{\"error\":";
    nucleo::escribir_texto_json(j, "La copia quedó guardada para reemplazar tu base, pero no se pudo ponerla en su "
                                   "lugar: " + usar +
                                       " No se tocó nada: tus datos siguen como estaban. Qué hacer: cerrá ese programa "
                                       "y volvé a abrir Velmora: al abrirse, el POS termina de restaurar la copia.");
    EXPECT_EQ(s.cuerpo(r), j + ",\"recuperacion\":\"/recuperacion\"}\n");
    ASSERT_TRUE(problema);
    EXPECT_EQ(problema->clase, main::ClaseProblema::Restauracion);
    ASSERT_TRUE(problema->tomado);
    EXPECT_EQ(problema->tomado->archivo, s.pos());
    EXPECT_EQ(problema->tomado->sqlite, "database is locked");
    EXPECT_FALSE(problema->escritura_pendiente);
    EXPECT_TRUE(fs::exists(s.datos() / "restaurar-pendiente.json"));
    // Let go, the next start finishes it.
    ASSERT_TRUE(terminar_restauracion_pendiente(s.pos(), s.acceso_db()));
    EXPECT_EQ(apoyo::lado_de(s.pos()), "nuevo");
  }
  esperar_poco_a_los_tomados_para_pruebas(false);
}

// A reader another program keeps open in pos.db, past the waits. Already
// in the log the restore would write, it stops the restore before anything
// is written; reading the file alone (the log empty), it lets the copy be
// written but keeps it from being folded into the file: the answer says the
// copy is in, and the next start, once the reader is gone, does it again.
TEST(RestaurarCopiaSubida, UnLectorDeOtroProgramaSeDiceComoQuedaronLosDatos) {
  esperar_poco_a_los_tomados_para_pruebas(true);
  const std::string usar =
      "el POS no pudo usar pos.db: SQLite, el programa con el que el POS lee sus archivos, contestó «database is "
      "locked». Suele pasar cuando otro programa lo tiene abierto (un programa para ver bases de datos, uno que "
      "sincroniza carpetas, un antivirus), y no quiere decir que esté dañado.";
  const std::string que_hacer =
      " Qué hacer: cerrá ese programa y volvé a abrir Velmora: al abrirse, el POS termina de restaurar la copia.";
  for (const bool en_el_registro : {true, false}) {
    SCOPED_TRACE(en_el_registro ? "leyendo el registro" : "leyendo el archivo solo");
    Servidor s;
    puro::tiempo::HoraFijaDelHilo hora(kAhora);
    pruebas::ejecutar_en_base(s.pos(), "PRAGMA journal_mode = WAL");
    sqlite3* lector = nullptr;
    ASSERT_EQ(sqlite3_open(s.pos().c_str(), &lector), SQLITE_OK);
    // Opened, the reader keeps the log from going with the last writer.
    ASSERT_EQ(sqlite3_exec(lector, "SELECT 1 FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
    // The inserted row stays in the log, so the snapshot taken next depends on it. Without the
    // insert the log is empty and the snapshot rests on pos.db alone.
    if (en_el_registro) pruebas::ejecutar_en_base(s.pos(), "INSERT INTO lado VALUES ('del otro')");
    // BEGIN by itself takes no snapshot; the SELECT does, and the transaction keeps it until the
    // COMMIT further down.
    ASSERT_EQ(sqlite3_exec(lector, "BEGIN; SELECT count(*) FROM lado;", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string antes = apoyo::celda(s.pos(), "SELECT group_concat(x, ' ') FROM lado");
    const app::Respuesta r = restaurar_copia_subida(*s.estado, s.paquete());
    EXPECT_EQ(r.estado, 500);
    std::string j = "{\"error\":";
    nucleo::escribir_texto_json(
        j, en_el_registro ? "La copia quedó guardada para reemplazar tu base, pero no se pudo ponerla en su lugar: " +
                                usar + " No se tocó nada: tus datos siguen como estaban." + que_hacer
                          : "La copia quedó guardada y ya se escribió en tu base, pero no se pudo terminar de ponerla "
                            "en su lugar: " +
                                usar + " No se perdió nada: la copia y tus datos de antes están guardados." + que_hacer);
    EXPECT_EQ(s.cuerpo(r), j + ",\"recuperacion\":\"/recuperacion\"}\n");
    // Read through SQLite and not as bytes, since the copy's rows can still be in the log and not
    // in pos.db.
    EXPECT_EQ(apoyo::celda(s.pos(), "SELECT group_concat(x, ' ') FROM lado"), en_el_registro ? antes : "nuevo");
    const auto problema = s.estado->problema();
    ASSERT_TRUE(problema);
    EXPECT_EQ(problema->clase, main::ClaseProblema::Restauracion);
    ASSERT_TRUE(problema->tomado);
    EXPECT_EQ(problema->tomado->archivo, s.pos());
    // `escrito` goes with the wording of the answer: false with "No se tocó nada", true with the
    // copy already written in the base.
    EXPECT_EQ(problema->tomado->escrito, !en_el_registro);
    EXPECT_FALSE(problema->escritura_pendiente);
    EXPECT_TRUE(fs::exists(s.datos() / "restaurar-pendiente.json"));
    // The reader has to be gone before the restore is finished, or it would stand in the way
    // again.
    ASSERT_EQ(sqlite3_exec(lector, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(lector);
    auto fin = terminar_restauracion_pendiente(s.pos(), s.acceso_db());
    ASSERT_TRUE(fin) << fin.error().texto;
    EXPECT_EQ(apoyo::lado_de(s.pos()), "nuevo");
    EXPECT_FALSE(fs::exists(s.datos() / "restaurar-pendiente.json"));
  }
  esperar_poco_a_los_tomados_para_pruebas(false);
}

TEST(RestaurarCopiaSubida, ElTrabajoPendienteDeLaCopiaSeImprime) {
  Servidor s;
  pruebas::ImpresoraFalsa impresora;
  const std::string dispositivo = "red:" + impresora.ip() + ":" + std::to_string(impresora.puerto());
  // Of today in Paraguay, so the start-up housekeeping lets it print.
  pruebas::ejecutar_en_base(s.copia() / "pos.db",
                            "DELETE FROM estaciones; INSERT INTO estaciones (id, nombre_interno, nombre_impresora, ip, "
                            "puerto) VALUES (7, 'Cocina', 'Cocina', '" + impresora.ip() + "', " +
                                std::to_string(impresora.puerto()) +
                                "); INSERT INTO trabajos_impresion (id, tipo, destino, fecha_local, datos, "
                                "dispositivo) VALUES (41, 'prueba', 'estacion:7', date('now', '-3 hours'), '{}', '" +
                                dispositivo + "');");
  // paquete() packs only when the tar is missing, so removing it makes sure the next one holds job
  // 41.
  fs::remove(s.paquete());
  const auto r = restaurar_copia_subida(*s.estado, s.paquete());
  ASSERT_EQ(r.estado, 200) << s.cuerpo(r);
  // The paper reaching the printer does not mean that the worker has recorded the result, so the
  // row is read only after the workers finish too.
  EXPECT_TRUE(impresora.esperar([](const pruebas::ImpresoraFalsa& p) { return p.trabajos().size() == 1; }));
  EXPECT_TRUE(caja::cola::esperar_trabajadores(std::chrono::seconds(30)));
  // coalesce keeps an empty motivo from turning the whole joined text into NULL.
  EXPECT_EQ(apoyo::celda(s.pos(), "SELECT estado || ' ' || coalesce(motivo, '') FROM trabajos_impresion WHERE id = 41"),
            "impresa Imprimió");
}

}  // namespace
}  // namespace servidor::respaldo
