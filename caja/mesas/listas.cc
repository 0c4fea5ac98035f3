/*
 * Reads a text of table numbers and ranges in two ways. validar_mesas_del_local stops at the first
 * bad item and builds the text to store, while expandir_lista_mesas skips what it cannot read and
 * gives the set that sesion_fuera_de_lista searches. Both split at commas, strip each item and
 * count against kMesasMaximas, repeats included. Numbers are held as puro::Entero, so a long run
 * of digits is compared by value and does not overflow.
 */
#include "caja/mesas/listas.h"

#include "caja/mesas/titulos.h"
#include "caja/py.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace caja::mesas {

using nucleo::ErrorNegocio;

namespace {

// Both ends are included, and a single number has them equal. leer_tramo does not check their
// order.
struct Tramo {
  puro::Entero desde, hasta;
};

bool es_digito(const puro::pytexto::Caracter& c) {
  return c.valido && puro::pytexto::valor_de_digito(c.punto).has_value();
}

bool es_blanco(const puro::pytexto::Caracter& c) { return c.valido && puro::pytexto::es_espacio(c.punto); }

// One or more digits from `i`; the position after them, or none.
std::optional<size_t> digitos(std::string_view t, size_t i) {
  const size_t inicio = i;
  while (i < t.size()) {
    const auto c = puro::pytexto::decodificar(t, i);
    if (!es_digito(c)) break;
    // Positions are byte offsets: an Arabic-Indic digit takes two bytes in UTF-8, so the step is
    // the length of the character.
    i += c.largo;
  }
  return i > inicio ? std::optional(i) : std::nullopt;
}

// "n" or "n - m" (blanks allowed around the hyphen), the whole item.
std::optional<Tramo> leer_tramo(std::string_view item) {
  // Expects an item already stripped, since blanks at either end make it fail. In "1 - 30" the
  // first digits end at 1, the hyphen is at 2 and the second number runs from 4 to the end.
  const auto fin_desde = digitos(item, 0);
  if (!fin_desde) return std::nullopt;
  const puro::Entero desde = py::digitos_a_entero_grande(item.substr(0, *fin_desde));
  if (*fin_desde == item.size()) return Tramo{desde, desde};
  size_t i = *fin_desde;
  auto saltar_blancos = [&] {
    while (i < item.size()) {
      const auto c = puro::pytexto::decodificar(item, i);
      if (!es_blanco(c)) break;
      i += c.largo;
    }
  };
  saltar_blancos();
  if (i >= item.size() || item[i] != '-') return std::nullopt;
  ++i;
  saltar_blancos();
  const size_t inicio_hasta = i;
  const auto fin_hasta = digitos(item, i);
  // The second number must reach the end of the item, which is what refuses "1-2-3".
  if (!fin_hasta || *fin_hasta != item.size()) return std::nullopt;
  return Tramo{desde, py::digitos_a_entero_grande(item.substr(inicio_hasta))};
}

bool son_digitos(std::string_view t) {
  const auto fin = digitos(t, 0);
  return fin && *fin == t.size();
}

const char* const kEjemplos = "por ejemplo \"1-30\" o \"1-20,30\"";

}  // namespace

puro::Resultado<std::optional<std::string>, ErrorNegocio> validar_mesas_del_local(const puro::ValorPy& valor) {
  const std::string* texto = valor.como_str();
  if (!texto) return puro::falla(ErrorNegocio::Valor(std::string("Las mesas del local van como texto, ") + kEjemplos));
  std::string_view resto = puro::pytexto::strip(*texto);
  if (resto.empty()) return std::optional<std::string>();
  std::string normal;
  puro::Entero total = 0;
  for (;;) {
    const size_t coma = resto.find(',');
    const std::string_view item = puro::pytexto::strip(resto.substr(0, coma));
    const auto tramo = leer_tramo(item);
    if (!tramo)
      return puro::falla(ErrorNegocio::Valor("No entiendo " + puro::pyrepr::repr_texto(item) +
                                             " en las mesas del local: usá números y rangos, " + kEjemplos));
    // Checked before counting, so the count added below is at least 1.
    if (tramo->desde < 1 || tramo->desde > tramo->hasta)
      return puro::falla(ErrorNegocio::Valor("El rango " + puro::pyrepr::repr_texto(item) +
                                             " tiene que ir de 1 para arriba, del número menor al mayor"));
    // Overlaps count twice: "1-250,1-251" adds up to 501 and is refused.
    total += tramo->hasta - tramo->desde + 1;
    if (total > kMesasMaximas)
      return puro::falla(ErrorNegocio::Valor("Son más de " + std::to_string(kMesasMaximas) + " mesas: revisá el rango"));
    if (!normal.empty()) normal += ",";
    normal += tramo->desde.str();
    if (tramo->hasta != tramo->desde) normal += "-" + tramo->hasta.str();
    if (coma == std::string_view::npos) break;
    // After a trailing comma the rest is empty, and the next turn refuses it as an empty item.
    resto.remove_prefix(coma + 1);
  }
  return std::optional<std::string>(std::move(normal));
}

std::optional<std::set<std::string>> expandir_lista_mesas(const std::optional<std::string_view>& texto) {
  if (!texto) return std::nullopt;
  std::string_view resto = puro::pytexto::strip(*texto);
  if (resto.empty()) return std::nullopt;
  std::set<std::string> mesas;
  puro::Entero contadas = 0;
  while (true) {
    const size_t coma = resto.find(',');
    const std::string_view item = puro::pytexto::strip(resto.substr(0, coma));
    const size_t guion = item.find('-');
    if (guion != std::string_view::npos) {
      const std::string_view a = puro::pytexto::strip(item.substr(0, guion));
      const std::string_view b = puro::pytexto::strip(item.substr(guion + 1));
      if (son_digitos(a) && son_digitos(b)) {
        puro::Entero desde = py::digitos_a_entero_grande(a), hasta = py::digitos_a_entero_grande(b);
        // The count and the loop below need the lower end first.
        if (desde > hasta) std::swap(desde, hasta);
        const puro::Entero cuantas = hasta - desde + 1;
        // A range too big on its own is skipped and reading goes on; one that only passes the
        // running total ends the reading. Both are decided before any name is inserted, which
        // bounds the work.
        if (cuantas <= kMesasMaximas) {
          if (contadas + cuantas > kMesasMaximas) break;
          contadas += cuantas;
          for (puro::Entero n = desde; n <= hasta; ++n) mesas.insert(n.str());
        }
      }
    } else if (son_digitos(item)) {
      if (contadas + 1 > kMesasMaximas) break;
      contadas += 1;
      // Kept as written, so "07" and the "7" of a range are two names.
      mesas.emplace(item);
    }
    if (coma == std::string_view::npos) break;
    resto.remove_prefix(coma + 1);
  }
  if (mesas.empty()) return std::nullopt;
  return mesas;
}

std::string normalizar_numero_mesa(std::string_view texto) {
  if (texto.empty() || !son_digitos(texto)) return std::string(texto);
  return py::digitos_a_entero_grande(texto).str();
}

bool sesion_fuera_de_lista(const nucleo::FilaPy& fila_sesion, const std::set<std::string>& lista) {
  // There is no table for a takeaway row, even if its mesa column holds a listed number.
  const auto mesa = mesa_de_fila(fila_sesion);
  return !mesa || !lista.count(*mesa);
}

}  // namespace caja::mesas
