/*
 * Plays a receipt printer over TCP with one background thread, and parses a job's bytes into
 * lines. The thread polls the listener, a wake-up pipe and the open connections; what it receives
 * is split into status queries and job data, and both are recorded under one mutex. The test's
 * thread sets the script and reads the records through that same mutex while the server runs. To
 * stop, the destructor writes to the pipe and joins the thread before closing the descriptors it
 * uses.
 */
#include "pruebas/impresora_falsa.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace pruebas {

// Used by the server thread alone. `indice` is the connection's fixed place in conversaciones_ and
// trabajos_, which grow together and keep their entries after it closes.
struct ImpresoraFalsa::Conversacion {
  int fd;
  size_t indice;
  std::string pendiente;  // bytes not yet read as a query or data
  bool en_datos = false;
  bool trabada = false;
};

ImpresoraFalsa::ImpresoraFalsa(std::string ip, uint16_t puerto) : ip_(std::move(ip)) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int si = 1;
  // A small window, as a printer has: a sender that is not read soon waits.
  const int ventana = 4096;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(puerto);
  socklen_t largo = sizeof a;
  // The order matters: the receive buffer is set before listen so that accepted sockets inherit
  // it, and getsockname comes after bind to learn the port picked when `puerto` is 0.
  if (fd_ < 0 || ::inet_pton(AF_INET, ip_.c_str(), &a.sin_addr) != 1 ||
      ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si) != 0 ||
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &ventana, sizeof ventana) != 0 ||
      ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &largo) != 0 || ::pipe2(tubo_, O_CLOEXEC) != 0) {
    throw std::runtime_error("no se pudo abrir la impresora de prueba en " + ip_);
  }
  puerto_ = ntohs(a.sin_port);
  // Started last, because the thread uses fd_ and tubo_ at once.
  hilo_ = std::thread([this] { atender(); });
}

ImpresoraFalsa::~ImpresoraFalsa() {
  char c = 'x';
  (void)::write(tubo_[1], &c, 1);
  hilo_.join();
  ::close(fd_);
  ::close(tubo_[0]);
  ::close(tubo_[1]);
}

void ImpresoraFalsa::guion(std::vector<std::optional<uint8_t>> respuestas) {
  std::lock_guard l(m_);
  guion_.assign(respuestas.begin(), respuestas.end());
}

void ImpresoraFalsa::respuesta_fija(std::optional<uint8_t> byte) {
  std::lock_guard l(m_);
  fija_ = byte;
}

void ImpresoraFalsa::trabar_trabajo(size_t n) {
  std::lock_guard l(m_);
  trabar_ = n;
}

void ImpresoraFalsa::cortar_trabajo_tras(size_t bytes) {
  std::lock_guard l(m_);
  cortar_tras_ = bytes;
}

std::vector<std::vector<std::string>> ImpresoraFalsa::conversaciones() const {
  std::lock_guard l(m_);
  return conversaciones_;
}

std::vector<std::string> ImpresoraFalsa::trabajos() const {
  std::lock_guard l(m_);
  std::vector<std::string> r;
  // A connection that sent just queries has an empty entry, so positions in the result can differ
  // from those in conversaciones().
  for (const auto& t : trabajos_)
    if (!t.empty()) r.push_back(t);
  return r;
}

size_t ImpresoraFalsa::conexiones() const {
  std::lock_guard l(m_);
  return conversaciones_.size();
}

bool ImpresoraFalsa::hay_trabada() const {
  std::lock_guard l(m_);
  return trabada_;
}

// `condicion` runs without m_ held, because the getters it calls lock that mutex themselves. A
// notification arriving between the check and the wait is therefore missed, which is why a single
// wait is capped at 50 ms. After the limit the condition gets one last check.
bool ImpresoraFalsa::esperar(const std::function<bool(const ImpresoraFalsa&)>& condicion,
                             std::chrono::milliseconds limite) const {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (!condicion(*this)) {
    std::unique_lock l(m_);
    if (cambio_.wait_until(l, std::min(fin, std::chrono::steady_clock::now() + std::chrono::milliseconds(50))) ==
            std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= fin) {
      l.unlock();
      return condicion(*this);
    }
  }
  return true;
}

// Splits what arrived into queries (10 04 n) and runs of job bytes, and
// answers each query as the script says.
void ImpresoraFalsa::leer(Conversacion& c) {
  std::string& p = c.pendiente;
  while (!p.empty()) {
    const size_t consulta = p.find("\x10\x04");
    if (consulta == 0) {
      // The query's number has not arrived yet; both bytes stay pending until the next read.
      if (p.size() < 3) return;
      const auto n = static_cast<uint8_t>(p[2]);
      p.erase(0, 3);
      std::optional<uint8_t> respuesta;
      {
        std::lock_guard l(m_);
        conversaciones_[c.indice].push_back("DLE EOT " + std::to_string(n));
        // A query ends the current run, so job bytes after it are recorded as a new "datos".
        c.en_datos = false;
        if (!guion_.empty()) {
          // A scripted none still uses up its turn; it does not fall back to fija_.
          respuesta = guion_.front();
          guion_.pop_front();
        } else {
          respuesta = fija_;
        }
      }
      if (respuesta) {
        const char b = static_cast<char>(*respuesta);
        (void)::send(c.fd, &b, 1, MSG_NOSIGNAL);
      }
      continue;
    }
    // Job bytes up to the next query, keeping a trailing 0x10 that may
    // begin one.
    size_t hasta = consulta == std::string::npos ? p.size() : consulta;
    // For example, "AB" followed by 0x10 gives `hasta` 2 and leaves the 0x10 pending; a 0x10 alone
    // gives 0 and waits for more.
    if (consulta == std::string::npos && p.back() == '\x10') --hasta;
    if (hasta == 0) return;
    std::lock_guard l(m_);
    if (!c.en_datos) conversaciones_[c.indice].push_back("datos");
    c.en_datos = true;
    // Must run before the append below: an empty entry marks the connection's first job bytes, so
    // it is counted once. With trabar_ at 2, the second connection to send data is held. A trabar_
    // of 0 never matches, as the count is at least 1 here.
    if (trabajos_[c.indice].empty() && ++con_datos_ == trabar_) c.trabada = trabada_ = true;
    trabajos_[c.indice] += p.substr(0, hasta);
    p.erase(0, hasta);
  }
}

void ImpresoraFalsa::atender() {
  std::vector<Conversacion> abiertas;
  char buf[4096];
  while (true) {
    // Rebuilt on each pass so that entry 2 + i belongs to abiertas[i].
    std::vector<pollfd> p = {{fd_, POLLIN, 0}, {tubo_[0], POLLIN, 0}};
    // A held connection is left out of the poll altogether, hang-ups included.
    for (const auto& c : abiertas) p.push_back({c.trabada ? -1 : c.fd, POLLIN, 0});
    if (::poll(p.data(), p.size(), -1) < 0) continue;
    if (p[1].revents) break;
    // A connection accepted in this pass has no entry in `p`, so the loop below stops at the
    // number that was polled.
    const size_t sondeadas = abiertas.size();
    if (p[0].revents & POLLIN) {
      const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        std::lock_guard l(m_);
        conversaciones_.emplace_back();
        trabajos_.emplace_back();
        abiertas.push_back({fd, conversaciones_.size() - 1, {}, false, false});
      }
    }
    for (size_t i = 0; i < sondeadas; ++i) {
      Conversacion& c = abiertas[i];
      if (c.trabada || !(p[2 + i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      size_t cabe = sizeof buf;
      size_t cortar;
      {
        std::lock_guard l(m_);
        cortar = cortar_tras_;
        // Reads no further than the cut: with `cortar` 10 and 4 bytes stored, at most 6 are read.
        // The inner min keeps the size at 1 or more, since a recv of zero bytes returns 0 and
        // would pass for a hang-up.
        if (cortar) cabe = std::min(cabe, cortar - std::min(cortar - 1, trabajos_[c.indice].size()));
      }
      const ssize_t n = ::recv(c.fd, buf, cabe, 0);
      if (n <= 0) {
        ::close(c.fd);
        // Marked here and erased after the loop, so the indices keep matching `p`.
        c.fd = -1;
        continue;
      }
      c.pendiente.append(buf, static_cast<size_t>(n));
      leer(c);
      bool cortada;
      {
        std::lock_guard l(m_);
        cortada = cortar && trabajos_[c.indice].size() >= cortar;
      }
      if (cortada) {
        // Closed with SO_LINGER 0, the connection ends with a reset.
        const linger ya{1, 0};
        (void)::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &ya, sizeof ya);
        ::close(c.fd);
        c.fd = -1;
      }
    }
    std::erase_if(abiertas, [](const Conversacion& c) { return c.fd < 0; });
    cambio_.notify_all();
  }
  for (const auto& c : abiertas) ::close(c.fd);
}

// Walks the bytes once, carrying the current size from line to line. A line gets the size in force
// when it ends, not when it begins.
TrabajoEscpos leer_escpos(const std::string& b) {
  TrabajoEscpos t;
  size_t i = 0;
  if (b.compare(0, 5, "\x1B@\x1Bt\x02") == 0) {
    t.inicializa = true;
    i = 5;
  }
  int estilo = 0;
  std::string linea;
  bool abierta = false;
  for (; i < b.size(); ++i) {
    const char c = b[i];
    if (c == '\n') {
      t.lineas.push_back({linea, estilo});
      linea.clear();
      abierta = false;
    } else if (c == '\x1D' && i + 2 < b.size() && b[i + 1] == '!') {
      const auto n = static_cast<unsigned char>(b[i + 2]);
      estilo = n == 0x11 ? 1 : n == 0x01 ? 2 : 0;
      // Two here and one from the loop skip the three-byte command.
      i += 2;
    } else if (c == '\x1B' && i + 2 < b.size() && b[i + 1] == 'd' && b.compare(i + 3, 3, std::string("\x1DV\x00", 3)) == 0 &&
               i + 6 == b.size()) {
      // Recognised as the job's last six bytes and nowhere else: ESC d n, then GS V 0. A feed
      // found earlier goes to `desconocido`.
      t.corta = true;
      break;
    } else if (c == '\x1B' || c == '\x1D') {
      t.desconocido += b.substr(i, 3);
      i += 2;
    } else {
      linea.push_back(c);
      abierta = true;
    }
  }
  // Text after the last newline still counts as a line.
  if (abierta) t.lineas.push_back({linea, estilo});
  return t;
}

}  // namespace pruebas
