#include "servidor/main/base_arranque.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "base/version.h"
#include "nucleo/solo_lectura.h"
#include "plataforma/archivos.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"
#include "transversal/log.h"

namespace servidor::main {
namespace {

namespace fs = std::filesystem;
using Tipo = ResultadoBaseArranque::Tipo;

// Runs SQL on a database made for the test; the first cell of the last row
// of the last statement, when it has one.
std::string sql(const fs::path& ruta, const std::string& lote) {
  sqlite3* db = nullptr;
  sqlite3_open(ruta.c_str(), &db);
  std::string ultimo;
  sqlite3_exec(
      db, lote.c_str(),
      [](void* salida, int, char** valores, char**) {
        *static_cast<std::string*>(salida) = valores[0] ? valores[0] : "NULL";
        return 0;
      },
      &ultimo, nullptr);
  sqlite3_close(db);
  return ultimo;
}

// The start-up's decision with the file operations going through `a`.
ResultadoBaseArranque abrir_con_fallas(const fs::path& ruta, plataforma::archivos::ArchivosConFallas& a) {
  plataforma::archivos::UsarArchivos usar(a);
  return abrir_o_crear_base(ruta.string());
}

// How the message of log files that could not be kept aside ends.
std::string fin_de_no_guardado(const fs::path& ruta) {
  return "). No se tocó nada: la base y su registro quedaron como estaban. Qué hacer: liberá espacio en el disco (o "
         "arreglá esa carpeta, si no se puede escribir en ella) y volvé a abrir Velmora. Base: " +
         ruta.string();
}

// Writes over the second frame of the -wal beside `ruta` (of 4096-byte
// pages), as a failing disk leaves it after the writer went on: with three
// transactions of one frame each, the third is committed after the damage.
void danar_el_segundo_marco(const fs::path& ruta) {
  const fs::path wal = ruta.string() + "-wal";
  std::string bytes = pruebas::leer_archivo(wal);
  bytes.replace(32 + (24 + 4096) + 24 + 1000, 200, 200, '\xA5');
  pruebas::escribir_archivo(wal, bytes);
}

TEST(AbrirOCrearBase, FaltanteOVaciaSeCrea) {
  for (bool vacia : {false, true}) {
    pruebas::CarpetaTemporal t;
    const fs::path ruta = t / "pos.db";
    if (vacia) pruebas::escribir_archivo(ruta, "");
    auto r = abrir_o_crear_base(ruta.string());
    EXPECT_EQ(r.tipo, Tipo::Creada) << vacia;
    EXPECT_EQ(sql(ruta, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(*leer_version_de_archivo(ruta.string()), base::version::VERSION_ESQUEMA);
    EXPECT_EQ(abrir_o_crear_base(ruta.string()).tipo, Tipo::Existente) << "la segunda vez ya estaba";
  }
}

TEST(AbrirOCrearBase, LoAjenoQuedaIntactoYLlevaARecuperacion) {
  const std::string no_es_base =
      "El archivo no es una base de Velmora (no es una base de SQLite). No se tocó el archivo. Qué hacer: revisá "
      "que la carpeta de datos (o POS_DB) apunte a la base del local.";
  struct Caso {
    const char* nombre;
    std::string lote;  // SQL for an SQLite file; empty: a text file
    std::optional<std::int64_t> version;
    std::string inicio_mensaje;
    std::string en_log = {};  // SQL left only in the -wal of a write-ahead file
    bool danada = false;      // the root page of schema_version overwritten
    bool log_de_ruido = false;  // noise over its -wal
  };
  const Caso casos[] = {
      {"texto", "", std::nullopt, no_es_base},
      {"SQLite sin schema_version", "CREATE TABLE otra(x);", std::nullopt,
       "El archivo no es una base de Velmora (no tiene la tabla schema_version)."},
      {"schema_version vacía", "CREATE TABLE schema_version(version INTEGER);", 0,
       "El archivo no es una base de Velmora (la tabla schema_version no tiene ninguna versión)."},
      {"versión 114", "CREATE TABLE schema_version(version INTEGER); INSERT INTO schema_version VALUES (114);", 114,
       "La base está en la versión 114 del esquema y este programa trabaja sólo con la 115."},
      {"versión 116", "CREATE TABLE schema_version(version INTEGER); INSERT INTO schema_version VALUES (116);", 116,
       "La base está en la versión 116 del esquema, más nueva que la 115"},
      // The newer version only in the log: read from it, and the log stays.
      {"versión 116 en el log", "CREATE TABLE schema_version(version INTEGER); INSERT INTO schema_version VALUES (115);",
       116, "La base está en la versión 116 del esquema, más nueva que la 115", "INSERT INTO schema_version VALUES (116)"},
      {"SQLite ajeno con el log", "CREATE TABLE otra(x);", std::nullopt,
       "El archivo no es una base de Velmora (no tiene la tabla schema_version).", "INSERT INTO otra VALUES (1)"},
      {"schema_version dañada",
       "CREATE TABLE schema_version(version INTEGER); INSERT INTO schema_version VALUES (115); CREATE TABLE otra(x);",
       std::nullopt,
       "La base está dañada: SQLite no la puede leer entera (database disk image is malformed). No se tocó el "
       "archivo. Qué hacer: restaurá una copia sana de tus datos",
       "", true},
      // Not a log trouble: without its log the file reads no better.
      {"schema_version dañada con ruido en el log",
       "CREATE TABLE schema_version(version INTEGER); INSERT INTO schema_version VALUES (115); CREATE TABLE otra(x);",
       std::nullopt,
       "La base está dañada: SQLite no la puede leer entera (database disk image is malformed). No se tocó el "
       "archivo. Qué hacer: restaurá una copia sana de tus datos",
       "", true, true},
  };
  for (const auto& c : casos) {
    pruebas::CarpetaTemporal t;
    const fs::path ruta = t / "pos.db";
    if (c.lote.empty()) pruebas::escribir_archivo(ruta, "cuentas de la semana\n");
    else if (c.en_log.empty()) sql(ruta, c.lote);
    else pruebas::base_con_log_pendiente(ruta, c.lote, c.en_log);
    if (c.danada) pruebas::danar_base(ruta, pruebas::Dano::UnaPagina, "schema_version");
    if (c.log_de_ruido) pruebas::pisar_log_con_ruido(ruta);
    const auto antes = pruebas::archivos_de_base(ruta);
    auto r = abrir_o_crear_base(ruta.string());
    EXPECT_EQ(r.tipo, Tipo::Recuperacion) << c.nombre;
    EXPECT_EQ(r.version, c.version) << c.nombre;
    EXPECT_TRUE(r.mensaje.starts_with(c.inicio_mensaje)) << c.nombre << ": " << r.mensaje;
    EXPECT_TRUE(r.mensaje.ends_with(" Base: " + ruta.string())) << c.nombre << ": " << r.mensaje;
    EXPECT_EQ(pruebas::archivos_de_base(ruta), antes) << c.nombre << ": el archivo cambió";
    EXPECT_FALSE(fs::exists(t / "backups")) << c.nombre << ": nada se guardó aparte";
    // Whatever opens it from now on only reads.
    EXPECT_TRUE(nucleo::base_protegida(ruta)) << c.nombre;
  }
  pruebas::CarpetaTemporal t;
  ASSERT_EQ(abrir_o_crear_base((t / "pos.db").string()).tipo, Tipo::Creada);
  EXPECT_FALSE(nucleo::base_protegida(t / "pos.db"));
}

// A sound file with its log files as a crash, a failing disk or another
// program leaves them: nothing goes to recovery, and every transaction that
// SQLite can check in the log is back. Log files that the read-only look of
// the start could not read past are kept aside, byte for byte, before SQLite
// rebuilds them; the database file itself is not written.
TEST(AbrirOCrearBase, LosArchivosDelLogNoLlevanARecuperacionUnaBaseSana) {
  const std::string base_sana =
      "CREATE TABLE schema_version(version INTEGER); INSERT INTO schema_version VALUES (115); "
      "CREATE TABLE ventas(id INTEGER PRIMARY KEY, total INTEGER); INSERT INTO ventas(total) VALUES (10), (20), (30);";
  // Three transactions in the log, one frame each.
  const std::string en_log =
      "INSERT INTO ventas(total) VALUES (40); INSERT INTO ventas(total) VALUES (50); "
      "INSERT INTO ventas(total) VALUES (60);";
  enum class Log {
    Ruido,
    RuidoConSuShm,
    RuidoConShmAjeno,
    UltimoMarcoCortado,
    ShmAjeno,
    MarcoDanadoEnMedio,
    VueltaAnterior,
    DeOtraBase
  };
  const std::string ilegible = "SQLite no puede usar el registro de escritura de la base (";
  struct Caso {
    const char* nombre;
    Log log;
    std::string filas;                // the ids SQLite reads afterwards
    std::vector<std::string> aparte;  // the files kept aside
    std::string fin = "_registro_ilegible";  // of their folder's name
    std::string aviso = "";                  // the WARNING's beginning
  };
  const Caso casos[] = {
      // The noise took the place of the last three transactions.
      {"ruido sin -shm", Log::Ruido, "1,2,3", {"pos.db-wal"}, "_registro_ilegible", ilegible + "pos.db-wal"},
      {"ruido con su -shm", Log::RuidoConSuShm, "1,2,3", {"pos.db-wal", "pos.db-shm"}, "_registro_ilegible",
       ilegible + "pos.db-wal"},
      {"ruido con el -shm de otra base", Log::RuidoConShmAjeno, "1,2,3", {"pos.db-wal", "pos.db-shm"},
       "_registro_ilegible", ilegible + "pos.db-wal"},
      // The last transaction was being written: every one before it is back.
      {"el último marco cortado", Log::UltimoMarcoCortado, "1,2,3,4,5", {}},
      {"el -shm de otra base", Log::ShmAjeno, "1,2,3,4,5,6", {}},
      // The second of three transactions damaged after it was written: the
      // third is lost to SQLite, but not to whoever looks at the copy.
      {"un marco dañado en medio", Log::MarcoDanadoEnMedio, "1,2,3,4", {"pos.db-wal", "pos.db-shm"},
       "_registro_danado",
       "El registro de escritura de la base (pos.db-wal) está dañado en el medio: el marco 2 (desde el byte 4152) no "
       "pasa su suma de control, y después de él hay 2 transacciones confirmadas. SQLite recupera sólo lo anterior "
       "a ese marco. Se guardó tal cual en "},
      // Started over after a checkpoint: the earlier pass's frames after
      // the new one have other salts.
      {"marcos de una vuelta anterior", Log::VueltaAnterior, "1,2,3,4,5,6,7", {}},
      {"el -wal de otra base", Log::DeOtraBase, "1,2,3", {"pos.db-wal", "pos.db-shm"}, "_registro_ajeno",
       "El registro de escritura de la base (pos.db-wal) es de otra base: sus páginas son de 1024 bytes y las de la "
       "base de 4096, y una base en ese modo no cambia el tamaño de sus páginas. Se guardó tal cual en "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal t;
    const fs::path ruta = t / "pos.db";
    const fs::path wal = ruta.string() + "-wal", shm = ruta.string() + "-shm";
    pruebas::base_con_log_pendiente(
        ruta, base_sana,
        c.log == Log::VueltaAnterior ? en_log + " PRAGMA wal_checkpoint; INSERT INTO ventas(total) VALUES (70);"
                                     : en_log);
    if (c.log == Log::RuidoConShmAjeno || c.log == Log::ShmAjeno) {
      pruebas::base_con_log_pendiente(t / "otra.db", "CREATE TABLE gastos(x)",
                                      "INSERT INTO gastos VALUES (1); INSERT INTO gastos VALUES (2); "
                                      "INSERT INTO gastos VALUES (3); INSERT INTO gastos VALUES (4);");
      fs::copy_file(t / "otra.db-shm", shm, fs::copy_options::overwrite_existing);
    }
    if (c.log == Log::DeOtraBase) {
      // Committed, of 1024-byte pages, beside a file of 4096-byte ones.
      pruebas::ejecutar_en_base(t / "otra.db", "PRAGMA page_size = 1024; CREATE TABLE gastos(x)");
      pruebas::base_con_log_pendiente(t / "otra.db", "SELECT 1", "INSERT INTO gastos VALUES (1)");
      for (const fs::path& de : {wal, shm})
        fs::copy_file(t / ("otra.db" + de.string().substr(ruta.string().size())), de,
                      fs::copy_options::overwrite_existing);
    }
    switch (c.log) {
      case Log::Ruido:
        fs::remove(shm);
        pruebas::pisar_log_con_ruido(ruta);
        break;
      case Log::RuidoConSuShm:
      case Log::RuidoConShmAjeno:
        pruebas::pisar_log_con_ruido(ruta);
        break;
      case Log::UltimoMarcoCortado:
        fs::resize_file(wal, fs::file_size(wal) - 1000);
        break;
      case Log::MarcoDanadoEnMedio:
        danar_el_segundo_marco(ruta);
        break;
      case Log::ShmAjeno:
      case Log::VueltaAnterior:
      case Log::DeOtraBase:
        break;
    }
    const auto antes = pruebas::archivos_de_base(ruta);
    ASSERT_TRUE(transversal::registrar_log(ruta.string()));

    const auto inicio = std::chrono::steady_clock::now();
    const auto r = abrir_o_crear_base(ruta.string());
    // Not after SQLite's ten seconds of retries on a log it cannot use.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
    EXPECT_EQ(r.tipo, Tipo::Existente) << r.mensaje;
    EXPECT_FALSE(nucleo::base_protegida(ruta));
    const auto despues = pruebas::archivos_de_base(ruta);
    EXPECT_EQ(despues.at("pos.db"), antes.at("pos.db"));
    if (c.aparte.empty()) {
      EXPECT_EQ(despues, antes);
      EXPECT_FALSE(fs::exists(t / "backups"));
    } else {
      std::vector<fs::path> guardadas;
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(t / "backups", ec)) guardadas.push_back(e.path());
      EXPECT_EQ(guardadas.size(), 1u);
      const fs::path carpeta = guardadas.empty() ? t / "backups" / "(ninguna)" : guardadas.front();
      const std::string nombre = carpeta.filename().string();
      EXPECT_TRUE(nombre.starts_with("arranque_") && nombre.ends_with(c.fin)) << nombre;
      std::map<std::string, std::string> esperados;
      for (const auto& archivo : c.aparte) esperados[archivo] = antes.at(archivo);
      EXPECT_EQ(pruebas::archivos_de_base(carpeta / "pos.db"), esperados);
      const std::string log = pruebas::leer_archivo(t / "pos.log");
      EXPECT_NE(log.find(" WARNING __main__: " + c.aviso), std::string::npos) << log;
      EXPECT_NE(log.find("Se guardó tal cual en " + carpeta.string()), std::string::npos) << log;
      // Another database's log goes: the file opens alone. One damaged in
      // the middle stays for SQLite to replay what it can check.
      if (c.log == Log::DeOtraBase) {
        EXPECT_FALSE(fs::exists(wal));
      }
      if (c.log == Log::MarcoDanadoEnMedio) {
        EXPECT_EQ(despues, antes);
      }
    }
    EXPECT_EQ(sql(ruta, "SELECT group_concat(id) FROM ventas"), c.filas);
  }
}

// Log files that cannot be kept aside (a full disk) are not touched: the
// start goes to recovery, and says that the folder is what stops it (the
// data open once the log files are set aside), not an update or the data.
TEST(AbrirOCrearBase, UnLogQueNoSePuedeGuardarAparteNoSeToca) {
  using plataforma::archivos::ErrorSo;
  struct Caso {
    const char* nombre;
    bool de_otra_base;  // otherwise noise over the log's frames
    std::string fin;    // of the folder's name the copy was going to
    std::string que_pasa;
  };
  const Caso casos[] = {
      {"un log que SQLite no puede usar", false, "_registro_ilegible",
       "SQLite no puede usar el registro de escritura de la base (pos.db-wal): su encabezado no es el de un registro "
       "que tome, así que lo deja de lado entero."},
      {"el log de otra base", true, "_registro_ajeno",
       "El registro de escritura de la base (pos.db-wal) es de otra base: sus páginas son de 1024 bytes y las de la "
       "base de 4096, y una base en ese modo no cambia el tamaño de sus páginas."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal t;
    const fs::path ruta = t / "pos.db";
    pruebas::base_con_log_pendiente(
        ruta, "CREATE TABLE schema_version(version INTEGER); INSERT INTO schema_version VALUES (115);",
        "INSERT INTO schema_version VALUES (115)");
    if (c.de_otra_base) {
      pruebas::ejecutar_en_base(t / "otra.db", "PRAGMA page_size = 1024; CREATE TABLE gastos(x)");
      pruebas::base_con_log_pendiente(t / "otra.db", "SELECT 1", "INSERT INTO gastos VALUES (1)");
      for (const char* fin : {"-wal", "-shm"})
        fs::copy_file(t / (std::string("otra.db") + fin), ruta.string() + fin, fs::copy_options::overwrite_existing);
    } else {
      pruebas::pisar_log_con_ruido(ruta);
    }
    const auto antes = pruebas::archivos_de_base(ruta);
    ASSERT_TRUE(transversal::registrar_log(ruta.string()));
    plataforma::archivos::ArchivosConFallas a;
    a.fallar(plataforma::archivos::Operacion::Copiar, ruta.string() + "-shm", ErrorSo::de_codigo(112));
    const ResultadoBaseArranque r = abrir_con_fallas(ruta, a);
    EXPECT_EQ(r.tipo, Tipo::Recuperacion);
    EXPECT_EQ(r.clase, ClaseProblema::Casa);
    EXPECT_FALSE(r.version);
    EXPECT_FALSE(r.danada);
    const std::string backups = (t / "backups").string();
    const std::string desde = c.que_pasa +
                              " Para abrir tus datos el POS lo deja de lado, y antes lo guarda aparte, tal cual, en la "
                              "carpeta " +
                              backups + ", y no pudo ([WinError 112] No hay espacio suficiente en el disco: '" +
                              backups + "/arranque_";
    const std::string hasta = c.fin + "/pos.db-shm'" + fin_de_no_guardado(ruta);
    EXPECT_TRUE(r.mensaje.starts_with(desde)) << r.mensaje;
    EXPECT_TRUE(r.mensaje.ends_with(hasta)) << r.mensaje;
    EXPECT_TRUE(nucleo::base_protegida(ruta));
    EXPECT_EQ(pruebas::archivos_de_base(ruta), antes);
    EXPECT_TRUE(fs::is_empty(t / "backups")) << "nothing half kept";
    const std::string log = pruebas::leer_archivo(t / "pos.log");
    EXPECT_NE(log.find(" WARNING __main__: " + c.que_pasa + " No se pudo guardar tal cual ([WinError 112] No "
                       "hay espacio suficiente en el disco: '" +
                       backups + "/arranque_"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(c.fin + "/pos.db-shm'), así que no se tocó. Base: " + ruta.string()), std::string::npos)
        << log;
  }
}

// A log damaged in the middle that cannot be kept aside: the start does not
// even look at the file, for any connection that writes would replay the
// log only up to the damage, fold that in and remove it, and the third
// transaction would be gone for good. Recovery says so, the fix being
// outside the program (room on the disk, a folder that takes the copy);
// whatever this process opens afterwards only reads, and leaves the file
// and its log as they were.
TEST(AbrirOCrearBase, UnLogDanadoEnMedioQueNoSePuedeGuardarAparteNoSeToca) {
  using plataforma::archivos::ErrorSo;
  using plataforma::archivos::Operacion;
  (void)nucleo::vfs_guardia();  // every connection below goes through it, as the server's do
  struct Caso {
    const char* nombre;
    std::function<void(const fs::path& datos, plataforma::archivos::ArchivosConFallas&)> preparar;
    std::string error_desde;  // the system's text, from its beginning
    std::string error_hasta;  // and its end
  };
  const Caso casos[] = {
      {"disco lleno",
       [](const fs::path& datos, plataforma::archivos::ArchivosConFallas& a) {
         a.fallar(Operacion::Copiar, (datos / "pos.db-wal").string(), ErrorSo::de_errno(ENOSPC));
       },
       "[WinError 112] No hay espacio suficiente en el disco: '", "_registro_danado/pos.db-wal'"},
      {"un archivo donde va la carpeta de copias",
       [](const fs::path& datos, plataforma::archivos::ArchivosConFallas&) {
         pruebas::escribir_archivo(datos / "backups", "no es una carpeta\n");
       },
       "[WinError 183] No se puede crear un archivo que ya existe: '", "backups'"},
      {"la carpeta de copias no deja crear la de esta copia",
       [](const fs::path& datos, plataforma::archivos::ArchivosConFallas& a) {
         fs::create_directory(datos / "backups");
         a.fallar(Operacion::CrearCarpeta, "", ErrorSo::de_errno(EACCES));
       },
       "[WinError 5] Acceso denegado: '", "_registro_danado'"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal t;
    const fs::path ruta = t / "pos.db";
    pruebas::base_con_log_pendiente(
        ruta,
        "CREATE TABLE schema_version(version INTEGER); INSERT INTO schema_version VALUES (115); "
        "CREATE TABLE ventas(id INTEGER PRIMARY KEY, total INTEGER); INSERT INTO ventas(total) VALUES (10);",
        "INSERT INTO ventas(total) VALUES (20); INSERT INTO ventas(total) VALUES (30); "
        "INSERT INTO ventas(total) VALUES (40);");
    danar_el_segundo_marco(ruta);
    ASSERT_TRUE(transversal::registrar_log(ruta.string()));
    plataforma::archivos::ArchivosConFallas a;
    c.preparar(t.ruta(), a);
    const auto antes = pruebas::archivos_de_base(ruta);
    const ResultadoBaseArranque r = abrir_con_fallas(ruta, a);
    EXPECT_EQ(r.tipo, Tipo::Recuperacion);
    EXPECT_EQ(r.clase, ClaseProblema::Casa);
    EXPECT_FALSE(r.danada);
    EXPECT_EQ(r.version, std::nullopt);
    const std::string desde =
        "El registro de escritura de la base (pos.db-wal) tiene cambios ya guardados después de una parte dañada, "
        "que se perderían si el POS abriera ahora tus datos: SQLite sólo recupera lo anterior a esa parte. Por eso, "
        "antes de abrirlos, el POS guarda ese registro aparte, tal cual, en la carpeta " +
        (t / "backups").string() + ", y no pudo (" + c.error_desde;
    const std::string hasta = c.error_hasta + fin_de_no_guardado(ruta);
    EXPECT_TRUE(r.mensaje.starts_with(desde)) << r.mensaje;
    EXPECT_TRUE(r.mensaje.ends_with(hasta)) << r.mensaje;
    EXPECT_TRUE(nucleo::base_protegida(ruta));

    // What the server would open next: it reads what SQLite can check, and
    // folds nothing when it closes.
    EXPECT_EQ(sql(ruta, "SELECT group_concat(id) FROM ventas"), "1,2");
    sql(ruta, "INSERT INTO ventas(total) VALUES (50)");
    EXPECT_EQ(sql(ruta, "SELECT count(*) FROM ventas"), "2");
    EXPECT_EQ(pruebas::archivos_de_base(ruta), antes);
    if (fs::is_regular_file(t / "backups")) {
      EXPECT_EQ(pruebas::leer_archivo(t / "backups"), "no es una carpeta\n");
    } else {
      EXPECT_TRUE(!fs::exists(t / "backups") || fs::is_empty(t / "backups")) << "nothing half kept";
    }
    const std::string log = pruebas::leer_archivo(t / "pos.log");
    EXPECT_NE(log.find(" WARNING __main__: El registro de escritura de la base (pos.db-wal) está dañado en el medio: "
                       "el marco 2 (desde el byte 4152) no pasa su suma de control, y después de él hay 2 "
                       "transacciones confirmadas. SQLite recupera sólo lo anterior a ese marco. No se pudo guardar "
                       "tal cual (" +
                       c.error_desde),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(c.error_hasta + "), así que no se tocó. Base: " + ruta.string() + "\n"), std::string::npos)
        << log;
  }
}

TEST(AbrirOCrearBase, CarpetaEnLugarDeLaBaseEsErrorDeCreacion) {
  pruebas::CarpetaTemporal t;
  const fs::path ruta = t / "pos.db";
  fs::create_directory(ruta);
  auto r = abrir_o_crear_base(ruta.string());
  ASSERT_EQ(r.tipo, Tipo::Error);
  ASSERT_TRUE(r.error);
  const std::string texto = mostrar_error_base_arranque(*r.error);
  EXPECT_TRUE(texto.starts_with("No se pudo crear la base nueva (")) << texto;
  EXPECT_TRUE(texto.ends_with(". Base: " + ruta.string()) || texto.ends_with(" Base: " + ruta.string())) << texto;
  EXPECT_TRUE(fs::is_directory(ruta));
}

TEST(MostrarErrorBaseArranque, TextoLlanoOConLaBase) {
  EXPECT_EQ(mostrar_error_base_arranque(ErrorArranque{std::string("argumento desconocido: x")}),
            "argumento desconocido: x");
  EXPECT_EQ(mostrar_error_base_arranque(ErrorArranque{ErrorArranque::DeBase{
                "/datos/pos.db", base::ErrorBase{base::ErrorBase::NoEsBase{"no es una base de SQLite"}}}}),
            "El archivo no es una base de Velmora (no es una base de SQLite). No se tocó el archivo. Qué hacer: "
            "revisá que la carpeta de datos (o POS_DB) apunte a la base del local. Base: /datos/pos.db");
  EXPECT_EQ(aviso_base_creada("/datos/pos.db"),
            "ARRANQUE: no había base; se creó una nueva en la versión 115: /datos/pos.db");
}

TEST(PrepararCasas, SoloConCasaDelNegocioYSinError) {
  pruebas::CarpetaTemporal t;
  transversal::pos_paths::EntornoSistema entorno;
  transversal::pos_paths::PermisosWindows permisos;
  {
    ConfigArranque c;
    c.casa_negocio = (t / "datos").string();
    c.casa_host = (t / "host").string();
    EXPECT_TRUE(preparar_casas(c, entorno, permisos).empty());
    EXPECT_FALSE(c.error_casa_negocio);
    EXPECT_TRUE(fs::is_directory(t / "datos"));
    EXPECT_TRUE(fs::is_directory(t / "host"));
  }
  {
    // A business home that cannot be made: its error, and the host home is
    // not touched.
    pruebas::escribir_archivo(t / "archivo", "x");
    ConfigArranque c;
    c.casa_negocio = (t / "archivo" / "datos").string();
    c.casa_host = (t / "host2").string();
    EXPECT_TRUE(preparar_casas(c, entorno, permisos).empty());
    EXPECT_TRUE(c.error_casa_negocio);
    EXPECT_FALSE(fs::exists(t / "host2"));
  }
  {
    ConfigArranque c;
    c.casa_negocio = (t / "otra").string();
    c.error_casa_negocio = "no se resolvió";
    EXPECT_TRUE(preparar_casas(c, entorno, permisos).empty());
    EXPECT_EQ(*c.error_casa_negocio, "no se resolvió");
    EXPECT_FALSE(fs::exists(t / "otra"));
  }
}

// Damage is what SQLite says of the file itself (malformed, or no database
// at all), at the start's look or in the whole check; its way out is a
// sound copy. A sound database that is not this program's, or of another
// version, is not damage: nothing would be restored over it.
TEST(AbrirOCrearBase, SoloLoQueSQLiteNoPuedeLeerEsDano) {
  struct Caso {
    const char* nombre;
    std::string lote;  // empty: a text file
    bool danada;
    bool pagina_danada = false;  // the root page of schema_version overwritten
  };
  const Caso casos[] = {
      {"texto", "", true},
      {"schema_version dañada", "CREATE TABLE schema_version(version INTEGER); INSERT INTO schema_version VALUES (115);",
       true, true},
      {"SQLite sin schema_version", "CREATE TABLE otra(x);", false},
      {"versión 116", "CREATE TABLE schema_version(version INTEGER); INSERT INTO schema_version VALUES (116);", false},
      {"versión 114", "CREATE TABLE schema_version(version INTEGER); INSERT INTO schema_version VALUES (114);", false},
  };
  for (const auto& c : casos) {
    pruebas::CarpetaTemporal t;
    const fs::path ruta = t / "pos.db";
    if (c.lote.empty()) pruebas::escribir_archivo(ruta, "cuentas de la semana\n");
    else sql(ruta, c.lote);
    if (c.pagina_danada) pruebas::danar_base(ruta, pruebas::Dano::UnaPagina, "schema_version");
    auto r = abrir_o_crear_base(ruta.string());
    EXPECT_EQ(r.tipo, Tipo::Recuperacion) << c.nombre;
    EXPECT_EQ(r.danada, c.danada) << c.nombre;
  }

  // The whole check names the file: pos.db first, kelp.db only beside a
  // sound pos.db.
  pruebas::CarpetaTemporal t;
  const fs::path pos = t / "pos.db", kelp = t / "kelp.db";
  sql(pos, "CREATE TABLE a(x); INSERT INTO a VALUES (1);");
  sql(kelp, "CREATE TABLE kelp_corte(fecha TEXT); INSERT INTO kelp_corte VALUES ('2026-01-01');");
  EXPECT_FALSE(problema_de_base_danada(pos));
  pruebas::danar_base(kelp, pruebas::Dano::UnaPagina, "kelp_corte");
  auto problema = problema_de_base_danada(pos);
  ASSERT_TRUE(problema);
  EXPECT_EQ(problema->danado, ArchivoDanado::Kelp);
  pruebas::danar_base(pos, pruebas::Dano::Texto);
  problema = problema_de_base_danada(pos);
  ASSERT_TRUE(problema);
  EXPECT_EQ(problema->danado, ArchivoDanado::Pos);
}

// The damage a request met lies in the log alone exactly when the next
// start opens the data without a backup, and what it opens passes the whole
// check. Each case is judged on the protected file, as while serving, and a
// start is run on a copy of the same bytes: the two must agree, and a start
// that opens serves at least every row of the main file.
TEST(DanoSoloDelRegistro, DiceLoMismoQueElProximoArranque) {
  (void)nucleo::vfs_guardia();  // every connection below goes through it, as the server's do
  const std::string base_sana =
      "CREATE TABLE schema_version(version INTEGER); INSERT INTO schema_version VALUES (115); "
      "CREATE TABLE ventas(id INTEGER PRIMARY KEY, total INTEGER); INSERT INTO ventas(total) VALUES (10), (20), (30); "
      "CREATE TABLE gastos(x);";
  // Three transactions in the log, one frame each.
  const std::string en_log =
      "INSERT INTO ventas(total) VALUES (40); INSERT INTO ventas(total) VALUES (50); "
      "INSERT INTO ventas(total) VALUES (60);";
  const auto con_log = [&](const fs::path& ruta) { pruebas::base_con_log_pendiente(ruta, base_sana, en_log); };
  struct Caso {
    const char* nombre;
    std::function<void(const fs::path& ruta)> preparar;
    bool del_registro;
    std::string filas = "";  // the ids the start then serves
  };
  const Caso casos[] = {
      {"ruido en todo el log, que SQLite no usa",
       [&](const fs::path& r) {
         con_log(r);
         pruebas::pisar_log_con_ruido(r, fs::file_size(r.string() + "-wal"));
       },
       true, "1,2,3"},
      {"ruido en sus marcos",
       [&](const fs::path& r) {
         con_log(r);
         pruebas::pisar_marcos_con_ruido(r);
       },
       true, "1,2,3"},
      {"el log de otra base",
       [&](const fs::path& r) {
         pruebas::base_con_log_pendiente(r, base_sana, "SELECT 1");
         const fs::path otra = r.parent_path() / "otra.db";
         pruebas::ejecutar_en_base(otra, "PRAGMA page_size = 1024; CREATE TABLE gastos(x)");
         pruebas::base_con_log_pendiente(otra, "SELECT 1", "INSERT INTO gastos VALUES (1)");
         for (const char* fin : {"-wal", "-shm"})
           fs::copy_file(otra.string() + fin, r.string() + fin, fs::copy_options::overwrite_existing);
       },
       true, "1,2,3"},
      {"un marco dañado en medio",
       [&](const fs::path& r) {
         con_log(r);
         danar_el_segundo_marco(r);
       },
       true, "1,2,3,4"},
      {"un log entero y sano", con_log, true, "1,2,3,4,5,6"},
      // Its frames are whole, and what they hold gives one table's pages to
      // another, while the file alone passes: the start sets the log aside.
      {"un log entero que daña lo que se lee",
       [&](const fs::path& r) {
         pruebas::base_con_log_pendiente(r, base_sana,
                                         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = (SELECT "
                                         "rootpage FROM sqlite_master WHERE name = 'ventas') WHERE name = 'gastos'");
       },
       true, "1,2,3"},
      {"el archivo dañado",
       [&](const fs::path& r) {
         sql(r, base_sana);
         pruebas::danar_base(r, pruebas::Dano::UnaPagina, "ventas");
       },
       false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal atendida, arranque;
    const fs::path ruta = atendida / "pos.db", copia = arranque / "pos.db";
    c.preparar(ruta);
    for (const char* fin : {"", "-wal", "-shm"})
      if (fs::exists(ruta.string() + fin)) fs::copy_file(ruta.string() + fin, copia.string() + fin);
    const auto antes = pruebas::archivos_de_base(ruta);

    nucleo::proteger_base(ruta);
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(dano_solo_del_registro(ruta), c.del_registro);
    // Not after SQLite's ten seconds of retries on a log it cannot use.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
    EXPECT_EQ(pruebas::archivos_de_base(ruta), antes) << "only read";

    const bool abre = abrir_o_crear_base(copia.string()).tipo == Tipo::Existente &&
                      sql(copia, "PRAGMA integrity_check") == "ok";
    EXPECT_EQ(abre, c.del_registro) << "the start disagrees";
    if (abre) {
      EXPECT_EQ(sql(copia, "SELECT group_concat(id) FROM ventas"), c.filas);
    }
  }
}

// Another program that holds pos.db or kelp.db while the program starts (a
// database browser, a sync tool) keeps every look from running: that is no
// damage and no refusal. The problem says which file could not be read and
// SQLite's text, and nothing is protected, kept aside or changed, so the
// next start, once the file is free, opens it as it was.
TEST(AbrirOCrearBase, UnArchivoQueOtroProgramaTieneNoEsDano) {
  struct Caso {
    const char* nombre;
    const char* tomado;
    bool al_mirar_la_version;  // the start-up probe of pos.db; else the whole check
  };
  const Caso casos[] = {
      {"pos.db, al mirar su versión", "pos.db", true},
      {"pos.db, en la revisión entera", "pos.db", false},
      {"kelp.db, en la revisión entera", "kelp.db", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal t;
    const fs::path pos = t / "pos.db", tomado = t / c.tomado;
    pruebas::ejecutar_en_base(pos,
                              "PRAGMA journal_mode = WAL; CREATE TABLE schema_version(version INTEGER); "
                              "INSERT INTO schema_version VALUES (115);");
    pruebas::ejecutar_en_base(t / "kelp.db", "PRAGMA journal_mode = WAL; CREATE TABLE kelp_corte(fecha TEXT);");
    std::optional<respaldo::ArchivoTomado> tomado_visto;
    std::string texto;
    {
      pruebas::BaseTomada otro(tomado);
      const auto antes = pruebas::archivos_de_base(tomado);
      if (c.al_mirar_la_version) {
        auto r = abrir_o_crear_base(pos.string());
        EXPECT_EQ(r.tipo, Tipo::Recuperacion);
        EXPECT_EQ(r.clase, ClaseProblema::Base);
        EXPECT_FALSE(r.danada);
        EXPECT_FALSE(r.version);
        tomado_visto = r.tomado;
        texto = r.mensaje;
      } else {
        auto problema = problema_de_base_danada(pos, /*al_arrancar=*/true);
        ASSERT_TRUE(problema);
        EXPECT_EQ(problema->clase, ClaseProblema::Base);
        EXPECT_FALSE(problema->danado);
        EXPECT_FALSE(problema->registro);
        EXPECT_FALSE(problema->version);
        tomado_visto = problema->tomado;
        texto = problema->texto;
      }
      EXPECT_EQ(pruebas::archivos_de_base(tomado), antes);
    }
    if (!tomado_visto) {
      ADD_FAILURE() << "taken for damage or a refusal: " << texto;
      continue;
    }
    EXPECT_EQ(tomado_visto->archivo, tomado);
    EXPECT_EQ(tomado_visto->sqlite, "database is locked");
    EXPECT_EQ(texto,
              "El POS no pudo leer " + std::string(c.tomado) +
                  " para revisarlo: SQLite contestó «database is locked». Suele pasar cuando otro programa lo tiene "
                  "abierto (un programa para ver bases de datos, uno que sincroniza carpetas, un antivirus), y no "
                  "quiere decir que esté dañado. No se tocó nada. Qué hacer: cerrá ese programa y volvé a abrir "
                  "Velmora. Base: " +
                  tomado.string());
    for (const fs::path& archivo : {pos, t / "kelp.db"}) EXPECT_FALSE(nucleo::base_protegida(archivo)) << archivo;
    EXPECT_FALSE(fs::exists(t / "backups")) << "nothing was kept aside";
    // Let go, the same file starts.
    EXPECT_EQ(abrir_o_crear_base(pos.string()).tipo, Tipo::Existente);
    EXPECT_FALSE(problema_de_base_danada(pos, /*al_arrancar=*/true));
  }
}

}  // namespace
}  // namespace servidor::main
