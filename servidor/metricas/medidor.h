// The response meter: one CSV row per answer in a file per day, in the
// folder "metricas" of this computer's host folder, so that the owner can see
// after a busy day which screens and routes were slow. Measuring never slows
// or changes an answer: a row waits at most 50 ms for the meter, is dropped
// (and counted) otherwise, and any failure only loses the row.
#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "puro/tiempo.h"

namespace servidor::metricas {

inline constexpr std::string_view kCabecera =
    "hora,metodo,ruta,lado,ms,codigo,aparato,espera_ms,escritura_ms,descartadas\n";
inline constexpr std::string_view kMarcaLleno = ",,Límite diario alcanzado,otro,,,,,,\n";
inline constexpr std::uint64_t kTopeArchivo = 67108864;
inline constexpr std::chrono::milliseconds kEsperaMaxima{50};

// The meter's lock: a mutex that spins a little before a waiter is put to
// sleep (a row holds it for a few microseconds, and a sleeper would come back
// much later than that), with a wait bounded by a monotonic deadline.
class CandadoMedidor {
 public:
  CandadoMedidor();
  ~CandadoMedidor();
  CandadoMedidor(const CandadoMedidor&) = delete;
  CandadoMedidor& operator=(const CandadoMedidor&) = delete;

  void lock();
  bool try_lock();
  bool try_lock_until(std::chrono::steady_clock::time_point limite);
  void unlock();

 private:
  pthread_mutex_t m_;
};

class MedidorRespuesta {
 public:
  // The keys of the device tag are drawn at random: they change with every
  // start of the process and are never written anywhere.
  explicit MedidorRespuesta(std::filesystem::path carpeta);
  MedidorRespuesta(std::filesystem::path carpeta, std::array<std::uint64_t, 2> clave_aparato);
  ~MedidorRespuesta();
  MedidorRespuesta(const MedidorRespuesta&) = delete;
  MedidorRespuesta& operator=(const MedidorRespuesta&) = delete;

  const std::filesystem::path carpeta;  // the host folder
  const std::array<std::uint64_t, 2> clave_aparato;

  // Held while rows are written (by the row whose thread writes them), and
  // by the metrics download while it packs the files. The fields below it
  // are read and written only while holding it.
  CandadoMedidor candado;
  std::string ultima_escritura;  // the next row's "escritura_ms"; empty at first
  std::optional<std::filesystem::path> archivo_actual;
  std::optional<std::filesystem::path> archivo_lleno;
  std::uint64_t bytes_escritos = 0;

  // Rows dropped because the meter was busy, since the last written row.
  std::atomic<std::uint64_t> descartadas{0};

  // The rows waiting for their turn, in the order they came (medidor.cc).
  struct Turnos;
  const std::unique_ptr<Turnos> turnos;
};

// Records one answer: `inicio` is the request's start (the "ms" column runs
// to this call), `ip` the client address as text. Never fails towards the
// caller. Returns once the row is in the file, lost or dropped. Blocking (it
// may wait, and it writes a file): call it on the pool for blocking work.
void registrar_respuesta(MedidorRespuesta& medidor, std::chrono::steady_clock::time_point inicio,
                         std::string_view metodo, std::string_view etiqueta, std::uint16_t estado,
                         std::string_view ip);

// The same, without waiting for the row: `hecha` runs once the row is in the
// file, lost or dropped, on this thread or on the thread that writes it. Rows
// that come while another thread writes wait together, and go into the file
// in one open-append-close, in the order they came; a row takes the meter
// when the writing thread takes it in, and one not taken in within 50 ms is
// dropped and counted. Every row of one write carries, as its
// "escritura_ms", the time of the write before. When it finds the meter
// free, this thread writes its row and the others waiting before it returns
// (and goes on while it finds more); when another writer holds it, that one
// takes the row in; when another holder has it, one thread waits for the
// meter for the waiting rows, this one if none does yet. Call it on the pool
// for blocking work too. The call holds the meter until it returns: after
// telling `hecha` it may go on writing the rows that came meanwhile, and by
// then the row's owner may have let the meter go (at the end of the process
// the last answer lets the server's state go, and its meter with it).
void registrar_respuesta(std::shared_ptr<MedidorRespuesta> medidor, std::chrono::steady_clock::time_point inicio,
                         std::string_view metodo, std::string_view etiqueta, std::uint16_t estado,
                         std::string_view ip, std::function<void()> hecha);

// How many rows wait for their turn at this moment.
std::size_t filas_en_espera(MedidorRespuesta& medidor);

// The screen a route label belongs to: "mozo", "caja", "cliente", "cocina",
// "admin", or "otro" when no known prefix starts it.
std::string_view lado_de_ruta(std::string_view etiqueta);

// The daily files of `carpeta` dated from 13 days before `hoy` up to `hoy`,
// sorted by path (so by date). Folders, links and other names are left
// alone; with `borrar_viejos`, files dated earlier are deleted (a failed
// deletion is ignored). A folder that cannot be read gives none.
std::vector<std::filesystem::path> archivos_diarios(const std::filesystem::path& carpeta, puro::tiempo::Fecha hoy,
                                                    bool borrar_viejos);

// "%Y-%m-%dT%H:%M:%S.mmm+hh:mm" of a Paraguay wall time and its offset.
std::string formatear_hora(const puro::tiempo::HoraParaguay& hora);

// Microseconds as milliseconds with exactly three decimals, truncated:
// 1234567 gives "1234.567", 5 gives "0.005".
std::string milisegundos(std::chrono::microseconds duracion);

// The name of the day's file: "respuesta-YYYY-MM-DD.csv".
std::string nombre_de_archivo(puro::tiempo::Fecha fecha);

}  // namespace servidor::metricas
