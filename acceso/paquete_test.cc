/*
 * Exercises the tar package that carries pos.db and kelp.db together: packing, reading back,
 * verifying, and the SQLite checks and temporary folders around it. Inputs come from two sides.
 * crear_base makes real databases for armar_paquete to pack, while archivo_tar joins hand-made
 * headers and contents, so that one field can be bent while the checksum still agrees. Results are
 * judged by reading the archive back with leer_paquete, by verificar_respaldo, and by looking at
 * which files exist afterwards, since a failure must leave nothing behind. The header offsets used
 * throughout are those of the ustar format: size at 124, checksum at 148, type at 156, magic at
 * 257 and prefix at 345.
 */
#include "acceso/paquete.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "acceso/kelpdb.h"
#include "acceso/sqlite_directo.h"
#include "caja/configuracion/apoyo_pruebas.h"
#include "caja/configuracion/copias.h"
#include "nucleo/solo_lectura.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"
#include "pruebas/entorno.h"

namespace acceso::paquete {
namespace {

namespace fs = std::filesystem;
using T = ErrorLecturaPaquete::Tipo;

// Takes the digits two at a time, so "706f" gives "po"; an odd last digit is dropped, because the
// loop needs i + 1 inside the text. A pair such as "zz" makes std::stoi throw.
std::string desde_hex(std::string_view h) {
  std::string r;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) r.push_back(static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  return r;
}

// Built from the whole range and not from a C string, so the NUL bytes inside the header are kept
// and a comparison covers the full block.
std::string texto(const Cabecera& c) { return std::string(c.begin(), c.end()); }

// A database with a table of n rows; WAL mode like the live pos.db.
void crear_base(const fs::path& ruta, int filas, bool wal = true) {
  // Returns void because the ASSERT macros need it; a failed one leaves this helper, not the test
  // that called it.
  auto c = abrir_sqlite(ruta.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(c);
  // SQLite stores WAL mode in the database file, so whoever opens it later finds it in that mode
  // too.
  std::string sql = wal ? "PRAGMA journal_mode = WAL; " : "";
  sql += "CREATE TABLE t (x TEXT);";
  for (int i = 0; i < filas; ++i) sql += "INSERT INTO t VALUES ('fila " + std::to_string(i) + "');";
  ASSERT_TRUE(c->ejecutar_lote(sql));
}

// Gives -1 when the database does not open or the query fails. No real count has that value, so
// the caller's EXPECT_EQ reports a failure.
int64_t contar_filas(const fs::path& ruta) {
  auto c = abrir_sqlite(ruta.string(), SQLITE_OPEN_READONLY);
  if (!c) return -1;
  auto n = consultar_entero(*c, "SELECT COUNT(*) FROM t");
  return n ? *n : -1;
}

// Tar contents fill whole blocks of 512 bytes. Adding 511 before the integer division rounds up:
// 600 gives 1111 / 512 = 2 blocks, or 1024, while 512 and 0 stay as they are.
uint64_t redondeado(uint64_t n) { return (n + 511) / 512 * 512; }

// --- Building archives by hand ----------------------------------------------

struct Entrada {
  std::string nombre;
  std::string contenido;
  std::function<void(Cabecera&)> retocar = nullptr;  // changes to the header, checksum redone
};

// Must run after the last change to the header. The field itself counts as eight spaces while all
// bytes are added as unsigned values; afterwards it holds six octal digits, a NUL at 154 and the
// space left at 155.
void rehacer_suma(Cabecera& c) {
  std::fill(c.begin() + 148, c.begin() + 156, ' ');
  unsigned suma = 0;
  for (unsigned char b : c) suma += b;
  char campo[8];
  // Six digits are enough: 512 bytes of 255 add up to 130560, which is 377000 in octal. The buffer
  // also has room for the NUL that snprintf adds.
  std::snprintf(campo, sizeof campo, "%06o", suma);
  std::copy(campo, campo + 6, c.begin() + 148);
  c[154] = 0;
}

// Each entry becomes a header, its contents and NUL padding up to the next block; empty contents
// add the header alone. A normal tar ends in two zero blocks, and other values of bloques_finales
// give the odd endings that the reader has to accept or refuse.
std::string archivo_tar(const std::vector<Entrada>& entradas, std::size_t bloques_finales = 2) {
  std::string r;
  for (const Entrada& e : entradas) {
    // The result is dereferenced at once, so an entry needs a name and size that armar_cabecera
    // accepts. The header states the true size of the contents unless retocar overwrites it.
    Cabecera c = *armar_cabecera(e.nombre, e.contenido.size(), 1714582800);
    if (e.retocar) {
      e.retocar(c);
      rehacer_suma(c);
    }
    r += texto(c) + e.contenido + std::string(redondeado(e.contenido.size()) - e.contenido.size(), '\0');
  }
  return r + std::string(512 * bloques_finales, '\0');
}

// Twelve bytes take one block and the 600 of kKelpChico take two. With both in this order the
// second header starts at byte 1024, and the whole archive has 512 + 512 + 512 + 1024 + 1024 =
// 3584 bytes.
const Entrada kPosChico{"pos.db", "datos de pos"};
const Entrada kKelpChico{"kelp.db", std::string(600, 'k')};

TEST(Paquete, CabecerasComoLasDeTarfile) {
  const auto casos = pruebas::leer_casos("acceso/casos/cabeceras_tar.tsv");
  // An empty list would let the loop pass without comparing anything.
  ASSERT_FALSE(casos.empty());
  for (const auto& c : casos) {
    const auto cab = armar_cabecera(c[0], std::stoull(c[1]), std::stoull(c[2]));
    ASSERT_TRUE(cab);
    // Each row holds the three arguments of armar_cabecera and then the expected header in hex.
    // The comparison is byte for byte, so padding and checksum count as well.
    EXPECT_EQ(texto(*cab), desde_hex(c[3])) << c[0] << " " << c[1];
    EXPECT_TRUE(cabecera_valida(*cab));
  }
  // 8 GiB do not fit the eleven octal digits of the size.
  EXPECT_FALSE(armar_cabecera("pos.db", kTamanoMaximo, 0));
}

TEST(Paquete, LeeElArchivoQueEscribeTarfile) {
  pruebas::CarpetaTemporal t;
  const auto fila = pruebas::leer_casos("acceso/casos/tar_python.tsv").at(0);
  std::string bytes = desde_hex(fila[0]);
  // The row gives the leading bytes in hex and the total length apart; the rest of the archive, up
  // to that length, is filled with NUL.
  bytes.resize(std::stoul(fila[1]), '\0');
  pruebas::escribir_archivo(t / "python.tar", bytes);
  ASSERT_TRUE(parece_paquete(t / "python.tar"));
  const auto r = leer_paquete(t / "python.tar", t.ruta());
  // gtest evaluates the streamed text only when the check fails, so r.error() is not asked of a
  // good result.
  ASSERT_TRUE(r) << mostrar_error_lectura(r.error());
  EXPECT_EQ(pruebas::leer_archivo(t / "kelp.db"), "contenido de kelp");
  EXPECT_EQ(pruebas::leer_archivo(t / "pos.db"), std::string(700, 'p'));
}

TEST(Paquete, ArmarLeerYVerificar) {
  pruebas::CarpetaTemporal t;
  // A temporary folder of this test's own: the check below must not see the
  // package folders of other tests running at the same time.
  fs::create_directory(t / "tmp");
  pruebas::VariableDeEntorno tmp("TMPDIR", (t / "tmp").string());
  fs::create_directory(t / "datos");
  crear_base(t / "datos" / "pos.db", 300);
  ASSERT_TRUE(kelpdb::asegurar_kelpdb(t / "datos" / "pos.db"));
  const fs::path salida = t / "respaldo.tar";
  const auto r = armar_paquete(t / "datos" / "pos.db", salida);
  ASSERT_TRUE(r) << mostrar_error_paquete(r.error());

  fs::create_directory(t / "fuera");
  ASSERT_TRUE(leer_paquete(salida, t / "fuera"));
  const uint64_t pos = fs::file_size(t / "fuera" / "pos.db"), kelp = fs::file_size(t / "fuera" / "kelp.db");
  // A header and the padded contents for each file, then two zero blocks. With 8192 bytes of
  // pos.db and 12288 of kelp.db that is 512 + 8192 + 512 + 12288 + 1024 = 22528.
  EXPECT_EQ(fs::file_size(salida), 512 + redondeado(pos) + 512 + redondeado(kelp) + 1024);
  EXPECT_EQ(contar_filas(t / "fuera" / "pos.db"), 300);
  // The copies travel in rollback-journal mode (byte 18 of the header: 1).
  EXPECT_EQ(pruebas::leer_archivo(t / "fuera" / "pos.db").at(18), 1);
  // pos.db first, then kelp.db.
  const std::string bytes = pruebas::leer_archivo(salida);
  // The explicit length keeps the NUL in the comparison, so a longer name that merely begins with
  // "pos.db" would not pass.
  EXPECT_EQ(bytes.substr(0, 7), std::string("pos.db\0", 7));
  // The second header follows the first one and the padded contents of pos.db.
  EXPECT_EQ(bytes.substr(512 + redondeado(pos), 8), std::string("kelp.db\0", 8));

  EXPECT_EQ(verificar_respaldo(salida), std::nullopt);
  EXPECT_TRUE(comprobar_integridad(t / "datos" / "pos.db").sana());
  // No temporary folder of the package is left behind.
  for (const auto& e : fs::directory_iterator(t / "tmp")) {
    const std::string n = e.path().filename().string();
    // A folder with the package's stem fails the test only while it still holds pos.db.
    EXPECT_FALSE(n.starts_with("velmo-paquete-") && fs::exists(e.path() / "pos.db")) << n;
  }
}

// Unlike ArmarLeerYVerificar, this test packs without calling asegurar_kelpdb first. The package
// must still bring both files, and the data folder must stay as it was.
TEST(Paquete, SinKelpAlLadoSeEmpacaUnoNuevoYNadaSeCreaJuntoALosDatos) {
  pruebas::CarpetaTemporal t;
  fs::create_directory(t / "datos");
  crear_base(t / "datos" / "pos.db", 3);
  ASSERT_TRUE(armar_paquete(t / "datos" / "pos.db", t / "p.tar"));
  EXPECT_FALSE(fs::exists(t / "datos" / "kelp.db"));
  fs::create_directory(t / "fuera");
  // leer_paquete refuses an archive that lacks either file, so success here already shows that a
  // kelp.db was packed. The queries below then show that it has its schema version and one row in
  // kelp_corte, and is not just an empty file.
  ASSERT_TRUE(leer_paquete(t / "p.tar", t / "fuera"));
  auto c = abrir_sqlite((t / "fuera" / "kelp.db").string(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(c);
  EXPECT_EQ(*consultar_entero(*c, "SELECT version FROM kelp_esquema"), kelpdb::kVersionKelp);
  EXPECT_EQ(*consultar_entero(*c, "SELECT COUNT(*) FROM kelp_corte"), 1);
}

TEST(Paquete, UnaBaseQueNoExisteNoSeCrea) {
  pruebas::CarpetaTemporal t;
  const auto r = armar_paquete(t / "no-esta" / "pos.db", t / "p.tar");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, ErrorArmadoPaquete::Tipo::Mensaje);
  // The text is SQLite's own message, passed on unchanged.
  EXPECT_EQ(mostrar_error_paquete(r.error()), "unable to open database file");
  EXPECT_FALSE(fs::exists(t / "no-esta"));

  // Neither the database nor the output folder exists here, yet the expected error is the Io one
  // of the output. The order inside armar_paquete matters: the output has to fail before the
  // missing database is reported.
  const auto sin_salida = armar_paquete(t / "pos.db", t / "no-esta" / "p.tar");
  ASSERT_FALSE(sin_salida);
  EXPECT_EQ(sin_salida.error().tipo, ErrorArmadoPaquete::Tipo::Io);
  EXPECT_EQ(sin_salida.error().io.codigo_windows, 3);
  EXPECT_FALSE(fs::exists(t / "pos.db"));
}

TEST(Paquete, LecturasQueSeRechazan) {
  // Gives a header change that writes `bytes` from offset `desde` on. The capture is by value
  // because the change runs later, inside archivo_tar, when the arguments of this call are gone.
  auto poner = [](std::size_t desde, std::string bytes) {
    return [=](Cabecera& c) { std::copy(bytes.begin(), bytes.end(), c.begin() + static_cast<std::ptrdiff_t>(desde)); };
  };
  // kelp.db goes second in the archives built with this, so the reader has already gone through a
  // good pos.db when it meets the bent header. That gives the check for leftover files something
  // to catch.
  auto kelp_con = [](std::function<void(Cabecera&)> f) { return Entrada{"kelp.db", "k", std::move(f)}; };
  struct Caso {
    const char* que;
    std::string bytes;
    // Empty when the reading must succeed. Otherwise it holds the type and the detail expected; in
    // the detail, bytes that are not UTF-8 appear as U+FFFD, so "k\xFF" comes back as
    // "k\xEF\xBF\xBD".
    std::optional<ErrorLecturaPaquete> error;
  };
  const std::string bueno = archivo_tar({kPosChico, kKelpChico});
  std::string altera_cola = bueno;
  // The last byte belongs to the second closing block, so the first one is still all zeros and
  // only what follows it is wrong.
  altera_cola.back() = 'x';
  std::string sin_suma = bueno;
  // The checksum is left blank on purpose and not redone: a field without digits must not pass as
  // a sum.
  std::fill(sin_suma.begin() + 148, sin_suma.begin() + 156, '\0');
  std::string suma_con_signo = archivo_tar({kPosChico, kKelpChico});
  {
    // A name byte above 0x7F makes the signed and unsigned sums differ; old
    // tar programs wrote the signed one.
    Cabecera c;
    // Byte 1024 is the header of kelp.db, after the header of pos.db and its single block of
    // contents.
    std::copy(suma_con_signo.begin() + 512 + 512, suma_con_signo.begin() + 1024 + 512, c.begin());
    // 0xF0 counts as 240 unsigned and as -16 signed, so the two sums differ by 256 and a reader
    // that tries only the unsigned one refuses this header.
    c[99] = 0xF0;  // after the NUL that ends the name
    std::fill(c.begin() + 148, c.begin() + 156, ' ');
    int suma = 0;
    for (unsigned char b : c) suma += static_cast<signed char>(b);
    char campo[8];
    std::snprintf(campo, sizeof campo, "%06o", suma);
    std::copy(campo, campo + 6, c.begin() + 148);
    c[154] = 0;
    // The header is put back directly, without rehacer_suma, which would write the unsigned sum
    // over the signed one.
    std::copy(c.begin(), c.end(), suma_con_signo.begin() + 1024);
  }
  // Some cases turn on exact numbers. The cut at 612 bytes keeps the twelve bytes of pos.db but
  // not the rest of their block, so missing padding also counts as cut. The size "77777777777" is
  // proper octal, one byte under 8 GiB, so it is not impossible but merely more than the archive
  // holds. In "0000000008" the 8 is no octal digit, which makes the size impossible.
  const Caso casos[] = {
      {"kelp.db primero", archivo_tar({kKelpChico, kPosChico}), std::nullopt},
      {"un solo bloque final", archivo_tar({kPosChico, kKelpChico}, 1), std::nullopt},
      {"ceros de más al final", archivo_tar({kPosChico, kKelpChico}, 20), std::nullopt},
      {"suma con signo", suma_con_signo, std::nullopt},
      {"tipo NUL", archivo_tar({kPosChico, kelp_con(poner(156, std::string(1, '\0')))}), std::nullopt},
      {"sin bloque final", archivo_tar({kPosChico, kKelpChico}, 0), ErrorLecturaPaquete{T::Cortado, ""}},
      {"vacío", "", ErrorLecturaPaquete{T::Cortado, ""}},
      {"corto", std::string(511, '\0'), ErrorLecturaPaquete{T::Cortado, ""}},
      {"cortado adentro", bueno.substr(0, 512 + 100), ErrorLecturaPaquete{T::Cortado, ""}},
      {"algo tras el bloque cero", altera_cola, ErrorLecturaPaquete{T::Alterado, ""}},
      {"suma de solo NUL", sin_suma, ErrorLecturaPaquete{T::Alterado, ""}},
      {"tamaño con 8", archivo_tar({kPosChico, kelp_con(poner(124, "0000000008"))}),
       ErrorLecturaPaquete{T::TamanoImposible, ""}},
      {"tamaño vacío", archivo_tar({kPosChico, kelp_con(poner(124, std::string(12, ' ')))}),
       ErrorLecturaPaquete{T::TamanoImposible, ""}},
      {"tamaño en base 256", archivo_tar({kPosChico, kelp_con(poner(124, std::string("\x80\0\0\0\0\0\0\0\0\0\0\x01", 12)))}),
       ErrorLecturaPaquete{T::TamanoImposible, ""}},
      {"tamaño que no cabe", archivo_tar({kPosChico, kelp_con(poner(124, "77777777777"))}),
       ErrorLecturaPaquete{T::Cortado, ""}},
      {"./pos.db", archivo_tar({{"./pos.db", "x"}, kKelpChico}), ErrorLecturaPaquete{T::NoEsDelRespaldo, "./pos.db"}},
      {"prefijo", archivo_tar({{"pos.db", "x", poner(345, "datos")}, kKelpChico}),
       ErrorLecturaPaquete{T::NoEsDelRespaldo, "pos.db"}},
      {"prefijo sin magia", archivo_tar({{"pos.db", "x", [](Cabecera& c) {
                                            // Without the ustar magic the bytes from 345 on are no
                                            // name prefix, so the entry is plain pos.db and is
                                            // accepted. The "prefijo" case writes the same bytes,
                                            // keeps the magic and is refused.
                                            std::fill(c.begin() + 257, c.begin() + 263, '\0');
                                            std::copy_n("datos", 5, c.begin() + 345);
                                          }},
                                         kKelpChico}),
       std::nullopt},
      {"carpeta", archivo_tar({{"pos.db", "", poner(156, "5")}, kKelpChico}),
       ErrorLecturaPaquete{T::NoEsArchivoComun, "pos.db (tipo 5)"}},
      {"tipo raro", archivo_tar({{"pos.db", "", poner(156, "\x01")}, kKelpChico}),
       ErrorLecturaPaquete{T::NoEsArchivoComun, "pos.db (tipo \\u{1})"}},
      {"otro nombre", archivo_tar({kPosChico, {"notas.txt", "x"}}), ErrorLecturaPaquete{T::NoEsDelRespaldo, "notas.txt"}},
      {"nombre no UTF-8", archivo_tar({kPosChico, {"k\xFF", "x"}}), ErrorLecturaPaquete{T::NoEsDelRespaldo, "k\xEF\xBF\xBD"}},
      {"dos pos.db", archivo_tar({kPosChico, kPosChico, kKelpChico}), ErrorLecturaPaquete{T::Repetido, "pos.db"}},
      {"solo pos.db", archivo_tar({kPosChico}), ErrorLecturaPaquete{T::Falta, "kelp.db"}},
      {"solo kelp.db", archivo_tar({kKelpChico}), ErrorLecturaPaquete{T::Falta, "pos.db"}},
  };
  for (const Caso& c : casos) {
    // Each case gets a fresh folder, so files extracted by one cannot satisfy or spoil the checks
    // of the next.
    pruebas::CarpetaTemporal t;
    pruebas::escribir_archivo(t / "p.tar", c.bytes);
    fs::create_directory(t / "fuera");
    const auto r = leer_paquete(t / "p.tar", t / "fuera");
    if (!c.error) {
      EXPECT_TRUE(r) << c.que << ": " << mostrar_error_lectura(r.error());
      EXPECT_TRUE(fs::exists(t / "fuera" / "pos.db") && fs::exists(t / "fuera" / "kelp.db")) << c.que;
      continue;
    }
    ASSERT_FALSE(r) << c.que;
    EXPECT_EQ(r.error(), *c.error) << c.que;
    // A failed reading leaves neither file, not even one read whole.
    EXPECT_FALSE(fs::exists(t / "fuera" / "pos.db")) << c.que;
    EXPECT_FALSE(fs::exists(t / "fuera" / "kelp.db")) << c.que;
  }
}

// These sentences also reach the user through verificar_respaldo, as VerificacionQueFalla checks.
// Cortado, Alterado and TamanoImposible carry no detail; the other five types put theirs into the
// sentence.
TEST(Paquete, TextosDeLosErroresDeLectura) {
  const std::pair<ErrorLecturaPaquete, const char*> casos[] = {
      {{T::Cortado, ""}, "el archivo está cortado (no llegó entero)"},
      {{T::Alterado, ""}, "una parte del archivo está alterada"},
      {{T::NoEsArchivoComun, "pos.db (tipo 5)"}, "trae algo que no es un archivo común (pos.db (tipo 5))"},
      {{T::NoEsDelRespaldo, "./pos.db"}, "trae un archivo que no es de un respaldo (./pos.db)"},
      {{T::Repetido, "pos.db"}, "trae pos.db dos veces"},
      {{T::TamanoImposible, ""}, "una parte del archivo dice un tamaño imposible"},
      {{T::Falta, "kelp.db"}, "le falta kelp.db"},
      {{T::NoSeLeyo, "Acceso denegado. (os error 5)"}, "no se pudo leer: Acceso denegado. (os error 5)"},
  };
  for (const auto& [e, t] : casos) EXPECT_EQ(mostrar_error_lectura(e), t);
}

TEST(Paquete, VerificacionQueFalla) {
  pruebas::CarpetaTemporal t;
  crear_base(t / "pos.db", 50);
  ASSERT_TRUE(kelpdb::asegurar_kelpdb(t / "pos.db"));
  ASSERT_TRUE(armar_paquete(t / "pos.db", t / "p.tar"));
  const std::string bueno = pruebas::leer_archivo(t / "p.tar");

  // The last 1024 bytes are the closing blocks, so taking 2000 away also removes the final 976
  // bytes of kelp.db.
  pruebas::escribir_archivo(t / "cortado.tar", bueno.substr(0, bueno.size() - 2000));
  EXPECT_EQ(verificar_respaldo(t / "cortado.tar"), "el archivo está cortado (no llegó entero)");

  // A kelp.db whose pages are garbage: pos.db passes, kelp.db does not.
  std::string danado = bueno;
  // Reads the size of pos.db from the first header, eleven octal digits at byte 124: "00000020000"
  // is 8192. The real size is needed because kelp.db starts right after the padded contents.
  const std::size_t pos_tamano = std::stoull(bueno.substr(124, 11), nullptr, 8);
  const std::size_t kelp_datos = 512 + redondeado(pos_tamano) + 512;
  // The first 4096 bytes of kelp.db stay whole, so SQLite still takes it for a database and
  // integrity_check has something to report. Tar checksums cover only the headers, so leer_paquete
  // accepts the damaged archive and the fault comes out in the SQLite check.
  for (std::size_t i = kelp_datos + 4096; i < kelp_datos + 8192; ++i) danado[i] = 'Z';
  pruebas::escribir_archivo(t / "danado.tar", danado);
  const auto motivo = verificar_respaldo(t / "danado.tar");
  ASSERT_TRUE(motivo);
  EXPECT_TRUE(motivo->starts_with("El backup " + (t / "danado.tar").string() +
                                  " NO pasó integrity_check: *** in database main ***"))
      << *motivo;
  // The file at fault is named at the end, since the message begins with the path of the whole
  // package.
  EXPECT_TRUE(motivo->ends_with(" (kelp.db)")) << *motivo;

  // These 17 bytes are fewer than one 512-byte header, so the answer is that the file is cut, not
  // that it is altered.
  pruebas::escribir_archivo(t / "otra.tar", "no soy un paquete");
  EXPECT_EQ(verificar_respaldo(t / "otra.tar"), "el archivo está cortado (no llegó entero)");
}

// SQLite normally makes -wal and -shm files beside a WAL database even for a reader. The copy is
// in that mode here, so the test would notice if the check left them there.
TEST(Paquete, IntegridadDeUnaCopiaNoDejaArchivosAlLado) {
  pruebas::CarpetaTemporal t;
  crear_base(t / "copia.db", 5, /*wal=*/true);
  EXPECT_TRUE(comprobar_integridad_de_copia(t / "copia.db").sana());
  EXPECT_FALSE(fs::exists(t / "copia.db-wal"));
  EXPECT_FALSE(fs::exists(t / "copia.db-shm"));
}

// Only what SQLite says of the file is damage: a check that could not run
// (no file, a lock held by another program) knows nothing of it.
TEST(Paquete, LaRevisionDiceSiEsDanoOSiNoSePudoHacer) {
  using E = Integridad::Estado;
  pruebas::CarpetaTemporal t;
  crear_base(t / "sana.db", 5);
  // A full page of text without SQLite's header, so the file opens but the first read finds that
  // it is not a database.
  pruebas::escribir_archivo(t / "texto.db", std::string(4096, 'x'));
  crear_base(t / "pagina.db", 400);
  {
    // The table's root page zeroed: the report lists what is wrong.
    auto c = abrir_sqlite((t / "pagina.db").string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(c);
    // Moves the pages from the log into the file and empties the log. Otherwise a newer copy of
    // the page in the log could hide the zeros written below.
    ASSERT_TRUE(c->ejecutar_lote("PRAGMA wal_checkpoint(TRUNCATE)"));
  }
  {
    auto c = abrir_sqlite((t / "pagina.db").string(), SQLITE_OPEN_READONLY);
    auto raiz = consultar_entero(*c, "SELECT rootpage FROM sqlite_schema WHERE name = 't'");
    ASSERT_TRUE(raiz);
    // The write goes past SQLite, straight to the file, as damage on the disk would.
    std::fstream f(t / "pagina.db", std::ios::in | std::ios::out | std::ios::binary);
    // SQLite numbers pages from 1, so page 2 starts at byte 4096, with its default page size of
    // 4096.
    f.seekp((*raiz - 1) * 4096);
    const std::string ceros(4096, '\0');
    f.write(ceros.data(), static_cast<std::streamsize>(ceros.size()));
  }
  struct Caso {
    const char* archivo;
    E estado;
    // The primary result code of SQLite, or -1 to leave the code unchecked.
    int primario;
    const char* texto;  // empty: any report other than "ok"
  };
  const Caso casos[] = {
      {"sana.db", E::Sana, 0, "ok"},
      {"texto.db", E::Danada, SQLITE_NOTADB, "file is not a database"},
      {"pagina.db", E::Danada, -1, ""},
      {"falta.db", E::SinRevisar, SQLITE_CANTOPEN, "unable to open database file"},
  };
  for (const Caso& c : casos) {
    const Integridad i = comprobar_integridad(t / c.archivo);
    EXPECT_EQ(i.estado, c.estado) << c.archivo << ": " << i.texto;
    if (c.primario >= 0) {
      // Extended result codes keep the primary one in the low byte: SQLITE_IOERR_READ is 266, and
      // 266 & 0xff is 10, SQLITE_IOERR.
      EXPECT_EQ(i.codigo & 0xff, c.primario) << c.archivo;
    }
    if (*c.texto) {
      EXPECT_EQ(i.texto, c.texto) << c.archivo;
    } else {
      EXPECT_NE(i.texto, "ok") << c.archivo;
    }
  }
  // The check must not create the database it was asked about.
  EXPECT_FALSE(fs::exists(t / "falta.db"));
}

// Another program that holds the file a moment (a database browser, a sync
// tool) is waited for, as every read-only open of the program waits.
TEST(Paquete, LaRevisionEsperaAUnArchivoOcupado) {
  pruebas::CarpetaTemporal t;
  crear_base(t / "pos.db", 5);
  // Optional so that the other thread can close the connection with reset() while this one is
  // inside the check.
  std::optional<nucleo::Conexion> otro;
  {
    auto c = abrir_sqlite((t / "pos.db").string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(c);
    otro = std::move(c).valor();
  }
  // In WAL mode an open write transaction alone does not keep readers out. The exclusive locking
  // mode does, so the check really finds the file busy.
  ASSERT_TRUE(otro->ejecutar_lote("PRAGMA locking_mode = EXCLUSIVE; BEGIN IMMEDIATE; INSERT INTO t VALUES ('x');"));
  std::thread suelta([&] {
    // The check has to keep waiting for longer than this; one that gave up sooner would report the
    // database as not checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    otro.reset();  // the other program closes: its transaction rolls back
  });
  const Integridad i = comprobar_integridad(t / "pos.db");
  // Joined before the test ends: the thread uses `otro` by reference, and destroying a std::thread
  // that was not joined ends the program.
  suelta.join();
  EXPECT_TRUE(i.sana()) << i.texto;
}

// A database the start refused is still copied, read-only: the package
// holds what its log holds, and nothing of the database changes.
TEST(Paquete, LaCopiaDeUnaBaseProtegida) {
  pruebas::CarpetaTemporal t;
  fs::create_directories(t / "datos");
  const fs::path base = t / "datos" / "pos.db";
  pruebas::base_con_log_pendiente(base, "CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('doblado')",
                                  "INSERT INTO t VALUES ('en el log')");
  // Taken before the database is protected, so the later comparison covers the packing and the
  // verification together.
  const auto antes = pruebas::archivos_de_base(base);
  nucleo::proteger_base(base);
  ASSERT_TRUE(armar_paquete(base, t / "p.tar"));
  EXPECT_EQ(verificar_respaldo(t / "p.tar"), std::nullopt);
  EXPECT_EQ(pruebas::archivos_de_base(base), antes);
  fs::create_directories(t / "leido");
  ASSERT_TRUE(leer_paquete(t / "p.tar", t / "leido"));
  // One row was in the database file and the other only in its log. A copy that ignored the log
  // would count 1.
  EXPECT_EQ(contar_filas(t / "leido" / "pos.db"), 2);
  EXPECT_FALSE(fs::exists(t / "datos" / "kelp.db"));
}

TEST(Paquete, PareceUnPaquete) {
  pruebas::CarpetaTemporal t;
  const std::string tar = archivo_tar({kPosChico, kKelpChico});
  std::string sin_magia = tar;
  // One sign of a package is enough: this archive keeps a good checksum without the magic, and
  // solo_magia has the magic without a good checksum.
  std::fill(sin_magia.begin() + 257, sin_magia.begin() + 263, '\0');
  Cabecera c;
  std::copy(sin_magia.begin(), sin_magia.begin() + 512, c.begin());
  // Clearing the magic changes the sum. Without this step the header would lack both signs and the
  // case would test nothing.
  rehacer_suma(c);
  std::copy(c.begin(), c.end(), sin_magia.begin());
  std::string solo_magia(512, 'x');
  solo_magia.replace(257, 5, "ustar");
  const std::pair<std::string, bool> casos[] = {
      {tar, true}, {sin_magia, true}, {solo_magia, true}, {tar.substr(0, 511), false}, {std::string(600, 'x'), false},
  };
  for (const auto& [bytes, parece] : casos) {
    pruebas::escribir_archivo(t / "x", bytes);
    EXPECT_EQ(parece_paquete(t / "x"), parece) << bytes.size();
  }
  // A missing file answers false and does not throw.
  EXPECT_FALSE(parece_paquete(t / "no-esta"));
}

TEST(Paquete, LosBackupsDeLaCajaConElPaqueteVerdadero) {
  caja::configuracion::apoyo::BaseDePrueba b;
  // Gives the till's backup code the real packer. The setting outlives this call, so the last line
  // of the test puts an empty one back for the tests that follow.
  caja::configuracion::usar_empaquetado(empaquetado_de_respaldos());
  const std::string datos = b.ruta().parent_path().string();
  auto r = caja::configuracion::hacer_backup_ahora(b.ruta(), datos);
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->ok) << r->error;
  EXPECT_TRUE(r->archivo->ends_with(".tar"));
  EXPECT_EQ(verificar_respaldo(*r->archivo), std::nullopt);
  fs::create_directory(b.carpeta() / "fuera");
  ASSERT_TRUE(leer_paquete(*r->archivo, b.carpeta() / "fuera"));
  EXPECT_TRUE(comprobar_integridad(b.carpeta() / "fuera" / "pos.db").sana());

  // A live database that is gone: the copy fails and nothing is created in
  // its place.
  const fs::path ausente = b.carpeta() / "otra" / "pos.db";
  // Only the folder is made, so what fails is the missing database and not its path.
  fs::create_directory(ausente.parent_path());
  auto directo = caja::configuracion::escribir_backup(ausente, std::nullopt, "pos_restaurante", 60);
  EXPECT_FALSE(directo.ok);
  EXPECT_EQ(directo.error, "unable to open database file");
  EXPECT_FALSE(fs::exists(ausente));
  // A default directory_iterator is the end, so equality means that the backups folder is empty:
  // no half-written file stays. Were the folder missing, the constructor would throw.
  EXPECT_EQ(fs::directory_iterator(ausente.parent_path() / "backups"), fs::directory_iterator());
  caja::configuracion::usar_empaquetado({});
}

// Each folder has a name of its own, and is marked while its object lives:
// the start of another server, sweeping the temporary folder, leaves it
// alone, and it is gone once the object goes.
TEST(Paquete, CarpetaTemporal) {
  // This is the namespace's own CarpetaTemporal, the type under test, and not the one in pruebas.
  // The optionals let the test choose when each object ends.
  std::optional<CarpetaTemporal> a, b;
  {
    auto ca = crear_carpeta_temporal("velmo-verificar");
    auto cb = crear_carpeta_temporal("velmo-verificar");
    ASSERT_TRUE(ca && cb);
    // Ownership moves to a and b. The emptied results end with this scope, and the folders have to
    // survive that.
    a.emplace(std::move(ca).valor());
    b.emplace(std::move(cb).valor());
  }
  EXPECT_NE(a->ruta(), b->ruta());
  const std::string n = a->ruta().filename().string();
  const std::string raiz = "velmo-verificar-";
  // After the stem and its dash come sixteen hexadecimal digits, the form es_carpeta_temporal
  // looks for.
  EXPECT_EQ(n.size(), raiz.size() + 16);
  EXPECT_TRUE(n.starts_with(raiz));
  EXPECT_EQ(n.find_first_not_of("0123456789abcdef", raiz.size()), std::string::npos);
  EXPECT_TRUE(es_carpeta_temporal(n));
  const fs::path ruta = a->ruta();
  // Other users of the PC see the shared temporary folder, not what is in it.
  EXPECT_EQ(fs::status(ruta).permissions() & fs::perms::all, fs::perms::owner_all);
  pruebas::escribir_archivo(ruta / "pos.db", "x");
  EXPECT_FALSE(plataforma::en_uso::borrar_si_abandonado(ruta.string(), plataforma::en_uso::Tipo::Carpeta));
  EXPECT_TRUE(fs::exists(ruta / "pos.db"));
  // The folder still holds pos.db here, so it must go together with its contents.
  a.reset();
  EXPECT_FALSE(fs::exists(ruta));
  b.reset();
}

// Only this program's stems are its folders: the temporary folder is shared
// with other programs, whose "velmo-..." folders the sweep must leave.
TEST(Paquete, NombresDeCarpetaTemporal) {
  // Ties the list of stems to the check: a stem that es_carpeta_temporal does not know would fail
  // here.
  for (std::string_view raiz : kRaicesTemporales)
    EXPECT_TRUE(es_carpeta_temporal(std::string(raiz) + "-0123456789abcdef")) << raiz;
  // A good name is a known stem, one dash, exactly sixteen lower-case hexadecimal digits and
  // nothing before or after. The false cases each break some part of that, such as 15 or 17 digits
  // or a missing dash.
  const std::pair<const char*, bool> casos[] = {
      {"velmo-paquete-0123456789abcdef", true},
      {"velmo-recuperacion-fedcba9876543210", true},
      {"velmo-otraapp-0123456789abcdef", false},  // another program's stem
      {"velmo-prueba-0123456789abcdef", false},
      {"velmo-paquete-extra-0123456789abcdef", false},
      {"velmo-0123456789abcdef", false},
      {"-0123456789abcdef", false},
      {"0123456789abcdef", false},
      {"velmo-paquete-0123456789ABCDEF", false},  // upper case is never drawn
      {"velmo-paquete-0123456789abcde", false},
      {"velmo-paquete-0123456789abcdef0", false},
      {"velmo-paquete0123456789abcdef", false},
      {"velmo--0123456789abcdef", false},
      {"velmo-Paquete-0123456789abcdef", false},
      {"velmo-paquete-0123456789abcdef.tar", false},
      {"xvelmo-paquete-0123456789abcdef", false},
      {"velmora-prueba-abc123", false},
  };
  for (const auto& [nombre, es] : casos) EXPECT_EQ(es_carpeta_temporal(nombre), es) << nombre;
}

}  // namespace
}  // namespace acceso::paquete
