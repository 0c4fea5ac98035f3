/*
 * Exercises the drawer movements against a real database, checking both the answers and the rows
 * left behind. Most requests go through the route's entry with a connection of its own; the refund
 * kind and the unknown kind call the inner function on a connection the test opens. Amounts are
 * sent in whole guaraníes while balances and account rows are in hundredths, so expected balances
 * carry a factor of 100.
 */
#include "caja/contabilidad/movimientos.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "caja/contabilidad/apoyo_pruebas.h"
#include "caja/valor_json.h"

namespace caja::contabilidad {
namespace {

using namespace apoyo;
using puro::ValorPy;

// A cash account (1, balance 1000 hundredths) with shift 1 open, a second
// cash account (2) and a bank account (3); a category 1.
class Movimientos : public ::testing::Test {
 protected:
  // Ana has to be the first user, as the expected JSON below carries id_usuario 1. The shift row
  // names no estado and relies on the column's default being open.
  void SetUp() override {
    ana = b.usuario("Ana", "cajero");
    ASSERT_EQ(b.ejecutar("INSERT INTO cuentas_financieras (id, nombre, tipo, saldo_actual) VALUES (1, 'Caja', "
                         "'efectivo', 1000), (2, 'Caja 2', 'efectivo', 0), (3, 'Banco', 'banco', 0);"
                         "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 1, 0);"
                         "INSERT INTO categorias_gastos (id, nombre, tipo) VALUES (1, 'Limpieza', 'variable')"),
              "");
  }
  // The three empty braces are id_turno, id_categoria and id_cuenta, filled by position; tests
  // that need one set it afterwards. Reordering the fields of PedidoMovimiento would shift these
  // values.
  PedidoMovimiento pedido(ValorPy monto, ValorPy motivo, ValorPy clave = N) {
    PedidoMovimiento p{std::move(monto), std::move(motivo), ana, std::string("cajero"), {}, {}, {}, std::move(clave)};
    return p;
  }
  Res<MovimientoRegistrado> registrar(const ValorPy& tipo, const PedidoMovimiento& p) {
    return registrar_movimiento_turno(b.ruta(), tipo, p);
  }
  // In hundredths of a guaraní, unlike the monto of a movement.
  int64_t saldo(int cuenta) {
    return b.entero("SELECT saldo_actual FROM cuentas_financieras WHERE id = " + std::to_string(cuenta));
  }
  int64_t cuantos() { return b.entero("SELECT count(*) FROM movimientos_caja"); }
  mesas::apoyo::BaseDeMesas b;
  int64_t ana = 0;
};

TEST_F(Movimientos, UnRetiroMueveLaCuentaUnaVezPorClave) {
  auto r = registrar(T("retiro"), pedido(I(500), T("  cambio  "), T("k1")));
  ASSERT_TRUE(r) << r.error().mensaje;
  EXPECT_FALSE(r->reenviado);
  // The date is pinned before the repetition, which reads the stored row again, so that the full
  // JSON can be compared.
  ASSERT_EQ(b.ejecutar("UPDATE movimientos_caja SET fecha = '2026-01-01 10:00:00'"), "");
  // 500 guaraníes are 50000 hundredths; the balance may go below zero, here to -49000.
  EXPECT_EQ(saldo(1), 1000 - 50000);
  // The motive arrives stripped in the note, and id_referencia 1 is the id of the movement.
  EXPECT_EQ(b.texto("SELECT tipo || '|' || monto || '|' || id_referencia || '|' || tipo_referencia || '|' || nota "
                    "FROM movimientos_cuenta"),
            "transferencia_out|-50000|1|transferencia_out|Retiro de caja: cambio");

  // Repeated, even with other values: the first movement, marked.
  auto otra = registrar(T("ingreso"), pedido(I(9), T("otra cosa"), T("k1")));
  ASSERT_TRUE(otra) << otra.error().mensaje;
  EXPECT_TRUE(otra->reenviado);
  EXPECT_EQ(valor_a_json(movimiento_a_respuesta(otra->fila, true)),
            "{\"id\": 1, \"id_turno_caja\": 1, \"id_cuenta\": 1, \"tipo\": \"retiro\", \"monto\": 500, \"motivo\": "
            "\"cambio\", \"id_usuario\": 1, \"rol\": \"cajero\", \"fecha\": \"2026-01-01 10:00:00\", "
            "\"id_categoria\": null, \"idempotency_key\": \"k1\", \"reenviado\": true}");
  // The repetition asked for an ingreso of 9; an unchanged balance shows that none of it was
  // applied.
  EXPECT_EQ(saldo(1), 1000 - 50000);
  EXPECT_EQ(cuantos(), 1);

  // After the shift closed and another opened.
  ASSERT_EQ(b.ejecutar("UPDATE turnos_caja SET estado = 'cerrado'; INSERT INTO turnos_caja (id, id_cuenta, "
                       "monto_apertura) VALUES (2, 1, 0)"),
            "");
  // Shift 2 is open now, so the INSERT does find a shift and stops at the repeated key.
  EXPECT_TRUE(registrar(T("retiro"), pedido(I(500), T("cambio"), T("k1")))->reenviado);
  PedidoMovimiento viejo = pedido(I(500), T("cambio"), T("k1"));
  // The other way in: shift 1 is closed, the INSERT writes nothing, and the lookup finds the key
  // in the very shift that was asked for.
  viejo.id_turno = 1;
  EXPECT_TRUE(registrar(T("retiro"), viejo)->reenviado);
  // The key belongs to shift 1, so naming shift 2 is a conflict even though shift 2 is open.
  viejo.id_turno = 2;
  EXPECT_EQ(error(registrar(T("retiro"), viejo)),
            "Esa operación ya se registró en otro turno de caja (#1): no se registró nada. Si querés otro "
            "movimiento, cargalo de nuevo.");
  EXPECT_EQ(cuantos(), 1);
  EXPECT_EQ(b.entero("SELECT count(*) FROM movimientos_cuenta"), 1);
}

TEST_F(Movimientos, UnaClaveEnviadaAlMismoTiempoSeRegistraUnaVez) {
  constexpr int kHilos = 6;
  std::vector<std::string> errores(kHilos);
  // Integers and not booleans: each thread writes its own element, and the packed bits of a
  // vector<bool> would share memory between threads. The starting -1 marks a thread that got an
  // error, so it counts as neither new nor repeated.
  std::vector<int> reenviados(kHilos, -1);
  std::vector<std::thread> hilos;
  for (int i = 0; i < kHilos; ++i)
    hilos.emplace_back([&, i] {
      auto r = registrar(T("retiro"), pedido(I(10), T("m"), T("misma")));
      if (r)
        reenviados[i] = r->reenviado;
      else
        errores[i] = r.error().mensaje;
    });
  for (auto& h : hilos) h.join();
  int nuevos = 0;
  for (int i = 0; i < kHilos; ++i) {
    EXPECT_EQ(errores[i], "");
    // Adds one for each thread whose movement was new; the others must have been answered with the
    // earlier one.
    nuevos += reenviados[i] == 0;
  }
  EXPECT_EQ(nuevos, 1);
  EXPECT_EQ(cuantos(), 1);
  EXPECT_EQ(b.entero("SELECT count(*) FROM movimientos_cuenta"), 1);
  // A single movement of 10 guaraníes takes 1000 hundredths and leaves the balance at 0; a second
  // one would make it negative.
  EXPECT_EQ(saldo(1), 1000 - 1000);
}

TEST_F(Movimientos, LosTiposMuevenConSuSignoYSuNota) {
  // A float without decimals is a valid amount: 200.0 is stored as 200.
  ASSERT_TRUE(registrar(T("ingreso"), pedido(F(200.0), T("fondo"))));
  PedidoMovimiento gasto = pedido(I(30), T("lavandina"));
  gasto.id_categoria = I(1);
  ASSERT_TRUE(registrar(T("gasto"), gasto));
  // The refunds' own entry, on the caller's connection and transaction.
  auto s = nucleo::abrir_conexion(b.ruta());
  auto reintegro = registrar_movimiento_caja(*s, "reintegro", pedido(I(7), T("flan")));
  ASSERT_TRUE(reintegro) << reintegro.error().mensaje;
  // The function leaves the commit to its caller; closing with true commits, and the queries
  // below, made through b, depend on it.
  ASSERT_TRUE(nucleo::cerrar_conexion(std::move(s).valor(), true));
  EXPECT_EQ(b.texto("SELECT group_concat(t, ' / ') FROM (SELECT tipo || ' ' || monto || ' ' || nota AS t FROM "
                    "movimientos_cuenta ORDER BY id)"),
            "transferencia_in 20000 Ingreso a caja: fondo / gasto -3000 Gasto desde caja: lavandina / "
            "transferencia_out -700 Reintegro por ítem no entregado: flan");
  // 1000 + 20000 - 3000 - 700 leaves 17300.
  EXPECT_EQ(saldo(1), 1000 + 20000 - 3000 - 700);
  // The drawer's own rows keep positive guaraníes whatever the direction; the sign appears in the
  // account rows alone.
  EXPECT_EQ(b.texto("SELECT group_concat(monto || ' ' || quote(id_categoria)) FROM movimientos_caja"),
            "200 NULL,30 1,7 NULL");
  auto lista = listar_movimientos_turno(b.ruta(), 1);
  ASSERT_TRUE(lista);
  ASSERT_EQ(lista->si_lista()->size(), 3u);
  std::string claves;
  // Pins the exact set and order of the listed fields: the account, the category and the key are
  // not among them, and the user's name comes last.
  for (const auto& e : *lista->si_lista()->at(0).si_dict()) claves += e.clave + " ";
  EXPECT_EQ(claves, "id id_turno_caja tipo monto motivo id_usuario rol fecha usuario ");
  EXPECT_EQ(lista->si_lista()->at(0).si_dict()->back().valor, nucleo::ValorRespuesta::texto("Ana"));
}

TEST_F(Movimientos, RechazosSinEscribirNada) {
  // One character over the limit. The next string has the same 201 bytes but 200 characters, so
  // the pair tells a character count from a byte count.
  const std::string largo(201, 'x');
  const std::string justo = std::string(199, 'x') + "ñ";  // 200 characters, 201 bytes
  // One request per row and the message it must get. Each request has a single fault, apart from
  // the values that do not matter, so the row shows which check answered.
  struct Caso {
    ValorPy tipo, monto, motivo, clave;
    std::optional<ValorPy> categoria;
    std::string error;
  } casos[] = {
      {T("reintegro"), I(1), T("m"), N, {}, "El tipo de movimiento tiene que ser retiro, ingreso o gasto"},
      {I(1), I(1), T("m"), N, {}, "El tipo de movimiento tiene que ser retiro, ingreso o gasto"},
      {T("ingreso"), F(200.5), T("m"), N, {},
       "El monto (200.5) tiene decimales: los guaraníes se escriben sin decimales"},
      {T("ingreso"), I(0), T("m"), N, {}, "El monto tiene que ser mayor a cero"},
      {T("ingreso"), I(-5), T("m"), N, {}, "El monto tiene que ser mayor a cero"},
      {T("ingreso"), ValorPy::Bool(true), T("m"), N, {}, "El monto tiene que ser un número (recibido True)"},
      {T("ingreso"), I(1), T("   "), N, {}, "Falta el motivo del movimiento"},
      {T("ingreso"), I(1), N, N, {}, "Falta el motivo del movimiento"},
      {T("ingreso"), I(1), T(largo), N, {}, "El motivo es demasiado largo (máximo 200 caracteres)"},
      {T("retiro"), I(1), T("m"), N, I(1), "La categoría sólo aplica a un gasto"},
      {T("gasto"), I(1), T("m"), N, T("1"), "La categoría tiene que ser un número entero (recibido '1')"},
      {T("gasto"), I(1), T("m"), N, I(9), "La categoría de gasto no existe"},
      {T("ingreso"), I(1), T("m"), T(std::string(101, 'k')), {}, "La clave de la operación no es válida"},
      {T("ingreso"), I(1), T("m"), T("  "), {}, "La clave de la operación no es válida"},
      {T("ingreso"), I(1), T("m"), I(5), {}, "La clave de la operación no es válida"},
  };
  for (const Caso& c : casos) {
    PedidoMovimiento p = pedido(c.monto, c.motivo, c.clave);
    p.id_categoria = c.categoria;
    // error gives the message of a failed result and an empty string for a success, so a request
    // accepted by mistake shows up as a mismatch.
    EXPECT_EQ(error(registrar(c.tipo, p)), c.error);
  }
  EXPECT_EQ(cuantos(), 0);
  // The inner function is called directly because the route's entry would refuse "prestamo" with
  // its own message about the three kinds.
  auto s = nucleo::abrir_conexion(b.ruta());
  EXPECT_EQ(registrar_movimiento_caja(*s, "prestamo", pedido(I(1), T("m"))).error().mensaje,
            "El tipo de movimiento 'prestamo' no existe");
  s->conexion.cerrar();
  // The limits themselves pass.
  EXPECT_EQ(error(registrar(T("ingreso"), pedido(I(1), T(justo), T(std::string(100, 'k'))))), "");
  // SQLite's length counts characters for text, so the 201 stored bytes measure 200. The refusals
  // left no rows, so this is the one row in the table.
  EXPECT_EQ(b.entero("SELECT length(motivo) FROM movimientos_caja"), 200);
}

TEST_F(Movimientos, SinTurnoAbiertoLaCajaEstaCerrada) {
  PedidoMovimiento otra_cuenta = pedido(I(1), T("m"));
  // Account 2 is a cash account, but the open shift is on account 1.
  otra_cuenta.id_cuenta = 2;
  PedidoMovimiento otro_turno = pedido(I(1), T("m"));
  // Shift 7 does not exist; the answer is the same as for a closed one, since the INSERT cannot
  // tell them apart.
  otro_turno.id_turno = 7;
  EXPECT_EQ(error(registrar(T("retiro"), otra_cuenta)),
            "Esa cuenta ya no tiene un turno de caja abierto: revisá la operación.");
  EXPECT_EQ(error(registrar(T("retiro"), otro_turno)), "El turno de caja #7 ya no está abierto: el movimiento no se registró.");
  ASSERT_EQ(b.ejecutar("UPDATE turnos_caja SET estado = 'cerrado'"), "");
  // The key is new, so the lookup finds nothing and the refusal for the closed drawer comes
  // through.
  auto r = registrar(T("retiro"), pedido(I(1), T("m"), T("k")));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, nucleo::ErrorNegocio::Clase::CajaCerrada);
  EXPECT_EQ(r.error().mensaje, "No hay caja abierta: el movimiento no se registró. Abrí un turno de caja.");
  // A shift open on a bank account is no drawer.
  ASSERT_EQ(b.ejecutar("INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (3, 3, 0)"), "");
  // Shift 3 is open, but its account is of type banco, which the INSERT filters out.
  EXPECT_EQ(error(registrar(T("retiro"), pedido(I(1), T("m")))),
            "No hay caja abierta: el movimiento no se registró. Abrí un turno de caja.");
  EXPECT_EQ(cuantos(), 0);
  EXPECT_EQ(saldo(1), 1000);
}

}  // namespace
}  // namespace caja::contabilidad
