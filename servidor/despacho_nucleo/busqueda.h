// Finding the row of the route tables that serves a method and a decoded
// path: a linear scan, each test splitting the rule and the path, with no
// index or cache.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "servidor/despacho_nucleo/rutas.h"

namespace servidor::despacho_nucleo {

// The placeholders a rule captured, (name, path segment) in rule order.
using Parametros = std::vector<std::pair<std::string, std::string>>;

// How a rule matched: one kind per segment, '0' a literal, '1' an "int"
// placeholder, '2' any other placeholder. The smaller string is the more
// specific match.
struct Calce {
  Parametros parametros;
  std::string tipos;
};

// The rule against the path, segment by segment ("/" splits; empty
// segments count): an "int" placeholder takes one or more ASCII digits, any
// other placeholder a non-empty segment, a literal the same bytes.
std::optional<Calce> calzar_regla(std::string_view regla, std::string_view ruta);

struct Hallazgo {
  const RutaRegistrada* ruta;
  Parametros parametros;
};

// The matching row of one table with the smallest kind string (the first
// of equal ones); HEAD is looked up as GET.
std::optional<Hallazgo> buscar_en_tabla(std::span<const RutaRegistrada> tabla, std::string_view metodo,
                                        std::string_view ruta);

// The answer of the first table, in their order, that has a matching row.
std::optional<Hallazgo> buscar_ruta(std::string_view metodo, std::string_view ruta);

// Some row of another method (HEAD read as GET) matches the path.
bool ruta_de_otro_metodo(std::string_view metodo, std::string_view ruta);

}  // namespace servidor::despacho_nucleo
