#include "servidor/main/ip_local.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace servidor::main {

std::optional<std::string> averiguar_ip_local() {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return std::nullopt;
  std::optional<std::string> ip;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  sockaddr_in destino{};
  destino.sin_family = AF_INET;
  destino.sin_port = htons(1);
  destino.sin_addr.s_addr = htonl(0x0AFFFFFF);  // 10.255.255.255
  // Connecting a UDP socket only fixes its peer: the kernel picks the route
  // and the source address, and no packet leaves.
  if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
      ::connect(s, reinterpret_cast<sockaddr*>(&destino), sizeof destino) == 0) {
    sockaddr_in elegida{};
    socklen_t largo = sizeof elegida;
    char texto[INET_ADDRSTRLEN];
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&elegida), &largo) == 0 &&
        elegida.sin_addr.s_addr != htonl(INADDR_ANY) &&
        ::inet_ntop(AF_INET, &elegida.sin_addr, texto, sizeof texto) != nullptr)
      ip = texto;
  }
  ::close(s);
  return ip;
}

}  // namespace servidor::main
