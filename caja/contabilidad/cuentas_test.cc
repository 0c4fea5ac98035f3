/*
 * Checks how accounts are created, edited and listed by running each call against a database and
 * then reading the stored row back with plain SQL. Refusals are compared by their exact message,
 * and the table is read again afterwards to show that a refused call wrote nothing. Creation goes
 * through crear and edits mostly through editar, while fila turns a row into one string for
 * comparison. The listing test inserts its rows directly, because it needs pending balances, which
 * creation leaves at zero.
 */
#include "caja/contabilidad/cuentas.h"

#include <gtest/gtest.h>

#include "caja/contabilidad/apoyo_pruebas.h"
#include "caja/py/respuesta.h"
#include "caja/valor_json.h"

namespace caja::contabilidad {
namespace {

using namespace apoyo;
using puro::ValorPy;

// googletest builds a new fixture object for each test, so accounts made in one test are not
// shared through it with the next. Several expectations use a literal id 1, which stands for the
// first account the test creates.
class Cuentas : public ::testing::Test {
 protected:
  // The defaults describe the simplest valid account: no commission, no settlement days, a zero
  // balance and no stated means of payment. A test then spells out just the arguments it is about.
  Res<int64_t> crear(const ValorPy& nombre, const ValorPy& tipo, const ValorPy& comision = N,
                     const ValorPy& dias = N, const ValorPy& saldo = I(0), const ValorPy& metodo = N) {
    return crear_cuenta(b.ruta(), nombre, tipo, comision, dias, saldo, metodo);
  }
  // In SQL, joining text with NULL gives NULL, so one empty column would blank the whole string.
  // The nullable columns therefore go through quote(), which writes NULL as a word, puts text in
  // single quotes and keeps a real visible as 0.0.
  std::string fila(int64_t id) {
    return b.texto("SELECT nombre || '|' || tipo || '|' || quote(comision_porcentaje) || '|' || "
                   "quote(dias_liquidacion) || '|' || saldo_actual || '|' || saldo_pendiente || '|' || activo || '|' "
                   "|| quote(metodo_pago) || '|' || configuracion_confirmada FROM cuentas_financieras WHERE id = " +
                   std::to_string(id));
  }
  // Takes a dictionary, so bodies of another type (a list, None) have to call actualizar_cuenta
  // directly.
  Res<nucleo::ValorRespuesta> editar(int64_t id, puro::DictPy cuerpo) {
    return actualizar_cuenta(b.ruta(), id, ValorPy::Dict(std::move(cuerpo)));
  }
  mesas::apoyo::BaseDeMesas b;
};

TEST_F(Cuentas, CrearGuardaLoLimpioYLosValoresPorTipo) {
  const int64_t caja = *crear(T("  Caja 2  "), T("efectivo"));
  // The name loses its outer spaces, absent commission and days stay NULL, and the means of
  // payment is the tipo itself.
  EXPECT_EQ(fila(caja), "Caja 2|efectivo|NULL|NULL|0|0|1|'efectivo'|1");
  const int64_t banco = *crear(T("Banco"), T("banco"), I(0), F(2.9), F(2.5));
  // An integer commission is stored as a real (0 becomes 0.0), days are truncated (2.9 becomes 2),
  // and the balance turns into hundredths (2.5 becomes 250). A bank account pays by transferencia.
  EXPECT_EQ(fila(banco), "Banco|banco|0.0|2|250|0|1|'transferencia'|1");
  const int64_t tarjeta = *crear(T("Bancard"), T("tarjeta"), I(1), I(0), I(-3), T("credito"));
  // Both limits are accepted here: a commission of exactly 1 and zero days. The balance may start
  // negative, -3 becoming -300, and a card passes once it says credito.
  EXPECT_EQ(fila(tarjeta), "Bancard|tarjeta|1.0|0|-300|0|1|'credito'|1");
}

TEST_F(Cuentas, CrearRechazaSinEscribir) {
  // This row makes the first case below a duplicate, and it is the single row counted at the end.
  ASSERT_TRUE(crear(T("Caja 2"), T("efectivo")));
  const std::string tarjeta =
      "Una tarjeta tiene que decir si es de débito o de crédito: en la factura electrónica son dos medios distintos. "
      "Elegí «Débito» o «Crédito» en Medio de pago.";
  const std::string comision = "comision_porcentaje debe estar entre 0 y 1 (ej. 0.22 = 22%)";
  // A case spoils one argument and leaves the rest valid, so the message tells which check fired.
  // The duplicate is found after stripping and despite a different tipo. A card is refused both
  // with no means of payment and with 'tarjeta' repeated as one. True is not taken as the number
  // 1, nor '5' as 5.
  struct Caso {
    ValorPy nombre, tipo, comision, dias, saldo, metodo;
    std::string error;
  } casos[] = {
      {T(" Caja 2 "), T("otro"), N, N, I(0), N,
       "Ya hay un método de cobro con el nombre «Caja 2». Poné otro nombre (por ejemplo «Efectivo caja 2»)."},
      {I(5), T("otro"), N, N, I(0), N, "El nombre del método de cobro tiene que ser texto (recibido 5)"},
      {T(" \t"), T("otro"), N, N, I(0), N, "El método de cobro necesita un nombre"},
      {T("x"), T("cheque"), N, N, I(0), N, "tipo inválido: cheque"},
      {T("x"), N, N, N, I(0), N, "tipo inválido: None"},
      {T("x"), T("tarjeta"), N, N, I(0), N, tarjeta},
      {T("x"), T("tarjeta"), N, N, I(0), T("tarjeta"), tarjeta},
      {T("x"), T("otro"), N, N, I(0), T("cheque"), "metodo_pago inválido: cheque"},
      {T("x"), T("otro"), F(1.5), N, I(0), N, comision},
      {T("x"), T("otro"), F(-0.1), N, I(0), N, comision},
      {T("x"), T("otro"), ValorPy::Bool(true), N, I(0), N, "La comisión tiene que ser un número (recibido True)"},
      {T("x"), T("otro"), N, I(-1), I(0), N, "dias_liquidacion no puede ser negativo"},
      {T("x"), T("otro"), N, N, F(0.123), N,
       "El saldo inicial (0.123) tiene más de dos decimales: no se puede guardar exacto en centésimos"},
      {T("x"), T("otro"), N, N, T("5"), N, "El saldo inicial tiene que ser un número (recibido '5')"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(error(crear(c.nombre, c.tipo, c.comision, c.dias, c.saldo, c.metodo)), c.error) << c.error;
  // Still the one account from the start of the test, so no refused case left a row behind.
  EXPECT_EQ(b.entero("SELECT count(*) FROM cuentas_financieras"), 1);
  EXPECT_EQ(metodo_pago_por_tipo("pasarela").valor(), "pasarela");
}

TEST_F(Cuentas, EditarValidaElCuerpoEntero) {
  const int64_t id = *crear(T("Caja"), T("efectivo"));
  // Exists so that renaming the first account to " Banco " collides once the spaces are stripped.
  ASSERT_TRUE(crear(T("Banco"), T("banco")));
  // The flag interno separates a mistake in the values from a malformed call. In the first case
  // the unknown keys are answered sorted and without repeats: tipo appears twice in the body and
  // once in the message, and the permitted nombre does not rescue the edit. An empty object is
  // refused too, with its own message.
  struct Caso {
    ValorPy cuerpo;
    std::string error;
    bool interno;
  } casos[] = {
      {ValorPy::Dict({{"tipo", T("banco")}, {"saldo_actual", I(1)}, {"tipo", T("x")}, {"nombre", T("y")}}),
       "Campos no permitidos: ['saldo_actual', 'tipo']", false},
      {ValorPy::Dict(), "Nada para actualizar", false},
      {ValorPy::Dict({{"activo", F(1.0)}}), "`activo` tiene que ser verdadero o falso (recibido 1.0)", false},
      {ValorPy::Dict({{"configuracion_confirmada", I(2)}}),
       "`configuracion_confirmada` tiene que ser verdadero o falso (recibido 2)", false},
      {ValorPy::Dict({{"nombre", T(" Banco ")}}),
       "Ya hay un método de cobro con el nombre «Banco». Poné otro nombre (por ejemplo «Efectivo caja 2»).", false},
      // The first bad field ends the edit, after the good ones before it.
      {ValorPy::Dict({{"nombre", T("Otra")}, {"dias_liquidacion", I(-2)}}), "dias_liquidacion no puede ser negativo",
       false},
      {ValorPy::List(), "TypeError: contabilidad.actualizar_cuenta() argument after ** must be a mapping, not list",
       true},
      {N, "TypeError: contabilidad.actualizar_cuenta() argument after ** must be a mapping, not NoneType", true},
      {ValorPy::Dict({{"id_cuenta", I(1)}}),
       "TypeError: actualizar_cuenta() got multiple values for argument 'id_cuenta'", true},
  };
  for (const Caso& c : casos) {
    auto r = actualizar_cuenta(b.ruta(), id, c.cuerpo);
    // Has to stop the test on an unexpected success, since the next lines read the error.
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().mensaje, c.error);
    EXPECT_EQ(r.error().clase == nucleo::ErrorNegocio::Clase::Interno, c.interno) << c.error;
  }
  // The name "Otra" was valid but came before a bad dias_liquidacion; the unchanged row shows that
  // an edit is stored whole or not at all.
  EXPECT_EQ(fila(id), "Caja|efectivo|NULL|NULL|0|0|1|'efectivo'|1");
  EXPECT_EQ(error(editar(99, {{"activo", ValorPy::Bool(true)}})), "Cuenta 99 no existe");

  auto editada = editar(id, {{"nombre", T(" Cajón ")}, {"comision_porcentaje", F(0.22)}, {"configuracion_confirmada",
                                                                                           ValorPy::Bool(false)}});
  ASSERT_TRUE(editada) << editada.error().mensaje;
  // Fields missing from the body keep their values: activo is still 1 and the means of payment
  // still efectivo. The false flag is stored as 0.
  EXPECT_EQ(fila(id), "Cajón|efectivo|0.22|NULL|0|0|1|'efectivo'|0");
  // The edited account is answered in a different column order from the listing and without
  // saldo_total. Balances come out as decimals, flags as 1 or 0.
  EXPECT_EQ(valor_a_json(*editada),
            "{\"id\": 1, \"nombre\": \"Cajón\", \"tipo\": \"efectivo\", \"comision_porcentaje\": 0.22, "
            "\"dias_liquidacion\": null, \"saldo_actual\": 0.0, \"saldo_pendiente\": 0.0, \"activo\": 1, "
            "\"metodo_pago\": \"efectivo\", \"configuracion_confirmada\": 0}");
}

TEST_F(Cuentas, LaUltimaCajaActivaNoSeApaga) {
  const int64_t caja = *crear(T("Caja"), T("efectivo"));
  const int64_t banco = *crear(T("Banco"), T("banco"));
  const puro::DictPy apagar = {{"activo", ValorPy::Bool(false)}};
  // With one active cash account, switching it off is refused, and the next check confirms the row
  // kept its 1.
  EXPECT_EQ(error(editar(caja, apagar)),
            "Es la única cuenta de efectivo activa: sin ella no se puede abrir la caja. Activá o creá otra de "
            "efectivo antes de apagar ésta.");
  EXPECT_EQ(b.entero("SELECT activo FROM cuentas_financieras WHERE id = 1"), 1);
  // The rule concerns cash accounts: the sole bank account can be switched off.
  EXPECT_EQ(error(editar(banco, apagar)), "");
  const int64_t otra = *crear(T("Caja 2"), T("efectivo"));
  // Now allowed, because a second cash account is active. The integer 0 is accepted as false here,
  // although 2 and 1.0 are refused as flags.
  EXPECT_EQ(error(editar(caja, {{"activo", I(0)}})), "");
  // The protection has passed to the remaining cash account; any refusal will do, so the text is
  // not compared.
  EXPECT_NE(error(editar(otra, apagar)), "");
  EXPECT_EQ(b.texto("SELECT group_concat(activo) FROM cuentas_financieras"), "0,0,1");
}

TEST_F(Cuentas, ListarSumaElSaldoPendiente) {
  // Three situations in one insert: a pending balance to fold in, an inactive account to hide, and
  // a pair whose sum is one more than 64 bits can hold.
  ASSERT_EQ(b.ejecutar("INSERT INTO cuentas_financieras (nombre, tipo, saldo_actual, saldo_pendiente, activo) VALUES "
                       "('Caja', 'efectivo', 100, 30, 1), ('Banco', 'banco', 5, 0, 0), "
                       "('Tope', 'otro', 9223372036854775807, 1, 1)"),
            "");
  auto activas = listar_cuentas(b.ruta(), false);
  ASSERT_TRUE(activas);
  // A reference into activas, which therefore has to stay alive while the list is read.
  const auto& lista = *activas->si_lista();
  ASSERT_EQ(lista.size(), 2u);
  // 100 + 30 hundredths give 130, answered as 1.3 in both saldo_actual and saldo_total, and the
  // pending balance drops to 0.0. This row comes first because 'efectivo' sorts before 'otro'.
  EXPECT_EQ(valor_a_json(lista[0]),
            "{\"id\": 1, \"nombre\": \"Caja\", \"tipo\": \"efectivo\", \"metodo_pago\": null, "
            "\"comision_porcentaje\": null, \"dias_liquidacion\": null, \"saldo_actual\": 1.3, \"saldo_pendiente\": "
            "0.0, \"configuracion_confirmada\": 1, \"activo\": 1, \"saldo_total\": 1.3}");
  // A sum beyond 64 bits is left as it is (SQLite answers the total as a real).
  EXPECT_EQ(lista[1].si_dict()->at(6).valor, nucleo::ValorRespuesta::centesimos(INT64_MAX));
  // Position 7 is saldo_pendiente in the listing's column order. It keeps its 1, so an overflowing
  // pair is not half folded.
  EXPECT_EQ(lista[1].si_dict()->at(7).valor, nucleo::ValorRespuesta::centesimos(1));
  // Asking for the inactive accounts adds Banco to the two seen above.
  EXPECT_EQ(listar_cuentas(b.ruta(), true)->si_lista()->size(), 3u);
  EXPECT_EQ(error(consultar_cuentas(b.ruta(), "; DROP TABLE x")), "filtro de cuentas desconocido");
}

}  // namespace
}  // namespace caja::contabilidad
