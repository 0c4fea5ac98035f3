/*
 * Closes a cash shift, builds the document that describes the closing, and reads stored documents
 * back in full or reduced form. Amounts from SQL are rounded to whole units by monto_entero and
 * added as i128 with checked arithmetic, so an overflow becomes an error and not a wrong figure.
 * cerrar_turno runs its checks first, then closes through db::cerrar_turno_caja; after that point
 * a failing follow-up no longer makes the call fail. On the reading side, leer_documento_cierre
 * returns what was saved without computing it again, and documento_para_quien_mira decides how
 * much of it a role gets.
 */
#include "caja/contabilidad/cierre.h"

#include <algorithm>
#include <string>
#include <utility>

#include "caja/configuracion/ajustes.h"
#include "caja/configuracion/backups.h"
#include "caja/configuracion/estado_local.h"
#include "caja/contabilidad/turnos.h"
#include "caja/db/cancelaciones.h"
#include "caja/db/cierres.h"
#include "caja/mesas/tableros.h"
#include "caja/precalculo/trabajo.h"
#include "caja/valor_json.h"
#include "caja/valores.h"
#include "nucleo/anomalias.h"
#include "transversal/log.h"
#include "caja/errores.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "nucleo/api.h"
#include "puro/cantidades.h"
#include "puro/fraccion.h"
#include "puro/pytexto.h"

namespace caja::contabilidad {

// The comparison is exact, so a different case or a stray space makes a method unknown. The
// closing document relies on this to list such methods after the known ones without repeating a
// name.
bool metodo_pago_desconocido(std::string_view metodo) {
  return std::find(std::begin(cierre::METODOS_CONOCIDOS), std::end(cierre::METODOS_CONOCIDOS), metodo) ==
         std::end(cierre::METODOS_CONOCIDOS);
}

}  // namespace caja::contabilidad

namespace caja::contabilidad::cierre {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::i128;

namespace {

// The value must already be a dict: si_dict is dereferenced without a check. The reference points
// into the value, so what is added through it ends up in the answer.
ValorRespuesta::Dict& entradas_de(ValorRespuesta& d) { return *d.si_dict(); }

// Appends without looking for an existing key, so the order of the calls is the order of the
// entries, and a key given twice would be there twice.
void poner(ValorRespuesta::Dict& d, std::string clave, ValorRespuesta valor) {
  d.push_back({std::move(clave), std::move(valor)});
}

// Signed overflow is undefined in C++, so it cannot be detected after a plain addition; the
// builtin reports it and the caller gets FueraDeRango.
Res<i128> sumar_i128(i128 a, i128 b) {
  i128 r;
  if (__builtin_add_overflow(a, b, &r)) return puro::falla(ErrorNegocio::FueraDeRango());
  return r;
}

Res<i128> restar_i128(i128 a, i128 b) {
  i128 r;
  if (__builtin_sub_overflow(a, b, &r)) return puro::falla(ErrorNegocio::FueraDeRango());
  return r;
}

// Gives 0 for an empty list. The items are already rounded, so this is the sum of the amounts
// shown and not a rounding of the exact sum.
Res<i128> sumar_montos(const std::vector<ItemIncidencia>& items) {
  i128 suma = 0;
  for (const ItemIncidencia& i : items) suma = PROBAR(sumar_i128(suma, i.monto));
  return suma;
}

// The one bound value of the shift queries. Each SQL text used with it must contain exactly one
// "?", including any condition pasted into it.
std::vector<ValorSql> un_turno(int64_t id_turno) { return {ValorSql::entero(id_turno)}; }

}  // namespace

// --- Amounts and rows -------------------------------------------------------

Res<i128> monto_entero(const NumeroExacto& numero) {
  // Integers take the same road through double as floats do, so beyond 2^53 they may change:
  // 9007199254740993 comes out as 9007199254740992. For a fraction, 1234.5 is read from its text
  // as 2469/2 and rounds to 1235.
  puro::numeros::NumeroPy como_py = numero.como_int() ? puro::numeros::NumeroPy(puro::desde_i128(*numero.como_int()))
                                                      : puro::numeros::NumeroPy(*numero.como_float());
  const double x = PROBAR(nucleo::a_flotante_representable(
      como_py, "Un monto del cierre de caja",
      "la suma de las ventas o los movimientos del turno da un número demasiado grande"));
  // Python's round-half-away of Fraction(str(x)): the shortest text, read
  // exactly, so a huge integer comes out as its nearest double's value.
  auto fraccion = puro::fraccion::desde_texto(py::numero_a_texto(NumeroExacto::Float(x)));
  if (!fraccion) return puro::falla(convertir_error_cantidad(std::move(fraccion).error()));
  // A double can be far larger than 128 bits hold, so the conversion back may still fail after the
  // checks above.
  const auto entero = puro::a_i128(puro::cantidades::redondear_fraccion(*fraccion));
  if (!entero) return puro::falla(ErrorNegocio::FueraDeRango());
  return *entero;
}

// One row per payment. A sale without rows in pagos_venta contributes a single row made from the
// sale itself, with 'efectivo' when it names no method and NULL as id_linea. The NOT EXISTS keeps
// a sale that does have payments from being counted a second time.
const std::string_view LINEAS_DE_PAGO =
    "SELECT p.id_venta, p.id_cuenta_destino, p.metodo_pago, p.monto,        p.comision_aplicada, p.monto_neto, p.id "
    "AS id_linea FROM pagos_venta p UNION ALL SELECT v.id, v.id_cuenta_destino, COALESCE(v.metodo_pago, 'efectivo'), "
    "v.total,        v.comision_aplicada, v.monto_neto, NULL FROM ventas v WHERE NOT EXISTS (SELECT 1 FROM "
    "pagos_venta p2 WHERE p2.id_venta = v.id)";

// Takes the cell out of the row, so that it does not reach the detail built from the remaining
// entries. A missing column and a NULL cell both come back as Null. The value is moved out before
// erase, which invalidates the iterator.
ValorSql sacar_de_fila(FilaPy& fila, std::string_view nombre) {
  auto it = std::find_if(fila.entradas.begin(), fila.entradas.end(), [&](const auto& e) { return e.first == nombre; });
  if (it == fila.entradas.end()) return ValorSql::nulo();
  ValorSql celda = std::move(it->second);
  fila.entradas.erase(it);
  return celda;
}

Res<i128> monto_entero_de_celda(const ValorSql& celda) { return monto_entero(celda_a_numero(celda)); }

ValorRespuesta valor_entero_grande(i128 n) { return ValorRespuesta::entero(puro::desde_i128(n)); }

// Returns the rounded amount twice: as a number, for the totals, and inside the detail in place of
// the original cell. Both come from the same rounding, so the listed amounts and their sum agree.
// The other cells keep their order.
Res<ItemIncidencia> fila_con_monto_entero(const FilaPy& fila) {
  const i128 monto = PROBAR(monto_entero_de_celda(fila.celda("monto")));
  ValorRespuesta::Dict d;
  for (const auto& [clave, celda] : fila.entradas)
    poner(d, clave, clave == "monto" ? valor_entero_grande(monto) : py::celda_a_valor_respuesta(celda));
  return ItemIncidencia{monto, ValorRespuesta::dict(std::move(d))};
}

// An empty list still gives a full entry, with cantidad 0, monto 0 and an empty detalle, so
// readers find the same three keys in both cases.
Res<ValorRespuesta> resumen_de_incidencia(const std::vector<ItemIncidencia>& items) {
  const i128 suma = PROBAR(sumar_montos(items));
  // The total goes through monto_entero again, so a very large sum is brought to its nearest
  // double like any other amount.
  const i128 monto = PROBAR(monto_entero(NumeroExacto::Int(suma)));
  ValorRespuesta::Lista detalle;
  detalle.reserve(items.size());
  for (const ItemIncidencia& i : items) detalle.push_back(i.detalle);
  ValorRespuesta::Dict d;
  poner(d, "cantidad", ValorRespuesta::entero(static_cast<int64_t>(items.size())));
  poner(d, "monto", valor_entero_grande(monto));
  poner(d, "detalle", ValorRespuesta::lista(std::move(detalle)));
  return ValorRespuesta::dict(std::move(d));
}

// The two names are column names of the row. When the LEFT JOIN found no user, the name is NULL
// and the entry is still written.
ValorRespuesta persona_y_rol(const FilaPy& fila, std::string_view usuario, std::string_view rol) {
  ValorRespuesta::Dict d;
  poner(d, "usuario", py::celda_a_valor_respuesta(fila.celda(usuario)));
  poner(d, "rol", py::celda_a_valor_respuesta(fila.celda(rol)));
  return ValorRespuesta::dict(std::move(d));
}

// Pasted into queries that must call sesiones_mesa "s". The result goes through
// db::poner_titulo_a_sesion, which needs these columns. For a session of type 'mesa' the inner
// condition matches no row, so numero_cuenta is NULL.
const std::string_view COLUMNAS_DE_TITULO =
    "s.tipo, (SELECT MIN(cn.numero_cuenta) FROM comensales cn  WHERE cn.id_sesion = s.id AND NOT s.tipo = 'mesa') "
    "AS numero_cuenta, (SELECT nombre FROM canales_venta WHERE id = s.id_canal) AS canal_del_titulo";

// --- Cancellations ----------------------------------------------------------

namespace {

// Tells which shift an order line belongs to: the shift of its session, unless
// ultimo_turno_al_cancelar is set, in which case id_turno_cancela decides. The same CASE is
// written again in EN_EL_TURNO; change both together, or the statistics and the list of
// cancellations will disagree.
constexpr std::string_view kTurnoDeLaLinea =
    "(CASE WHEN dp.ultimo_turno_al_cancelar IS NULL THEN s.id_turno_caja ELSE dp.id_turno_cancela END)";

std::string sql_cantidad(std::string_view cantidad, std::string_view unidad) {
  return puro::cantidades::sql_cantidad_en_unidad(cantidad, unidad);
}

}  // namespace

// A line with ultimo_turno_al_cancelar set but no id_turno_cancela compares NULL with the shift
// and is left out here; FUERA_DE_TURNO is the condition that can pick it up.
const std::string_view EN_EL_TURNO =
    "(CASE WHEN dp.ultimo_turno_al_cancelar IS NULL THEN s.id_turno_caja ELSE dp.id_turno_cancela END) = ?";
// Assigns a line cancelled with no shift to the first shift with a higher id than the last one
// known at that moment. With 7 as the last one and later shifts 9 and 12, it is reported under 9
// alone. While no later shift exists, MIN gives NULL and no shift reports it. No line can meet
// both this condition and EN_EL_TURNO.
const std::string_view FUERA_DE_TURNO =
    "dp.id_turno_cancela IS NULL AND ? = (SELECT MIN(t2.id) FROM turnos_caja t2 WHERE t2.id > "
    "dp.ultimo_turno_al_cancelar)";

Res<std::vector<ItemIncidencia>> anulaciones_del_turno(const nucleo::Conexion& conexion, std::string_view ubicacion,
                                                       int64_t id_turno) {
  // ubicacion is pasted in as SQL, so it must be a fixed condition such as EN_EL_TURNO or
  // FUERA_DE_TURNO, with one placeholder. An approved proposal takes precedence: its user and role
  // are shown before those stored on the line. A line without a list price is valued at the price
  // charged.
  const std::string sql =
      "SELECT dp.id AS id_detalle, p.nombre_plato AS producto, " + sql_cantidad("dp.cantidad_base", "dp.vendido_por") +
      " AS cantidad, COALESCE(dp.precio_lista, dp.precio_cobrado) AS precio_lista, monto_linea(dp.cantidad_base, "
      "dp.vendido_por, COALESCE(dp.precio_lista, dp.precio_cobrado)) AS monto, s.mesa, " +
      std::string(COLUMNAS_DE_TITULO) +
      ", co.etiqueta AS comensal, dp.fecha_cancela AS fecha, dp.notas, sc.id AS id_propuesta, sc.motivo AS "
      "motivo_propuesta, COALESCE(usc.nombre, ucan.nombre) AS usuario, COALESCE(sc.rol, dp.rol_cancela) AS rol, "
      "ures.nombre AS aprobo FROM detalle_pedido dp JOIN pedidos pe ON pe.id = dp.id_pedido JOIN sesiones_mesa s ON "
      "s.id = pe.id_sesion JOIN productos p ON p.id = dp.id_producto LEFT JOIN comensales co ON co.id = "
      "dp.id_comensal LEFT JOIN solicitudes_cancelacion sc ON sc.id_detalle = dp.id AND sc.estado = 'aprobada' LEFT "
      "JOIN usuarios usc ON usc.id = sc.id_usuario LEFT JOIN usuarios ucan ON ucan.id = dp.id_usuario_cancela LEFT "
      "JOIN usuarios ures ON ures.id = sc.id_usuario_resuelve WHERE " +
      std::string(ubicacion) + " AND dp.estado_linea = 'cancelado' ORDER BY dp.id";
  const auto p = un_turno(id_turno);
  auto filas = PROBAR(py::consultar_todas_las_filas(conexion, sql, p));
  std::vector<ItemIncidencia> items;
  items.reserve(filas.size());
  for (FilaPy& f : filas) {
    FilaPy fila = db::poner_titulo_a_sesion(std::move(f));
    // These cells serve to work out the reason and are taken out first, because
    // fila_con_monto_entero copies whatever is left in the row.
    const ValorSql notas = sacar_de_fila(fila, "notas");
    const ValorSql propuesta = sacar_de_fila(fila, "id_propuesta");
    ValorRespuesta motivo;
    const bool por_propuesta = propuesta.tipo() != ValorSql::Tipo::Null;
    // When there is an approved proposal, its reason is the only one considered. If that is empty,
    // the notes are not searched and motivo keeps its initial value.
    if (por_propuesta) {
      const ValorSql m = sacar_de_fila(fila, "motivo_propuesta");
      if (nucleo::celda_verdadera(m)) motivo = py::celda_a_valor_respuesta(m);
    } else if (auto t = motivo_tras_cancelado(notas)) {
      motivo = ValorRespuesta::texto(std::move(*t));
    }
    ItemIncidencia item = PROBAR(fila_con_monto_entero(fila));
    // Added after the detail is built, so both keys come last in it.
    poner(entradas_de(item.detalle), "motivo", std::move(motivo));
    poner(entradas_de(item.detalle), "por_propuesta", ValorRespuesta::booleano(por_propuesta));
    items.push_back(std::move(item));
  }
  return items;
}

// Uses the last mark in the notes, so "sin sal CANCELADO: error CANCELADO: se fue " gives "se
// fue". A cell that is not text, notes without the mark, and a mark followed by blanks alone all
// give no reason.
std::optional<std::string> motivo_tras_cancelado(const ValorSql& celda) {
  const std::string* texto = celda.si_texto();
  if (!texto) return std::nullopt;
  constexpr std::string_view kMarca = "CANCELADO: ";
  const size_t donde = texto->rfind(kMarca);
  if (donde == std::string::npos) return std::nullopt;
  const std::string_view resto = puro::pytexto::strip(std::string_view(*texto).substr(donde + kMarca.size()));
  if (resto.empty()) return std::nullopt;
  return std::string(resto);
}

// Joins three counts over the same set of lines: lines per responsible user, all lines, and
// cancelled lines per author. A user appears if they are responsible for a line or cancelled one.
// con_tasa tells whether tasa was calculated, so a reader must check it before using the rate.
Res<std::vector<EstadisticaAnulacion>> estadisticas_de_anulacion(const nucleo::Conexion& conexion, int64_t id_turno) {
  const std::string en = std::string(kTurnoDeLaLinea);
  const std::string de_lineas =
      " FROM detalle_pedido dp JOIN pedidos pe ON pe.id = dp.id_pedido JOIN sesiones_mesa s ON s.id = pe.id_sesion "
      "WHERE " +
      en + " = ?";
  const auto p = un_turno(id_turno);
  // Lines without a responsible user are left out of this count but are included in the total
  // below, so the total may exceed the sum of the groups.
  const auto por_responsable = PROBAR(py::consultar_todas_las_filas(
      conexion, "SELECT s.id_usuario, COUNT(*)" + de_lineas + " AND s.id_usuario IS NOT NULL GROUP BY s.id_usuario",
      p));
  const ValorSql total_celda = PROBAR(py::consultar_escalar(conexion, "SELECT COUNT(*)" + de_lineas, p));
  const int64_t total = total_celda.si_entero() ? *total_celda.si_entero() : 0;
  // The author is the user on the approved proposal, not the one who approved it; without a
  // proposal it is whoever cancelled the line. A line with no responsible user does not count as
  // "propias", since comparing with NULL falls to the ELSE.
  const auto por_autor = PROBAR(py::consultar_todas_las_filas(
      conexion,
      "SELECT a.autor AS autor, COUNT(*) AS canceladas, SUM(CASE WHEN a.responsable = a.autor THEN 1 ELSE 0 END) AS "
      "propias, MAX(a.rol) AS rol FROM (SELECT s.id_usuario AS responsable, COALESCE((SELECT sc.id_usuario FROM "
      "solicitudes_cancelacion sc WHERE sc.id_detalle = dp.id AND sc.estado = 'aprobada'), dp.id_usuario_cancela) AS "
      "autor, COALESCE((SELECT sc.rol FROM solicitudes_cancelacion sc WHERE sc.id_detalle = dp.id AND sc.estado = "
      "'aprobada'), dp.rol_cancela) AS rol FROM detalle_pedido dp JOIN pedidos pe ON pe.id = dp.id_pedido JOIN "
      "sesiones_mesa s ON s.id = pe.id_sesion WHERE " +
          en + " = ? AND dp.estado_linea = 'cancelado') a WHERE a.autor IS NOT NULL GROUP BY a.autor",
      p));

  // The first two cells of a row, whatever their names.
  auto entero = [](const ValorSql& c) { return c.si_entero() ? *c.si_entero() : 0; };
  std::vector<std::pair<int64_t, int64_t>> lineas;
  for (const FilaPy& f : por_responsable)
    lineas.emplace_back(entero(f.entradas.size() > 0 ? f.entradas[0].second : ValorSql::nulo()),
                        entero(f.entradas.size() > 1 ? f.entradas[1].second : ValorSql::nulo()));
  std::vector<int64_t> usuarios;
  for (const auto& [u, _] : lineas) usuarios.push_back(u);
  for (const FilaPy& f : por_autor)
    if (const int64_t* u = f.celda("autor").si_entero()) usuarios.push_back(*u);
  // unique removes adjacent duplicates alone, so the sort has to come first. It also makes the
  // result ordered by user id.
  std::sort(usuarios.begin(), usuarios.end());
  usuarios.erase(std::unique(usuarios.begin(), usuarios.end()), usuarios.end());

  std::vector<EstadisticaAnulacion> r;
  for (const int64_t u : usuarios) {
    EstadisticaAnulacion e{u};
    int64_t propias = 0;
    // The role comes from the cancellations and not from the user's record, so a user who
    // cancelled nothing has no role here and is measured by their own lines, even an admin.
    std::optional<std::string> rol;
    auto autor = std::find_if(por_autor.begin(), por_autor.end(), [&](const FilaPy& f) {
      const int64_t* a = f.celda("autor").si_entero();
      return a && *a == u;
    });
    if (autor != por_autor.end()) {
      e.canceladas = entero(autor->celda("canceladas"));
      propias = entero(autor->celda("propias"));
      if (const std::string* t = autor->celda("rol").si_texto()) rol = *t;
    }
    if (autor == por_autor.end()) propias = e.canceladas;
    // These roles also cancel lines of other people, so they are measured against the whole shift:
    // 10 cancellations in a shift of 200 lines use 200 as the base. With no lines at all there is
    // no rate and no division by zero.
    if (rol == "admin" || rol == "cajero") {
      if (total != 0) {
        e.con_tasa = true;
        e.base = total;
        e.tasa = PROBAR(py::dividir_enteros_grandes(puro::Entero(e.canceladas), puro::Entero(total)));
      }
    } else {
      auto l = std::find_if(lineas.begin(), lineas.end(), [&](const auto& par) { return par.first == u; });
      if (l != lineas.end()) {
        e.base = l->second;
        // Others get a rate when all their cancellations were on their own lines: 2 of 40
        // qualifies. With 3 cancellations of which 2 were their own, the numerator would include a
        // line that is not in the base, so the base stays 40 but no rate is given.
        if (e.canceladas == propias && l->second != 0) {
          e.con_tasa = true;
          e.tasa = PROBAR(py::dividir_enteros_grandes(puro::Entero(e.canceladas), puro::Entero(l->second)));
        }
      }
    }
    r.push_back(e);
  }
  return r;
}

}  // namespace caja::contabilidad::cierre

// --- The document -------------------------------------------------------------

namespace caja::contabilidad::cierre {

namespace {

// Expects the sales table as "v" and takes the shift as its one placeholder. Sales in any state
// other than 'pagada' stay out of the figures.
constexpr std::string_view kVendidas = "v.id_turno_caja = ? AND v.estado = 'pagada'";

// Starts at FROM and ends in the WHERE, so a caller puts its own SELECT before it and may add a
// GROUP BY after it.
std::string desde_pagos() {
  return "FROM (" + std::string(LINEAS_DE_PAGO) + ") lp JOIN ventas v ON v.id = lp.id_venta WHERE " +
         std::string(kVendidas);
}

// Unlike fila_con_monto_entero, copies the cells with no rounding, "monto" included.
ValorRespuesta fila_a_dict(const FilaPy& fila) {
  ValorRespuesta::Dict d;
  for (const auto& [clave, celda] : fila.entradas) poner(d, clave, py::celda_a_valor_respuesta(celda));
  return ValorRespuesta::dict(std::move(d));
}

Res<ValorRespuesta> monto_valor(const NumeroExacto& n) { return valor_entero_grande(PROBAR(monto_entero(n))); }

}  // namespace

// Writes nothing: it queries the shift on the given connection and assembles the answer. The cash
// count and the note come from the caller and are copied in as they are. The queries run first,
// then the figures are worked out, and last the sections are put together in the order in which
// they will appear.
Res<ValorRespuesta> construir_documento_cierre(const nucleo::Conexion& c, int64_t id_turno, const ArqueoCierre& arqueo,
                                               const ValorRespuesta& nota) {
  const auto p = un_turno(id_turno);
  // The users are joined with LEFT JOIN, so a shift whose closing user is not set still gives its
  // row. The duration is a difference in days times 1440: eight hours are a third of a day, which
  // gives 480 minutes.
  const FilaPy h =
      PROBAR(py::consultar_una_fila(
                 c,
                 "SELECT t.id, t.fecha_apertura, t.fecha_cierre, t.monto_apertura, t.rol_abre, t.rol_cierra, c.nombre AS "
                 "caja, ua.nombre AS abrio, uc.nombre AS cerro, CAST(ROUND((julianday(t.fecha_cierre) - "
                 "julianday(t.fecha_apertura)) * 1440) AS INTEGER) AS duracion_minutos, (SELECT nombre_local FROM "
                 "configuracion_local WHERE id = 1) AS local FROM turnos_caja t JOIN cuentas_financieras c ON c.id = "
                 "t.id_cuenta LEFT JOIN usuarios ua ON ua.id = t.id_usuario LEFT JOIN usuarios uc ON uc.id = "
                 "t.id_usuario_cierra WHERE t.id = ?",
                 p))
          .value_or(FilaPy{});
  // A table that paid with several tickets counts once in "mesas". For sessions of another type
  // the CASE gives NULL, which COUNT ignores.
  const FilaPy s = PROBAR(py::consultar_una_fila(
                              c,
                              "SELECT COUNT(*) AS tickets, COUNT(DISTINCT CASE WHEN sv.tipo = 'mesa' THEN v.id_sesion "
                              "END) AS mesas, COALESCE(SUM(v.propina), 0) AS propinas FROM ventas v LEFT JOIN "
                              "sesiones_mesa sv ON sv.id = v.id_sesion WHERE " +
                                  std::string(kVendidas),
                              p))
                       .value_or(FilaPy{});
  // Without a list price the charged price is used on both sides, so such a line adds nothing to
  // the discount. COALESCE turns the NULL sum of a shift without sales into 0.
  const FilaPy d = PROBAR(py::consultar_una_fila(
                              c,
                              "SELECT COALESCE(SUM(monto_linea(dv.cantidad_base, dv.vendido_por, "
                              "COALESCE(dv.precio_lista, dv.precio_cobrado))), 0) AS lista, "
                              "COALESCE(SUM(monto_linea(dv.cantidad_base, dv.vendido_por, dv.precio_cobrado)), 0) AS "
                              "cobrado FROM detalle_ventas dv JOIN ventas v ON v.id = dv.id_venta WHERE " +
                                  std::string(kVendidas),
                              p))
                       .value_or(FilaPy{});
  // Added up from the payments and not from the lines sold, which is what lets the later check
  // compare two independent sources.
  const i128 total_cobrado =
      PROBAR(monto_entero_de_celda(PROBAR(py::consultar_escalar(c, "SELECT SUM(lp.monto) " + desde_pagos(), p))));

  // Totals by payment method: the six known ones always, then the others.
  const auto m = PROBAR(py::consultar_todas_las_filas(
      c, "SELECT lp.metodo_pago AS medio, COUNT(*) AS n, SUM(lp.monto) AS total " + desde_pagos() +
             " GROUP BY lp.metodo_pago",
      p));
  std::vector<std::string> metodos(std::begin(METODOS_CONOCIDOS), std::end(METODOS_CONOCIDOS));
  std::vector<std::string> otros;
  // A group whose method is not text gets no entry of its own, while total_cobrado still includes
  // it, so it would show as a difference in the "medios" check.
  for (const FilaPy& f : m)
    if (const std::string* t = f.celda("medio").si_texto(); t && metodo_pago_desconocido(*t)) otros.push_back(*t);
  std::sort(otros.begin(), otros.end());
  otros.erase(std::unique(otros.begin(), otros.end()), otros.end());
  metodos.insert(metodos.end(), otros.begin(), otros.end());
  i128 suma_medios = 0;
  ValorRespuesta::Lista medios;
  // Walks the list of names and not the query result, so a known method without payments still
  // appears, with 0 transactions and total 0.
  for (const std::string& metodo : metodos) {
    int64_t transacciones = 0;
    i128 total = 0;
    auto fila = std::find_if(m.begin(), m.end(), [&](const FilaPy& f) {
      const std::string* t = f.celda("medio").si_texto();
      return t && *t == metodo;
    });
    if (fila != m.end()) {
      transacciones = py::fila_entero(*fila, "n");
      total = PROBAR(monto_entero_de_celda(fila->celda("total")));
    }
    suma_medios = PROBAR(sumar_i128(suma_medios, total));
    ValorRespuesta::Dict item;
    poner(item, "medio", ValorRespuesta::texto(metodo));
    poner(item, "transacciones", ValorRespuesta::entero(transacciones));
    poner(item, "total", valor_entero_grande(total));
    medios.push_back(ValorRespuesta::dict(std::move(item)));
  }

  const std::string titulo = std::string(COLUMNAS_DE_TITULO);
  std::vector<ItemIncidencia> descuentos;
  // Lists paid lines charged below the list price; a line with a NULL list price fails the
  // comparison and is left out. Taking the discount record with the highest id keeps a line with
  // several discounts from being repeated.
  for (FilaPy& f : PROBAR(py::consultar_todas_las_filas(
           c,
           "SELECT dp.id AS id_detalle, p.nombre_plato AS producto, " +
               sql_cantidad("dp.cantidad_base", "dp.vendido_por") +
               " AS cantidad, dp.precio_lista, dp.precio_cobrado, monto_linea(dp.cantidad_base, dp.vendido_por, "
               "dp.precio_lista) - monto_linea(dp.cantidad_base, dp.vendido_por, dp.precio_cobrado) AS monto, "
               "s.mesa, " +
               titulo +
               ", co.etiqueta AS comensal, u.nombre AS usuario, dl.motivo, dl.fecha FROM detalle_pedido dp JOIN "
               "ventas v ON v.id = dp.id_venta JOIN productos p ON p.id = dp.id_producto JOIN pedidos pe ON pe.id = "
               "dp.id_pedido JOIN sesiones_mesa s ON s.id = pe.id_sesion LEFT JOIN comensales co ON co.id = "
               "dp.id_comensal LEFT JOIN descuentos_linea dl ON dl.id = (SELECT MAX(id) FROM descuentos_linea WHERE "
               "id_detalle_pedido = dp.id) LEFT JOIN usuarios u ON u.id = dl.id_usuario WHERE " +
               std::string(kVendidas) + " AND dp.precio_cobrado < dp.precio_lista ORDER BY dp.id",
           p)))
    descuentos.push_back(PROBAR(fila_con_monto_entero(db::poner_titulo_a_sesion(std::move(f)))));

  // The two lists stay apart: the amount cancelled within the shift enters the gross sales below,
  // while the ones from outside a shift are reported among the incidents without touching the
  // sales figures.
  const auto anuladas = PROBAR(anulaciones_del_turno(c, EN_EL_TURNO, id_turno));
  const auto anuladas_fuera = PROBAR(anulaciones_del_turno(c, FUERA_DE_TURNO, id_turno));

  std::vector<ItemIncidencia> no_reintegrados;
  // The query fixes the amount at 0, so these items are counted and described but add no money.
  for (FilaPy& f : PROBAR(py::consultar_todas_las_filas(
           c,
           "SELECT p.nombre_plato AS producto, " + sql_cantidad("n.cantidad_base", "dp.vendido_por") +
               " AS cantidad, 0 AS monto, s.mesa, " + titulo +
               ", co.etiqueta AS comensal, n.fecha, n.motivo, n.rol, u.nombre AS usuario FROM no_reintegrados_item n "
               "JOIN detalle_pedido dp ON dp.id = n.id_detalle JOIN productos p ON p.id = dp.id_producto JOIN "
               "pedidos pe ON pe.id = dp.id_pedido JOIN sesiones_mesa s ON s.id = pe.id_sesion LEFT JOIN comensales "
               "co ON co.id = dp.id_comensal LEFT JOIN usuarios u ON u.id = n.id_usuario WHERE n.id_turno_caja = ? "
               "ORDER BY n.id",
           p))) {
    FilaPy fila = db::poner_titulo_a_sesion(std::move(f));
    const int64_t* monto = fila.celda("monto").si_entero();
    no_reintegrados.push_back({monto ? *monto : 0, fila_a_dict(fila)});
  }

  std::vector<std::pair<std::string, ItemIncidencia>> movimientos;
  // Read once for all types and kept with the type beside each item; the incidents section
  // separates them later.
  for (const FilaPy& f : PROBAR(py::consultar_todas_las_filas(
           c,
           "SELECT m.tipo, m.monto, m.motivo, m.fecha, m.rol, u.nombre AS usuario FROM movimientos_caja m LEFT JOIN "
           "usuarios u ON u.id = m.id_usuario WHERE m.id_turno_caja = ? ORDER BY m.id",
           p)))
    movimientos.emplace_back(py::celda_a_str(f.celda("tipo")), PROBAR(fila_con_monto_entero(f)));

  // The figures of "ventas".
  const NumeroExacto lista = celda_a_numero(d.celda("lista"));
  // With a list total of 100000, 90000 charged and 5000 cancelled, the discount is 10000 and the
  // gross 105000. The check then gives 105000 - (90000 + 10000 + 5000) = 0.
  const i128 netas = PROBAR(monto_entero_de_celda(d.celda("cobrado")));
  const i128 descontado = PROBAR(monto_entero(PROBAR(py::restar_numeros(lista, celda_a_numero(d.celda("cobrado"))))));
  const i128 anulado = PROBAR(monto_entero(NumeroExacto::Int(PROBAR(sumar_montos(anuladas)))));
  const i128 brutas = PROBAR(monto_entero(PROBAR(py::sumar_numeros(lista, NumeroExacto::Int(anulado)))));
  const i128 propinas = PROBAR(monto_entero_de_celda(s.celda("propinas")));
  const int64_t tickets = py::fila_entero(s, "tickets");
  i128 promedio = 0;
  // Adding 0.5 and cutting the decimals rounds to the nearest unit: a quotient of 12.5 becomes
  // 13.0 and then 13, while 12.4 becomes 12.9 and then 12. Without tickets the average stays 0 and
  // nothing is divided.
  if (tickets != 0) {
    const NumeroExacto cociente = PROBAR(py::operar_numeros(NumeroExacto::Int(netas), NumeroExacto::Int(tickets), 3));
    const NumeroExacto redondeado = PROBAR(py::truncar_a_entero(PROBAR(py::sumar_numeros(cociente, NumeroExacto::Float(0.5)))));
    promedio = redondeado.como_int() ? *redondeado.como_int() : 0;
  }
  // Each amount fits in 128 bits, but a sum of three may not.
  const i128 cuadre_netas =
      PROBAR(restar_i128(brutas, PROBAR(sumar_i128(PROBAR(sumar_i128(netas, descontado)), anulado))));
  // Tips are part of what was paid but not of the net sales, so they are added before comparing:
  // 90000 net plus 3000 in tips should meet 93000 in payments.
  const i128 cuadre_cobrado = PROBAR(restar_i128(PROBAR(sumar_i128(netas, propinas)), total_cobrado));
  const i128 cuadre_medios = PROBAR(restar_i128(suma_medios, total_cobrado));

  ValorRespuesta::Dict encabezado;
  poner(encabezado, "local", py::celda_a_valor_respuesta(h.celda("local")));
  poner(encabezado, "caja", py::celda_a_valor_respuesta(h.celda("caja")));
  poner(encabezado, "turno", py::celda_a_valor_respuesta(h.celda("id")));
  poner(encabezado, "cajero_responsable", py::celda_a_valor_respuesta(h.celda("abrio")));
  poner(encabezado, "apertura", py::celda_a_valor_respuesta(h.celda("fecha_apertura")));
  poner(encabezado, "cierre", py::celda_a_valor_respuesta(h.celda("fecha_cierre")));
  poner(encabezado, "duracion_minutos", py::celda_a_valor_respuesta(h.celda("duracion_minutos")));
  // This opening amount is read from the shift's row, while the one in movimientos_caja comes from
  // the count passed in.
  poner(encabezado, "fondo_inicial", valor_entero_grande(PROBAR(monto_entero_de_celda(h.celda("monto_apertura")))));
  poner(encabezado, "abrio", persona_y_rol(h, "abrio", "rol_abre"));
  poner(encabezado, "cerro", persona_y_rol(h, "cerro", "rol_cierra"));

  // The keys name the figure that was checked, but the values are differences: 0 means that the
  // two sides agree, and the sign tells which one is larger.
  ValorRespuesta::Dict cuadre;
  poner(cuadre, "netas", PROBAR(monto_valor(NumeroExacto::Int(cuadre_netas))));
  poner(cuadre, "total_cobrado", PROBAR(monto_valor(NumeroExacto::Int(cuadre_cobrado))));
  poner(cuadre, "medios", PROBAR(monto_valor(NumeroExacto::Int(cuadre_medios))));

  ValorRespuesta::Dict ventas;
  poner(ventas, "brutas", valor_entero_grande(brutas));
  poner(ventas, "descuentos", valor_entero_grande(descontado));
  poner(ventas, "anulaciones", valor_entero_grande(anulado));
  poner(ventas, "netas", valor_entero_grande(netas));
  poner(ventas, "propinas", valor_entero_grande(propinas));
  poner(ventas, "total_cobrado", valor_entero_grande(total_cobrado));
  poner(ventas, "tickets", ValorRespuesta::entero(tickets));
  poner(ventas, "ticket_promedio", valor_entero_grande(promedio));
  poner(ventas, "mesas_atendidas", py::celda_a_valor_respuesta(s.celda("mesas")));
  poner(ventas, "cuadre", ValorRespuesta::dict(std::move(cuadre)));

  // These figures are not calculated here. They arrive finished in arqueo, and the expected cash
  // is written both in this section and in the count below.
  ValorRespuesta::Dict caja;
  poner(caja, "fondo_inicial", PROBAR(monto_valor(NumeroExacto::Int(arqueo.fondo_inicial))));
  poner(caja, "cobros_efectivo", valor_entero_grande(arqueo.cobros_efectivo));
  poner(caja, "ingresos", valor_entero_grande(arqueo.ingresos));
  poner(caja, "retiros", valor_entero_grande(arqueo.retiros));
  poner(caja, "gastos", valor_entero_grande(arqueo.gastos));
  poner(caja, "reembolsos", valor_entero_grande(arqueo.reembolsos));
  poner(caja, "efectivo_esperado", valor_entero_grande(arqueo.efectivo_esperado));

  ValorRespuesta::Dict cuenta;
  poner(cuenta, "esperado", valor_entero_grande(arqueo.efectivo_esperado));
  poner(cuenta, "contado", valor_entero_grande(arqueo.contado));
  poner(cuenta, "diferencia", valor_entero_grande(arqueo.diferencia));
  poner(cuenta, "estado", ValorRespuesta::texto(arqueo.estado));
  poner(cuenta, "nota", nota);

  ValorRespuesta::Dict incidencias;
  poner(incidencias, "descuentos", PROBAR(resumen_de_incidencia(descuentos)));
  poner(incidencias, "anulaciones", PROBAR(resumen_de_incidencia(anuladas)));
  poner(incidencias, "anulaciones_fuera_de_turno", PROBAR(resumen_de_incidencia(anuladas_fuera)));
  // The plural key is the type plus "s", so "retiro" is written as "retiros". All four keys are
  // present even without movements, and a movement of a type not named here does not appear among
  // the incidents.
  for (const std::string_view tipo : {"retiro", "ingreso", "gasto", "reintegro"}) {
    std::vector<ItemIncidencia> de_tipo;
    for (const auto& [t, item] : movimientos)
      if (t == tipo) de_tipo.push_back(item);
    poner(incidencias, std::string(tipo) + "s", PROBAR(resumen_de_incidencia(de_tipo)));
  }
  poner(incidencias, "no_reintegrados", PROBAR(resumen_de_incidencia(no_reintegrados)));

  ValorRespuesta::Dict doc;
  // documento_reducido looks up version_formato, movimientos_caja and arqueo by name, so renaming
  // one of them here makes that lookup fail.
  poner(doc, "version_formato", ValorRespuesta::entero(int64_t{1}));
  poner(doc, "encabezado", ValorRespuesta::dict(std::move(encabezado)));
  poner(doc, "ventas", ValorRespuesta::dict(std::move(ventas)));
  poner(doc, "medios", ValorRespuesta::lista(std::move(medios)));
  poner(doc, "movimientos_caja", ValorRespuesta::dict(std::move(caja)));
  poner(doc, "arqueo", ValorRespuesta::dict(std::move(cuenta)));
  poner(doc, "incidencias", ValorRespuesta::dict(std::move(incidencias)));
  return ValorRespuesta::dict(std::move(doc));
}

}  // namespace caja::contabilidad::cierre

// --- Closing ------------------------------------------------------------------

namespace caja::contabilidad::cierre {

namespace {

// With a key, as in "alerta", the answer is {alerta: false, error: text}; with an empty key it
// holds the error text alone.
ValorRespuesta error_en(std::string_view clave_ok, const ErrorNegocio& e) {
  ValorRespuesta::Dict d;
  if (!clave_ok.empty()) poner(d, std::string(clave_ok), ValorRespuesta::booleano(false));
  poner(d, "error", ValorRespuesta::texto(nucleo::mostrar_error_negocio(e)));
  return ValorRespuesta::dict(std::move(d));
}

ValorRespuesta estado_backup(std::string estado) {
  ValorRespuesta::Dict d;
  poner(d, "estado", ValorRespuesta::texto(std::move(estado)));
  return ValorRespuesta::dict(std::move(d));
}

}  // namespace

// Refuses to close when the counted amount is not valid or when cancellations are still to be
// reconciled, and in both cases nothing has been written yet. Once closed, it gathers the results
// of the follow-up work in the same answer.
Res<ValorRespuesta> cerrar_turno(const Ruta& ruta_bd, int64_t id_turno, double monto_contado, const puro::ValorPy& nota,
                                 std::optional<int64_t> id_usuario, const std::optional<std::string>& rol,
                                 const CarpetasDelPedido& carpetas) {
  const int64_t contado = PROBAR(nucleo::api::a_guaranies(puro::numeros::NumeroPy(monto_contado), "El monto contado"));

  const auto sin_reconciliar = PROBAR(db::cancelaciones_sin_reconciliar(ruta_bd));
  if (!sin_reconciliar.empty()) {
    std::string lineas;
    for (const FilaPy& f : sin_reconciliar)
      lineas += (lineas.empty() ? "" : ", ") + py::celda_a_str(f.celda("id_detalle"));
    return puro::falla(ErrorNegocio::Valor("No se puede cerrar la caja: " + std::to_string(sin_reconciliar.size()) +
                                           " cancelación(es) sin reconciliar (líneas [" + lineas +
                                           "]). Resolvelas desde la pantalla del cajero, en la mesa de cada una."));
  }

  db::PedidoCierre pedido;
  // An empty or None note leaves both fields at their defaults. A real note is kept in two forms,
  // one as an SQL parameter and one as a value for the document.
  if (py::valor_py_verdadero(nota)) {
    pedido.nota = PROBAR(py::valor_py_a_parametro(nota));
    pedido.nota_documento = valor_leido_a_valor(nota);
  }
  pedido.id_usuario = id_usuario;
  pedido.rol = rol;
  pedido.id_turno = id_turno;
  pedido.contado = contado;
  // The last step that may return an error. Using PROBAR below this line would tell the caller
  // that the closing failed when the shift is in fact closed.
  db::TurnoCerrado cerrado = PROBAR(db::cerrar_turno_caja(ruta_bd, pedido));

  // The shift is closed: from here on every follow-up reports in the answer.
  ValorRespuesta respuesta = ValorRespuesta::dict(std::move(cerrado.entradas));
  // A reference into respuesta, so all the entries added below are part of what is returned.
  // cerrado.entradas has been moved away, but its esperado and estadisticas are still read further
  // down.
  auto& e = entradas_de(respuesta);
  auto abiertas = mesas::cuentas_abiertas_para_cierre(ruta_bd);
  if (!abiertas)
    transversal::log_error("contabilidad", "Cierre del turno " + std::to_string(id_turno) +
                                               ": no se pudo leer lo que quedó abierto\n" +
                                               nucleo::mostrar_error_negocio(abiertas.error()));
  // Null means that the open accounts could not be read, which is different from having found
  // none; the reason goes to the log.
  poner(e, "quedo_abierto", abiertas ? std::move(abiertas).valor() : ValorRespuesta::nulo());

  // The key is added when the call succeeds and returns a value; otherwise the answer goes without
  // it.
  if (auto otra = quien_abrio_el_turno(ruta_bd, id_turno, id_usuario); otra && *otra)
    poner(e, "abrio_otra_persona", std::move(**otra));

  // There are three outcomes: "error" when the setting could not be read, "en_progreso" when the
  // backup was queued, and "apagado" when this trigger is off. The backup is only queued here, so
  // "en_progreso" does not say that it finished.
  auto activo = configuracion::disparador_de_backup_activo(ruta_bd, "cierre_caja");
  if (!activo) {
    poner(e, "backup", estado_backup("error"));
    // e.back() is the backup entry added just above, so nothing may be appended between the two
    // lines.
    auto& b = entradas_de(e.back().valor);
    poner(b, "ok", ValorRespuesta::booleano(false));
    poner(b, "error", ValorRespuesta::texto(nucleo::mostrar_error_negocio(activo.error())));
  } else if (*activo) {
    configuracion::encolar_backup_automatico(ruta_bd, carpetas.datos, carpetas.trabajos, "cierre_caja");
    poner(e, "backup", estado_backup("en_progreso"));
  } else {
    poner(e, "backup", estado_backup("apagado"));
  }

  precalculo::encolar(ruta_bd, carpetas.trabajos);

  // Compares the expected cash with the counted one on behalf of the user; without a user there is
  // no anomalia_caja key.
  if (id_usuario) {
    auto senal = nucleo::api::senal_caja(ruta_bd, *id_usuario, puro::numeros::NumeroPy(puro::Entero(cerrado.esperado)),
                                         puro::numeros::NumeroPy(puro::Entero(contado)));
    poner(e, "anomalia_caja", senal ? std::move(senal).valor() : error_en("alerta", senal.error()));
  }

  std::vector<nucleo::anomalias::EntradaAnulacion> entradas;
  bool encolado = false;
  // All the users are passed on, including those without a rate. encolado becomes true as soon as
  // one of them has both a rate and a cancellation, so a shift with rates of 0 alone reports
  // false.
  for (const EstadisticaAnulacion& s : cerrado.estadisticas) {
    entradas.push_back({s.id_usuario, s.con_tasa, s.tasa});
    encolado = encolado || (s.con_tasa && s.canceladas > 0);
  }
  nucleo::api::senal_anulacion(ruta_bd, entradas);
  ValorRespuesta::Dict anulacion;
  poner(anulacion, "encolado", ValorRespuesta::booleano(encolado));
  poner(e, "anomalia_anulacion", ValorRespuesta::dict(std::move(anulacion)));

  auto aviso = aviso_de_facturacion(ruta_bd);
  poner(e, "facturacion", aviso ? std::move(aviso).valor() : error_en("", aviso.error()));
  return respuesta;
}

Res<ValorRespuesta> aviso_de_facturacion(const Ruta& ruta_bd) {
  const auto estado = PROBAR(configuracion::leer_estado_facturacion(ruta_bd));
  if (estado.biller_habilitado)
    return puro::falla(ErrorNegocio::Interno("8a: el envío a SIFEN con el facturador encendido no está traducido"));
  // With the biller off, the same counters are given at 0, so the reader gets the usual keys and
  // needs no special case.
  ValorRespuesta::Dict d;
  for (const char* clave : {"enviados", "aprobados", "rechazados", "cancelados", "reintentos", "errores", "pendientes"})
    poner(d, clave, ValorRespuesta::entero(int64_t{0}));
  poner(d, "pausado", ValorRespuesta::booleano(false));
  return ValorRespuesta::dict(std::move(d));
}

// Removes the key at this level and does not look into nested dicts, so it must be given the dict
// that directly holds "propinas".
void quitar_propinas(ValorRespuesta::Dict& entradas) {
  std::erase_if(entradas, [](const nucleo::EntradaRespuesta& e) { return e.clave == "propinas"; });
}

// --- Reading ------------------------------------------------------------------

Res<bool> es_turno_propio(const Ruta& ruta_bd, int64_t id_turno, bool con_usuario, int64_t id_usuario,
                          const std::optional<std::string>& rol) {
  // A missing role or an admin passes without reading the database. For the others the shift
  // counts as their own if they opened it or closed it; while there is no closing user, the opener
  // alone can match. A shift that does not exist, or a request without a user, gives false.
  if (!rol || *rol == "admin") return true;
  const auto fila = PROBAR(db::usuarios_del_turno(ruta_bd, id_turno));
  if (!fila || !con_usuario) return false;
  const int64_t* cerro = fila->celda("id_usuario_cierra").si_entero();
  const int64_t* abrio = fila->celda("id_usuario").si_entero();
  return (cerro && *cerro == id_usuario) || (abrio && *abrio == id_usuario);
}

// Has three kinds of result: the document, a text that explains why there is none, or an error
// when reading failed. The caller must tell the text from the document through the variant.
Res<std::variant<ValorRespuesta, std::string>> leer_documento_cierre(const Ruta& ruta_bd, int64_t id_turno) {
  const auto guardado = PROBAR(db::leer_cierre_guardado(ruta_bd, id_turno));
  using Salida = std::variant<ValorRespuesta, std::string>;
  // A saved document is returned whatever the state of the shift. Text that cannot be parsed is an
  // internal error and not one of the explanations below.
  if (guardado.documento) {
    auto documento = leer_valor_json(py::celda_a_str(guardado.documento->celda("documento")));
    if (!documento) return puro::falla(ErrorNegocio::Interno("JSONDecodeError"));
    return Salida(std::move(*documento));
  }
  const std::string id = std::to_string(id_turno);
  // Must come before the state is read, because guardado.turno is dereferenced next. Any state
  // other than "abierto", even a NULL one, leads to the last message.
  if (!guardado.turno) return Salida("No existe el turno de caja #" + id + ".");
  const std::string* estado = guardado.turno->celda("estado").si_texto();
  if (estado && *estado == "abierto") return Salida("El turno de caja #" + id + " todavía no se cerró.");
  return Salida("El turno de caja #" + id + " se cerró antes de que el cierre se guardara: no hay registro para mostrar.");
}

// For an admin the settings are not read, so a failure there cannot block them. A missing role is
// not treated as admin here, unlike in es_turno_propio, and depends on the cajero_ve_cierre
// setting.
Res<bool> puede_ver_cierre_completo(const Ruta& ruta_bd, const std::optional<std::string>& rol) {
  if (rol && *rol == "admin") return true;
  const auto ajustes = PROBAR(configuracion::cargar_configuracion(ruta_bd));
  return nucleo::celda_verdadera(ajustes.celda("cajero_ve_cierre"));
}

Res<ValorRespuesta> clave_del_documento(const ValorRespuesta& documento, std::string_view clave) {
  const ValorRespuesta::Dict* d = documento.si_dict();
  if (!d) return puro::falla(ErrorNegocio::Interno("TypeError: el documento no es un dict"));
  // Searches from the end, so if a key is repeated the last one wins, as in a Python dict. A
  // missing key gives an error in the style of Python's KeyError.
  for (auto it = d->rbegin(); it != d->rend(); ++it)
    if (it->clave == clave) return it->valor;
  return puro::falla(ErrorNegocio::Interno("KeyError: '" + std::string(clave) + "'"));
}

Res<ValorRespuesta> documento_para_quien_mira(const Ruta& ruta_bd, const ValorRespuesta& documento,
                                              const std::optional<std::string>& rol) {
  // If the setting cannot be read, the error is returned and neither form of the document is
  // given.
  if (PROBAR(puede_ver_cierre_completo(ruta_bd, rol))) return documento;
  return documento_reducido(documento);
}

// Copies the chosen sections instead of deleting the others, so a section added to the document
// later stays hidden until it is named here. detalle_oculto tells the reader that parts were left
// out. If one of the three keys is missing, the whole call fails.
Res<ValorRespuesta> documento_reducido(const ValorRespuesta& documento) {
  ValorRespuesta::Dict d;
  poner(d, "version_formato", PROBAR(clave_del_documento(documento, "version_formato")));
  poner(d, "detalle_oculto", ValorRespuesta::booleano(true));
  poner(d, "movimientos_caja", PROBAR(clave_del_documento(documento, "movimientos_caja")));
  poner(d, "arqueo", PROBAR(clave_del_documento(documento, "arqueo")));
  return ValorRespuesta::dict(std::move(d));
}

// The flag comes from SQL as a plain cell and is turned into a boolean; the other cells and the
// order of the rows are kept as db::cierres_recientes gives them.
Res<ValorRespuesta> cierres_recientes(const Ruta& ruta_bd, int64_t limite) {
  ValorRespuesta::Lista lista;
  for (const FilaPy& f : PROBAR(db::cierres_recientes(ruta_bd, limite))) {
    ValorRespuesta::Dict d;
    for (const auto& [clave, celda] : f.entradas)
      poner(d, clave,
            clave == "tiene_documento" ? ValorRespuesta::booleano(nucleo::celda_verdadera(celda))
                                       : py::celda_a_valor_respuesta(celda));
    lista.push_back(ValorRespuesta::dict(std::move(d)));
  }
  return ValorRespuesta::lista(std::move(lista));
}

}  // namespace caja::contabilidad::cierre
