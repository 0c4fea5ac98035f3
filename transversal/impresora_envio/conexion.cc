/*
 * Opens TCP streams to a printer and turns socket calls into results that carry either a value or
 * the system's error text. conectar uses an installed connector when there is one and otherwise
 * goes through conectar_tcp, which walks the resolved addresses, gets a connected descriptor from
 * conectar_direccion and hands it to a ConexionTcp. From then on that object owns the descriptor
 * and closes it when destroyed. Its reads and writes block, so the timeouts set last decide how
 * long a stalled printer can hold a call.
 */
#include "transversal/impresora_envio/conexion.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/sockios.h>
#endif

#include <cerrno>

#include "plataforma/errores_so.h"

namespace transversal::impresora_envio {
namespace {

constexpr int kEsperaDeConexionMs = 2000;
constexpr Milisegundos kTimeoutInicial{2000};

// The socket's own timeouts (SO_RCVTIMEO, SO_SNDTIMEO) end a call with
// EAGAIN; an ETIMEDOUT is TCP giving the connection up.
FallaDeRed falla_de(int numero_errno) {
  // EAGAIN gives the text of ETIMEDOUT with tiempo_agotado true; a real ETIMEDOUT gives the same
  // text with it false, so callers must test the flag and not the text.
  const bool tiempo = numero_errno == EAGAIN || numero_errno == EWOULDBLOCK;
  return {texto_error_red(tiempo ? ETIMEDOUT : numero_errno), tiempo};
}

class ConexionTcp final : public ConexionImpresora {
 public:
  explicit ConexionTcp(int fd) : fd_(fd) {}
  ~ConexionTcp() override { ::close(fd_); }

  puro::Resultado<std::optional<Milisegundos>, std::string> timeout_de_lectura() override {
    timeval tv{};
    socklen_t largo = sizeof tv;
    if (::getsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, &largo) != 0) return puro::falla(texto_error_red(errno));
    // The socket reports no timeout as zero seconds and zero microseconds; 400 ms comes back as 0
    // s and 400000 µs, giving 0 + 400.
    if (tv.tv_sec == 0 && tv.tv_usec == 0) return std::optional<Milisegundos>{};
    return std::optional<Milisegundos>(Milisegundos(tv.tv_sec * 1000 + tv.tv_usec / 1000));
  }

  puro::ResultadoNada<std::string> fijar_timeouts(std::optional<Milisegundos> t) override {
    // Left at zero when t is empty, which the socket takes as no limit. For 2500 ms it becomes 2 s
    // and 500000 µs, as tv_usec has to stay below a million.
    timeval tv{};
    if (t) {
      tv.tv_sec = static_cast<time_t>(t->count() / 1000);
      tv.tv_usec = static_cast<suseconds_t>((t->count() % 1000) * 1000);
    }
    for (int opcion : {SO_RCVTIMEO, SO_SNDTIMEO})
      if (::setsockopt(fd_, SOL_SOCKET, opcion, &tv, sizeof tv) != 0) return puro::falla(texto_error_red(errno));
    return {};
  }

  puro::ResultadoNada<FallaDeRed> escribir_todo(std::string_view bytes) override {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL: a printer that hangs up must not end the process.
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        return puro::falla(falla_de(errno));
      }
      if (n == 0) return puro::falla(falla_de(EPIPE));
      // send may take only part: with 10 bytes given and 4 taken, the next round sends the
      // remaining 6.
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
  }

  puro::Resultado<std::optional<size_t>, std::string> bytes_sin_confirmar() override {
#if defined(__linux__)
    // SIOCOUTQ counts what was sent and not acknowledged as well as what
    // waits to be sent; SIOCOUTQNSD would leave the first out.
    int n = 0;
    if (::ioctl(fd_, SIOCOUTQ, &n) != 0) return puro::falla(texto_error_red(errno));
    return std::optional<size_t>(static_cast<size_t>(n < 0 ? 0 : n));
#else
    return std::optional<size_t>();
#endif
  }

  puro::Resultado<std::string, FallaDeRed> leer(size_t n) override {
    std::string r(n, '\0');
    for (;;) {
      const ssize_t leidos = ::recv(fd_, r.data(), n, 0);
      if (leidos >= 0) {
        r.resize(static_cast<size_t>(leidos));
        return r;
      }
      if (errno == EINTR) continue;
      return puro::falla(falla_de(errno));
    }
  }

 private:
  int fd_;
};

// A non-blocking connect bounded by poll; the socket is left blocking.
puro::Resultado<int, int> conectar_direccion(const addrinfo& a) {
  const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
  if (fd < 0) return puro::falla(errno);
  int error = 0;
  if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      error = errno;
    } else {
      pollfd p{fd, POLLOUT, 0};
      int listo;
      do listo = ::poll(&p, 1, kEsperaDeConexionMs);
      while (listo < 0 && errno == EINTR);
      if (listo == 0) {
        error = ETIMEDOUT;
      } else if (listo < 0) {
        error = errno;
      } else {
        // poll reports a failed connect as ready too, so SO_ERROR tells success (0) from a
        // refusal.
        socklen_t largo = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &largo) != 0) error = errno;
      }
    }
  }
  // Without this, ConexionTcp's calls could return EAGAIN at once and falla_de would report that
  // as a timeout.
  if (error == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = errno;
  if (error != 0) {
    ::close(fd);
    return puro::falla(error);
  }
  return fd;
}

}  // namespace

std::string texto_error_red(int numero_errno) {
  const int codigo = plataforma::errores_so::codigo_de_errno_red(numero_errno);
  return codigo ? plataforma::errores_so::texto(codigo) : plataforma::errores_so::texto_de_errno(numero_errno);
}

ResultadoConexion conectar_tcp(const std::string& host, uint16_t puerto) {
  addrinfo pista{};
  pista.ai_family = AF_UNSPEC;
  pista.ai_socktype = SOCK_STREAM;
  addrinfo* lista = nullptr;
  const std::string servicio = std::to_string(puerto);
  if (const int e = ::getaddrinfo(host.c_str(), servicio.c_str(), &pista, &lista); e != 0) {
    // Here the real cause is in errno; gai_strerror would only give a generic text.
    if (e == EAI_SYSTEM) return puro::falla(texto_error_red(errno));
    return puro::falla(std::string(::gai_strerror(e)));
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guarda(lista, &::freeaddrinfo);
  std::optional<std::string> ultimo;
  for (const addrinfo* a = lista; a; a = a->ai_next) {
    auto fd = conectar_direccion(*a);
    if (!fd) {
      ultimo = texto_error_red(fd.error());
      continue;
    }
    auto c = std::make_unique<ConexionTcp>(*fd);
    // An address that connects but refuses its timeouts ends the search with that error; c closes
    // the descriptor on the way out.
    if (auto t = c->fijar_timeouts(kTimeoutInicial); !t) return puro::falla(std::move(t).error());
    return std::unique_ptr<ConexionImpresora>(std::move(c));
  }
  return puro::falla(ultimo.value_or("getaddrinfo returns an empty list"));
}

Ranura<Conector>& ranura_de_conector() {
  // Created on first use and never destroyed, so it stays valid while the process exits.
  static auto* r = new Ranura<Conector>();
  return *r;
}

ResultadoConexion conectar(const std::string& host, uint16_t puerto) {
  // An installed but empty function is passed over, since calling it would throw.
  if (auto c = ranura_de_conector().leer(); c && *c) return (*c)(host, puerto);
  return conectar_tcp(host, puerto);
}

}  // namespace transversal::impresora_envio
