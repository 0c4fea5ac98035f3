/*
 * Validates requests to discount an order line or restore its price, and supplies the line checks
 * that go with the writes. The two entry points refuse bad input first and then hand clean values
 * to caja::db, which does the writing. linea_para_descuento decides from the stored row whether a
 * line may still change, and verificar_precio_sin_cambios runs it again to explain an update that
 * changed nothing. Refusals are returned as ErrorNegocio values.
 */
#include "caja/mesas/descuentos.h"

#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "caja/texto.h"
#include "nucleo/a_negocio.h"
#include "nucleo/api.h"
#include "nucleo/entrada/campos.h"

namespace caja::mesas {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::ValorPy;

namespace {

using nucleo::valor;

// A false motive is no motive; any other is stored as it came.
Res<ValorSql> motivo_a_guardar(const ValorPy& motivo) {
  if (!py::valor_py_verdadero(motivo)) return ValorSql::nulo();
  return py::valor_py_a_parametro(motivo);
}

std::optional<int64_t> usuario_identificado(std::optional<int64_t> id_usuario) {
  // An id of 0 becomes "no user", so the callers have a single case to test.
  if (id_usuario && *id_usuario == 0) return std::nullopt;
  return id_usuario;
}

}  // namespace

Res<db::Descuento> aplicar_descuento(const std::filesystem::path& ruta_bd, int64_t id_detalle,
                                     const ValorPy& precio_final, std::optional<int64_t> id_usuario,
                                     const ValorPy& motivo, bool confirmar_bajo_costo) {
  // Tested before the conversion so that a missing price gets its own message instead of a number
  // error.
  if (precio_final.es(ValorPy::Tipo::None)) return puro::falla(valor("Falta precio_final"));
  auto numero = nucleo::entrada::a_numero_finito(precio_final, "precio_final");
  if (!numero) return puro::falla(valor(std::move(numero).error()));
  // Zero passes, so a line can be given away; -1 is refused here, before the conversion to
  // guaraníes.
  if (*numero < 0) return puro::falla(valor("precio_final no puede ser negativo"));
  const int64_t precio = PROBAR(nucleo::api::a_guaranies(puro::numeros::NumeroPy(*numero), "El precio final"));
  const auto usuario = usuario_identificado(id_usuario);
  if (!usuario) return puro::falla(valor("Se requiere un usuario identificado para aplicar un descuento"));

  // The same configuration object is passed on to descontar_linea, so the motive rule and the
  // write work from one reading of the settings.
  const auto configuracion = PROBAR(configuracion::cargar_configuracion(ruta_bd));
  // The motive is examined only when the setting is on. With it off, a motive of just spaces is
  // not refused here.
  if (nucleo::celda_verdadera(configuracion.celda("descuento_motivo_obligatorio")) &&
      PROBAR(texto_en_blanco(motivo)))
    return puro::falla(valor("Falta el motivo del descuento"));
  const ValorSql guardado = PROBAR(motivo_a_guardar(motivo));
  return db::descontar_linea(ruta_bd, id_detalle, precio, configuracion, confirmar_bajo_costo, *usuario, guardado);
}

Res<ValorRespuesta> eliminar_descuento(const std::filesystem::path& ruta_bd, int64_t id_detalle,
                                       std::optional<int64_t> id_usuario, const ValorPy& motivo) {
  // The settings are not read on this path: a false motive is stored as NULL whatever
  // descuento_motivo_obligatorio says.
  const auto usuario = usuario_identificado(id_usuario);
  if (!usuario) return puro::falla(valor("Se requiere un usuario identificado para eliminar un descuento"));
  const ValorSql guardado = PROBAR(motivo_a_guardar(motivo));
  return db::quitar_descuento_de_linea(ruta_bd, id_detalle, *usuario, guardado);
}

Res<FilaPy> linea_para_descuento(const nucleo::Conexion& conexion, int64_t id_detalle) {
  const ValorSql p[] = {ValorSql::entero(id_detalle)};
  // id_sesion comes from the order because the session check below needs it, and it stays in the
  // returned row.
  auto linea = PROBAR(py::consultar_una_fila(
      conexion, "SELECT dp.*, pe.id_sesion FROM detalle_pedido dp JOIN pedidos pe ON pe.id = dp.id_pedido WHERE dp.id = ?",
      p));
  if (!linea) return puro::falla(valor("Línea de pedido " + std::to_string(id_detalle) + " no existe"));
  // Called only for its refusals; the session it reads is not used.
  PROBAR(leer_sesion(conexion, py::fila_entero(*linea, "id_sesion")));
  // Payment is tested before cancellation, so a line that is both reports that it was already
  // charged.
  if (linea->celda("estado_pago") == ValorSql::texto("pagado"))
    return puro::falla(valor("No se puede aplicar un descuento sobre una línea ya cobrada"));
  if (linea->celda("estado_linea") == ValorSql::texto("cancelado"))
    return puro::falla(valor("La línea está cancelada"));
  return std::move(*linea);
}

ValorSql precio_lista_de_linea(const FilaPy& fila) {
  const ValorSql& lista = fila.celda("precio_lista");
  // Only NULL falls back: a list price of 1000 wins over a charged 800, and a list price of 0 is
  // used as it is.
  return lista.tipo() != ValorSql::Tipo::Null ? lista : fila.celda("precio_cobrado");
}

ErrorNegocio verificar_precio_sin_cambios(const nucleo::Conexion& conexion, int64_t id_detalle) {
  // Reads the line afresh, because whoever got in between may have paid or cancelled it. Meant for
  // after an update that matched no row: the function returns an error even when the line is still
  // fit for a discount.
  auto linea = linea_para_descuento(conexion, id_detalle);
  if (!linea) return std::move(linea).error();
  return valor(
      "Otro descuento cambió el precio de esta línea mientras tanto. Actualizá la cuenta y volvé a intentar.");
}

}  // namespace caja::mesas
