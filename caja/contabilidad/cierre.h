// Closing a cash shift: the one rounding rule every amount of a closing goes
// through, the rows and incident summaries of its document, which cancelled
// lines a closing lists, the frozen document itself, the closing in one
// write transaction with its follow-ups, and reading closings back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "caja/py.h"
#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja::contabilidad {

// Every payment method text that is not one of the six the closing always
// lists (such as 'tarjeta', which the schema allows).
bool metodo_pago_desconocido(std::string_view metodo);

}  // namespace caja::contabilidad

namespace caja::contabilidad::cierre {

using Ruta = std::filesystem::path;
template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;
using py::NumeroExacto;

inline constexpr std::string_view METODOS_CONOCIDOS[] = {"efectivo", "debito",   "credito",
                                                         "transferencia", "pasarela", "otro"};

// --- Amounts and rows -------------------------------------------------------

// The number as its nearest double, written as Python's str() and rounded
// half away from zero from that text: an integer up to 2^53 comes out
// unchanged, 2.5 gives 3. A NaN or an infinity is Valor "Un monto del
// cierre de caja se sale de lo que el sistema puede representar: ...".
Res<puro::i128> monto_entero(const NumeroExacto& numero);
// The cell as a number (INTEGER, REAL; anything else 0) through the rule.
Res<puro::i128> monto_entero_de_celda(const nucleo::ValorSql& celda);
nucleo::ValorRespuesta valor_entero_grande(puro::i128 n);

// One incident of a closing: its amount and its detail Dict.
struct ItemIncidencia {
  puro::i128 monto = 0;
  nucleo::ValorRespuesta detalle;
};

// The row's cells as a Dict, every "monto" entry the row's amount (its
// first "monto" through the rule; 0 when missing).
Res<ItemIncidencia> fila_con_monto_entero(const nucleo::FilaPy& fila);
// {"cantidad", "monto" (the rounded sum), "detalle"}.
Res<nucleo::ValorRespuesta> resumen_de_incidencia(const std::vector<ItemIncidencia>& items);
// {"usuario": the user column's cell, "rol": the role column's cell}.
nucleo::ValorRespuesta persona_y_rol(const nucleo::FilaPy& fila, std::string_view usuario, std::string_view rol);

// Every payment line of pagos_venta, and a sale without any as one line of
// its own metodo_pago ('efectivo' when null) for its total.
extern const std::string_view LINEAS_DE_PAGO;

// Takes the first entry named `nombre` out of the row (Null when none).
nucleo::ValorSql sacar_de_fila(nucleo::FilaPy& fila, std::string_view nombre);

// The columns a closing's order-line queries place after s.mesa so that
// caja::db::poner_titulo_a_sesion can title the session.
extern const std::string_view COLUMNAS_DE_TITULO;

// --- Cancellations ----------------------------------------------------------

// Lines cancelled while the shift was open (those cancelled before the
// shift columns existed belong to the shift of their session).
extern const std::string_view EN_EL_TURNO;
// Lines cancelled while no shift was open, given to the first shift created
// after the cancellation.
extern const std::string_view FUERA_DE_TURNO;

// The cancelled lines under the placement (one of the two above), ascending
// by line id, each with its list value as amount.
Res<std::vector<ItemIncidencia>> anulaciones_del_turno(const nucleo::Conexion& conexion, std::string_view ubicacion,
                                                       int64_t id_turno);

// The stripped text after the last "CANCELADO: " of a TEXT cell, when not
// empty.
std::optional<std::string> motivo_tras_cancelado(const nucleo::ValorSql& celda);

struct EstadisticaAnulacion {
  int64_t id_usuario = 0;
  int64_t canceladas = 0;
  int64_t base = 0;
  bool con_tasa = false;
  double tasa = 0.0;  // read only when con_tasa
  friend bool operator==(const EstadisticaAnulacion&, const EstadisticaAnulacion&) = default;
};

// One record per user with lines or cancellations in the shift, ascending
// by id. Cashiers and admins are measured against all the shift's lines,
// everybody else against the lines of their own sessions, and only when
// every one of their cancellations was of their own sessions.
Res<std::vector<EstadisticaAnulacion>> estadisticas_de_anulacion(const nucleo::Conexion& conexion, int64_t id_turno);

// --- The document -------------------------------------------------------------

// The cash count of a closing, every amount already through the rule.
struct ArqueoCierre {
  std::string estado;  // "faltante", "exacto" or "sobrante"
  puro::i128 fondo_inicial = 0;
  puro::i128 cobros_efectivo = 0;
  puro::i128 propinas = 0;
  puro::i128 ingresos = 0;
  puro::i128 retiros = 0;
  puro::i128 gastos = 0;
  puro::i128 reembolsos = 0;
  puro::i128 efectivo_esperado = 0;
  puro::i128 contado = 0;
  puro::i128 diferencia = 0;
};

// The frozen document of the shift, read on the closing's own connection
// inside its write transaction (the shift already marked closed). Only
// reads.
Res<nucleo::ValorRespuesta> construir_documento_cierre(const nucleo::Conexion& conexion, int64_t id_turno,
                                                       const ArqueoCierre& arqueo, const nucleo::ValorRespuesta& nota);

// --- Closing ------------------------------------------------------------------

// Where the request's data live, for the backup and the summaries job
// started after a closing.
struct CarpetasDelPedido {
  std::optional<std::string> datos;     // the data folder the backup copies
  std::optional<std::string> trabajos;  // the background jobs' marker folder
};

// Closes the shift: refuses a counted amount with decimals and any
// unreconciled cancellation before the transaction; then closes, books the
// difference and stores the document in one transaction; then the
// follow-ups, each reporting inside the answer instead of failing it.
Res<nucleo::ValorRespuesta> cerrar_turno(const Ruta& ruta_bd, int64_t id_turno, double monto_contado,
                                         const puro::ValorPy& nota, std::optional<int64_t> id_usuario,
                                         const std::optional<std::string>& rol,
                                         const CarpetasDelPedido& carpetas = {});

// Eight zero counts and "pausado" false; Interno while the invoicer is on,
// whose sending is not built.
Res<nucleo::ValorRespuesta> aviso_de_facturacion(const Ruta& ruta_bd);

// Removes every entry whose key is exactly "propinas".
void quitar_propinas(nucleo::ValorRespuesta::Dict& entradas);

// --- Reading ------------------------------------------------------------------

// Whether the viewer may read the shift's closing: always without a role or
// as admin; otherwise only a shift the user opened or closed.
Res<bool> es_turno_propio(const Ruta& ruta_bd, int64_t id_turno, bool con_usuario, int64_t id_usuario,
                          const std::optional<std::string>& rol);

// The stored document, or the message telling why there is none.
Res<std::variant<nucleo::ValorRespuesta, std::string>> leer_documento_cierre(const Ruta& ruta_bd, int64_t id_turno);

// Admin, or cajero_ve_cierre on in the settings.
Res<bool> puede_ver_cierre_completo(const Ruta& ruta_bd, const std::optional<std::string>& rol);
// The whole document, or the reduced one for a viewer who may not see it
// whole.
Res<nucleo::ValorRespuesta> documento_para_quien_mira(const Ruta& ruta_bd, const nucleo::ValorRespuesta& documento,
                                                      const std::optional<std::string>& rol);
// {version_formato, detalle_oculto: true, movimientos_caja, arqueo} of the
// document.
Res<nucleo::ValorRespuesta> documento_reducido(const nucleo::ValorRespuesta& documento);
// A copy of the key's value, the last entry winning.
Res<nucleo::ValorRespuesta> clave_del_documento(const nucleo::ValorRespuesta& documento, std::string_view clave);

// The latest closed shifts, latest first.
Res<nucleo::ValorRespuesta> cierres_recientes(const Ruta& ruta_bd, int64_t limite);

}  // namespace caja::contabilidad::cierre
