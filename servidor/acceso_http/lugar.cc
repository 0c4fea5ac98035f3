/*
 * Decides from a request's address and headers whether it belongs to this PC, reads its token and
 * picks its body limit. es_pedido_de_la_pc_local checks the address, then Host, then Origin, and
 * stops at the first one that fails. No state is kept between calls.
 */
#include "servidor/acceso_http/lugar.h"

#include "transversal/segmentos.h"

namespace servidor::acceso_http {
namespace {

using transversal::segmentos::son_digitos;

bool host_de_esta_pc(std::string_view host) {
  if (host.starts_with("[::1]")) {
    // The bracketed form goes first because the colon search below would stop inside the address.
    // "[::1]:8080" leaves ":8080", while "[::1]:" is refused: a port needs at least one digit.
    std::string_view resto = host.substr(5);
    return resto.empty() || (resto.front() == ':' && son_digitos(resto.substr(1)));
  }
  const std::size_t dos_puntos = host.find(':');
  const std::string_view nombre = host.substr(0, dos_puntos);
  if (nombre != "127.0.0.1" && !nucleo::mismo_nombre(nombre, "localhost")) return false;
  return dos_puntos == std::string_view::npos || son_digitos(host.substr(dos_puntos + 1));
}

}  // namespace

std::optional<std::string_view> cabecera_visible(const app::Cabeceras& c, std::string_view nombre) {
  auto v = c.valor(nombre);
  if (!v || !nucleo::es_ascii_visible(*v)) return std::nullopt;
  return v;
}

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
  return nucleo::mismo_nombre(resto, *host);
}

std::optional<std::string_view> token_del_pedido(const app::Cabeceras& cabeceras) {
  return cabecera_visible(cabeceras, "x-auth-token");
}

std::uint64_t limite_de_cuerpo(bool firmado, std::string_view ip, const app::Cabeceras& cabeceras) {
  if (firmado) return LIMITE_CUERPO_GRANDE;
  // Presence is enough here, so an empty token also gets the large limit.
  if (es_ip_de_esta_pc(ip) && cabeceras.tiene("x-auth-token")) return LIMITE_CUERPO_GRANDE;
  return LIMITE_CUERPO_CHICO;
}

}  // namespace servidor::acceso_http
