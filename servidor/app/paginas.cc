/*
 * Holds the fixed table that ties each plain page's path to its template and to a function that
 * builds its context. A lookup gives back a row, and calling the row's `contexto` builds a new
 * vector, so callers share nothing they could change. The two instruction texts are compile-time
 * constants: the context functions copy them into values, and the exported views point at them
 * directly.
 */
#include "servidor/app/paginas.h"

namespace servidor::app {
namespace {

constexpr std::string_view kFacturaCompra =
    "Sos un asistente que digitaliza facturas de compra de un restaurante en Paraguay. Leé la imagen o el PDF adjunto y devolvé SOLO un JSON válido, sin explicaciones, con esta forma:\n"
    "{\"proveedor\": \"Distribuidora Central\", \"fecha\": \"29/09/2026\", \"items\": [\n"
    "  {\"nombre\": \"Queso\", \"unidad\": \"kg\", \"cantidad\": 2.5, \"precio_unitario\": 35000},\n"
    "  {\"nombre\": \"Pan de lomito\", \"unidad\": \"unidad\", \"cantidad\": 40, \"precio_unitario\": 1800}\n"
    "]}\n"
    "Reglas:\n"
    "- \"unidad\" es una de: kg, g, litro, ml, unidad.\n"
    "- \"cantidad\" y \"precio_unitario\" son números, sin comillas ni puntos de miles.\n"
    "- \"precio_unitario\" es el precio de UNA unidad, en guaraníes.\n"
    "- \"fecha\" va como dd/mm/aaaa. \"proveedor\" es el nombre como figura en la factura.\n"
    "- Un renglón por producto. No agregues otros campos ni texto fuera del JSON.\n"
    "- Si un dato no se lee, poné null. No inventes renglones.";
// The size counts UTF-8 bytes, not letters: "Leé" takes four. A change to the text must also
// change this number, the one in the header's comment and the one in the tests.
static_assert(kFacturaCompra.size() == 848);

constexpr std::string_view kCarta =
    "Sos un asistente que digitaliza la carta de un restaurante en Paraguay. Leé la foto o el PDF adjunto y devolvé SOLO un JSON válido, sin explicaciones, con esta forma:\n"
    "{\"items\": [\n"
    "  {\"nombre\": \"Milanesa completa\", \"precio\": 38000, \"descripcion\": \"Con huevo, jamón y queso\"},\n"
    "  {\"nombre\": \"Coca-Cola 500 ml\", \"precio\": 9000}\n"
    "]}\n"
    "Reglas:\n"
    "- \"precio\" es el precio de venta de UNA porción o unidad, en guaraníes: un número entero, sin comillas, sin \"Gs.\" y sin puntos de miles.\n"
    "- Un renglón por plato o bebida. \"nombre\" es SÓLO el nombre del plato, como figura en la carta.\n"
    "- \"descripcion\" es opcional: los ingredientes o el texto que acompaña al plato en la carta van acá, NUNCA dentro del nombre. Si el plato no trae texto, omitila.\n"
    "- No agregues otros campos ni texto fuera del JSON.\n"
    "- Si el precio no se lee, poné null. No inventes platos ni precios.";
static_assert(kCarta.size() == 859);

// The paths /menu and /llevar share menu.html; the value of `mesa`, null or "LLEVAR", is what
// tells the template which one was asked for.
Contexto menu_sin_mesa() { return {{"mesa", nucleo::ValorRespuesta::nulo()}}; }
Contexto menu_para_llevar() { return {{"mesa", nucleo::ValorRespuesta::texto("LLEVAR")}}; }
Contexto con_prompt_compra() { return {{"prompt", nucleo::ValorRespuesta::texto(std::string(kFacturaCompra))}}; }
Contexto con_prompt_carta() { return {{"prompt", nucleo::ValorRespuesta::texto(std::string(kCarta))}}; }
// The same invoice text goes under `prompt_compra` here and under `prompt` in the assistant page,
// so a name changed here has to change in the template too.
Contexto admin() { return {{"prompt_compra", nucleo::ValorRespuesta::texto(std::string(kFacturaCompra))}}; }

// Paths must be unique, since the search stops at the first match. Rows that need no variables
// name contexto_vacio instead of a null pointer, so `contexto` can be called without a check.
constexpr PaginaRegistrada kPaginas[] = {
    {"/menu", "menu.html", menu_sin_mesa},
    {"/llevar", "menu.html", menu_para_llevar},
    {"/mozo", "mozo.html", contexto_vacio},
    {"/probar-celular", "probar_celular.html", contexto_vacio},
    {"/puesta-en-marcha", "puesta_en_marcha.html", contexto_vacio},
    {"/asistente/cobros", "asistente_cobros.html", contexto_vacio},
    {"/asistente/modalidad", "asistente_modalidad.html", contexto_vacio},
    {"/asistente/equipo", "asistente_equipo.html", contexto_vacio},
    {"/asistente/producto", "asistente_producto.html", contexto_vacio},
    {"/asistente/producto/comprado", "asistente_producto_comprado.html", contexto_vacio},
    {"/asistente/producto/preparado", "asistente_producto_preparado.html", contexto_vacio},
    {"/asistente/producto/ia", "asistente_ia.html", con_prompt_compra},
    {"/asistente/producto/menu", "asistente_menu.html", con_prompt_carta},
    {"/cocina", "cocina.html", contexto_vacio},
    {"/cajero", "cajero.html", contexto_vacio},
    {"/admin", "admin.html", admin},
    {"/conteo", "conteo.html", contexto_vacio},
};

}  // namespace

Contexto contexto_vacio() { return {}; }

// The span and the views refer to constants with static storage, so they stay valid for the whole
// run.
const std::span<const PaginaRegistrada> PAGINAS{kPaginas};
const std::string_view PROMPT_FACTURA_COMPRA = kFacturaCompra;
const std::string_view PROMPT_CARTA = kCarta;

// Compares the exact text row by row: "/mozo" matches while "/mozo/" and "/mozo?x=1" do not, so
// the query has to be removed before the call. The pointer leads into the static table and must
// not be freed.
const PaginaRegistrada* pagina_por_ruta(std::string_view ruta) {
  for (const auto& p : kPaginas)
    if (p.ruta == ruta) return &p;
  return nullptr;
}

}  // namespace servidor::app
