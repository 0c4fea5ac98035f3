#include "caja/comparacion/platos.h"

#include <utility>

#include "caja/contabilidad/costos.h"
#include "caja/informes/valores.h"
#include "caja/precalculo/ventas.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "nucleo/registros.h"
#include "puro/cantidades.h"

namespace caja::comparacion {
namespace {

using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

constexpr std::string_view kProductos = "SELECT id, vendido_por, nombre_plato FROM productos";
constexpr std::string_view kCompras =
    "SELECT dc.id_ingrediente AS id, dc.cantidad_base, dc.precio_valor, dc.precio_por_base, i.unidad_medida FROM "
    "detalle_compras dc JOIN compras c ON c.id = dc.id_compra JOIN ingredientes i ON i.id = dc.id_ingrediente WHERE "
    "c.fecha_compra >= ? AND c.fecha_compra < ?";

struct Producto {
  std::string vendido_por;
  ValorSql nombre_plato;
};

Fraccion entero_de_celda(const FilaPy& f, std::string_view columna) {
  return fraccion_desde_entero(py::fila_entero(f, columna));
}

using Productos = std::map<int64_t, Producto>;

Res<Productos> leer_productos(nucleo::ConexionBd& conexion) {
  Productos productos;
  for (FilaPy& f : PROBAR(py::consultar_todas_las_filas(conexion.conexion, kProductos, {})))
    productos.insert_or_assign(py::fila_entero(f, "id"),
                               Producto{py::celda_a_str(f.celda("vendido_por")), f.celda("nombre_plato")});
  return productos;
}

Res<PlatosDelPeriodo> platos_de(nucleo::ConexionBd& conexion, const Productos& productos, std::string_view desde,
                                std::string_view hasta, std::vector<precalculo::VentaPlato>* leidas = nullptr,
                                bool con_nombres = true) {
  PlatosDelPeriodo r;
  std::vector<precalculo::VentaPlato> propias;
  std::vector<precalculo::VentaPlato>& ventas = leidas ? *leidas : propias;
  ventas = PROBAR(precalculo::ventas_por_plato(conexion, desde, hasta));
  for (const precalculo::VentaPlato& v : ventas) {
    const auto producto = productos.find(v.id_producto);
    if (producto == productos.end()) continue;
    auto [en, nuevo] = r.try_emplace(v.id_producto);
    PlatoDelPeriodo& p = en->second;
    if (nuevo) p.vendido_por = producto->second.vendido_por;
    const Fraccion f = PROBAR(factor_de_unidad(v.vendido_por));
    const Fraccion cantidad = PROBAR(dividir(fraccion_desde_entero(v.base), f));
    p.cantidad = p.cantidad + cantidad;
    p.ingresos = p.ingresos + fraccion_desde_entero(v.ing);
    p.costo = p.costo + fraccion_desde_par(v.costo);
    if (v.vendido_por == p.vendido_por)
      p.base = p.base + fraccion_desde_entero(v.base);
    else
      p.base = p.base + cantidad * PROBAR(factor_de_unidad(p.vendido_por));
  }

  if (!con_nombres) return r;
  for (const auto& [id, ultima] : PROBAR(precalculo::ultima_descripcion_por_producto(conexion, desde, hasta))) {
    const auto en = r.find(id);
    if (en == r.end()) continue;
    en->second.nombre = ultima.ult_desc.tipo() != ValorSql::Tipo::Null
                            ? py::celda_a_valor_respuesta(ultima.ult_desc)
                            : py::celda_a_valor_respuesta(productos.at(id).nombre_plato);
  }
  return r;
}

}  // namespace

Res<Fraccion> factor_de_unidad(std::string_view unidad) {
  const puro::cantidades::UnidadMedida* u = PROBAR(puro::cantidades::buscar_unidad(unidad));
  return fraccion_desde_entero(u->factor);
}

Res<PlatosDelPeriodo> leer_platos_del_periodo(nucleo::ConexionBd& conexion, std::string_view desde,
                                              std::string_view hasta, std::vector<precalculo::VentaPlato>* ventas,
                                              bool con_nombres) {
  const Productos productos = PROBAR(leer_productos(conexion));
  return platos_de(conexion, productos, desde, hasta, ventas, con_nombres);
}

Res<std::map<int64_t, Fraccion>> precios_medios_de_compra(nucleo::ConexionBd& conexion, std::string_view desde,
                                                          std::string_view hasta) {
  struct Gasto {
    Fraccion pagado, comprado;
  };
  const ValorSql periodo[] = {ValorSql::texto(std::string(desde)), ValorSql::texto(std::string(hasta))};
  // Keyed by ingredient from the start: the order lines are met in does
  // not change an average, and the answer is by id.
  std::map<int64_t, Gasto> gastos;
  for (const FilaPy& f : PROBAR(py::consultar_todas_las_filas(conexion.conexion, kCompras, periodo))) {
    const Fraccion factor = PROBAR(factor_de_unidad(py::celda_a_str(f.celda("unidad_medida"))));
    const Fraccion q = PROBAR(dividir(entero_de_celda(f, "cantidad_base"), factor));
    const Fraccion p = PROBAR(
        dividir(entero_de_celda(f, "precio_valor") * factor, entero_de_celda(f, "precio_por_base") * fraccion_desde_entero(100)));
    Gasto& g = gastos[py::fila_entero(f, "id")];
    g.pagado = g.pagado + q * p;
    g.comprado = g.comprado + q;
  }
  std::map<int64_t, Fraccion> r;
  for (const auto& [id, g] : gastos)
    if (g.comprado != Fraccion()) r.emplace(id, PROBAR(dividir(g.pagado, g.comprado)));
  return r;
}

Res<IndiceDeCosto> indice_de_costo_real(nucleo::ConexionBd& conexion, const puro::tiempo::RangoUtc& periodo,
                                        std::string_view lista, std::string_view campo,
                                        const std::vector<precalculo::VentaPlato>* ventas) {
  auto reporte = PROBAR(contabilidad::costos::calcular_costo_real(conexion, periodo.desde, periodo.hasta,
                                                                  lista == "ingredientes", ventas));
  IndiceDeCosto r;
  ValorRespuesta::Dict* d = reporte.respuesta.si_dict();
  if (!d) return r;
  // The last entry of the key counts; its elements are moved out of the
  // report, which ends here.
  ValorRespuesta::Lista* elementos = nullptr;
  for (auto e = d->rbegin(); e != d->rend() && !elementos; ++e)
    if (e->clave == lista) elementos = e->valor.si_lista();
  if (!elementos) return r;
  for (ValorRespuesta& e : *elementos) {
    ValorRespuesta::Dict* entrada = e.si_dict();
    if (!entrada) continue;
    const auto id = informes::monto_a_numero(informes::valor_de_clave(*entrada, campo));
    if (!id) continue;
    const py::NumeroExacto entero = PROBAR(py::truncar_a_entero(*id));
    r.insert_or_assign(*entero.como_int(), std::move(*entrada));
  }
  return r;
}

Res<DatosPorPlato> ventas_y_costos_por_plato(const std::filesystem::path& ruta_bd, const puro::tiempo::RangoUtc& a,
                                             const puro::tiempo::RangoUtc& b) {
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<DatosPorPlato> {
    // The products once for both periods.
    const Productos productos = PROBAR(leer_productos(c));
    DatosPorPlato d;
    std::vector<precalculo::VentaPlato> leidas_a, leidas_b;
    d.ventas_a = PROBAR(platos_de(c, productos, a.desde, a.hasta, &leidas_a));
    d.ventas_b = PROBAR(platos_de(c, productos, b.desde, b.hasta, &leidas_b));
    d.real_a = PROBAR(indice_de_costo_real(c, a, "platos", "id_producto", &leidas_a));
    d.real_b = PROBAR(indice_de_costo_real(c, b, "platos", "id_producto", &leidas_b));
    return d;
  });
}

Res<DatosPorPlato> cargar_platos_de_ambos_periodos(const std::filesystem::path& ruta_bd,
                                                   const ParametrosComparacion& p) {
  const auto a = PROBAR(rango_utc_del_periodo(p.a));
  const auto b = PROBAR(rango_utc_del_periodo(p.b));
  return ventas_y_costos_por_plato(ruta_bd, a, b);
}

}  // namespace caja::comparacion
