#include "redes/esta_pc.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace redes {
namespace {

// An address in the form addresses are compared: IPv4 as its four bytes,
// IPv6 as its sixteen (a mapped IPv4 one as IPv4).
struct Direccion {
  bool v6 = false;
  std::array<unsigned char, 16> bytes{};
  friend bool operator==(const Direccion&, const Direccion&) = default;

  bool es_loopback() const {
    if (!v6) return bytes[0] == 127;
    static const std::array<unsigned char, 16> kUno = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return bytes == kUno;
  }
};

Direccion de_v4(const in_addr& a) {
  Direccion d;
  std::memcpy(d.bytes.data(), &a, 4);
  return d;
}

Direccion de_v6(const in6_addr& a) {
  Direccion d;
  if (IN6_IS_ADDR_V4MAPPED(&a)) {
    std::memcpy(d.bytes.data(), a.s6_addr + 12, 4);
  } else {
    d.v6 = true;
    std::memcpy(d.bytes.data(), a.s6_addr, 16);
  }
  return d;
}

std::optional<Direccion> leer(std::string_view texto) {
  const std::string sin_zona(texto.substr(0, texto.find('%')));
  in_addr a4;
  if (::inet_pton(AF_INET, sin_zona.c_str(), &a4) == 1) return de_v4(a4);
  in6_addr a6;
  if (::inet_pton(AF_INET6, sin_zona.c_str(), &a6) == 1) return de_v6(a6);
  return std::nullopt;
}

std::optional<std::string> texto_de(const sockaddr* s) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (!s) return std::nullopt;
  if (s->sa_family == AF_INET) {
    if (!::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(s)->sin_addr, buf, sizeof buf)) return std::nullopt;
  } else if (s->sa_family == AF_INET6) {
    if (!::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(s)->sin6_addr, buf, sizeof buf))
      return std::nullopt;
  } else {
    return std::nullopt;
  }
  return std::string(buf);
}

}  // namespace

std::vector<std::string> direcciones_de_esta_pc() {
  std::vector<std::string> r = {"127.0.0.1", "::1"};
  ifaddrs* lista = nullptr;
  if (::getifaddrs(&lista) == 0) {
    for (const ifaddrs* i = lista; i; i = i->ifa_next) {
      if (auto t = texto_de(i->ifa_addr)) r.push_back(std::move(*t));
    }
    ::freeifaddrs(lista);
  }
  char nombre[256] = {};
  if (::gethostname(nombre, sizeof nombre - 1) == 0 && nombre[0]) {
    addrinfo pista{};
    pista.ai_family = AF_UNSPEC;
    pista.ai_socktype = SOCK_STREAM;
    addrinfo* resueltas = nullptr;
    if (::getaddrinfo(nombre, nullptr, &pista, &resueltas) == 0) {
      for (const addrinfo* a = resueltas; a; a = a->ai_next) {
        if (auto t = texto_de(a->ai_addr)) r.push_back(std::move(*t));
      }
      ::freeaddrinfo(resueltas);
    }
  }
  return r;
}

bool es_direccion_de_esta_pc(std::string_view texto) {
  const std::optional<Direccion> d = leer(texto);
  if (!d) return true;
  if (d->es_loopback()) return true;
  const std::vector<std::string> propias = direcciones_de_esta_pc();
  return std::any_of(propias.begin(), propias.end(), [&](const std::string& p) { return leer(p) == d; });
}

}  // namespace redes
