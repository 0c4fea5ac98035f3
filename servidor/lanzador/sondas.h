// Probes of the main port, before this process serves anything: is it free,
// does a running Velmora answer there, or an earlier edition of the product.
// They never fail loudly: every network failure is a false answer. Each is
// bounded by a 2-second connect limit and a 2-second read limit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace servidor::lanzador {

// Whether a server answers "GET /api/salud" on 127.0.0.1 at the port with a
// status line that begins "HTTP/1.1 200" or "HTTP/1.1 503" (a server in
// recovery mode answers 503 and still counts as running).
bool responde_salud(std::uint16_t puerto);

// Whether a TCP listener can be bound at the address (IPv4 text such as
// "0.0.0.0") and port; the listener is closed at once.
bool puerto_libre(std::string_view direccion, std::uint16_t puerto);

// Whether the server on 127.0.0.1 at the port is the earlier edition of the
// product: the headers of its answer to "GET /login" carry a Server line
// naming waitress.
bool es_pos_anterior(std::uint16_t puerto);

std::string mensaje_ya_abierto(std::uint16_t puerto);
std::string mensaje_puerto_ocupado(std::uint16_t puerto);

}  // namespace servidor::lanzador
