/*
 * Holds the cube's vocabulary in two constant tables and answers lookups over them. A request's
 * names are matched against the tables, and the SQL text of the entries found is what goes into
 * the query. Those texts use the aliases dv, v, pv, p and s, which exist only if clausula_from has
 * joined their tables, so an entry that needs another table also needs its join there. The flags
 * con_lineas and con_pagos keep a dimension away from a fact whose FROM lacks its alias.
 */
#include "nucleo/cubo_consulta/catalogo.h"

#include <algorithm>

namespace nucleo::cubo_consulta {

namespace {

using enum HechoCubo;

// A sale has several lines, hence the DISTINCT in tickets. Costs are in hundredths, so margen
// scales the amount first: 10000 * 100 - 612345 = 387655. A line with a NULL amount makes the
// whole margen term NULL and SUM skips it, though its cost still counts in costo. A sale without
// payment rows is taken at its own total.
constexpr MedidaCubo kMedidas[] = {
    {"unidades", "SUM(CASE WHEN dv.vendido_por = 'unidad' THEN dv.cantidad_base ELSE 0 END)", Lineas,
     "milésimas de unidad (base de R1-E)"},
    {"kg", "SUM(CASE WHEN dv.vendido_por = 'kg' THEN dv.cantidad_base ELSE 0 END)", Lineas,
     "miligramos (base de R1-E)"},
    {"importe", "SUM(dv.importe)", Lineas, "guaraníes"},
    {"costo", "SUM(dv.costo_total_linea)", Lineas, "centésimos de guaraní"},
    {"margen", "SUM(dv.importe * 100 - dv.costo_total_linea)", Lineas, "centésimos de guaraní"},
    {"tickets", "COUNT(DISTINCT dv.id_venta)", Lineas, "ventas"},
    {"ticket_promedio", "", Lineas, "guaraníes"},
    {"importe_cobrado", "SUM(CAST((CASE WHEN pv.id IS NULL THEN v.total ELSE pv.monto END) AS INTEGER))", Pagos,
     "guaraníes"},
    {"cobros", "COUNT(*)", Pagos, "líneas de pago"},
};

constexpr std::string_view kUsuarios = "SELECT id, nombre FROM usuarios";

// For semana, 'weekday 0' moves forward to Sunday, or stays if the day is one, and '-6 days' goes
// back to that week's Monday: Sunday 2024-03-03 gives 2024-02-26. A NULL fecha_local makes every
// date dimension NULL. The table name of a session of another type is hidden as NULL in mesa.
constexpr DimensionCubo kDimensiones[] = {
    {"dia", "substr(v.fecha_local, 1, 10)", true, true, TipoFiltro::Texto, ""},
    {"semana", "date(substr(v.fecha_local, 1, 10), 'weekday 0', '-6 days')", true, true, TipoFiltro::Texto, ""},
    {"mes", "substr(v.fecha_local, 1, 7)", true, true, TipoFiltro::Texto, ""},
    {"anio", "substr(v.fecha_local, 1, 4)", true, true, TipoFiltro::Texto, ""},
    {"dia_semana", "CAST(strftime('%w', v.fecha_local) AS INTEGER)", true, true, TipoFiltro::Entero, ""},
    {"hora", "CAST(substr(v.fecha_local, 12, 2) AS INTEGER)", true, true, TipoFiltro::Entero, ""},
    {"plato", "dv.id_producto", true, false, TipoFiltro::Entero, "SELECT id, nombre_plato FROM productos"},
    {"categoria", "p.id_categoria", true, false, TipoFiltro::Entero, "SELECT id, nombre FROM categorias_productos"},
    {"mozo", "v.id_usuario", true, true, TipoFiltro::Entero, kUsuarios},
    {"quien_cobro", "v.id_usuario_cobra", true, true, TipoFiltro::Entero, kUsuarios},
    {"mesa", "CASE WHEN s.id IS NULL OR s.tipo = 'mesa' THEN v.mesa END", true, true, TipoFiltro::Texto, ""},
    {"turno", "v.id_turno_caja", true, true, TipoFiltro::Entero, ""},
    {"tipo_sesion", "CASE WHEN s.id IS NULL THEN NULL WHEN s.tipo = 'mesa' THEN 'con mesa' ELSE 'sin mesa' END", true,
     true, TipoFiltro::Texto, ""},
    {"medio_pago", "(CASE WHEN pv.id IS NULL THEN COALESCE(v.metodo_pago, 'efectivo') ELSE pv.metodo_pago END)", false,
     true, TipoFiltro::Texto, ""},
    {"canal", "v.id_canal", true, true, TipoFiltro::Entero, "SELECT id, nombre FROM canales_venta"},
};

// The pointer leads into the table itself; both tables are constants of the program, so it stays
// valid.
template <class T>
const T* buscar(std::span<const T> tabla, std::string_view nombre) {
  auto it = std::find_if(tabla.begin(), tabla.end(), [&](const T& e) { return e.nombre == nombre; });
  return it == tabla.end() ? nullptr : &*it;
}

template <class T>
std::vector<std::string_view> nombres_de(std::span<const T> tabla) {
  std::vector<std::string_view> nombres;
  for (const T& e : tabla) nombres.push_back(e.nombre);
  return nombres;
}

bool alguno_es(std::span<const std::string_view> nombres, std::initializer_list<std::string_view> buscados) {
  return std::any_of(nombres.begin(), nombres.end(), [&](std::string_view n) {
    return std::find(buscados.begin(), buscados.end(), n) != buscados.end();
  });
}

}  // namespace

std::size_t posicion_de(const std::vector<std::string>& nombres, std::string_view nombre) {
  return static_cast<std::size_t>(std::find(nombres.begin(), nombres.end(), nombre) - nombres.begin());
}

bool contiene(const std::vector<std::string>& nombres, std::string_view nombre) {
  return posicion_de(nombres, nombre) < nombres.size();
}

std::string_view nombre_de_hecho(HechoCubo hecho) { return hecho == Lineas ? "lineas" : "pagos"; }

std::span<const MedidaCubo> medidas_cubo() { return kMedidas; }
std::span<const DimensionCubo> dimensiones_cubo() { return kDimensiones; }

std::vector<std::string_view> nombres_de_medidas() { return nombres_de(medidas_cubo()); }
std::vector<std::string_view> nombres_de_dimensiones() { return nombres_de(dimensiones_cubo()); }

const MedidaCubo* medida_cubo(std::string_view nombre) { return buscar(medidas_cubo(), nombre); }
const DimensionCubo* dimension_cubo(std::string_view nombre) { return buscar(dimensiones_cubo(), nombre); }

bool se_cruza_con(const DimensionCubo& dimension, HechoCubo hecho) {
  return hecho == Lineas ? dimension.con_lineas : dimension.con_pagos;
}

// A fact's own tables are fixed and the other joins are added on demand. They are LEFT joins, so a
// line whose product is missing or a sale without a session keeps its row, with NULL in those
// columns.
std::string clausula_from(HechoCubo hecho, std::span<const std::string_view> nombres) {
  std::string from;
  if (hecho == Lineas) {
    from = "FROM detalle_ventas dv JOIN ventas v ON v.id = dv.id_venta";
    if (alguno_es(nombres, {"categoria"})) from += " LEFT JOIN productos p ON p.id = dv.id_producto";
  } else {
    // A sale without payments yields one row with pv.id NULL, which the measures and medio_pago
    // test for.
    from = "FROM ventas v LEFT JOIN pagos_venta pv ON pv.id_venta = v.id";
  }
  if (alguno_es(nombres, {"tipo_sesion", "mesa"})) from += " LEFT JOIN sesiones_mesa s ON s.id = v.id_sesion";
  return from;
}

std::string medidas_del_hecho(const std::vector<std::string>& medidas, HechoCubo hecho) {
  std::string texto;
  for (const std::string& m : medidas) {
    // The lookup is dereferenced unchecked, so an unknown name must have been refused earlier. An
    // empty result means that no measure belongs to the fact.
    if (medida_cubo(m)->hecho != hecho) continue;
    if (!texto.empty()) texto += ", ";
    texto += m;
  }
  return texto;
}

}  // namespace nucleo::cubo_consulta
