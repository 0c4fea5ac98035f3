/*
 * Turns a request's origin into a text key, prefixed so addresses and device ids cannot collide.
 */
#include "acceso/origen.h"

namespace acceso {

std::string texto_de_origen(const OrigenPedido& origen) {
  if (const auto* ip = std::get_if<OrigenIp>(&origen)) return "ip:" + ip->ip;
  return "aparato:" + std::to_string(std::get<OrigenAparato>(origen).id);
}

}  // namespace acceso
