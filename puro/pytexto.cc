#include "puro/pytexto.h"

#include <algorithm>

#include "puro/pytexto_tablas.h"
#include "puro/utf8.h"

namespace puro::pytexto {
namespace {

constexpr Caracter kInvalido{kReemplazo, 1, false};

bool es_continuacion(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

Caracter decodificar(std::string_view texto, std::size_t pos) {
  // An ill-formed part counts one byte at a time here (not as the maximal
  // part the repair of texts replaces), so walking backwards meets the same
  // characters.
  const utf8::Punto p = utf8::leer(texto, pos);
  return p.valido ? Caracter{p.cp, p.largo, true} : kInvalido;
}

Caracter decodificar_anterior(std::string_view texto, std::size_t fin) {
  // A lead byte within the last four bytes starts the only sequence that can
  // end at `fin`; when the forward reading from it does not end there, the
  // last byte stands alone, as the forward walk would also have read it.
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
  std::size_t inicio = fin - 1;
  while (inicio > 0 && fin - inicio < 4 && es_continuacion(p[inicio])) --inicio;
  if (!es_continuacion(p[inicio])) {
    Caracter c = decodificar(texto.substr(0, fin), inicio);
    if (inicio + c.largo == fin) return c;
  }
  return kInvalido;
}

void agregar_utf8(std::string& destino, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReemplazo;
  utf8::agregar(destino, c);
}

std::size_t contar_caracteres(std::string_view texto) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < texto.size(); i += decodificar(texto, i).largo) ++n;
  return n;
}

bool es_espacio(char32_t c) {
  auto tabla = pytexto_tablas::espacios();
  return std::binary_search(tabla.begin(), tabla.end(), c);
}

bool es_imprimible(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c <= 0x7E;
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
  return !pytexto_tablas::en_rangos(pytexto_tablas::no_imprimibles(), c);
}

std::optional<int> valor_de_digito(char32_t c) {
  auto ceros = pytexto_tablas::ceros_de_digitos();
  auto it = std::upper_bound(ceros.begin(), ceros.end(), c);
  if (it == ceros.begin()) return std::nullopt;
  char32_t distancia = c - *std::prev(it);
  if (distancia >= 10) return std::nullopt;
  return static_cast<int>(distancia);
}

std::string_view strip(std::string_view texto) {
  std::size_t desde = 0;
  while (desde < texto.size()) {
    Caracter c = decodificar(texto, desde);
    if (!c.valido || !es_espacio(c.punto)) break;
    desde += c.largo;
  }
  std::size_t hasta = texto.size();
  while (hasta > desde) {
    Caracter c = decodificar_anterior(texto, hasta);
    if (!c.valido || !es_espacio(c.punto)) break;
    hasta -= c.largo;
  }
  return texto.substr(desde, hasta - desde);
}

std::string_view prefijo_caracteres(std::string_view texto, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < texto.size(); ++i) pos += decodificar(texto, pos).largo;
  return texto.substr(0, pos);
}

std::string quitar_puntos(std::string_view texto) {
  std::string salida;
  salida.reserve(texto.size());
  for (char c : texto) {
    if (c != '.') salida += c;
  }
  return salida;
}

}  // namespace puro::pytexto
