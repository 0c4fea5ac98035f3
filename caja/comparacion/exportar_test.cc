/*
 * Tests the CSV export at three depths: the labels of a cut's rows, built from answers made in
 * memory; the message of a view that does not exist; and the whole CSV text over a database. The
 * label tests need no file, because etiquetas compares two hand-written lists and passes the
 * result to filas_de_corte_para_exportar. The database tests go through the fixture's exportar,
 * which checks the byte-order mark, removes it and splits the rest with lineas. The long test adds
 * its sales once and then reads them through one view after another, so its expected figures all
 * derive from the same three sales.
 */
#include "caja/comparacion/exportar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caja/comparacion/apoyo_pruebas.h"
#include "caja/informes/metricas.h"

namespace caja::comparacion {
namespace {

using apoyo::de;
using apoyo::I;
using apoyo::T;
using apoyo::j;
using apoyo::junio_contra_mayo;
using nucleo::ValorRespuesta;
using Lista = ValorRespuesta::Lista;


// The labels of a cut's export rows, of two metric answers.
std::vector<std::string> etiquetas(std::string_view clave, Lista a, Lista b) {
  // The key must name an existing cut, since the pointer is dereferenced at once.
  const DefinicionCorte& corte = *buscar_corte(clave);
  // The two answers carry different names, so that a label falling back on the metric's name shows
  // which side it came from.
  const auto r = comparar_respuestas_de_corte(
      corte, "reportes.x", informes::resultado_metrica({"ventas por semana", "", ""}, std::move(a), 0),
      informes::resultado_metrica({"otro nombre", "", ""}, std::move(b), 0), junio_contra_mayo());
  // A function that returns a value cannot use ASSERT_TRUE, so the failure is recorded here and
  // the loop below is guarded; the caller then gets an empty list.
  EXPECT_TRUE(r) << r.error().mensaje;
  std::vector<std::string> e;
  if (r)
    for (const ValorRespuesta& f : filas_de_corte_para_exportar(corte, *r)) e.push_back(*de(f, "fila").si_texto());
  return e;
}

// Splits at each CR LF and drops a tail that lacks one, so a file without its last line end comes
// out one line short: "a\r\nb" gives only "a", while a lone "\r\n" gives one empty line.
std::vector<std::string> lineas(const std::string& csv) {
  std::vector<std::string> r;
  size_t i = 0;
  for (size_t fin; (fin = csv.find("\r\n", i)) != std::string::npos; i = fin + 2) r.push_back(csv.substr(i, fin - i));
  return r;
}

// Each view is flattened to "pestana/corte: cuts", so one comparison covers the order of the
// views, their names and the order of the cuts inside each.
TEST(Exportar, LasVistasDeCortes) {
  std::vector<std::string> tabla;
  for (const VistaDeCortes& v : VISTAS_DE_CORTES) {
    std::string t = std::string(v.pestana) + "/" + std::string(v.corte) + ":";
    for (std::string_view c : v.cortes) {
      // A misspelt cut key in the table fails here, with the key in the message.
      EXPECT_NE(buscar_corte(c), nullptr) << c;
      t += " " + std::string(c);
    }
    tabla.push_back(t);
  }
  EXPECT_EQ(tabla, (std::vector<std::string>{
                       "costo/tiempo: costo-semanal", "costo/estacion: costo-estacion", "ventas/mesa: ventas-mesa",
                       "ventas/turno: ventas-turno", "ventas/tiempo: ventas-semanal",
                       "ventas/persona: ventas-persona", "ventas/estacion: ventas-estacion",
                       "ganancia/turno: ganancia-turno", "ganancia/estacion: ganancia-estacion",
                       "rendimiento/mesa: permanencia-mesa llamados-mesa", "rendimiento/turno: rendimiento-turno",
                       "rendimiento/plato: agotados tardanza apuros",
                       "rendimiento/persona: llamado-atendido listo-entregado",
                       "rendimiento/estacion: rendimiento-estacion"}));
}

TEST(Exportar, EtiquetasDeLosCortes) {
  // A's rows come first, then B's row without a partner. A null id reads "None", and a measure the
  // row lacks still gets its line. The label "-2" starts with a minus sign, so it takes the
  // leading apostrophe.
  EXPECT_EQ(etiquetas("ventas-persona",
                      {ValorRespuesta::dict({{"id_usuario", I(5)}, {"vendido", I(10)}, {"cobros", I(1)}}),
                       ValorRespuesta::dict({{"id_usuario", ValorRespuesta::nulo()}, {"vendido", I(3)}})},
                      {ValorRespuesta::dict({{"id_usuario", I(-2)}, {"vendido", I(1)}})}),
            (std::vector<std::string>{"5 · vendido", "5 · cobros", "None · vendido", "None · cobros",
                                      "'-2 · vendido", "'-2 · cobros"}));
  // Without grouping columns: A's metric name, for B's weeks too.
  EXPECT_EQ(etiquetas("ventas-semanal", {ValorRespuesta::dict({{"vendido", I(1)}})},
                      {ValorRespuesta::dict({{"vendido", I(1)}}), ValorRespuesta::dict({{"vendido", I(2)}})}),
            (std::vector<std::string>{"ventas por semana · vendido", "ventas por semana · cobros",
                                      "ventas por semana · vendido", "ventas por semana · cobros"}));
  // A missing column is an empty text; B's row when A has none.
  EXPECT_EQ(etiquetas("apuros", {ValorRespuesta::dict({{"id_producto", I(7)}, {"franja", T("12-13")}, {"apuros", I(2)}}),
                                 ValorRespuesta::dict({{"franja", T("20-21")}})},
                      {ValorRespuesta::dict({{"id_producto", ValorRespuesta::calculado(8.5)}, {"franja", T("=1+1")}})}),
            (std::vector<std::string>{"7 12-13 · apuros", " 20-21 · apuros", "8.5 =1+1 · apuros"}));
  // Here the formula sign opens the label, so it is quoted; in "8.5 =1+1" above it comes later and
  // the label stays as it is. With B empty, the labels come from A alone.
  EXPECT_EQ(etiquetas("ventas-mesa", {ValorRespuesta::dict({{"mesa", T("=HYPERLINK(\"x\")")}, {"vendido", I(1)}})}, {}),
            (std::vector<std::string>{"'=HYPERLINK(\"x\") · vendido", "'=HYPERLINK(\"x\") · cobros"}));
}

TEST(Exportar, VistasDesconocidas) {
  // The cases cover a tab that needs a cut and got none, a tab and a cut that do not go together,
  // a cut with the wrong capital letter, and a name with an apostrophe, which switches the message
  // to double quotes.
  struct Caso {
    const char* pestana;
    std::optional<std::string> corte;
    const char* mensaje;
  } casos[] = {
      {"ventas", std::nullopt, "vista desconocida: pestana='ventas' corte=None"},
      {"costo", "mesa", "vista desconocida: pestana='costo' corte='mesa'"},
      {"rendimiento", std::nullopt, "vista desconocida: pestana='rendimiento' corte=None"},
      {"costo", "Ingrediente", "vista desconocida: pestana='costo' corte='Ingrediente'"},
      {"o'hara", "x", "vista desconocida: pestana=\"o'hara\" corte='x'"},
  };
  for (const Caso& c : casos) {
    // The path does not exist and the call still succeeds, so an unknown view has to be settled
    // before the database is needed.
    const auto r = exportar_comparacion("/no/existe/pos.db", c.pestana, c.corte, junio_contra_mayo());
    ASSERT_TRUE(r) << r.error().mensaje;
    EXPECT_TRUE(r->desconocida);
    EXPECT_EQ(r->texto, c.mensaje);
  }
}

class ExportarSobreLaBase : public apoyo::BaseDeJunio {
 protected:
  std::vector<std::string> exportar(const char* pestana, std::optional<std::string> corte) {
    const auto r = exportar_comparacion(b.ruta(), pestana, corte, junio_contra_mayo());
    EXPECT_TRUE(r) << r.error().mensaje;
    // Reading r->texto needs a value, so a failed export ends here with no lines.
    if (!r) return {};
    EXPECT_FALSE(r->desconocida) << r->texto;
    // The three bytes of the mark are checked and then cut off; otherwise they would stick to the
    // header line and spoil its comparison.
    EXPECT_EQ(r->texto.substr(0, 3), "\xEF\xBB\xBF");
    return lineas(r->texto.substr(3));
  }
};

TEST_F(ExportarSobreLaBase, CadaVistaConSusFilas) {
  // Nothing sold in either period: only the header line, and it is empty.
  EXPECT_EQ(exportar("ventas", "persona"), (std::vector<std::string>{""}));

  // June is period A and May is B. The first dish sells for 45000 against 30000, and the other one
  // sells only in May, for 8000.
  b.linea(b.venta("2024-06-10 15:00:00", 45000), 1, 1000, "unidad", 45000, 1000000, "'=Promo'");
  b.linea(b.venta("2024-05-10 15:00:00", 30000), 1, 1000, "unidad", 30000, 1000000, "'=Promo'");
  b.linea(b.venta("2024-05-11 15:00:00", 8000), 3, 1000, "unidad", 8000, 0);

  auto l = exportar("ganancia", std::nullopt);
  // The header plus ten lines: the nine of LINEAS_GANANCIA and the real profit before taxes added
  // after them.
  ASSERT_EQ(l.size(), 11u);
  EXPECT_EQ(l[0], "fila;a;b;dif;var_pct;metodo;motivo");
  EXPECT_TRUE(l[1].starts_with("Ventas (sin propina);")) << l[1];
  EXPECT_TRUE(l[5].starts_with("= Utilidad bruta (teórica);")) << l[5];
  // The semicolon right after the label also shows that no cut-off suffix was added to the refunds
  // line.
  EXPECT_TRUE(l[2].starts_with("\u2212 Reintegros;")) << l[2];

  l = exportar("costo", "plato");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1], "'=Promo;10000;10000;0;0.0;observado;");
  // Sold only in May: A's figure, the difference and the percentage stay blank instead of reading
  // 0, while B's real cost of 0 is written out.
  EXPECT_EQ(l[2], "Gaseosa;;0;;;observado;sin datos en el período de comparación");
  l = exportar("ventas", "plato");
  EXPECT_EQ(l.at(1), "'=Promo;45000;30000;15000;0.5;observado;");
  // Sales less cost: 45000 - 10000 = 35000 against 30000 - 10000 = 20000, and 15000 / 20000 =
  // 0.75.
  EXPECT_EQ(exportar("ganancia", "plato").at(1), "'=Promo;35000;20000;15000;0.75;observado;");

  l = exportar("ventas", "persona");
  ASSERT_EQ(l.size(), 3u);
  // Both May sales count here: 30000 + 8000 = 38000, and 7000 / 38000 gives 0.1842 to four
  // decimals. The sales have no person, hence "None".
  EXPECT_EQ(l[1], "None · vendido;45000.0;38000.0;7000.0;0.1842;observado;");
  EXPECT_EQ(l[2], "None · cobros;1;2;-1;-0.5;observado;");

  l = exportar("ventas", "tiempo");
  ASSERT_GE(l.size(), 3u);
  // The expected name is asked of the metric itself over A's days, so the test does not depend on
  // its wording.
  const auto semanal =
      informes::buscar_metrica("ventas-semanal")->funcion(b.ruta(), {std::nullopt, Fecha{2024, 6, 1}, Fecha{2024, 6, 30}});
  ASSERT_TRUE(semanal);
  const std::string nombre = *de(*semanal, "nombre").si_texto();
  EXPECT_TRUE(l[1].starts_with(nombre + " · vendido;")) << l[1];
  EXPECT_TRUE(l[2].starts_with(nombre + " · cobros;")) << l[2];

  // The summary's dish rows are labelled by the dish's name; the corte is
  // ignored.
  l = exportar("resumen", "plato");
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l, exportar("resumen", std::nullopt));
  // The dish's place in the summary is not fixed by this test, so any line may match.
  bool promo = false;
  for (const std::string& linea : l) promo = promo || linea.starts_with("'=Promo · vendido;");
  EXPECT_TRUE(promo);

  // The ingredients of the real-cost report, six lines each.
  l = exportar("costo", "ingrediente");
  ASSERT_EQ((l.size() - 1) % 6, 0u);
  // A file with only its header would pass the check on multiples of six, so at least one
  // ingredient is required as well.
  ASSERT_GT(l.size(), 1u);
  const char* valores[] = {"uso_teorico", "uso_real", "costo_teorico", "costo_real", "merma_declarada",
                           "diferencia_de_conteo"};
  for (size_t i = 0; i < 6; ++i)
    EXPECT_TRUE(l[1 + i].starts_with("Aceite · " + std::string(valores[i]) + ";")) << l[1 + i];
}

TEST_F(ExportarSobreLaBase, UnErrorDeLaComparacionNoDaArchivo) {
  ParametrosComparacion largo = junio_contra_mayo();
  // A now runs from January 2023 into June 2024, far beyond 366 days. The view itself exists, so
  // the failure comes from the comparison and is returned as an error, unlike an unknown view,
  // which is a value.
  largo.a.desde = {2023, 1, 1};
  const auto r = exportar_comparacion(b.ruta(), "rendimiento", "mesa", largo);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensaje, "el período no puede superar 366 días");
}

}  // namespace
}  // namespace caja::comparacion
