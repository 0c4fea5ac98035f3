/*
 * Builds a new firewall prober for the given port and gives the caller ownership.
 */
#include "servidor/gestion/revisor_firewall.h"

namespace servidor::gestion {

std::unique_ptr<redes::firewall::ProbadorFirewall> crear_revisor_firewall(std::uint16_t puerto) {
  return std::make_unique<redes::firewall::ProbadorFirewall>(puerto);
}

}  // namespace servidor::gestion
