/*
 * Turns stored sales, calls, notices, orders and rush requests into seven metric results. Each
 * metric resolves the requested period to a range, runs one statement over it and hands the shaped
 * rows and its fixed texts to resultado_metrica. Four of them group inside SQL and share
 * agrupada_en_sql. The two hour-slot metrics read the time stamps row by row and count in C++,
 * because the Paraguay hour is worked out by hora_local, and the average ticket reads a single row
 * of totals. A failed step ends the metric with its error, so no partial result leaves here.
 */
#include "caja/informes/conteos.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

#include "caja/errores.h"
#include "caja/formas.h"
#include "caja/informes/valores.h"
#include "caja/ordenes.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/rutas/valores.h"
#include "caja/valores.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"
#include "puro/tiempo_texto.h"

namespace caja::informes {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using py::NumeroExacto;

// Three texts in fixed order: what is measured, what is not, and why rows were left out. The first
// and third reach the response as "nombre" and "motivo_exclusion", where conteos_test.cc compares
// them whole, so rewording them changes visible output.
constexpr TextosDeMetrica kVentasMesa{
    "vendido por mesa (D130.1: la mesa de la sesión, ventas.id_sesion)",
    "el texto libre ventas.mesa: es de antes de que existieran las sesiones (D101) y puede no coincidir con la mesa "
    "de su sesión",
    "ninguna: las cuentas sin mesa y la venta sin cuenta, de antes de la migración 21, van en \"Sin mesa\", no "
    "desaparecen"};
constexpr TextosDeMetrica kLlamadosMesa{"llamados por mesa (pedido_nuevo, cobro, consulta)",
                               "quién resolvió cada llamado: eso lo da `llamado_a_atendido_por_persona`",
                               "ninguna: cada llamado nace con sesión y hora"};
constexpr TextosDeMetrica kAgotados{"agotados por plato (avisos de la cocina)",
                           "el stock: agotado no toca inventario (D118); es la cocina diciendo que ahora no sale",
                           "ninguna: cada aviso nace con plato y hora (migración 76)"};
constexpr TextosDeMetrica kVentasPersona{
    "vendido por persona (responsable de la mesa al cobrar, ventas.id_usuario)",
    "quién cobró: es otro dato (id_usuario_cobra, D91) -- acá va el responsable de la mesa, el mismo que usa el "
    "resto del P&G",
    "ninguna: la fila sin persona queda en su propio grupo \"Sin persona asignada\", no desaparece"};
constexpr TextosDeMetrica kPedidosPorFranja{"pedidos por franja horaria (hora del pedido, no del cobro)",
                                   "cuánto se cobró en esa franja: la venta se cobra después (`ventas.fecha_venta`)",
                                   "ninguna: todo pedido nace con hora"};
constexpr TextosDeMetrica kApuros{"apuros del mozo a cocina, por plato y franja horaria",
                         "la impaciencia del cliente: el apuro lo pide el mozo (D85), y una línea admite una sola "
                         "señal vigente a la vez",
                         "ninguna: el apuro nace con plato y hora (migración 46)"};
constexpr TextosDeMetrica kTicket{"ticket promedio por cobro (ventas ÷ cantidad de cobros)",
                         "gasto por persona: un comensal es una cuenta, no una cabeza, y no hay campo de cantidad de "
                         "personas. Tampoco la propina: `total` es el consumo (D102)",
                         "ninguna: toda venta nace con total y hora"};

// A sale without a session, or with a take-away one, has no table: NULL.
constexpr std::string_view kSqlVentasMesa =
    "SELECT CASE WHEN s.tipo = 'mesa' THEN s.mesa ELSE NULL END AS mesa, COUNT(*) AS cobros, "
    "ROUND(COALESCE(SUM(v.total), 0), 2) AS vendido FROM ventas v LEFT JOIN sesiones_mesa s ON s.id = v.id_sesion "
    "WHERE v.estado = 'pagada' AND v.fecha_venta >= ? AND v.fecha_venta < ? GROUP BY 1 ORDER BY vendido DESC";
// llamados counts calls in any state, atendidos only those in state 'atendido': one attended, one
// pending and one expired call on a table give 3 and 1. A take-away session yields a NULL mesa
// here too.
constexpr std::string_view kSqlLlamadosMesa =
    "SELECT CASE WHEN s.tipo = 'mesa' THEN s.mesa ELSE NULL END AS mesa, COUNT(*) AS llamados, "
    "SUM(CASE WHEN l.estado = 'atendido' THEN 1 ELSE 0 END) AS atendidos FROM llamados l JOIN sesiones_mesa s ON "
    "s.id = l.id_sesion WHERE l.fecha_creacion >= ? AND l.fecha_creacion < ? GROUP BY mesa ORDER BY llamados DESC";
// MAX compares the stamps as text, which finds the latest one because year, month and day come
// first. ultimo is returned as stored, in UTC, with no conversion to local time.
constexpr std::string_view kSqlAgotados =
    "SELECT a.id_producto, p.nombre_plato AS plato, COUNT(*) AS veces, MAX(a.fecha) AS ultimo FROM avisos_agotado a "
    "JOIN productos p ON p.id = a.id_producto WHERE a.fecha >= ? AND a.fecha < ? GROUP BY a.id_producto ORDER BY "
    "veces DESC, plato";
// Grouping is by user id, so two people with the same name stay apart. The LEFT JOIN keeps sales
// whose id is NULL and sales whose user row is gone. These remain separate groups, since the
// second kind still has its id.
constexpr std::string_view kSqlVentasPersona =
    "SELECT v.id_usuario, u.nombre AS usuario, COUNT(*) AS cobros, ROUND(COALESCE(SUM(v.total), 0), 2) AS vendido "
    "FROM ventas v LEFT JOIN usuarios u ON u.id = v.id_usuario WHERE v.estado = 'pagada' AND v.fecha_venta >= ? AND "
    "v.fecha_venta < ? GROUP BY v.id_usuario ORDER BY vendido DESC";
// There is no filter on the order's state, so cancelled orders count as well. Rows come ungrouped
// because the slot is computed afterwards.
constexpr std::string_view kSqlPedidos =
    "SELECT fecha_pedido FROM pedidos WHERE fecha_pedido >= ? AND fecha_pedido < ?";
// One row per rush request, reaching its dish through the order line. No ORDER BY is needed, as
// the groups are sorted after counting.
constexpr std::string_view kSqlApuros =
    "SELECT p.id AS id_producto, p.nombre_plato AS plato, a.fecha_creacion FROM apuros a JOIN detalle_pedido dp ON "
    "dp.id = a.id_detalle JOIN productos p ON p.id = dp.id_producto WHERE a.fecha_creacion >= ? AND "
    "a.fecha_creacion < ?";
// Aggregates without GROUP BY give exactly one row even when no sale matches, and COALESCE turns
// the NULL sum of that case into 0.
constexpr std::string_view kSqlTicket =
    "SELECT COUNT(*) AS cobros, COALESCE(SUM(total), 0) AS total FROM ventas WHERE estado = 'pagada' AND "
    "fecha_venta >= ? AND fecha_venta < ?";

// The rows of one statement over the period, each shaped by `formar`.
template <class Formar>
Res<ResultadoMetrica> agrupada_en_sql(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo,
                                      std::string_view sql, const TextosDeMetrica& textos, Formar formar) {
  // The statements include the first bound and exclude the second, so adjoining ranges never count
  // the same row twice.
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeMetrica));
  auto filas = PROBAR(filas_del_periodo(ruta_bd, rango, sql));
  return resultado_metrica(textos, formar(std::move(filas)), 0);
}

ValorRespuesta::Lista como_dicts(std::vector<FilaPy> filas) {
  // The list is taken out within the one expression because the pointer from si_lista refers into
  // a temporary that dies at its end. The dereference relies on filas_a_lista giving a list value.
  return std::move(*nucleo::py::filas_a_lista(std::move(filas)).si_lista());
}

// The Paraguay hour (0 to 23) of a stored UTC time stamp.
Res<unsigned> hora_local(std::string_view texto) {
  // The offset depends on the date, not on a constant: 02:30 UTC on 2025-03-11 gives "23" (UTC-3),
  // while 04:59 UTC on 2024-06-10 gives "00" (UTC-4).
  auto hora = puro::tiempo::texto_fecha_py(texto, "%H");
  if (!hora) return puro::falla(convertir_error_cantidad(std::move(hora).error()));
  unsigned h = 0;
  const char* fin = hora->data() + hora->size();
  const auto [leido, error] = std::from_chars(hora->data(), fin, h);
  // from_chars stops at the first character that is not a digit, so the end pointer is checked
  // too. pedidos_por_franja uses the result as an index into 24 counters, so it must stay in the
  // range of %H.
  if (error != std::errc() || leido != fin || hora->empty()) return puro::falla(ErrorNegocio::Interno("la hora de la franja"));
  return h;
}

// Only the end of the slot wraps: 13 gives "13:00-14:00" and 23 gives "23:00-00:00".
std::string franja_de(unsigned hora) {
  char t[16];
  std::snprintf(t, sizeof t, "%02u:00-%02u:00", hora, (hora + 1) % 24);
  return t;
}

// The time stamp as Python's str() writes the cell, without a copy for a
// text.
Res<unsigned> hora_de_celda(const ValorSql& celda) {
  if (const std::string* t = celda.si_texto()) return hora_local(*t);
  return hora_local(py::celda_a_str(celda));
}

}  // namespace

// Goes through the same two helpers as the metrics, so a slot obtained here matches theirs
// character for character.
Res<std::string> franja_de_hora(std::string_view texto) { return franja_de(PROBAR(hora_local(texto))); }

Res<ResultadoMetrica> ventas_por_mesa(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  // The statement groups by the result of its CASE, so a sale without a session and a take-away
  // sale fall into one NULL group, which filas_por_mesa labels.
  return agrupada_en_sql(ruta_bd, periodo, kSqlVentasMesa, kVentasMesa, formas::filas_por_mesa);
}

Res<ResultadoMetrica> llamados_por_mesa(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  return agrupada_en_sql(ruta_bd, periodo, kSqlLlamadosMesa, kLlamadosMesa, formas::filas_por_mesa);
}

Res<ResultadoMetrica> agotados_por_plato(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  // como_dicts adds no names of its own: the column aliases in the statement become the keys of
  // the response, so renaming an alias renames a key.
  return agrupada_en_sql(ruta_bd, periodo, kSqlAgotados, kAgotados, como_dicts);
}

Res<ResultadoMetrica> ventas_por_persona(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  // Only the group with a NULL id receives the "Sin persona asignada" label. An id whose user is
  // gone keeps its number and a null name.
  return agrupada_en_sql(ruta_bd, periodo, kSqlVentasPersona, kVentasPersona, formas::filas_por_persona);
}

Res<ResultadoMetrica> pedidos_por_franja(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  // Reading an hour can fail, and agrupada_en_sql has no path for a shaping step that fails, so
  // the steps are written out here.
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeMetrica));
  const auto filas = PROBAR(filas_del_periodo(ruta_bd, rango, kSqlPedidos));
  // Slot texts begin with the two-digit hour, so hour order is their byte
  // order.
  std::array<int64_t, 24> por_hora{};
  // One unreadable stamp ends the whole metric with its error instead of being skipped, which
  // would make the counts silently short.
  for (const FilaPy& f : filas) ++por_hora[PROBAR(hora_de_celda(f.celda("fecha_pedido")))];
  ValorRespuesta::Lista r;
  // Hours without orders give no row, so an empty period yields an empty list and not 24 zeros.
  for (unsigned h = 0; h < 24; ++h)
    if (por_hora[h])
      r.push_back(ValorRespuesta::dict(
          {{"franja", ValorRespuesta::texto(franja_de(h))}, {"pedidos", rutas::valor_entero(por_hora[h])}}));
  return resultado_metrica(kPedidosPorFranja, std::move(r), 0);
}

Res<ResultadoMetrica> apuros_por_plato_y_franja(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeMetrica));
  auto filas = PROBAR(filas_del_periodo(ruta_bd, rango, kSqlApuros));

  // The key string serves only to find the group, so the original cells are kept here for sorting
  // and output.
  struct Grupo {
    ValorSql id_producto, plato;
    unsigned hora;
    int64_t apuros;
  };
  // By (product, dish, hour), the cells equal as Python's == has them; the
  // hour, one byte, closes the key.
  GruposPorClave<Grupo> por_clave;
  for (FilaPy& f : filas) {
    const unsigned hora = PROBAR(hora_de_celda(f.celda("fecha_creacion")));
    // The product id is part of the key, so two dishes with the same name are counted separately.
    std::string clave = clave_de_celdas({&f.celda("id_producto"), &f.celda("plato")});
    clave += static_cast<char>(hora);
    // A new group starts at 0 and the increment outside counts the current row in both cases, so a
    // first request ends at 1.
    ++por_clave.buscar_o_crear(clave, [&] { return Grupo{f.celda("id_producto"), f.celda("plato"), hora, 0}; }).apuros;
  }

  std::vector<Grupo>& grupos = por_clave.grupos();
  // Sorts positions and leaves the groups in place. Most requests come first, then the earlier
  // hour, then the dish name: with one request each at 19:00, "Zapallo" precedes "pizza", and
  // "Ñoquis" comes last.
  const std::vector<size_t> orden = ordenes::posiciones_en_orden(grupos.size(), [&](size_t a, size_t b) {
    const Grupo& x = grupos[a];
    const Grupo& y = grupos[b];
    if (x.apuros != y.apuros) return x.apuros > y.apuros;
    if (x.hora != y.hora) return x.hora < y.hora;
    return comparar_celdas(x.plato, y.plato) < 0;
  });
  ValorRespuesta::Lista r;
  r.reserve(grupos.size());
  for (size_t i : orden) {
    // The cells can be moved out because sorting is over and each position is visited once.
    Grupo& g = grupos[i];
    r.push_back(ValorRespuesta::dict({{"id_producto", py::celda_a_valor_respuesta(std::move(g.id_producto))},
                                      {"plato", py::celda_a_valor_respuesta(std::move(g.plato))},
                                      {"franja", ValorRespuesta::texto(franja_de(g.hora))},
                                      {"apuros", rutas::valor_entero(g.apuros)}}));
  }
  return resultado_metrica(kApuros, std::move(r), 0);
}

Res<ResultadoMetrica> ticket_promedio_por_cobro(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeMetrica));
  // The order must match the two placeholders of kSqlTicket: start first, end second.
  const ValorSql parametros[] = {ValorSql::texto(rango.desde), ValorSql::texto(rango.hasta)};
  const auto fila = PROBAR(nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) {
    return py::consultar_una_fila(c.conexion, kSqlTicket, parametros);
  }));
  // Named, not a temporary, because f may refer to it until the end of the function.
  const FilaPy vacia;
  const FilaPy& f = fila ? *fila : vacia;
  const int64_t cobros = py::fila_entero(f, "cobros");
  const ValorSql& celda = f.celda("total");
  // The sum arrives as an integer or a real depending on the stored totals, and each keeps its own
  // kind so that the division starts from the exact value.
  NumeroExacto total = NumeroExacto::Int(0);
  if (const int64_t* n = celda.si_entero()) total = NumeroExacto::Int(*n);
  else if (const double* x = celda.si_real()) total = NumeroExacto::Float(*x);

  // Without sales there is nothing to divide by, and null says "no average" where 0 would read as
  // a real amount.
  ValorRespuesta ticket = ValorRespuesta::nulo();
  if (cobros != 0) {
    const auto promedio = PROBAR(py::operar_numeros(total, NumeroExacto::Int(cobros), 3));
    // Halves round to the even neighbour: 100001 over 2 sales is 50000.5 and gives 50000, while
    // 100003 over 3 is 33334.33 and gives 33334.
    ticket = py::numero_a_valor_respuesta(PROBAR(py::redondear_a_entero(promedio)));
  }
  ValorRespuesta::Lista r;
  // The total is rounded only now, after the average was taken from the unrounded sum, so one
  // rounding does not feed the other.
  r.push_back(ValorRespuesta::dict({{"cobros", rutas::valor_entero(cobros)},
                                    {"total", py::numero_a_valor_respuesta(PROBAR(py::redondear_a_entero(total)))},
                                    {"ticket_promedio", std::move(ticket)}}));
  return resultado_metrica(kTicket, std::move(r), 0);
}

}  // namespace caja::informes
