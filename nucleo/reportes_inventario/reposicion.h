// The replenishment proposal: the low-stock ingredients grouped by their
// preferred supplier, each group with the quantities to order, a ready
// order message in Spanish and the chat link that carries it. The message
// writer and the link are shared with the order message of one supplier.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"

namespace nucleo::reportes_inventario {

// The click-to-chat address the phone digits are appended to.
inline constexpr std::string_view kChatWhatsapp = "https://wa.me/";

// (ingredient name, quantity text) of a line with a quantity to order.
using RenglonPedido = std::pair<std::string, std::string>;

// Appends "{name lowered by Python's str.lower()} ({quantity})" per line.
void renglones_de_mensaje(const std::vector<RenglonPedido>& renglones, std::vector<std::string>& salida);

// "Hola, me está faltando a (1 kg), b (2 g). ¿Podrías acercarme un pedido
// lo antes posible?", then for the names to check "Aparte, tengo" (or
// "Hola, tengo" alone) " que revisar el stock de x, y: te paso la cantidad
// en cuanto lo confirme.", then "¡Gracias!", the parts joined by a blank.
std::string redactar_mensaje(const std::vector<RenglonPedido>& renglones, const std::vector<std::string>& revisar);

// kChatWhatsapp + digits + "?text=" + the message percent-encoded.
std::string enlace_whatsapp(std::string_view digitos, std::string_view mensaje);

// {generado: Paraguay's time now "%Y-%m-%dT%H:%M:%S", proveedores: one
// entry per supplier in the order of its name, sin_proveedor: the items of
// the ingredients without one}. Only reads.
puro::Resultado<ValorRespuesta, ErrorNegocio> propuesta_reposicion(const std::filesystem::path& ruta,
                                                                  const puro::tiempo::Reloj& reloj);

}  // namespace nucleo::reportes_inventario
