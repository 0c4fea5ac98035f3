// The print workers: one thread per printer device key that prints its
// queued jobs one at a time in id order. A worker holds the device's jobs
// while the printer waits for a person (paper, cover) and looks at it every
// 3 s, releases them when it is ready, claims, renders and encodes a job
// once, sends it up to three times, follows a network printer that moved
// to another address (by its MAC) and records what became of the job.
//
// Wake-ups are marks, not messages: lanzar_trabajadores marks every device
// with work and starts a worker where none runs; a worker clears its mark
// at the top of each pass and ends only when no mark came meanwhile, so a
// job committed at any moment is seen by a running worker or a new one.
//
// Locks, always in this order: the data lock (shared, from the claim of a
// job to its recorded outcome), then the workers' registry; a device's send
// lock is taken under the data lock, never under the registry.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caja/cola/impresoras.h"
#include "transversal/impresora/diseno.h"
#include "transversal/impresora/valor.h"

namespace caja::cola {

using transversal::impresora::ValorJson;
using Carpeta = std::optional<std::string>;

// Starts a worker for every device with pendiente or held jobs that has
// none running (rows without a device start none). `carpeta_de_trabajos`
// is the folder of the background jobs' marker files (ARNES_BARRERA); each
// worker writes one named "cola_impresion._trabajador" while it runs.
// Failures are logged. Call it after committing the jobs.
void lanzar_trabajadores(const std::filesystem::path& ruta_bd, const Carpeta& carpeta_de_trabajos);

// The loop of the device's worker; returns when the worker ends.
void trabajador(const std::string& dispositivo, const std::filesystem::path& ruta_bd, const Carpeta& carpeta);

// Whether every worker started has ended within the limit.
bool esperar_trabajadores(std::chrono::milliseconds limite);

// The send lock of the description's device (created on first use, never
// removed): held around one status query or one send.
std::shared_ptr<std::mutex> cerrojo_de_dispositivo(const ValorJson& descripcion);

// The destination's printer read afresh as a description; `en_uso` when it
// has no row now.
Res<ValorJson> recargar_impresora(const std::filesystem::path& ruta_bd, std::string_view destino,
                                  const ValorJson& en_uso);

// The claimed row's lines for the printer; the renderer's error as
// Interno holding its message.
Res<std::vector<transversal::impresora::LineaTicket>> renderizar_trabajo(const nucleo::FilaPy& trabajo,
                                                                        const ValorJson& descripcion);

// Records the outcome of a job that is enviando; a job no longer enviando
// and a failure to write are logged, never answered.
void registrar_resultado(const std::filesystem::path& ruta_bd, int64_t id, std::string_view estado,
                         const std::string& motivo, int64_t intentos);

// No tipo, or tipo "red".
bool es_impresora_de_red(const ValorJson& descripcion);

// Learns the MAC of a network printer from the ARP table and stores it on
// the printers at its address that have none; none for an address of
// 127.x, without an ARP entry, or when it could not be stored (logged).
std::optional<std::string> aprender_mac(const std::filesystem::path& ruta_bd, const ValorJson& descripcion);

}  // namespace caja::cola
