#include "servidor/main/registro_de_escritura.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/nueva.h"
#include "nucleo/solo_lectura.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"
#include "servidor/main/archivo_de_acceso.h"
#include "servidor/main/base_arranque.h"
#include "transversal/log.h"

namespace servidor::main {
namespace {

namespace fs = std::filesystem;
using Estado = LecturaDelRegistro::Estado;

constexpr std::uint64_t kMarco = 24 + 4096;

std::uint32_t grande_de(const std::string& b, std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + i);
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The frames of a -wal of 4096-byte pages, counted from 1, that end a
// transaction (a commit mark in their header), as the writer left them.
std::vector<std::uint64_t> confirmaciones(const fs::path& wal) {
  const std::string b = pruebas::leer_archivo(wal);
  std::vector<std::uint64_t> r;
  for (std::uint64_t n = 1; 32 + n * kMarco <= b.size(); ++n)
    if (grande_de(b, 32 + (n - 1) * kMarco + 4) != 0) r.push_back(n);
  return r;
}

// Writes `bytes` bytes of 0xA5 at `desde` within frame `n` of the -wal.
void pisar_marco(const fs::path& wal, std::uint64_t n, std::size_t desde, std::size_t bytes) {
  std::string b = pruebas::leer_archivo(wal);
  b.replace(32 + (n - 1) * kMarco + desde, bytes, bytes, '\xA5');
  pruebas::escribir_archivo(wal, b);
}

// Gives frame `n` of the -wal page number 0 and the checksum that then
// carries on from the frame before: a frame whole in every byte but one that
// names no page, which SQLite stops at as it stops at a damaged one.
void sin_numero_de_pagina(const fs::path& wal, std::uint64_t n) {
  std::string b = pruebas::leer_archivo(wal);
  const bool grande = (grande_de(b, 0) & 1) != 0;  // the byte order of the checksums' words
  const auto palabra = [&](std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + i);
    return grande ? grande_de(b, i)
                  : std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  };
  const std::size_t desde = 32 + (n - 1) * kMarco;
  const std::size_t antes = n == 1 ? 24 : desde - kMarco + 16;
  std::uint32_t s1 = grande_de(b, antes), s2 = grande_de(b, antes + 4);
  b.replace(desde, 4, 4, '\0');
  const auto sumar = [&](std::size_t i, std::size_t bytes) {
    for (std::size_t k = i; k < i + bytes; k += 8) {
      s1 += palabra(k) + s2;
      s2 += palabra(k + 4) + s1;
    }
  };
  sumar(desde, 8);
  sumar(desde + 24, kMarco - 24);
  for (int k = 0; k < 4; ++k) {
    b[desde + 16 + k] = static_cast<char>(s1 >> (24 - 8 * k));
    b[desde + 20 + k] = static_cast<char>(s2 >> (24 - 8 * k));
  }
  pruebas::escribir_archivo(wal, b);
}

// What SQLite reads through the log, as the first connection to the file
// would (the log's index built afresh), writing nothing.
std::string contar_como_sqlite(const fs::path& ruta) {
  sqlite3* db = nullptr;
  std::string r = "?";
  if (sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READONLY, nucleo::nombre_vfs_solo_lectura()) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM ventas", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      r = std::to_string(sqlite3_column_int64(s, 0));
    else
      r = sqlite3_errmsg(db);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return r;
}

// Forty sales of a long text each, in one transaction: several pages, so
// several frames of the log, the last one marked as the commit.
std::string cuarenta_ventas() {
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
         "INSERT INTO ventas(nota) SELECT hex(zeroblob(200)) FROM n;";
}

// A database of 4096-byte pages with forty sales in the file and five
// transactions of forty more in its -wal, left there with its -shm.
void con_cinco_transacciones(const fs::path& ruta, const std::string& despues = "") {
  std::string log;
  for (int i = 0; i < 5; ++i) log += cuarenta_ventas();
  pruebas::base_con_log_pendiente(ruta, "CREATE TABLE ventas(id INTEGER PRIMARY KEY, nota TEXT); " + cuarenta_ventas(),
                                  log + despues);
}

// The log of another database, of 1024-byte pages, put beside `ruta`.
void con_el_registro_de_otra_base(const pruebas::CarpetaTemporal& t, const fs::path& ruta) {
  pruebas::base_con_log_pendiente(ruta, "CREATE TABLE ventas(id INTEGER PRIMARY KEY, nota TEXT)", "SELECT 1");
  const fs::path otra = t / "otra.db";
  pruebas::ejecutar_en_base(otra, "PRAGMA page_size = 1024; CREATE TABLE gastos(x)");
  pruebas::base_con_log_pendiente(otra, "SELECT 1", "INSERT INTO gastos VALUES (1); INSERT INTO gastos VALUES (2)");
  for (const char* fin : {"-wal", "-shm"})
    fs::copy_file(otra.string() + fin, ruta.string() + fin, fs::copy_options::overwrite_existing);
}

fs::path wal_de(const fs::path& ruta) { return ruta.string() + "-wal"; }

// What replay makes of the log: each case spoils a log of five committed
// transactions (forty sales each, several frames) in one way, and what
// SQLite itself reads through it must agree with the transactions counted.
TEST(LeerRegistro, LoQueSQLiteRecuperaDelLog) {
  using Confirmaciones = std::vector<std::uint64_t>;  // the frames that end a transaction
  struct Caso {
    const char* nombre;
    std::function<void(const pruebas::CarpetaTemporal&, const fs::path&)> preparar;
    Estado estado;
    std::uint64_t transacciones;
    std::string sqlite_lee;  // count(*) of ventas, or SQLite's error
    // DanadoEnMedio: the frame replay stops at, and the commits of this pass
    // of the log from it on.
    std::function<std::uint64_t(const Confirmaciones&)> marco = {};
    std::uint64_t confirmadas_despues = 0;
    std::uint32_t pagina = 4096;  // the log's page size, 0 without a log
    std::string falla = "";  // DanadoEnMedio: what the WARNING says is wrong with that frame
    std::string porque = "";  // a log SQLite cannot use: the WARNING's first sentence
  };
  const std::string suma = "no pasa su suma de control";
  const auto pisar = [](auto marco, std::size_t desde, std::size_t bytes) {
    return [=](const pruebas::CarpetaTemporal&, const fs::path& r) {
      con_cinco_transacciones(r);
      pisar_marco(wal_de(r), marco(confirmaciones(wal_de(r))), desde, bytes);
    };
  };
  const auto tras_la = [](std::size_t k) { return [=](const Confirmaciones& c) { return c[k - 1] + 1; }; };
  const auto la_confirmacion = [](std::size_t k) { return [=](const Confirmaciones& c) { return c[k - 1]; }; };
  const Caso casos[] = {
      {"cinco transacciones enteras", [](auto&, const fs::path& r) { con_cinco_transacciones(r); }, Estado::Normal, 5,
       "240"},
      {"la página de un marco dañada tras la 2.ª confirmación", pisar(tras_la(2), 24 + 1000, 200),
       Estado::DanadoEnMedio, 2, "120", tras_la(2), 3, 4096, suma},
      {"la cabecera de ese marco dañada", pisar(tras_la(2), 0, 24), Estado::DanadoEnMedio, 2, "120", tras_la(2), 3,
       4096, "no lleva la sal que da la cabecera del registro"},
      {"ese marco sin número de página, su suma bien",
       [&](auto&, const fs::path& r) {
         con_cinco_transacciones(r);
         sin_numero_de_pagina(wal_de(r), tras_la(2)(confirmaciones(wal_de(r))));
       },
       Estado::DanadoEnMedio, 2, "120", tras_la(2), 3, 4096,
       "lleva el número de página 0, y las páginas se cuentan desde 1"},
      {"la confirmación de la 4.ª dañada", pisar(la_confirmacion(4), 24 + 1000, 200), Estado::DanadoEnMedio, 3, "160",
       la_confirmacion(4), 2, 4096, suma},
      // Cuts: the last transaction was being written.
      {"la última transacción cortada",
       [](auto&, const fs::path& r) {
         con_cinco_transacciones(r);
         fs::resize_file(wal_de(r), fs::file_size(wal_de(r)) - 1000);
       },
       Estado::Normal, 4, "200"},
      {"la última transacción sin llegar al disco",
       [](auto&, const fs::path& r) {
         con_cinco_transacciones(r);
         const auto c = confirmaciones(wal_de(r));
         for (std::uint64_t n = c[3] + 1; n <= c[4]; ++n) pisar_marco(wal_de(r), n, 0, kMarco);
       },
       Estado::Normal, 4, "200"},
      // Its commit on the disk and one page of it not yet: a cut whose writes
      // reached the disk out of order, not told from a damage of that page.
      {"un marco de la última transacción dañado, su confirmación entera", pisar(tras_la(4), 24 + 1000, 200),
       Estado::Normal, 4, "200"},
      // After a checkpoint the log starts over with new salts: what was
      // longer of the earlier pass stays, committed, after the new frames.
      {"marcos de una vuelta anterior",
       [](auto&, const fs::path& r) { con_cinco_transacciones(r, "PRAGMA wal_checkpoint; " + cuarenta_ventas()); },
       Estado::Normal, 1, "280"},
      // SQLite takes it: this file's empty table reads as holding the other
      // database's two rows.
      {"el registro de otra base", con_el_registro_de_otra_base, Estado::Ajeno, 2, "2", {}, 0, 1024},
      {"el registro de otra base sin nada confirmado",
       [](const pruebas::CarpetaTemporal& t, const fs::path& r) {
         con_el_registro_de_otra_base(t, r);
         fs::resize_file(wal_de(r), 32 + 1024);
       },
       Estado::Normal, 0, "0", {}, 0, 1024},
      // The header's own tests, in SQLite's order: one it fails leaves the
      // log unread, and past them another format refuses the database.
      {"la suma de control de la cabecera dañada",
       [](auto&, const fs::path& r) {
         con_cinco_transacciones(r);
         std::string b = pruebas::leer_archivo(wal_de(r));
         b[27] = static_cast<char>(b[27] ^ 1);
         pruebas::escribir_archivo(wal_de(r), b);
       },
       Estado::Ilegible, 0, "40", {}, 0, 0, "",
       "SQLite no puede usar el registro de escritura de la base (pos.db-wal): su encabezado no es el de un "
       "registro que tome, así que lo deja de lado entero."},
      {"la cabecera de otra versión del formato",
       [](auto&, const fs::path& r) {
         con_cinco_transacciones(r);
         pruebas::nombrar_otro_formato_en_el_log(r, 3021000);
       },
       Estado::OtroFormato, 0, "unable to open database file", {}, 0, 0, "",
       "SQLite no puede usar el registro de escritura de la base (pos.db-wal): su encabezado dice que es de la "
       "versión 3021000 del formato de registro, y SQLite sólo lee la 3007000, así que con él no abre la base, ni "
       "para leerla."},
      {"sin registro",
       [](auto&, const fs::path& r) {
         con_cinco_transacciones(r);
         fs::remove(wal_de(r));
       },
       Estado::Normal, 0, "40", {}, 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal t;
    const fs::path ruta = t / "pos.db";
    c.preparar(t, ruta);
    const auto antes = pruebas::archivos_de_base(ruta);

    const LecturaDelRegistro l = leer_registro(ruta.string());
    EXPECT_EQ(l.estado, c.estado);
    EXPECT_EQ(l.transacciones, c.transacciones);
    EXPECT_EQ(l.pagina_de_la_base, 4096u);
    EXPECT_EQ(l.pagina, c.pagina);
    if (c.marco) {
      const std::uint64_t marco = c.marco(confirmaciones(wal_de(ruta)));
      EXPECT_EQ(l.marco, marco);
      EXPECT_EQ(l.posicion, 32 + (marco - 1) * kMarco);
      EXPECT_EQ(l.confirmadas_despues, c.confirmadas_despues);
      EXPECT_EQ(por_que_no_sirve(ruta.string(), l),
                "El registro de escritura de la base (pos.db-wal) está dañado en el medio: el marco " +
                    std::to_string(marco) + " (desde el byte " + std::to_string(l.posicion) + ") " + c.falla +
                    ", y después de él hay " + std::to_string(c.confirmadas_despues) +
                    " transacciones confirmadas. SQLite recupera sólo lo anterior a ese marco.");
    }
    if (!c.porque.empty()) {
      EXPECT_EQ(por_que_no_sirve(ruta.string(), l), c.porque);
    }
    EXPECT_EQ(contar_como_sqlite(ruta), c.sqlite_lee);
    EXPECT_EQ(pruebas::archivos_de_base(ruta), antes) << "only read";
  }
}

// The first cell of `sql` on the database at `ruta`, read as any
// connection reads it; SQLite's message when it cannot.
std::string celda(const fs::path& ruta, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* s = nullptr;
  std::string r;
  if (sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    const auto* t = sqlite3_column_text(s, 0);
    r = t ? reinterpret_cast<const char*>(t) : "NULL";
  } else {
    r = sqlite3_errmsg(db);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return r;
}

// pos.db after some days of use: made from the contract, three people,
// everything in the file.
void pos_con_uso(const fs::path& ruta) {
  ASSERT_TRUE(base::nueva::crear_desde_contrato(ruta));
  pruebas::ejecutar_en_base(ruta, "INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt) VALUES "
                                  "('Ana', 'admin', x'01', x'01'), ('Beto', 'cajero', x'02', x'02'), "
                                  "('Caro', 'mozo', x'03', x'03')");
}

// acceso.db's tables that say which one it is (as the program makes them,
// in that order), with its installation row of `creado` and the phones and
// recovery code in `filas`.
std::string tablas_de_acceso(const std::string& creado, const std::string& filas) {
  return "CREATE TABLE IF NOT EXISTS acceso_esquema (version INTEGER NOT NULL); "
         "CREATE TABLE IF NOT EXISTS instalacion (id INTEGER PRIMARY KEY CHECK (id = 1), mudanza INTEGER NOT NULL, "
         "creado TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP); "
         "CREATE TABLE IF NOT EXISTS recuperacion_codigo (id_usuario INTEGER PRIMARY KEY, hash BLOB NOT NULL); "
         "CREATE TABLE IF NOT EXISTS aparatos (id INTEGER PRIMARY KEY AUTOINCREMENT, nombre TEXT NOT NULL, "
         "clave BLOB NOT NULL); "
         "INSERT INTO acceso_esquema VALUES (1); INSERT INTO instalacion (id, mudanza, creado) VALUES (1, 0, '" +
         creado + "'); " + filas;
}

std::string tablas_de_kelp(const std::string& corte) {
  return "CREATE TABLE IF NOT EXISTS kelp_esquema (version INTEGER NOT NULL); "
         "CREATE TABLE IF NOT EXISTS kelp_corte (fecha TEXT NOT NULL); "
         "INSERT INTO kelp_esquema VALUES (4); INSERT INTO kelp_corte VALUES ('" + corte + "');";
}

// Beside each database of the system at start, a log that is not its own:
// another database's of the same kind (as a copy of another installation's
// data folder, or a file put back without its log, leaves it), an unrelated
// one's of the same page size, and the file's own whose header names
// another format. Each is kept aside byte for byte and removed, the WARNING
// says what is wrong with it, and the sound file opens alone with every
// row it holds. While serving, the same log gets the same verdict: damage
// met in the file would be its log's, and a reopening the way out.
TEST(RegistroDeOtraBase, SeGuardaAparteTalCualYLaBaseAbreConTodasSusFilas) {
  enum class Base { Pos, Kelp, Acceso };
  struct Caso {
    const char* nombre;
    Base base;
    // Leaves the log beside the sound database at `ruta`, made in `t`.
    std::function<void(const pruebas::CarpetaTemporal& t, const fs::path& ruta)> registro;
    std::string porque;  // the WARNING's first sentence
    std::string fin;     // of the folder it is kept in
  };
  const auto de_otra = [](std::function<void(const fs::path&)> hacer) {
    return [=](const pruebas::CarpetaTemporal& t, const fs::path& ruta) {
      const fs::path otra = t / "otra" / ruta.filename();
      fs::create_directories(otra.parent_path());
      hacer(otra);
      for (const char* fin : {"-wal", "-shm"})
        fs::copy_file(otra.string() + fin, ruta.string() + fin, fs::copy_options::overwrite_existing);
    };
  };
  const auto sin_relacion = de_otra([](const fs::path& otra) {
    pruebas::base_con_log_pendiente(otra, "SELECT 1",
                                    "CREATE TABLE notas (id INTEGER PRIMARY KEY, texto TEXT); "
                                    "INSERT INTO notas (texto) VALUES ('comprar yerba'), ('llamar al técnico')");
  });
  const auto de_otro_formato = [](const std::string& en_log) {
    return [=](const pruebas::CarpetaTemporal&, const fs::path& ruta) {
      pruebas::base_con_log_pendiente(ruta, "SELECT 1", en_log);
      pruebas::nombrar_otro_formato_en_el_log(ruta, 3021000);
    };
  };
  const auto es_de_otra = [](const char* wal, const std::string& porque) {
    return "El registro de escritura de la base (" + std::string(wal) + ") no es de esta base: leída con él, " + porque;
  };
  const auto otro_formato = [](const char* wal) {
    return "SQLite no puede usar el registro de escritura de la base (" + std::string(wal) +
           "): su encabezado dice que es de la versión 3021000 del formato de registro, y SQLite sólo lee la "
           "3007000, así que con él no abre la base, ni para leerla.";
  };
  const std::string sin_la_tabla =
      " tal como está en el archivo solo, y a una base de Velmora nunca se le quita ni se le cambia una tabla, un "
      "índice, un disparador o una vista.";
  const Caso casos[] = {
      // Another installation's pos.db, where someone logged in: its people
      // and sessions read in place of this file's.
      {"pos.db, el log de otro pos.db", Base::Pos,
       de_otra([](const fs::path& otra) {
         ASSERT_TRUE(base::nueva::crear_desde_contrato(otra));
         pruebas::base_con_log_pendiente(
             otra, "SELECT 1",
             "INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt) VALUES ('Dora', 'admin', x'04', x'04'); "
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
             "INSERT INTO sesiones_usuario (id_usuario, token, fecha_expiracion) SELECT 1, 'ficha' || i, "
             "'2030-01-01' FROM n");
       }),
       es_de_otra("pos.db-wal", "el contador de la tabla «usuarios» (sqlite_sequence) vuelve del 3 al 1, y en una "
                                "misma base un contador nunca vuelve atrás."),
       "_registro_ajeno"},
      {"pos.db, el log de una base sin relación", Base::Pos, sin_relacion,
       es_de_otra("pos.db-wal", "la base no tiene la tabla «categorias_productos»" + sin_la_tabla), "_registro_ajeno"},
      {"pos.db, su log con otro formato", Base::Pos,
       de_otro_formato(
           "INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt) VALUES ('Dora', 'admin', x'04', x'04')"),
       otro_formato("pos.db-wal"), "_registro_ilegible"},
      {"kelp.db, el log de otro kelp.db", Base::Kelp,
       de_otra([](const fs::path& otra) {
         pruebas::base_con_log_pendiente(otra, "SELECT 1", tablas_de_kelp("2026-01-20"));
       }),
       es_de_otra("kelp.db-wal", "la fecha desde la que cuentan los informes (kelp_corte) no es la misma "
                                 "(«2025-03-01» en el archivo solo, «2026-01-20» leída con el registro), y esa fila "
                                 "no cambia nunca en una misma base."),
       "_registro_ajeno"},
      {"kelp.db, su log con otro formato", Base::Kelp, de_otro_formato("INSERT INTO kelp_esquema VALUES (4)"),
       otro_formato("kelp.db-wal"), "_registro_ilegible"},
      // Another installation's acceso.db, made new there and used before a
      // cut: every page of it is in its log.
      {"acceso.db, el log de otro acceso.db", Base::Acceso,
       de_otra([](const fs::path& otra) {
         pruebas::base_con_log_pendiente(otra, "SELECT 1", tablas_de_acceso("2026-01-20 09:15:00", ""));
       }),
       es_de_otra("acceso.db-wal", "la fila de la instalación (instalacion) no es la misma («2025-11-03 12:00:00» en "
                                   "el archivo solo, «2026-01-20 09:15:00» leída con el registro), y esa fila no "
                                   "cambia nunca en una misma base."),
       "_registro_ajeno"},
      {"acceso.db, el log de una base sin relación", Base::Acceso, sin_relacion,
       es_de_otra("acceso.db-wal", "la base no tiene la tabla «acceso_esquema»" + sin_la_tabla), "_registro_ajeno"},
      {"acceso.db, su log con otro formato", Base::Acceso,
       de_otro_formato("INSERT INTO aparatos (nombre, clave) VALUES ('Mozo 3', x'03')"), otro_formato("acceso.db-wal"),
       "_registro_ilegible"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal t;
    const fs::path datos = t / "data", pos = datos / "pos.db", host = t / "host";
    fs::create_directories(datos);
    fs::create_directories(host);
    pos_con_uso(pos);
    if (HasFatalFailure()) return;
    pruebas::base_con_log_pendiente(datos / "kelp.db", tablas_de_kelp("2025-03-01"), "SELECT 1");
    pruebas::base_con_log_pendiente(
        host / "acceso.db",
        tablas_de_acceso("2025-11-03 12:00:00",
                         "INSERT INTO aparatos (nombre, clave) VALUES ('Caja 2', x'00'), ('Mozo 1', x'01'); "
                         "INSERT INTO recuperacion_codigo VALUES (1, x'00');"),
        "SELECT 1");
    const fs::path ruta = c.base == Base::Pos ? pos : c.base == Base::Kelp ? datos / "kelp.db" : host / "acceso.db";
    const std::string filas = c.base == Base::Pos    ? "SELECT group_concat(nombre) FROM usuarios"
                              : c.base == Base::Kelp ? "SELECT group_concat(fecha) FROM kelp_corte"
                                                     : "SELECT group_concat(nombre) || '|' || (SELECT count(*) FROM "
                                                       "recuperacion_codigo) FROM aparatos";
    const std::string tenia = celda(ruta, filas);
    c.registro(t, ruta);
    if (HasFatalFailure()) return;
    const auto antes = pruebas::archivos_de_base(ruta);
    ASSERT_TRUE(antes.contains(ruta.filename().string() + "-wal"));

    // While serving: the file, damage met in it, judged with the same log.
    pruebas::CarpetaTemporal atendida;
    const fs::path copia = atendida.ruta() / ruta.filename();
    for (const auto& [nombre, suma] : antes) fs::copy_file(ruta.parent_path() / nombre, atendida.ruta() / nombre);
    nucleo::proteger_base(copia);
    EXPECT_TRUE(dano_solo_del_registro(copia)) << "the next start would open the file alone";

    ASSERT_TRUE(transversal::registrar_log(pos.string()));
    if (c.base == Base::Acceso) {
      const RevisionDeAcceso r = revisar_acceso_al_arrancar(ruta, datos / "backups");
      EXPECT_FALSE(r.problema) << r.problema->texto;
      EXPECT_FALSE(r.aviso) << "the sound file stays";
    } else {
      const ResultadoBaseArranque r = abrir_o_crear_base(pos.string());
      EXPECT_EQ(r.tipo, ResultadoBaseArranque::Tipo::Existente) << r.mensaje;
    }
    std::vector<fs::path> guardadas;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(datos / "backups", ec)) guardadas.push_back(e.path());
    EXPECT_EQ(guardadas.size(), 1u);
    const fs::path carpeta = guardadas.empty() ? datos / "backups" / "(ninguna)" : guardadas.front();
    EXPECT_TRUE(carpeta.filename().string().starts_with("arranque_") &&
                carpeta.filename().string().ends_with(c.fin))
        << carpeta;
    std::map<std::string, std::string> registro = antes;
    registro.erase(ruta.filename().string());
    EXPECT_EQ(pruebas::archivos_de_base(carpeta / ruta.filename()), registro) << "kept byte for byte";
    EXPECT_EQ(pruebas::archivos_de_base(ruta),
              (std::map<std::string, std::string>{{ruta.filename().string(), antes.at(ruta.filename().string())}}))
        << "the file untouched, and alone";
    const std::string log = pruebas::leer_archivo(datos / "pos.log");
    EXPECT_NE(log.find(" WARNING __main__: " + c.porque + " Se guardó tal cual en " + carpeta.string() +
                       ", y la base se abre sin él. Base: " + ruta.string() + "\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(celda(ruta, filas), tenia);
    EXPECT_EQ(celda(ruta, "PRAGMA integrity_check"), "ok");
  }
}

}  // namespace
}  // namespace servidor::main
