/*
 * Charges the pending lines of a session, of one diner or of a group of diners as a single sale.
 * cobrar_lineas begins the write before it reads, then checks the shift, the selection, the amount
 * and the tip, marks the lines as paid, registers the sale and links the lines to it, all on the
 * caller's transaction. The three entry points differ only in their filter and meet in cobrar,
 * which supplies that transaction and does the follow-up work once it has ended well.
 */
#include "caja/mesas/cobro.h"

#include <algorithm>

#include "caja/configuracion/ajustes.h"
#include "caja/mesas/pendientes.h"
#include "caja/py.h"
#include "nucleo/binario.h"
#include "nucleo/cantidades.h"
#include "nucleo/filas.h"
#include "nucleo/registros.h"
#include "puro/pytexto.h"

namespace caja::mesas::cobro {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::ValorPy;

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// Starts with a space because it is appended to a finished sentence.
const char* const kVolver = " Actualizá la cuenta y volvé a intentar.";

// Ids as JSON text, {4, 7} as "[4,7]", so that json_each(?) takes a list of whatever length
// through one parameter and the cached statement stays the same.
std::string lista_json(const std::vector<int64_t>& ids) {
  std::string s = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) s += (i ? "," : "") + std::to_string(ids[i]);
  return s + "]";
}

// nullopt for NULL and for other non-integer cells, which leaves the fallback to the caller.
std::optional<int64_t> entero(const ValorSql& c) {
  if (const int64_t* n = c.si_entero()) return *n;
  return std::nullopt;
}

// Whether the amount the cashier saw is the lines' exact sum.
bool consumo_coincide(const ValorPy& visto, const puro::Entero& suma) {
  // No rounding: 45000 and 45000.0 both match a sum of 45000, while 45000.5 matches nothing.
  if (const puro::Entero* n = visto.como_int()) return *n == suma;
  if (const double* x = visto.como_float()) {
    const auto e = nucleo::entero_exacto_de_float(*x);
    return e && *e == suma;
  }
  return false;
}

// A value that is neither int nor float passes here; the comparison with the sum rejects it later.
bool es_negativo(const ValorPy& v) {
  if (const puro::Entero* n = v.como_int()) return *n < 0;
  if (const double* x = v.como_float()) return *x < 0.0;
  return false;
}

// The client the receiver names: the row of that document number, else a
// new one.
Res<int64_t> cliente_del_receptor(nucleo::Conexion& c, const ReceptorCobro& r) {
  // Stripped before both the lookup and the insert, so " 123 " and "123" find the same client. The
  // lookup goes by number alone: the document type is not compared, and a client that is found
  // keeps its stored name.
  const std::string numero(puro::pytexto::strip(py::valor_py_verdadero(r.documento) ? py::str_o_marcador(r.documento) : ""));
  auto filas = PROBAR(nucleo::leer_cacheada(c, "SELECT id FROM clientes WHERE numero_documento = ? ORDER BY id LIMIT 1",
                                            {ValorSql::texto(numero)}, 1));
  if (!filas.empty())
    if (auto id = entero(filas.front().celda("id"))) return *id;
  // The document number serves as the name when razon_social is not a text or is blank.
  std::string nombre = numero;
  if (const std::string* t = r.razon_social.como_str()) {
    const std::string limpio(puro::pytexto::strip(*t));
    if (!limpio.empty()) nombre = limpio;
  }
  // The type is dereferenced without a check, so tipo_documento_valido must have accepted the
  // receiver before this runs.
  const auto e = PROBAR(nucleo::ejecutar_cacheada(
      c, "INSERT INTO clientes (tipo_documento, numero_documento, nombre_razon_social) VALUES (?, ?, ?)",
      {ValorSql::texto(*r.tipo_documento.como_str()), ValorSql::texto(numero), ValorSql::texto(nombre)}));
  return e.ultimo_id;
}

// Needs an exact match: "RUC" or a value that is not a text is refused.
Res<puro::Nada> tipo_documento_valido(const ReceptorCobro& r) {
  static const char* const kTipos[] = {"ruc", "ci", "pasaporte", "consumidor_final"};
  if (const std::string* t = r.tipo_documento.como_str())
    for (const char* k : kTipos)
      if (*t == k) return puro::Nada{};
  return puro::falla(ErrorNegocio::Valor("El tipo de documento tiene que ser ruc, ci, pasaporte o consumidor_final"));
}

Res<ResultadoCobro> tras_el_commit(const std::filesystem::path& ruta, Res<ResultadoCobro> r,
                                   const SolicitudCobro& s) {
  // A failed charge goes back unchanged and sends no signals.
  if (!r) return r;
  // A caller without a user is no entity the baseline could follow.
  if (s.id_usuario_cobra) nucleo::api::senales_descuento(ruta, *s.id_usuario_cobra, r->cobradas);
  return r;
}

Res<ResultadoCobro> cobrar(const std::filesystem::path& ruta, int64_t id_sesion, const FiltroCobro& filtro,
                           const SolicitudCobro& s) {
  auto r = nucleo::en_sesion(ruta, [&](nucleo::ConexionBd& sesion) {
    return cobrar_lineas(sesion, id_sesion, filtro, s);
  });
  // Runs outside the transaction and only for a charge that succeeded. It reads r before the next
  // line moves it.
  if (r) encolar_para_facturar(ruta, r->id_venta);
  return tras_el_commit(ruta, std::move(r), s);
}

}  // namespace

Res<ResultadoCobro> cobrar_lineas(nucleo::ConexionBd& sesion, int64_t id_sesion, const FiltroCobro& filtro,
                                  const SolicitudCobro& s) {
  // Checked before the write begins, so a senseless amount does not hold up other writers.
  if (s.consumo_esperado && es_negativo(*s.consumo_esperado))
    return puro::falla(ErrorNegocio::Valor("El consumo que viste no puede ser negativo"));
  nucleo::Conexion& c = *PROBAR(nucleo::iniciar_escritura(sesion));

  // The open cash shift with the lowest id; an open shift on a bank account does not count.
  const auto turno = PROBAR(nucleo::leer_cacheada(
      c,
      "SELECT t.id FROM turnos_caja t JOIN cuentas_financieras c ON c.id = t.id_cuenta WHERE t.estado = 'abierto' AND "
      "c.tipo = 'efectivo' ORDER BY t.id LIMIT 1",
      {}, 1));
  const std::optional<int64_t> id_turno = turno.empty() ? std::nullopt : entero(turno.front().celda("id"));
  if (!id_turno)
    return puro::falla(ErrorNegocio::CajaCerrada(
        "No hay ninguna caja abierta, así que no se cobró nada: abrí el turno de caja y volvé a cobrar."));
  // If the caller started under shift 3 and shift 4 is now the open one, the charge is refused
  // rather than booked to a shift the cashier did not see.
  if (s.id_turno_caja && *s.id_turno_caja != *id_turno)
    return puro::falla(ErrorNegocio::CajaCerrada("La caja se cerró mientras se cobraba (turno #" +
                                                 std::to_string(*s.id_turno_caja) +
                                                 "), así que no se cobró nada. Abrí un turno y volvé a cobrar."));

  const auto fila_sesion = PROBAR(nucleo::leer_cacheada(c, "SELECT mesa, id_usuario FROM sesiones_mesa WHERE id = ?",
                                                        {ValorSql::entero(id_sesion)}, 1));
  if (fila_sesion.empty())
    return puro::falla(ErrorNegocio::Valor("Sesión " + std::to_string(id_sesion) + " no existe"));

  // Holds only fixed SQL text; the values are bound, the session first and the filter second, in
  // the order of the placeholders. Without a filter the whole session is charged, including lines
  // without a diner, which neither filter would match.
  std::string condicion;
  std::vector<ValorSql> parametros{ValorSql::entero(id_sesion)};
  if (filtro.id_comensal) {
    condicion = " AND dp.id_comensal = ?";
    parametros.push_back(ValorSql::entero(*filtro.id_comensal));
  } else if (!filtro.grupo.empty()) {
    // Counts the group's ids that belong to this session. With {4, 7, 9} and 9 from another table
    // the count is 2 against a size of 3, so nothing is charged.
    const auto miembros = PROBAR(nucleo::leer_cacheada(
        c, "SELECT count(DISTINCT id) AS n FROM comensales WHERE id_sesion = ? AND id IN (SELECT value FROM json_each(?))",
        {ValorSql::entero(id_sesion), ValorSql::texto(lista_json(filtro.grupo))}, 1));
    if (miembros.empty() || entero(miembros.front().celda("n")) != static_cast<int64_t>(filtro.grupo.size()))
      return puro::falla(ErrorNegocio::Valor("Ese comensal no es de esta sesión"));
    condicion = " AND dp.id_comensal IN (SELECT value FROM json_each(?))";
    parametros.push_back(ValorSql::texto(lista_json(filtro.grupo)));
  }
  auto sentencia = PROBAR(c.preparar_cacheada(
      "SELECT dp.id, dp.id_producto, dp.cantidad_base, dp.vendido_por, dp.precio_cobrado, dp.precio_lista, "
      "dp.texto_original FROM detalle_pedido dp JOIN pedidos pe ON pe.id = dp.id_pedido WHERE pe.id_sesion = ? AND "
      "dp.estado_pago = 'pendiente' AND dp.estado_linea != 'cancelado'" +
      condicion + " ORDER BY dp.id"));
  PROBAR(nucleo::vincular_parametros(sentencia.get(), parametros));
  const auto filas = PROBAR(nucleo::recoger_filas(sentencia.get(), nucleo::nombres_de_columnas(sentencia.get())));
  if (filas.empty()) return puro::falla(ErrorNegocio::Valor("No hay líneas pendientes para cobrar"));

  ResultadoCobro resultado;
  std::vector<nucleo::inventario::LineaVentaNueva> lineas;
  puro::Entero suma = 0;
  for (const FilaPy& f : filas) {
    // The schema's CHECKs keep these cells integers and the unit a text.
    const int64_t id = entero(f.celda("id")).value_or(0);
    const int64_t producto = entero(f.celda("id_producto")).value_or(0);
    const int64_t cantidad = entero(f.celda("cantidad_base")).value_or(0);
    const int64_t precio = entero(f.celda("precio_cobrado")).value_or(0);
    const std::string unidad = nucleo::str_de_celda(f.celda("vendido_por"));
    const ValorSql& texto = f.celda("texto_original");
    // Without a list price the charged price stands in for it, so the line shows no discount.
    auto linea = PROBAR(nucleo::api::nueva_linea_venta(
        producto, cantidad, unidad, precio, entero(f.celda("precio_lista")).value_or(precio),
        texto.si_texto() ? std::optional<std::string>(*texto.si_texto()) : std::nullopt, id));
    // The amount depends on the unit as well as on quantity and price, so the sum is built from
    // the same per-line amounts that nucleo works out.
    auto importe = nucleo::importe_de_linea(puro::Entero(cantidad), unidad, puro::numeros::NumeroPy(puro::Entero(precio)));
    if (!importe) return puro::falla(nucleo::cantidades_plata::error_cantidad_a_negocio(std::move(importe).error()));
    suma += *importe;
    resultado.lineas_pagadas.push_back(id);
    // Copies the quantity out of `linea`, so it has to come before the move below.
    resultado.cobradas.push_back({producto, linea.cantidad, precio, id});
    lineas.push_back(std::move(linea));
  }
  // Compares what the cashier saw with the lines as they are now: a dish added or cancelled since
  // then changes the sum and stops the charge.
  if (s.consumo_esperado && !consumo_coincide(*s.consumo_esperado, suma))
    return puro::falla(ErrorNegocio::Valor(std::string("La cuenta cambió mientras se cobraba.") + kVolver));

  const auto config = PROBAR(configuracion::leer_configuracion(c));
  // A tip of 0 is accepted even where tips are turned off, so a client may send the field every
  // time.
  if (s.propina && *s.propina != 0 && !nucleo::celda_verdadera(config.celda("propina_activa")))
    return puro::falla(ErrorNegocio::Valor(
        "El local no tiene la propina activada: no se cobra propina (mandá 0 o no mandes propina)"));
  // Done before anything is written; cliente_del_receptor relies on it.
  if (s.receptor) PROBAR(tipo_documento_valido(*s.receptor));

  const std::string ids = lista_json(resultado.lineas_pagadas);
  const int64_t m = static_cast<int64_t>(resultado.lineas_pagadas.size());
  // Repeats the conditions of the SELECT, so the number of changed rows tells whether all the
  // selected lines were still payable.
  const auto marcadas = PROBAR(nucleo::ejecutar_cacheada(
      c,
      "UPDATE detalle_pedido SET estado_pago = 'pagado' WHERE id IN (SELECT value FROM json_each(?)) AND estado_pago = "
      "'pendiente' AND estado_linea != 'cancelado'",
      {ValorSql::texto(ids)}));
  if (marcadas.cambiadas != m) {
    // Finds out why some lines were missed. The UPDATE above has already marked its own lines as
    // paid, so they are subtracted: of 5 lines with 3 marked here and 2 paid elsewhere, the sum is
    // 5 and the answer 5 - 3 = 2.
    const auto cuenta = PROBAR(nucleo::leer_cacheada(
        c,
        "SELECT COALESCE(SUM(estado_linea = 'cancelado'), 0) AS canceladas, COALESCE(SUM(estado_pago = 'pagado' AND "
        "estado_linea != 'cancelado'), 0) - ? AS pagadas FROM detalle_pedido WHERE id IN (SELECT value FROM json_each(?))",
        {ValorSql::entero(marcadas.cambiadas), ValorSql::texto(ids)}, 1));
    const int64_t canceladas = cuenta.empty() ? 0 : entero(cuenta.front().celda("canceladas")).value_or(0);
    const std::string de = " de " + std::to_string(m) + " línea(s) ";
    // Cancelled lines are named first, even if others were paid in the meantime.
    if (canceladas > 0)
      return puro::falla(ErrorNegocio::CuentaCambio(std::to_string(canceladas) + de + "se cancelaron mientras se cobraba." +
                                                    kVolver));
    const int64_t pagadas = cuenta.empty() ? m - marcadas.cambiadas : entero(cuenta.front().celda("pagadas")).value_or(0);
    return puro::falla(ErrorNegocio::CuentaCambio("Otro cobro se adelantó: " + std::to_string(pagadas) + de +
                                                  "ya se cobraron." + kVolver));
  }

  nucleo::inventario::PedidoVenta pedido;
  pedido.lineas = std::move(lineas);
  // Either one destination account or a list of payments, never both; missing payments are passed
  // on as None.
  if (s.modo_cuenta)
    pedido.destino.id_cuenta_destino = s.id_cuenta_destino;
  else
    pedido.destino.pagos = s.pagos.value_or(ValorPy::None());
  const FilaPy& fs = fila_sesion.front();
  // A NULL table name leaves pedido.mesa unset instead of turning it into text.
  if (fs.celda("mesa").tipo() != ValorSql::Tipo::Null) pedido.mesa = nucleo::str_de_celda(fs.celda("mesa"));
  pedido.id_usuario = entero(fs.celda("id_usuario"));
  pedido.id_turno_caja = id_turno;
  pedido.descontar_stock = false;  // ordering took the stock
  pedido.id_sesion = id_sesion;
  // Comes after the lines are secured, so a charge refused earlier does not get as far as creating
  // a client.
  if (s.receptor) pedido.id_cliente = PROBAR(cliente_del_receptor(c, *s.receptor));
  pedido.id_usuario_cobra = s.id_usuario_cobra;
  pedido.rol_cobra = s.rol_cobra;
  pedido.propina = s.propina.value_or(0);
  auto venta = PROBAR(nucleo::api::registrar_venta(sesion, std::move(pedido)));

  // The sale's id exists only now, which is why the lines are updated a second time.
  PROBAR(nucleo::ejecutar_cacheada(c, "UPDATE detalle_pedido SET id_venta = ? WHERE id IN (SELECT value FROM json_each(?))",
                                   {ValorSql::entero(venta.id_venta), ValorSql::texto(ids)}));
  // After the charge of one diner the session stays open while others still owe; the charge that
  // settles the last line closes it.
  PROBAR(cerrar_sesion_si_completa(sesion, id_sesion));
  resultado.venta = std::move(venta.resumen);
  resultado.id_venta = venta.id_venta;
  return resultado;
}

Res<ResultadoCobro> cobro_de_sesion(const std::filesystem::path& ruta, int64_t id_sesion, const SolicitudCobro& s) {
  return cobrar(ruta, id_sesion, {}, s);
}

Res<ResultadoCobro> cobro_de_comensal(const std::filesystem::path& ruta, int64_t id_sesion, int64_t id_comensal,
                                      const SolicitudCobro& s) {
  return cobrar(ruta, id_sesion, FiltroCobro{id_comensal, {}}, s);
}

Res<ResultadoCobro> cobro_de_grupo(const std::filesystem::path& ruta, int64_t id_sesion,
                                   const std::vector<int64_t>& id_comensales, const SolicitudCobro& s) {
  // Refused before a connection is opened, as is the duplicate check below.
  if (id_comensales.size() < 2)
    return puro::falla(ErrorNegocio::Valor(
        "Para agrupar hacen falta al menos dos comensales (para uno solo, cobrale a ése)"));
  // Sorting a copy puts equal ids side by side, the only place where std::unique finds them: {4,
  // 7, 4} becomes {4, 4, 7}. The group is passed on in the caller's order.
  std::vector<int64_t> ordenados = id_comensales;
  std::sort(ordenados.begin(), ordenados.end());
  if (std::unique(ordenados.begin(), ordenados.end()) != ordenados.end())
    return puro::falla(ErrorNegocio::Valor("Un comensal aparece dos veces en el grupo"));
  return cobrar(ruta, id_sesion, FiltroCobro{std::nullopt, id_comensales}, s);
}

// Only the sale and the line ids go out; `cobradas` and `id_venta` serve the steps after the
// charge.
ValorRespuesta respuesta_cobro(const ResultadoCobro& r) {
  ValorRespuesta::Lista ids;
  for (int64_t id : r.lineas_pagadas) ids.push_back(ValorRespuesta::entero(id));
  return ValorRespuesta::dict({{"venta", r.venta}, {"lineas_pagadas", ValorRespuesta::lista(std::move(ids))}});
}

void encolar_para_facturar(const std::filesystem::path&, int64_t) {}

}  // namespace caja::mesas::cobro
