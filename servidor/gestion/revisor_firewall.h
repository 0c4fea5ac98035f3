// The firewall checker of a port, made afresh by each user that needs one:
// the tray's diagnostics and the phone test's explanation, for the main port.
#pragma once

#include <cstdint>
#include <memory>

#include "redes/firewall/probador.h"

namespace servidor::gestion {

std::unique_ptr<redes::firewall::ProbadorFirewall> crear_revisor_firewall(std::uint16_t puerto);

}  // namespace servidor::gestion
