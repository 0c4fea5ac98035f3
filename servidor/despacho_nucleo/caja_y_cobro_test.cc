// The cash shift, the bill and charging reached through the server as the
// cash desk reaches them: the refusals in their order, each leaving the
// database as it found it, and a charge that records its sale.
#include <gtest/gtest.h>

#include "servidor/acceso_http/apoyo_pruebas.h"

namespace servidor::despacho_nucleo {
namespace {

using acceso_http::pruebas_acceso::Local;
using Respuesta = std::pair<int, std::string>;

// The text as the answers write it: every character beyond ASCII as \uXXXX.
std::string j(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      r += static_cast<char>(c);
      ++i;
      continue;
    }
    const int largo = c >= 0xE0 ? 3 : 2;
    unsigned cp = largo == 3 ? (c & 0x0F) : (c & 0x1F);
    for (int k = 1; k < largo; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", cp);
    r += buf;
    i += largo;
  }
  return r;
}

// The expected body carries no trailing newline, unlike the bodies that alertas_test.cc compares
// through pedir.
Respuesta error(std::string_view m, int estado = 400) { return {estado, "{\"error\":\"" + j(m) + "\"}"}; }

// Cash account 1, bank account 2, inactive cash account 3; two cashiers.
struct Caja {
  // Members are initialized in declaration order, so the server must stay first, and each cashier
  // must be created before the line that logs them in.
  Local l;
  std::string admin = l.primer_admin();
  std::int64_t id_caro = l.usuario("Caro", {"cajero"});
  std::int64_t id_dani = l.usuario("Dani", {"cajero"});
  std::string caro = l.entrar("Caro");
  std::string dani = l.entrar("Dani");
  Caja() {
    // Clearing the table first lets the tests rely on exactly the three accounts below and their
    // fixed ids.
    l.ejecutar("DELETE FROM cuentas_financieras");
    l.ejecutar("INSERT INTO cuentas_financieras (id, nombre, tipo, saldo_actual, saldo_pendiente, activo) VALUES (1, "
               "'Caja', 'efectivo', 150000, 50000, 1), (2, 'Banco', 'banco', 0, 0, 1), (3, 'Vieja', 'efectivo', 0, 0, 0)");
  }
  Respuesta como(const std::string& token, std::string_view metodo, std::string_view ruta, std::string cuerpo = "") {
    return l.como(token, metodo, ruta, std::move(cuerpo));
  }
  // Table 5 with diners Ana (account number 7) and Beto, and one ready line
  // each, priced 1000 a unit: Ana 2 units, Beto 1.
  std::string mesa() {
    // Quantities are stored in thousandths of a unit: cantidad_base 2000 is 2 units and 1000 is 1.
    // At 1000 a unit the session therefore owes 2000 + 1000 = 3000, the figure the charging tests
    // count on. The ids are fixed so that requests and expected answers can name them.
    l.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 1000);"
               "INSERT INTO sesiones_mesa (id, mesa) VALUES (1, '5');"
               "INSERT INTO comensales (id, id_sesion, etiqueta, numero_cuenta) VALUES (1, 1, 'Ana', 7), (2, 1, 'Beto', "
               "NULL);"
               "INSERT INTO pedidos (id, id_sesion) VALUES (1, 1);"
               "INSERT INTO detalle_pedido (id, id_pedido, id_comensal, id_producto, cantidad_base, vendido_por, "
               "precio_cobrado, estado_linea) VALUES (1, 1, 1, 1, 2000, 'unidad', 1000, 'terminado'), (2, 1, 2, 1, 1000, "
               "'unidad', 1000, 'terminado')");
    // The session's id as text, ready to be joined into a path.
    return "1";
  }
};

TEST(CajaYCobro, AbrirElTurnoYSuEstado) {
  Caja c;
  // Having no open shift is an ordinary answer, 200 with a null turno, and not an error.
  EXPECT_EQ(c.como(c.caro, "GET", "/api/turno"), (Respuesta{200, R"({"abierto":false,"turno":null})"}));
  EXPECT_EQ(c.como(c.caro, "GET", "/api/turno/movimientos"), (Respuesta{200, R"({"movimientos":[],"turno":null})"}));
  // Several bodies pin down which check speaks first. A null id_cuenta counts as present and fails
  // the integer check, whereas an absent key is reported as missing. With id_cuenta "x" and an
  // amount of -5, the complaint is about the amount, so its sign is judged before the account's
  // type. The boolean true does not pass as a number, and neither does a numeric string.
  const std::pair<std::string, std::string> malos[] = {
      {R"({"id_cuenta":1})", "Faltan id_cuenta y/o monto_apertura"},
      {R"({"monto_apertura":0})", "Faltan id_cuenta y/o monto_apertura"},
      {R"({"id_cuenta":null,"monto_apertura":0})", "La cuenta tiene que ser un número entero (recibido None)"},
      {R"({"id_cuenta":"x","monto_apertura":-5})", "El monto de apertura no puede ser negativo"},
      {R"({"id_cuenta":1,"monto_apertura":true})", "El monto de apertura tiene que ser un número (recibido True)"},
      {R"({"id_cuenta":1,"monto_apertura":"1000"})", "El monto de apertura tiene que ser un número (recibido '1000')"},
      {R"({"id_cuenta":1,"monto_apertura":10.5})",
       "El monto de apertura (10.5) tiene decimales: los guaraníes se escriben sin decimales"},
      {R"({"id_cuenta":2,"monto_apertura":0})", "Solo se arquean cuentas de efectivo"},
  };
  for (const auto& [cuerpo, mensaje] : malos)
    EXPECT_EQ(c.como(c.caro, "POST", "/api/turno/abrir", cuerpo), error(mensaje)) << cuerpo;
  // None of the refused openings may leave a row behind; the id_turno 1 expected next relies on
  // this too.
  EXPECT_EQ(c.l.uno("SELECT count(*) FROM turnos_caja"), "0");

  // Negative zero is not below zero and has no decimals, so it is accepted; the shift read back
  // further down shows it as a plain 0.
  EXPECT_EQ(c.como(c.caro, "POST", "/api/turno/abrir", R"({"id_cuenta":1,"monto_apertura":-0.0})"),
            (Respuesta{201, R"({"id_turno":1})"}));
  // The refusal holds for another cashier too: Dani cannot open a shift on the account while
  // Caro's is open.
  EXPECT_EQ(c.como(c.dani, "POST", "/api/turno/abrir", R"({"id_cuenta":1,"monto_apertura":5})"),
            error("Ya hay una caja abierta: pedile a la caja que lo cargue."));
  // The opening time comes from the clock, so it is read back from the database to build the
  // expected answer.
  const std::string fecha = c.l.uno("SELECT fecha_apertura FROM turnos_caja WHERE id = 1");
  const std::string turno = R"({"cuenta":"Caja","fecha_apertura":")" + fecha +
                            R"(","id":1,"id_cuenta":1,"id_usuario":)" + std::to_string(c.id_caro) +
                            R"(,"monto_apertura":0})";
  // Comparing the whole body also proves that the opener herself gets no abrio_otra_persona key.
  EXPECT_EQ(c.como(c.caro, "GET", "/api/turno"), (Respuesta{200, R"({"abierto":true,"turno":)" + turno + "}"}));
  // Someone else sees who opened it; a second open shift is counted.
  c.l.ejecutar("UPDATE turnos_caja SET fecha_apertura = '2025-03-01 21:07:00'");
  // Inserted directly because the route refuses account 2, which is not a cash account. It runs
  // after the UPDATE, which has no WHERE, so only Caro's shift receives the fixed date.
  c.l.ejecutar("INSERT INTO turnos_caja (id_cuenta, monto_apertura) VALUES (2, 0)");
  auto r = c.como(c.dani, "GET", "/api/turno");
  // The stored 21:07 is answered as 18:07, three hours earlier, so the hour shown is converted and
  // not copied from the column.
  EXPECT_NE(r.second.find(R"("abrio_otra_persona":{"hora":"18:07","nombre":"Caro"})"), std::string::npos) << r.second;
  EXPECT_NE(r.second.find(R"("cajas_abiertas":2)"), std::string::npos) << r.second;
  EXPECT_EQ(c.como("", "GET", "/api/turno").first, 401);
}

TEST(CajaYCobro, MovimientosDelCajon) {
  Caja c;
  const std::string cuerpo = R"({"tipo":"retiro","monto":5000,"motivo":"cambio","idempotency_key":"k1"})";
  // The same body succeeds further down with 201, so an attempt refused for lack of a shift must
  // not use up the key k1.
  EXPECT_EQ(c.como(c.caro, "POST", "/api/turno/movimientos", cuerpo),
            error("No hay caja abierta: el movimiento no se registró. Abrí un turno de caja.", 409));
  ASSERT_EQ(c.como(c.caro, "POST", "/api/turno/abrir", R"({"id_cuenta":1,"monto_apertura":100000})").first, 201);
  // The type is compared with its case: "Retiro" is not "retiro".
  EXPECT_EQ(c.como(c.caro, "POST", "/api/turno/movimientos", R"({"tipo":"Retiro","monto":5000,"motivo":"x"})"),
            error("El tipo de movimiento tiene que ser retiro, ingreso o gasto"));
  // This body also lacks monto and motivo, yet the answer names the shift, so id_turno is checked
  // before them.
  EXPECT_EQ(c.como(c.caro, "POST", "/api/turno/movimientos", R"({"id_turno":"1","tipo":"retiro"})"),
            error("El turno tiene que ser un número entero (recibido '1')"));
  // With no id_turno in the body, the movement goes to the open shift.
  auto primero = c.como(c.caro, "POST", "/api/turno/movimientos", cuerpo);
  ASSERT_EQ(primero.first, 201) << primero.second;
  EXPECT_NE(primero.second.find(R"("idempotency_key":"k1")"), std::string::npos) << primero.second;
  // An explicit null id_turno counts as leaving it out, so this is the same movement under the
  // same key. The answer is 200 instead of 201 because nothing new is created.
  auto otra = c.como(c.caro, "POST", "/api/turno/movimientos",
                     R"({"id_turno":null,"tipo":"retiro","monto":5000,"motivo":"cambio","idempotency_key":"k1"})");
  EXPECT_EQ(otra.first, 200);
  std::string repetido = primero.second;
  // The answers write their keys in alphabetical order, so "reenviado" lands just before "rol".
  // Apart from that mark, the repeat must equal the first answer byte for byte.
  repetido.insert(repetido.find(R"("rol":)"), R"("reenviado":true,)");
  EXPECT_EQ(otra.second, repetido);
  EXPECT_EQ(c.l.uno("SELECT count(*) FROM movimientos_caja"), "1");
  auto lista = c.como(c.caro, "GET", "/api/turno/movimientos");
  EXPECT_EQ(lista.first, 200);
  EXPECT_NE(lista.second.find(R"("usuario":"Caro"}],"turno":1})"), std::string::npos) << lista.second;
}

TEST(CajaYCobro, CobrarRechazosAntesDeEscribir) {
  Caja c;
  const std::string id = c.mesa();
  const std::string ruta = "/api/sesion/" + id + "/cobrar";
  // The body is otherwise enough to charge, so the missing shift alone causes this 409; the
  // remaining cases need the shift opened next.
  EXPECT_EQ(c.como(c.caro, "POST", ruta, R"({"id_cuenta_destino":1})"),
            error("No hay ninguna caja abierta, así que no se cobró nada: abrí el turno de caja y volvé a cobrar.", 409));
  ASSERT_EQ(c.como(c.caro, "POST", "/api/turno/abrir", R"({"id_cuenta":1,"monto_apertura":0})").first, 201);
  // All rows run against the same 3000 bill, which holds only if no earlier row changed it.
  // Presence counts for the first row, where a null id_cuenta_destino still clashes with pagos,
  // while a null pagos alone counts as absent. A tip of 1.0 is refused although it is whole. An
  // expected 2999 differs from 3000, so the bill is taken to have changed. Diner 5 does not exist,
  // but the size of the group and its duplicates are judged first. Payments of 2000 fall 1000
  // short.
  const std::pair<std::string, std::string> malos[] = {
      {R"({"pagos":[],"id_cuenta_destino":null})", "Mandá id_cuenta_destino o pagos, no los dos"},
      {R"({"pagos":null})", "falta id_cuenta_destino"},
      {R"({"id_cuenta_destino":null})", "La cuenta destino tiene que ser un número entero (recibido None)"},
      {R"({"id_cuenta_destino":1,"id_turno_caja":"1"})", "El turno de caja tiene que ser un número entero (recibido '1')"},
      {R"({"id_cuenta_destino":1,"propina":null})", "La propina tiene que ser un número entero (recibido None)"},
      {R"({"id_cuenta_destino":1,"propina":1.0})", "La propina tiene que ser un número entero (recibido 1.0)"},
      {R"({"id_cuenta_destino":1,"propina":-1})", "La propina no puede ser negativa"},
      {R"({"id_cuenta_destino":1,"consumo_esperado":"1000"})",
       "El consumo que viste tiene que ser un número (recibido '1000')"},
      {R"({"id_cuenta_destino":1,"consumo_esperado":true})", "El consumo que viste tiene que ser un número (recibido True)"},
      {R"({"id_cuenta_destino":1,"consumo_esperado":-5})", "El consumo que viste no puede ser negativo"},
      {R"({"id_cuenta_destino":1,"consumo_esperado":2999})",
       "La cuenta cambió mientras se cobraba. Actualizá la cuenta y volvé a intentar."},
      {R"({"id_cuenta_destino":1,"id_comensales":[5],"id_comensal":1})", "Mandá id_comensal o id_comensales, no los dos"},
      {R"({"id_cuenta_destino":1,"id_comensales":5})", "id_comensales tiene que ser una lista de comensales"},
      {R"({"id_cuenta_destino":1,"id_comensales":[5,"6"]})", "El comensal tiene que ser un número entero (recibido '6')"},
      {R"({"id_cuenta_destino":1,"id_comensales":[5]})",
       "Para agrupar hacen falta al menos dos comensales (para uno solo, cobrale a ése)"},
      {R"({"id_cuenta_destino":1,"id_comensales":[5,5]})", "Un comensal aparece dos veces en el grupo"},
      {R"({"id_cuenta_destino":1,"id_comensal":"1"})", "El comensal tiene que ser un número entero (recibido '1')"},
      {R"({"id_cuenta_destino":1,"propina":500})",
       "El local no tiene la propina activada: no se cobra propina (mandá 0 o no mandes propina)"},
      {R"({"id_cuenta_destino":3})", "La cuenta destino 3 está dada de baja: no recibe cobros"},
      {R"({"id_cuenta_destino":9})", "Cuenta destino 9 no existe"},
      {R"({"pagos":[{"id_cuenta_destino":1,"monto":2000}]})",
       "Los pagos suman Gs. 2.000 y la cuenta es Gs. 3.000: falta Gs. 1.000. No se cobró nada."},
      {R"({"id_cuenta_destino":1,"receptor":{"documento":"800","tipo_documento":"dni"}})",
       "El tipo de documento tiene que ser ruc, ci, pasaporte o consumidor_final"},
  };
  for (const auto& [cuerpo, mensaje] : malos) EXPECT_EQ(c.como(c.caro, "POST", ruta, cuerpo), error(mensaje)) << cuerpo;
  // Body checks come before the path.
  EXPECT_EQ(c.como(c.caro, "POST", "/api/sesion/99999999999999999999/cobrar", R"({"id_cuenta_destino":1,"propina":-1})"),
            error("La propina no puede ser negativa"));
  EXPECT_EQ(c.como(c.caro, "POST", "/api/sesion/99999999999999999999/cobrar", R"({"id_cuenta_destino":1})"),
            error("El identificador está fuera de rango"));
  // Only shift 1 is open, so naming shift 8 gets the answer for a shift that closed during the
  // charge, even though another one is open.
  EXPECT_EQ(c.como(c.caro, "POST", ruta, R"({"id_cuenta_destino":1,"id_turno_caja":8})"),
            error("La caja se cerró mientras se cobraba (turno #8), así que no se cobró nada. Abrí un turno y volvé a "
                  "cobrar.",
                  409));
  // One string gathers sales, paid lines and session state, so a single comparison shows that none
  // of the refusals above wrote a sale, paid a line or closed the table.
  EXPECT_EQ(c.l.uno("SELECT (SELECT count(*) FROM ventas) || ' ' || (SELECT count(*) FROM detalle_pedido WHERE "
                    "estado_pago = 'pagado') || ' ' || (SELECT estado FROM sesiones_mesa)"),
            "0 0 abierta");
  const std::string mozo = [&] {
    c.l.usuario("Mozo", {"mozo"});
    return c.l.entrar("Mozo");
  }();
  // Shift, table and body would all allow the charge here, which leaves the mozo role as the only
  // reason for the 403.
  EXPECT_EQ(c.como(mozo, "POST", ruta, R"({"id_cuenta_destino":1})"), error("requiere rol: cajero, admin", 403));
}

TEST(CajaYCobro, CobrarEnEfectivoYLaCuenta) {
  Caja c;
  const std::string id = c.mesa();
  ASSERT_EQ(c.como(c.caro, "POST", "/api/turno/abrir", R"({"id_cuenta":1,"monto_apertura":0})").first, 201);

  // The bill, by session and by account number.
  auto cuenta = c.como(c.caro, "GET", "/api/sesion/" + id + "/cuenta");
  ASSERT_EQ(cuenta.first, 200) << cuenta.second;
  // Ana's 2 units and Beto's 1, at 1000 each, make the 3000 pending.
  EXPECT_NE(cuenta.second.find(R"("pendiente":3000.0)"), std::string::npos) << cuenta.second;
  auto por_numero = c.como(c.caro, "GET", "/api/cuenta/7");
  ASSERT_EQ(por_numero.first, 200);
  // The whole session's bill with the two keys added at its top level.
  EXPECT_EQ(por_numero.second.size(), cuenta.second.size() + std::string(R"(,"id_comensal":1,"numero_cuenta":7)").size());
  // Alphabetical order places the two added keys apart, id_comensal after id_canal and
  // numero_cuenta after moneda. That is why the check above compares lengths and this one looks at
  // their surroundings, instead of appending them to the first bill. Number 7 belongs to Ana, yet
  // the answer covers the whole table.
  EXPECT_NE(por_numero.second.find(R"("id_canal":1,"id_comensal":1,"id_sesion":1,"moneda":"PYG","numero_cuenta":7,)"),
            std::string::npos)
      << por_numero.second;
  EXPECT_EQ(c.como(c.caro, "GET", "/api/cuenta/8"), error("Número de cuenta no encontrado entre las cuentas abiertas", 404));
  auto impresa = c.como(c.caro, "POST", "/api/sesion/" + id + "/imprimir-cuenta");
  EXPECT_EQ(impresa.first, 200);
  // 89 is the exact length of the expected prefix, so a change to the text needs a change to the
  // number. An unconfigured printer does not fail the request; it is reported inside a 200.
  EXPECT_EQ(impresa.second.substr(0, 89),
            R"({"impresion":{"estado":null,"impreso":false,"motivo":"impresora no configurada","ticket":)");
  // An unknown session is a 400 here, whereas an unknown account number is a 404.
  EXPECT_EQ(c.como(c.caro, "POST", "/api/sesion/99/imprimir-cuenta"), error("Sesión 99 no existe"));

  // Every optional guard is given a value that agrees with the state: shift 1 is open, 3000 is the
  // bill, and a tip of 0 is allowed although tips are off. The document is sent as a JSON number,
  // without a type or a name.
  auto r = c.como(c.caro, "POST", "/api/sesion/" + id + "/cobrar",
                  R"({"id_cuenta_destino":1,"id_turno_caja":1,"consumo_esperado":3000,"propina":0,)"
                  R"("receptor":{"documento":80012345}})");
  ASSERT_EQ(r.first, 200) << r.second;
  EXPECT_EQ(r.second.substr(0, 89),
            R"({"impresion":{"estado":null,"impreso":false,"motivo":"impresora no configurada","ticket":)");
  // With no diner named, the charge takes the lines of both, 1 and 2.
  EXPECT_NE(r.second.find(R"(},"lineas_pagadas":[1,2],"venta":{"comision":0.0,)"), std::string::npos) << r.second;
  EXPECT_NE(r.second.find(R"("total_bruto":3000}})"), std::string::npos) << r.second;
  EXPECT_EQ(c.l.uno("SELECT estado || ' ' || id_usuario_cobra || ' ' || rol_cobra || ' ' || id_turno_caja || ' ' || "
                    "id_cliente FROM ventas"),
            "pagada " + std::to_string(c.id_caro) + " cajero 1 1");
  // The details left out are filled in: the type becomes ruc, and the number doubles as the name.
  EXPECT_EQ(c.l.uno("SELECT tipo_documento || ' ' || numero_documento || ' ' || nombre_razon_social FROM clientes"),
            "ruc 80012345 80012345");
  // Naming a single destination account still records a payment row, for the whole 3000.
  EXPECT_EQ(c.l.uno("SELECT count(*) || ' ' || sum(monto) FROM pagos_venta"), "1 3000");
  // Paying the last pending lines closes the session without a separate request.
  EXPECT_EQ(c.l.uno("SELECT estado FROM sesiones_mesa WHERE id = 1"), "cerrada");
  EXPECT_EQ(c.l.uno("SELECT tipo FROM trabajos_impresion"), "");
  // Repeating the charge finds nothing pending, so the table cannot be charged twice.
  EXPECT_EQ(c.como(c.caro, "POST", "/api/sesion/" + id + "/cobrar", R"({"id_cuenta_destino":1})"),
            error("No hay líneas pendientes para cobrar"));
  // Number 7 was found before the charge; it stops resolving because its session is now closed.
  EXPECT_EQ(c.como(c.caro, "GET", "/api/cuenta/7"), error("Número de cuenta no encontrado entre las cuentas abiertas", 404));

  // The accounts to charge into: pending folded into the balance, active only.
  auto cuentas = c.como(c.caro, "GET", "/api/cajero/cuentas");
  ASSERT_EQ(cuentas.first, 200);
  EXPECT_NE(cuentas.second.find(R"("nombre":"Caja","saldo_actual":500000,"saldo_pendiente":0,"saldo_total":500000,)"),
            std::string::npos)
      << cuentas.second;
  // Account 3 is inactive, so it must not be offered.
  EXPECT_EQ(cuentas.second.find("Vieja"), std::string::npos) << cuentas.second;
}

// A user whose id is 0 is a user: the shift, its movements, the charge and
// the closing all record it, and the shift knows it as its opener.
TEST(CajaYCobro, ElUsuarioDeIdCeroEsUnUsuario) {
  Caja c;
  const std::int64_t id = c.l.usuario("Cero", {"cajero"});
  // Foreign keys are switched off because the user's id and the role row that refers to it change
  // in separate statements. Both must move, or user 0 would be left without the cajero role.
  c.l.ejecutar("PRAGMA foreign_keys = OFF; UPDATE usuarios SET id = 0 WHERE id = " + std::to_string(id) +
               "; UPDATE usuario_roles SET id_usuario = 0 WHERE id_usuario = " + std::to_string(id));
  // The login comes after the id change, so that the session belongs to user 0.
  const std::string cero = c.l.entrar("Cero");
  const std::string mesa = c.mesa();
  ASSERT_EQ(c.como(cero, "POST", "/api/turno/abrir", R"({"id_cuenta":1,"monto_apertura":0})").first, 201);
  auto propio = c.como(cero, "GET", "/api/turno");
  // An id of 0 must match itself as the opener and not be read as "nobody"; otherwise the cashier
  // would be told that someone else opened the shift.
  EXPECT_EQ(propio.second.find("abrio_otra_persona"), std::string::npos) << propio.second;
  auto ajeno = c.como(c.caro, "GET", "/api/turno");
  // The other side of the same rule: Caro does see the opener's name, even though the id is 0.
  EXPECT_NE(ajeno.second.find(R"("nombre":"Cero")"), std::string::npos) << ajeno.second;
  ASSERT_EQ(c.como(cero, "POST", "/api/turno/movimientos",
                   R"({"tipo":"ingreso","monto":1000,"motivo":"cambio","idempotency_key":"k1"})")
                .first,
            201);
  auto cobro = c.como(cero, "POST", "/api/sesion/" + mesa + "/cobrar", R"({"id_cuenta_destino":1})");
  ASSERT_EQ(cobro.first, 200) << cobro.second;
  // The counted 4000 matches the drawer: 0 at opening, 1000 paid in and 3000 from the sale.
  auto cierre = c.como(cero, "POST", "/api/turno/cerrar", R"({"monto_contado":4000})");
  ASSERT_EQ(cierre.first, 200) << cierre.second;
  // In SQLite, joining with a null gives null, so this text also proves that none of the four
  // columns was left empty.
  EXPECT_EQ(c.l.uno("SELECT id_usuario || ' ' || rol_abre || ' ' || id_usuario_cierra || ' ' || rol_cierra FROM turnos_caja"),
            "0 cajero 0 cajero");
  EXPECT_EQ(c.l.uno("SELECT id_usuario || ' ' || rol FROM movimientos_caja"), "0 cajero");
  EXPECT_EQ(c.l.uno("SELECT id_usuario_cobra || ' ' || rol_cobra FROM ventas"), "0 cajero");
}

}  // namespace
}  // namespace servidor::despacho_nucleo
