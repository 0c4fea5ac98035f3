#include "servidor/lanzador/sondas.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

namespace servidor::lanzador {
namespace {

constexpr int kLimiteMs = 2000;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Waits for `eventos` on the socket for at most the remainder of `hasta`.
bool esperar(int fd, short eventos, std::chrono::steady_clock::time_point hasta) {
  while (true) {
    auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(hasta - std::chrono::steady_clock::now());
    if (falta.count() <= 0) return false;
    pollfd p{fd, eventos, 0};
    int r = ::poll(&p, 1, static_cast<int>(falta.count()));
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

// Connects to 127.0.0.1 at the port within the connect limit, sends the
// request and reads the answer until `maximo` bytes, the peer's close, a
// failure or the read limit. None when the connection or the send failed.
std::optional<std::string> preguntar(std::uint16_t puerto, std::string_view ruta, size_t maximo) {
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (s.fd() < 0) return std::nullopt;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(puerto);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto limite_conexion = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimiteMs);
  if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (errno != EINPROGRESS) return std::nullopt;
    if (!esperar(s.fd(), POLLOUT, limite_conexion)) return std::nullopt;
    int error = 0;
    socklen_t largo = sizeof error;
    if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &largo) != 0 || error != 0) return std::nullopt;
  }
  std::string pedido = "GET " + std::string(ruta) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(puerto) +
                       "\r\nConnection: close\r\n\r\n";
  auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimiteMs);
  size_t enviado = 0;
  while (enviado < pedido.size()) {
    ssize_t n = ::send(s.fd(), pedido.data() + enviado, pedido.size() - enviado, MSG_NOSIGNAL);
    if (n > 0) {
      enviado += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!esperar(s.fd(), POLLOUT, limite)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  std::string respuesta;
  char buf[4096];
  // The read limit applies to each read, as a socket read timeout does.
  while (respuesta.size() < maximo) {
    if (!esperar(s.fd(), POLLIN, std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimiteMs))) break;
    ssize_t n = ::recv(s.fd(), buf, std::min(sizeof buf, maximo - respuesta.size()), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    respuesta.append(buf, static_cast<size_t>(n));
  }
  return respuesta;
}

}  // namespace

bool responde_salud(std::uint16_t puerto) {
  auto r = preguntar(puerto, "/api/salud", 16);
  if (!r || r->size() < 12) return false;
  return r->starts_with("HTTP/1.1 200") || r->starts_with("HTTP/1.1 503");
}

bool puerto_libre(std::string_view direccion, std::uint16_t puerto) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(puerto);
  if (::inet_pton(AF_INET, std::string(direccion).c_str(), &a.sin_addr) != 1) return false;
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.fd() < 0) return false;
  // As the listeners themselves bind: connections of a server that just
  // ended (TIME_WAIT) do not make the port busy.
  int uno = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
  return ::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(s.fd(), 1) == 0;
}

bool es_pos_anterior(std::uint16_t puerto) {
  auto r = preguntar(puerto, "/login", 16384);
  if (!r) return false;
  // Only ASCII matters for the words looked for: lower-casing any other
  // character cannot make one of them appear.
  std::string t = *r;
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string_view cabeza(t);
  cabeza = cabeza.substr(0, cabeza.find("\r\n\r\n"));
  while (!cabeza.empty()) {
    size_t fin = cabeza.find('\n');
    std::string_view linea = cabeza.substr(0, fin);
    if (linea.ends_with('\r')) linea.remove_suffix(1);
    if (linea.starts_with("server:") && linea.find("waitress") != std::string_view::npos) return true;
    if (fin == std::string_view::npos) break;
    cabeza.remove_prefix(fin + 1);
  }
  return false;
}

std::string mensaje_ya_abierto(std::uint16_t puerto) {
  return "El POS ya está abierto en el puerto " + std::to_string(puerto) +
         ". No se abre una segunda vez: dos POS a la vez duplican las facturas electrónicas. Si querés "
         "reiniciarlo, cerrá primero el que está corriendo.";
}

std::string mensaje_puerto_ocupado(std::uint16_t puerto) {
  return "El puerto " + std::to_string(puerto) + " está siendo usado por otro programa. Velmora no puede iniciar la red local.";
}

}  // namespace servidor::lanzador
