#include "nucleo/cubo_consulta/cubo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nucleo/cubo_consulta/ejecucion.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "pruebas/apoyo.h"

namespace nucleo::cubo_consulta {
namespace {

using puro::tiempo::Fecha;

// Success and failure become one string, so a table of cases can hold either. An answer opens with
// a brace, so the leading exclamation mark cannot be mistaken for one.
std::string mostrar(const Res<std::string>& r) {
  if (r) return *r;
  const ErrorNegocio& e = r.error();
  return "!" + std::string(nombre_clase(e.clase)) + " " + e.mensaje;
}

// The braces fill ConsultaCubo by position, so the parameters stand in the order of its fields.
// Left out, they mean no dimensions, no filters, no range and no order.
ConsultaCubo consulta(std::vector<std::string> medidas, std::optional<std::string> dimensiones = std::nullopt,
                      std::vector<FiltroCubo> filtros = {}, std::optional<RangoCubo> rango = std::nullopt,
                      std::optional<std::string> orden = std::nullopt) {
  return {std::move(medidas), std::move(dimensiones), std::move(filtros), rango, std::move(orden)};
}

// Both days are included. Giving this range also drops sale 6, which has no local date to compare.
const RangoCubo kMarzo{Fecha{2024, 3, 1}, Fecha{2024, 3, 31}};

// Every refusal comes before the database is opened: the file is never
// created.
TEST(ConsultarCubo, RechazosEnOrdenSinAbrirLaBase) {
  const pruebas::CarpetaTemporal dir;
  const std::filesystem::path ruta = dir / "pos.db";
  // The messages list the names alphabetically, not in the catalogue's order, where unidades comes
  // first.
  const std::string medidas =
      "cobros, costo, importe, importe_cobrado, kg, margen, ticket_promedio, tickets, unidades";
  const std::string dimensiones =
      "anio, canal, categoria, dia, dia_semana, hora, medio_pago, mes, mesa, mozo, plato, quien_cobro, semana, "
      "tipo_sesion, turno";
  // The two fragments start by closing a quoted name and end by opening one, so a case only adds
  // the name on either side.
  const std::string vendido = "» es de lo vendido y lo pedido es de lo cobrado (pagos). Un pago no es de un renglón: "
                              "cruzar «";
  const std::string de_pagos = "» es de los pagos y lo pedido es de lo vendido. Una venta puede cobrarse con varios "
                               "medios y no se sabe qué renglón pagó cada uno: cruzar «";
  // Many cases carry more than one fault and expect the message of the check that runs first. With
  // five dimensions, a misspelt one wins over the limit of four, and the limit wins over mixed
  // facts; an unknown filter also comes before the mix. Then follow the crossing of names,
  // dimensions before filters, and last the faults in values: a reversed range, a text of 101
  // characters and a sense of order in capitals.
  struct Caso {
    ConsultaCubo consulta;
    std::string esperado;
  } casos[] = {
      {consulta({}, "dia,dia"), "!Valor Las dimensiones: hay un nombre repetido"},
      {consulta({}, "dia"), "!Valor Pedí al menos una medida"},
      {consulta({"x"}, "y"), "!Valor La medida «x» no existe. Las que hay: " + medidas},
      {consulta({"importe"}, "dia, y"), "!Valor La dimensión «y» no existe. Las que hay: " + dimensiones},
      {consulta({"importe"}, "dia,mes,anio,hora,plato"), "!Valor Se cruzan hasta 4 dimensiones a la vez"},
      {consulta({"importe"}, "dia,mes,anio,hora,platos"),
       "!Valor La dimensión «platos» no existe. Las que hay: " + dimensiones},
      {consulta({"importe", "cobros"}, "dia,mes,anio,hora,plato"), "!Valor Se cruzan hasta 4 dimensiones a la vez"},
      {consulta({"importe", "cobros"}, "dia", {{"zona", {FiltroNulo{}}}}),
       "!Valor El filtro «zona» no existe. Las que hay: " + dimensiones},
      {consulta({"importe", "cobros", "tickets", "importe_cobrado"}, "plato"),
       "!Valor No se mezclan medidas de lo vendido (importe, tickets) con medidas de lo cobrado (cobros, "
       "importe_cobrado): una venta tiene varios renglones y puede tener varios pagos, y juntarlos repite la plata. "
       "Pedilas en dos consultas."},
      {consulta({"cobros"}, "dia,categoria", {{"plato", {FiltroNulo{}}}}),
       "!Valor «categoria" + vendido + "categoria» con los pagos inventaría un reparto. Pedí unidades, importe, costo, "
       "margen o tickets."},
      {consulta({"cobros"}, "dia", {{"plato", {FiltroNulo{}}}}),
       "!Valor «plato" + vendido + "plato» con los pagos inventaría un reparto. Pedí unidades, importe, costo, margen o "
       "tickets."},
      {consulta({"importe"}, "", {{"medio_pago", {std::string("efectivo")}}}),
       "!Valor «medio_pago" + de_pagos + "medio_pago» con lo vendido inventaría un reparto. Para el medio de pago pedí "
       "importe_cobrado o cobros."},
      {consulta({"importe"}, "dia", {{"mesa", {FiltroNulo{}}}}, RangoCubo{Fecha{2024, 3, 5}, Fecha{2024, 3, 1}}),
       "!Valor la fecha 'desde' (05/03/2024) es posterior a 'hasta' (01/03/2024)"},
      {consulta({"importe"}, "dia", {{"mesa", {std::string(101, 'x')}}}),
       "!Valor El filtro «mesa» tiene que ser un texto corto (recibido '" + std::string(101, 'x') + "')"},
      {consulta({"importe"}, "dia", {}, std::nullopt, "dia:DESC"),
       "!Valor El sentido del orden es 'asc' o 'desc' (recibido 'DESC')"},
  };
  for (const auto& c : casos) EXPECT_EQ(mostrar(consultar_cubo(ruta, c.consulta)), c.esperado);
  // One look after the loop is enough: a file created by any of the requests would still be there.
  EXPECT_FALSE(std::filesystem::exists(ruta));
}

// Four paid sales of March 2024 and two that never count: a cancelled one
// and, within a range, one without local date.
struct CuboConVentas : ::testing::Test {
  // Foreign keys are off so that a line can name product 11, which has no row; it ends up with a
  // null label and a null category. Product 10 exists but has no category. Sale 1 has no payment
  // rows, and sale 3 has two that add up to 32000, its total of 30000 plus the tip of 2000. Sale 3
  // also has the line with a NULL amount. Ids 9 and 10 tell numeric order from text order.
  void SetUp() override {
    // An empty string means that the batch ran. If it fails, the fatal assertion in SetUp keeps
    // the test body from running.
    ASSERT_EQ(base.ejecutar(R"(
PRAGMA foreign_keys = OFF;
INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES
  (3, 'Ana', 'mozo', x'00', x'00'), (4, 'Beto', 'cajero', x'00', x'00'), (10, 'Diez', 'mozo', x'00', x'00');
INSERT INTO categorias_productos (id, nombre) VALUES (1, 'Platos');
INSERT INTO productos (id, nombre_plato, precio_venta, id_categoria) VALUES
  (9, 'Milanesa', 10000, 1), (10, 'Pizza', 1, NULL);
INSERT INTO canales_venta (id, nombre) VALUES (2, 'Delivery');
INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja', 'efectivo');
INSERT INTO sesiones_mesa (id, mesa, tipo) VALUES (1, '5', 'mesa'), (2, 'L1', 'llevar');
INSERT INTO ventas (id, fecha_venta, fecha_local, total, propina, estado, id_usuario, id_usuario_cobra, id_sesion, mesa,
                    metodo_pago, id_canal) VALUES
  (1, '2024-03-03 15:30:00', '2024-03-03 12:30:00', 10000, 0, 'pagada', 3, 4, 1, '5', NULL, 1),
  (2, '2024-03-04 23:00:00', '2024-03-04 20:00:00', 1, 0, 'pagada', 10, 4, NULL, NULL, 'tarjeta', 2),
  (3, '2024-03-10 16:00:00', '2024-03-10 13:00:00', 30000, 2000, 'pagada', NULL, 4, 2, 'L1', NULL, 1),
  (4, '2024-03-31 23:59:00', '2024-03-31 20:59:00', 5, 0, 'pagada', 3, 3, 1, '5', NULL, 1),
  (5, '2024-03-05 15:00:00', '2024-03-05 12:00:00', 99999, 0, 'cancelada', 3, 4, 1, '5', NULL, 1),
  (6, '2024-03-06 15:00:00', NULL, 7, 0, 'pagada', 3, 4, 1, '5', NULL, 1);
INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, costo_total_linea,
                            importe) VALUES
  (1, 9, 1000, 'unidad', 10000, 612345, 10000),
  (2, 10, 1000, 'unidad', 1, 0, 1),
  (3, 9, 500000, 'kg', 40000, 150000, 20000),
  (3, 11, 2000, 'unidad', 5000, 100, NULL),
  (4, 10, 5000, 'unidad', 1, 0, 5),
  (5, 9, 1000, 'unidad', 99999, 0, 99999),
  (6, 10, 7000, 'unidad', 1, 0, 7);
INSERT INTO pagos_venta (id_venta, id_cuenta_destino, metodo_pago, monto) VALUES
  (2, 1, 'tarjeta', 1), (3, 1, 'efectivo', 20000), (3, 1, 'tarjeta', 12000), (4, 1, 'efectivo', 5),
  (6, 1, 'efectivo', 7);
)"),
              "");
  }
  std::string cubo(ConsultaCubo c) { return mostrar(consultar_cubo(base.ruta(), c)); }
  // GoogleTest builds a new fixture object for each test, so a table dropped in one test is still
  // there in the next.
  rutas::apoyo::BaseDePrueba base;
};

// The total is written even when no row matches: an empty sum counts as 0, but an average over no
// sales is null. The requested dimension keeps its entry in etiquetas, with an empty object.
TEST_F(CuboConVentas, SinVentasEnElRango) {
  EXPECT_EQ(cubo(consulta({"importe", "ticket_promedio"}, "plato", {}, RangoCubo{Fecha{2020, 1, 1}, Fecha{2020, 1, 31}})),
            "{\"dimensiones\":[\"plato\"],\"escalas\":{\"importe\":\"guaran\\u00edes\",\"ticket_promedio\":\"guaran\\u00edes\"},"
            "\"etiquetas\":{\"plato\":{}},\"filas\":[],\"hecho\":\"lineas\",\"medidas\":[\"importe\",\"ticket_promedio\"],"
            "\"total\":{\"importe\":0,\"ticket_promedio\":null}}\n");
}

// Sales 2 and 3 fall in the week of 2024-03-04. Sale 3 has lines of two dishes, so the tickets of
// the rows add up to 5 while the total, which counts distinct sales, is 4. The average of the
// total comes from the total sums and not from the rows: 30006 / 4 = 7501.5, rounded to 7502. The
// margen of dish 9 in that week is 20000 * 100 - 150000 = 1850000. Labels run 9, 10, 11 by number.
TEST_F(CuboConVentas, LoVendidoPorSemanaConSusEtiquetas) {
  // The week of a Sunday opens on the Monday before it. Line 3's NULL
  // amount counts for costo and not for margen.
  EXPECT_EQ(cubo(consulta({"ticket_promedio", "importe", "tickets", "margen", "costo", "unidades", "kg"},
                          "semana,plato", {}, kMarzo)),
            "{\"dimensiones\":[\"semana\",\"plato\"],\"escalas\":{\"costo\":\"cent\\u00e9simos de guaran\\u00ed\","
            "\"importe\":\"guaran\\u00edes\",\"kg\":\"miligramos (base de R1-E)\",\"margen\":\"cent\\u00e9simos de "
            "guaran\\u00ed\",\"ticket_promedio\":\"guaran\\u00edes\",\"tickets\":\"ventas\",\"unidades\":\"mil\\u00e9simas "
            "de unidad (base de R1-E)\"},\"etiquetas\":{\"plato\":{\"9\":\"Milanesa\",\"10\":\"Pizza\",\"11\":null}},"
            "\"filas\":["
            "{\"costo\":612345,\"importe\":10000,\"kg\":0,\"margen\":387655,\"plato\":9,\"semana\":\"2024-02-26\","
            "\"ticket_promedio\":10000,\"tickets\":1,\"unidades\":1000},"
            "{\"costo\":150000,\"importe\":20000,\"kg\":500000,\"margen\":1850000,\"plato\":9,\"semana\":\"2024-03-04\","
            "\"ticket_promedio\":20000,\"tickets\":1,\"unidades\":0},"
            "{\"costo\":0,\"importe\":1,\"kg\":0,\"margen\":100,\"plato\":10,\"semana\":\"2024-03-04\","
            "\"ticket_promedio\":1,\"tickets\":1,\"unidades\":1000},"
            "{\"costo\":100,\"importe\":0,\"kg\":0,\"margen\":0,\"plato\":11,\"semana\":\"2024-03-04\","
            "\"ticket_promedio\":0,\"tickets\":1,\"unidades\":2000},"
            "{\"costo\":0,\"importe\":5,\"kg\":0,\"margen\":500,\"plato\":10,\"semana\":\"2024-03-25\","
            "\"ticket_promedio\":5,\"tickets\":1,\"unidades\":5000}],"
            "\"hecho\":\"lineas\",\"medidas\":[\"ticket_promedio\",\"importe\",\"tickets\",\"margen\",\"costo\","
            "\"unidades\",\"kg\"],\"total\":{\"costo\":762445,\"importe\":30006,\"kg\":500000,\"margen\":2238255,"
            "\"ticket_promedio\":7502,\"tickets\":4,\"unidades\":9000}}\n");
}

// The rows of one request, each reduced to the values named.
std::string filas_de(const std::string& json) {
  // The 9 is the length of the opening mark searched for, and the rows end where the hecho key
  // follows. A text without that mark, such as an error, comes back whole, so a failed comparison
  // shows it.
  const std::size_t i = json.find("\"filas\":[");
  return i == std::string::npos ? json : json.substr(i + 9, json.find("],\"hecho\"") - i - 9);
}

// Without an order, rows come by their dimensions, ascending and with NULL first. In the case of
// four dimensions, sale 2 has no session and both fields are null; sale 3 has a session of another
// type, so its 'L1' is hidden and it reads 'sin mesa'; sales 1 and 4 share the last row. With
// hora:desc,dia_semana, the two sales at 20 hours are told apart by the day, Sunday being 0 and
// Monday 1.
TEST_F(CuboConVentas, FilasSegunDimensionesFiltrosYOrden) {
  // Values of one filter are alternatives and separate filters must all hold. Mozo null or 10
  // takes sales 3 and 2, 20000 + 1 = 20001. Category null with channel 1 leaves the 5 of sale 4,
  // because sale 2 is of channel 2 and the other line without category has no amount. The filter
  // text with a quote in it is compared as a value and matches no table, so the sum is 0. Cash
  // adds up to 10000 + 20000 + 5 = 30005, the 10000 being sale 1 at its total.
  struct Caso {
    ConsultaCubo consulta;
    std::string filas;
  } casos[] = {
      // 20,001 over 2 sales: an exact half rounds up.
      {consulta({"ticket_promedio"}, "semana", {{"semana", {std::string("2024-03-04")}}}, kMarzo),
       "{\"semana\":\"2024-03-04\",\"ticket_promedio\":10001}"},
      // Without a range the sale without local date counts, with NULL days.
      {consulta({"importe"}, "dia", {}, std::nullopt, "importe:desc"),
       "{\"dia\":\"2024-03-10\",\"importe\":20000},{\"dia\":\"2024-03-03\",\"importe\":10000},{\"dia\":null,"
       "\"importe\":7},{\"dia\":\"2024-03-31\",\"importe\":5},{\"dia\":\"2024-03-04\",\"importe\":1}"},
      // hasta is included whole; desde equal to hasta is one day.
      {consulta({"tickets"}, "dia", {}, RangoCubo{Fecha{2024, 3, 31}, Fecha{2024, 3, 31}}),
       "{\"dia\":\"2024-03-31\",\"tickets\":1}"},
      {consulta({"tickets"}, "dia_semana,hora", {}, kMarzo, "hora:desc,dia_semana"),
       "{\"dia_semana\":0,\"hora\":20,\"tickets\":1},{\"dia_semana\":1,\"hora\":20,\"tickets\":1},"
       "{\"dia_semana\":0,\"hora\":13,\"tickets\":1},{\"dia_semana\":0,\"hora\":12,\"tickets\":1}"},
      {consulta({"tickets"}, "mes,anio,mesa,tipo_sesion", {}, kMarzo),
       "{\"anio\":\"2024\",\"mes\":\"2024-03\",\"mesa\":null,\"tickets\":1,\"tipo_sesion\":null},"
       "{\"anio\":\"2024\",\"mes\":\"2024-03\",\"mesa\":null,\"tickets\":1,\"tipo_sesion\":\"sin mesa\"},"
       "{\"anio\":\"2024\",\"mes\":\"2024-03\",\"mesa\":\"5\",\"tickets\":2,\"tipo_sesion\":\"con mesa\"}"},
      {consulta({"importe"}, "categoria,turno", {}, kMarzo),
       "{\"categoria\":null,\"importe\":6,\"turno\":null},{\"categoria\":1,\"importe\":30000,\"turno\":null}"},
      {consulta({"importe"}, "", {{"mozo", {FiltroNulo{}, puro::Entero(10)}}}, kMarzo), "{\"importe\":20001}"},
      {consulta({"importe"}, "", {{"categoria", {FiltroNulo{}}}, {"canal", {puro::Entero(1)}}}, kMarzo),
       "{\"importe\":5}"},
      {consulta({"importe"}, "", {{"mesa", {std::string("' OR 1=1 --")}}}), "{\"importe\":0}"},
      // A sale paid in cash and by card counts under each method; one
      // without payment lines at its total (tip excluded) as cash.
      {consulta({"cobros", "importe_cobrado"}, "medio_pago", {}, kMarzo),
       "{\"cobros\":3,\"importe_cobrado\":30005,\"medio_pago\":\"efectivo\"},"
       "{\"cobros\":2,\"importe_cobrado\":12001,\"medio_pago\":\"tarjeta\"}"},
      {consulta({"cobros"}, "dia", {{"medio_pago", {std::string("tarjeta")}}}, kMarzo, "cobros:desc,dia:desc"),
       "{\"cobros\":1,\"dia\":\"2024-03-10\"},{\"cobros\":1,\"dia\":\"2024-03-04\"}"},
  };
  for (const auto& c : casos) EXPECT_EQ(filas_de(cubo(c.consulta)), c.filas) << c.filas;
}

TEST_F(CuboConVentas, EtiquetasDeUsuariosYCanales) {
  // The dimensions are asked for in another order than the labels come back in, which is by name.
  // Sale 3 has no mozo, and that null gets no label. The name of channel 1 is not among the
  // inserted rows; it comes with the new database.
  const std::string r = cubo(consulta({"cobros"}, "quien_cobro,canal,mozo", {}, kMarzo));
  EXPECT_NE(r.find("\"etiquetas\":{\"canal\":{\"1\":\"Sal\\u00f3n\",\"2\":\"Delivery\"},\"mozo\":{\"3\":\"Ana\",\"10\":"
                   "\"Diez\"},\"quien_cobro\":{\"3\":\"Ana\",\"4\":\"Beto\"}},"),
            std::string::npos)
      << r;
  // Without dimensions the one row is the total.
  const std::string sin = cubo(consulta({"importe_cobrado", "cobros"}));
  // No range is given, so sale 6 counts as well. The rows are 1, 1, 2, 1 and 1 for sales 1, 2, 3,
  // 4 and 6, and the money is 10000 + 1 + 32000 + 5 + 7 = 42013.
  EXPECT_EQ(filas_de(sin), "{\"cobros\":6,\"importe_cobrado\":42013}");
  EXPECT_NE(sin.find("\"dimensiones\":[],\"escalas\":{\"cobros\":\"l\\u00edneas de pago\",\"importe_cobrado\":"
                     "\"guaran\\u00edes\"},\"etiquetas\":{},"),
            std::string::npos)
      << sin;
  EXPECT_NE(sin.find("\"total\":{\"cobros\":6,\"importe_cobrado\":42013}}\n"), std::string::npos) << sin;
}

TEST_F(CuboConVentas, UnaFallaDeSqliteEsInterna) {
  // Grouping by channel reads v.id_canal and does not touch this table; the query for the labels
  // does, and its failure fails the whole request.
  ASSERT_EQ(base.ejecutar("DROP TABLE canales_venta"), "");
  EXPECT_EQ(cubo(consulta({"cobros"}, "canal")), "!Interno no such table: canales_venta");
  // The table is still gone, yet a request that does not ask for channel labels works. Sale 1
  // loses its local date and still counts, because without a range the date is no condition: sales
  // 1, 4 and 6 give 3.
  EXPECT_EQ(base.ejecutar("UPDATE ventas SET fecha_local = NULL WHERE id = 1"), "");
  EXPECT_EQ(cubo(consulta({"cobros"}, "mozo", {{"mozo", {puro::Entero(3)}}})),
            "{\"dimensiones\":[\"mozo\"],\"escalas\":{\"cobros\":\"l\\u00edneas de pago\"},\"etiquetas\":{\"mozo\":"
            "{\"3\":\"Ana\"}},\"filas\":[{\"cobros\":3,\"mozo\":3}],\"hecho\":\"pagos\",\"medidas\":[\"cobros\"],"
            "\"total\":{\"cobros\":3}}\n");
}

TEST(MedidasDeFila, SumasYPromedio) {
  // The cells of a case stand in this order. The average has no cell of its own and is derived
  // from these two.
  const std::vector<std::string> columnas{"tickets", "importe"};
  // The expected list holds tickets, importe and average. The average is the quotient plus one
  // half, rounded down: -6991 / 2 = -3495.5 gives -3495, and -10001 / 3 = -3333.67 gives -3334.
  // With no tickets it is null, so nothing is divided by zero, and a NULL sum reads as 0. A real
  // number is an error here, because the average needs exact operands.
  struct Caso {
    std::vector<ValorSql> celdas;
    std::string esperado;
  } casos[] = {
      {{ValorSql::entero(2), ValorSql::entero(10001)}, "[2,10001,5001]"},
      {{ValorSql::entero(3), ValorSql::entero(10000)}, "[3,10000,3333]"},
      // A half goes up whatever the sign; anything else to the nearest.
      {{ValorSql::entero(2), ValorSql::entero(-6991)}, "[2,-6991,-3495]"},
      {{ValorSql::entero(2), ValorSql::entero(-1)}, "[2,-1,0]"},
      {{ValorSql::entero(4), ValorSql::entero(-6)}, "[4,-6,-1]"},
      {{ValorSql::entero(3), ValorSql::entero(-10001)}, "[3,-10001,-3334]"},
      {{ValorSql::entero(3), ValorSql::entero(-10000)}, "[3,-10000,-3333]"},
      {{ValorSql::entero(0), ValorSql::nulo()}, "[0,0,null]"},
      {{ValorSql::nulo(), ValorSql::nulo()}, "[0,0,null]"},
      {{ValorSql::real(2.9), ValorSql::entero(5)}, "!TypeError: Fraction de Real(2.9)"},
      {{ValorSql::entero(1), ValorSql::real(-2.9)}, "!TypeError: Fraction de Real(-2.9)"},
      {{ValorSql::entero(1), ValorSql::texto("x")}, "!suma no numérica: Text(\"x\")"},
  };
  for (const auto& c : casos) {
    auto r = medidas_de_fila(columnas, {"tickets", "importe", "ticket_promedio"}, c.celdas);
    std::string s;
    if (!r) s = "!" + r.error().mensaje;
    else {
      auto t = serializar_json(ValorRespuesta::lista(*r));
      // The last character, which serializar_json adds after the closing bracket, is cut off to
      // keep the expected texts short.
      s = t ? t->substr(0, t->size() - 1) : "<no JSON>";
    }
    EXPECT_EQ(s, c.esperado);
  }
  // On its own a real sum is accepted and loses its fraction towards zero, -2.9 to -2. The result
  // is not limited to 64 bits, as 1e20 shows, while a blob is no number at all.
  struct Suma {
    ValorSql celda;
    std::string esperado;
  } sumas[] = {
      {ValorSql::real(-2.9), "-2"},
      {ValorSql::real(1e20), "100000000000000000000"},
      {ValorSql::blob({1, 2}), "!suma no numérica: Blob([1, 2])"},
  };
  for (const auto& c : sumas) {
    auto r = suma_a_entero(c.celda);
    EXPECT_EQ(r ? r->str() : "!" + r.error().mensaje, c.esperado);
  }
}

TEST(EtiquetasDeDimension, ClavesOrdenadasYElUltimoNombre) {
  // Builds rows of one column, the dimension, which is the column 0 passed to
  // etiquetas_de_dimension below.
  auto filas = [](std::vector<ValorSql> celdas) {
    std::vector<FilaPy> f;
    for (auto& c : celdas) f.push_back(FilaPy{{{"d0", std::move(c)}}});
    return f;
  };
  auto par = [](ValorSql id, ValorSql nombre) { return FilaPy{{{"id", std::move(id)}, {"nombre", std::move(nombre)}}}; };
  // Id 9 comes twice and the later name stays. The name of id 2 is an infinity, which JSON cannot
  // hold; it does harm only in the case whose rows contain that id.
  const NombresPorId nombres = nombres_por_id({par(ValorSql::entero(10), ValorSql::texto("Diez")),
                                               par(ValorSql::entero(9), ValorSql::texto("viejo")),
                                               par(ValorSql::entero(9), ValorSql::texto("Nueve ñ")),
                                               par(ValorSql::texto("b"), ValorSql::texto("Be")),
                                               par(ValorSql::entero(2), ValorSql::real(1.0 / 0.0))});
  // Repeated keys give one label, null keys give none, and a key without a name gets null.
  // Integers sort by value, -1, 9, 10, and texts by bytes, \"10\", \"B\", \"b\". Integers and
  // texts together have no common order, so that mix is an error, as is a real number used as a
  // key.
  struct Caso {
    std::vector<ValorSql> claves;
    std::string esperado;
  } casos[] = {
      {{ValorSql::entero(10), ValorSql::nulo(), ValorSql::entero(9), ValorSql::entero(10), ValorSql::entero(-1)},
       "{\"-1\":null,\"9\":\"Nueve \\u00f1\",\"10\":\"Diez\"}"},
      {{ValorSql::texto("b"), ValorSql::texto("B"), ValorSql::texto("10")}, "{\"10\":null,\"B\":null,\"b\":\"Be\"}"},
      {{}, "{}"},
      {{ValorSql::texto("9"), ValorSql::entero(9)}, "!TypeError: '<' not supported between instances of 'str' and 'int'"},
      {{ValorSql::real(9.0)}, "!clave de etiqueta no soportada: Real(9.0)"},
      {{ValorSql::entero(2)}, "!no finito"},
  };
  for (const auto& c : casos) {
    auto r = etiquetas_de_dimension(filas(c.claves), 0, nombres);
    // The exclamation mark sets errors apart from the label object, which starts with a brace.
    EXPECT_EQ(r ? *r : "!" + r.error().mensaje, c.esperado);
  }
}

}  // namespace
}  // namespace nucleo::cubo_consulta
