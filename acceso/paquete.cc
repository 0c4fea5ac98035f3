/*
 * Packs copies of two SQLite databases into a ustar archive, unpacks such archives, and judges
 * databases with integrity_check. When packing, armar_paquete provides a temporary folder,
 * armar_en opens the output, and agregar_entrada copies one database there and streams it out
 * behind its header. When reading, leer_paquete opens the archive and leer_entradas walks it; the
 * descriptor's offset is the state it shares with extraer and leer_fin. The integrity checks
 * differ in how they open the file, then meet in integridad, whose result como_integridad turns
 * into a verdict. A temporary folder vanishes with its CarpetaTemporal, so that object must
 * outlive the work done inside.
 */
#include "acceso/paquete.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "acceso/azar.h"
#include "acceso/kelpdb.h"
#include "acceso/sqlite_directo.h"
#include "nucleo/solo_lectura.h"
#include "plataforma/azar.h"
#include "puro/utf8.h"

namespace acceso::paquete {

using plataforma::archivos::Descriptor;
using plataforma::archivos::ErrorSo;
using plataforma::archivos::escribir_todo;
using plataforma::archivos::leer_hasta;
using puro::falla;
using puro::Nada;

namespace {

// The tar unit: headers take one block, contents are padded to a multiple of it, and two zero
// blocks end the archive.
constexpr std::size_t kBloque = 512;
// These serve as entry names in the archive and as file names once unpacked, whatever the live
// database is called.
constexpr std::string_view kPos = "pos.db";
constexpr std::string_view kKelp = "kelp.db";
// Random bytes in a working folder's name, after its stem.
constexpr std::size_t kBytesDeCarpeta = 8;

// Reads errno, so it has to run before any other call that could overwrite it.
ErrorSo del_errno() { return ErrorSo::de_errno(errno); }

// --- Header fields ---------------------------------------------------------

void poner_octal(Cabecera& c, std::size_t desde, std::size_t digitos, uint64_t valor) {
  // Digits are written from last to first, padded with zeros: 1000 in 11 digits gives
  // "00000001750". Higher digits that do not fit are dropped silently, so the caller checks the
  // range first.
  for (std::size_t k = digitos; k-- > 0;) {
    c[desde + k] = static_cast<unsigned char>('0' + (valor & 7));
    valor >>= 3;
  }
}

// Neither adds a NUL nor checks the bounds: the text must fit, and the terminator comes from the
// block having been zeroed.
void poner_texto(Cabecera& c, std::size_t desde, std::string_view texto) {
  std::copy(texto.begin(), texto.end(), c.begin() + static_cast<std::ptrdiff_t>(desde));
}

// The reader's octal rule: leading NULs and blanks skipped, digits up to the
// next NUL or blank; nothing, a non-octal byte or more than 64 bits is
// invalid.
std::optional<uint64_t> leer_octal(std::span<const unsigned char> campo) {
  std::size_t i = 0;
  while (i < campo.size() && (campo[i] == 0 || campo[i] == ' ')) ++i;
  // A field of nothing but NULs and blanks has no value, which is different from zero. It is also
  // why an all-zero block never passes cabecera_valida.
  if (i == campo.size()) return std::nullopt;
  uint64_t v = 0;
  for (; i < campo.size() && campo[i] != 0 && campo[i] != ' '; ++i) {
    if (campo[i] < '0' || campo[i] > '7') return std::nullopt;
    // Tested before the shift: a value above this would lose its top bits when moved three places
    // left.
    if (v > (UINT64_MAX >> 3)) return std::nullopt;
    v = (v << 3) | static_cast<uint64_t>(campo[i] - '0');
  }
  return v;
}

// The typeflag as a Rust char's debug escape writes it.
std::string escapar_tipo(unsigned char t) {
  switch (t) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\'': return "\\'";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: break;
  }
  if (t >= 0x20 && t <= 0x7E) return std::string(1, static_cast<char>(t));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string h;
  if (t >= 16) h.push_back(kHex[t >> 4]);
  h.push_back(kHex[t & 0xF]);
  return "\\u{" + h + "}";
}

uint64_t segundos_ahora() {
  const auto s =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 gives a negative count, which the cast would turn into a huge one.
  return s < 0 ? 0 : static_cast<uint64_t>(s);
}

// --- Integrity -------------------------------------------------------------

// The report's first row, or the error that prevented the check.
puro::Resultado<std::string, nucleo::ErrorSqlite> integridad(
    puro::Resultado<nucleo::Conexion, nucleo::ErrorSqlite> c) {
  if (!c) return falla(std::move(c).error());
  sqlite3_busy_timeout(c->db(), 5000);
  auto s = c->preparar("PRAGMA integrity_check");
  if (!s) return falla(std::move(s).error());
  const int rc = sqlite3_step(s->get());
  if (rc == SQLITE_ROW) {
    // One row is enough: a sound database gives the single row "ok", and the first row of any
    // other report already names a problem.
    const unsigned char* t = sqlite3_column_text(s->get(), 0);
    return std::string(t ? reinterpret_cast<const char*>(t) : "");
  }
  // No row gives an empty report, which is not "ok" and so counts as damage in como_integridad.
  if (rc == SQLITE_DONE) return std::string();
  return falla(nucleo::leer_error_sqlite(c->db(), rc));
}

puro::Resultado<std::string, nucleo::ErrorSqlite> integridad_de_copia(const Ruta& ruta) {
  return integridad(abrir_copia_inmutable(ruta));
}

// A report is judged by its text and an error by its code. Only the codes tested below mean
// damage; any other error leaves the state as SinRevisar.
Integridad como_integridad(puro::Resultado<std::string, nucleo::ErrorSqlite> r) {
  using Estado = Integridad::Estado;
  if (r) {
    std::string informe = std::move(r).valor();
    const Estado estado = informe == "ok" ? Estado::Sana : Estado::Danada;
    return Integridad{estado, std::move(informe), 0};
  }
  nucleo::ErrorSqlite e = std::move(r).error();
  // A log that holds less than its index names (cut under the running
  // program) is damage met, not a check that could not run.
  const bool danada = nucleo::es_codigo_de_dano(e.codigo) || nucleo::es_lectura_corta(e.codigo);
  return Integridad{danada ? Estado::Danada : Estado::SinRevisar, std::move(e.texto), e.codigo};
}

// --- Writing ---------------------------------------------------------------

ErrorArmadoPaquete error_io(ErrorSo e) { return {ErrorArmadoPaquete::Tipo::Io, "", std::move(e)}; }
ErrorArmadoPaquete error_mensaje(std::string m) { return {ErrorArmadoPaquete::Tipo::Mensaje, std::move(m), {}}; }

// Adds one complete entry (header, contents, padding) and leaves `salida` on a block boundary, so
// the next header can follow directly.
puro::Resultado<Nada, ErrorArmadoPaquete> agregar_entrada(int salida, std::string_view nombre, const Ruta& fuente,
                                                          const Ruta& temporal) {
  const Ruta copia = temporal / std::string(nombre);
  // Everything after this reads the copy, so writes to the live database cannot change the size or
  // the bytes being packed.
  auto copiada = copiar_base_en_linea(fuente, copia);
  if (!copiada) {
    ErrorArmadoPaquete e = error_mensaje(std::move(copiada.error().texto));
    // The SQLite code is kept beside the text, because error_mensaje leaves it at 0.
    e.codigo_sqlite = copiada.error().codigo;
    return falla(std::move(e));
  }
  struct stat st {};
  if (::stat(copia.c_str(), &st) != 0) return falla(error_io(del_errno()));
  const uint64_t tamano = static_cast<uint64_t>(st.st_size);
  // The size field holds 11 octal digits: a larger entry would make a
  // package that no reader could trust.
  const std::optional<Cabecera> cabecera = armar_cabecera(nombre, tamano, segundos_ahora());
  if (!cabecera)
    return falla(error_mensaje(std::string(nombre) +
                               " pesa 8 GiB o más y no entra en un paquete de respaldo (el límite del formato tar)"));
  if (!escribir_todo(salida, cabecera->data(), cabecera->size())) return falla(error_io(del_errno()));

  Descriptor entrada(::open(copia.c_str(), O_RDONLY | O_CLOEXEC));
  if (!entrada.abierto()) return falla(error_io(del_errno()));
  std::vector<unsigned char> bloque(1 << 16);
  uint64_t copiados = 0;
  for (;;) {
    const ssize_t n = leer_hasta(entrada.get(), bloque.data(), bloque.size());
    if (n < 0) return falla(error_io(del_errno()));
    if (n == 0) break;
    if (!escribir_todo(salida, bloque.data(), static_cast<std::size_t>(n))) return falla(error_io(del_errno()));
    copiados += static_cast<uint64_t>(n);
  }
  // The header with the size is already written by now. Any other number of bytes would shift the
  // entries after it, so the package is given up.
  if (copiados != tamano)
    return falla(error_io(ErrorSo::sin_codigo("la copia cambió de tamaño mientras se armaba el paquete")));
  // A 1000-byte entry leaves a remainder of 488 and gets 24 zeros; an exact multiple of 512 gets
  // none.
  if (const uint64_t resto = tamano % kBloque; resto != 0) {
    const std::vector<unsigned char> ceros(kBloque - resto, 0);
    if (!escribir_todo(salida, ceros.data(), ceros.size())) return falla(error_io(del_errno()));
  }
  entrada.cerrar();
  std::error_code ec;
  // Removing each copy as soon as it is packed means the temporary folder holds one at a time. A
  // failure here is ignored, since the folder is removed later anyway.
  std::filesystem::remove(copia, ec);
  return Nada{};
}

puro::Resultado<Nada, ErrorArmadoPaquete> armar_en(const Ruta& ruta_base, const Ruta& ruta_salida,
                                                   const Ruta& temporal) {
  Ruta kelp = kelpdb::ruta_kelpdb(ruta_base);
  struct stat st {};
  if (::stat(kelp.c_str(), &st) != 0) {
    // No kelp.db beside the database: pack a fresh one made here, so the
    // package is complete and nothing is created beside the live file.
    const Ruta vacia = temporal / "vacia";
    // The subfolder is needed because agregar_entrada puts its own copy at temporal/kelp.db, which
    // would otherwise be the same file as its source.
    std::error_code ec;
    std::filesystem::create_directories(vacia, ec);
    // The path names a pos.db only to place the new file: kelp.db is made in that same folder.
    auto nueva = kelpdb::asegurar_kelpdb(vacia / "pos.db");
    if (!nueva) return falla(error_mensaje(std::move(nueva).error()));
    // Closed before agregar_entrada opens the file again as the source of its copy.
    nueva->cerrar();
    kelp = vacia / "kelp.db";
  }
  Descriptor salida(::open(ruta_salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!salida.abierto()) return falla(error_io(del_errno()));
  PROBAR(agregar_entrada(salida.get(), kPos, ruta_base, temporal));
  PROBAR(agregar_entrada(salida.get(), kKelp, kelp, temporal));
  // Two zero blocks are the tar end mark; leer_entradas takes their absence for a cut file.
  const std::vector<unsigned char> fin(2 * kBloque, 0);
  if (!escribir_todo(salida.get(), fin.data(), fin.size())) return falla(error_io(del_errno()));
  // Success is reported only once the data has been flushed to the disk and the close has
  // succeeded, as some write errors show up only at these two steps.
  if (::fsync(salida.get()) != 0) return falla(error_io(del_errno()));
  if (!salida.cerrar()) return falla(error_io(del_errno()));
  return Nada{};
}

// --- Reading ---------------------------------------------------------------

ErrorLecturaPaquete error_lectura(ErrorLecturaPaquete::Tipo t, std::string detalle = {}) {
  return {t, std::move(detalle)};
}

// Takes its text from errno, so it must directly follow the call that failed.
ErrorLecturaPaquete no_se_leyo() { return error_lectura(ErrorLecturaPaquete::Tipo::NoSeLeyo, del_errno().descripcion); }

// True for an empty span as well.
bool todo_cero(std::span<const unsigned char> b) {
  return std::all_of(b.begin(), b.end(), [](unsigned char c) { return c == 0; });
}

// Runs after the first zero block and reads to the end of the file. More zeros of any length are
// accepted, while a single other byte makes the package Alterado.
puro::Resultado<Nada, ErrorLecturaPaquete> leer_fin(int fd) {
  unsigned char bloque[8192];
  for (;;) {
    const ssize_t n = leer_hasta(fd, bloque, sizeof bloque);
    if (n < 0) return falla(no_se_leyo());
    if (n == 0) return Nada{};
    if (!todo_cero({bloque, static_cast<std::size_t>(n)})) return falla(error_lectura(ErrorLecturaPaquete::Tipo::Alterado));
  }
}

// A write into `destino` that failed: told as every failure of the
// unpacking is, and kept apart, since the package itself is not at fault.
ErrorLecturaPaquete no_se_escribio(const Ruta& destino) {
  ErrorLecturaPaquete e = no_se_leyo();
  e.escritura = FallaDeEscritura{destino, del_errno()};
  return e;
}

// Copies exactly `tamano` bytes of the package into `destino`.
puro::Resultado<Nada, ErrorLecturaPaquete> extraer(int paquete, const Ruta& destino, uint64_t tamano) {
  Descriptor salida(::open(destino.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!salida.abierto()) return falla(no_se_escribio(destino));
  std::vector<unsigned char> bloque(1 << 16);
  uint64_t falta = tamano;
  while (falta > 0) {
    // Never asks for more than the entry still has, so the offset stops right at its last byte and
    // the padding is left for the caller to skip.
    const std::size_t pedir = static_cast<std::size_t>(std::min<uint64_t>(falta, bloque.size()));
    const ssize_t n = leer_hasta(paquete, bloque.data(), pedir);
    if (n < 0) return falla(no_se_leyo());
    if (!escribir_todo(salida.get(), bloque.data(), static_cast<std::size_t>(n))) return falla(no_se_escribio(destino));
    // Fewer bytes than asked means the package ended early. What did arrive is already in
    // `destino`; leer_paquete deletes it on any failure.
    if (static_cast<std::size_t>(n) < pedir) return falla(error_lectura(ErrorLecturaPaquete::Tipo::Cortado));
    falta -= static_cast<uint64_t>(n);
  }
  if (::fsync(salida.get()) != 0) return falla(no_se_escribio(destino));
  if (!salida.cerrar()) return falla(no_se_escribio(destino));
  return Nada{};
}

puro::Resultado<Nada, ErrorLecturaPaquete> leer_entradas(int fd, uint64_t largo, const Ruta& carpeta_destino,
                                                          std::optional<std::string_view> solo) {
  using T = ErrorLecturaPaquete::Tipo;
  // Names already accepted, used both to refuse duplicates and to tell at the end which database
  // is missing.
  std::vector<std::string> vistos;
  // Counts the bytes of whole blocks consumed and has to match the descriptor's offset at the top
  // of each turn.
  uint64_t pos = 0;
  Cabecera b;
  // Comparing first keeps the unsigned subtraction from wrapping. A tail shorter than a block ends
  // the loop and is reported as Cortado.
  while (largo >= pos && largo - pos >= kBloque) {
    const ssize_t n = leer_hasta(fd, b.data(), kBloque);
    if (n < 0) return falla(no_se_leyo());
    if (static_cast<std::size_t>(n) < kBloque) return falla(error_lectura(T::Cortado));
    // Must come before the checksum test, which an all-zero block would fail.
    if (todo_cero(b)) {
      PROBAR(leer_fin(fd));
      // Both names are required even with `solo`, because the entry that is read past is still
      // recorded in `vistos`.
      for (std::string_view nombre : {kPos, kKelp})
        if (std::find(vistos.begin(), vistos.end(), nombre) == vistos.end())
          return falla(error_lectura(T::Falta, std::string(nombre)));
      return Nada{};
    }
    if (!cabecera_valida(b)) return falla(error_lectura(T::Alterado));
    const auto* campo_nombre = reinterpret_cast<const char*>(b.data());
    // A name of exactly 100 bytes has no NUL after it, hence the bounded length.
    const std::string nombre = puro::utf8::reparar(std::string_view(campo_nombre, strnlen(campo_nombre, 100)));
    const unsigned char tipo = b[156];
    // A NUL type is the older tar way of marking a regular file.
    if (tipo != '0' && tipo != 0)
      return falla(error_lectura(T::NoEsArchivoComun, nombre + " (tipo " + escapar_tipo(tipo) + ")"));
    // In a ustar header these 155 bytes are a path prefix. A filled one would place the entry in
    // some folder, so the short name alone would not tell the whole path.
    if (std::memcmp(b.data() + 257, "ustar", 5) == 0 && !todo_cero(std::span(b).subspan(345, 155)))
      return falla(error_lectura(T::NoEsDelRespaldo, nombre));
    // Only two exact names get through, so the path joined for extraer is always directly inside
    // `carpeta_destino`.
    if (nombre != kPos && nombre != kKelp) return falla(error_lectura(T::NoEsDelRespaldo, nombre));
    if (std::find(vistos.begin(), vistos.end(), nombre) != vistos.end()) return falla(error_lectura(T::Repetido, nombre));
    const auto tamano = leer_octal(std::span(b).subspan(124, 12));
    if (!tamano) return falla(error_lectura(T::TamanoImposible));
    pos += kBloque;
    // Without this, adding 511 for the rounding below could wrap to a small number.
    if (*tamano > UINT64_MAX - (kBloque - 1)) return falla(error_lectura(T::TamanoImposible));
    // Rounds up to whole blocks: 1000 bytes take 1024, and 0 bytes take 0.
    const uint64_t ocupa = (*tamano + kBloque - 1) / kBloque * kBloque;
    // Checked before extraction, so an entry that claims more than the file holds writes nothing.
    // It also guards the lseek below, which would accept a position past the end without an error.
    if (ocupa > largo - pos) return falla(error_lectura(T::Cortado));
    const bool se_extrae = !solo || nombre == *solo;
    if (se_extrae) PROBAR(extraer(fd, carpeta_destino / nombre, *tamano));
    // Past the padding of what was copied, or past all of an entry read past.
    if (::lseek(fd, static_cast<off_t>(se_extrae ? ocupa - *tamano : ocupa), SEEK_CUR) < 0) return falla(no_se_leyo());
    vistos.push_back(nombre);
    pos += ocupa;
  }
  // The blocks ran out before any end mark.
  return falla(error_lectura(T::Cortado));
}

}  // namespace

std::string mostrar_error_paquete(const ErrorArmadoPaquete& e) {
  return e.tipo == ErrorArmadoPaquete::Tipo::Mensaje ? e.mensaje : e.io.descripcion;
}

std::string mostrar_error_lectura(const ErrorLecturaPaquete& e) {
  switch (e.tipo) {
    case ErrorLecturaPaquete::Tipo::Cortado: return "el archivo está cortado (no llegó entero)";
    case ErrorLecturaPaquete::Tipo::Alterado: return "una parte del archivo está alterada";
    case ErrorLecturaPaquete::Tipo::NoEsArchivoComun: return "trae algo que no es un archivo común (" + e.detalle + ")";
    case ErrorLecturaPaquete::Tipo::NoEsDelRespaldo: return "trae un archivo que no es de un respaldo (" + e.detalle + ")";
    case ErrorLecturaPaquete::Tipo::Repetido: return "trae " + e.detalle + " dos veces";
    case ErrorLecturaPaquete::Tipo::TamanoImposible: return "una parte del archivo dice un tamaño imposible";
    case ErrorLecturaPaquete::Tipo::Falta: return "le falta " + e.detalle;
    case ErrorLecturaPaquete::Tipo::NoSeLeyo: return "no se pudo leer: " + e.detalle;
  }
  return {};
}

std::optional<Cabecera> armar_cabecera(std::string_view nombre, uint64_t tamano, uint64_t mtime) {
  // The limit is 2^33, which equals 8^11: the first value that needs a twelfth octal digit.
  if (tamano >= kTamanoMaximo) return std::nullopt;
  // Starts zeroed, which supplies the NUL after each text and number and leaves the unused fields
  // empty.
  Cabecera c{};
  poner_texto(c, 0, nombre.substr(0, 100));
  poner_texto(c, 100, "0000644");
  poner_texto(c, 108, "0000000");
  poner_texto(c, 116, "0000000");
  poner_octal(c, 124, 11, tamano);
  // A time too large for the field is capped at its highest value instead of failing, unlike the
  // size.
  poner_octal(c, 136, 11, std::min<uint64_t>(mtime, kTamanoMaximo - 1));
  // The checksum is defined with its own field counted as eight blanks, so they must be in place
  // before the sum and the real digits written after it.
  poner_texto(c, 148, "        ");
  c[156] = '0';
  poner_texto(c, 257, "ustar");
  poner_texto(c, 263, "00");
  uint32_t suma = 0;
  for (unsigned char b : c) suma += b;
  // Six digits are enough: 512 bytes of 255 add up to 130560, which is 377000 in octal. A NUL and
  // a blank then fill the rest of the field.
  poner_octal(c, 148, 6, suma);
  c[154] = 0;
  c[155] = ' ';
  return c;
}

bool cabecera_valida(std::span<const unsigned char, 512> bloque) {
  const auto declarada = leer_octal(bloque.subspan(148, 8));
  if (!declarada) return false;
  uint64_t sin_signo = 0;
  int64_t con_signo = 0;
  for (std::size_t i = 0; i < kBloque; ++i) {
    const unsigned char b = (i >= 148 && i < 156) ? ' ' : bloque[i];
    sin_signo += b;
    // Some old tar programs summed signed chars. The two sums differ only when a byte is above
    // 0x7F, for instance in an accented name.
    con_signo += static_cast<signed char>(b);
  }
  return *declarada == sin_signo || (con_signo >= 0 && *declarada == static_cast<uint64_t>(con_signo));
}

puro::Resultado<Nada, ErrorArmadoPaquete> armar_paquete(const Ruta& ruta_base, const Ruta& ruta_salida) {
  auto temporal = crear_carpeta_temporal("velmo-paquete");
  if (!temporal) return falla(error_io(std::move(temporal).error()));
  // `temporal` lives until armar_en has returned, and then takes the copies with it whether or not
  // the packing worked.
  return armar_en(ruta_base, ruta_salida, temporal->ruta());
}

puro::Resultado<Nada, ErrorLecturaPaquete> leer_paquete(const Ruta& ruta_paquete, const Ruta& carpeta_destino,
                                                        std::optional<std::string_view> solo) {
  // The lambda gathers every early return into `r`, so the cleanup below is written once and runs
  // after the descriptor is closed.
  auto r = [&]() -> puro::Resultado<Nada, ErrorLecturaPaquete> {
    Descriptor fd(::open(ruta_paquete.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.abierto()) return falla(no_se_leyo());
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return falla(no_se_leyo());
    return leer_entradas(fd.get(), static_cast<uint64_t>(st.st_size), carpeta_destino, solo);
  }();
  if (!r) {
    std::error_code ec;
    // Both names are removed, even files that were there before the call, so `carpeta_destino`
    // must not hold a pos.db or kelp.db worth keeping.
    for (std::string_view nombre : {kPos, kKelp}) std::filesystem::remove(carpeta_destino / nombre, ec);
  }
  return r;
}

std::optional<FallaDeVerificacion> verificar_paquete(const Ruta& ruta_paquete) {
  auto temporal = crear_carpeta_temporal("velmo-verificar");
  if (!temporal) {
    std::error_code ec;
    // Without a folder nothing was learned about the package, so this is told as a write failure
    // and not as damage.
    return FallaDeVerificacion{temporal.error().descripcion, false,
                               FallaDeEscritura{std::filesystem::temp_directory_path(ec), temporal.error()}};
  }
  // This local hides the falla function within the body, so failures here are assigned to it
  // directly.
  std::optional<FallaDeVerificacion> falla;
  if (auto leido = leer_paquete(ruta_paquete, temporal->ruta()); !leido) {
    falla = FallaDeVerificacion{mostrar_error_lectura(leido.error()), false, leido.error().escritura};
  } else {
    for (std::string_view nombre : {kPos, kKelp}) {
      auto informe = integridad_de_copia(temporal->ruta() / nombre);
      if (!informe) {
        // The check could not be completed, so `danada` keeps its default of false; it is set only
        // for a report other than "ok".
        falla = FallaDeVerificacion{std::move(informe).error().texto};
        break;
      }
      if (*informe != "ok") {
        falla = FallaDeVerificacion{"El backup " + ruta_paquete.string() + " NO pasó integrity_check: " + *informe +
                                        " (" + std::string(nombre) + ")",
                                    true};
        break;
      }
    }
  }
  return falla;
}

std::optional<std::string> verificar_respaldo(const Ruta& ruta_paquete) {
  auto falla = verificar_paquete(ruta_paquete);
  if (!falla) return std::nullopt;
  return std::move(falla->motivo);
}

std::optional<std::string> verificar_copia_de_los_datos(const Ruta& ruta_paquete) {
  auto falla = verificar_paquete(ruta_paquete);
  if (!falla) return std::nullopt;
  // A package that could not be unpacked, or a check that ended in an error, is not noted here.
  if (falla->danada) nucleo::anotar_dano_visto();
  return std::move(falla->motivo);
}

Integridad comprobar_integridad(const Ruta& ruta_base) {
  return como_integridad(integridad(abrir_sqlite(ruta_base.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX)));
}

Integridad comprobar_integridad_sin_escribir(const Ruta& ruta_base) {
  // Same flags as comprobar_integridad; the VFS named here is what keeps SQLite from writing
  // beside the file.
  return como_integridad(integridad(
      abrir_sqlite(ruta_base.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nucleo::nombre_vfs_solo_lectura())));
}

Integridad comprobar_integridad_de_copia(const Ruta& ruta_copia) {
  return como_integridad(integridad_de_copia(ruta_copia));
}

// The connection is moved in and given up to the check; an error passed instead of one is
// classified like any other.
Integridad comprobar_integridad_en(puro::Resultado<nucleo::Conexion, nucleo::ErrorSqlite> conexion) {
  return como_integridad(integridad(std::move(conexion)));
}

bool parece_paquete(const Ruta& ruta) {
  Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.abierto()) return false;
  Cabecera b;
  // A file shorter than one block is never a package.
  if (leer_hasta(fd.get(), b.data(), kBloque) != static_cast<ssize_t>(kBloque)) return false;
  // Either sign is enough, so a package with a damaged header is still recognised and leer_paquete
  // can then say what is wrong with it.
  return std::memcmp(b.data() + 257, "ustar", 5) == 0 || cabecera_valida(b);
}

puro::Resultado<Nada, nucleo::ErrorSqlite> copiar_base_en_linea(const Ruta& origen, const Ruta& destino) {
  // NOMUTEX drops SQLite's own locking of the connection, which is fine because each one stays
  // within this call and its thread.
  constexpr int kEscritura = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  {
    // Without the create flag: a missing live database is an error, never
    // an empty new file beside the data.
    nucleo::Conexion fuente = PROBAR(abrir_sqlite(origen.string(), kEscritura));
    sqlite3_busy_timeout(fuente.db(), 5000);
    nucleo::Conexion copia = PROBAR(abrir_sqlite(destino.string(), kEscritura | SQLITE_OPEN_CREATE));
    sqlite3_backup* b = sqlite3_backup_init(copia.db(), "main", fuente.db(), "main");
    // SQLite leaves the error of a failed init in the destination connection, not in the source.
    if (b == nullptr) return falla(nucleo::leer_error_sqlite(copia.db(), sqlite3_errcode(copia.db())));
    int rc = SQLITE_OK;
    bool completa = false;
    for (int paso = 0; paso < 300; ++paso) {
      // -1 asks for all remaining pages in one step, so the copy normally finishes on the first
      // turn; the others are for a busy or locked database.
      rc = sqlite3_backup_step(b, -1);
      if (rc == SQLITE_DONE) {
        completa = true;
        break;
      }
      if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        // 300 waits of 100 ms add up to the 30 s named in the message below.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      if (rc != SQLITE_OK) break;
    }
    // Needed on success and failure alike, and before the connections close at the end of the
    // scope.
    sqlite3_backup_finish(b);
    if (!completa) {
      if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return falla(nucleo::ErrorSqlite{SQLITE_BUSY, origen.string() + " siguió ocupada 30 s"});
      return falla(nucleo::leer_error_sqlite(copia.db(), rc));
    }
  }
  // The copy is opened again after the scope has closed both connections. A WAL source hands its
  // journal mode on to the copy; switching to DELETE leaves the whole database in the one file
  // that agregar_entrada packs, with nothing in a -wal.
  nucleo::Conexion copia = PROBAR(abrir_sqlite(destino.string(), kEscritura | SQLITE_OPEN_CREATE));
  PROBAR(copia.ejecutar_lote("PRAGMA journal_mode = DELETE;"));
  return Nada{};
}

caja::configuracion::Empaquetado empaquetado_de_respaldos() {
  using caja::configuracion::FallaDePaquete;
  // Translates the packing result for the backups' own types: no value means success, Io becomes
  // Archivo with the system error, and the rest keeps its message.
  return {[](const Ruta& ruta_bd, const Ruta& destino) -> std::optional<FallaDePaquete> {
            auto r = armar_paquete(ruta_bd, destino);
            if (r) return std::nullopt;
            const ErrorArmadoPaquete& e = r.error();
            if (e.tipo == ErrorArmadoPaquete::Tipo::Io) return FallaDePaquete{FallaDePaquete::Tipo::Archivo, "", e.io};
            return FallaDePaquete{FallaDePaquete::Tipo::Mensaje, e.mensaje, {}};
          },
          [](const Ruta& paquete) { return verificar_copia_de_los_datos(paquete); }};
}

CarpetaTemporal::~CarpetaTemporal() {
  // A moved-from object has an empty path and owns no folder, so only the last holder deletes.
  if (ruta_.empty()) return;
  // Removed while still marked: no sweeper meets it half deleted.
  std::error_code ec;
  // `marca_` is destroyed after this body, which keeps the mark in place during the removal. The
  // error is dropped because a destructor must not throw.
  std::filesystem::remove_all(ruta_, ec);
}

puro::Resultado<CarpetaTemporal, ErrorSo> crear_carpeta_temporal(RaizTemporal raiz) {
  std::error_code ec;
  const Ruta sistema = std::filesystem::temp_directory_path(ec);
  if (ec) return falla(ErrorSo::de_errno(ec.value()));
  for (int intento = 0; intento < 100; ++intento) {
    unsigned char bytes[kBytesDeCarpeta];
    if (!plataforma::azar::llenar(bytes))
      return falla(ErrorSo::sin_codigo("el sistema operativo no dio bytes aleatorios"));
    Ruta carpeta = sistema / (std::string(raiz.texto()) + "-" + azar::a_hex(bytes));
    auto marca = plataforma::en_uso::crear_carpeta(carpeta.string());
    if (marca) return CarpetaTemporal(std::move(carpeta), std::move(marca).valor());
    // Only a name already taken is worth another draw; any other error, such as a folder without
    // write permission, ends the attempt at once.
    if (!marca.error().ya_existe) return falla(std::move(marca).error());
  }
  return falla(ErrorSo::sin_codigo("no hay un nombre libre en el temporal"));
}

bool es_carpeta_temporal(std::string_view nombre) {
  // The stems contain a dash themselves, so the split is at the last one:
  // "velmo-paquete-00112233445566ff" gives "velmo-paquete" and 16 digits.
  const std::size_t guion = nombre.rfind('-');
  return guion != std::string_view::npos &&
         std::find(kRaicesTemporales.begin(), kRaicesTemporales.end(), nombre.substr(0, guion)) !=
             kRaicesTemporales.end() &&
         azar::es_hex_de(nombre.substr(guion + 1), kBytesDeCarpeta);
}

}  // namespace acceso::paquete
