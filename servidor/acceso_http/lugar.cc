#include "servidor/acceso_http/lugar.h"

namespace servidor::acceso_http {
namespace {

bool es_visible(std::string_view s) {
  for (unsigned char c : s)
    if ((c < 0x20 || c > 0x7e) && c != '\t') return false;
  return true;
}

std::optional<std::string_view> cabecera_visible(const app::Cabeceras& c, std::string_view nombre) {
  auto v = c.valor(nombre);
  if (!v || !es_visible(*v)) return std::nullopt;
  return v;
}

bool son_digitos(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

char minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool igual_sin_mayusculas(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (minuscula(a[i]) != minuscula(b[i])) return false;
  return true;
}

bool host_de_esta_pc(std::string_view host) {
  if (host.starts_with("[::1]")) {
    std::string_view resto = host.substr(5);
    return resto.empty() || (resto.front() == ':' && son_digitos(resto.substr(1)));
  }
  const std::size_t dos_puntos = host.find(':');
  const std::string_view nombre = host.substr(0, dos_puntos);
  if (nombre != "127.0.0.1" && !igual_sin_mayusculas(nombre, "localhost")) return false;
  return dos_puntos == std::string_view::npos || son_digitos(host.substr(dos_puntos + 1));
}

}  // namespace

bool es_ip_de_esta_pc(std::string_view ip) { return ip == "127.0.0.1" || ip == "::1"; }

bool es_pedido_de_la_pc_local(std::string_view ip, const app::Cabeceras& cabeceras) {
  if (!es_ip_de_esta_pc(ip)) return false;
  const auto host = cabecera_visible(cabeceras, "host");
  if (!host || !host_de_esta_pc(*host)) return false;
  const auto origen = cabecera_visible(cabeceras, "origin");
  if (!origen) return true;
  if (origen->size() <= 6) return false;
  std::string_view resto;
  if (origen->starts_with("http://")) resto = origen->substr(7);
  else if (origen->starts_with("https://")) resto = origen->substr(8);
  else return false;
  return igual_sin_mayusculas(resto, *host);
}

std::optional<std::string_view> token_del_pedido(const app::Cabeceras& cabeceras) {
  return cabecera_visible(cabeceras, "x-auth-token");
}

std::uint64_t limite_de_cuerpo(bool firmado, std::string_view ip, const app::Cabeceras& cabeceras) {
  if (firmado) return LIMITE_CUERPO_GRANDE;
  if (es_ip_de_esta_pc(ip) && cabeceras.tiene("x-auth-token")) return LIMITE_CUERPO_GRANDE;
  return LIMITE_CUERPO_CHICO;
}

}  // namespace servidor::acceso_http
