// Printing again a ticket that did not come out, and the test page of a
// printer. A reprint is a new job with the same document and number,
// pointing back to the job it reprints, on the printer configured now; the
// old job's notice is settled in the same transaction, so a job is
// reprinted once. The test page waits for its worker's outcome.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "caja/cola/impresoras.h"
#include "caja/cola/trabajadores.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"

namespace caja::cola {

// The destination's name for the messages: for "caja" the printer's name
// when a non-empty text, else "Caja"; for a station the printer's name,
// else the station's (each when truthy), as str() writes it, else
// "Estación" (also without a row).
std::string nombre_del_destino(const ImpresoraConfigurada* impresora, std::string_view destino);

// Queues the reprint, wakes the workers and answers {id_trabajo,
// reimpresion_de, estado "pendiente"}. Valor "El trabajo de impresión {id}
// no existe"; "{name} no tiene impresora configurada"; "Ese ticket ya se
// reimprimió o no hace falta reimprimirlo" for a job that is not "fallo" or
// "desconocido", or already settled.
Res<nucleo::ValorRespuesta> reimprimir_trabajo(const std::filesystem::path& ruta_bd, const Carpeta& carpeta_de_trabajos,
                                               int64_t id_trabajo);

// Queues a test page for the destination, wakes the workers and polls the
// job every 50 ms until it is no longer "pendiente" or "enviando", or 15 s
// passed: {id_trabajo, estado, motivo, mensaje}. Valor "Esa estación no
// existe" without a printer row; "{name} no tiene impresora configurada:
// guardá la conexión antes de probar" when it cannot print.
Res<nucleo::ValorRespuesta> imprimir_prueba(const std::filesystem::path& ruta_bd, const Carpeta& carpeta_de_trabajos,
                                            std::string_view destino);

}  // namespace caja::cola

namespace caja::db {

// The new job's id; nothing stays of a failed reprint.
cola::Res<int64_t> encolar_reimpresion(const std::filesystem::path& ruta_bd, int64_t id_trabajo);

// The test job's id, committed.
cola::Res<int64_t> encolar_prueba(const std::filesystem::path& ruta_bd, std::string_view destino);

// The job's row, none when there is no such job.
cola::Res<std::optional<nucleo::FilaPy>> leer_trabajo_impresion(const std::filesystem::path& ruta_bd,
                                                                int64_t id_trabajo);

}  // namespace caja::db
