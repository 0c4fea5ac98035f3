/*
 * Builds a ZIP archive in one forward pass, never seeking back. agregar compresses an entry whole
 * in memory, so its sizes and CRC are known before its local header goes out, and it keeps the
 * matching directory record in directorio_. cerrar must come last: it writes those records and the
 * end record, without which the file has no directory. Output passes through an 8 KiB buffer,
 * while desplazamiento_ counts the entries' bytes and so gives each one's offset.
 */
#include "servidor/metricas/zip.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "plataforma/errores_so.h"

namespace servidor::metricas {
namespace {

constexpr std::size_t kBufer = 8192;
constexpr std::uint64_t kCuatroGiB = std::uint64_t{1} << 32;
constexpr std::string_view kDemasiadoGrande = "el ZIP pasa de 4 GiB";

void poner16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}

void poner32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Call it straight after the failing call, before anything else can change errno.
std::string error_de_errno() { return plataforma::errores_so::texto_de_errno(errno); }

// Offsets 4 to 29 of the local header, which the central directory repeats.
std::string campos_comunes(std::uint16_t banderas, HoraDos hora, std::uint32_t crc, std::uint32_t comprimido,
                           std::uint32_t original, std::uint16_t largo_nombre) {
  std::string s;
  poner16(s, 20);  // version needed
  poner16(s, banderas);
  poner16(s, 8);  // deflate
  poner16(s, hora.hora);
  poner16(s, hora.fecha);
  poner32(s, crc);
  poner32(s, comprimido);
  poner32(s, original);
  poner16(s, largo_nombre);
  poner16(s, 0);  // extra length
  return s;
}

}  // namespace

HoraDos hora_dos(const puro::tiempo::FechaHora& utc) {
  const std::int64_t segundos = puro::tiempo::segundos_desde_epoca(utc) + puro::tiempo::desfase_paraguay(utc);
  auto local = puro::tiempo::fecha_hora_de_segundos(segundos, 0);
  if (!local) return segundos < 0 ? HoraDos{0, 33} : HoraDos{0xBF7D, 0xFF9F};  // 1980-01-01 00:00:00, 2107-12-31 23:59:58
  // The year is stored in seven bits counted from 1980. Clamping changes only the year: 1975-06-03
  // becomes 1980-06-03.
  const int anio = std::clamp<int>(local->fecha.anio, 1980, 2107);
  HoraDos h;
  // Seconds are halved to fit five bits, so odd ones round down: 12:34:57 gives 12 * 2048 + 34 *
  // 32 + 28 = 25692. For the date, 2026-05-20 gives 46 * 512 + 5 * 32 + 20 = 23732.
  h.hora = static_cast<std::uint16_t>(local->segundos / 3600 * 2048 + local->segundos / 60 % 60 * 32 +
                                      local->segundos % 60 / 2);
  h.fecha = static_cast<std::uint16_t>((anio - 1980) * 512 + local->fecha.mes * 32 + local->fecha.dia);
  return h;
}

std::uint32_t crc32_zip(std::string_view bytes) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  while (!bytes.empty()) {
    // zlib takes the length as a uInt, so long input goes in pieces of at most 1 GiB, each
    // continuing the CRC of the one before. Empty input gives 0.
    const uInt trozo = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
    crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), trozo);
    bytes.remove_prefix(trozo);
  }
  return static_cast<std::uint32_t>(crc);
}

// Despite its name this compresses, at zlib's fastest level. Empty input still yields a short,
// valid stream, since the loop runs until Z_STREAM_END.
puro::Resultado<std::string, std::string> desinflar(std::string_view bytes) {
  z_stream z{};
  // windowBits -15: a raw stream, with neither the zlib nor the gzip wrapper.
  if (::deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return puro::falla(std::string("deflate: no se pudo iniciar"));
  std::string salida(::deflateBound(&z, static_cast<uLong>(std::min<std::size_t>(bytes.size(), 1u << 30))) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  std::size_t quedan = bytes.size();
  int r = Z_OK;
  while (r != Z_STREAM_END) {
    const uInt entra = static_cast<uInt>(std::min<std::size_t>(quedan, 1u << 30));
    z.avail_in = entra;
    // Leaves at least 64 KiB free on each turn: a 100-byte buffer grows to 65736. Resizing may
    // move the buffer, so next_out is worked out again from total_out; next_in is left to zlib,
    // which advances it itself.
    if (z.total_out + 65536 > salida.size()) salida.resize(salida.size() * 2 + 65536);
    z.next_out = reinterpret_cast<Bytef*>(salida.data() + z.total_out);
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(salida.size() - z.total_out, 1u << 30));
    // Z_FINISH is passed once all the remaining input fits in this turn, and stays so until the
    // stream ends, because quedan and entra then shrink together.
    r = ::deflate(&z, quedan == entra ? Z_FINISH : Z_NO_FLUSH);
    quedan -= entra - z.avail_in;
    // Z_BUF_ERROR only means that no progress was possible this time; the next turn offers more
    // room.
    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
      ::deflateEnd(&z);
      return puro::falla(std::string("deflate: falló la compresión"));
    }
  }
  salida.resize(z.total_out);
  ::deflateEnd(&z);
  return salida;
}

puro::Resultado<EscritorZip, std::string> EscritorZip::crear(const std::filesystem::path& ruta) {
  const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return puro::falla(error_de_errno());
  return EscritorZip(fd);
}

// Leaves -1 in the source, so that only the new object closes the descriptor and writes through
// the old one are refused.
EscritorZip::EscritorZip(EscritorZip&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      bufer_(std::move(o.bufer_)),
      directorio_(std::move(o.directorio_)),
      entradas_(o.entradas_),
      desplazamiento_(o.desplazamiento_) {}

// Closes without flushing: bytes still in bufer_ are lost unless cerrar ran first.
EscritorZip::~EscritorZip() {
  if (fd_ >= 0) ::close(fd_);
}

puro::ResultadoNada<std::string> EscritorZip::vaciar_bufer() {
  std::string_view quedan = bufer_;
  while (!quedan.empty()) {
    // write may take only part of the data, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    const ssize_t n = ::write(fd_, quedan.data(), quedan.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return puro::falla(n < 0 ? error_de_errno() : std::string("no se pudo escribir el ZIP"));
    quedan.remove_prefix(static_cast<std::size_t>(n));
  }
  bufer_.clear();
  return {};
}

puro::ResultadoNada<std::string> EscritorZip::escribir(std::string_view bytes) {
  if (fd_ < 0) return puro::falla(std::string("el ZIP ya está cerrado"));
  while (!bytes.empty()) {
    // With 8000 bytes waiting, a 500-byte write adds 192, flushes the full buffer and leaves 308
    // in it.
    const std::size_t cabe = std::min(kBufer - bufer_.size(), bytes.size());
    bufer_.append(bytes.substr(0, cabe));
    bytes.remove_prefix(cabe);
    if (bufer_.size() == kBufer) {
      if (auto r = vaciar_bufer(); !r) return r;
    }
  }
  return {};
}

puro::ResultadoNada<std::string> EscritorZip::agregar(std::string_view nombre, std::string_view bytes,
                                                      const puro::tiempo::FechaHora& hora_utc) {
  auto comprimido = desinflar(bytes);
  if (!comprimido) return puro::falla(std::move(comprimido).error());
  // The CRC covers the original bytes, not the compressed ones, as a reader checks it after
  // extraction.
  const std::uint32_t crc = crc32_zip(bytes);
  const HoraDos hora = hora_dos(hora_utc);
  if (comprimido->size() >= kCuatroGiB || bytes.size() >= kCuatroGiB)
    return puro::falla(std::string(kDemasiadoGrande));
  std::uint16_t banderas = 0;
  // Bit 11 declares the name to be UTF-8; it is set as soon as one byte falls outside ASCII.
  for (char c : nombre)
    if (static_cast<unsigned char>(c) >= 0x80) banderas = 0x0800;

  const std::string comunes = campos_comunes(banderas, hora, crc, static_cast<std::uint32_t>(comprimido->size()),
                                             static_cast<std::uint32_t>(bytes.size()),
                                             static_cast<std::uint16_t>(nombre.size()));
  std::string local;
  poner32(local, 0x04034B50);
  local += comunes;
  local += nombre;

  poner32(directorio_, 0x02014B50);
  poner16(directorio_, 20);  // version made by
  directorio_ += comunes;
  poner16(directorio_, 0);  // comment length
  poner16(directorio_, 0);  // disk number start
  poner16(directorio_, 0);  // internal attributes
  poner32(directorio_, 0);  // external attributes
  // This is the offset of the entry's local header, so it must be taken before desplazamiento_
  // advances. The first entry gets 0; with a 10-byte name and 100 compressed bytes, the next gets
  // 30 + 10 + 100 = 140.
  poner32(directorio_, static_cast<std::uint32_t>(desplazamiento_));
  directorio_ += nombre;

  if (auto r = escribir(local); !r) return r;
  if (auto r = escribir(*comprimido); !r) return r;
  desplazamiento_ += local.size() + comprimido->size();
  if (desplazamiento_ >= kCuatroGiB) return puro::falla(std::string(kDemasiadoGrande));
  ++entradas_;
  return {};
}

puro::ResultadoNada<std::string> EscritorZip::cerrar() {
  // desplazamiento_ is not advanced here, so below it still says where the directory starts.
  if (auto r = escribir(directorio_); !r) return r;
  std::string fin;
  poner32(fin, 0x06054B50);
  poner16(fin, 0);  // this disk
  poner16(fin, 0);  // disk of the directory
  poner16(fin, entradas_);
  poner16(fin, entradas_);
  poner32(fin, static_cast<std::uint32_t>(directorio_.size()));
  poner32(fin, static_cast<std::uint32_t>(desplazamiento_));
  poner16(fin, 0);  // comment length
  if (auto r = escribir(fin); !r) return r;
  if (auto r = vaciar_bufer(); !r) return r;
  // fd_ is given up before closing, so the destructor won't close the same number again even if
  // close fails. That failure is reported, because a write error may surface only then.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return puro::falla(error_de_errno());
  return {};
}

}  // namespace servidor::metricas
