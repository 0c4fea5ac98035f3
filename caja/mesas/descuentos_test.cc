/*
 * Tests how a discount on an order line is applied, changed, removed and refused, against a
 * database that the fixture fills. The helpers add lines charged 20000, send discounts as one
 * fixed cashier and read back the price and the log. The tests compare the answer of the call with
 * the charged price in detalle_pedido and the rows of descuentos_linea, which have to agree. The
 * settings in configuracion_local decide whether a motive is required and whether a price below
 * cost asks first, so two tests change them halfway.
 */
#include "caja/mesas/descuentos.h"

#include <gtest/gtest.h>

#include "caja/mesas/apoyo_pruebas.h"

namespace caja::mesas {
namespace {

using apoyo::js;
using apoyo::n;
using nucleo::ErrorNegocio;
using puro::ValorPy;

// Table 9 open with one order; Sopa listed at 20000. Caja works the cash
// desk.
class Descuentos : public ::testing::Test {
 protected:
  void SetUp() override {
    caja = b.usuario("Caja", "cajero");
    ASSERT_EQ(b.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 20000);"
                         "INSERT INTO sesiones_mesa (id, mesa, tipo) VALUES (1, '9', 'mesa')"),
              "");
    pedido = b.pedido(1);
  }
  // A line charged 20000, its list price unless other columns say
  // otherwise.
  int64_t linea(std::vector<std::pair<std::string, std::string>> mas = {}, const std::string& vendido_por = "unidad",
                int64_t cantidad_base = 1000) {
    // The default list price is added only when the caller gave no precio_lista, so the column is
    // not named twice. Passing "NULL" gives a line without a list price.
    bool con_lista = false;
    for (const auto& [columna, v] : mas) con_lista = con_lista || columna == "precio_lista";
    if (!con_lista) mas.push_back({"precio_lista", "20000"});
    const int64_t l = b.linea(pedido, 1, cantidad_base, vendido_por, mas);
    // The charged price is written after the insert, so it is 20000 whatever list price was asked
    // for: with precio_lista 25000 the line starts 5000 below its list.
    EXPECT_EQ(b.ejecutar("UPDATE detalle_pedido SET precio_cobrado = 20000 WHERE id = " + n(l)), "");
    return l;
  }
  Res<db::Descuento> aplicar(int64_t id, const ValorPy& precio, const ValorPy& motivo = ValorPy::Str("cliente fiel"),
                             bool confirmar = false) {
    // confirmar is false unless given, so a price below cost comes back as a question and not as a
    // change.
    return aplicar_descuento(b.ruta(), id, precio, caja, motivo, confirmar);
  }
  std::string precio(int64_t id) { return b.texto("SELECT precio_cobrado FROM detalle_pedido WHERE id = " + n(id)); }
  // The discount log as text, oldest first.
  std::string registro() {
    // quote() keeps rows without a motive visible: a bare NULL would turn the whole concatenation
    // into NULL, and group_concat would skip the row. coalesce covers the empty log, where
    // group_concat itself gives NULL.
    return b.texto(
        "SELECT coalesce(group_concat(id_detalle_pedido || ' ' || operacion || ' ' || monto || ' ' || id_usuario || ' ' "
        "|| quote(motivo) || ' ' || bajo_costo, '|'), '') FROM (SELECT * FROM descuentos_linea ORDER BY id)");
  }

  apoyo::BaseDeMesas b;
  int64_t caja = 0, pedido = 0;
};

// Takes one line from 20000 to 15000, to 14000 and back. The first change is logged as aplicar
// because the line stands at its list price, the second as modificar because it is already below
// it.
TEST_F(Descuentos, AplicarModificarYQuitar) {
  const int64_t l = linea();
  auto r = aplicar(l, ValorPy::Int(15000));
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->requiere_confirmacion);
  EXPECT_EQ(js(r->respuesta), "{\"bajo_costo\":false,\"id_detalle\":" + n(l) +
                                  ",\"monto_descuento\":5000,\"operacion\":\"aplicar\",\"precio_cobrado\":15000}\n");
  // A float without decimals is accepted and comes back as the integer 14000. The amount is 20000
  // - 14000 = 6000, counted from the list price and not from the 15000 charged before.
  r = aplicar(l, ValorPy::Float(14000.0), ValorPy::Str("  otra vez  "));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(js(r->respuesta), "{\"bajo_costo\":false,\"id_detalle\":" + n(l) +
                                  ",\"monto_descuento\":6000,\"operacion\":\"modificar\",\"precio_cobrado\":14000}\n");
  EXPECT_EQ(precio(l), "14000");

  auto q = eliminar_descuento(b.ruta(), l, caja, ValorPy::Str(""));
  ASSERT_TRUE(q) << q.error();
  EXPECT_EQ(js(*q), "{\"id_detalle\":" + n(l) +
                        ",\"monto_descuento\":6000,\"operacion\":\"eliminar\",\"precio_cobrado\":20000}\n");
  EXPECT_EQ(precio(l), "20000");
  // The price equal to the list price is accepted and logged as a discount
  // of nothing; so is removing a discount the line does not have.
  ASSERT_TRUE(aplicar(l, ValorPy::Int(20000), ValorPy::None()));
  ASSERT_TRUE(eliminar_descuento(b.ruta(), l, caja, ValorPy::Int(0)));
  const std::string c = n(caja);
  // Five calls, five rows: those that move no money are logged too. The fourth is aplicar again
  // because the removal put the line back at its list price. The motives None and 0 both end up as
  // NULL.
  EXPECT_EQ(registro(), n(l) + " aplicar 5000 " + c + " 'cliente fiel' 0|" + n(l) + " modificar 6000 " + c +
                            " '  otra vez  ' 0|" + n(l) + " eliminar 6000 " + c + " NULL 0|" + n(l) + " aplicar 0 " + c +
                            " NULL 0|" + n(l) + " eliminar 0 " + c + " NULL 0");
}

// The list price is precio_lista: a line already charged below it reads as
// discounted; a line without one is at its list price, which the first
// discount keeps so that removing it gives the price back.
TEST_F(Descuentos, ElPrecioDeListaEsElDeLaLinea) {
  const int64_t sin_lista = linea({{"precio_lista", "NULL"}});
  ASSERT_TRUE(aplicar(sin_lista, ValorPy::Int(15000)));
  // The amount is 20000 - 12000 = 8000. Had the first discount not kept 20000 as the list price,
  // only the charged 15000 would be left to count from, giving 3000.
  auto r = aplicar(sin_lista, ValorPy::Int(12000));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(apoyo::clave(r->respuesta, "operacion"), nucleo::ValorRespuesta::texto("modificar"));
  EXPECT_EQ(apoyo::clave(r->respuesta, "monto_descuento"), nucleo::ValorRespuesta::entero(8000));
  auto q = eliminar_descuento(b.ruta(), sin_lista, caja, ValorPy::None());
  ASSERT_TRUE(q) << q.error();
  EXPECT_EQ(js(*q), "{\"id_detalle\":" + n(sin_lista) +
                        ",\"monto_descuento\":8000,\"operacion\":\"eliminar\",\"precio_cobrado\":20000}\n");
  EXPECT_EQ(b.texto("SELECT precio_cobrado || ' ' || precio_lista FROM detalle_pedido WHERE id = " + n(sin_lista)),
            "20000 20000");

  // Listed at 25000 and charged 20000, the line already reads as discounted, so its first change
  // is modificar. Going up to 25000 is allowed because the ceiling is the list price, not the
  // charged one.
  const int64_t l = linea({{"precio_lista", "25000"}});
  r = aplicar(l, ValorPy::Int(25000));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(js(r->respuesta), "{\"bajo_costo\":false,\"id_detalle\":" + n(l) +
                                  ",\"monto_descuento\":0,\"operacion\":\"modificar\",\"precio_cobrado\":25000}\n");
  ASSERT_TRUE(aplicar(l, ValorPy::Int(21000)));
  q = eliminar_descuento(b.ruta(), l, caja, ValorPy::None());
  ASSERT_TRUE(q) << q.error();
  EXPECT_EQ(js(*q), "{\"id_detalle\":" + n(l) +
                        ",\"monto_descuento\":4000,\"operacion\":\"eliminar\",\"precio_cobrado\":25000}\n");
}

// Every refusal leaves the price and the log as they were.
TEST_F(Descuentos, RechazosQueNoTocanNada) {
  const int64_t l = linea();
  const int64_t pagada = linea({{"estado_pago", "'pagado'"}});
  const int64_t cancelada = linea({{"estado_linea", "'cancelado'"}});
  // The fourth line belongs to an order of a closed session, so it is made through b: the linea
  // helper is tied to the order of session 1.
  ASSERT_EQ(b.ejecutar("INSERT INTO sesiones_mesa (id, mesa, tipo, estado) VALUES (2, '4', 'mesa', 'cerrada')"), "");
  const int64_t cerrada = b.linea(b.pedido(2), 1, 1000);
  // Each row is one refused call with its exact message. True is refused as a price although
  // Python counts bool as an int, and a user id of 0 is refused just like a missing user.
  const struct {
    int64_t linea;
    ValorPy precio;
    ValorPy motivo;
    std::optional<int64_t> usuario;
    std::string error;
  } casos[] = {
      {l, ValorPy::None(), ValorPy::Str("x"), caja, "Falta precio_final"},
      {l, ValorPy::Bool(true), ValorPy::Str("x"), caja, "precio_final tiene que ser un número (recibido True)"},
      {l, ValorPy::Str("15000"), ValorPy::Str("x"), caja, "precio_final tiene que ser un número (recibido '15000')"},
      {l, ValorPy::Float(INFINITY), ValorPy::Str("x"), caja, "precio_final tiene que ser un número finito"},
      {l, ValorPy::Int(-1), ValorPy::Str("x"), caja, "precio_final no puede ser negativo"},
      {l, ValorPy::Float(15000.5), ValorPy::Str("x"), caja,
       "El precio final (15000.5) tiene decimales: los guaraníes se escriben sin decimales"},
      {l, ValorPy::Int(25000), ValorPy::Str("x"), caja,
       "precio_final no puede superar precio_lista (un descuento no puede subir el precio)"},
      // The user is asked for before the line is read.
      {999, ValorPy::Int(15000), ValorPy::Str("x"), std::nullopt,
       "Se requiere un usuario identificado para aplicar un descuento"},
      {999, ValorPy::Int(15000), ValorPy::Str("x"), 0, "Se requiere un usuario identificado para aplicar un descuento"},
      {999, ValorPy::Int(15000), ValorPy::Str("x"), caja, "Línea de pedido 999 no existe"},
      {pagada, ValorPy::Int(15000), ValorPy::Str("x"), caja,
       "No se puede aplicar un descuento sobre una línea ya cobrada"},
      {cancelada, ValorPy::Int(15000), ValorPy::Str("x"), caja, "La línea está cancelada"},
      {cerrada, ValorPy::Int(500), ValorPy::Str("x"), caja, "La sesión 2 está cerrada"},
  };
  const std::string antes = b.texto("SELECT group_concat(precio_cobrado) FROM detalle_pedido");
  for (const auto& c : casos) {
    // Confirming beforehand rules out the below-cost question, which would come back as a success
    // and not as the expected refusal.
    auto r = aplicar_descuento(b.ruta(), c.linea, c.precio, c.usuario, c.motivo, true);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error(), ErrorNegocio::Valor(c.error));
  }
  const struct {
    int64_t linea;
    std::optional<int64_t> usuario;
    std::string error;
  } quitar[] = {
      {999, std::nullopt, "Se requiere un usuario identificado para eliminar un descuento"},
      {999, caja, "Línea de pedido 999 no existe"},
      {pagada, caja, "No se puede aplicar un descuento sobre una línea ya cobrada"},
      {cancelada, caja, "La línea está cancelada"},
  };
  for (const auto& c : quitar) {
    auto r = eliminar_descuento(b.ruta(), c.linea, c.usuario, ValorPy::Str("x"));
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error(), ErrorNegocio::Valor(c.error));
  }
  EXPECT_EQ(b.texto("SELECT group_concat(precio_cobrado) FROM detalle_pedido"), antes);
  // The prices alone would not show a row logged before a refusal, so the log is checked as well.
  EXPECT_EQ(registro(), "");
}

// With motives required a blank one is refused and one that is no text
// cannot be tested for blanks; without, anything true is stored as sent.
TEST_F(Descuentos, ElMotivoSegunLoQuePideElLocal) {
  const int64_t l = linea();
  // A list with an element is true in Python, so it counts as a given motive and fails only where
  // its type matters: at strip() when motives are required, at the database bind when they are
  // not.
  const ValorPy lista = ValorPy::List({ValorPy::Int(1)});
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET descuento_motivo_obligatorio = 1"), "");
  // None and 0 count as no motive at all, so they get the refusal for a missing one and not the
  // strip() error of the next loop.
  for (const ValorPy& blanco : {ValorPy::Str("   "), ValorPy::Str(""), ValorPy::None(), ValorPy::Int(0)}) {
    auto r = aplicar(l, ValorPy::Int(15000), blanco);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ErrorNegocio::Valor("Falta el motivo del descuento"));
  }
  for (const auto& [motivo, tipo] : {std::pair{ValorPy::Int(5), "int"}, std::pair{lista, "list"}}) {
    auto r = aplicar(l, ValorPy::Int(15000), motivo);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ErrorNegocio::Interno(std::string("AttributeError: '") + tipo +
                                               "' object has no attribute 'strip'"));
  }
  // Removing a discount never asks for a motive.
  ASSERT_TRUE(eliminar_descuento(b.ruta(), l, caja, ValorPy::None()));

  // The removal above logged a row of its own; clearing the table leaves only the rows of the
  // calls below.
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET descuento_motivo_obligatorio = 0; DELETE FROM descuentos_linea"),
            "");
  // Blanks are stored unstripped, 5 comes back as the text '5', and False, not being true, as
  // NULL.
  ASSERT_TRUE(aplicar(l, ValorPy::Int(15000), ValorPy::Str("   ")));
  ASSERT_TRUE(aplicar(l, ValorPy::Int(14000), ValorPy::Int(5)));
  ASSERT_TRUE(aplicar(l, ValorPy::Int(13000), ValorPy::Bool(false)));
  auto r = aplicar(l, ValorPy::Int(12000), lista);  // no bind value for a list
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Interno);
  // Three rows and a price of 13000: the failed fourth call left neither a row nor its price of
  // 12000.
  EXPECT_EQ(b.texto("SELECT group_concat(quote(motivo), '|') FROM descuentos_linea"), "'   '|'5'|NULL");
  EXPECT_EQ(precio(l), "13000");
}

// The price times the quantity as Python's floats compute it, against the
// cost in hundredths; only a true "below" asks, and only while the local
// warns.
TEST_F(Descuentos, BajoCosto) {
  // costo is for the whole line, in hundredths: 1600000 is 16000.00, so 15000 is below it and
  // 16000, being equal, is not. A unit is 1000 in cantidad_base but a kilo is 1000000, so 9000 is
  // 0.009 kg. In exact arithmetic both kg rows would tie with their cost; rounding puts the first
  // just below it and the second just above.
  const struct {
    std::string vendido_por;
    int64_t cantidad_base, costo, precio;
    bool bajo;
  } casos[] = {
      {"unidad", 1000, 1600000, 15000, true},
      {"unidad", 1000, 1600000, 16000, false},
      {"unidad", 2000, 3000001, 15000, true},  // 30000 against 30000.01
      {"kg", 9000, 2700, 3000, true},          // 3000 * 0.009 = 26.999999999999996 < 27.0
      {"kg", 17000, 5100, 3000, false},        // 3000 * 0.017 = 51.00000000000001
      {"unidad", 1000, 0, 0, false},           // a cost of 0 is never undercut
  };
  for (const auto& c : casos) {
    const std::string caso = c.vendido_por + " " + n(c.cantidad_base) + " " + n(c.costo) + " " + n(c.precio);
    const int64_t l = linea({{"costo_total_linea", n(c.costo)}}, c.vendido_por, c.cantidad_base);
    auto r = aplicar(l, ValorPy::Int(c.precio));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->requiere_confirmacion, c.bajo) << caso;
    // The question is a success that changed nothing. The same call with confirmar then goes
    // through and replaces r, so the checks after this block hold for both kinds of case.
    if (c.bajo) {
      EXPECT_EQ(js(r->respuesta), "{\"requiere_confirmacion\":\"bajo_costo\"}\n");
      EXPECT_EQ(precio(l), "20000") << caso;
      EXPECT_EQ(b.entero("SELECT count(*) FROM descuentos_linea WHERE id_detalle_pedido = " + n(l)), 0) << caso;
      r = aplicar(l, ValorPy::Int(c.precio), ValorPy::Str("x"), /*confirmar=*/true);
      ASSERT_TRUE(r) << r.error();
      EXPECT_FALSE(r->requiere_confirmacion);
    }
    EXPECT_EQ(apoyo::clave(r->respuesta, "bajo_costo"), nucleo::ValorRespuesta::booleano(c.bajo)) << caso;
    EXPECT_EQ(precio(l), n(c.precio)) << caso;
    EXPECT_EQ(b.entero("SELECT bajo_costo FROM descuentos_linea WHERE id_detalle_pedido = " + n(l)), c.bajo ? 1 : 0)
        << caso;
  }
  // Without the warning a price below cost goes through, marked.
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET aviso_bajo_costo = 0"), "");
  // Same cost and price as the first case, again unconfirmed: the setting drops the question but
  // not the mark.
  const int64_t l = linea({{"costo_total_linea", "1600000"}});
  auto r = aplicar(l, ValorPy::Int(15000));
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->requiere_confirmacion);
  EXPECT_EQ(apoyo::clave(r->respuesta, "bajo_costo"), nucleo::ValorRespuesta::booleano(true));
}

// Two cashiers read the same price at once: one discount wins, the other
// is told instead of overwriting it.
TEST_F(Descuentos, DosDescuentosALaVez) {
  const int64_t l = linea();
  const auto r = b.a_la_vez([&](int i) -> apoyo::BaseDeMesas::Resultado {
    auto d = aplicar(l, ValorPy::Int(i == 0 ? 15000 : 14000));
    if (!d) return puro::falla(std::move(d).error());
    return std::move(d->respuesta);
  });
  // Either call may win, so the test asks for exactly one success and derives the expected error,
  // price and log row from the winner.
  ASSERT_EQ(r[0].ok() + r[1].ok(), 1);
  const int ganador = r[0].ok() ? 0 : 1;
  EXPECT_EQ(r[1 - ganador].error(), ErrorNegocio::Valor("Otro descuento cambió el precio de esta línea mientras tanto. "
                                                        "Actualizá la cuenta y volvé a intentar."));
  EXPECT_EQ(precio(l), ganador == 0 ? "15000" : "14000");
  EXPECT_EQ(registro(), n(l) + " aplicar " + (ganador == 0 ? "5000 " : "6000 ") + n(caja) + " 'cliente fiel' 0");

  // A line charged meanwhile is explained as charged.
  ASSERT_EQ(b.ejecutar("UPDATE detalle_pedido SET estado_pago = 'pagado' WHERE id = " + n(l)), "");
  nucleo::ConexionBd s = *nucleo::abrir_conexion(b.ruta());
  // Called directly on a connection, with the line already paid: the state of the line takes
  // precedence over the message about another discount.
  EXPECT_EQ(verificar_precio_sin_cambios(s.conexion, l),
            ErrorNegocio::Valor("No se puede aplicar un descuento sobre una línea ya cobrada"));
  ASSERT_TRUE(nucleo::cerrar_conexion(std::move(s), true));
}

}  // namespace
}  // namespace caja::mesas
