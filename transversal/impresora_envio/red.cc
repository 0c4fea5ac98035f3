/*
 * Finds a network printer again by its MAC when its IP has changed. The ARP table is searched
 * first; failing that, the local network's addresses are probed in parallel, which makes the
 * kernel resolve their MACs, and the table is read again. The table, the candidates and the probe
 * each come through a replaceable slot, with the system's own implementation when it is empty.
 */
#include "transversal/impresora_envio/red.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "transversal/impresora/valor.h"

namespace transversal::impresora_envio {
namespace {

constexpr std::chrono::milliseconds kSondeo{300};
constexpr std::chrono::seconds kPlazoDeBusqueda{6};
// With 254 addresses, 32 threads need at most 8 rounds of 300 ms, about 2.4 s, inside the 6 s
// limit.
constexpr int kHilosDeBusqueda = 32;

bool es_digito(char c) { return c >= '0' && c <= '9'; }
bool es_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The dotted quad that begins at `i`: groups of one to three digits, the
// first three giving up digits so that a "." can follow.
std::optional<size_t> quad_en(std::string_view s, size_t i) {
  // Each of the first three groups tries its longest run first.
  const auto probar = [&](auto&& self, size_t pos, int grupo) -> std::optional<size_t> {
    size_t largo = 0;
    while (largo < 3 && pos + largo < s.size() && es_digito(s[pos + largo])) ++largo;
    if (largo == 0) return std::nullopt;
    if (grupo == 3) return pos + largo;
    for (size_t l = largo; l >= 1; --l) {
      if (pos + l < s.size() && s[pos + l] == '.') {
        if (auto fin = self(self, pos + l + 1, grupo + 1)) return fin;
      }
    }
    return std::nullopt;
  };
  // A lambda cannot name itself, so it receives itself as its first argument.
  return probar(probar, i, 0);
}

// Six hex pairs and five separators make 17 characters; the separators fall where k % 3 is 2: at
// 2, 5, 8, 11 and 14.
bool mac_en(std::string_view s, size_t i) {
  if (i + 17 > s.size()) return false;
  for (size_t k = 0; k < 17; ++k) {
    const char c = s[i + k];
    if (k % 3 == 2 ? (c != '-' && c != ':') : !es_hex(c)) return false;
  }
  return true;
}

}  // namespace

// Gives MACs one spelling, lower case with colons, so that the searches can compare them as plain
// strings.
std::optional<std::string> normalizar_mac(std::string_view texto) {
  std::string s = impresora::quitar_espacios(texto);
  for (char& c : s) {
    if (c == '-') c = ':';
    else c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // The broadcast address and the zeros the kernel lists for an unresolved neighbour identify no
  // device.
  if (s.size() != 17 || s == "ff:ff:ff:ff:ff:ff" || s == "00:00:00:00:00:00") return std::nullopt;
  return s;
}

TablaArp leer_salida_arp(std::string_view salida) {
  TablaArp tabla;
  size_t inicio = 0;
  // The equality lets an empty last line through harmlessly; when no newline is left, `inicio`
  // becomes size + 1 and the loop ends.
  while (inicio <= salida.size()) {
    size_t fin = salida.find('\n', inicio);
    if (fin == std::string_view::npos) fin = salida.size();
    const std::string_view linea = salida.substr(inicio, fin - inicio);
    inicio = fin + 1;
    std::optional<std::string> ip;
    for (size_t i = 0; i < linea.size() && !ip; ++i)
      if (auto f = quad_en(linea, i)) ip = std::string(linea.substr(i, *f - i));
    std::optional<std::string> mac;
    for (size_t i = 0; i < linea.size() && !mac; ++i)
      if (mac_en(linea, i)) mac = std::string(linea.substr(i, 17));
    if (!ip || !mac) continue;
    auto normal = normalizar_mac(*mac);
    if (!normal) continue;
    // A repeated IP keeps its place in the table and takes the later MAC.
    auto it = std::find_if(tabla.begin(), tabla.end(), [&](const EntradaArp& e) { return e.ip == *ip; });
    if (it != tabla.end()) it->mac = *normal;
    else tabla.push_back({*ip, *normal});
  }
  return tabla;
}

TablaArp leer_tabla_arp() {
  std::ifstream f("/proc/net/arp");
  if (!f) return {};
  std::stringstream s;
  s << f.rdbuf();
  return leer_salida_arp(s.str());
}

Ranura<LectorArp>& ranura_de_tabla_arp() {
  // Never deleted, so the slot stays usable while the process shuts down.
  static auto* r = new Ranura<LectorArp>();
  return *r;
}

TablaArp tabla_arp() {
  if (auto l = ranura_de_tabla_arp().leer(); l && *l) return (*l)();
  return leer_tabla_arp();
}

std::optional<std::string> mac_de_ip(std::string_view ip) {
  for (const EntradaArp& e : tabla_arp())
    if (e.ip == ip) return e.mac;
  return std::nullopt;
}

// Connecting a UDP socket sends nothing but makes the kernel choose a route, and getsockname then
// gives the local address it uses. Candidates derive from that address, not from `ip`: if it ends
// in .20 they are .1 to .254 without .20, 253 in all. A failed step gives an empty list.
std::vector<std::string> direcciones_de_la_red(std::string_view ip) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  std::unique_ptr<int, void (*)(int*)> guarda(new int(fd), [](int* p) {
    ::close(*p);
    delete p;
  });
  sockaddr_in local{};
  local.sin_family = AF_INET;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return {};
  sockaddr_in destino{};
  destino.sin_family = AF_INET;
  destino.sin_port = htons(9);
  if (::inet_pton(AF_INET, std::string(ip).c_str(), &destino.sin_addr) != 1) return {};
  if (::connect(fd, reinterpret_cast<sockaddr*>(&destino), sizeof destino) != 0) return {};
  socklen_t largo = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &largo) != 0) return {};
  char texto[INET_ADDRSTRLEN];
  if (!::inet_ntop(AF_INET, &local.sin_addr, texto, sizeof texto)) return {};
  const std::string propia = texto;
  const size_t punto = propia.rfind('.');
  const std::string base = punto == std::string::npos ? "" : propia.substr(0, punto);
  std::vector<std::string> r;
  for (int i = 1; i <= 254; ++i) {
    std::string h = base + "." + std::to_string(i);
    if (h != propia) r.push_back(std::move(h));
  }
  return r;
}

Ranura<ListaDeCandidatos>& ranura_de_candidatos() {
  static auto* r = new Ranura<ListaDeCandidatos>();
  return *r;
}

bool probar_conexion(const std::string& host, uint16_t puerto, std::chrono::milliseconds timeout) {
  addrinfo pista{};
  pista.ai_family = AF_UNSPEC;
  pista.ai_socktype = SOCK_STREAM;
  addrinfo* lista = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(puerto).c_str(), &pista, &lista) != 0 || !lista) return false;
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guarda(lista, &::freeaddrinfo);
  // Non-blocking, so that connect returns at once and poll can limit the wait.
  const int fd = ::socket(lista->ai_family, lista->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, lista->ai_protocol);
  if (fd < 0) return false;
  bool abierta = ::connect(fd, lista->ai_addr, lista->ai_addrlen) == 0;
  if (!abierta && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int listo;
    do listo = ::poll(&p, 1, static_cast<int>(timeout.count()));
    while (listo < 0 && errno == EINTR);
    int error = 0;
    socklen_t largo = sizeof error;
    // A refused connection also makes the socket ready; SO_ERROR tells it from an open one.
    abierta = listo == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &largo) == 0 && error == 0;
  }
  ::close(fd);
  return abierta;
}

Ranura<Sonda>& ranura_de_sonda() {
  static auto* r = new Ranura<Sonda>();
  return *r;
}

bool sondear_puerto(const std::string& host, uint16_t puerto) {
  if (auto s = ranura_de_sonda().leer(); s && *s) return (*s)(host, puerto);
  return probar_conexion(host, puerto, kSondeo);
}

std::optional<std::string> buscar_impresoras_red(std::string_view mac, std::string_view ip_actual, uint16_t puerto) {
  const std::optional<std::string> buscada = normalizar_mac(mac);
  if (!buscada) return std::nullopt;
  for (const EntradaArp& e : tabla_arp())
    if (e.ip != ip_actual && e.mac == *buscada && sondear_puerto(e.ip, puerto)) return e.ip;

  const auto plazo = std::chrono::steady_clock::now() + kPlazoDeBusqueda;
  std::vector<std::string> candidatos;
  if (auto l = ranura_de_candidatos().leer(); l && *l) candidatos = (*l)(ip_actual);
  else candidatos = direcciones_de_la_red(ip_actual);
  std::erase(candidatos, std::string(ip_actual));
  // One flag per candidate, atomic because the threads write them; the result then follows the
  // candidates' order, not the order of the answers.
  std::unique_ptr<std::atomic<bool>[]> respondio(new std::atomic<bool>[candidatos.size()]);
  for (size_t i = 0; i < candidatos.size(); ++i) respondio[i] = false;
  std::atomic<size_t> siguiente{0};
  std::exception_ptr fallo;
  std::mutex m_fallo;
  {
    // The inner block joins the threads at its end, so `fallo` and the flags are read below with
    // no thread running.
    std::vector<std::jthread> hilos;
    for (int h = 0; h < kHilosDeBusqueda; ++h) {
      hilos.emplace_back([&] {
        try {
          for (size_t i; (i = siguiente.fetch_add(1)) < candidatos.size();) {
            // Past the deadline the remaining indexes are used up without probing; probes under
            // way still finish.
            if (std::chrono::steady_clock::now() >= plazo) continue;
            if (sondear_puerto(candidatos[i], puerto)) respondio[i] = true;
          }
        } catch (...) {
          // An exception that left the thread would end the process, so the last one is kept and
          // thrown again after the join.
          std::lock_guard l(m_fallo);
          fallo = std::current_exception();
        }
      });
    }
  }
  if (fallo) std::rethrow_exception(fallo);
  // Must come after the probes, which are what put the neighbours' MACs in the table.
  const TablaArp tabla = tabla_arp();
  for (size_t i = 0; i < candidatos.size(); ++i) {
    if (!respondio[i]) continue;
    for (const EntradaArp& e : tabla)
      if (e.ip == candidatos[i] && e.mac == *buscada) return candidatos[i];
  }
  return std::nullopt;
}

}  // namespace transversal::impresora_envio
