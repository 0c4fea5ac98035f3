/*
 * Lays out receipt text on paper of a given character width. Lengths come from largo, which counts
 * characters, so an accented letter takes one column although it has two bytes. The column
 * functions build on one another: a long left text is wrapped, its last line goes to dos_columnas,
 * and that falls back to justificar_derecha when the pair does not fit. The result may therefore
 * hold "\n" inside one text, which aplanar_lineas later splits into separate lines of the same
 * style.
 */
#include "transversal/impresora/diseno.h"

#include "puro/pyrepr.h"
#include "puro/pytexto.h"
#include "transversal/textwrap.h"

namespace transversal::impresora {
namespace {

int64_t largo(std::string_view t) { return static_cast<int64_t>(puro::pytexto::contar_caracteres(t)); }

// A negative count gives an empty string; cast to size_t unchecked it would ask for an enormous
// one. justificar_derecha relies on this when the text is wider than the paper.
std::string espacios(int64_t n) { return std::string(n > 0 ? static_cast<size_t>(n) : 0, ' '); }

}  // namespace

std::ostream& operator<<(std::ostream& o, const LineaTicket& l) {
  return o << static_cast<int>(l.estilo) << ":" << puro::pyrepr::repr_texto(l.texto);
}

std::string centrar(std::string_view texto, int ancho) {
  // With width 5 and two characters the padding is 3, both odd, so 2 spaces go left and 1 right.
  // With width 48 and 17 characters the padding is 31 but the width is even: 15 left, 16 right.
  const int64_t relleno = ancho - largo(texto);
  if (relleno <= 0) return std::string(texto);
  // Python's rule: the odd space goes left exactly when both the padding
  // and the width are odd.
  const int64_t izquierda = relleno / 2 + (relleno & ancho & 1);
  return espacios(izquierda) + std::string(texto) + espacios(relleno - izquierda);
}

std::string justificar_derecha(std::string_view texto, int ancho) {
  return espacios(ancho - largo(texto)) + std::string(texto);
}

std::string dos_columnas(std::string_view izquierda, std::string_view derecha, int ancho) {
  // 22 and 10 characters on 32 columns leave a gap of 0, which already sends the right text to its
  // own line.
  const int64_t hueco = ancho - largo(izquierda) - largo(derecha);
  if (hueco >= 1) return std::string(izquierda) + espacios(hueco) + std::string(derecha);
  return std::string(izquierda) + "\n" + justificar_derecha(derecha, ancho);
}

Res<std::string> dos_columnas_envueltas(std::string_view izquierda, std::string_view derecha, int ancho) {
  if (largo(izquierda) < ancho) return dos_columnas(izquierda, derecha, ancho);
  const auto lineas = textwrap::envolver(izquierda, ancho, "    ");
  // This check must come before lineas.size() and lineas.back() are relied on: back() on an empty
  // vector is undefined.
  if (lineas.empty()) return puro::falla(ErrorRenderizado{"IndexError", "list index out of range"});
  std::string r;
  for (size_t i = 0; i + 1 < lineas.size(); ++i) r += lineas[i] + "\n";
  return r + dos_columnas(lineas.back(), derecha, ancho);
}

LineaTicket regla(int ancho) { return {std::string(ancho > 0 ? static_cast<size_t>(ancho) : 0, '-'), 0}; }

std::vector<LineaTicket> pie_de_ticket(int ancho) {
  return {regla(ancho), {centrar("SIN VALOR FISCAL", ancho), 0},
          {centrar("\u00A1Gracias por su preferencia!", ancho), 0}};
}

std::optional<LineaTicket> linea_del_local(const ValorJson& documento, int ancho) {
  const ValorJson* local = obtener_verdadero(documento, "local");
  if (!local) return std::nullopt;
  return LineaTicket{centrar(valor_a_texto(*local), ancho), 0};
}

std::vector<LineaTicket> aplanar_lineas(const std::vector<LineaTicket>& lineas) {
  std::vector<LineaTicket> r;
  r.reserve(lineas.size());
  for (const LineaTicket& l : lineas) {
    size_t inicio = 0;
    for (;;) {
      // A text ending in "\n" yields a last empty piece, since substr at exactly the end is valid
      // and empty; an empty text likewise yields one empty line.
      const size_t fin = l.texto.find('\n', inicio);
      r.push_back({l.texto.substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio), l.estilo});
      if (fin == std::string::npos) break;
      inicio = fin + 1;
    }
  }
  return r;
}

std::string unir_textos(const std::vector<LineaTicket>& lineas) {
  std::string r;
  for (size_t i = 0; i < lineas.size(); ++i) {
    if (i > 0) r += '\n';
    r += lineas[i].texto;
  }
  return r;
}

}  // namespace transversal::impresora
