/*
 * Tests the strict and the lenient reading of a table list, mostly as tables of input and expected
 * output. The same kind of text is fed to both: what validar_mesas_del_local refuses with a
 * message, expandir_lista_mesas drops or cuts short. The last test covers the two comparisons of
 * table names, one by value and one by exact text.
 */
#include "caja/mesas/listas.h"

#include <gtest/gtest.h>

namespace caja::mesas {
namespace {

using nucleo::ErrorNegocio;
using puro::ValorPy;

TEST(ListasDeMesas, SeGuardanNormalizadas) {
  // "1-5,3" stays as it is although 3 lies within the range, and "1-500" is the largest count
  // allowed, both ends included. Blank text is a success that holds no list.
  const std::pair<std::string_view, std::optional<std::string>> casos[] = {
      {"1-30", "1-30"},      {" 1 - 30 , 40 ", "1-30,40"}, {"007", "7"},        {"5-5", "5"},
      {"30,1-5", "30,1-5"},  {"1-5,3", "1-5,3"},           {"1-500", "1-500"},  {"", std::nullopt},
      {" \t ", std::nullopt}, {"١-٣", "1-3"},  // Arabic-Indic digits count as digits
  };
  for (const auto& [texto, normal] : casos) {
    auto r = validar_mesas_del_local(ValorPy::Str(std::string(texto)));
    ASSERT_TRUE(r) << texto << ": " << r.error();
    EXPECT_EQ(*r, normal) << texto;
  }
}

TEST(ListasDeMesas, Rechazos) {
  const std::string no_texto = "Las mesas del local van como texto, por ejemplo \"1-30\" o \"1-20,30\"";
  auto no_entiendo = [](std::string_view repr) {
    return "No entiendo " + std::string(repr) +
           " en las mesas del local: usá números y rangos, por ejemplo \"1-30\" o \"1-20,30\"";
  };
  auto rango = [](std::string_view repr) {
    return "El rango " + std::string(repr) + " tiene que ir de 1 para arriba, del número menor al mayor";
  };
  const std::string demasiadas = "Son más de 500 mesas: revisá el rango";
  // Empty items between or after commas are quoted as ''. The limit applies to the sum: 300 + 201
  // and 250 + 251 both give 501, the second with tables repeated. The last upper end does not fit
  // in 64 bits.
  const std::pair<ValorPy, std::string> casos[] = {
      {ValorPy::None(), no_texto},
      {ValorPy::Int(30), no_texto},
      {ValorPy::Str("1-30,,40"), no_entiendo("''")},
      {ValorPy::Str("1-30,"), no_entiendo("''")},
      {ValorPy::Str("a-3"), no_entiendo("'a-3'")},
      {ValorPy::Str("1-2-3"), no_entiendo("'1-2-3'")},
      {ValorPy::Str("1 2"), no_entiendo("'1 2'")},
      {ValorPy::Str("30-1"), rango("'30-1'")},
      {ValorPy::Str("0-5"), rango("'0-5'")},
      {ValorPy::Str("0"), rango("'0'")},
      {ValorPy::Str("1-501"), demasiadas},
      {ValorPy::Str("1-300,301-501"), demasiadas},
      {ValorPy::Str("1-250,1-251"), demasiadas},
      {ValorPy::Str("1-99999999999999999999999999"), demasiadas},
  };
  for (const auto& [v, mensaje] : casos) EXPECT_EQ(validar_mesas_del_local(v).error(), ErrorNegocio::Valor(mensaje)) << v;
}

// The expansion as a comma-separated text of its set, in iteration order;
// "-" for none.
std::string expandida(std::optional<std::string_view> texto) {
  // "-" cannot be mistaken for an expansion, because the names in the set consist of digits.
  auto r = expandir_lista_mesas(texto);
  if (!r) return "-";
  std::string t;
  for (const auto& m : *r) t += (t.empty() ? "" : ",") + m;
  return t;
}

TEST(ListasDeMesas, ExpansionIndulgente) {
  // Only the first hyphen splits an item, so "1-2-3" becomes "1" and "2-3", and the second part is
  // no number. The three ways of writing 5 leave one name in the set.
  const std::pair<std::optional<std::string_view>, std::string_view> casos[] = {
      {std::nullopt, "-"},
      {"", "-"},
      {" \t ", "-"},
      {",,,", "-"},
      {"x, a-3, 1-2-3", "-"},
      {"1-3,10", "1,10,2,3"},       // byte order of the texts
      {"3-1,x,07", "07,1,2,3"},     // reversed range; a single number kept as written
      {" 0 - 2 ", "0,1,2"},
      {"5, 5-5, 5", "5"},
      {"\u0663-\u0661", "1,2,3"},  // Python's digits, written back in ASCII
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(expandida(texto), esperado) << texto.value_or("(nada)");
}

TEST(ListasDeMesas, LaExpansionTieneTope) {
  // A range of more than 500 numbers is skipped like a bad item.
  EXPECT_EQ(expandida("1-999999999999999999999"), "-");
  // The skipped range adds nothing to the count, so 7 is still read.
  EXPECT_EQ(expandida("1-501,7"), "7");
  EXPECT_EQ(expandir_lista_mesas("1-500")->size(), 500u);
  // Counting stops before the item that would pass 500 tables; repeats count.
  auto r = expandir_lista_mesas("1-300,1-200,9999,600-601");
  // 300 + 200 reaches 500, so 9999 would be number 501 and reading ends there. The second range
  // only repeats names, which leaves 300 in the set.
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), 300u);
  EXPECT_FALSE(r->count("9999"));
  EXPECT_EQ(expandida("1-999999999999,5"), "5");
  // 499 + 1 is exactly 500 and still fits; 8888 does not.
  r = expandir_lista_mesas("1-499,9999,8888");
  EXPECT_EQ(r->size(), 500u);
  EXPECT_TRUE(r->count("9999"));
  EXPECT_FALSE(r->count("8888"));
}

TEST(ListasDeMesas, NumeroCanonicoYSesionFueraDeLista) {
  // Arabic-Indic digits are converted, but the superscript two is no decimal digit and stays.
  // Blanks are not stripped, so " 12" is left alone too.
  for (auto [texto, canonico] : {std::pair{"0012", "12"}, {"", ""}, {"0", "0"}, {"7", "7"}, {"LLEVAR", "LLEVAR"},
                                 {"12b", "12b"}, {" 12", " 12"}, {"\u0661\u0662", "12"}, {"\u00b2", "\u00b2"}})
    EXPECT_EQ(normalizar_numero_mesa(texto), canonico) << texto;

  // A mesa stored as the integer 8 matches by its text. The takeaway row is outside although "8"
  // is listed.
  const std::set<std::string> lista = {"07", "8"};
  auto sesion = [](const char* tipo, nucleo::ValorSql mesa) {
    return nucleo::FilaPy{{{"tipo", nucleo::ValorSql::texto(tipo)}, {"mesa", std::move(mesa)}}};
  };
  EXPECT_FALSE(sesion_fuera_de_lista(sesion("mesa", nucleo::ValorSql::texto("07")), lista));
  EXPECT_FALSE(sesion_fuera_de_lista(sesion("mesa", nucleo::ValorSql::entero(8)), lista));
  EXPECT_TRUE(sesion_fuera_de_lista(sesion("mesa", nucleo::ValorSql::texto("7")), lista));
  EXPECT_TRUE(sesion_fuera_de_lista(sesion("llevar", nucleo::ValorSql::texto("8")), lista));
}

}  // namespace
}  // namespace caja::mesas
