/*
 * Tells the admin whether the address configured for the customers' QR codes points at this
 * machine, and lists the tables that have had sessions beside those declared in the settings. The
 * handler loads the settings, detects the local IP and compares it with the host that host_de_url
 * takes out of the configured origin. That function follows Python's URL splitting and answers an
 * empty string for what it cannot accept, which then matches no IP. Failures in reading the
 * settings or the database end the request with an error answer.
 */
#include "servidor/despacho_nucleo/qr_estado.h"

#include <boost/asio/ip/address_v6.hpp>

#include <algorithm>
#include <sqlite3.h>

#include "acceso/sqlite_directo.h"
#include "caja/configuracion/ajustes.h"
#include "caja/mesas/listas.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "nucleo/filas.h"
#include "nucleo/respuesta_error.h"
#include "puro/minusculas.h"
#include "puro/pytexto.h"
#include "redes/config_red.h"
#include "servidor/main/estado.h"
#include "servidor/main/ip_local.h"

namespace servidor::despacho_nucleo {
namespace {

using nucleo::ValorRespuesta;

// Plain ASCII ranges, independent of the locale, and also well defined for bytes above 0x7F, which
// can be negative as char.
bool es_letra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool es_digito(char c) { return c >= '0' && c <= '9'; }
bool es_hex(char c) { return es_digito(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Python's check of a bracketed host: "v" + hex digits + "." + something,
// or an IPv6 address (its part before a "%" zone).
bool host_entre_corchetes_valido(std::string_view h) {
  // For "v1.x" the digits end at index 2, where the dot is, and one character follows, so it
  // passes. "v.x" has no digits and "v1." has nothing after the dot.
  if (h.starts_with("v")) {
    std::size_t i = 1;
    while (i < h.size() && es_hex(h[i])) ++i;
    return i > 1 && i < h.size() && h[i] == '.' && i + 1 < h.size();
  }
  // "fe80::1%eth0" is judged as "fe80::1". Without a "%" find returns npos and the whole text is
  // taken.
  const std::string_view direccion = h.substr(0, h.find('%'));
  // The parser reads a C string: past a NUL it would judge only the start.
  if (direccion.find('\0') != std::string_view::npos) return false;
  boost::system::error_code ec;
  boost::asio::ip::make_address_v6(std::string(direccion), ec);
  return !ec;
}

}  // namespace

std::string host_de_url(std::string_view entrada) {
  std::string_view limpio = puro::pytexto::strip(entrada);
  if (limpio.empty()) return "";
  // A bare "localhost:5000" gets "//" in front. Without it, "localhost" would be taken for a
  // scheme by the step below.
  std::string url = limpio.find("//") == std::string_view::npos ? "//" + std::string(limpio) : std::string(limpio);
  // The cast matters: as a signed char, a byte of a UTF-8 letter would be negative and would be
  // skipped as if it were a control character.
  std::size_t inicio = 0;
  while (inicio < url.size() && static_cast<unsigned char>(url[inicio]) <= 0x20) ++inicio;
  url.erase(0, inicio);
  std::erase_if(url, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });

  const std::size_t dos_puntos = url.find(':');
  if (dos_puntos != std::string::npos && dos_puntos > 0 && es_letra(url[0]) &&
      std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(dos_puntos),
                  [](char c) { return es_letra(c) || es_digito(c) || c == '+' || c == '-' || c == '.'; }))
    url.erase(0, dos_puntos + 1);

  if (!url.starts_with("//")) return "";
  std::string_view lugar = std::string_view(url).substr(2);
  lugar = lugar.substr(0, lugar.find_first_of("/?#"));
  if (lugar.empty()) return "";
  const bool abre = lugar.find('[') != std::string_view::npos, cierra = lugar.find(']') != std::string_view::npos;
  if (abre != cierra) return "";
  // The last "@" ends the user part, so "a@b@caja" gives "caja".
  const std::size_t arroba = lugar.rfind('@');
  std::string_view hostpuerto = arroba == std::string_view::npos ? lugar : lugar.substr(arroba + 1);

  std::string_view host;
  if (const std::size_t corchete = hostpuerto.find('['); corchete != std::string_view::npos) {
    // Nothing may stand between the user part and the bracket, and after the closing one only a
    // port may follow.
    if (corchete > 0) return "";
    std::string_view dentro = hostpuerto.substr(corchete + 1);
    const std::size_t fin = dentro.find(']');
    host = dentro.substr(0, fin);
    if (fin != std::string_view::npos) {
      std::string_view despues = dentro.substr(fin + 1);
      if (!despues.empty() && despues.front() != ':') return "";
    }
    if (!host_entre_corchetes_valido(host)) return "";
  } else {
    host = hostpuerto.substr(0, hostpuerto.find(':'));
  }
  // Only the part before the zone is lowercased: "FE80::1%Eth0" becomes "fe80::1%Eth0".
  const std::size_t zona = host.find('%');
  return puro::minusculas::a_minusculas(host.substr(0, zona)) +
         std::string(zona == std::string_view::npos ? std::string_view() : host.substr(zona));
}

nucleo::RespuestaApi api_admin_qr_estado(const main::EstadoServidor& estado, nucleo::Servicios& servicios) {
  auto pase = servicios.autorizar({"admin"});
  if (!pase) return std::move(pase).error();

  auto config = caja::configuracion::cargar_configuracion_externa(estado.ruta_base);
  if (!config) return nucleo::respuesta_error(config.error());
  const auto ip = main::averiguar_ip_local();
  const nucleo::ValorSql& origen = caja::py::fila_celda(*config, "origen_cliente");

  std::string sugerido;
  bool coincide = false;
  // Without a detected IP the suggestion stays empty and coincide stays false, but the answer is
  // still a 200.
  if (ip) {
    sugerido = redes::armar_url_http(*ip, estado.puerto);
    // Only the host is compared, as text. Another port or scheme still matches, while a name that
    // resolves to this IP does not.
    if (const std::string* o = origen.si_texto(); o && !o->empty()) coincide = host_de_url(*o) == *ip;
  }

  ValorRespuesta::Lista con_sesion;
  {
    auto conexion = acceso::abrir_sqlite(estado.ruta_base.string(), SQLITE_OPEN_READWRITE);
    if (!conexion) return nucleo::respuesta_error(nucleo::error_desde_sqlite(conexion.error()));
    auto filas = nucleo::leer_filas(*conexion, "SELECT DISTINCT mesa FROM sesiones_mesa ORDER BY mesa");
    if (!filas) return nucleo::respuesta_error(filas.error());
    for (auto& fila : *filas) con_sesion.push_back(caja::py::celda_a_valor_respuesta(fila.celda("mesa")));
  }

  ValorRespuesta::Lista declaradas;
  const nucleo::ValorSql& mesas_del_local = caja::py::fila_celda(*config, "mesas_del_local");
  if (const std::string* texto = mesas_del_local.si_texto()) {
    // A list that cannot be expanded is not an error here: mesas_declaradas goes out empty, and
    // mesas_del_local still carries the text as it was saved.
    if (auto mesas = caja::mesas::expandir_lista_mesas(std::string_view(*texto))) {
      // Sorted by number and not by text, so "10" comes after "9". The stable sort keeps texts of
      // equal value in the order of the list.
      std::vector<std::pair<puro::Entero, std::string>> orden;
      for (const auto& m : *mesas) orden.emplace_back(caja::py::digitos_a_entero_grande(m), m);
      std::stable_sort(orden.begin(), orden.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (auto& [n, m] : orden) declaradas.push_back(ValorRespuesta::texto(std::move(m)));
    }
  }

  ValorRespuesta::Dict d;
  d.push_back({"origen_cliente", caja::py::celda_a_valor_respuesta(origen)});
  d.push_back({"nombre_local", caja::py::celda_a_valor_respuesta(caja::py::fila_celda(*config, "nombre_local"))});
  d.push_back({"ip_detectada", ip ? ValorRespuesta::texto(*ip) : ValorRespuesta::nulo()});
  d.push_back({"sugerido", ValorRespuesta::texto(std::move(sugerido))});
  d.push_back({"coincide", ValorRespuesta::booleano(coincide)});
  d.push_back({"mesas_con_sesion", ValorRespuesta::lista(std::move(con_sesion))});
  d.push_back({"mesas_del_local", caja::py::celda_a_valor_respuesta(mesas_del_local)});
  d.push_back({"mesas_declaradas", ValorRespuesta::lista(std::move(declaradas))});
  return nucleo::RespuestaApi::json(200, ValorRespuesta::dict(std::move(d)));
}

}  // namespace servidor::despacho_nucleo
