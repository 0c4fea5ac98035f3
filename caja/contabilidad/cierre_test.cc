/*
 * Exercises the closing of a cash shift from its small helpers up to whole closings on a seeded
 * database. The first tests call the rounding, title, reason and payment-method functions on plain
 * values. The fixture tests mostly take one path: open a shift, seed sales, movements and order
 * lines with raw SQL, close it, then compare the returned dict, the stored document and the table
 * rows. JSON is compared as exact text, so key order and the way numbers are written count as
 * behaviour. Tests that use several shifts close one before opening the next, and later
 * expectations often depend on rows seeded earlier in the same test.
 */
#include "caja/contabilidad/cierre.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "caja/contabilidad/apoyo_pruebas.h"
#include "caja/contabilidad/turnos.h"
#include "caja/db/cierres.h"
#include "caja/precalculo/trabajo.h"
#include "caja/valor_json.h"

namespace caja::contabilidad::cierre {
namespace {

using namespace apoyo;
using mesas::apoyo::clave;
using mesas::apoyo::n;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

// Turns a value into its JSON text. Comparing that text checks key order and number form too: a
// quantity of 2.0 does not match 2.
std::string j(const ValorRespuesta& v) { return valor_a_json(v); }

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, while 2.4999 stays at 2.
// The large integer pins a detour through a double: 9007199254740993 is 2^53 + 1, which a double
// cannot hold, so 9007199254740992 comes back.
TEST(MontoEntero, RedondeaDesdeElTextoDelFloat) {
  struct Caso {
    NumeroExacto numero;
    int64_t esperado;
  } casos[] = {
      {NumeroExacto::Float(2.5), 3},
      {NumeroExacto::Float(-2.5), -3},
      {NumeroExacto::Float(2.4999), 2},
      {NumeroExacto::Float(0.0), 0},
      {NumeroExacto::Float(-0.0), 0},
      {NumeroExacto::Float(1234.5), 1235},
      {NumeroExacto::Float(0.5), 1},
      {NumeroExacto::Int(9007199254740993), 9007199254740992},
      {NumeroExacto::Int(-7), -7},
  };
  for (const Caso& c : casos) {
    auto r = monto_entero(c.numero);
    ASSERT_TRUE(r) << r.error().mensaje;
    EXPECT_EQ(static_cast<int64_t>(*r), c.esperado) << py::numero_a_texto(c.numero);
  }
  // NaN and infinity have no integer form, so they must come back as an error with the message a
  // user reads, not as a cast value.
  for (double x : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    auto r = monto_entero(NumeroExacto::Float(x));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensaje,
              "Un monto del cierre de caja se sale de lo que el sistema puede representar: la suma de las ventas o los "
              "movimientos del turno da un número demasiado grande");
  }
  // A finite amount can be too large as well; here the error class is checked, since callers can
  // tell errors apart by it.
  auto grande = monto_entero(NumeroExacto::Float(1e300));
  ASSERT_FALSE(grande);
  EXPECT_EQ(grande.error().clase, nucleo::ErrorNegocio::Clase::FueraDeRango);
}

// Covers how a row from a query becomes a detail entry: it gets a title, its amount is rounded,
// and entries are then summed into one incident block.
TEST(FilasDelCierre, TituloMontoYResumen) {
  // The row carries "tipo" twice and the last value, "otro", wins, as in a Python dict. The helper
  // columns numero_cuenta and canal_del_titulo feed the title and must be gone from the result, or
  // they would reach the document.
  FilaPy mesa{{{"mesa", ValorSql::texto("12")}, {"tipo", ValorSql::texto("mesa")}, {"numero_cuenta", ValorSql::nulo()},
               {"canal_del_titulo", ValorSql::texto("Salón")}, {"tipo", ValorSql::texto("otro")}}};
  EXPECT_EQ(db::poner_titulo_a_sesion(mesa),
            (FilaPy{{{"mesa", ValorSql::texto("12")}, {"tipo", ValorSql::texto("otro")},
                     {"titulo", ValorSql::texto("Mesa 12")}}}));
  // A takeaway row has no table, so its title is the channel plus the account number: "Delivery
  // #5". With a null number the title is the channel alone, with no dangling "#".
  FilaPy llevar{{{"tipo", ValorSql::texto("llevar")}, {"numero_cuenta", ValorSql::entero(5)},
                 {"canal_del_titulo", ValorSql::texto("Delivery")}}};
  EXPECT_EQ(db::poner_titulo_a_sesion(llevar).celda("titulo"), ValorSql::texto("Delivery #5"));
  llevar.poner("numero_cuenta", ValorSql::nulo());
  EXPECT_EQ(db::poner_titulo_a_sesion(llevar).celda("titulo"), ValorSql::texto("Delivery"));

  // The rounded amount is returned twice: as item->monto for summing, and in place of the original
  // "monto" in the detail. Both must be 1501 for 1500.5, so that the printed entries add up to the
  // printed total.
  auto item = fila_con_monto_entero(FilaPy{{{"tipo", ValorSql::texto("gasto")}, {"monto", ValorSql::real(1500.5)}}});
  ASSERT_TRUE(item);
  EXPECT_EQ(static_cast<int64_t>(item->monto), 1501);
  EXPECT_EQ(j(item->detalle), R"({"tipo": "gasto", "monto": 1501})");

  // An empty list still yields the full block with zeros and an empty detail, so readers of the
  // document need no case for a missing key.
  EXPECT_EQ(j(*resumen_de_incidencia({})), R"({"cantidad": 0, "monto": 0, "detalle": []})");
  // The total is the sum of amounts already rounded: 1501 + 1501 = 3002. Rounding after summing
  // would give 3001.
  auto resumen = resumen_de_incidencia({*item, *item});
  EXPECT_EQ(j(*resumen), R"({"cantidad": 2, "monto": 3002, "detalle": [{"tipo": "gasto", "monto": 1501}, )"
                         R"({"tipo": "gasto", "monto": 1501}]})");
  // An amount that cannot be rounded fails the whole row instead of leaving a bad number in it.
  EXPECT_FALSE(fila_con_monto_entero(FilaPy{{{"monto", ValorSql::real(std::nan(""))}}}));
}

// The text after the last mark is taken and trimmed, so in "A CANCELADO: x CANCELADO:  y " the
// reason is "y". A blank remainder, a missing mark, a null or a number all give no reason rather
// than an empty string.
TEST(MotivoTrasCancelado, TomaLoQueSigueALaUltimaMarca) {
  struct Caso {
    ValorSql celda;
    std::optional<std::string> motivo;
  } casos[] = {
      {ValorSql::texto("Sin stock CANCELADO: se quemó"), "se quemó"},
      {ValorSql::texto("A CANCELADO: x CANCELADO:  y "), "y"},
      {ValorSql::texto("CANCELADO:    "), std::nullopt},
      {ValorSql::texto("CANCELADO: \t "), std::nullopt},
      {ValorSql::texto("sin marca"), std::nullopt},
      {ValorSql::nulo(), std::nullopt},
      {ValorSql::entero(3), std::nullopt},
  };
  // The cell is printed on failure because the cases carry no name of their own.
  for (const Caso& c : casos) EXPECT_EQ(motivo_tras_cancelado(c.celda), c.motivo) << py::celda_a_str(c.celda);
}

// The match is exact and case-sensitive: "Efectivo" is unknown although "efectivo" is known, and
// so is the empty string.
TEST(MetodoPago, DesconocidoEsTodoMenosLosSeis) {
  for (auto m : METODOS_CONOCIDOS) EXPECT_FALSE(metodo_pago_desconocido(m));
  for (auto m : {"tarjeta", "Efectivo", ""}) EXPECT_TRUE(metodo_pago_desconocido(m));
}

// A cash account (1) and a card account (2), a product, the cashier Ana and
// the waiters Beto and Caro; sales, payments and lines are seeded with SQL.
class Cierre : public ::testing::Test {
 protected:
  // A closing queues the summary job: it ends before the database goes.
  ~Cierre() override { precalculo::esperar_corridas(); }
  // The accounts get fixed ids because the helpers below use 1 for the drawer and 2 for cards.
  // ejecutar gives back the error text, so an empty string means success.
  void SetUp() override {
    ana = b.usuario("Ana", "cajero");
    beto = b.usuario("Beto", "mozo");
    caro = b.usuario("Caro", "mozo");
    ASSERT_EQ(b.ejecutar("INSERT INTO cuentas_financieras (id, nombre, tipo, activo) VALUES (1, 'Caja', 'efectivo', 1), "
                         "(2, 'POS', 'tarjeta', 1);"
                         "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Milanesa', 1000)"),
              "");
  }
  // Opens a shift on account 1, by Ana unless `quien` says otherwise; the role passed is "cajero"
  // in either case. A failure is recorded without stopping the test and gives -1, so later checks
  // on that id fail too.
  int64_t abrir(int64_t fondo = 1000, std::optional<int64_t> quien = std::nullopt) {
    auto id = abrir_turno(b.ruta(), 1, static_cast<double>(fondo), quien ? quien : ana, std::string("cajero"));
    EXPECT_TRUE(id) << (id ? "" : id.error().mensaje);
    return id ? *id : -1;
  }
  // A table session of the shift, responsible `mozo`; its id.
  int64_t sesion(int64_t turno, int64_t mozo, const std::string& estado = "cerrada") {
    // The table name is the number of existing sessions plus one, so the first session of a test
    // is table 1. Expected titles such as "Mesa 1" depend on that.
    EXPECT_EQ(b.ejecutar("INSERT INTO sesiones_mesa (mesa, estado, id_turno_caja, id_usuario) VALUES ('" +
                         n(b.entero("SELECT count(*) FROM sesiones_mesa") + 1) + "', '" + estado + "', " + n(turno) +
                         ", " + n(mozo) + ")"),
              "");
    return b.entero("SELECT max(id) FROM sesiones_mesa");
  }
  // A paid sale of the shift with one payment line (none when metodo is "").
  int64_t venta(int64_t turno, int64_t total, const std::string& metodo, int64_t cuenta = 1, int64_t propina = 0,
                const std::string& sesion_sql = "NULL") {
    // `sesion_sql` is pasted into the statement as it is, so a caller passes either an id or the
    // word NULL. The sale's own metodo_pago is not set here; the method goes only into the payment
    // line.
    EXPECT_EQ(b.ejecutar("INSERT INTO ventas (total, id_cuenta_destino, id_turno_caja, propina, id_sesion) VALUES (" +
                         n(total) + ", " + n(cuenta) + ", " + n(turno) + ", " + n(propina) + ", " + sesion_sql + ")"),
              "");
    const int64_t id = b.entero("SELECT max(id) FROM ventas");
    // The payment line covers the whole total on the same account and leaves the tip out. Skipping
    // it for an empty method builds a sale whose payment has to be worked out from the sale
    // itself.
    if (!metodo.empty()) {
      EXPECT_EQ(b.ejecutar("INSERT INTO pagos_venta (id_venta, id_cuenta_destino, metodo_pago, monto) VALUES (" + n(id) +
                           ", " + n(cuenta) + ", '" + metodo + "', " + n(total) + ")"),
                "");
    }
    return id;
  }
  // Writes the movement straight into the table, on the drawer's account and in Ana's name,
  // without going through the code that records movements in production.
  void movimiento(int64_t turno, const std::string& tipo, int64_t monto) {
    ASSERT_EQ(b.ejecutar("INSERT INTO movimientos_caja (id_turno_caja, id_cuenta, tipo, monto, motivo, id_usuario, "
                         "rol) VALUES (" +
                         n(turno) + ", 1, '" + tipo + "', " + n(monto) + ", 'm " + tipo + "', " + n(ana) +
                         ", 'cajero')"),
              "");
  }
  // Closes as Ana with the cashier role unless another user is given, and with no note by default.
  // The last argument names a folder inside the fixture's own one, so what the closing leaves
  // there stays with the test.
  Res<ValorRespuesta> cerrar(int64_t turno, double contado, const puro::ValorPy& nota = N,
                             std::optional<int64_t> quien = std::nullopt) {
    return cerrar_turno(b.ruta(), turno, contado, nota, quien ? quien : ana, std::string("cajero"),
                        {std::nullopt, (b.carpeta().ruta() / "trabajos").string()});
  }
  // Returns a reference into `r`, so the answer must outlive whatever is read from the document.
  const ValorRespuesta& doc(const ValorRespuesta& r) { return clave(r, "cierre"); }

  mesas::apoyo::BaseDeMesas b;
  int64_t ana = 0, beto = 0, caro = 0;
};

// The expected cash is 1000 opening + 500 cash sale + 100 in - 200 withdrawn - 50 spent - 30
// refunded = 1320. Counting 1310 is then a shortage of 10 and 1335 a surplus of 15.
TEST_F(Cierre, ArqueoConSusTresEstados) {
  struct Caso {
    double contado;
    int64_t diferencia;
    std::string estado;
    std::string ajuste;  // the account movement, "" when none
  } casos[] = {
      {1320, 0, "exacto", ""},
      {1310, -10, "faltante", "ajuste|-1000|Diferencia arqueo #"},
      {1335, 15, "sobrante", "ajuste|1500|Diferencia arqueo #"},
  };
  for (const Caso& c : casos) {
    const int64_t t = abrir();
    venta(t, 500, "efectivo", 1, 70);  // the tip never enters the drawer's count
    // Paid by card into account 2, so it must not raise the expected cash; otherwise 1320 would
    // become 2120.
    venta(t, 800, "credito", 2);
    movimiento(t, "ingreso", 100);
    movimiento(t, "retiro", 200);
    movimiento(t, "gasto", 50);
    movimiento(t, "reintegro", 30);
    // Read after the seeding and before the closing, so the later comparison measures only what
    // the closing itself does to the balance.
    const int64_t saldo = b.entero("SELECT saldo_actual FROM cuentas_financieras WHERE id = 1");
    auto r = cerrar(t, c.contado);
    ASSERT_TRUE(r) << r.error().mensaje;
    std::string primeras;
    // Collects the keys that come before the document, in their order, so the text below also pins
    // the order of the answer.
    for (const auto& e : *r->si_dict()) {
      if (e.clave == "cierre") break;
      primeras += e.clave + "=" + j(e.valor) + " ";
    }
    EXPECT_EQ(primeras, "id_turno=" + n(t) +
                            " monto_apertura=1000 ventas=500 propinas=70 ingresos=100 retiros=200 gastos=50 "
                            "reintegros=30 monto_esperado=1320 monto_real=" +
                            n(static_cast<int64_t>(c.contado)) + " diferencia=" + n(c.diferencia) + " estado=\"" +
                            c.estado + "\" ");
    // The document repeats the count in its own block; it has to agree with the outer keys and
    // shows a null note when none was given.
    EXPECT_EQ(j(clave(doc(*r), "arqueo")), R"({"esperado": 1320, "contado": )" + n(static_cast<int64_t>(c.contado)) +
                                               R"(, "diferencia": )" + n(c.diferencia) + R"(, "estado": ")" + c.estado +
                                               R"(", "nota": null})");
    // The same movements appear here under other names: "ventas" is "cobros_efectivo" and
    // "reintegros" is "reembolsos". The 70 of tips has no place in this block.
    EXPECT_EQ(j(clave(doc(*r), "movimientos_caja")),
              R"({"fondo_inicial": 1000, "cobros_efectivo": 500, "ingresos": 100, "retiros": 200, "gastos": 50, )"
              R"("reembolsos": 30, "efectivo_esperado": 1320})");
    // The shift row keeps both the expected and the counted amount, along with who closed it. In
    // SQLite a null in a || chain makes the whole text null, so this also proves that no column
    // was left empty.
    EXPECT_EQ(b.texto("SELECT estado || '|' || monto_cierre_sistema || '|' || monto_cierre_real || '|' || "
                      "id_usuario_cierra || '|' || rol_cierra || '|' || (fecha_cierre IS NOT NULL) FROM turnos_caja "
                      "WHERE id = " + n(t)),
              "cerrado|1320|" + n(static_cast<int64_t>(c.contado)) + "|" + n(ana) + "|cajero|1");
    // An exact count writes no adjustment, which the coalesce turns into an empty string.
    // Otherwise the note ends in the shift's id, which is why `n(t)` is appended to the expected
    // text.
    const std::string ajuste = b.texto(
        "SELECT coalesce((SELECT tipo || '|' || monto || '|' || nota FROM movimientos_cuenta WHERE tipo = 'ajuste' AND "
        "id_referencia = " + n(t) + "), '')");
    EXPECT_EQ(ajuste, c.ajuste.empty() ? "" : c.ajuste + n(t));
    // Account balances and movements are kept at a hundred times the shift's figures: a difference
    // of -10 moves the balance by -1000. An exact count must leave it alone.
    EXPECT_EQ(b.entero("SELECT saldo_actual FROM cuentas_financieras WHERE id = 1") - saldo, c.diferencia * 100);
  }
}

// Without payment lines the sale's total and account stand in for them, and the method counts as
// cash. Only the 700 on account 1 enters the drawer, so "ventas" is 700, but the cash entry of
// "medios" has both sales: 700 + 300 = 1000.
TEST_F(Cierre, UnaVentaSinLineasDePagoCuentaPorSuTotal) {
  const int64_t t = abrir(0);
  venta(t, 700, "", 1);  // no payment line, null method: cash into the shift's account
  venta(t, 300, "", 2);  // into another account
  venta(t, 200, "tarjeta", 2);
  auto r = cerrar(t, 700);
  ASSERT_TRUE(r) << r.error().mensaje;
  EXPECT_EQ(j(clave(*r, "ventas")), "700");
  // Known methods are listed even at zero, in a fixed order. A method outside them, here
  // "tarjeta", gets its own entry at the end instead of being added to "otro".
  EXPECT_EQ(j(clave(doc(*r), "medios")),
            R"([{"medio": "efectivo", "transacciones": 2, "total": 1000}, {"medio": "debito", "transacciones": 0, )"
            R"("total": 0}, {"medio": "credito", "transacciones": 0, "total": 0}, {"medio": "transferencia", )"
            R"("transacciones": 0, "total": 0}, {"medio": "pasarela", "transacciones": 0, "total": 0}, {"medio": )"
            R"("otro", "transacciones": 0, "total": 0}, {"medio": "tarjeta", "transacciones": 1, "total": 200}])");
}

// With no sales at all, every block must still be present with zeros, and the average ticket must
// be 0 rather than a division by zero.
TEST_F(Cierre, DocumentoDeUnTurnoVacioYSuFilaInmutable) {
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET nombre_local = 'La Esquina' WHERE id = 1"), "");
  const int64_t t = abrir(1000);
  auto r = cerrar(t, 1000, T("todo bien"));
  ASSERT_TRUE(r) << r.error().mensaje;
  const std::string guardado = b.texto("SELECT documento FROM cierres_caja WHERE id_turno_caja = " + n(t));
  EXPECT_EQ(guardado.rfind(R"({"version_formato": 1, "encabezado": {"local": )", 0), 0u) << guardado;
  // The stored text and the returned document must be identical, so what is shown right after
  // closing is what can be read later.
  EXPECT_EQ(guardado, j(doc(*r)));
  const ValorRespuesta& d = doc(*r);
  std::string claves;
  for (const auto& e : *d.si_dict()) claves += e.clave + " ";
  EXPECT_EQ(claves, "version_formato encabezado ventas medios movimientos_caja arqueo incidencias ");
  const ValorRespuesta& enc = clave(d, "encabezado");
  // Several fields are joined without separators to compare them at once. The shift number and the
  // opening amount are bare numbers; the names keep their JSON quotes.
  EXPECT_EQ(j(clave(enc, "local")) + j(clave(enc, "caja")) + j(clave(enc, "turno")) +
                j(clave(enc, "cajero_responsable")) + j(clave(enc, "fondo_inicial")) + j(clave(enc, "abrio")) +
                j(clave(enc, "cerro")),
            R"("La Esquina""Caja")" + n(t) + R"("Ana"1000{"usuario": "Ana", "rol": "cajero"})"
            R"({"usuario": "Ana", "rol": "cajero"})");
  EXPECT_EQ(j(clave(d, "ventas")),
            R"({"brutas": 0, "descuentos": 0, "anulaciones": 0, "netas": 0, "propinas": 0, "total_cobrado": 0, )"
            R"("tickets": 0, "ticket_promedio": 0, "mesas_atendidas": 0, "cuadre": {"netas": 0, "total_cobrado": 0, )"
            R"("medios": 0}})");
  const std::string vacio = R"({"cantidad": 0, "monto": 0, "detalle": []})";
  // Builds the expected block from the list of kinds, adding a comma from the second one on. The
  // order of the list is the order the document must keep.
  std::string incidencias = "{";
  for (const char* k : {"descuentos", "anulaciones", "anulaciones_fuera_de_turno", "retiros", "ingresos", "gastos",
                        "reintegros", "no_reintegrados"})
    incidencias += std::string(incidencias.size() > 1 ? ", " : "") + "\"" + k + "\": " + vacio;
  EXPECT_EQ(j(clave(d, "incidencias")), incidencias + "}");
  EXPECT_EQ(j(clave(clave(d, "arqueo"), "nota")), R"("todo bien")");
  // The database itself refuses to change a stored closing, and its message is what ejecutar
  // returns.
  EXPECT_EQ(b.ejecutar("UPDATE cierres_caja SET documento = '{}'"), "El cierre de caja guardado no se modifica");
}

// The totals come from the sold lines, while the list of discounts comes from the order lines. The
// two are seeded with different figures on purpose of the checks below, so mixing up the sources
// changes a number.
TEST_F(Cierre, VentasDescuentosYPromedio) {
  const int64_t t = abrir(0);
  const int64_t s1 = sesion(t, beto);
  const int64_t v1 = venta(t, 3, "efectivo", 1, 0, n(s1));
  const int64_t v2 = venta(t, 2, "efectivo", 1, 0, n(s1));
  // Sold lines: list 2 charged 2, list 4 charged 1 (a discount of 3), and
  // one without list price.
  ASSERT_EQ(b.ejecutar("INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
                       "costo_total_linea, precio_lista) VALUES (" + n(v1) + ", 1, 1000, 'unidad', 2, 0, 4), (" + n(v2) +
                       ", 1, 1000, 'unidad', 1, 0, NULL), (" + n(v2) + ", 1, 1000, 'unidad', 1, 0, 1)"),
            "");
  // The discounted order line of the sale, with two discounts: the latest
  // one names the user.
  const int64_t pe = b.pedido(s1);
  // Two units at a list price of 1500, tied to a sale of the shift through id_venta; without that
  // link the line would not belong to this closing.
  const int64_t l = b.linea(pe, 1, 2000, "unidad", {{"precio_lista", "1500"}, {"id_venta", n(v1)}});
  b.linea(pe, 1, 1000, "unidad", {{"id_venta", n(v1)}});  // no list price: never a discount
  ASSERT_EQ(b.ejecutar("INSERT INTO descuentos_linea (id_detalle_pedido, operacion, monto, id_usuario, motivo, fecha) VALUES (" +
                       n(l) + ", 'aplicar', 100, " + n(beto) + ", 'primero', '2025-03-01 11:00:00'), (" + n(l) +
                       ", 'modificar', 500, " + n(ana) + ", 'cliente fiel', '2025-03-01 12:00:00')"),
            "");
  auto r = cerrar(t, 5);
  ASSERT_TRUE(r) << r.error().mensaje;
  // The list prices give 4 + 1 + 1 = 6, where the line without one counts at its charged price.
  // Charged prices give 2 + 1 + 1 = 4, so discounts are 2. Payments add up to 5, hence the -1 in
  // "cuadre": 4 - 5. The average is 4 / 2 = 2; taken from the 5 collected it would round to 3.
  const ValorRespuesta& v = clave(doc(*r), "ventas");
  EXPECT_EQ(j(v),
            R"({"brutas": 6, "descuentos": 2, "anulaciones": 0, "netas": 4, "propinas": 0, "total_cobrado": 5, )"
            R"("tickets": 2, "ticket_promedio": 2, "mesas_atendidas": 1, "cuadre": {"netas": 0, "total_cobrado": -1, )"
            R"("medios": 0}})");
  // The amount is worked out from prices, (1500 - 1000) x 2 = 1000, and not from the 100 and 500
  // in the discount records. Those records only supply the user, the reason and the date.
  const ValorRespuesta& desc = clave(clave(doc(*r), "incidencias"), "descuentos");
  EXPECT_EQ(j(desc), R"({"cantidad": 1, "monto": 1000, "detalle": [{"id_detalle": )" + n(l) +
                         R"(, "producto": "Milanesa", "cantidad": 2.0, "precio_lista": 1500, "precio_cobrado": 1000, )"
                         R"("monto": 1000, "mesa": "1", "comensal": null, "usuario": "Ana", "motivo": "cliente fiel", )"
                         R"("fecha": "2025-03-01 12:00:00", "titulo": "Mesa 1"}]})");
}

// 5 / 2 = 2.5 gives 3, where rounding halves to even would give 2; 3 / 2 = 1.5 gives 2, and 10 / 3
// gives 3.
TEST_F(Cierre, PromedioRedondeaLaMitadHaciaArriba) {
  struct Caso {
    std::vector<int64_t> totales;
    int64_t promedio;
  } casos[] = {{{3, 2}, 3}, {{2, 1}, 2}, {{4, 3, 3}, 3}};
  for (const Caso& c : casos) {
    const int64_t t = abrir(0);
    int64_t suma = 0;
    for (int64_t total : c.totales) {
      const int64_t v = venta(t, total, "efectivo");
      // The average is taken over sold lines, so each sale needs one worth its total. They carry
      // no list price and therefore no discount.
      ASSERT_EQ(b.ejecutar("INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, "
                           "precio_cobrado, costo_total_linea) VALUES (" + n(v) + ", 1, 1000, 'unidad', " + n(total) +
                           ", 0)"),
                "");
      suma += total;
    }
    auto r = cerrar(t, static_cast<double>(suma));
    ASSERT_TRUE(r) << r.error().mensaje;
    EXPECT_EQ(j(clave(clave(doc(*r), "ventas"), "ticket_promedio")), n(c.promedio));
  }
}

// Line 1 cancelled in shift 1; line 2 cancelled with no shift open after
// shift 1 (so it belongs outside any shift to shift 2); line 3 cancelled
// before the shift columns existed (its session's shift); line 4 cancelled
// with no shift and no record of one, in a session of no shift (nobody's).
TEST_F(Cierre, AnulacionesDentroYFueraDelTurno) {
  // The first session belongs to this shift for now; it is moved to the second one further down.
  const int64_t t1 = abrir(0);
  const int64_t s1 = sesion(t1, beto);
  const int64_t pe = b.pedido(s1);
  ASSERT_EQ(b.ejecutar("INSERT INTO sesiones_mesa (mesa, estado) VALUES ('9', 'cerrada')"), "");
  const int64_t pe_sin_turno = b.pedido(b.entero("SELECT max(id) FROM sesiones_mesa"));
  // `turno`, `ultimo` and `notas` are SQL fragments, so "NULL" is a real null and texts bring
  // their own quotes. The lines are marked as reconciled because a pending one would block the
  // closings below. A `pedido` of 0 means the main order.
  auto cancelada = [&](const std::string& turno, const std::string& ultimo, const std::string& notas,
                       int64_t pedido = 0) {
    return b.linea(pedido ? pedido : pe, 1, 1000, "unidad",
                   {{"estado_linea", "'cancelado'"}, {"reconciliado", "1"}, {"id_turno_cancela", turno},
                    {"ultimo_turno_al_cancelar", ultimo}, {"id_usuario_cancela", n(beto)}, {"rol_cancela", "'mozo'"},
                    {"notas", notas}, {"precio_lista", "1200"}});
  };
  const int64_t l1 = cancelada(n(t1), n(t1), "'x CANCELADO: frío'");
  ASSERT_TRUE(cerrar(t1, 0));
  const int64_t t2 = abrir(0);
  // What decides is the recorded last shift, not the moment of the insert: no cancelling shift and
  // t1 as the last one seen place this line between t1 and t2.
  const int64_t l2 = cancelada("NULL", n(t1), "NULL");
  const int64_t l3 = cancelada("NULL", "NULL", "'CANCELADO: viejo'");
  cancelada("NULL", "NULL", "NULL", pe_sin_turno);
  ASSERT_EQ(b.ejecutar("UPDATE sesiones_mesa SET id_turno_caja = " + n(t2) + " WHERE id = " + n(s1)), "");
  // An approved proposal with an empty reason on line 3.
  ASSERT_EQ(b.ejecutar("INSERT INTO solicitudes_cancelacion (id_detalle, id_usuario, motivo, estado, "
                       "id_usuario_resuelve, rol) VALUES (" + n(l3) + ", " + n(caro) + ", '', 'aprobada', " + n(ana) +
                       ", 'mozo')"),
            "");
  auto s = nucleo::abrir_conexion(b.ruta());
  ASSERT_TRUE(s);
  // The three lists must hold one line each. The fourth cancellation has nothing that ties it to a
  // shift and must not turn up in any of them.
  auto dentro = anulaciones_del_turno(s->conexion, EN_EL_TURNO, t2);
  auto fuera = anulaciones_del_turno(s->conexion, FUERA_DE_TURNO, t2);
  auto del_primero = anulaciones_del_turno(s->conexion, EN_EL_TURNO, t1);
  ASSERT_TRUE(dentro && fuera && del_primero);
  ASSERT_EQ(dentro->size(), 1u);
  ASSERT_EQ(fuera->size(), 1u);
  ASSERT_EQ(del_primero->size(), 1u);
  // With no proposal, the user is the one who cancelled and the reason is taken from the notes,
  // after the mark. The amount is the list price, 1200, not what was charged.
  EXPECT_EQ(j(del_primero->at(0).detalle),
            R"({"id_detalle": )" + n(l1) + R"(, "producto": "Milanesa", "cantidad": 1.0, "precio_lista": 1200, )"
            R"("monto": 1200, "mesa": "1", "comensal": null, "fecha": null, "motivo_propuesta": null, )"
            R"("usuario": "Beto", "rol": "mozo", "aprobo": null, "titulo": "Mesa 1", "motivo": "frío", )"
            R"("por_propuesta": false})");
  // An approved proposal takes over: Caro, who asked, is the user instead of Beto, and Ana is the
  // approver. Its empty reason becomes null and does not fall back to "viejo" from the notes.
  EXPECT_EQ(j(dentro->at(0).detalle),
            R"({"id_detalle": )" + n(l3) + R"(, "producto": "Milanesa", "cantidad": 1.0, "precio_lista": 1200, )"
            R"("monto": 1200, "mesa": "1", "comensal": null, "fecha": null, "usuario": "Caro", "rol": "mozo", )"
            R"("aprobo": "Ana", "titulo": "Mesa 1", "motivo": null, "por_propuesta": true})");
  EXPECT_EQ(j(clave(fuera->at(0).detalle, "id_detalle")), n(l2));

  // In the document only the in-shift cancellation moves the figures.
  auto r = cerrar(t2, 0);
  ASSERT_TRUE(r) << r.error().mensaje;
  // Two figures joined without a separator, 1200 and 1200. If the cancellation outside the shift
  // were counted as well, both would be 2400.
  EXPECT_EQ(j(clave(clave(doc(*r), "ventas"), "anulaciones")) + j(clave(clave(doc(*r), "ventas"), "brutas")),
            "12001200");
  EXPECT_EQ(j(clave(clave(clave(doc(*r), "incidencias"), "anulaciones_fuera_de_turno"), "monto")), "1200");
}

TEST_F(Cierre, EstadisticasDeAnulacionPorUsuario) {
  const int64_t t = abrir(0);
  const int64_t pe_beto = b.pedido(sesion(t, beto));
  const int64_t pe_caro = b.pedido(sesion(t, caro));
  // Adds `cuantas` lines, of which the first `canceladas` are cancelled by `quien`. With no
  // cancellations, the user and the role are not used.
  auto lineas = [&](int64_t pedido, int cuantas, int canceladas, int64_t quien, const std::string& rol) {
    for (int i = 0; i < cuantas; ++i)
      b.linea(pedido, 1, 1000, "unidad",
              i < canceladas ? std::vector<std::pair<std::string, std::string>>{
                                   {"estado_linea", "'cancelado'"}, {"reconciliado", "1"}, {"id_turno_cancela", n(t)},
                                   {"ultimo_turno_al_cancelar", n(t)}, {"id_usuario_cancela", n(quien)},
                                   {"rol_cancela", "'" + rol + "'"}}
                             : std::vector<std::pair<std::string, std::string>>{});
  };
  lineas(pe_beto, 10, 2, beto, "mozo");  // Beto cancels 2 of his own 10
  lineas(pe_caro, 17, 3, ana, "cajero");  // the cashier cancels 3 of Caro's
  lineas(pe_caro, 3, 0, ana, "");
  auto s = nucleo::abrir_conexion(b.ruta());
  ASSERT_TRUE(s);
  auto e = estadisticas_de_anulacion(s->conexion, t);
  ASSERT_TRUE(e) << e.error().mensaje;
  // Caro appears with a rate of 0 although she cancelled nothing, because her sessions have lines
  // in the shift.
  const std::vector<EstadisticaAnulacion> esperado = {
      {ana, 3, 30, true, 0.1}, {beto, 2, 10, true, 0.2}, {caro, 0, 20, true, 0.0}};
  EXPECT_EQ(*e, esperado);

  // Beto also cancels a line of Caro's session: no rate for him.
  lineas(pe_caro, 1, 1, beto, "mozo");
  e = estadisticas_de_anulacion(s->conexion, t);
  ASSERT_TRUE(e);
  // Beto's third cancellation is outside his own 10 lines, so 3 / 10 would compare different
  // things. The count stays, but the flag is false and the rate 0. Ana's base grows to 31 with the
  // new line.
  EXPECT_EQ(e->at(1), (EstadisticaAnulacion{beto, 3, 10, false, 0.0}));
  EXPECT_EQ(e->at(0), (EstadisticaAnulacion{ana, 3, 31, true, 3.0 / 31}));
}

// Each closing here must fail, and the same shift is tried again after each one, so a rejection
// that left something half done would show up in the next step or in the final checks.
TEST_F(Cierre, RechazosQueDejanElTurnoAbierto) {
  const int64_t t = abrir(0);
  auto r = cerrar(t, 1500.5);
  EXPECT_EQ(error(r), "El monto contado (1500.5) tiene decimales: los guaraníes se escriben sin decimales");
  // A note of a type SQLite cannot bind is reported with Python's error text; only the start is
  // compared.
  r = cerrar(t, 0, puro::ValorPy::List({I(1)}));
  EXPECT_EQ(error(r).rfind("ProgrammingError: Error binding parameter: type 'list'", 0), 0u) << error(r);

  const int64_t pe = b.pedido(sesion(t, beto, "abierta"));
  // A cancelled line still to be reconciled stops the closing, and the message names its id so
  // that the cashier can find it.
  const int64_t l = b.linea(pe, 1, 1000, "unidad", {{"estado_linea", "'cancelado'"}, {"reconciliado", "0"}});
  EXPECT_EQ(error(cerrar(t, 0)), "No se puede cerrar la caja: 1 cancelación(es) sin reconciliar (líneas [" + n(l) +
                                     "]). Resolvelas desde la pantalla del cajero, en la mesa de cada una.");
  // The pending cancellation is still there, yet the decimals are reported: the counted amount is
  // checked first.
  EXPECT_EQ(error(cerrar(t, 0.5)), "El monto contado (0.5) tiene decimales: los guaraníes se escriben sin decimales");
  // Clears that obstacle so that the next closing reaches the checks on undelivered items and
  // refunds.
  ASSERT_EQ(b.ejecutar("UPDATE detalle_pedido SET reconciliado = 1"), "");

  // One undelivered item, two refunds without a stock outcome.
  const int64_t pagada = b.linea(pe, 1, 1000, "unidad", {{"estado_pago", "'pagado'"}});
  const int64_t pagada2 = b.linea(pe, 1, 1000, "unidad", {{"estado_pago", "'pagado'"}});
  // Both refunds are on the same line and still count as 2, since refunds are counted one by one.
  // Undelivered items and refunds are reported together in a single message.
  ASSERT_EQ(b.ejecutar("INSERT INTO no_entregados_item (id_detalle, cantidad_base) VALUES (" + n(pagada) +
                       ", 1000);"
                       "INSERT INTO reintegros_item (id_detalle, cantidad_base, monto, motivo, idempotency_key) "
                       "VALUES (" + n(pagada2) + ", 1000, 100, 'x', 'r1'), (" + n(pagada2) + ", 1000, 100, 'x', 'r2')"),
            "");
  EXPECT_EQ(error(cerrar(t, 0)),
            "No se puede cerrar la caja: 1 ítem(s) que cocina avisó que no se entregan, sin reintegrar ni resolver y 2 "
            "reintegro(s) sin decidir qué pasó con el insumo. Resolvelos en «Ítems no entregados», en el salón de la "
            "caja.");
  // quote() turns a null into the word NULL; without it the joined text would itself be null and
  // show nothing about the columns.
  EXPECT_EQ(b.texto("SELECT estado || '|' || quote(fecha_cierre) || '|' || quote(nota) FROM turnos_caja WHERE id = " +
                    n(t)),
            "abierto|NULL|NULL");
  EXPECT_EQ(b.entero("SELECT count(*) FROM cierres_caja"), 0);
}

// Looks at what the closing adds after the count: sessions left open, who opened the shift,
// backup, anomaly signals and invoicing.
TEST_F(Cierre, SeguimientosDelCierre) {
  const int64_t t = abrir(0, beto);  // opened by a waiter, closed by Ana
  const int64_t s = sesion(t, beto, "abierta");
  ASSERT_EQ(b.ejecutar("INSERT INTO llamados (id_sesion) VALUES (" + n(s) + ")"), "");
  // The backup is set to run on another occasion only, so the closing has to report it as
  // "apagado".
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET backup_disparadores = 'inicio' WHERE id = 1"), "");
  // The note is a number on purpose: it must be accepted, read back as 5 from the shift row and
  // stay an unquoted 5 in the document.
  auto r = cerrar(t, 0, I(5));
  ASSERT_TRUE(r) << r.error().mensaje;
  std::string claves;
  for (const auto& e : *r->si_dict()) claves += e.clave + " ";
  // The follow-ups come after "cierre", in this order; a new key has to be added here at its
  // place.
  EXPECT_EQ(claves,
            "id_turno monto_apertura ventas propinas ingresos retiros gastos reintegros monto_esperado monto_real "
            "diferencia estado cierre quedo_abierto abrio_otra_persona backup anomalia_caja anomalia_anulacion "
            "facturacion ");
  // Stops the test if the value is not a list, because the next lines dereference the pointer.
  ASSERT_NE(clave(r->si_dict() ? *r : *r, "quedo_abierto").si_lista(), nullptr);
  ASSERT_EQ(clave(*r, "quedo_abierto").si_lista()->size(), 1u);
  EXPECT_EQ(j(clave(clave(*r, "quedo_abierto").si_lista()->at(0), "id_sesion")), n(s));
  // This key tells that the opener was someone else: Beto opened the shift and Ana closed it.
  EXPECT_EQ(j(clave(clave(*r, "abrio_otra_persona"), "nombre")), R"("Beto")");
  EXPECT_EQ(j(clave(*r, "backup")), R"({"estado": "apagado"})");
  EXPECT_EQ(j(clave(*r, "anomalia_anulacion")), R"({"encolado": false})");
  EXPECT_EQ(j(clave(*r, "facturacion")),
            R"({"enviados": 0, "aprobados": 0, "rechazados": 0, "cancelados": 0, "reintentos": 0, "errores": 0, )"
            R"("pendientes": 0, "pausado": false})");
  EXPECT_EQ(b.texto("SELECT nota FROM turnos_caja WHERE id = " + n(t)), "5");
  EXPECT_EQ(j(clave(clave(doc(*r), "arqueo"), "nota")), "5");
  // A shift already closed and one that does not exist get the same answer.
  EXPECT_EQ(error(cerrar(t, 0)), "Turno inexistente o ya cerrado");
  EXPECT_EQ(error(cerrar(999, 0)), "Turno inexistente o ya cerrado");

  // Without a user: no cash signal, no closer; the invoicer on still closes.
  ASSERT_EQ(b.ejecutar("INSERT OR REPLACE INTO config_facturacion (id, biller_habilitado) VALUES (1, 1)"), "");
  const int64_t t2 = abrir(0);
  // An empty note is stored as null, just like the missing user and role; the check at the end of
  // the test reads all three.
  auto sin = cerrar_turno(b.ruta(), t2, 0, T(""), std::nullopt, std::nullopt, {});
  ASSERT_TRUE(sin) << sin.error().mensaje;
  EXPECT_EQ(clave(*sin, "anomalia_caja").tipo(), ValorRespuesta::Tipo::Null);
  // The text contains a parenthesis followed by a quote, which would end a plain raw string early;
  // hence the x in the delimiter.
  EXPECT_EQ(j(clave(*sin, "facturacion")),
            R"x({"error": "Interno(\"8a: el envío a SIFEN con el facturador encendido no está traducido\")"})x");
  EXPECT_EQ(b.texto("SELECT quote(id_usuario_cierra) || quote(rol_cierra) || quote(nota) FROM turnos_caja WHERE id = " +
                    n(t2)),
            "NULLNULLNULL");
}

// Reading gives either the document or a sentence explaining why there is none, hence the std::get
// on one type or the other.
TEST_F(Cierre, LeerCierres) {
  const int64_t t = abrir(1000);
  EXPECT_EQ(std::get<std::string>(*leer_documento_cierre(b.ruta(), t)),
            "El turno de caja #" + n(t) + " todavía no se cerró.");
  EXPECT_EQ(std::get<std::string>(*leer_documento_cierre(b.ruta(), 77)), "No existe el turno de caja #77.");
  auto r = cerrar(t, 990);
  ASSERT_TRUE(r);
  // Read back from the stored text, the document must print exactly as the one the closing
  // returned.
  auto leido = leer_documento_cierre(b.ruta(), t);
  ASSERT_TRUE(leido);
  EXPECT_EQ(j(std::get<ValorRespuesta>(*leido)), j(doc(*r)));

  // Whose closing.
  const std::string cajero = "cajero";
  // `con_usuario` tells whether `usuario` means anything. An administrator may see any closing and
  // a cashier only their own; a call with neither user nor role is let through, but a role without
  // a user is not. A shift that does not exist belongs to nobody.
  struct Caso {
    int64_t turno;
    bool con_usuario;
    int64_t usuario;
    std::optional<std::string> rol;
    bool propio;
  } casos[] = {
      {t, true, ana, cajero, true},         {t, true, caro, cajero, false},
      {t, true, caro, std::string("admin"), true}, {t, false, 0, std::nullopt, true},
      {77, true, ana, cajero, false},       {t, false, ana, cajero, false},
  };
  for (const Caso& c : casos) EXPECT_EQ(*es_turno_propio(b.ruta(), c.turno, c.con_usuario, c.usuario, c.rol), c.propio);

  // How much of it.
  const ValorRespuesta& d = std::get<ValorRespuesta>(*leido);
  // With the setting untouched, a cashier receives the whole document.
  EXPECT_EQ(j(*documento_para_quien_mira(b.ruta(), d, cajero)), j(d));
  // With the setting off, a cashier keeps the cash movements and the count, plus a mark that the
  // rest is hidden. An administrator is not affected.
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET cajero_ve_cierre = 0 WHERE id = 1"), "");
  EXPECT_EQ(j(*documento_para_quien_mira(b.ruta(), d, std::string("admin"))), j(d));
  EXPECT_EQ(j(*documento_para_quien_mira(b.ruta(), d, cajero)),
            R"({"version_formato": 1, "detalle_oculto": true, "movimientos_caja": )" + j(clave(d, "movimientos_caja")) +
                R"(, "arqueo": )" + j(clave(d, "arqueo")) + "}");
  // Must run while the setting is off and with the cashier role, the case in which the document is
  // taken apart.
  EXPECT_EQ(error(documento_para_quien_mira(b.ruta(), ValorRespuesta::lista({}), cajero)),
            "TypeError: el documento no es un dict");
  EXPECT_EQ(error(clave_del_documento(ValorRespuesta::dict({{"arqueo", ValorRespuesta::nulo()}}), "version_formato")),
            "KeyError: 'version_formato'");
  // With a repeated key the last value is returned, as a Python dict would do.
  EXPECT_EQ(j(*clave_del_documento(ValorRespuesta::dict({{"a", ValorRespuesta::entero(int64_t{1})},
                                                         {"a", ValorRespuesta::entero(int64_t{2})}}),
                                   "a")),
            "2");
  // Works on a copy, so that the original answer is still there to compare sizes: exactly one key
  // may disappear.
  ValorRespuesta::Dict respuesta = *r->si_dict();
  quitar_propinas(respuesta);
  EXPECT_EQ(std::count_if(respuesta.begin(), respuesta.end(), [](const auto& e) { return e.clave == "propinas"; }), 0);
  EXPECT_EQ(respuesta.size(), r->si_dict()->size() - 1);

  // A closed shift without its stored row; recent closings latest first.
  ASSERT_EQ(b.ejecutar("INSERT INTO turnos_caja (id_cuenta, monto_apertura, estado, fecha_cierre) VALUES (1, 0, "
                       "'cerrado', '2099-01-01 00:00:00')"),
            "");
  // This row was inserted as closed without going through the closing, so it has no document and
  // gets its own message, different from that of an open shift.
  const int64_t sin_doc = b.entero("SELECT max(id) FROM turnos_caja");
  EXPECT_EQ(std::get<std::string>(*leer_documento_cierre(b.ruta(), sin_doc)),
            "El turno de caja #" + n(sin_doc) +
                " se cerró antes de que el cierre se guardara: no hay registro para mostrar.");
  // Even an update that changes nothing is refused: the rule is on the update itself, not on the
  // new value.
  ASSERT_EQ(b.ejecutar("UPDATE cierres_caja SET documento = documento"), "El cierre de caja guardado no se modifica");
  // The inserted shift comes first because its closing date is far in the future. It has no user,
  // so both names are null, and its difference is shown as 0.
  auto lista = cierres_recientes(b.ruta(), 60);
  ASSERT_TRUE(lista);
  ASSERT_EQ(lista->si_lista()->size(), 2u);
  EXPECT_EQ(j(lista->si_lista()->at(0)), R"({"id": )" + n(sin_doc) +
                                             R"(, "fecha_apertura": )" +
                                             j(clave(lista->si_lista()->at(0), "fecha_apertura")) +
                                             R"(, "fecha_cierre": "2099-01-01 00:00:00", "caja": "Caja", "cajero": )"
                                             R"(null, "cerro": null, "nota": null, "diferencia": 0, )"
                                             R"("tiene_documento": false})");
  // The real closing: 990 counted against 1000 expected gives -10, its document exists and Ana
  // opened it.
  EXPECT_EQ(j(clave(lista->si_lista()->at(1), "diferencia")) + j(clave(lista->si_lista()->at(1), "tiene_documento")) +
                j(clave(lista->si_lista()->at(1), "cajero")),
            R"(-10true"Ana")");
  // The second argument caps the list: 1 of the 2 closings.
  EXPECT_EQ(cierres_recientes(b.ruta(), 1)->si_lista()->size(), 1u);

  // A stored text that is not JSON.
  ASSERT_EQ(b.ejecutar("DROP TRIGGER cierres_caja_no_se_reescribe; UPDATE cierres_caja SET documento = '{'"), "");
  EXPECT_EQ(error(leer_documento_cierre(b.ruta(), t)), "JSONDecodeError");
}

}  // namespace
}  // namespace caja::contabilidad::cierre
