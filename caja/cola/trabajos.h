// Putting a document into the print queue (a row of trabajos_impresion)
// on the caller's connection, and the small rules the queue's store and
// workers share: the current cash shift, the motivo of a held job, and the
// seconds of a stored time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "caja/cola/impresoras.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"

namespace caja::cola {

// The shift a job counts under: none (NULL), a given one, or the current
// shift of turno_actual (NULL when there is none).
struct TurnoNinguno {};
struct TurnoDado {
  int64_t id;
};
struct TurnoActual {};
using TurnoDelTrabajo = std::variant<TurnoNinguno, TurnoDado, TurnoActual>;

struct NuevoTrabajo {
  std::string tipo;     // 'comanda', 'cobro', 'cierre', 'prueba' or 'cuenta'
  std::string destino;  // "caja" or "estacion:{id}"
  nucleo::ValorRespuesta datos;  // the document, a dict
  nucleo::ValorSql id_pedido;    // stored as given
  std::optional<std::string> fecha_local;  // "%Y-%m-%d"; today in Paraguay when absent
  std::optional<int64_t> numero;
  std::optional<int64_t> reimpresion_de;
  TurnoDelTrabajo turno = TurnoNinguno{};
};

// Inserts the job pendiente with the printer's device key, inside the
// caller's write transaction (begun when not yet open); commits nothing
// and wakes no worker. The new job's id.
Res<int64_t> encolar_trabajo(nucleo::ConexionBd& sesion, const ImpresoraConfigurada& impresora,
                             const NuevoTrabajo& trabajo);

// The newest shift of an 'efectivo' account that no older such shift
// overlaps (open, or closed after it opened), open or not; none without.
Res<std::optional<int64_t>> turno_actual(nucleo::ConexionBd& sesion);

// "{problems} — sale {sola|solo} {when}": sola for 'cuenta' and 'comanda';
// "al cerrar la tapa" or "al cargar el rollo" for those single problems,
// else "cuando la impresora vuelva".
std::string motivo_de_retencion(std::string_view tipo, const std::vector<std::string>& problemas);

// Seconds since 1970 (UTC) of the first 19 characters read as
// "%Y-%m-%d %H:%M:%S"; Valor "time data '{}' does not match format ({})"
// when they do not read.
Res<int64_t> segundos_de_creado_en(std::string_view texto);

// The cash desk's clock in whole seconds since 1970, 0 before it.
int64_t ahora_en_segundos();

// Today's date in Paraguay, "%Y-%m-%d".
Res<std::string> hoy_texto();

// Marks a job that ended "fallo" or "desconocido" and is not yet settled
// as settled (its notice goes), inside the caller's write transaction
// (begun when not yet open); whether it changed.
Res<bool> resolver_aviso(nucleo::ConexionBd& sesion, int64_t id_trabajo);

// "%d/%m/%Y %H:%M", the time printed on the documents.
std::string dia_y_hora(const puro::tiempo::FechaHora& t);

}  // namespace caja::cola
