/*
 * Holds the fixed list of icon names, hands it out as a read-only view and answers whether a name
 * is in it.
 */
#include "nucleo/iconos.h"

#include <algorithm>

namespace nucleo::iconos {

// Must stay in ascending byte order, because the lookup is a binary search and could miss names
// otherwise; a hyphen sorts before letters. The size must match the count: spare places would be
// empty names at the end, breaking the order.
const std::array<std::string_view, 69> NOMBRES = {
    "agregar", "aji", "alerta", "bolsa", "borrar", "buscar", "calendario", "campana", "candado", "carrito",
    "cerrar", "chevron-abajo", "chevron-arriba", "chevron-derecha", "cocinero", "comentario", "computadora",
    "corazon", "cubiertos", "deshacer", "destello", "devolver", "ensalada", "escoba", "etiqueta",
    "flecha-derecha", "flecha-diagonal", "flecha-diagonal-abajo", "flecha-izquierda", "foto", "fuego",
    "grafico", "hamburguesa", "hoja", "idea", "jarra", "lapiz", "llave", "luna", "mano", "mas", "mesa",
    "papas-fritas", "papelera", "persona", "pizza", "plato", "portapapeles", "pregunta", "prohibido", "punto",
    "qr", "recargar", "recibo", "reloj", "salero", "sarten", "secciones", "sin-trigo", "sol", "sonrisa",
    "tarjeta", "tendencia-baja", "torta", "ubicacion", "usb", "vaso", "visto", "zanahoria",
};

std::span<const std::string_view> nombres() { return NOMBRES; }

bool existe_icono(std::string_view nombre) { return std::binary_search(NOMBRES.begin(), NOMBRES.end(), nombre); }

}  // namespace nucleo::iconos
