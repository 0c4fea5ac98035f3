/*
 * Serves loopback connections one after another on a background thread: it reads a request,
 * records it, then sends the fixed answer and closes, or keeps the socket open in silence. The
 * stop pipe is watched between connections, so destruction waits for a request being read. The
 * mutex lets the test read the records meanwhile.
 */
#include "pruebas/oyente.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace pruebas {

OyenteFijo::OyenteFijo(std::optional<std::string> respuesta) : respuesta_(std::move(respuesta)) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t largo = sizeof a;
  // The port is left at 0, so bind picks a free one and getsockname reads it back.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &largo) != 0 || ::pipe(tubo_) != 0) {
    throw std::runtime_error("no se pudo abrir el oyente de prueba");
  }
  puerto_ = ntohs(a.sin_port);
  hilo_ = std::thread([this] { atender(); });
}

OyenteFijo::~OyenteFijo() {
  char c = 'x';
  (void)::write(tubo_[1], &c, 1);
  hilo_.join();
  // No lock is needed after the join: nothing else can add to abiertas_.
  for (int fd : abiertas_) ::close(fd);
  ::close(fd_);
  ::close(tubo_[0]);
  ::close(tubo_[1]);
}

std::vector<std::string> OyenteFijo::pedidos() const {
  std::lock_guard l(m_);
  return pedidos_;
}

void OyenteFijo::atender() {
  while (true) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {tubo_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents) return;
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    // Read the request up to its blank line (or a short wait).
    std::string pedido;
    char buf[1024];
    while (pedido.find("\r\n\r\n") == std::string::npos) {
      pollfd q{c, POLLIN, 0};
      // The one-second limit restarts with each read. On a timeout or hang-up, what arrived is
      // still recorded, even if empty.
      if (::poll(&q, 1, 1000) <= 0) break;
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      pedido.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard l(m_);
      pedidos_.push_back(pedido);
    }
    if (!respuesta_) {
      std::lock_guard l(m_);
      abiertas_.push_back(c);
      continue;
    }
    (void)::send(c, respuesta_->data(), respuesta_->size(), MSG_NOSIGNAL);
    ::close(c);
  }
}

}  // namespace pruebas
