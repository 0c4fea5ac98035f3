// Where a staff request comes from once its signature was looked at: the
// client address when it carried no valid device signature, or the paired
// device whose signature was valid. The login limiter keys on it and the
// session checks compare it with where a session was opened.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace acceso {

struct OrigenIp {
  std::string ip;  // the client address as text, without port
  friend bool operator==(const OrigenIp&, const OrigenIp&) = default;
};

struct OrigenAparato {
  std::int64_t id;
  friend bool operator==(const OrigenAparato&, const OrigenAparato&) = default;
};

using OrigenPedido = std::variant<OrigenIp, OrigenAparato>;

// "ip:{address}" or "aparato:{id}".
std::string texto_de_origen(const OrigenPedido& origen);

}  // namespace acceso
