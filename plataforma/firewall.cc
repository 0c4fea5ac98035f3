#include "plataforma/firewall.h"

#include <algorithm>

#include "puro/utf16.h"

namespace plataforma::firewall {
namespace {

using puro::utf16::a_utf16;
using puro::utf16::desde_utf16;

class Linux final : public ApiFirewall {
 public:
  Apertura abrir_clave(const std::u16string&) override { return {Apertura::Estado::Falta, 0}; }
  std::optional<InfoClave> consultar_clave(Clave) override { return std::nullopt; }
  std::optional<std::string> leer_valor(Clave, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return std::nullopt;
  }
  void cerrar_clave(Clave) override {}
  std::optional<std::u16string> cargar_texto_indirecto(const std::u16string&) override { return std::nullopt; }
  std::uint32_t carpeta_del_sistema(std::u16string&) override { return 0; }
  DesenlaceElevado lanzar_elevado(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return {};
  }
};

}  // namespace

ApiFirewall& sistema() {
  static auto* s = new Linux();
  return *s;
}

Apertura FirewallSimulado::abrir_clave(const std::u16string& subclave) {
  const std::string nombre = desde_utf16(subclave);
  diario.anotar("abrir " + nombre);
  auto it = claves.find(nombre);
  if (it == claves.end()) return {Apertura::Estado::Falta, 0};
  if (it->second.apertura != Apertura::Estado::Abierta) return {it->second.apertura, 0};
  const Clave c = siguiente_++;
  abiertas_[c] = nombre;
  return {Apertura::Estado::Abierta, c};
}

std::optional<InfoClave> FirewallSimulado::consultar_clave(Clave clave) {
  diario.anotar("consultar " + std::to_string(clave));
  auto it = abiertas_.find(clave);
  if (it == abiertas_.end()) return std::nullopt;
  const ClaveSimulada& c = claves.at(it->second);
  if (c.falla_consulta) return std::nullopt;
  InfoClave info;
  info.valores = static_cast<std::uint32_t>(c.valores.size());
  info.nombre_mas_largo = 8;  // the names are never read
  for (const auto& v : c.valores) {
    if (v && v->size() > info.dato_mas_largo) info.dato_mas_largo = static_cast<std::uint32_t>(v->size());
  }
  return info;
}

std::optional<std::string> FirewallSimulado::leer_valor(Clave clave, std::uint32_t indice,
                                                        std::uint32_t unidades_nombre, std::uint32_t bytes_dato) {
  diario.anotar("valor " + std::to_string(clave) + " " + std::to_string(indice) + " " +
                std::to_string(unidades_nombre) + " " + std::to_string(bytes_dato));
  auto it = abiertas_.find(clave);
  if (it == abiertas_.end()) return std::nullopt;
  const ClaveSimulada& c = claves.at(it->second);
  if (indice >= c.valores.size() || !c.valores[indice]) return std::nullopt;
  const std::string& dato = *c.valores[indice];
  if (dato.size() > bytes_dato) return std::nullopt;  // ERROR_MORE_DATA
  return dato;
}

void FirewallSimulado::cerrar_clave(Clave clave) {
  diario.anotar("cerrar " + std::to_string(clave));
  abiertas_.erase(clave);
}

std::optional<std::u16string> FirewallSimulado::cargar_texto_indirecto(const std::u16string& referencia) {
  const std::string r = desde_utf16(referencia);
  diario.anotar("indirecto " + r);
  auto it = indirectos.find(r);
  if (it == indirectos.end()) return std::nullopt;
  std::u16string buffer(kUnidadesTextoIndirecto, u'\0');
  const std::u16string texto = a_utf16(it->second);
  buffer.replace(0, std::min<std::size_t>(texto.size(), buffer.size()), texto.substr(0, buffer.size()));
  return buffer;
}

std::uint32_t FirewallSimulado::carpeta_del_sistema(std::u16string& buffer) {
  diario.anotar("carpeta");
  if (!carpeta_sistema) return 0;
  const std::u16string texto = a_utf16(*carpeta_sistema);
  if (texto.size() >= kUnidadesCarpetaSistema) return static_cast<std::uint32_t>(texto.size() + 1);
  buffer.assign(kUnidadesCarpetaSistema, u'\0');
  buffer.replace(0, texto.size(), texto);
  return static_cast<std::uint32_t>(texto.size());
}

DesenlaceElevado FirewallSimulado::lanzar_elevado(const std::u16string& verbo, const std::u16string& programa,
                                                  const std::u16string& parametros) {
  const std::string v = desde_utf16(verbo), p = desde_utf16(programa), a = desde_utf16(parametros);
  diario.anotar("elevar " + v + " | " + p + " | " + a);
  if (!al_elevar) return {};
  return al_elevar(v, p, a);
}

}  // namespace plataforma::firewall
