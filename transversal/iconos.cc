/*
 * Renders the interface's icons as SVG text, in two halves that meet in the page. sprite() turns
 * the rows of ICONOS into one hidden SVG holding a symbol per icon, and svg_icono() writes a small
 * SVG that refers to one of those symbols by its id. The reference points inside the same
 * document, so the sprite's text has to be present in the page where the icons are shown. Whether
 * a name exists is decided by nucleo::iconos, while the drawings come from the table here, so both
 * must agree on the names. A name that is not accepted gets a drawing of its own, which needs no
 * sprite.
 */
#include "transversal/iconos.h"

#include <algorithm>

#include "nucleo/iconos.h"

namespace transversal::iconos {

// One row per icon: name, fill, lines. Drawn for a 1.8-wide stroke with
// round ends; the lines often repeat the fill's outline and add the detail.
const std::array<Icono, 69> ICONOS = {{
    {"agregar", R"(<circle cx="12" cy="12" r="9"/>)", R"(<circle cx="12" cy="12" r="9"/><path d="M12 8v8M8 12h8"/>)"},
    {"aji", R"(<path d="M7 9c-2 6 1 11.5 8 12.5 2.5.3 4.5-.8 3.8-2.6C13.5 18 11 14.5 10.5 9Z"/>)",
     R"(<path d="M7 9c-2 6 1 11.5 8 12.5 2.5.3 4.5-.8 3.8-2.6C13.5 18 11 14.5 10.5 9Z"/><path d="M8.8 9c0-2.2 1-3.8 3-4.8M12 4.2c1.2-.2 2.3.3 2.8 1.3"/>)"},
    {"alerta", R"(<path d="M12 3.5 2.5 20h19Z"/>)", R"(<path d="M12 3.5 2.5 20h19Z"/><path d="M12 9.5v4.5M12 17h.01"/>)"},
    {"bolsa", R"(<path d="M5 8h14l-1 12.5H6Z"/>)", R"(<path d="M5 8h14l-1 12.5H6Z"/><path d="M9 10V6.5a3 3 0 0 1 6 0V10"/>)"},
    {"borrar", R"(<path d="M8.5 5H20v14H8.5L3 12Z"/>)", R"(<path d="M8.5 5H20v14H8.5L3 12Z"/><path d="m11.5 9 5 6M16.5 9l-5 6"/>)"},
    {"buscar", R"(<circle cx="10.5" cy="10.5" r="6.5"/>)", R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="m15.5 15.5 5 5"/>)"},
    {"calendario", R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/>)",
     R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4M8 14h2M14 14h2M8 17h2"/>)"},
    {"campana", R"(<path d="M5 17v-6a7 7 0 0 1 14 0v6Z"/>)", R"(<path d="M5 17v-6a7 7 0 0 1 14 0v6M3 17h18M10 21h4M12 2v2"/>)"},
    {"candado", R"(<rect x="5" y="10.5" width="14" height="10" rx="2"/>)",
     R"(<rect x="5" y="10.5" width="14" height="10" rx="2"/><path d="M8 10.5V7.5a4 4 0 0 1 8 0v3M12 14.5v2.5"/>)"},
    {"carrito", R"(<path d="M6 6.5h15l-2 7.5H8Z"/>)",
     R"(<path d="M2.5 3.5h3L8 14h11l2-7.5H6"/><circle cx="9.5" cy="18.5" r="1.5"/><circle cx="17.5" cy="18.5" r="1.5"/>)"},
    {"cerrar", R"(<circle cx="12" cy="12" r="9"/>)", R"(<path d="m7.5 7.5 9 9M16.5 7.5l-9 9"/>)"},
    {"chevron-abajo", R"(<circle cx="12" cy="12" r="9"/>)", R"(<path d="m7 10 5 5 5-5"/>)"},
    {"chevron-arriba", R"(<circle cx="12" cy="12" r="9"/>)", R"(<path d="m7 14 5-5 5 5"/>)"},
    {"chevron-derecha", R"(<circle cx="12" cy="12" r="9"/>)", R"(<path d="m10 7 5 5-5 5"/>)"},
    {"cocinero", R"(<path d="M7 14.5A4 4 0 0 1 8.2 6.7a4.2 4.2 0 0 1 7.6 0A4 4 0 0 1 17 14.5V20H7Z"/>)",
     R"(<path d="M7 14.5A4 4 0 0 1 8.2 6.7a4.2 4.2 0 0 1 7.6 0A4 4 0 0 1 17 14.5V20H7Z"/><path d="M7 17h10M10.5 11v3M13.5 11v3"/>)"},
    {"comentario", R"(<path d="M4 5h16v11H10l-6 4.5Z"/>)", R"(<path d="M4 5h16v11H10l-6 4.5Z"/><path d="M8 9h8M8 12.5h5"/>)"},
    {"computadora", R"(<rect x="3" y="4" width="18" height="12" rx="1.5"/>)",
     R"(<rect x="3" y="4" width="18" height="12" rx="1.5"/><path d="M8.5 20.5h7M12 16v4.5"/>)"},
    {"corazon", R"(<path d="M12 20s-8-4.6-8-10.2A4.4 4.4 0 0 1 12 7.3a4.4 4.4 0 0 1 8 2.5C20 15.4 12 20 12 20Z"/>)",
     R"(<path d="M12 20s-8-4.6-8-10.2A4.4 4.4 0 0 1 12 7.3a4.4 4.4 0 0 1 8 2.5C20 15.4 12 20 12 20Z"/>)"},
    {"cubiertos", R"(<path d="M15 3c2.2.5 3.5 3.5 3.5 7.5H15Z"/>)",
     R"(<path d="M7 3v18M4.5 3v5a2.5 2.5 0 0 0 5 0V3M15 3c2.2.5 3.5 3.5 3.5 7.5H15V3M16 10.5V21"/>)"},
    {"deshacer", R"(<path d="M5 10h9a5.5 5.5 0 0 1 0 11H9Z"/>)",
     R"(<path d="M9 5 4 10l5 5"/><path d="M4 10h10a5.5 5.5 0 0 1 0 11h-4"/>)"},
    {"destello", R"(<path d="m12 3 2.1 6.9L21 12l-6.9 2.1L12 21l-2.1-6.9L3 12l6.9-2.1Z"/>)",
     R"(<path d="m12 3 2.1 6.9L21 12l-6.9 2.1L12 21l-2.1-6.9L3 12l6.9-2.1Z"/>)"},
    {"devolver", R"(<path d="M3.5 8.5h17v11.5h-17Z"/>)",
     R"(<path d="M3.5 8.5h17v11.5h-17ZM3.5 8.5 5.5 4h13l2 4.5"/><path d="M15.5 14.5h-7M11 12l-2.5 2.5L11 17"/>)"},
    {"ensalada", R"(<path d="M3 12h18a9 8 0 0 1-18 0Z"/>)",
     R"(<path d="M3 12h18a9 8 0 0 1-18 0Z"/><path d="M7.5 12c0-3 2-5.5 5-6M12.5 12c.3-2.3 2-4.3 4.5-4.8M9 20h6"/>)"},
    {"escoba", R"(<path d="M6 13.5h8l2 7.5H4Z"/>)", R"(<path d="M6 13.5h8l2 7.5H4Z"/><path d="M10 13.5 19.5 3M8 17.5V21M12 17.5V21"/>)"},
    {"etiqueta", R"(<path d="M3.5 3.5H11l9.5 9.5-7.5 7.5-9.5-9.5Z"/>)",
     R"(<path d="M3.5 3.5H11l9.5 9.5-7.5 7.5-9.5-9.5Z"/><circle cx="8" cy="8" r="1.5"/>)"},
    {"flecha-derecha", R"(<circle cx="12" cy="12" r="9"/>)", R"(<path d="M5.5 12h13M13 6.5l5.5 5.5-5.5 5.5"/>)"},
    {"flecha-diagonal", R"(<circle cx="12" cy="12" r="9"/>)", R"(<path d="M7.5 16.5l9-9M9 7.5h7.5V15"/>)"},
    {"flecha-diagonal-abajo", R"(<circle cx="12" cy="12" r="9"/>)", R"(<path d="m7.5 7.5 9 9M16.5 9v7.5H9"/>)"},
    {"flecha-izquierda", R"(<circle cx="12" cy="12" r="9"/>)", R"(<path d="M18.5 12h-13M11 6.5 5.5 12l5.5 5.5"/>)"},
    {"foto", R"(<rect x="3" y="5" width="18" height="14" rx="2"/>)",
     R"(<rect x="3" y="5" width="18" height="14" rx="2"/><circle cx="9" cy="10" r="2"/><path d="m21 16-5-5-9 8"/>)"},
    {"fuego", R"(<path d="M12 21.5a7 7 0 0 0 7-7c0-4-3-6.5-4.5-10.5-2 1.8-3 3.8-3 6-1.2-.8-2-2-2.2-3.6C7 8.3 5 11 5 14.5a7 7 0 0 0 7 7Z"/>)",
     R"(<path d="M12 21.5a7 7 0 0 0 7-7c0-4-3-6.5-4.5-10.5-2 1.8-3 3.8-3 6-1.2-.8-2-2-2.2-3.6C7 8.3 5 11 5 14.5a7 7 0 0 0 7 7Z"/><path d="M12 21.5a3 3 0 0 1-3-3c0-1.7 1.5-3 3-4.5 1.5 1.5 3 2.8 3 4.5a3 3 0 0 1-3 3Z"/>)"},
    {"grafico", R"(<path d="M5 13h3v7H5ZM10.5 8.5h3V20h-3ZM16 4.5h3V20h-3Z"/>)",
     R"(<path d="M3 20.5h18"/><path d="M5 13h3v7H5ZM10.5 8.5h3V20h-3ZM16 4.5h3V20h-3Z"/>)"},
    {"hamburguesa", R"(<path d="M4 11a8 6.5 0 0 1 16 0Z"/>)",
     R"(<path d="M4 11a8 6.5 0 0 1 16 0Z"/><path d="M3 14.5h18"/><path d="M5 17.5h14v.5a2.5 2.5 0 0 1-2.5 2.5h-9A2.5 2.5 0 0 1 5 18Z"/>)"},
    {"hoja", R"(<path d="M5 19C5 9.5 10.5 4.5 20 4c-.5 9.5-5.5 15-15 15Z"/>)",
     R"(<path d="M5 19C5 9.5 10.5 4.5 20 4c-.5 9.5-5.5 15-15 15Z"/><path d="M3.5 20.5 14 10"/>)"},
    {"idea", R"(<path d="M12 3a6 6 0 0 0-3.5 10.9V16h7v-2.1A6 6 0 0 0 12 3Z"/>)",
     R"(<path d="M12 3a6 6 0 0 0-3.5 10.9V16h7v-2.1A6 6 0 0 0 12 3Z"/><path d="M9.5 19h5M10.5 21.5h3"/>)"},
    {"jarra", R"(<path d="M6 4h10l-1 17H7Z"/>)",
     R"(<path d="M6 4h10l-1 17H7Z"/><path d="M16 8h2a2 2 0 0 1 2 2v3a2 2 0 0 1-2 2h-2.5M6.5 9h9"/>)"},
    {"lapiz", R"(<path d="M15.5 4 20 8.5 9 19.5H4.5V15Z"/>)", R"(<path d="M15.5 4 20 8.5 9 19.5H4.5V15Z"/><path d="m13 6.5 4.5 4.5"/>)"},
    {"llave", R"(<circle cx="8" cy="15.5" r="4.5"/>)",
     R"(<circle cx="8" cy="15.5" r="4.5"/><path d="m11.2 12.3 8.8-8.8M16.5 7l2.5 2.5M14 9.5l2 2"/>)"},
    {"luna", R"(<path d="M20 14.5A8.5 8.5 0 1 1 9.5 4a7 7 0 0 0 10.5 10.5Z"/>)",
     R"(<path d="M20 14.5A8.5 8.5 0 1 1 9.5 4a7 7 0 0 0 10.5 10.5Z"/>)"},
    {"mano", R"(<path d="M7.5 13V6.5a1.5 1.5 0 0 1 3 0V12V4.5a1.5 1.5 0 0 1 3 0V12V6a1.5 1.5 0 0 1 3 0v6.5-3a1.5 1.5 0 0 1 3 0V15a6.5 6.5 0 0 1-6.5 6.5h-1a6 6 0 0 1-5-2.7L4.3 14.3a1.6 1.6 0 0 1 2.6-1.8Z"/>)",
     R"(<path d="M7.5 13V6.5a1.5 1.5 0 0 1 3 0V12V4.5a1.5 1.5 0 0 1 3 0V12V6a1.5 1.5 0 0 1 3 0v6.5-3a1.5 1.5 0 0 1 3 0V15a6.5 6.5 0 0 1-6.5 6.5h-1a6 6 0 0 1-5-2.7L4.3 14.3a1.6 1.6 0 0 1 2.6-1.8Z"/>)"},
    {"mas", R"(<rect x="4" y="4" width="16" height="16" rx="3"/>)", R"(<path d="M12 6.5v11M6.5 12h11"/>)"},
    {"mesa", R"(<rect x="3" y="7" width="18" height="4" rx="1"/>)",
     R"(<rect x="3" y="7" width="18" height="4" rx="1"/><path d="M6 11v9M18 11v9M6 15.5h12"/>)"},
    {"papas-fritas", R"(<path d="M5 10.5h14l-2 10.5H7Z"/>)",
     R"(<path d="M5 10.5h14l-2 10.5H7Z"/><path d="M8 10.5 7 3.5M11 10.5V2.5M14 10.5l.8-7M17 10.5l1.5-5"/>)"},
    {"papelera", R"(<path d="M6 7h12l-1 14H7Z"/>)",
     R"(<path d="M6 7h12l-1 14H7Z"/><path d="M4 7h16M9 7V4h6v3M10 11v6M14 11v6"/>)"},
    {"persona", R"(<circle cx="12" cy="8" r="4"/><path d="M4.5 21a7.5 7.5 0 0 1 15 0Z"/>)",
     R"(<circle cx="12" cy="8" r="4"/><path d="M4.5 21a7.5 7.5 0 0 1 15 0"/>)"},
    {"pizza", R"(<path d="M12 21.5 3 6a15 15 0 0 1 18 0Z"/>)",
     R"(<path d="M12 21.5 3 6a15 15 0 0 1 18 0Z"/><path d="M4.8 9a12 12 0 0 1 14.4 0"/><circle cx="10" cy="12" r="1"/><circle cx="14" cy="14.5" r="1"/>)"},
    {"plato", R"(<circle cx="12" cy="12" r="9"/>)", R"(<circle cx="12" cy="12" r="9"/><circle cx="12" cy="12" r="5"/>)"},
    {"portapapeles", R"(<rect x="5" y="4" width="14" height="17" rx="2"/>)",
     R"(<rect x="5" y="4" width="14" height="17" rx="2"/><rect x="9" y="2.5" width="6" height="3" rx="1"/><path d="M9 11h6M9 15h4"/>)"},
    {"pregunta", R"(<circle cx="12" cy="12" r="9"/>)",
     R"(<circle cx="12" cy="12" r="9"/><path d="M9.6 9.4a2.5 2.5 0 1 1 3.4 2.4c-.6.3-1 .8-1 1.5v.5M12 17h.01"/>)"},
    {"prohibido", R"(<circle cx="12" cy="12" r="9"/>)", R"(<circle cx="12" cy="12" r="9"/><path d="m5.7 5.7 12.6 12.6"/>)"},
    {"punto", R"(<circle cx="12" cy="12" r="6"/>)", R"(<circle cx="12" cy="12" r="3"/>)"},
    {"qr", R"(<path d="M4 4h6v6H4ZM14 4h6v6h-6ZM4 14h6v6H4Z"/>)",
     R"(<path d="M4 4h6v6H4ZM14 4h6v6h-6ZM4 14h6v6H4Z"/><path d="M14 14h2.5v2.5H14ZM17.5 17.5H20V20h-2.5ZM14 20h1M20 14v1"/>)"},
    {"recargar", R"(<circle cx="12" cy="12" r="8"/>)",
     R"(<path d="M20 12a8 8 0 1 1-2.3-5.7L20 8.5"/><path d="M20 3.5v5h-5"/>)"},
    {"recibo", R"(<path d="M5 3h14v18l-2.5-1.5L14 21l-2-1.5-2 1.5-2.5-1.5L5 21Z"/>)",
     R"(<path d="M5 3h14v18l-2.5-1.5L14 21l-2-1.5-2 1.5-2.5-1.5L5 21Z"/><path d="M9 8h6M9 11.5h6M9 15h3"/>)"},
    {"reloj", R"(<circle cx="12" cy="12" r="9"/>)", R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.5 2"/>)"},
    {"salero", R"(<path d="M7 9.5h10l-1 11.5H8Z"/>)",
     R"(<path d="M7 9.5h10l-1 11.5H8Z"/><path d="M7.5 9.5a4.5 5 0 0 1 9 0M11 5.5h.01M13 6.5h.01M12.5 4h.01"/>)"},
    {"sarten", R"(<circle cx="9.5" cy="12.5" r="6.5"/>)", R"(<circle cx="9.5" cy="12.5" r="6.5"/><path d="M16 12.5h6"/>)"},
    {"secciones", R"(<path d="M4 4h7v7H4ZM13 13h7v7h-7Z"/>)",
     R"(<rect x="4" y="4" width="7" height="7" rx="1"/><rect x="13" y="4" width="7" height="7" rx="1"/><rect x="4" y="13" width="7" height="7" rx="1"/><rect x="13" y="13" width="7" height="7" rx="1"/>)"},
    {"sin-trigo", R"(<circle cx="12" cy="12" r="9"/>)",
     R"(<circle cx="12" cy="12" r="9"/><path d="M12 19V9M12 9c-1.8-.8-2.8-2.4-2.8-4.3 1.8.8 2.8 2.4 2.8 4.3ZM12 9c1.8-.8 2.8-2.4 2.8-4.3-1.8.8-2.8 2.4-2.8 4.3ZM12 13.5c-1.8-.8-2.8-2.2-2.8-3.8 1.8.6 2.8 2 2.8 3.8ZM12 13.5c1.8-.8 2.8-2.2 2.8-3.8-1.8.6-2.8 2-2.8 3.8Z"/><path d="m5.7 5.7 12.6 12.6"/>)"},
    {"sol", R"(<circle cx="12" cy="12" r="4.5"/>)",
     R"(<circle cx="12" cy="12" r="4.5"/><path d="M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4"/>)"},
    {"sonrisa", R"(<circle cx="12" cy="12" r="9"/>)",
     R"(<circle cx="12" cy="12" r="9"/><path d="M8 14a5 5 0 0 0 8 0M9 9.5h.01M15 9.5h.01"/>)"},
    {"tarjeta", R"(<rect x="2.5" y="5" width="19" height="14" rx="2"/>)",
     R"(<rect x="2.5" y="5" width="19" height="14" rx="2"/><path d="M2.5 10h19M6 15h4"/>)"},
    {"tendencia-baja", R"(<path d="m3 7 6 6 4-4 8 8v3H3Z"/>)", R"(<path d="m3 7 6 6 4-4 8 8"/><path d="M21 11v6h-6"/>)"},
    {"torta", R"(<path d="M4 12h16v9H4Z"/>)",
     R"(<path d="M4 12h16v9H4Z"/><path d="M4 16c2 1.5 4 1.5 5.3 0 1.4 1.5 4 1.5 5.4 0 1.3 1.5 3.3 1.5 5.3 0M12 12V8.5M12 5.5h.01"/>)"},
    {"ubicacion", R"(<path d="M12 21.5s7-6.2 7-12a7 7 0 0 0-14 0c0 5.8 7 12 7 12Z"/>)",
     R"(<path d="M12 21.5s7-6.2 7-12a7 7 0 0 0-14 0c0 5.8 7 12 7 12Z"/><circle cx="12" cy="9.5" r="2.5"/>)"},
    {"usb", R"(<rect x="8" y="9" width="8" height="12" rx="1.5"/>)",
     R"(<rect x="8" y="9" width="8" height="12" rx="1.5"/><path d="M9.5 9V3h5v6M11 5.5h.01M13 5.5h.01"/>)"},
    {"vaso", R"(<path d="M6 3h12l-1.5 18h-9Z"/>)", R"(<path d="M6 3h12l-1.5 18h-9Z"/><path d="M6.5 8h11"/>)"},
    {"visto", R"(<circle cx="12" cy="12" r="9"/>)", R"(<circle cx="12" cy="12" r="9"/><path d="m7.8 12.4 2.9 2.9 5.6-6"/>)"},
    {"zanahoria", R"(<path d="M15.6 8.4a3 3 0 0 0-4.2 0L3 21l12.6-8.4a3 3 0 0 0 0-4.2Z"/>)",
     R"(<path d="M15.6 8.4a3 3 0 0 0-4.2 0L3 21l12.6-8.4a3 3 0 0 0 0-4.2Z"/><path d="M16 8c1-2 2.8-3 5-3M16 8c0-2-.3-3.8-2-5M16 8c2 0 3.8 1 5 3M7.5 15.5l1.5 1.5M10.5 12.5l1.5 1.5"/>)"},
}};

// A dashed rounded square around a question mark, for names that are not accepted. Each shape
// carries its own fill and stroke attributes because this text goes straight into the icon's SVG,
// outside the groups in sprite() that supply them to the table's drawings. The last segment of the
// path is only 0.01 long: the round line cap is what makes it show as the dot of the question
// mark.
const std::string_view DIBUJO_FALTANTE =
    R"(<rect x="3.5" y="3.5" width="17" height="17" rx="3" fill="none" stroke="currentColor" stroke-width="1.8" stroke-dasharray="3 2.5"/><path d="M9.6 9.4a2.5 2.5 0 1 1 3.4 2.4c-.6.3-1 .8-1 1.5v.5M12 17h.01" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round"/>)";

// Makes raw text fit for HTML content and for attribute values in either kind of quotes. It works
// byte by byte, and UTF-8 text passes unchanged because the bytes of its multi-byte characters
// never equal the five ASCII characters handled here. Empty input gives an empty string. Pass each
// text through it once: a second pass would escape the ampersands that the first one wrote.
std::string escapar_html(std::string_view texto) {
  std::string r;
  // The input's size is the least the result can need, since each replacement is longer than the
  // character it stands for. Text with nothing to escape is thus built without growing the buffer.
  r.reserve(texto.size());
  for (char c : texto) {
    switch (c) {
      // The switch reads the input and never the result, so the ampersands that begin the
      // replacements are not escaped again. With successive replacements over the whole string,
      // this case would have to run first.
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      // The numeric form is understood by HTML and XML parsers alike; the named entity for the
      // apostrophe is not part of HTML 4.
      case '\'': r += "&#x27;"; break;
      default: r.push_back(c);
    }
  }
  return r;
}

// ICONOS is not consulted here, so a new row in the table takes effect in svg_icono() only once
// this lookup accepts its name too.
bool existe_icono(std::string_view nombre) { return nucleo::iconos::existe_icono(nombre); }

// Passes on a view of views without copying any names; a caller that keeps them depends on the
// storage behind nucleo's list.
std::span<const std::string_view> nombres() { return nucleo::iconos::nombres(); }

// An empty class or label counts the same as an absent one. For example, an accepted name "sol"
// with class "grande" and no label gives an SVG of class "ico grande", hidden from assistive
// technology, that refers to "#i-sol". The size is not set here: only the 24 by 24 coordinate
// system is, so the dimensions are left to the page's styles.
std::string svg_icono(std::string_view nombre, std::optional<std::string_view> clase,
                      std::optional<std::string_view> etiqueta) {
  std::string c = "ico";
  // The leading space keeps the extra class apart from the base one. Spaces are not altered by the
  // escaping, so several classes can be given in one string.
  if (clase && !clase->empty()) c += " " + escapar_html(*clase);
  // With a label the icon is announced as an image by that name; without one it is treated as
  // decoration and screen readers skip it. The result is finished attribute text with the label
  // already escaped, so both branches below insert it as it is and must not escape it again.
  std::string a = etiqueta && !etiqueta->empty() ? "role=\"img\" aria-label=\"" + escapar_html(*etiqueta) + "\""
                                                 : std::string("aria-hidden=\"true\"");
  if (existe_icono(nombre)) {
    // The name goes in unescaped because only names accepted by existe_icono() get here. The "i-"
    // prefix must match the one sprite() writes into the symbol ids, or the reference finds
    // nothing and the icon stays blank.
    return "<svg class=\"" + c + "\" viewBox=\"0 0 24 24\" " + a + " focusable=\"false\"><use href=\"#i-" +
           std::string(nombre) + "\"></use></svg>";
  }
  // The requested name can be any text here, so it is escaped before it goes into the data
  // attribute. That attribute and the extra class let a wrong name be found in the page, while the
  // caller's class and label are kept as in the normal case.
  return "<svg class=\"" + c + " ico-faltante\" data-ico-faltante=\"" + escapar_html(nombre) +
         "\" viewBox=\"0 0 24 24\" " + a + " focusable=\"false\">" + std::string(DIBUJO_FALTANTE) + "</svg>";
}

// Builds the whole text again on each call, from constant data alone, so the result is the same
// every time. It belongs in a page once, since a second copy would repeat the ids. For "punto" it
// gives the symbol "i-punto", with a tinted circle of radius 6 under an outlined one of radius 3.
std::string sprite() {
  // The raw string needs its own delimiter because the style ends in a parenthesis followed by a
  // quote, which would close a plain one early. The style overrides the plain fill attributes, and
  // its defaults repeat their values. Custom properties are inherited through the reference, so
  // setting them on an icon or on an element around it changes its tint.
  static constexpr std::string_view kGrupoRelleno =
      R"svg(<g class="ico-relleno" fill="currentColor" fill-opacity=".2" stroke="none" style="fill:var(--ico-relleno,currentColor);fill-opacity:var(--ico-opacidad,.2)">)svg";
  // Without the "none" fill, closed outlines would be painted solid black, the SVG default. The
  // round caps also turn the 0.01-long segments in rows such as "alerta" into visible dots. The
  // stroke width is in viewBox units and scales with the icon: 1.8 pixels at a size of 24, 3.6 at
  // 48.
  static constexpr std::string_view kGrupoContorno =
      R"(<g class="ico-contorno" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">)";
  // Zero size and absolute position keep the sprite from taking room in the layout. Symbols are
  // not drawn where they are defined, only where something refers to them.
  std::string s =
      R"(<svg xmlns="http://www.w3.org/2000/svg" aria-hidden="true" focusable="false" width="0" height="0" style="position:absolute;width:0;height:0;overflow:hidden"><defs>)";
  // Symbols come out in table order, and the three texts of a row are inserted without escaping,
  // because the drawings are markup themselves. Each row must therefore hold complete, closed
  // elements; an unclosed one would swallow the symbols after it.
  for (const Icono& i : ICONOS) {
    s += "<symbol id=\"i-";
    s += i.nombre;
    s += "\" viewBox=\"0 0 24 24\">";
    // SVG paints in document order, so the fill group goes first and the lines stay on top. The
    // other way round, the tint would cover the inner half of each stroke.
    s += kGrupoRelleno;
    s += i.relleno;
    s += "</g>";
    s += kGrupoContorno;
    s += i.contorno;
    s += "</g></symbol>";
  }
  s += "</defs></svg>";
  return s;
}

}  // namespace transversal::iconos
