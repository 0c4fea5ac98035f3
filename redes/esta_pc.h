// Whether an address names this PC: the phone test records no arrival from
// the PC itself, and its firewall repair is done only from the PC.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace redes {

// True for a text that is not an IP address, for a loopback address (any of
// 127.0.0.0/8, ::1), and for one of the addresses of esta_pc_direcciones; a
// zone after "%" is ignored and an IPv4-mapped IPv6 address counts as its
// IPv4 one. Asks the system every time (the interfaces and the resolver):
// never call it holding a lock others wait on.
bool es_direccion_de_esta_pc(std::string_view texto);

// This PC's address texts: 127.0.0.1, ::1, every address of every network
// interface and every address the PC's name resolves to. What the system
// cannot tell is left out.
std::vector<std::string> direcciones_de_esta_pc();

}  // namespace redes
