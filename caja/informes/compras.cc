/*
 * Reads the purchase lines of a period from the business database and reduces them to JSON
 * answers. The two metrics share one path: the period becomes a UTC range, one SELECT returns the
 * rows already sorted, a single pass folds them into a group per ingredient, and the groups become
 * rows that are sorted again for output. That pass decides first, last and ties by the order in
 * which rows arrive, so each ORDER BY is part of the calculation. The two administration answers
 * leave the reduction to SQL. An error at any step ends the call and is returned in place of the
 * result.
 */
#include "caja/informes/compras.h"

#include <string_view>
#include <utility>
#include <vector>

#include "caja/informes/valores.h"
#include "caja/py.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/rutas/valores.h"
#include "caja/valores.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"

namespace caja::informes {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using py::NumeroExacto;

// The third text goes out as motivo_exclusion and explains what excluidas counts, so it must
// change together with the test g.compras < 2 below.
constexpr TextosDeMetrica kInflacion{
    "inflación por ingrediente (precio de la primera compra del período contra la última)",
    "lo que cobra el mercado: sólo lo que este local pagó, y sólo si cargó el precio",
    "ingredientes con una sola compra en el período: no hay dos precios que comparar"};
// Here excluidas counts purchase lines, while in kInflacion it counts ingredients.
constexpr TextosDeMetrica kProveedor{
    "proveedor más frecuente por ingrediente (entre las compras que registran proveedor)",
    "las compras sin proveedor cargado: por eso cada fila trae su cobertura",
    "compras sin proveedor (`compras.id_proveedor` es opcional): no se les adivina uno"};

// The price per kg, litro or unidad of a purchase line, as a REAL.
constexpr std::string_view kPrecioUnitario =
    "costo_unitario(dc.precio_valor, dc.precio_por_base, i.unidad_medida) AS precio_unitario";
// Lines of one date in the order they were entered.
const std::string kSqlInflacion =
    "SELECT i.id AS id_ingrediente, i.nombre AS ingrediente, " + std::string(kPrecioUnitario) +
    ", c.fecha_compra FROM detalle_compras dc JOIN compras c ON c.id = dc.id_compra JOIN ingredientes i ON i.id = "
    "dc.id_ingrediente WHERE c.fecha_compra >= ? AND c.fecha_compra < ? ORDER BY i.nombre, c.fecha_compra, dc.id";
// Newest line first, so that the first supplier met among a tie is the
// one of the latest line.
constexpr std::string_view kSqlProveedor =
    "SELECT i.id AS id_ingrediente, i.nombre AS ingrediente, c.id_proveedor, p.nombre AS proveedor FROM "
    "detalle_compras dc JOIN compras c ON c.id = dc.id_compra JOIN ingredientes i ON i.id = dc.id_ingrediente LEFT "
    "JOIN proveedores p ON p.id = c.id_proveedor WHERE c.fecha_compra >= ? AND c.fecha_compra < ? ORDER BY "
    "i.nombre, c.fecha_compra DESC, dc.id DESC";
// Reads compras without joining its lines: a join would add a purchase's total once per line. SUM
// over no rows is NULL, which COALESCE turns into 0.
constexpr std::string_view kSqlTotales =
    "SELECT COUNT(*) AS n, COALESCE(SUM(total), 0) AS t FROM compras WHERE fecha_compra >= ? AND fecha_compra < ?";
// DISTINCT is needed because the join yields a row per line; an ingredient on three lines would
// otherwise appear three times. A purchase without lines adds nothing here, though kSqlTotales
// counts it.
constexpr std::string_view kSqlIngredientesComprados =
    "SELECT DISTINCT i.id, i.nombre FROM detalle_compras dc JOIN compras c ON c.id = dc.id_compra JOIN ingredientes "
    "i ON i.id = dc.id_ingrediente WHERE c.fecha_compra >= ? AND c.fecha_compra < ? ORDER BY i.nombre";

// Used when the caller's period sets nothing: with today at 15 March 2025 the range starts on 16
// December 2024.
constexpr int64_t kDiasDeInflacion = 90;
constexpr int64_t kDiasDeProveedor = 180;

// Keeps the cell's SQL type in the answer: a REAL price is written 15000.0 and a NULL supplier
// null.
ValorRespuesta valor(const ValorSql& celda) { return py::celda_a_valor_respuesta(celda); }

// What the pass keeps of one ingredient; the prices between the first and the last are only
// counted.
struct Precios {
  ValorSql id, nombre, primera, ultima;
  // Counts lines, so two lines of one purchase make 2 and are enough to compare.
  int64_t compras = 0;
};

// An output row beside its two sort keys, held apart so that sorting need not look inside the
// finished dict.
struct FilaInflacion {
  ValorRespuesta fila;
  NumeroExacto variacion;  // a missing one as 0
  ValorSql ingrediente;
};

// The change from the first price to the last in percent, to 2 decimals;
// none when the first price is none or zero.
Res<std::optional<NumeroExacto>> variacion_pct(const ValorSql& primera, const ValorSql& ultima) {
  // Also guards the division below, whose divisor is this first price.
  if (!nucleo::celda_verdadera(primera)) return std::optional<NumeroExacto>();
  const auto a = numero_de_celda(primera), b = numero_de_celda(ultima);
  // One unreadable price fails the whole metric instead of dropping its ingredient. The message
  // shows the first price if that one is unreadable, otherwise the last.
  if (!a || !b)
    return puro::falla(ErrorNegocio::Interno("precio de compra que no es un número: " +
                                             nucleo::celda_en_depuracion(a ? ultima : primera)));
  // The change relative to the first price: 15000 to 16500 gives 1500 / 15000 = 0.1.
  const NumeroExacto cociente = PROBAR(py::operar_numeros(PROBAR(py::restar_numeros(*b, *a)), *a, 3));
  // Scaled to percent before rounding, so the two decimals belong to the percentage: 15000 to
  // 14000 gives -0.06667, then -6.667, then -6.67.
  if (const double* x = cociente.como_float())
    return std::optional(NumeroExacto::Float(py::redondear_decimales(*x * 100.0, 2)));
  return std::optional(PROBAR(py::multiplicar_numeros(cociente, NumeroExacto::Int(100))));
}

// One supplier of one ingredient, and how many of its lines name that supplier.
struct Cuenta {
  ValorSql id, nombre;
  int64_t veces = 0;
};

struct Proveedores {
  ValorSql id, nombre;
  // con_proveedor never exceeds compras; it equals the sum of veces over cuentas, and the
  // difference is what goes into excluidas.
  int64_t compras = 0, con_proveedor = 0;
  GruposPorClave<Cuenta> cuentas;  // in the order each supplier is first met
};

struct FilaProveedor {
  ValorRespuesta fila;
  ValorSql ingrediente;
};

// The group of the row's ingredient, by its (id_ingrediente, ingrediente)
// cells.
template <class Grupo>
Grupo& grupo_del_ingrediente(GruposPorClave<Grupo>& grupos, const FilaPy& f) {
  // Both metric statements must keep these two column aliases, and Grupo must have the members id
  // and nombre.
  const ValorSql& id = f.celda("id_ingrediente");
  const ValorSql& nombre = f.celda("ingrediente");
  return grupos.buscar_o_crear(clave_de_celdas({&id, &nombre}), [&] {
    Grupo g{};
    g.id = id;
    g.nombre = nombre;
    return g;
  });
}

Res<puro::tiempo::RangoUtc> periodo_de_compras(int64_t dias, const std::optional<puro::tiempo::Fecha>& desde,
                                               const std::optional<puro::tiempo::Fecha>& hasta) {
  // The same dias is passed as the requested length and as the default.
  return periodo_de_metrica({dias, desde, hasta}, dias);
}

}  // namespace

Res<ResultadoMetrica> inflacion_por_ingrediente(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeInflacion));
  const auto filas = PROBAR(filas_del_periodo(ruta_bd, rango, kSqlInflacion));

  // Filled in statement order, oldest line first within an ingredient.
  GruposPorClave<Precios> grupos;
  for (const FilaPy& f : filas) {
    Precios& g = grupo_del_ingrediente(grupos, f);
    const ValorSql& precio = f.celda("precio_unitario");
    // The test sees the count before the increment, so only the first line sets primera, while
    // ultima is overwritten by each line. Harina at 15000, 25000 and 16500 ends with 15000 and
    // 16500.
    if (g.compras++ == 0) g.primera = precio;
    g.ultima = precio;
  }

  int64_t excluidas = 0;
  std::vector<FilaInflacion> r;
  for (Precios& g : grupos.grupos()) {
    if (g.compras < 2) {
      ++excluidas;
      continue;
    }
    const auto variacion = PROBAR(variacion_pct(g.primera, g.ultima));
    // Braces evaluate left to right, so the name is copied into the dict before it is moved into
    // the sort key.
    r.push_back({ValorRespuesta::dict({{"id_ingrediente", valor(g.id)},
                                       {"ingrediente", valor(g.nombre)},
                                       {"compras", rutas::valor_entero(g.compras)},
                                       {"precio_primera", valor(g.primera)},
                                       {"precio_ultima", valor(g.ultima)},
                                       {"variacion_pct", variacion ? py::numero_a_valor_respuesta(*variacion)
                                                                   : ValorRespuesta::nulo()}}),
                 variacion.value_or(NumeroExacto::Int(0)), std::move(g.nombre)});
  }
  auto ordenadas = filas_en_orden(r, [](const FilaInflacion& a, const FilaInflacion& b) {
    const py::Orden o = py::comparar_numeros(a.variacion, b.variacion);
    // Larger change first. Any other outcome, equality included, falls through to the name: Arroz
    // and Sal, both at 5.0, come out in that order.
    if (o == py::Orden::Mayor || o == py::Orden::Menor) return o == py::Orden::Mayor;
    return comparar_celdas(a.ingrediente, b.ingrediente) < 0;
  });
  return resultado_metrica(kInflacion, std::move(ordenadas), excluidas);
}

Res<ResultadoMetrica> proveedor_mas_frecuente_por_ingrediente(const std::filesystem::path& ruta_bd,
                                                              const PeriodoConsulta& periodo) {
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeProveedor));
  const auto filas = PROBAR(filas_del_periodo(ruta_bd, rango, kSqlProveedor));

  GruposPorClave<Proveedores> grupos;
  for (const FilaPy& f : filas) {
    Proveedores& g = grupo_del_ingrediente(grupos, f);
    // Counted before the NULL test, so that the coverage text includes lines without a supplier.
    ++g.compras;
    const ValorSql& id_proveedor = f.celda("id_proveedor");
    if (id_proveedor.tipo() == ValorSql::Tipo::Null) continue;
    ++g.con_proveedor;
    const ValorSql& proveedor = f.celda("proveedor");
    ++g.cuentas
          .buscar_o_crear(clave_de_celdas({&id_proveedor, &proveedor}), [&] { return Cuenta{id_proveedor, proveedor}; })
          .veces;
  }

  int64_t excluidas = 0;
  std::vector<FilaProveedor> r;
  for (Proveedores& g : grupos.grupos()) {
    // Only the lines are excluded: an ingredient whose purchases all lack a supplier still gets a
    // row.
    excluidas += g.compras - g.con_proveedor;
    Cuenta ninguno;
    // Starting from an empty count of 0 gives a null supplier and veces 0 when cuentas is empty.
    Cuenta* elegido = &ninguno;
    // The comparison is strict, so on a tie the supplier met first stays, and rows arrive newest
    // first. With Alfa and Beta at 2 each and Alfa on the latest line, Alfa is chosen.
    for (Cuenta& c : g.cuentas.grupos())
      if (c.veces > elegido->veces) elegido = &c;
    r.push_back({ValorRespuesta::dict({{"id_ingrediente", valor(g.id)},
                                       {"ingrediente", valor(g.nombre)},
                                       {"compras", rutas::valor_entero(g.compras)},
                                       {"con_proveedor", rutas::valor_entero(g.con_proveedor)},
                                       {"id_proveedor", valor(elegido->id)},
                                       {"proveedor", valor(elegido->nombre)},
                                       {"veces", rutas::valor_entero(elegido->veces)},
                                       {"cobertura", ValorRespuesta::texto(
                                                         texto_cobertura_de_compras(g.compras, g.con_proveedor))}}),
                 std::move(g.nombre)});
  }
  auto ordenadas = filas_en_orden(r, [](const FilaProveedor& a, const FilaProveedor& b) {
    return comparar_celdas(a.ingrediente, b.ingrediente) < 0;
  });
  return resultado_metrica(kProveedor, std::move(ordenadas), excluidas);
}

std::string texto_cobertura_de_compras(int64_t compras, int64_t con_proveedor) {
  // The wording stays plural for one purchase: "de 1 compras, 0 con proveedor".
  return "de " + std::to_string(compras) + " compras, " + std::to_string(con_proveedor) + " con proveedor";
}

Res<ValorRespuesta> totales_de_compras(const std::filesystem::path& ruta_bd, int64_t dias,
                                       const std::optional<puro::tiempo::Fecha>& desde,
                                       const std::optional<puro::tiempo::Fecha>& hasta) {
  const auto rango = PROBAR(periodo_de_compras(dias, desde, hasta));
  // Bound in the order of the two placeholders: the start is included, the end is not.
  const ValorSql parametros[] = {ValorSql::texto(rango.desde), ValorSql::texto(rango.hasta)};
  const auto fila = PROBAR(nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) {
    return py::consultar_una_fila(c.conexion, kSqlTotales, parametros);
  }));
  // Declared outside the conditional because f may refer to it until the return.
  const FilaPy vacia;
  const FilaPy& f = fila ? *fila : vacia;
  const ValorSql& t = f.celda("t");
  // An integer sum stays an integer (77001, not 77001.0), a REAL one is rounded to 2 decimals, and
  // any other cell leaves 0.
  NumeroExacto total = NumeroExacto::Int(0);
  if (const int64_t* n = t.si_entero()) total = NumeroExacto::Int(*n);
  else if (const double* x = t.si_real()) total = NumeroExacto::Float(py::redondear_decimales(*x, 2));
  return ValorRespuesta::dict({{"total", py::numero_a_valor_respuesta(total)}, {"compras", valor(f.celda("n"))}});
}

Res<ValorRespuesta> ingredientes_comprados(const std::filesystem::path& ruta_bd, int64_t dias,
                                           const std::optional<puro::tiempo::Fecha>& desde,
                                           const std::optional<puro::tiempo::Fecha>& hasta) {
  const auto rango = PROBAR(periodo_de_compras(dias, desde, hasta));
  // The rows go out as selected, so the statement's column names are the JSON keys.
  return nucleo::py::filas_a_lista(PROBAR(filas_del_periodo(ruta_bd, rango, kSqlIngredientesComprados)));
}

}  // namespace caja::informes
