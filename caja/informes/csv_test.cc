/*
 * Checks the CSV writer byte by byte: tables of hand-made rows go through escribir_csv and are
 * compared with the whole expected text. Next come the steps around it, taking the list out of a
 * metric's answer and building file names from days, and then complete exports read from a seeded
 * database. The last test runs each registered metric on one database full of formula-like names
 * and scans the files. Where a result depends on today, apoyo::mediodia() makes it 15 March 2025,
 * and its value is kept in a variable for as long as that date matters.
 */
#include "caja/informes/csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "caja/contabilidad/costos.h"
#include "caja/informes/apoyo_ingredientes.h"
#include "caja/informes/apoyo_pruebas.h"
#include "caja/informes/conteos.h"

namespace caja::informes {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using puro::tiempo::Fecha;
using V = ValorRespuesta;

// The three UTF-8 bytes of U+FEFF. Even an empty list gives a file of five bytes: this mark and
// the CR LF of an empty header.
const std::string kBom = "\xEF\xBB\xBF";

// Takes a vector of pairs rather than a map, so a row keeps the order written and can hold a key
// twice; the cases on column order and duplicate keys need both.
V fila(std::vector<std::pair<std::string, V>> pares) {
  ValorRespuesta::Dict d;
  for (auto& [k, v] : pares) d.push_back({k, std::move(v)});
  return V::dict(std::move(d));
}

// An error becomes its diagnostic text between "<" and ">", so one string comparison serves
// success and failure. The two cannot be confused, since a written file begins with the byte-order
// mark.
std::string csv(const ValorRespuesta::Lista& filas, std::span<const std::string_view> personas = {}) {
  auto r = escribir_csv(filas, personas);
  return r ? *r : "<" + nucleo::forma_diagnostica(r.error()) + ">";
}

TEST(EscribirCsv, ColumnasCeldasYComillas) {
  // Columns are gathered over all the rows before any line is written: {a, b} and {b, c} give
  // "a;b;c", the first row ends in an empty c and the second starts with an empty a. An element
  // that is not a dict adds no column but still takes a line, so a lone text gives an empty header
  // and an empty line.
  const struct {
    ValorRespuesta::Lista filas;
    std::string cuerpo;  // after the byte-order mark
  } casos[] = {
      {{fila({{"a", V::entero(1)}, {"b", V::entero(2)}}), fila({{"b", V::entero(3)}, {"c", V::entero(4)}})},
       "a;b;c\r\n1;2;\r\n;3;4\r\n"},
      {{}, "\r\n"},
      {{fila({})}, "\r\n\r\n"},
      {{fila({{"a", V::entero(1)}, {"a", V::entero(2)}})}, "a\r\n2\r\n"},  // the last entry
      {{fila({{"x", V::texto("x;y")}, {"q", V::texto("di \"hola\"")}, {"c", V::texto("a,b")}, {"n", V::texto("1\n2")},
              {"r", V::texto("1\r2")}, {"v", V::texto("")}})},
       "x;q;c;n;r;v\r\n\"x;y\";\"di \"\"hola\"\"\";a,b;\"1\n2\";\"1\r2\";\r\n"},
      {{fila({{"a;b", V::entero(1)}})}, "\"a;b\"\r\n1\r\n"},
      {{fila({{"si", V::booleano(true)}, {"no", V::booleano(false)}, {"nada", V::nulo()}})},
       "si;no;nada\r\nTrue;False;\r\n"},
      {{fila({{"f", V::calculado(150000.0)}, {"c", V::centesimos(12345)}, {"c1", V::centesimos(100)},
              {"r", V::racional(1, 3)}, {"e", V::calculado(1e16)}, {"i", V::entero(-7)},
              {"g", V::entero(puro::Entero(1) << 70)}})},
       "f;c;c1;r;e;i;g\r\n150000.0;123.45;1.0;0.3333333333333333;1e+16;-7;1180591620717411303424\r\n"},
      // An element that is not a dict: a line of empty fields.
      {{fila({{"a", V::entero(1)}, {"b", V::entero(2)}}), V::entero(5), fila({{"a", V::texto("z")}})},
       "a;b\r\n1;2\r\n;\r\nz;\r\n"},
      {{V::texto("x")}, "\r\n\r\n"},
  };
  for (const auto& c : casos) EXPECT_EQ(csv(c.filas), kBom + c.cuerpo) << c.cuerpo;
}

// Infinity can also come from a fraction: 1/0 has no finite value, and 2^1100 is beyond the
// largest double, just under 2^1024.
TEST(EscribirCsv, CeldasQueNoSeEscriben) {
  const std::string no_finito = "<Interno(\"un número no finito en el CSV\")>";
  const std::string no_plana = "<Interno(\"una celda que no es plana: ninguna fila de un informe la tiene\")>";
  const struct {
    V valor;
    std::string error;
  } casos[] = {
      {V::calculado(NAN), no_finito},
      {V::calculado(-INFINITY), no_finito},
      {V::racional(1, 0), no_finito},
      {V::racional(puro::Entero(1) << 1100, 1), no_finito},
      {V::lista({}), no_plana},
      {V::dict({}), no_plana},
  };
  // The bad cell sits in the second row, under a column the first row lacks, so good output before
  // it must not leak out: the whole result has to be the error.
  for (const auto& c : casos)
    EXPECT_EQ(csv({fila({{"a", V::entero(1)}}), fila({{"a", V::entero(2)}, {"b", c.valor}})}), c.error) << c.error;
}

// The "'" goes in before the field is quoted: "=1+1;2" becomes '=1+1;2 and then gets double quotes
// for its semicolon. The number -5 stays bare while the text "-5" is prefixed, because only Str
// cells are touched.
TEST(EscribirCsv, LosNombresDePersonasNoCorrenComoFormula) {
  const std::string_view personas[] = {"nombre"};
  const struct {
    V valor;
    std::string campo;
  } casos[] = {
      {V::texto("=1+1;2"), "\"'=1+1;2\""},
      {V::texto("=HYPERLINK(\"x\")"), "\"'=HYPERLINK(\"\"x\"\")\""},
      {V::texto("+54"), "'+54"},
      {V::texto("-5"), "'-5"},
      {V::texto("@x"), "'@x"},
      {V::texto("\tx"), "'\tx"},
      {V::texto("\rx"), "\"'\rx\""},
      {V::texto("Sin mesa"), "Sin mesa"},
      {V::texto("a=b"), "a=b"},
      {V::texto(""), ""},
      {V::entero(-5), "-5"},
      {V::calculado(-1.5), "-1.5"},
      {V::nulo(), ""},
  };
  for (const auto& c : casos) {
    // The same value also goes under "otra", which is not in the list and must come out
    // unprefixed. Its expected text is the value written alone under "x", less the mark and the 3
    // bytes of "x" CR LF; the line end comes along with it.
    EXPECT_EQ(csv({fila({{"nombre", c.valor}, {"otra", c.valor}})}, personas),
              kBom + "nombre;otra\r\n" + c.campo + ";" + csv({fila({{"x", c.valor}})}).substr(kBom.size() + 3))
        << c.campo;
  }
  // The program's own texts keep their bytes, column names too.
  EXPECT_EQ(csv({fila({{"=fila", V::texto("= Utilidad bruta (teórica)")}})}, personas),
            kBom + "=fila\r\n= Utilidad bruta (teórica)\r\n");
}

TEST(MetricaACsv, LasFilasDelResultado) {
  const ResultadoMetrica r = resultado_metrica("n", "m", {fila({{"mesa", V::texto("=1")}})}, 0, "ninguna");
  const std::string_view mesa[] = {"mesa"};
  EXPECT_EQ(*metrica_a_csv(r, mesa), kBom + "mesa\r\n'=1\r\n");
  // An answer that is not a dict, or whose "filas" is not a list, counts as having no rows instead
  // of failing.
  EXPECT_EQ(*metrica_a_csv(V::lista({}), mesa), kBom + "\r\n");
  EXPECT_EQ(*metrica_a_csv(fila({{"filas", V::texto("x")}}), mesa), kBom + "\r\n");
  // With "filas" twice the last entry wins, here the empty list, so column a does not appear.
  EXPECT_EQ(*metrica_a_csv(fila({{"filas", V::lista({fila({{"a", V::entero(1)}})})}, {"filas", V::lista({})}}), mesa),
            kBom + "\r\n");
}

TEST(FechaParaArchivo, LosDiasDelPeriodo) {
  const auto hora = apoyo::mediodia();
  // The metric's default period is 30 days with today included: 15 days from 14 to 28 February and
  // 15 in March.
  EXPECT_EQ(*fecha_para_archivo("ventas-mesa", buscar_metrica("ventas-mesa")->dias_por_defecto, {}, {}),
            "metrica-ventas-mesa_14-02-2025_15-03-2025.csv");
  EXPECT_EQ(*fecha_para_archivo("ventas-mesa", 0, {}, {}), "metrica-ventas-mesa_15-03-2025_15-03-2025.csv");
  EXPECT_EQ(*fecha_para_archivo("apuros", 30, Fecha{2025, 3, 1}, Fecha{2025, 3, 31}),
            "metrica-apuros_01-03-2025_31-03-2025.csv");
  // One date alone is ignored and the 30 days apply.
  EXPECT_EQ(*fecha_para_archivo("apuros", 30, Fecha{2025, 3, 1}, {}), "metrica-apuros_14-02-2025_15-03-2025.csv");
  // Years are padded to four digits, 987 as 0987.
  EXPECT_EQ(*fecha_para_archivo("x", 7, Fecha{987, 1, 2}, Fecha{987, 1, 3}), "metrica-x_02-01-0987_03-01-0987.csv");
  // Counting back that many days leaves the range of dates, which must come back as an error and
  // not as a wrapped date.
  EXPECT_EQ(fecha_para_archivo("x", 1000000000, {}, {}).error(), ErrorNegocio::FueraDeRango());
}

TEST(FechaDelResultado, ElDiaEnParaguay) {
  // Paraguay is at UTC-3 on these dates: 03:00:00 UTC is midnight at the start of 1 March, and
  // 02:59:59 UTC on 1 April is still 23:59:59 on 31 March.
  const V r = fila({{"desde", V::texto("2025-03-01 03:00:00")}, {"hasta", V::texto("2025-04-01 02:59:59")},
                    {"n", V::entero(1)}, {"mal", V::texto("1/3/2025")}});
  EXPECT_EQ(*fecha_del_resultado(r, "desde"), "01-03-2025");
  EXPECT_EQ(*fecha_del_resultado(r, "hasta"), "31-03-2025");
  EXPECT_EQ(*fecha_del_resultado(r, "n"), "");
  EXPECT_EQ(*fecha_del_resultado(r, "falta"), "");
  EXPECT_EQ(*fecha_del_resultado(V::lista({}), "desde"), "");
  // A missing or non-text entry gives "", but a text in another format is an error.
  EXPECT_EQ(fecha_del_resultado(r, "mal").error(),
            ErrorNegocio::Valor("time data '1/3/2025' does not match format '%Y-%m-%d %H:%M:%S'"));
}

// One ingredient and one dish sold on 10 March, both named like formulas. The members are built
// before the constructor's body runs, the clock first, so the database is created and filled under
// the fixed date.
class CostoRealCsv : public ::testing::Test {
 protected:
  CostoRealCsv() {
    // The reader succeeds with no date, so the tests do not depend on what a real one would find.
    contabilidad::costos::usar_lector_de_corte(
        [](const std::filesystem::path&) -> puro::Resultado<std::optional<Fecha>, std::string> {
          return std::optional<Fecha>();
        });
    b.sql("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base) "
          "VALUES (1, '+Harina', 'harina', 'kg', 100000, 1000000)");
    const int64_t plato = b.producto("=Pizza");
    b.sql("INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
          "costo_total_linea, importe) VALUES (" + std::to_string(b.venta("2025-03-10 15:00:00", 1000)) + ", " +
          std::to_string(plato) + ", 1000, 'unidad', 1000, 0, 1000)");
  }
  // The reader is kept outside this object; without the reset it would stay in place for later
  // tests in the same process.
  ~CostoRealCsv() override { contabilidad::costos::usar_lector_de_corte({}); }

  puro::tiempo::HoraFijaDelHilo hora = apoyo::mediodia();
  apoyo::BaseDeInformes b;
};

TEST_F(CostoRealCsv, PlatosEIngredientesConElNombreDelPeriodo) {
  const Fecha uno{2025, 3, 1}, treinta_y_uno{2025, 3, 31};
  auto platos = exportar_costo_real_csv(b.ruta(), "costo-real-platos", uno, treinta_y_uno);
  ASSERT_TRUE(platos) << platos.error();
  EXPECT_EQ(platos->nombre, "costo-real-platos_01-03-2025_01-04-2025.csv");
  // 27 is the length of the three column names with their semicolons: 12 + 6 + 9.
  EXPECT_EQ(platos->contenido.substr(0, kBom.size() + 27), kBom + "id_producto;plato;unidades;");
  EXPECT_NE(platos->contenido.find(";'=Pizza;"), std::string::npos) << platos->contenido;

  auto ingredientes = exportar_costo_real_csv(b.ruta(), "costo-real-ingredientes", uno, treinta_y_uno);
  ASSERT_TRUE(ingredientes) << ingredientes.error();
  EXPECT_EQ(ingredientes->nombre, "costo-real-ingredientes_01-03-2025_01-04-2025.csv");
  // The CR LF in front ties the match to the start of a line, so the 1 is the whole id and not the
  // tail of a longer number.
  EXPECT_NE(ingredientes->contenido.find("\r\n1;'+Harina;kg;"), std::string::npos) << ingredientes->contenido;

  // Without dates, the real cost's own period: the month under way.
  EXPECT_EQ(exportar_costo_real_csv(b.ruta(), "costo-real-platos", {}, {})->nombre,
            "costo-real-platos_01-03-2025_01-04-2025.csv");
}

TEST_F(CostoRealCsv, SusErrores) {
  EXPECT_EQ(exportar_costo_real_csv(b.ruta(), "x", {}, {}).error(), ErrorNegocio::Interno("KeyError: 'x'"));
  // A registered metric's key is refused too: this export knows just its own two lists.
  EXPECT_EQ(exportar_costo_real_csv(b.ruta(), "ventas-mesa", {}, {}).error(),
            ErrorNegocio::Interno("KeyError: 'ventas-mesa'"));
  EXPECT_EQ(exportar_costo_real_csv(b.ruta(), "costo-real-platos", Fecha{2025, 3, 2}, Fecha{2025, 3, 1}).error(),
            ErrorNegocio::Valor("la fecha 'desde' (02/03/2025) es posterior a 'hasta' (01/03/2025)"));
}

TEST(CsvDeMetricas, UnaMesaConNombreDeFormula) {
  const auto hora = apoyo::mediodia();
  apoyo::BaseDeInformes b;
  b.venta("2025-03-10 15:00:00", 1000, "pagada", b.sesion("@x"));
  const MetricaRegistrada& m = *buscar_metrica("ventas-mesa");
  const auto r = m.funcion(b.ruta(), {});
  // The metric's own answer keeps "@x" as typed; the "'" is added only on the way to CSV.
  EXPECT_EQ(apoyo::de(r), R"([{"mesa": "@x", "cobros": 1, "vendido": 1000.0}])");
  EXPECT_EQ(*metrica_a_csv(*r, m.columnas_de_personas), kBom + "mesa;cobros;vendido\r\n'@x;1;1000.0\r\n");
}

// Every name people typed (a table, a user, a dish, an ingredient, a
// supplier, a station) begins with "=": no field of any metric's file may
// begin with it, and every column the registry lists must be one its metric
// answers.
TEST(CsvDeMetricas, CadaColumnaDePersonasSaleDeSuConsulta) {
  const auto hora = apoyo::mediodia();
  apoyo::BaseDeIngredientes b;
  // From here on, the seed has to give each metric at least one row, or the loop below stops at
  // it. Dates lie a few days before the fixed today, inside the periods the metrics use by
  // default.
  const int64_t u = b.usuario("=u", "mozo");
  const int64_t p = b.producto("=p");
  const int64_t s = b.sesion("=m", "mesa", "cerrada", "2025-03-10 15:00:00", "2025-03-10 16:00:00");
  const int64_t t = b.turno("abierto", {{"fecha_apertura", "'2025-03-10 14:00:00'"}, {"id_usuario", std::to_string(u)}});
  const int64_t v = b.venta("2025-03-10 15:00:00", 1000, "pagada", s, u);
  // Ties the sale to the shift, gives it a line of the dish, and puts the dish in the station, so
  // those names can be reached through joins.
  b.sql("UPDATE ventas SET id_turno_caja = " + std::to_string(t) + " WHERE id = " + std::to_string(v) +
        "; INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
        "costo_total_linea, importe) VALUES (" + std::to_string(v) + ", " + std::to_string(p) +
        ", 1000, 'unidad', 1000, 100, 1000); UPDATE productos SET id_estacion = " +
        std::to_string(b.estacion("=e")) + " WHERE id = " + std::to_string(p));
  b.llamado(s, "atendido", "2025-03-10 15:00:00", u, "2025-03-10 15:01:00");
  const int64_t linea = b.pedido_con_linea(s, "2025-03-10 15:00:00", p,
                                           {{"estado_linea", "'terminado'"}, {"terminado_en", "'2025-03-10 15:09:00'"}});
  b.listo(linea, "entregado", "2025-03-10 15:10:00", u, "2025-03-10 15:11:00");
  b.agotado(p, linea, "2025-03-10 15:00:00");
  b.apuro(s, p, "2025-03-10 15:02:00");
  const int64_t i = b.ingrediente("=i");
  const int64_t conteo = b.conteo("aprobada", "2025-03-10 15:00:00");
  b.linea_de_conteo(conteo, i, "1", "1", std::to_string(b.movimiento(i, "ajuste", -1, "2025-03-10 15:00:00")));
  b.movimiento(i, "venta", -1000, "2025-03-10 15:00:00");
  // One purchase has a supplier and the next has none.
  b.linea_de_compra(b.compra("2025-03-09 15:00:00", 1000, b.proveedor("=v")), i);
  b.linea_de_compra(b.compra("2025-03-10 15:00:00", 1000), i);

  int probadas = 0;
  for (const MetricaRegistrada& m : metricas_registradas()) {
    const auto r = m.funcion(b.ruta(), {});
    ASSERT_TRUE(r) << m.clave << ": " << r.error();
    ++probadas;
    const auto& filas = *valor_de_clave(*r->si_dict(), "filas").si_lista();
    // Without rows the checks below would pass without having looked at anything.
    ASSERT_FALSE(filas.empty()) << m.clave;
    for (std::string_view c : m.columnas_de_personas)
      EXPECT_EQ(valor_de_clave(*filas[0].si_dict(), c).tipo(), V::Tipo::Str) << m.clave << " " << c;
    const std::string texto = *metrica_a_csv(*r, m.columnas_de_personas);
    // A field starts at the beginning of the text, after ";" or after a line feed. Separators
    // inside quoted fields count as well, which only makes the check stricter.
    for (size_t i = 0; i < texto.size(); ++i)
      if (i == 0 || texto[i - 1] == ';' || texto[i - 1] == '\n') {
        // The second comparison catches a quoted field, where the formula sign comes after the
        // opening quote.
        EXPECT_FALSE(texto.compare(i, 1, "=") == 0 || texto.compare(i, 2, "\"=") == 0) << m.clave << ": " << texto;
      }
  }
  // Shows that the loop really went through the registry; the number has to change whenever a
  // metric is added or removed.
  EXPECT_EQ(probadas, 24);
}

}  // namespace
}  // namespace caja::informes
