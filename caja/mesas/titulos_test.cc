/*
 * Checks the session title rules on rows built in memory, with no database. One test runs title
 * and table over the same rows, since both depend on the kind cell. The other covers the kind, the
 * opening channel and the removal of the title column.
 */
#include "caja/mesas/titulos.h"

#include <gtest/gtest.h>

namespace caja::mesas {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorSql;

FilaPy fila(ValorSql tipo, ValorSql mesa, ValorSql canal, ValorSql numero) {
  return FilaPy{{{"tipo", std::move(tipo)},
                 {"mesa", std::move(mesa)},
                 {"canal_del_titulo", std::move(canal)},
                 {"numero_cuenta", std::move(numero)}}};
}

TEST(TitulosDeSesion, TituloYMesaDeUnaFila) {
  const auto t = ValorSql::texto;
  const ValorSql n = ValorSql::nulo();
  // A table ignores both its channel and its account number: table 12 with number 3 is still "Mesa
  // 12". A NULL channel prints as "None", and a real number keeps its decimals, as in "#2.0".
  const struct {
    FilaPy fila;
    std::string titulo;
    std::optional<std::string> mesa;
  } casos[] = {
      {fila(t("mesa"), t("5"), t("Salón"), n), "Mesa 5", "5"},
      {fila(t("mesa"), ValorSql::entero(12), n, ValorSql::entero(3)), "Mesa 12", "12"},
      {fila(t("llevar"), t("LLEVAR"), t("Delivery"), ValorSql::entero(3)), "Delivery #3", std::nullopt},
      {fila(t("llevar"), t("LLEVAR"), t("Delivery"), n), "Delivery", std::nullopt},
      {fila(t("llevar"), t("LLEVAR"), n, ValorSql::real(2.0)), "None #2.0", std::nullopt},
      {FilaPy{}, "Mesa None", "None"},  // a missing kind is a table
  };
  for (const auto& c : casos) {
    EXPECT_EQ(titulo_de_sesion(c.fila), c.titulo);
    EXPECT_EQ(mesa_de_fila(c.fila), c.mesa) << c.titulo;
  }
}

TEST(TitulosDeSesion, TipoCanalYColumnaDelTitulo) {
  for (auto [mesa, tipo] : {std::pair{"LLEVAR", "llevar"}, {"llevar", "llevar"}, {"LLevar", "llevar"},
                            {" LLEVAR", "mesa"}, {"5", "mesa"}, {"", "mesa"}})
    EXPECT_EQ(tipo_por_texto_mesa(mesa), tipo) << mesa;

  // The fallback given to valor_o differs from the expected value, here and below, so an error
  // can't pass for a right answer.
  EXPECT_EQ(mesa_segun_tipo("5", "mesa").valor_o(std::nullopt), "5");
  EXPECT_EQ(mesa_segun_tipo("5", "llevar").valor_o("x"), std::nullopt);
  // The kind is compared exactly, so a capital letter is enough to reject it.
  EXPECT_EQ(mesa_segun_tipo("5", "Mesa").error(), ErrorNegocio::Valor("tipo debe ser 'mesa' o 'llevar'"));

  const puro::ValorPy uno = puro::ValorPy::Int(1), siete = puro::ValorPy::Int(7), verdad = puro::ValorPy::Bool(true);
  EXPECT_EQ(canal_de_apertura("5", nullptr).valor_o(puro::ValorPy::None()), uno);
  EXPECT_EQ(canal_de_apertura(std::nullopt, nullptr).valor_o(puro::ValorPy::None()), uno);
  EXPECT_EQ(canal_de_apertura("5", &uno).valor_o(puro::ValorPy::None()), uno);
  EXPECT_EQ(canal_de_apertura(std::nullopt, &verdad).valor_o(puro::ValorPy::None()), verdad);  // checked later
  EXPECT_EQ(canal_de_apertura("5", &siete).error(),
            ErrorNegocio::Valor("Una mesa es del canal «Salón»: el canal se elige en una cuenta sin mesa"));
  // True equals 1 in Python, yet a table's channel must refuse it: the integer check runs before
  // the comparison with 1.
  EXPECT_EQ(canal_de_apertura("5", &verdad).error(),
            ErrorNegocio::Valor("El canal tiene que ser un número entero (recibido True)"));

  // Every entry goes, wherever it stands.
  FilaPy f{{{"canal_del_titulo", ValorSql::texto("a")}, {"id", ValorSql::entero(1)},
            {"canal_del_titulo", ValorSql::texto("b")}}};
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ(quitar_canal_del_titulo(f), (FilaPy{{{"id", ValorSql::entero(1)}}}));
}

}  // namespace
}  // namespace caja::mesas
