/*
 * Runs registrar_venta against a database file that the fixture creates and seeds for each test,
 * then compares the summary JSON and the stored rows with figures worked out by hand. Each sale
 * runs on a connection of its own, committed or rolled back before the rows are read back through
 * another connection, so the queries see just what was kept. Tests whose results depend on dates
 * pin the clock first. The last test needs no database: it covers the local date, line amount,
 * quantity and rounding helpers.
 */
#include "nucleo/inventario/ventas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/nueva.h"
#include "nucleo/cubo/derivados.h"
#include "nucleo/filas.h"
#include "nucleo/json_respuesta.h"
#include "pruebas/apoyo.h"
#include "puro/tiempo.h"

namespace nucleo::inventario {
namespace {

using puro::ValorPy;

ValorPy I(int64_t n) { return ValorPy::Int(puro::Entero(n)); }
// Both arguments are ValorPy, so that a case can pass a text, a boolean or a float where an
// integer belongs.
ValorPy pago(ValorPy cuenta, ValorPy monto) {
  return ValorPy::Dict({{"id_cuenta_destino", std::move(cuenta)}, {"monto", std::move(monto)}});
}

// Cash account 1 (the open shift's, 500 hundredths already), cash account 4
// (another drawer), a card account 2 with 3.5 % and two days to settle, an
// inactive account 3; product 15 sold by unit with no fiscal data, product
// 16 by kg with its own code.
class RegistrarVenta : public ::testing::Test {
 protected:
  // The assertions are fatal: if the schema or the seed fails, the test body does not run on a
  // half-filled database.
  void SetUp() override {
    std::filesystem::create_directories(ruta.parent_path());
    ASSERT_TRUE(base::nueva::crear_desde_contrato(ruta));
    // Comparing with "" makes a failed insert print the database's own error text. Balances are in
    // hundredths, while prices, tips and payment amounts are whole guaraníes.
    ASSERT_EQ(correr("INSERT INTO cuentas_financieras (id, nombre, tipo, metodo_pago, comision_porcentaje, "
                     "dias_liquidacion, saldo_actual, activo) VALUES (1, 'Caja', 'efectivo', NULL, NULL, NULL, 500, 1), "
                     "(2, 'POS', 'tarjeta', 'credito', 0.035, 2, 0, 1), (3, 'Vieja', 'banco', 'transferencia', NULL, "
                     "NULL, 0, 0), (4, 'Caja 2', 'efectivo', 'efectivo', NULL, NULL, 0, 1);"
                     "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 1, 0);"
                     "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por, codigo_interno) VALUES "
                     "(15, 'Milanesa', 25000, 'unidad', ''), (16, 'Helado', 1000, 'kg', 'HEL-1');"
                     "INSERT INTO sesiones_mesa (id, mesa, id_canal) VALUES (1, '5', 1);"
                     "INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (9, 'Ana', 'cajero', x'00', x'00')"),
              "");
  }
  std::string correr(const std::string& sql) {
    auto s = abrir_conexion(ruta);
    auto r = s->conexion.ejecutar_lote(sql);
    return r ? "" : r.error().texto;
  }
  // One row as text, its cells joined by "|". An error or a missing row comes back between angle
  // brackets, so it shows up in the comparison instead of stopping the test. Nullable columns are
  // wrapped in quote() by the queries, which turns NULL into a visible word.
  std::string leer(const std::string& sql) {
    auto s = abrir_conexion(ruta);
    auto f = leer_una_fila(s->conexion, sql);
    if (!f) return "<" + f.error().mensaje + ">";
    if (!*f) return "<nada>";
    std::string t;
    for (const auto& [k, v] : (*f)->entradas) t += (t.empty() ? "" : "|") + str_de_celda(v);
    return t;
  }
  // The result is dereferenced unchecked, so the unit has to be one that nueva_linea_venta
  // accepts.
  static LineaVentaNueva linea(int64_t producto, int64_t base, std::string unidad, int64_t precio,
                               std::optional<int64_t> lista = std::nullopt) {
    return *nueva_linea_venta(producto, base, unidad, precio, lista, std::nullopt, std::nullopt);
  }
  // The sale on a session of its own, committed on success; the summary as
  // JSON, or the error's text after a rollback.
  std::string registrar(PedidoVenta p) {
    auto s = abrir_conexion(ruta);
    // The result is read after the connection is closed; its ok() decides between keeping the sale
    // and undoing it.
    auto r = registrar_venta(*s, std::move(p));
    (void)cerrar_conexion(std::move(s).valor(), r.ok());
    if (!r) return "error: " + r.error().mensaje;
    return serializar_json(r->resumen).value_or("?");
  }
  // Declared before ruta because members are initialised in order and ruta is built from it.
  pruebas::CarpetaTemporal carpeta;
  std::filesystem::path ruta = carpeta / "datos" / "pos.db";
};

// 2000 base units are 2 portions, 2 x 25000 = 50000, and the 5000 tip makes the payment 55000. The
// account has no commission, so the net is 55000 as well, and taking the tip off leaves 50000 as
// neto_consumo.
TEST_F(RegistrarVenta, UnaCuentaSinComision) {
  // 02:30 is chosen to fall on the previous day in local time, three hours back, so fecha_venta
  // and fecha_local must differ in their date.
  const puro::tiempo::HoraFijaDelHilo hora({{2025, 1, 15}, 2 * 3600 + 30 * 60, 0});
  PedidoVenta p;
  p.lineas = {linea(15, 2000, "unidad", 25000)};
  p.destino.id_cuenta_destino = 1;
  p.mesa = "5";
  p.id_turno_caja = 1;
  p.id_sesion = 1;
  p.id_usuario_cobra = 9;
  p.rol_cobra = "cajero";
  p.propina = int64_t{5000};
  EXPECT_EQ(registrar(std::move(p)),
            R"({"comision":0.0,"costo_materiales":0.0,"fecha_liquidacion":null,"id_venta":1,"margen_bruto":50000.0,)"
            R"("margen_pct":100.0,"monto_neto":55000.0,"neto_consumo":50000.0,"pagos":[{"comision_aplicada":0.0,)"
            R"("id_cuenta_destino":1,"metodo_pago":"efectivo","monto":55000,"monto_neto":55000.0}],"propina":5000,)"
            R"("total_bruto":50000})"
            "\n");
  // total and propina are stored in whole guaraníes, monto_neto in hundredths: 55000 becomes
  // 5500000.
  EXPECT_EQ(leer("SELECT total, propina, id_cuenta_destino, comision_aplicada, monto_neto, metodo_pago, mesa, estado, "
                 "id_turno_caja, id_sesion, quote(id_cliente), id_usuario_cobra, rol_cobra, fecha_venta, fecha_local, "
                 "id_canal FROM ventas"),
            "50000|5000|1|0|5500000|efectivo|5|pagada|1|1|NULL|9|cajero|2025-01-15 02:30:00|2025-01-14 23:30:00|1");
  EXPECT_EQ(leer("SELECT id_venta, id_cuenta_destino, metodo_pago, monto, comision_aplicada, monto_neto, "
                 "quote(fecha_liquidacion_estimada) FROM pagos_venta"),
            "1|1|efectivo|55000|0|5500000|NULL");
  // The line carries no list price, so the charged 25000 fills both columns. The product's empty
  // own code gives way to its id, 15, and its name serves as the legal description.
  EXPECT_EQ(leer("SELECT id_producto, cantidad_base, precio_cobrado, precio_lista, costo_total_linea, importe, gravado, "
                 "iva_porcentaje, codigo_interno, descripcion_legal, unidad_medida_set, quote(notas) FROM detalle_ventas"),
            "15|2000|25000|25000|0|50000|1|10|15|Milanesa|77|NULL");
  // 500 already there plus 5500000 received, both in hundredths.
  EXPECT_EQ(leer("SELECT saldo_actual FROM cuentas_financieras WHERE id = 1"), "5500500");
  EXPECT_EQ(leer("SELECT monto, tipo, id_referencia, nota FROM movimientos_cuenta"), "5500000|venta|1|Venta #1");
  // Ordering took the stock: the sale moves none.
  EXPECT_EQ(leer("SELECT count(*) FROM movimientos_inventario"), "0");
}

// 4 portions give 100000 and the ice cream 350, so the bill is 100350. The card takes 3.5 % of its
// 100000, which is 3500, and leaves 96500; with the 350 in cash the net is 96850.
TEST_F(RegistrarVenta, PagosRepartidosConComisionYLiquidacion) {
  const puro::tiempo::HoraFijaDelHilo hora({{2025, 3, 1}, 12 * 3600, 0});
  PedidoVenta p;
  p.lineas = {linea(15, 4000, "unidad", 25000), linea(16, 350000, "kg", 1001, 1200)};
  // The second amount is a float with no fraction: it is accepted and comes back as the integer
  // 350.
  p.destino.pagos = ValorPy::List({pago(I(2), I(100000)), pago(I(1), ValorPy::Float(350.0))});
  p.id_turno_caja = 1;
  EXPECT_EQ(registrar(std::move(p)),
            R"({"comision":3500.0,"costo_materiales":0.0,"fecha_liquidacion":null,"id_venta":1,"margen_bruto":96850.0,)"
            R"("margen_pct":100.0,"monto_neto":96850.0,"neto_consumo":96850.0,"pagos":[{"comision_aplicada":3500.0,)"
            R"("id_cuenta_destino":2,"metodo_pago":"credito","monto":100000,"monto_neto":96500.0},)"
            R"({"comision_aplicada":0.0,"id_cuenta_destino":1,"metodo_pago":"efectivo","monto":350,"monto_neto":350.0}],)"
            R"("propina":0,"total_bruto":100350})"
            "\n");
  // With two payments no single account, method or date describes the sale, so those columns stay
  // NULL and only the payment rows carry them. The commission and the net are still the sums, in
  // hundredths.
  EXPECT_EQ(leer("SELECT quote(id_cuenta_destino), quote(metodo_pago), quote(fecha_liquidacion_estimada), "
                 "comision_aplicada, monto_neto FROM ventas"),
            "NULL|NULL|NULL|350000|9685000");
  // The card's two days to settle are added to the fixed hour of March 1; the cash payment has no
  // date.
  EXPECT_EQ(leer("SELECT group_concat(quote(fecha_liquidacion_estimada), ',') FROM pagos_venta"),
            "'2025-03-03 12:00:00',NULL");
  // 0.35 kg at 1001 is 350.35: the amount rounds to 350; kg with no unit code
  // is 83, the product's own code is kept, the given list price stays.
  EXPECT_EQ(leer("SELECT importe, unidad_medida_set, codigo_interno, precio_lista FROM detalle_ventas WHERE id_producto "
                 "= 16"),
            "350|83|HEL-1|1200");
  // Each account moves by the net of its own payment: 500 + 35000 for cash, 9650000 for the card.
  EXPECT_EQ(leer("SELECT group_concat(saldo_actual, ',') FROM cuentas_financieras WHERE id IN (1, 2)"), "35500,9650000");
}

// A single payment passes its method and date up to the sale row. With no lines, the whole 1000 is
// tip: the 35 of commission leaves 965, and 965 - 1000 gives a neto_consumo of -35, whose margin
// over itself is still 100 %.
TEST_F(RegistrarVenta, UnSoloPagoDaSuFechaYSinLineasMargenCero) {
  const puro::tiempo::HoraFijaDelHilo hora({{2025, 3, 1}, 12 * 3600, 0});
  PedidoVenta p;
  p.destino.pagos = ValorPy::List({pago(I(2), I(1000))});
  p.propina = int64_t{1000};
  const std::string r = registrar(std::move(p));
  EXPECT_NE(r.find(R"("fecha_liquidacion":"2025-03-03 12:00:00")"), std::string::npos) << r;
  EXPECT_NE(r.find(R"("margen_pct":100.0)"), std::string::npos) << r;  // neto_consumo -35.0, cost 0
  EXPECT_NE(r.find(R"("neto_consumo":-35.0)"), std::string::npos) << r;
  // Nothing sold and nothing tipped: neto_consumo is 0, so there is nothing to divide by and the
  // percentage is the integer 0, while the cost stays a float.
  PedidoVenta q;
  q.destino.id_cuenta_destino = 1;
  const std::string s = registrar(std::move(q));
  EXPECT_NE(s.find(R"("margen_pct":0,)"), std::string::npos) << s;
  EXPECT_NE(s.find(R"("costo_materiales":0.0)"), std::string::npos) << s;
  // The cash account is seeded with no metodo_pago, and its tipo is what gets stored as the
  // method.
  EXPECT_EQ(leer("SELECT group_concat(metodo_pago || ':' || quote(fecha_liquidacion_estimada), ',') FROM ventas"),
            "credito:'2025-03-03 12:00:00',efectivo:NULL");
}

// Each case breaks one rule on a bill of 50000 and names the exact refusal. The texts also pin the
// order of the checks: type errors win although the amounts do not add up to the bill, and -0.5 is
// refused for its sign before its fraction. An empty list counts as given, so beside an account it
// is "los dos". The repeated account's 10000 + 40000 match the bill, so only the repetition can be
// the cause.
TEST_F(RegistrarVenta, RechazosNoDejanNada) {
  struct Caso {
    std::optional<int64_t> cuenta;
    std::optional<ValorPy> pagos;
    int64_t propina;
    std::string error;
  };
  const ValorPy cinco = I(5);
  const std::vector<Caso> casos = {
      {std::nullopt, std::nullopt, 0, "Falta la cuenta destino o las líneas de pago"},
      {1, ValorPy::List({}), 0, "Mandá id_cuenta_destino o pagos, no los dos"},
      {std::nullopt, ValorPy::List({}), 0, "Los pagos tienen que ser una lista con al menos una línea"},
      {std::nullopt, ValorPy::Dict({}), 0, "Los pagos tienen que ser una lista con al menos una línea"},
      {std::nullopt, ValorPy::List({pago(I(1), I(25000)), cinco}), 0, "La línea de pago 2 no es válida (recibido 5)"},
      {std::nullopt, ValorPy::List({ValorPy::Dict({{"monto", I(1)}})}), 0,
       "La línea de pago 1 tiene que traer id_cuenta_destino y monto"},
      {std::nullopt, ValorPy::List({pago(ValorPy::Str("1"), I(1))}), 0,
       "La cuenta de la línea de pago 1 tiene que ser un número entero (recibido '1')"},
      {std::nullopt, ValorPy::List({pago(I(1), ValorPy::Bool(true))}), 0,
       "El monto de la línea de pago 1 tiene que ser un número (recibido True)"},
      {std::nullopt, ValorPy::List({pago(I(1), ValorPy::Float(1500.5))}), 0,
       "El monto de la línea de pago 1 tiene que ser en guaraníes enteros (recibido 1500.5)"},
      {std::nullopt, ValorPy::List({pago(I(1), ValorPy::Float(-0.5))}), 0,
       "El monto de la línea de pago 1 tiene que ser mayor que cero"},
      {std::nullopt, ValorPy::List({pago(I(2), I(10000)), pago(I(2), I(40000))}), 0,
       "La cuenta 2 aparece en dos líneas de pago: juntá los montos en una sola"},
      {std::nullopt, ValorPy::List({pago(I(1), I(40000))}), 0,
       "Los pagos suman Gs. 40.000 y la cuenta es Gs. 50.000: falta Gs. 10.000. No se cobró nada."},
      {std::nullopt, ValorPy::List({pago(I(1), I(60000))}), 0,
       "Los pagos suman Gs. 60.000 y la cuenta es Gs. 50.000: sobra Gs. 10.000. No se cobró nada."},
      {3, std::nullopt, 0, "La cuenta destino 3 está dada de baja: no recibe cobros"},
      {99, std::nullopt, 0, "Cuenta destino 99 no existe"},
      {4, std::nullopt, 0, "En efectivo se cobra en la cuenta de la caja abierta: Caja."},
      {1, std::nullopt, -1, "La propina tiene que ser guaraníes enteros >= 0 (recibido -1)"},
  };
  // All the cases share one database with no reset between them, so the count after the loop
  // covers every one.
  for (const Caso& c : casos) {
    PedidoVenta p;
    p.lineas = {linea(15, 2000, "unidad", 25000)};
    p.destino.id_cuenta_destino = c.cuenta;
    p.destino.pagos = c.pagos;
    // The open shift works on account 1, which is what makes cash account 4 a refusal.
    p.id_turno_caja = 1;
    p.propina = c.propina;
    EXPECT_EQ(registrar(std::move(p)), "error: " + c.error);
  }
  // Counts cannot be negative, so a sum of 0 means the four tables are empty.
  EXPECT_EQ(leer("SELECT (SELECT count(*) FROM ventas) + (SELECT count(*) FROM pagos_venta) + (SELECT count(*) FROM "
                 "detalle_ventas) + (SELECT count(*) FROM movimientos_cuenta)"),
            "0");
  // Without a shift the same cash account of another drawer is taken.
  PedidoVenta p;
  p.lineas = {linea(15, 1000, "unidad", 25000)};
  p.destino.id_cuenta_destino = 4;
  // A summary starts with "{", a refusal with "error:".
  EXPECT_EQ(registrar(std::move(p)).substr(0, 1), "{");
}

// A gravado of 0 is a real value and is kept, whereas a unit code of 0 counts as absent, like
// NULL, and is filled from the selling unit: 77 for unidad, 83 for kg. NULL in gravado and
// iva_porcentaje gives 1 and 10, and a code of 99 stays even for kg.
TEST_F(RegistrarVenta, DatosFiscales) {
  ASSERT_EQ(correr("INSERT INTO productos (id, nombre_plato, precio_venta, gravado, iva_porcentaje, unidad_medida_set) "
                   "VALUES (20, 'Agua', 1, 0, 5, 0), (21, 'Raro', 1, 'x', 10, NULL), (22, 'Kilo', 1, NULL, NULL, 99)"),
            "");
  auto s = abrir_conexion(ruta);
  struct Caso {
    int64_t producto;
    std::string unidad, esperado;
  } casos[] = {
      {20, "unidad", "20|Agua|0|5|77"},
      {20, "kg", "20|Agua|0|5|83"},
      {22, "kg", "22|Kilo|1|10|99"},
      {21, "unidad", "int() de Text(\"x\")"},
      {77, "unidad", "Producto 77 no existe"},
  };
  for (const Caso& c : casos) {
    auto d = datos_fiscales_de_linea(s->conexion, c.producto, c.unidad);
    EXPECT_EQ(d ? d->codigo_interno + "|" + d->descripcion_legal + "|" + std::to_string(d->gravado) + "|" +
                      std::to_string(d->iva_porcentaje) + "|" + std::to_string(d->unidad_medida_set)
                : d.error().mensaje,
              c.esperado);
  }
}

TEST(DerivadosDeVenta, FechaLocalEImporte) {
  // January and July both go back three hours: no summer time is applied.
  EXPECT_EQ(*cubo::fecha_local_de_venta(std::string_view("2025-01-15 02:30:00")), "2025-01-14 23:30:00");
  EXPECT_EQ(*cubo::fecha_local_de_venta(std::string_view("2025-07-15 02:30:00")), "2025-07-14 23:30:00");
  // The outer result succeeds and the optional inside is empty: an unreadable or absent date is no
  // error here.
  EXPECT_FALSE(*cubo::fecha_local_de_venta(std::string_view("ayer")));
  EXPECT_FALSE(*cubo::fecha_local_de_venta(std::nullopt));
  // 1500 base units are 1.5 portions, 1.5 x 12000 = 18000. For kg, 12500 base units are 0.0125,
  // which at 1000 gives 12.5 and rounds away from zero, to 13 or -13. An unknown unit or an
  // overflowing product gives no amount.
  EXPECT_EQ(cubo::importe_de_linea_venta(1500, "unidad", 12000), 18000);
  EXPECT_EQ(cubo::importe_de_linea_venta(12500, "kg", 1000), 13);
  EXPECT_EQ(cubo::importe_de_linea_venta(-12500, "kg", 1000), -13);
  EXPECT_EQ(cubo::importe_de_linea_venta(1000, "caja", 1000), std::nullopt);
  EXPECT_EQ(cubo::importe_de_linea_venta(INT64_MAX, "unidad", INT64_MAX), std::nullopt);
  EXPECT_EQ(nueva_linea_venta(1, 350000, "kg", 1, {}, {}, {})->cantidad, 0.35);
  EXPECT_EQ(nueva_linea_venta(1, 1500, "unidad", 1, {}, {}, {})->cantidad, 1.5);
  // Adding these doubles from left to right gives 0.6000000000000001, so the exact comparison
  // holds only because of the rounding.
  EXPECT_EQ(sumar_y_redondear({0.1, 0.2, 0.3}), 0.6);
  EXPECT_EQ(sumar_y_redondear({}), 0.0);
}

}  // namespace
}  // namespace nucleo::inventario
