/*
 * Builds the bill of a session: its lines grouped by diner, with totals for each group and for the
 * whole session. armar does the work on an already open connection, and the two public functions
 * wrap it in a configuration session. One returns the bill as built, optionally narrowed to one
 * diner; the other removes the invoice receivers and adds the title, the paid sales and the amount
 * still due. Sums stay in NumeroExacto until they are written into the reply.
 */
#include "caja/mesas/cuenta.h"

#include <map>
#include <string>
#include <vector>

#include "caja/configuracion/ajustes.h"
#include "caja/configuracion/sesion.h"
#include "caja/mesas/sesiones.h"
#include "caja/mesas/tableros.h"
#include "caja/mesas/titulos.h"
#include "caja/py.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/valores.h"
#include "puro/cantidades.h"

namespace caja::mesas::cuenta {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using py::NumeroExacto;

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// The text is put together once, on the first call, and reused. The LEFT JOIN keeps a line whose
// product no longer matches, with a NULL name, so its amount still counts. monto_linea is not part
// of SQL, so the connection has to provide it.
const std::string& sql_lineas() {
  static const std::string s =
      "SELECT dp.id AS id_detalle, p.nombre_plato AS producto, dp.cantidad_base, dp.vendido_por, " +
      puro::cantidades::sql_cantidad_en_unidad("dp.cantidad_base", "dp.vendido_por") +
      " AS cantidad, dp.precio_cobrado AS precio_unitario, monto_linea(dp.cantidad_base, dp.vendido_por, "
      "dp.precio_cobrado) AS importe, dp.estado_pago, dp.estado_linea AS estado, dp.id_comensal FROM detalle_pedido dp "
      "JOIN pedidos pe ON pe.id = dp.id_pedido LEFT JOIN productos p ON p.id = dp.id_producto WHERE pe.id_sesion = ? "
      "AND dp.estado_linea != 'cancelado' ORDER BY dp.id";
  return s;
}

// The running state of one block of the bill. The defaults describe the block for lines without a
// diner: no id and the label "Sin asignar". Known diners overwrite them.
struct Grupo {
  std::optional<int64_t> id;
  ValorRespuesta etiqueta = ValorRespuesta::texto("Sin asignar");
  ValorRespuesta numero_cuenta;
  ValorRespuesta receptor;
  ValorRespuesta::Lista lineas;
  NumeroExacto subtotal = NumeroExacto::Int(0);
  NumeroExacto pagado = NumeroExacto::Int(0);
};

// porcentaje multiplies the amount directly, so it works as a fraction: 0.1 on 50000 gives 5000.
struct Tasa {
  bool activa;
  double porcentaje;
};

// Python's round(porcentaje * monto) with the tip on, else 0.
Res<NumeroExacto> propina(const Tasa& t, const NumeroExacto& monto) {
  if (!t.activa) return NumeroExacto::Int(0);
  // A half goes to the even neighbour, as in Python: 0.5 on 5 is 2.5 and gives 2.
  return py::redondear_a_entero(PROBAR(py::multiplicar_numeros(NumeroExacto::Float(t.porcentaje), monto)));
}

ValorRespuesta v(const NumeroExacto& n) { return py::numero_a_valor_respuesta(n); }

// With a rate of 0.1, a subtotal of 100 and 40 paid: pendiente 60, taxa_servicio 10,
// propina_a_cobrar 6, total 110 and a_cobrar 66. The two tips are rounded separately, so they need
// not add up across payments: 0.1 on 30 is 3, but on each half of 15 it is 2.
Res<ValorRespuesta::Dict> cifras(const Tasa& t, const NumeroExacto& subtotal, const NumeroExacto& pagado) {
  const NumeroExacto pendiente = PROBAR(py::restar_numeros(subtotal, pagado));
  const NumeroExacto taxa = PROBAR(propina(t, subtotal));
  const NumeroExacto a_cobrar_propina = PROBAR(propina(t, pendiente));
  return ValorRespuesta::Dict{{"subtotal", v(subtotal)},
                              {"pagado", v(pagado)},
                              {"pendiente", v(pendiente)},
                              {"taxa_servicio", v(taxa)},
                              {"propina_a_cobrar", v(a_cobrar_propina)},
                              {"total", v(PROBAR(py::sumar_numeros(subtotal, taxa)))},
                              {"a_cobrar", v(PROBAR(py::sumar_numeros(pendiente, a_cobrar_propina)))}};
}

ValorRespuesta receptor_de(const FilaPy& f) {
  const ValorSql& doc = f.celda("ruc_solicitado");
  const ValorSql& razon = f.celda("razon_social_solicitada");
  // Either field is enough to show a receiver, so a name without a RUC still appears, with its
  // document cell as stored.
  if (!nucleo::celda_verdadera(doc) && !nucleo::celda_verdadera(razon)) return ValorRespuesta::nulo();
  return ValorRespuesta::dict({{"documento", py::celda_a_valor_respuesta(doc)},
                               {"razon_social", py::celda_a_valor_respuesta(razon)}});
}

// id_comensal narrows only the list of groups; the totals and pending counts still cover the whole
// session.
Res<ValorRespuesta> armar(nucleo::ConexionBd& s, int64_t id_sesion, std::optional<int64_t> id_comensal) {
  const nucleo::Conexion& c = s.conexion;
  const ValorSql p[] = {ValorSql::entero(id_sesion)};
  const auto sesion = PROBAR(py::consultar_una_fila(c, "SELECT id, id_canal FROM sesiones_mesa WHERE id = ?", p));
  // Without this check an unknown session would look like an empty bill, since the queries below
  // would simply find no rows.
  if (!sesion) return puro::falla(ErrorNegocio::Valor("Sesión " + std::to_string(id_sesion) + " no existe"));
  const auto config = PROBAR(configuracion::leer_configuracion(c));
  const ValorSql& pct = config.celda("taxa_servicio_porcentaje");
  // The rate cell may be real or integer. Anything else, such as NULL, counts as 0.
  const Tasa tasa{nucleo::celda_verdadera(config.celda("propina_activa")),
                  pct.si_real() ? *pct.si_real() : pct.si_entero() ? static_cast<double>(*pct.si_entero()) : 0.0};

  const auto comensales = PROBAR(py::consultar_todas_las_filas(
      c,
      "SELECT id, etiqueta, numero_cuenta, ruc_solicitado, razon_social_solicitada FROM comensales WHERE id_sesion = ? "
      "ORDER BY id",
      p));
  std::vector<Grupo> grupos;
  std::map<int64_t, std::size_t> por_id;
  // Each diner gets a group before the lines are read, so one who ordered nothing still appears,
  // with zero totals.
  for (const FilaPy& f : comensales) {
    Grupo g;
    g.id = *f.celda("id").si_entero();
    g.etiqueta = py::celda_a_valor_respuesta(f.celda("etiqueta"));
    g.numero_cuenta = py::celda_a_valor_respuesta(f.celda("numero_cuenta"));
    g.receptor = receptor_de(f);
    // Keeps the position, not a pointer, because the vector may move its groups as it grows. It
    // must be taken before the push, when size() is still the index the group will get.
    por_id[*g.id] = grupos.size();
    grupos.push_back(std::move(g));
  }
  std::optional<std::size_t> sin_asignar;

  NumeroExacto subtotal = NumeroExacto::Int(0), pagado = NumeroExacto::Int(0);
  for (FilaPy& f : PROBAR(py::consultar_todas_las_filas(c, sql_lineas(), p))) {
    const NumeroExacto importe = celda_a_numero(f.celda("importe"));
    const bool pagada = f.celda("estado_pago") == ValorSql::texto("pagado");
    std::size_t i;
    const int64_t* comensal = f.celda("id_comensal").si_entero();
    // A line with no diner, or with one who is not in this session, goes to the unassigned group.
    // That group is created at the first such line, so it comes last and is absent when not
    // needed.
    if (comensal && por_id.count(*comensal)) {
      i = por_id[*comensal];
    } else {
      if (!sin_asignar) {
        sin_asignar = grupos.size();
        grupos.emplace_back();
      }
      i = *sin_asignar;
    }
    // Taken only after the possible emplace_back above, which could have left an earlier reference
    // dangling.
    Grupo& g = grupos[i];
    // Group and session sums grow in the same pass from the same importe, so the session subtotal
    // is the sum of the group subtotals.
    g.subtotal = PROBAR(py::sumar_numeros(g.subtotal, importe));
    subtotal = PROBAR(py::sumar_numeros(subtotal, importe));
    if (pagada) {
      g.pagado = PROBAR(py::sumar_numeros(g.pagado, importe));
      pagado = PROBAR(py::sumar_numeros(pagado, importe));
    }
    g.lineas.push_back(ValorRespuesta::dict({
        {"id_detalle", py::celda_a_valor_respuesta(f.celda("id_detalle"))},
        {"producto", py::celda_a_valor_respuesta(f.celda("producto"))},
        {"cantidad_base", py::celda_a_valor_respuesta(f.celda("cantidad_base"))},
        {"vendido_por", py::celda_a_valor_respuesta(f.celda("vendido_por"))},
        {"cantidad", py::celda_a_valor_respuesta(f.celda("cantidad"))},
        {"precio_unitario", py::celda_a_valor_respuesta(f.celda("precio_unitario"))},
        {"importe", v(importe)},
        {"pagado", ValorRespuesta::booleano(pagada)},
        {"estado", py::celda_a_valor_respuesta(f.celda("estado"))},
    }));
  }

  ValorRespuesta::Lista lista;
  for (Grupo& g : grupos) {
    // The unassigned group has an empty id, which never equals a given one, so it drops out when a
    // diner is asked for. An id outside the session gives an empty list, not an error.
    if (id_comensal && g.id != id_comensal) continue;
    // The group's contents are moved out here, so it must not be read for them later; only its
    // sums are still used below. The label is copied because it goes in twice.
    ValorRespuesta::Dict d{{"id_comensal", g.id ? ValorRespuesta::entero(*g.id) : ValorRespuesta::nulo()},
                           {"comensal", g.etiqueta},
                           {"etiqueta", g.etiqueta},
                           {"numero_cuenta", std::move(g.numero_cuenta)},
                           {"receptor", std::move(g.receptor)},
                           {"lineas", ValorRespuesta::lista(std::move(g.lineas))}};
    for (auto& e : PROBAR(cifras(tasa, g.subtotal, g.pagado))) d.push_back(std::move(e));
    lista.push_back(ValorRespuesta::dict(std::move(d)));
  }

  const auto resumen = PROBAR(mesas::resumen_pendientes_de_sesion(c, id_sesion));
  ValorRespuesta::Dict cuenta{{"id_sesion", ValorRespuesta::entero(id_sesion)},
                              {"id_canal", py::celda_a_valor_respuesta(sesion->celda("id_canal"))},
                              {"comensales", ValorRespuesta::lista(std::move(lista))},
                              {"taxa_servicio_porcentaje", py::celda_a_valor_respuesta(pct)},
                              {"propina_activa", ValorRespuesta::booleano(tasa.activa)},
                              {"moneda", py::celda_a_valor_respuesta(config.celda("moneda"))}};
  // Tips are worked out again on the session sums, not added up from the groups. At 0.1, two
  // diners who each owe 15 show a tip of 2 apiece, while the session shows 3. a_cobrar stays in
  // the groups only.
  for (auto& e : PROBAR(cifras(tasa, subtotal, pagado)))
    if (e.clave != "a_cobrar") cuenta.push_back(std::move(e));
  // With no summary for the session, the default one is used, so the four counters below are
  // present either way.
  const ResumenPendientes r = resumen.value_or(ResumenPendientes{});
  cuenta.push_back({"falta_cobrar", v(NumeroExacto::Int(r.falta_cobrar))});
  cuenta.push_back({"renglones_sin_cobrar", v(NumeroExacto::Int(r.renglones_sin_cobrar))});
  cuenta.push_back({"falta_entregar", v(NumeroExacto::Int(r.falta_entregar))});
  cuenta.push_back({"falta_atender", v(NumeroExacto::Int(r.falta_atender))});
  return ValorRespuesta::dict(std::move(cuenta));
}

// The value without any entry named receptor, at any depth.
void quitar_receptores(ValorRespuesta& v) {
  if (auto* d = v.si_dict()) {
    // Erases at this level before descending, so the recursion only visits entries that stay and
    // the dict does not change while it is walked.
    std::erase_if(*d, [](const auto& e) { return e.clave == "receptor"; });
    for (auto& e : *d) quitar_receptores(e.valor);
  } else if (auto* l = v.si_lista()) {
    for (auto& e : *l) quitar_receptores(e);
  }
}

// Returns a pointer into v, so it holds only while v is neither changed nor moved from. A value
// that is not a dict gives null, just like a key that is not found.
const ValorRespuesta* entrada(const ValorRespuesta& v, std::string_view k) {
  if (const auto* d = v.si_dict())
    for (const auto& e : *d)
      if (e.clave == k) return &e.valor;
  return nullptr;
}

}  // namespace

Res<ValorRespuesta> documento_cuenta(const std::filesystem::path& ruta_bd, int64_t id_sesion) {
  return configuracion::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> Res<ValorRespuesta> {
    ValorRespuesta cuenta = PROBAR(armar(s, id_sesion, std::nullopt));
    const nucleo::Conexion& c = s.conexion;
    const ValorSql p[] = {ValorSql::entero(id_sesion)};
    // armar has already refused an unknown session; this second lookup fetches the columns it does
    // not return, and the check guards the dereferences below.
    const auto sesion = PROBAR(py::consultar_una_fila(c, "SELECT mesa, tipo FROM sesiones_mesa WHERE id = ?", p));
    if (!sesion) return puro::falla(ErrorNegocio::Valor("Sesión " + std::to_string(id_sesion) + " no existe"));
    const std::string titulo = titulo_de_sesion(PROBAR(datos_de_titulo(c, id_sesion)));
    // Comes from the sales, tips included, unlike the bill's own pagado, which adds up the lines
    // marked as paid without tip. The inner COALESCE keeps a sale with a NULL tip from dropping
    // out of the sum, and the outer one gives 0 when there are no paid sales.
    const ValorSql pagado = PROBAR(py::consultar_escalar(
        c, "SELECT COALESCE(SUM(total + COALESCE(propina, 0)), 0) FROM ventas WHERE id_sesion = ? AND estado = 'pagada'",
        p));
    const auto config = PROBAR(configuracion::leer_configuracion(c));
    // Works on this copy only; armar_cuenta still returns the receivers.
    quitar_receptores(cuenta);
    NumeroExacto falta = NumeroExacto::Int(0);
    // Rebuilds the amount due that armar leaves out at session level: pendiente 60 and
    // propina_a_cobrar 6 give 66. Each entry may hold an integer or a computed real, hence the two
    // branches.
    for (const char* k : {"pendiente", "propina_a_cobrar"})
      if (const ValorRespuesta* x = entrada(cuenta, k)) {
        if (const auto* n = x->si_entero()) falta = PROBAR(py::sumar_numeros(falta, NumeroExacto::Int(static_cast<puro::i128>(*n))));
        if (const double* f = x->si_calculado()) falta = PROBAR(py::sumar_numeros(falta, NumeroExacto::Float(*f)));
      }
    // cuenta is moved into the reply here, so the receivers must be gone and falta read from it
    // before this point.
    return ValorRespuesta::dict({{"cuenta", std::move(cuenta)},
                                 {"mesa", py::celda_a_valor_respuesta(sesion->celda("mesa"))},
                                 {"tipo", py::celda_a_valor_respuesta(sesion->celda("tipo"))},
                                 {"etiqueta", ValorRespuesta::texto(titulo)},
                                 {"ya_pagado", py::celda_a_valor_respuesta(pagado)},
                                 {"falta", v(falta)},
                                 {"local", py::celda_a_valor_respuesta(config.celda("nombre_local"))}});
  });
}

Res<ValorRespuesta> armar_cuenta(const std::filesystem::path& ruta_bd, int64_t id_sesion,
                                 std::optional<int64_t> id_comensal) {
  // Without id_comensal the list holds all the groups, including the unassigned one if there is
  // any.
  return configuracion::en_sesion(ruta_bd,
                                  [&](nucleo::ConexionBd& s) { return armar(s, id_sesion, id_comensal); });
}

}  // namespace caja::mesas::cuenta
