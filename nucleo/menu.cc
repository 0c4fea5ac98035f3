/*
 * Builds the menu by reading flat rows and joining them in memory by product id. leer_filas_menu
 * runs its statements in one session and returns the rows together with a shared hold on the
 * photos. armar_menu first groups tags and suggestions under their product, then walks the
 * products in statement order and moves each one's groups into its dict. A failed read ends the
 * build, and its error goes to the caller. armar_menu_salon is the same build with the channel
 * fixed.
 */
#include "nucleo/menu.h"

#include <initializer_list>
#include <string_view>
#include <unordered_map>

#include "nucleo/conexion.h"
#include "nucleo/memoria_fotos.h"
#include "nucleo/productos.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"

namespace nucleo::productos {
namespace {

// The photo's version and sizes come from memory (nucleo/memoria_fotos.h):
// read from the photo tables they would walk every picture, once for each
// dish and once for each suggestion of it.
#define VELMORA_SQL_PRODUCTOS(filtro)                                                                      \
  "SELECT p.id, p.nombre_plato, COALESCE((SELECT pc2.precio FROM precios_canal pc2 WHERE pc2.id_producto = " \
  "p.id AND pc2.id_canal = ?1), p.precio_venta) AS precio_venta, p.vendido_por, p.imagen_url, p.descripcion, " \
  "c.nombre AS categoria, c.id_padre AS id_padre, pc.nombre AS tipo_padre, "                                  \
  "(COALESCE(p.se_prepara, 1) = 1) AS va_a_cocina FROM productos p LEFT JOIN categorias_productos c ON c.id = " \
  "p.id_categoria LEFT JOIN categorias_productos pc ON pc.id = c.id_padre"                                     \
  " WHERE p.activo = 1 " filtro "AND EXISTS (SELECT 1 FROM recetas r WHERE r.id_producto = p.id) ORDER BY "    \
  "COALESCE(pc.orden, c.orden), COALESCE(pc.nombre, c.nombre), c.orden, c.nombre, p.orden, p.nombre_plato"

// Here id_producto is the dish that suggests and id the dish suggested, so price, image, filter
// and recipe check all look at ps. EXISTS, unlike a join on recetas, keeps one row however many
// recipe lines a dish has. The price falls back to precio_venta when the channel has no row for
// the dish.
#define VELMORA_SQL_SUGERIDOS(filtro)                                                                       \
  "SELECT s.id_producto AS id_producto, ps.id, ps.nombre_plato, COALESCE((SELECT pc2.precio FROM precios_canal " \
  "pc2 WHERE pc2.id_producto = ps.id AND pc2.id_canal = ?1), ps.precio_venta) AS precio_venta, ps.imagen_url "  \
  "FROM sugeridos s JOIN productos ps ON ps.id = s.id_producto_sugerido"                                       \
  " WHERE s.activo = 1 AND ps.activo = 1 " filtro "AND EXISTS (SELECT 1 FROM recetas r WHERE r.id_producto = "   \
  "ps.id) ORDER BY s.orden, s.id"

// The filter is pasted between literals, so it must be a literal itself and, when not empty, end
// in a space, or it would run into the AND that follows. Row order is menu order: a subtype sorts
// under its parent's orden and name, and a product with no category comes first, since SQLite puts
// NULL before other values.
constexpr std::string_view kProductosCliente = VELMORA_SQL_PRODUCTOS("AND p.visible_menu = 1 ");
constexpr std::string_view kProductosPersonal = VELMORA_SQL_PRODUCTOS("");
constexpr std::string_view kSugeridosCliente = VELMORA_SQL_SUGERIDOS("AND ps.visible_menu = 1 ");
constexpr std::string_view kSugeridosPersonal = VELMORA_SQL_SUGERIDOS("");
// Tags follow the row order of producto_etiquetas, not that of etiquetas. There is no channel
// parameter here, so the read binds nothing.
constexpr std::string_view kEtiquetas =
    "SELECT pe.id_producto, e.clave, e.label, e.icono, e.color FROM producto_etiquetas pe JOIN etiquetas e ON e.id = "
    "pe.id_etiqueta WHERE e.activo = 1 ORDER BY pe.rowid";

#undef VELMORA_SQL_SUGERIDOS
#undef VELMORA_SQL_PRODUCTOS

ValorRespuesta celda(const FilaPy& f, std::string_view nombre) { return valor_sql_a_py(f.celda(nombre)); }

// Rows grouped by their id_producto cell, in row order. Product ids are
// INTEGER keys, so a cell of another kind can match no product.
using Grupos = std::unordered_map<int64_t, ValorRespuesta::Lista>;

// A product's group, taken out: product ids are unique, so no group is
// asked for twice.
ValorRespuesta::Lista tomar(Grupos& g, const ValorSql& id) {
  const int64_t* n = id.si_entero();
  if (!n) return {};
  auto it = g.find(*n);
  // The key stays in the map with its list moved out. A product without a group gets an empty
  // list, so the menu shows [] and not null.
  return it == g.end() ? ValorRespuesta::Lista{} : std::move(it->second);
}

// A dict of the entries moved in, in their order (an initializer list
// would copy each value, nested lists and all).
ValorRespuesta dict_de(std::initializer_list<std::string_view> claves, ValorRespuesta* valores) {
  ValorRespuesta::Dict d;
  d.reserve(claves.size());
  std::size_t i = 0;
  // Keys and values pair up by position and nothing compares their lengths: valores needs at least
  // as many elements as claves, and those used are left moved-from.
  for (std::string_view c : claves) d.push_back({std::string(c), std::move(valores[i++])});
  return ValorRespuesta::dict(std::move(d));
}

}  // namespace

puro::Resultado<FilasMenu, ErrorNegocio> leer_filas_menu(const std::filesystem::path& ruta, bool para_personal,
                                                        int64_t id_canal) {
  return en_sesion(ruta, [&](ConexionBd& s) -> puro::Resultado<FilasMenu, ErrorNegocio> {
    FilasMenu r;
    // The shared pointer keeps these photos alive after the session's work ends, for as long as
    // the caller holds the rows.
    r.fotos = PROBAR(memoria_fotos::fotos_de(s));
    const ValorSql canal = ValorSql::entero(id_canal);
    r.productos = PROBAR(leer_filas(s.conexion, para_personal ? kProductosPersonal : kProductosCliente, {canal}));
    r.etiquetas = PROBAR(leer_filas(s.conexion, kEtiquetas));
    // Suggestions are read for the same audience as products, so a dish hidden from customers does
    // not reach them through another dish's suggestions.
    r.sugeridos = PROBAR(leer_filas(s.conexion, para_personal ? kSugeridosPersonal : kSugeridosCliente, {canal}));
    return r;
  });
}

puro::Resultado<ValorRespuesta, ErrorNegocio> armar_menu(const std::filesystem::path& ruta, bool para_personal,
                                                        int64_t id_canal) {
  FilasMenu filas = PROBAR(leer_filas_menu(ruta, para_personal, id_canal));
  // Both maps must be complete before the product loop, which takes the lists out as it goes.
  Grupos etiquetas, sugeridos;
  for (const FilaPy& f : filas.etiquetas) {
    const int64_t* id = f.celda("id_producto").si_entero();
    if (!id) continue;
    etiquetas[*id].push_back(ValorRespuesta::dict(proyectar_fila({"clave", "label", "icono", "color"}, f)));
  }
  const memoria_fotos::Fotos& fotos = *filas.fotos;
  for (const FilaPy& f : filas.sugeridos) {
    const int64_t* id = f.celda("id_producto").si_entero();
    if (!id) continue;
    const ValorSql& sugerido = f.celda("id");
    const memoria_fotos::Foto& foto = memoria_fotos::foto_de(fotos, sugerido);
    ValorRespuesta valores[] = {celda(f, "id"),
                                celda(f, "nombre_plato"),
                                celda(f, "precio_venta"),
                                url_imagen(sugerido, foto.version, f.celda("imagen_url")),
                                url_miniatura(sugerido, foto.miniatura),
                                valor_sql_a_py(foto.ancho),
                                valor_sql_a_py(foto.alto)};
    sugeridos[*id].push_back(dict_de(
        {"id", "nombre_plato", "precio_venta", "imagen_url", "imagen_mini_url", "foto_ancho", "foto_alto"}, valores));
  }
  ValorRespuesta::Lista menu;
  menu.reserve(filas.productos.size());
  for (const FilaPy& f : filas.productos) {
    const ValorSql& id = f.celda("id");
    const memoria_fotos::Foto& foto = memoria_fotos::foto_de(fotos, id);
    // The order must match the key list below. tipo is the parent category's name, or the
    // product's own category when there is no parent; subtipo is filled only under a parent. So a
    // product in Gaseosas, child of Bebidas, gets tipo Bebidas and subtipo Gaseosas, while one
    // directly in Comidas gets tipo Comidas and a null subtipo.
    ValorRespuesta valores[] = {
        celda(f, "id"),
        celda(f, "nombre_plato"),
        celda(f, "precio_venta"),
        celda(f, "vendido_por"),
        url_imagen(id, foto.version, f.celda("imagen_url")),
        url_miniatura(id, foto.miniatura),
        valor_sql_a_py(foto.ancho),
        valor_sql_a_py(foto.alto),
        celda(f, "descripcion"),
        celda(f, "categoria"),
        celda(f, celda_verdadera(f.celda("tipo_padre")) ? "tipo_padre" : "categoria"),
        celda_verdadera(f.celda("id_padre")) ? celda(f, "categoria") : ValorRespuesta::nulo(),
        ValorRespuesta::lista(tomar(etiquetas, id)),
        ValorRespuesta::lista(tomar(sugeridos, id)),
        ValorRespuesta::booleano(celda_verdadera(f.celda("va_a_cocina"))),
    };
    menu.push_back(dict_de({"id", "nombre_plato", "precio_venta", "vendido_por", "imagen_url", "imagen_mini_url",
                            "foto_ancho", "foto_alto", "descripcion", "categoria", "tipo", "subtipo", "tags",
                            "sugeridos", "va_a_cocina"},
                           valores));
  }
  return ValorRespuesta::lista(std::move(menu));
}

puro::Resultado<ValorRespuesta, ErrorNegocio> armar_menu_salon(const std::filesystem::path& ruta, bool para_personal) {
  return armar_menu(ruta, para_personal, 1);
}

}  // namespace nucleo::productos
