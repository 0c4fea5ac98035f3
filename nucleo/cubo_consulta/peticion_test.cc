/*
 * Checks the readers that turn the raw texts of a cube request into dates, name lists, a range,
 * filters and an ordering. Each test runs a table of inputs through one reader and flattens the
 * outcome, value or refusal, into a single text that is compared whole, so a reworded message
 * fails here too. The date cases come from a TSV file read at run time, while the other tables
 * stand in the tests.
 */
#include "nucleo/cubo_consulta/peticion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pruebas/apoyo.h"

namespace nucleo::cubo_consulta {
namespace {

std::string iso(std::optional<puro::tiempo::Fecha> f) {
  // A text that is no date shows as "-", the mark the case file has to carry in its third column
  // for a refusal.
  if (!f) return "-";
  char b[16];
  // Padding makes the text comparable with the file: year 5, month 3, day 1 gives "0005-03-01",
  // ten characters and the terminator.
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", f->anio, f->mes, f->dia);
  return b;
}

// Both forms over one-digit, padded and blank-led fields, days the month
// lacks, year 0, digits of other scripts and texts with more around them,
// as CPython's strptime expressions and date() decide.
TEST(FechaDeTexto, ComoPython) {
  const auto casos = pruebas::leer_casos("nucleo/casos/fecha_de_texto.tsv");
  // An empty or cut file would let the loop pass without checking much, so a minimum size is
  // demanded first.
  ASSERT_GT(casos.size(), 100u);
  for (const auto& c : casos) {
    // ASSERT leaves the test here, before a short row is indexed past its end.
    ASSERT_EQ(c.size(), 3u);
    // The first column picks the second argument: "1" passes true, any other text false.
    EXPECT_EQ(iso(fecha_de_texto(c[1], c[0] == "1")), c[2]) << c[0] << " '" << c[1] << "'";
  }
}

// A reader's result as one text: the values joined by "|", or the error's
// message after "!".
template <class T, class F>
std::string mostrar(const Res<T>& r, F&& valor) {
  // The formatter is called just for a success, so it may rely on having a value; the "!" keeps a
  // refusal apart from a value.
  if (!r) return "!" + r.error().mensaje;
  return valor(*r);
}

std::string lista(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& e : v) s += (s.empty() ? "" : "|") + e;
  return s;
}

// A null pointer becomes an absent parameter and "" a present but empty one. The test comes first
// because a std::string cannot be built from null.
std::optional<std::string> op(const char* t) { return t ? std::optional<std::string>(t) : std::nullopt; }

// Pieces are trimmed, the ideographic space U+3000 included, and empty ones dropped, so ", " gives
// no names at all. Repeats are looked for after trimming: "importe, importe " is refused. The
// second argument opens the message.
TEST(ListaPorComas, PiezasRecortadasYRepetidas) {
  struct Caso {
    const char* texto;
    std::string esperado;
  } casos[] = {
      {nullptr, ""},
      {"", ""},
      {", ", ""},
      {"importe, tickets ,", "importe|tickets"},
      {"\u3000dia\t,\n plato", "dia|plato"},
      {"importe,,importe", "!Las medidas: hay un nombre repetido"},
      {"importe, importe ", "!Las medidas: hay un nombre repetido"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(mostrar(lista_por_comas(op(c.texto), "Las medidas"), lista), c.esperado) << (c.texto ? c.texto : "none");
}

// An empty text counts as absent, and one bound without the other is refused. The refused text is
// quoted as Python's repr does, which is why "it's" appears between double quotes.
TEST(LeerDesdeHasta, FormasYOrdenDeLosRechazos) {
  // "sin rango" is a successful reading without bounds, as opposed to a refusal, which mostrar
  // marks.
  auto rango = [](const std::optional<RangoCubo>& r) {
    return r ? iso(r->desde) + ".." + iso(r->hasta) : std::string("sin rango");
  };
  struct Caso {
    const char* desde;
    const char* hasta;
    std::string esperado;
  } casos[] = {
      {"1/3/2024", "2024-03-31", "2024-03-01..2024-03-31"},
      {" 5/03/2024", "2024-3-5", "2024-03-05..2024-03-05"},
      // Not compared here: the cube refuses a range that runs backwards.
      {"05/03/2024", "2024-03-01", "2024-03-05..2024-03-01"},
      {nullptr, nullptr, "sin rango"},
      {"", "", "sin rango"},
      {"1/3/2024", nullptr, "!desde y hasta van juntos"},
      {"", "2024-03-31", "!desde y hasta van juntos"},
      {"05/3/24", "2024-03-31", "!'desde' inválida ('05/3/24'): usá dd/mm/aaaa o aaaa-mm-dd"},
      {"31/02/2024", "2024-03-31", "!'desde' inválida ('31/02/2024'): usá dd/mm/aaaa o aaaa-mm-dd"},
      // desde is read before hasta, and both before they are paired.
      {"x", "y", "!'desde' inválida ('x'): usá dd/mm/aaaa o aaaa-mm-dd"},
      {nullptr, "2024-02-30", "!'hasta' inválida ('2024-02-30'): usá dd/mm/aaaa o aaaa-mm-dd"},
      {"1/3/2024", "it's", "!'hasta' inválida (\"it's\"): usá dd/mm/aaaa o aaaa-mm-dd"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(mostrar(leer_desde_hasta(op(c.desde), op(c.hasta)), rango), c.esperado)
        << (c.desde ? c.desde : "none") << " " << (c.hasta ? c.hasta : "none");
}

// Texts are quoted and integers prefixed with "int", so the text '5' and the number 5 cannot pass
// for each other and an empty text still shows.
std::string valores(const std::vector<ValorFiltro>& v) {
  std::string s;
  for (const ValorFiltro& e : v) {
    if (!s.empty()) s += "|";
    if (std::holds_alternative<FiltroNulo>(e)) s += "sin_dato";
    else if (auto* n = std::get_if<puro::Entero>(&e)) s += "int " + n->str();
    else s += "'" + std::get<std::string>(e) + "'";
  }
  return s;
}

// The dimension decides how a piece is read. Numeric ones follow Python's int(): blanks, a sign,
// underscores and digits of other scripts pass, "3.0" does not. Text ones keep each piece
// untouched, blanks included. The 23-digit number is accepted at this stage; the 64-bit limit is
// applied when the SQL parameter is made.
TEST(RecogerFiltros, PiezasSegunLaDimension) {
  // The refusal of an unknown name lists the dimensions in alphabetical order, so a change in the
  // catalogue's names has to be repeated here.
  const std::string dimensiones =
      "anio, canal, categoria, dia, dia_semana, hora, medio_pago, mes, mesa, mozo, plato, quien_cobro, semana, "
      "tipo_sesion, turno";
  struct Caso {
    const char* nombre;
    const char* valor;
    std::string esperado;
  } casos[] = {
      {"plato", "sin_dato,3", "sin_dato|int 3"},
      {"mozo", " 3 ,+3,-2,1_0,\u0663", "int 3|int 3|int -2|int 10|int 3"},
      {"plato", "99999999999999999999999", "int 99999999999999999999999"},
      {"plato", "tres", "!El filtro «plato» tiene que ser un número (recibido 'tres')"},
      {"hora", "3.0", "!El filtro «hora» tiene que ser un número (recibido '3.0')"},
      {"mozo", "3,", "!El filtro «mozo» tiene que ser un número (recibido '')"},
      {"turno", "Sin_dato", "!El filtro «turno» tiene que ser un número (recibido 'Sin_dato')"},
      {"mesa", "5", "'5'"},
      {"mesa", " 5 ,sin_dato", "' 5 '|sin_dato"},
      {"dia", "", "''"},
      {"mesa", "' OR 1=1 --", "'' OR 1=1 --'"},
      {"medio_pago", "efectivo,tarjeta", "'efectivo'|'tarjeta'"},
      {"platos", "3", "!El filtro «platos» no existe. Las que hay: " + dimensiones},
      {"", "", "!El filtro «» no existe. Las que hay: " + dimensiones},
  };
  for (const auto& c : casos)
    EXPECT_EQ(mostrar(recoger_filtros(c.nombre, c.valor), valores), c.esperado) << c.nombre << "=" << c.valor;
}

// An absent or empty ordering gives no list, while ",," gives an empty one; sql_cubo treats the
// two differently. Names are not trimmed, repeats are kept, and what follows a second colon is
// ignored.
TEST(LeerOrden, CriteriosYRechazos) {
  const std::vector<std::string> dimensiones{"dia", "plato"};
  // ticket_promedio is among the requested measures so that its refusal shows it can't be ordered
  // by even when asked for; tickets is left out to show that an unrequested measure is refused.
  const std::vector<std::string> medidas{"ticket_promedio", "importe"};
  auto criterios = [](const std::optional<std::vector<CriterioOrden>>& v) {
    if (!v) return std::string("ninguno");
    std::string s = "[";
    // The text starts as "[", so a size above 1 means an item has already been written and a
    // separator is due.
    for (const auto& c : *v) s += (s.size() > 1 ? "|" : "") + c.nombre + " " + std::string(c.sentido);
    return s + "]";
  };
  struct Caso {
    const char* orden;
    std::string esperado;
  } casos[] = {
      {nullptr, "ninguno"},
      {"", "ninguno"},
      {",,", "[]"},
      {"importe:desc,,dia", "[importe desc|dia asc]"},
      {"plato:asc:extra,plato", "[plato asc|plato asc]"},
      {"importe:DESC", "!El sentido del orden es 'asc' o 'desc' (recibido 'DESC')"},
      {"importe:", "!El sentido del orden es 'asc' o 'desc' (recibido '')"},
      {" dia", "!Sólo se ordena por una dimensión o una medida pedida, y ticket_promedio no (se deriva): « dia» no se "
               "puede"},
      {"ticket_promedio", "!Sólo se ordena por una dimensión o una medida pedida, y ticket_promedio no (se deriva): "
                          "«ticket_promedio» no se puede"},
      {":desc", "!Sólo se ordena por una dimensión o una medida pedida, y ticket_promedio no (se deriva): «» no se "
                "puede"},
      {"tickets", "!Sólo se ordena por una dimensión o una medida pedida, y ticket_promedio no (se deriva): «tickets» "
                  "no se puede"},
      // The direction of an item is looked at before its name.
      {"nada:abajo", "!El sentido del orden es 'asc' o 'desc' (recibido 'abajo')"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(mostrar(leer_orden(op(c.orden), dimensiones, medidas), criterios), c.esperado)
        << (c.orden ? c.orden : "none");
}

}  // namespace
}  // namespace nucleo::cubo_consulta
