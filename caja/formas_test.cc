/*
 * Checks the row-shaping steps of caja::formas on small hand-made rows. Each case builds its rows
 * with fila, runs one or more steps and compares either the answer as JSON text or the returned
 * pairs and tuples. The JSON comparison also pins the order of the keys, which tells a value
 * replaced in place from one appended. Steps that need an operation from elsewhere get a lambda
 * here, so the cases touch no database. The cases share no state and can run in any order.
 */
#include "caja/formas.h"

#include <gtest/gtest.h>

#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/valor_json.h"

namespace caja::formas {
namespace {

// Appends the pairs in the order given and does not look for repeated names. That order is part of
// the input: the JSON shows it and the tres_columnas steps read by position.
FilaPy fila(std::initializer_list<std::pair<std::string, ValorSql>> pares) {
  FilaPy f;
  for (const auto& p : pares) f.entradas.push_back(p);
  return f;
}

std::string json(const ValorRespuesta& v) { return caja::valor_a_json(v); }
// Wraps the bare list as an answer value, so that a whole result is compared as one text.
std::string json(const ValorRespuesta::Lista& l) { return caja::valor_a_json(ValorRespuesta::lista(l)); }

ValorRespuesta tarjeta(std::string mesa, std::string estado) {
  return ValorRespuesta::dict({{"mesa", ValorRespuesta::texto(std::move(mesa))}, {"estado", ValorRespuesta::texto(std::move(estado))}});
}

TEST(Formas, TarjetasDelTablero) {
  const std::vector<std::pair<std::string, ValorRespuesta>> abiertas = {
      {"2", tarjeta("2", "primera")}, {"2", tarjeta("2", "segunda")}, {"9", tarjeta("9", "fuera de la lista")}};
  // "2" has two open sessions and the first card wins; "1" and "3" have none and get the free
  // card. The open "9" is left out because the list of names, not the open sessions, decides what
  // appears.
  const auto r = tarjetas_del_tablero({"1", "2", "3"}, abiertas, [](std::string_view m) { return tarjeta(std::string(m), "libre"); });
  EXPECT_EQ(json(r), R"([{"mesa": "1", "estado": "libre"}, {"mesa": "2", "estado": "primera"}, {"mesa": "3", "estado": "libre"}])");
}

TEST(Formas, ValoresPorOmision) {
  // The three ways a mesa can come: Null is replaced where it stands, a missing one is appended
  // after total, and a present one is kept.
  std::vector<FilaPy> mesas = {fila({{"mesa", ValorSql::nulo()}, {"total", ValorSql::entero(5)}}),
                               fila({{"total", ValorSql::entero(7)}}),
                               fila({{"mesa", ValorSql::texto("4")}})};
  EXPECT_EQ(json(filas_por_mesa(std::move(mesas))),
            R"([{"mesa": "Sin mesa", "total": 5}, {"total": 7, "mesa": "Sin mesa"}, {"mesa": "4"}])");
  // The choice hangs on id_usuario, not on the name: "Ana" is overwritten because her id is Null.
  std::vector<FilaPy> personas = {fila({{"id_usuario", ValorSql::nulo()}, {"usuario", ValorSql::texto("Ana")}}),
                                  fila({{"id_usuario", ValorSql::entero(3)}, {"usuario", ValorSql::texto("Bea")}})};
  EXPECT_EQ(json(filas_por_persona(std::move(personas))),
            R"([{"id_usuario": null, "usuario": "Sin persona asignada"}, {"id_usuario": 3, "usuario": "Bea"}])");
}

TEST(Formas, CancelacionesPendientes) {
  std::vector<FilaPy> filas = {
      fila({{"id", ValorSql::entero(1)}, {"tipo", ValorSql::texto("mesa")}, {"canal_del_titulo", ValorSql::texto("x")},
            {"numero_cuenta", ValorSql::entero(2)}, {"va_a_cocina", ValorSql::entero(1)}}),
      fila({{"id", ValorSql::entero(2)}}),
  };
  std::vector<std::string> vistos;
  const auto r = cancelaciones_pendientes(
      std::move(filas),
      [&](const FilaPy& f) {
        // Records the row as text at the moment of the call, so that columns removed later cannot
        // alter what the title is seen to have received.
        vistos.push_back(json(caja::py::fila_a_valor_respuesta(f)));
        // Dereferenced without a check: the rows of this case must all have an Int id.
        return "Mesa " + std::to_string(*f.celda("id").si_entero());
      },
      [](FilaPy f) {
        ValorRespuesta v = caja::py::fila_a_valor_respuesta(std::move(f));
        // Adds a pair after the row's own, which lets the expected text show that etiqueta comes
        // after the shaping and not just after the columns.
        v.si_dict()->push_back({"gasto_insumo_sugerido", ValorRespuesta::booleano(false)});
        return v;
      });
  // The title sees the whole row; the cancelled line no longer has the
  // title columns; etiqueta is always last.
  EXPECT_EQ(vistos.front(), R"({"id": 1, "tipo": "mesa", "canal_del_titulo": "x", "numero_cuenta": 2, "va_a_cocina": 1})");
  // The second row has none of the columns to be removed and passes through with its id alone, so
  // removal must tolerate their absence.
  EXPECT_EQ(json(r), R"([{"id": 1, "va_a_cocina": 1, "gasto_insumo_sugerido": false, "etiqueta": "Mesa 1"}, )"
                     R"({"id": 2, "gasto_insumo_sugerido": false, "etiqueta": "Mesa 2"}])");
}

TEST(Formas, FilasDelCierreYComandas) {
  std::vector<FilaPy> filas = {fila({{"monto", ValorSql::entero(1500)}, {"tipo", ValorSql::texto("mesa")}}),
                               fila({{"monto", ValorSql::real(2.5)}})};
  // Stands in for the title step: it drops tipo and adds titulo, so the answer dict must be made
  // from the row it returns and not from the one it was given.
  const auto cierre = filas_del_cierre(std::move(filas), [](FilaPy f) {
    f.entradas.erase(std::remove_if(f.entradas.begin(), f.entradas.end(), [](const auto& p) { return p.first == "tipo"; }),
                     f.entradas.end());
    f.poner("titulo", ValorSql::texto("T"));
    return f;
  });
  ASSERT_EQ(cierre.size(), 2u);
  EXPECT_EQ(json(cierre[0].first), R"({"monto": 1500, "titulo": "T"})");
  EXPECT_EQ(cierre[0].second, 1500);
  EXPECT_EQ(cierre[1].second, 0);  // a Real is not an integer

  auto linea = ValorRespuesta::texto("l");
  // The head already has a lineas pair, which makes appending and replacing give different sizes:
  // 2 against 1.
  const auto comandas = comandas_con_lineas({{ValorRespuesta::dict({{"lineas", ValorRespuesta::nulo()}}), {linea}}});
  // Appended, not replaced: the head keeps its own pair first.
  ASSERT_EQ(comandas[0].si_dict()->size(), 2u);
  EXPECT_EQ(comandas[0].si_dict()->back().valor, ValorRespuesta::lista({linea}));
  // The first ticket has lineas before n, so replacement must keep it in first place; the second
  // has none and gets it at the end.
  const auto tickets = tickets_con_lineas({{ValorRespuesta::dict({{"lineas", ValorRespuesta::nulo()}, {"n", ValorRespuesta::entero(1)}}), {linea}},
                                           {ValorRespuesta::dict({{"n", ValorRespuesta::entero(2)}}), {linea, linea}}});
  EXPECT_EQ(json(tickets), R"([{"lineas": ["l"], "n": 1}, {"n": 2, "lineas": ["l", "l"]}])");
}

TEST(Formas, ClavesDeTablas) {
  std::vector<FilaPy> filas = {fila({{"id", ValorSql::entero(7)}, {"nombre", ValorSql::texto("pan")}, {"unidad_medida", ValorSql::texto("kg")}}),
                               fila({{"id", ValorSql::texto("x")}})};
  // Passed as an lvalue, so each step consumes a copy and the same rows serve the next calls.
  const auto a = ids_y_nombres(filas);
  // The second row gives 0 because its id is text, and Null because it has no nombre.
  EXPECT_EQ(a, (std::vector<std::pair<int64_t, ValorSql>>{{7, ValorSql::texto("pan")}, {0, ValorSql::nulo()}}));
  const auto b = ids_nombres_y_unidades(filas);
  EXPECT_EQ(std::get<2>(b[0]), "kg");
  // The missing unit reads as Null, and str() turns that into the text "None", not into an empty
  // one.
  EXPECT_EQ(std::get<2>(b[1]), "None");
  const auto c = tres_columnas(filas);
  EXPECT_EQ(c[0], std::make_tuple(int64_t{7}, ValorSql::texto("pan"), ValorSql::texto("kg")));
  EXPECT_EQ(c[1], std::make_tuple(int64_t{0}, ValorSql::nulo(), ValorSql::nulo()));
  // The names a and b show that only the position counts; the absent third column reads as Null.
  const auto d = tres_columnas_con_texto({fila({{"a", ValorSql::entero(1)}, {"b", ValorSql::real(0.5)}})});
  EXPECT_EQ(d[0], std::make_tuple(int64_t{1}, std::string("0.5"), ValorSql::nulo()));
}

TEST(Formas, Filtros) {
  // Both copies of "2" go, and the rest keep their order.
  EXPECT_EQ(nombres_fuera_de({"1", "2", "3", "2"}, {"2"}), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(nombres_fuera_de({"1", "2"}, {}), (std::vector<std::string>{"1", "2"}));
  std::vector<FilaPy> filas = {fila({{"a", ValorSql::texto("pan")}, {"b", ValorSql::entero(1)}}),
                               fila({{"a", ValorSql::texto("pan")}, {"b", ValorSql::entero(2)}})};
  auto texto = [](const ValorSql& c) { return caja::py::celda_a_str(c); };
  // The Int 1 matches the discarded "1" through its text. The other row has the same first cell
  // and stays, since both cells must match.
  const auto quedan = sin_pares_descartados(filas, {{"pan", "1"}}, texto);
  ASSERT_EQ(quedan.size(), 1u);
  EXPECT_EQ(quedan[0].celda("b"), ValorSql::entero(2));
  EXPECT_EQ(sin_pares_descartados(filas, {}, texto).size(), 2u);
}

TEST(Formas, AritmeticaExacta) {
  auto r = razones({{puro::Entero(1), puro::Entero(4)}, {puro::Entero(-3), puro::Entero(2)}});
  ASSERT_TRUE(r);
  // Both quotients have an exact binary form, so comparing doubles for equality is sound here.
  EXPECT_EQ(*r, (std::vector<double>{0.25, -1.5}));
  // The first record alone would give 0.25; the zero divisor in the second discards it.
  EXPECT_EQ(razones({{puro::Entero(1), puro::Entero(4)}, {puro::Entero(1), puro::Entero(0)}}).error(),
            nucleo::ErrorNegocio::Interno("ZeroDivisionError: division by zero"));

  using puro::fraccion::FraccionPy;
  const FraccionPy tres_medios{puro::Entero(3), puro::Entero(2)};
  auto base = cantidades_en_base({{1, tres_medios}, {2, tres_medios}}, {{1, "g"}});
  ASSERT_TRUE(base);
  // 3/2 by the factor 1000 of "g" is 3000/2, reduced to 1500/1.
  EXPECT_EQ((*base)[0].second, (FraccionPy{puro::Entero(1500), puro::Entero(1)}));
  EXPECT_EQ((*base)[1].second, tres_medios);  // no unit for it: unchanged
  EXPECT_EQ(cantidades_en_base({{1, tres_medios}}, {{1, "kgs"}}).error(),
            nucleo::ErrorNegocio::Valor("Unidad desconocida: 'kgs'"));
}

}  // namespace
}  // namespace caja::formas
