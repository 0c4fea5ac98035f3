#include "servidor/main/registro_de_escritura.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nucleo/solo_lectura.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"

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
    EXPECT_EQ(contar_como_sqlite(ruta), c.sqlite_lee);
    EXPECT_EQ(pruebas::archivos_de_base(ruta), antes) << "only read";
  }
}

}  // namespace
}  // namespace servidor::main
