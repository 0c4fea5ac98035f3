/*
 * Drives the charge through its three entry points against a small database and compares both the
 * returned text and the rows left behind. The fixture builds one table with pending, cancelled and
 * paid lines, and each test adjusts a plain cash request and charges it. Results and refusals are
 * flattened into one string, so that a single comparison covers the error class, the message and
 * the body. The refusal tests also compare a one-line digest of the database, which has to read
 * the same as before the charge.
 */
#include "caja/mesas/cobro.h"

#include <gtest/gtest.h>

#include "caja/mesas/apoyo_pruebas.h"
#include "caja/mesas/cuenta.h"

namespace caja::mesas::cobro {
namespace {

using namespace apoyo;
using nucleo::ErrorNegocio;
using puro::ValorPy;

ValorPy I(int64_t x) { return ValorPy::Int(puro::Entero(x)); }

// Cash account 1 with open shift 1, a debit account 2; table 5 (session 1)
// with diners 1 and 2 and diner 3 of another table. Lines, all ready and
// priced 1000 a unit: 1 (diner 1, 2 units), 2 (diner 2), 3 (no diner), 4
// (diner 1, cancelled), 5 (diner 2, already paid).
class Cobro : public ::testing::Test {
 protected:
  void SetUp() override {
    ana = b.usuario("Ana", "cajero");
    ASSERT_EQ(b.ejecutar("INSERT INTO cuentas_financieras (id, nombre, tipo, metodo_pago) VALUES (1, 'Caja', "
                         "'efectivo', NULL), (2, 'POS', 'tarjeta', 'debito');"
                         "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 1, 0);"
                         "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 1000);"
                         "INSERT INTO sesiones_mesa (id, mesa) VALUES (1, '5'), (2, '6');"
                         "INSERT INTO comensales (id, id_sesion, etiqueta) VALUES (1, 1, 'Ana'), (2, 1, 'Beto'), "
                         "(3, 2, 'Otro')"),
              "");
    const int64_t pe = b.pedido(1);
    const std::pair<std::string, std::string> listo{"estado_linea", "'terminado'"};
    l1 = b.linea(pe, 1, 2000, "unidad", {listo, {"id_comensal", "1"}});
    l2 = b.linea(pe, 1, 1000, "unidad", {listo, {"id_comensal", "2"}});
    l3 = b.linea(pe, 1, 1000, "unidad", {listo});
    // The cancelled line and then the paid one are inserted right after l3, and their ids are not
    // kept: the tests reach them as l3 + 1 and l3 + 2, so this order must stay.
    b.linea(pe, 1, 1000, "unidad", {{"estado_linea", "'cancelado'"}, {"id_comensal", "1"}});
    b.linea(pe, 1, 1000, "unidad", {listo, {"id_comensal", "2"}, {"estado_pago", "'pagado'"}});
  }
  // The smallest request that succeeds: account mode into the cash account, with no shift, tip,
  // receiver or expected amount. Each test sets just the field it is about, so a refusal can be
  // put down to that field.
  SolicitudCobro en_caja() const {
    SolicitudCobro s;
    s.modo_cuenta = true;
    s.id_cuenta_destino = 1;
    s.id_usuario_cobra = ana;
    s.rol_cobra = "cajero";
    return s;
  }
  // A refusal of class Valor is prefixed with "400 " and one of another class with "409 ", so an
  // expected string pins the class along with the message. A success gives the response body as
  // JSON.
  static std::string texto(const puro::Resultado<ResultadoCobro, ErrorNegocio>& r) {
    if (!r) return std::string(r.error().clase == ErrorNegocio::Clase::Valor ? "400 " : "409 ") + r.error().mensaje;
    return js(respuesta_cobro(*r));
  }
  // Sales, clients, paid lines and the state of session 1, joined by blanks. The untouched fixture
  // reads "0 0 1 abierta", where the 1 is the line that SetUp inserts already paid.
  std::string nada_escrito() const {
    return b.texto("SELECT (SELECT count(*) FROM ventas) || ' ' || (SELECT count(*) FROM clientes) || ' ' || (SELECT "
                   "count(*) FROM detalle_pedido WHERE estado_pago = 'pagado') || ' ' || (SELECT estado FROM "
                   "sesiones_mesa WHERE id = 1)");
  }
  BaseDeMesas b;
  int64_t ana = 0, l1 = 0, l2 = 0, l3 = 0;
};

TEST_F(Cobro, TodaLaMesaEnEfectivo) {
  SolicitudCobro s = en_caja();
  s.id_turno_caja = 1;
  s.consumo_esperado = ValorPy::Float(4000.0);
  auto r = cobro_de_sesion(b.ruta(), 1, s);
  ASSERT_TRUE(r) << r.error().mensaje;
  EXPECT_EQ(js(respuesta_cobro(*r)),
            R"({"lineas_pagadas":[)" + n(l1) + "," + n(l2) + "," + n(l3) +
                R"(],"venta":{"comision":0.0,"costo_materiales":0.0,"fecha_liquidacion":null,"id_venta":1,)"
                R"("margen_bruto":4000.0,"margen_pct":100.0,"monto_neto":4000.0,"neto_consumo":4000.0,"pagos":[{)"
                R"("comision_aplicada":0.0,"id_cuenta_destino":1,"metodo_pago":"efectivo","monto":4000,"monto_neto":)"
                R"(4000.0}],"propina":0,"total_bruto":4000}})"
                "\n");
  EXPECT_EQ(b.texto("SELECT estado || ' ' || id_usuario_cobra || ' ' || rol_cobra || ' ' || id_turno_caja || ' ' || "
                    "mesa || ' ' || id_sesion FROM ventas"),
            "pagada " + n(ana) + " cajero 1 5 1");
  EXPECT_EQ(b.entero("SELECT count(*) FROM pagos_venta"), 1);
  // Just the three pending lines point to sale 1. The cancelled line keeps its pending payment,
  // and the line paid beforehand keeps a NULL sale, so neither was swept into the charge.
  EXPECT_EQ(b.texto("SELECT group_concat(id || ':' || estado_pago || ':' || quote(id_venta), ' ') FROM detalle_pedido"),
            n(l1) + ":pagado:1 " + n(l2) + ":pagado:1 " + n(l3) + ":pagado:1 " + n(l3 + 1) + ":pendiente:NULL " +
                n(l3 + 2) + ":pagado:NULL");
  EXPECT_EQ(b.texto("SELECT estado FROM sesiones_mesa WHERE id = 1"), "cerrada");
  // The charged lines fed the cashier's discount baseline.
  EXPECT_EQ(b.texto("SELECT senal || ' ' || id_entidad FROM linea_base_anomalia LIMIT 1"), "descuento " + n(ana));
  // The session is closed by now, yet a second charge is refused for its lack of pending lines and
  // not for its state.
  EXPECT_EQ(texto(cobro_de_sesion(b.ruta(), 1, en_caja())), "400 No hay líneas pendientes para cobrar");
}

TEST_F(Cobro, UnComensalYUnGrupo) {
  // The text up to the bracket takes 19 characters, a one-digit id makes 20 and the closing "],"
  // makes 22, so the comparison holds while l1 has a single digit. The bracket right after l1
  // shows that no other line was charged.
  EXPECT_EQ(texto(cobro_de_comensal(b.ruta(), 1, 1, en_caja())).substr(0, 22), R"({"lineas_pagadas":[)" + n(l1) + "],");
  // Diner 2's line and the line without a diner are still pending, which keeps the session open.
  EXPECT_EQ(b.texto("SELECT estado FROM sesiones_mesa WHERE id = 1"), "abierta");
  // A repeated diner is refused and not merged, even though {2, 1, 2} names two distinct ones.
  // Diner 3 exists at another table and 99 does not exist at all, and both get the same answer.
  // Diner 2 is valid in both groups, but one bad member refuses the whole group.
  struct Caso {
    std::vector<int64_t> grupo;
    std::string error;
  } casos[] = {
      {{2}, "400 Para agrupar hacen falta al menos dos comensales (para uno solo, cobrale a ése)"},
      {{}, "400 Para agrupar hacen falta al menos dos comensales (para uno solo, cobrale a ése)"},
      {{2, 1, 2}, "400 Un comensal aparece dos veces en el grupo"},
      {{2, 3}, "400 Ese comensal no es de esta sesión"},
      {{2, 99}, "400 Ese comensal no es de esta sesión"},
  };
  for (const Caso& c : casos) EXPECT_EQ(texto(cobro_de_grupo(b.ruta(), 1, c.grupo, en_caja())), c.error);
  // Diner 1 is paid already: the group takes diner 2's line only, not the
  // line without a diner.
  auto r = cobro_de_grupo(b.ruta(), 1, {2, 1}, en_caja());
  ASSERT_TRUE(r) << r.error().mensaje;
  EXPECT_EQ(r->lineas_pagadas, std::vector<int64_t>{l2});
  EXPECT_EQ(b.texto("SELECT estado_pago FROM detalle_pedido WHERE id = " + n(l3)), "pendiente");
  // One sale for diner 1 and one for the group: the five refused groups recorded none.
  EXPECT_EQ(b.entero("SELECT count(*) FROM ventas"), 2);
}

TEST_F(Cobro, RechazosNoEscribenNada) {
  struct Caso {
    std::string nota;
    std::function<void(SolicitudCobro&)> cambiar;
    std::string error;
    int64_t sesion = 1;
  };
  // Each entry spoils one aspect of a request that would otherwise charge 4000. The amounts 3999
  // and 4000.5 both miss it; the second would slip through if the decimals were dropped before
  // comparing. Session 2 exists but has no lines, unlike session 99, so the two get different
  // messages.
  const std::vector<Caso> casos = {
      {"turno viejo", [](SolicitudCobro& s) { s.id_turno_caja = 7; },
       "409 La caja se cerró mientras se cobraba (turno #7), así que no se cobró nada. Abrí un turno y volvé a cobrar."},
      {"sesión", [](SolicitudCobro&) {}, "400 Sesión 99 no existe", 99},
      {"sin líneas", [](SolicitudCobro&) {}, "400 No hay líneas pendientes para cobrar", 2},
      {"consumo", [](SolicitudCobro& s) { s.consumo_esperado = I(3999); },
       "400 La cuenta cambió mientras se cobraba. Actualizá la cuenta y volvé a intentar."},
      {"consumo decimal", [](SolicitudCobro& s) { s.consumo_esperado = ValorPy::Float(4000.5); },
       "400 La cuenta cambió mientras se cobraba. Actualizá la cuenta y volvé a intentar."},
      {"consumo negativo", [](SolicitudCobro& s) { s.consumo_esperado = I(-1); },
       "400 El consumo que viste no puede ser negativo"},
      {"propina apagada", [](SolicitudCobro& s) { s.propina = 500; },
       "400 El local no tiene la propina activada: no se cobra propina (mandá 0 o no mandes propina)"},
      {"documento", [](SolicitudCobro& s) { s.receptor = ReceptorCobro{I(800), ValorPy::None(), ValorPy::Str("dni")}; },
       "400 El tipo de documento tiene que ser ruc, ci, pasaporte o consumidor_final"},
      {"pagos", [](SolicitudCobro& s) {
         // Payments mode has to be switched on for the list to count: 3000 is offered against
         // 4000, and the message states the 1000 that is short.
         s.modo_cuenta = false;
         s.pagos = ValorPy::List({ValorPy::Dict({{"id_cuenta_destino", I(2)}, {"monto", I(3000)}})});
       },
       "400 Los pagos suman Gs. 3.000 y la cuenta es Gs. 4.000: falta Gs. 1.000. No se cobró nada."},
      {"efectivo ajeno", [](SolicitudCobro& s) { s.id_cuenta_destino = 9; }, "400 Cuenta destino 9 no existe"},
  };
  // The cases share one database, because SetUp runs once per test. A case that left something
  // written would also upset the ones after it, hence the digest after each charge.
  for (const Caso& c : casos) {
    SolicitudCobro s = en_caja();
    c.cambiar(s);
    EXPECT_EQ(texto(cobro_de_sesion(b.ruta(), c.sesion, s)), c.error) << c.nota;
    EXPECT_EQ(nada_escrito(), "0 0 1 abierta") << c.nota;
  }
  // This comes last because closing the shift would make the cases above fail for another reason.
  // The request names no shift, so the message differs from the one for a stale shift.
  ASSERT_EQ(b.ejecutar("UPDATE turnos_caja SET estado = 'cerrado'"), "");
  EXPECT_EQ(texto(cobro_de_sesion(b.ruta(), 1, en_caja())),
            "409 No hay ninguna caja abierta, así que no se cobró nada: abrí el turno de caja y volvé a cobrar.");
  EXPECT_EQ(nada_escrito(), "0 0 1 abierta");
}

// A line that another charge or a cancellation took between the read and
// the guarded update (a trigger stands in for the other writer) fails the
// whole charge with the count, and nothing stays.
TEST_F(Cobro, OtroEscritorSeAdelanta) {
  struct Caso {
    std::string cambio, error;
  } casos[] = {
      {"estado_pago = 'pagado'",
       "409 Otro cobro se adelantó: 1 de 3 línea(s) ya se cobraron. Actualizá la cuenta y volvé a intentar."},
      {"estado_linea = 'cancelado'",
       "409 1 de 3 línea(s) se cancelaron mientras se cobraba. Actualizá la cuenta y volvé a intentar."},
  };
  for (const Caso& c : casos) {
    // The trigger writes the rival state to line l2, and RAISE(IGNORE) then skips the charge's own
    // update of that row while keeping the rival write. Two of the three lines are therefore
    // updated, which gives the "1 de 3" in both messages. Dropping the old trigger first lets the
    // second case install its own.
    ASSERT_EQ(b.ejecutar("DROP TRIGGER IF EXISTS otro; CREATE TRIGGER otro BEFORE UPDATE OF estado_pago ON "
                         "detalle_pedido WHEN OLD.id = " + n(l2) + " AND NEW.estado_pago = 'pagado' BEGIN UPDATE "
                         "detalle_pedido SET " + c.cambio + " WHERE id = OLD.id; SELECT RAISE(IGNORE); END"),
              "");
    EXPECT_EQ(texto(cobro_de_sesion(b.ruta(), 1, en_caja())), c.error);
    // The rival write happens inside the charge's transaction and is rolled back with it, so the
    // paid count is still 1 and the next case starts from the same rows.
    EXPECT_EQ(nada_escrito(), "0 0 1 abierta") << c.cambio;
  }
}

TEST_F(Cobro, ElReceptorEsElCliente) {
  SolicitudCobro s = en_caja();
  s.receptor = ReceptorCobro{ValorPy::Str(" 80012345 "), ValorPy::Str("ACME SA"), ValorPy::Str("ruc")};
  ASSERT_TRUE(cobro_de_comensal(b.ruta(), 1, 1, s));
  // The same document as an integer and without a name: it must find the client made from "
  // 80012345 " and leave the name ACME SA in place.
  s.receptor = ReceptorCobro{I(80012345), ValorPy::None(), ValorPy::Str("ruc")};
  ASSERT_TRUE(cobro_de_comensal(b.ruta(), 1, 2, s));
  // A new document without a name creates a client whose name is the document number itself. This
  // charge takes the one line still pending, the one without a diner.
  s.receptor = ReceptorCobro{I(4444), ValorPy::None(), ValorPy::Str("ci")};
  ASSERT_TRUE(cobro_de_sesion(b.ruta(), 1, s));
  EXPECT_EQ(b.texto("SELECT group_concat(id || ':' || tipo_documento || ':' || numero_documento || ':' || "
                    "nombre_razon_social, ' ') FROM clientes"),
            "1:ruc:80012345:ACME SA 2:ci:4444:4444");
  EXPECT_EQ(b.texto("SELECT group_concat(id_cliente, ' ') FROM ventas"), "1 1 2");
}

// The printed bill: the bill without its receivers, what the sales paid
// (tips included) and what is still to charge.
TEST_F(Cobro, LaCuentaImpresa) {
  ASSERT_EQ(b.ejecutar("UPDATE comensales SET ruc_solicitado = '800' WHERE id = 1;"
                       "UPDATE configuracion_local SET nombre_local = 'El Patio', propina_activa = 1, "
                       "taxa_servicio_porcentaje = 0.1"),
            "");
  SolicitudCobro s = en_caja();
  s.propina = 200;
  ASSERT_TRUE(cobro_de_comensal(b.ruta(), 1, 1, s));
  auto d = cuenta::documento_cuenta(b.ruta(), 1);
  ASSERT_TRUE(d) << d.error().mensaje;
  const std::string t = js(*d);
  // The tax number set on diner 1 gives this check a receiver to look for; without it, the absence
  // would prove little.
  EXPECT_EQ(t.find("receptor"), std::string::npos) << t;
  EXPECT_EQ(js(clave(*d, "ya_pagado")) + js(clave(*d, "falta")) + js(clave(*d, "etiqueta")) + js(clave(*d, "mesa")) +
                js(clave(*d, "tipo")) + js(clave(*d, "local")),
            "2200\n2200.0\n\"Mesa 5\"\n\"5\"\n\"mesa\"\n\"El Patio\"\n");
  EXPECT_EQ(js(clave(clave(*d, "cuenta"), "pendiente")), "2000.0\n");
  EXPECT_EQ(cuenta::documento_cuenta(b.ruta(), 99).error().mensaje, "Sesión 99 no existe");
}

// The user is optional, so the charge succeeds and the sale stores NULL for both user and role.
// The baseline is kept per cashier, so without one there is no entity to feed.
TEST_F(Cobro, SinUsuarioNoAlimentaLaLineaBase) {
  SolicitudCobro s = en_caja();
  s.id_usuario_cobra.reset();
  s.rol_cobra.reset();
  ASSERT_TRUE(cobro_de_sesion(b.ruta(), 1, s));
  EXPECT_EQ(b.texto("SELECT quote(id_usuario_cobra) || quote(rol_cobra) FROM ventas"), "NULLNULL");
  EXPECT_EQ(b.entero("SELECT count(*) FROM linea_base_anomalia"), 0);
}

}  // namespace
}  // namespace caja::mesas::cobro
