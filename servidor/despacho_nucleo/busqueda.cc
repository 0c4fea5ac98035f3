#include "servidor/despacho_nucleo/busqueda.h"

#include <algorithm>

namespace servidor::despacho_nucleo {
namespace {

// The next segment of `s` from `desde`; `desde` becomes npos after the last.
std::string_view segmento(std::string_view s, std::size_t& desde) {
  const std::size_t fin = s.find('/', desde);
  std::string_view r = fin == std::string_view::npos ? s.substr(desde) : s.substr(desde, fin - desde);
  desde = fin == std::string_view::npos ? std::string_view::npos : fin + 1;
  return r;
}

bool solo_digitos(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The converter and the name of a placeholder segment, or none for a literal.
std::optional<std::pair<std::string_view, std::string_view>> marcador(std::string_view seg) {
  if (seg.size() < 2 || seg.front() != '<' || seg.back() != '>') return std::nullopt;
  const std::string_view dentro = seg.substr(1, seg.size() - 2);
  const std::size_t dos_puntos = dentro.find(':');
  if (dos_puntos == std::string_view::npos) return std::pair{std::string_view("string"), dentro};
  return std::pair{dentro.substr(0, dos_puntos), dentro.substr(dos_puntos + 1)};
}

// Matches without building anything; the kinds go to `tipos` when given.
bool calza(std::string_view regla, std::string_view ruta, std::string* tipos, Parametros* parametros) {
  std::size_t a = 0, b = 0;
  while (a != std::string_view::npos && b != std::string_view::npos) {
    const std::string_view sr = segmento(regla, a);
    const std::string_view sp = segmento(ruta, b);
    char tipo;
    if (auto m = marcador(sr)) {
      if (m->first == "int") {
        if (!solo_digitos(sp)) return false;
        tipo = '1';
      } else {
        if (sp.empty()) return false;
        tipo = '2';
      }
      if (parametros) parametros->emplace_back(m->second, sp);
    } else {
      if (sr != sp) return false;
      tipo = '0';
    }
    if (tipos) tipos->push_back(tipo);
  }
  return a == std::string_view::npos && b == std::string_view::npos;
}

std::size_t segmentos(std::string_view s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '/')) + 1; }

std::string_view como_get(std::string_view metodo) { return metodo == "HEAD" ? std::string_view("GET") : metodo; }

}  // namespace

std::optional<Calce> calzar_regla(std::string_view regla, std::string_view ruta) {
  Calce c;
  if (!calza(regla, ruta, &c.tipos, &c.parametros)) return std::nullopt;
  return c;
}

std::optional<Hallazgo> buscar_en_tabla(std::span<const RutaRegistrada> tabla, std::string_view metodo,
                                        std::string_view ruta) {
  metodo = como_get(metodo);
  const std::size_t n = segmentos(ruta);
  const RutaRegistrada* mejor = nullptr;
  std::string mejores_tipos, tipos;
  for (const auto& fila : tabla) {
    // The segment counts first: most rows differ there, and it is cheap.
    if (fila.metodo != metodo || segmentos(fila.regla) != n) continue;
    tipos.clear();
    if (!calza(fila.regla, ruta, &tipos, nullptr)) continue;
    if (!mejor || tipos < mejores_tipos) {
      mejor = &fila;
      mejores_tipos.swap(tipos);
    }
  }
  if (!mejor) return std::nullopt;
  Hallazgo h{mejor, {}};
  calza(mejor->regla, ruta, nullptr, &h.parametros);
  return h;
}

std::optional<Hallazgo> buscar_ruta(std::string_view metodo, std::string_view ruta) {
  for (const auto& tabla : TABLAS_DE_RUTAS)
    if (auto h = buscar_en_tabla(tabla, metodo, ruta)) return h;
  return std::nullopt;
}

bool ruta_de_otro_metodo(std::string_view metodo, std::string_view ruta) {
  metodo = como_get(metodo);
  const std::size_t n = segmentos(ruta);
  for (const auto& tabla : TABLAS_DE_RUTAS)
    for (const auto& fila : tabla)
      if (fila.metodo != metodo && segmentos(fila.regla) == n && calza(fila.regla, ruta, nullptr, nullptr))
        return true;
  return false;
}

}  // namespace servidor::despacho_nucleo
