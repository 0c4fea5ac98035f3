// The anomaly signals: each money event (a line charged, the cash counted
// at a shift close, a waiter's cancellations) is an observation of a signal
// for one entity. Every (signal, entity, context) keeps an exponentially
// weighted baseline of its residuals (real minus expected); once six
// observations have built it, one three deviations off in the signal's
// direction becomes an alert "nueva" that the owner resolves once. The
// count analysis writes "merma" alerts into the same table; they are only
// resolved here.
//
// Every operation that takes a path opens, commits (or rolls back) and
// closes a connection of its own; one that takes a session works on it and
// leaves its transaction to the caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/numeros.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo {

// Python's a - b: exact between two integers; otherwise both as floats (an
// integer correctly rounded), FueraDeRango for an integer beyond the float
// range.
puro::Resultado<puro::numeros::NumeroPy, ErrorNegocio> restar_numeros_py(const puro::numeros::NumeroPy& a,
                                                                        const puro::numeros::NumeroPy& b);

}  // namespace nucleo

namespace nucleo::anomalias {

using puro::numeros::NumeroPy;

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// A stored baseline: the two float cells as they are, n_obs.
struct LineaBase {
  ValorSql ewma_media;
  ValorSql ewma_var;
  int64_t n_obs = 0;
};

// INTEGER as the integer, REAL as the float; any other cell is Interno
// "TypeError: " and the cell's diagnostic form (Null, Text("x"), Blob([1])).
Res<NumeroPy> columna_a_numero(const ValorSql& celda);
// REAL as it is, INTEGER as its nearest float; any other cell is Interno
// "REAL esperado: " and the cell's diagnostic form.
Res<double> columna_a_float(const ValorSql& celda);

// The baseline of the key on the caller's connection; none without a row.
Res<std::optional<LineaBase>> leer_linea_base(const Conexion& conexion, std::string_view senal, int64_t id_entidad,
                                              std::string_view contexto);

// The upsert of one baseline, beginning the write transaction when the
// session holds none yet; the transaction stays the caller's.
Res<puro::Nada> guardar_linea_base(ConexionBd& sesion, std::string_view senal, int64_t id_entidad,
                                   std::string_view contexto, const ValorSql& ewma_media, const ValorSql& ewma_var,
                                   int64_t n_obs);

// {"alerta": false, "motivo": "warmup", "residual", "z": 0.0, "n_obs"}.
ValorRespuesta respuesta_calentamiento(const NumeroPy& residual, int64_t n_obs);

// One observation of a key against its baseline (see the file's comment).
// `residual` is real - esperado; a negative `monto_gs` never alerts; a
// `direccion` other than "menor" and "mayor" never alerts. The answer is
// the warm-up dict, {"alerta": false, "residual", "z", "n_obs"} or
// {"alerta": true, "id_alerta", "residual", "z", "n_obs", "monto_gs"}, z
// rounded to 2 decimals in the answer and stored unrounded.
Res<ValorRespuesta> evaluar_anomalia(const std::filesystem::path& ruta, std::string_view senal, int64_t id_entidad,
                                     std::string_view contexto, const NumeroPy& residual, const NumeroPy& monto_gs,
                                     std::string_view direccion, const NumeroPy& esperado, const NumeroPy& real,
                                     const std::optional<std::string>& detalle);
Res<ValorRespuesta> evaluar_anomalia(ConexionBd& sesion, std::string_view senal, int64_t id_entidad,
                                     std::string_view contexto, const NumeroPy& residual, const NumeroPy& monto_gs,
                                     std::string_view direccion, const NumeroPy& esperado, const NumeroPy& real,
                                     const std::optional<std::string>& detalle);

// The common entry of the observers: checks the signal name ("caja",
// "descuento", "anulacion", "merma"; anything else is Valor "Señal
// desconocida: " and the name, before anything is read), chooses the
// direction and computes the residual.
Res<ValorRespuesta> observar_senal(const std::filesystem::path& ruta, std::string_view senal, int64_t id_entidad,
                                   const NumeroPy& esperado, const NumeroPy& real, std::string_view contexto,
                                   const NumeroPy& monto, std::optional<std::string> detalle);
Res<ValorRespuesta> observar_senal(ConexionBd& sesion, std::string_view senal, int64_t id_entidad,
                                   const NumeroPy& esperado, const NumeroPy& real, std::string_view contexto,
                                   const NumeroPy& monto, std::optional<std::string> detalle);

// The list price of an order line (or the product's sale price when the
// line or its price is missing) and the discount that stands on it (the
// float 0.0 when there is none); only reads.
Res<std::pair<NumeroPy, NumeroPy>> precio_lista_y_descuento(const std::filesystem::path& ruta,
                                                             std::optional<int64_t> id_detalle, int64_t id_producto);
Res<std::pair<NumeroPy, NumeroPy>> precio_lista_y_descuento(const Conexion& conexion, std::optional<int64_t> id_detalle,
                                                             int64_t id_producto);

// "descuento": one charged line, entity the user who charged; expected is
// (list price - discount) * quantity, real the price charged * quantity.
Res<ValorRespuesta> observar_descuento(const std::filesystem::path& ruta, int64_t id_entidad, int64_t id_producto,
                                       double cantidad, int64_t precio_cobrado, std::optional<int64_t> id_detalle);
Res<ValorRespuesta> observar_descuento(ConexionBd& sesion, int64_t id_entidad, int64_t id_producto, double cantidad,
                                       int64_t precio_cobrado, std::optional<int64_t> id_detalle);

// "caja": the cash counted at a shift close against the expected cash.
Res<ValorRespuesta> observar_caja(const std::filesystem::path& ruta, int64_t id_entidad, const NumeroPy& esperado,
                                  const NumeroPy& real);

// One waiter's cancellations in a shift.
struct EntradaAnulacion {
  int64_t id_entidad = 0;
  bool observar = false;
  double valor = 0.0;  // the amount the entry stands for
};

// "anulacion" for each entry whose flag is set, in order; each entry's
// answer and error are dropped.
void observar_anulaciones(const std::filesystem::path& ruta, std::span<const EntradaAnulacion> entradas,
                          std::string_view contexto);

// Every alert still "nueva", every column, newest fecha first.
Res<std::vector<FilaPy>> listar_alertas_nuevas(const std::filesystem::path& ruta);
// The same as a list of dicts.
Res<ValorRespuesta> alertas_nuevas(const std::filesystem::path& ruta);

// The database side of a resolution: moves the alert from "nueva" to
// `estado` and, for "legitima" on a signal other than "merma", folds its
// residual into its baseline when there is one. Answers {"id_alerta":
// id_dado, "estado", "base_actualizada"}; an alert that does not exist or
// was already resolved is refused and nothing changes.
// REQUIRES: estado is "confirmada", "descartada" or "legitima".
Res<ValorRespuesta> aplicar_resolucion(const std::filesystem::path& ruta, std::string_view estado, int64_t id_alerta,
                                       const puro::ValorPy& id_dado);

// The resolution as the route asks it: `estado` must be the text
// "confirmada", "descartada" or "legitima" (else Valor "estado inválido",
// checked first), the id must fit 64 bits (FueraDeRango).
Res<ValorRespuesta> resolver_alerta(const std::filesystem::path& ruta, const puro::ValorPy& id,
                                    const puro::ValorPy& estado);

}  // namespace nucleo::anomalias
