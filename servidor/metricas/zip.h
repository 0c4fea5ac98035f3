// The ZIP files the server writes: the classic format (no ZIP64, no
// encryption, no comments, no extra fields), every entry deflated at the
// fastest level with its sizes and CRC in its local header, so that every
// standard reader opens the file. Its header values are ours, written byte
// for byte, rather than whatever a general library would choose.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "puro/resultado.h"
#include "puro/tiempo.h"

namespace servidor::metricas {

// The DOS time and date of a UTC instant, in Paraguay's wall time: time
// hour*2048 + minute*32 + second/2, date (year-1980)*512 + month*32 + day,
// years clamped to 1980..2107.
struct HoraDos {
  std::uint16_t hora = 0;
  std::uint16_t fecha = 0;
};
HoraDos hora_dos(const puro::tiempo::FechaHora& utc);

// CRC-32 of ISO 3309 (0 for no bytes).
std::uint32_t crc32_zip(std::string_view bytes);

// The bytes compressed as raw deflate (RFC 1951, no wrapper) at level 1.
puro::Resultado<std::string, std::string> desinflar(std::string_view bytes);

class EscritorZip {
 public:
  // Creates the file, or empties it when it exists.
  static puro::Resultado<EscritorZip, std::string> crear(const std::filesystem::path& ruta);

  EscritorZip(EscritorZip&& otro) noexcept;
  EscritorZip& operator=(EscritorZip&&) = delete;
  ~EscritorZip();

  // One entry. REQUIRES: a name shorter than 64 KiB and fewer than 65,535
  // entries in all (the archives here hold a handful of files). An entry
  // or an archive of 4 GiB or more fails with "el ZIP pasa de 4 GiB".
  puro::ResultadoNada<std::string> agregar(std::string_view nombre, std::string_view bytes,
                                           const puro::tiempo::FechaHora& hora_utc);
  // The central directory and the end record, then the file is flushed and
  // closed. Nothing may be added afterwards.
  puro::ResultadoNada<std::string> cerrar();

 private:
  explicit EscritorZip(int fd) : fd_(fd) {}
  puro::ResultadoNada<std::string> escribir(std::string_view bytes);
  puro::ResultadoNada<std::string> vaciar_bufer();

  int fd_ = -1;
  std::string bufer_;       // at most kBufer bytes wait here
  std::string directorio_;  // the central directory, written at the end
  std::uint16_t entradas_ = 0;
  std::uint64_t desplazamiento_ = 0;
};

}  // namespace servidor::metricas
