#include "plataforma/tcp.h"

// The kernel's own layout: the C library's netinet/tcp.h lags behind it
// (it has no acknowledged-bytes count), and the two cannot be included
// together, so this file holds the one call that needs it.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace plataforma::tcp {

std::optional<std::uint64_t> bytes_confirmados(int descriptor) {
  tcp_info info{};
  socklen_t largo = sizeof info;
  if (::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &largo) != 0) return std::nullopt;
  // A kernel older than the field fills less of the struct.
  if (largo < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) return std::nullopt;
  return info.tcpi_bytes_acked;
}

}  // namespace plataforma::tcp
