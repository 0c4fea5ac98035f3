// Where a request comes from as access control sees it: whether it is one
// of this PC's own, its session token, its origin after the signature
// check, and the body-size class that follows from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "acceso/origen.h"
#include "servidor/app/respuesta.h"

namespace servidor::acceso_http {

// The origin of a request: the client address (no checked device
// signature), or the id of the paired device whose signature was valid.
using OrigenIp = ::acceso::OrigenIp;
using OrigenAparato = ::acceso::OrigenAparato;
using OrigenPedido = ::acceso::OrigenPedido;

// The address text is exactly "127.0.0.1" or "::1" (a mapped IPv4 loopback
// does not count).
bool es_ip_de_esta_pc(std::string_view ip);

// A request of this PC: its address is this PC's, its Host names this PC
// ("localhost", "127.0.0.1" in any case, or "[::1]", each with an optional
// port of digits), and its Origin, when it has one, is "http://" or
// "https://" followed by that Host (ASCII case ignored).
bool es_pedido_de_la_pc_local(std::string_view ip, const app::Cabeceras& cabeceras);

// The first value of a header when it is made of tab and visible ASCII;
// nothing otherwise (a value with other bytes counts as absent).
std::optional<std::string_view> cabecera_visible(const app::Cabeceras& cabeceras, std::string_view nombre);

// The "x-auth-token" value; nothing when absent or holding a byte outside
// tab and visible ASCII.
std::optional<std::string_view> token_del_pedido(const app::Cabeceras& cabeceras);

inline constexpr std::uint64_t LIMITE_CUERPO_GRANDE = 67108864;
inline constexpr std::uint64_t LIMITE_CUERPO_CHICO = 65536;

// The large class for a request signed by a paired device (`firmado`: the
// early check accepted its signature headers) and for a request of this
// PC's address that carries "x-auth-token" (any value); the small one
// otherwise.
std::uint64_t limite_de_cuerpo(bool firmado, std::string_view ip, const app::Cabeceras& cabeceras);

}  // namespace servidor::acceso_http
