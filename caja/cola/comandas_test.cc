/*
 * Drives encolar_comandas against a test database and compares its answer and the rows it leaves
 * in trabajos_impresion with exact text, so the order of JSON keys is checked too. The fixture
 * plays the order's transaction around the call: open, begin, write one row, savepoint, enqueue,
 * release, close. The tests vary lines, stations, shifts and existing jobs to pin down grouping,
 * numbering and rollback. The last test takes dict_con_clave on its own, with no database.
 */
#include "caja/cola/comandas.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "caja/cola/apoyo_pruebas.h"
#include "caja/valor_json.h"
#include "nucleo/conexion.h"
#include "puro/tiempo.h"

namespace caja::cola {
namespace {

using apoyo::ColaDePrueba;
using nucleo::ValorRespuesta;

ValorRespuesta e(int64_t n) { return ValorRespuesta::entero(n); }

// Without va the key va_a_cocina is left out altogether, which is a different case from false: a
// line without it goes to the kitchen, one with false does not.
ValorRespuesta linea(ValorRespuesta estacion, const std::string& producto, std::optional<bool> va = std::nullopt) {
  ValorRespuesta::Dict d{{"producto", ValorRespuesta::texto(producto)},
                         {"cantidad_base", e(1000)},
                         {"vendido_por", ValorRespuesta::texto("unidad")},
                         {"id_estacion", std::move(estacion)}};
  if (va) d.push_back({"va_a_cocina", ValorRespuesta::booleano(*va)});
  return ValorRespuesta::dict(std::move(d));
}

ValorRespuesta orden(ValorRespuesta::Lista lineas, int64_t id_pedido = 8) {
  return ValorRespuesta::dict({{"id_pedido", e(id_pedido)},
                               {"mesa", ValorRespuesta::texto("4")},
                               {"lineas", ValorRespuesta::lista(std::move(lineas))}});
}

// d must be a dict, since its pointer is followed unchecked. The reference points into d, or to a
// static marker when k is not there; the marker prints as a text, so an absent key cannot pass for
// a null value.
const ValorRespuesta& clave(const ValorRespuesta& d, std::string_view k) {
  for (const auto& x : *d.si_dict())
    if (x.clave == k) return x.valor;
  static const ValorRespuesta nada = ValorRespuesta::texto("<absent>");
  return nada;
}

// The order's own step: a write transaction already open, the savepoint
// around the tickets, the release and the commit.
class ComandasDelPedido : public ::testing::Test {
 protected:
  puro::tiempo::HoraFijaDelHilo ahora{{{2025, 3, 1}, 15 * 3600, 0}};
  ColaDePrueba b;

  // Returns what encolar_comandas answered; a failure to open or to begin comes back the same way,
  // before anything is written. With confirmar false the closing drops the whole transaction.
  puro::Resultado<ValorRespuesta, nucleo::ErrorNegocio> en_el_pedido(const ValorRespuesta& doc, bool confirmar = true) {
    auto s = nucleo::abrir_conexion(b.ruta());
    if (!s) return puro::falla(s.error());
    // The order's own rows are not written here, so its id is no key.
    EXPECT_TRUE(s->conexion.ejecutar_lote("PRAGMA foreign_keys = OFF"));
    auto c = nucleo::iniciar_escritura(*s);
    if (!c) return puro::falla(c.error());
    // This row is written before the savepoint, so it must outlive a failed enqueue; the failure
    // test counts it.
    EXPECT_TRUE((*c)->ejecutar_lote("INSERT INTO cuentas_financieras (nombre, tipo) SELECT 'del pedido ' || count(*), 'banco' FROM "
                                    "cuentas_financieras"));
    EXPECT_TRUE((*c)->ejecutar_lote("SAVEPOINT encolar_impresion"));
    auto r = encolar_comandas(*s, doc);
    if (!r) {
      EXPECT_TRUE((*c)->ejecutar_lote("ROLLBACK TO encolar_impresion"));
    }
    // ROLLBACK TO undoes the work but leaves the savepoint open, so the release is due on both
    // paths.
    EXPECT_TRUE((*c)->ejecutar_lote("RELEASE encolar_impresion"));
    EXPECT_TRUE(nucleo::cerrar_conexion(std::move(*s), confirmar));
    return r;
  }
  int64_t entero(const std::string& sql) const {
    const auto c = b.celda(sql);
    return c.si_entero() ? *c.si_entero() : -1;
  }
  // One text for all jobs in id order, each as
  // destino#numero/id_pedido/fecha_local/id_turno/dispositivo. In SQL a null operand makes the
  // whole concatenation null and group_concat skips it, hence the ifnull on id_turno; a job with
  // another of these columns null would vanish from the text.
  std::string trabajos() const {
    return b.texto("SELECT group_concat(destino || '#' || numero || '/' || id_pedido || '/' || fecha_local || '/' || "
                   "ifnull(id_turno, '-') || '/' || dispositivo, ' ') FROM (SELECT * FROM trabajos_impresion ORDER "
                   "BY id)");
  }
};

// Seven lines become four groups in order of first appearance. The id true keeps a group of its
// own beside station 1, and the bare text "suelta" falls in with the null station. Only station 3
// has an address, so only its two lines become a job.
TEST_F(ComandasDelPedido, CadaEstacionConImpresoraRecibeSuTicketNumeradoDentroDelPedido) {
  b.estacion(3, "Parrilla", "127.0.0.9", 9100);
  b.sql("INSERT INTO estaciones (id, nombre_interno) VALUES (1, 'Barra');"
        "UPDATE estaciones SET impresora_ancho_mm = 58 WHERE id = 1");
  auto r = en_el_pedido(orden({linea(e(3), "Lomito"), linea(e(1), "Chopp"), linea(e(3), "Mandioca", true),
                               linea(e(2), "Agua", false), linea(ValorRespuesta::booleano(true), "Raro"),
                               linea(ValorRespuesta::nulo(), "Sin estación"), ValorRespuesta::texto("suelta")}));
  ASSERT_TRUE(r) << r.error();
  const auto& l = *r->si_lista();
  ASSERT_EQ(l.size(), 4u);  // 3, 1, true, null: station 2 does not go to the kitchen

  const int64_t id = entero("SELECT id FROM trabajos_impresion");
  EXPECT_EQ(valor_a_json(ValorRespuesta::dict(std::vector(l[0].si_dict()->begin(), l[0].si_dict()->end() - 1))),
            "{\"id_estacion\": 3, \"id_trabajo\": " + std::to_string(id) +
                ", \"numero\": 1, \"estado\": \"pendiente\", \"impreso\": false, \"motivo\": \"en la fila de la "
                "impresora\"}");
  EXPECT_EQ(trabajos(), "estacion:3#1/8/2025-03-01/-/red:127.0.0.9:9100");
  // The stored document is the order with the station's lines only, in order.
  EXPECT_EQ(b.de(id, "datos"),
            "{\"id_pedido\": 8, \"mesa\": \"4\", \"lineas\": [{\"producto\": \"Lomito\", \"cantidad_base\": 1000, "
            "\"vendido_por\": \"unidad\", \"id_estacion\": 3}, {\"producto\": \"Mandioca\", \"cantidad_base\": 1000, "
            "\"vendido_por\": \"unidad\", \"id_estacion\": 3, \"va_a_cocina\": true}]}");
  EXPECT_EQ(b.de(id, "tipo") + b.de(id, "estado"), "comandapendiente");

  // The queued preview: the printer's width (80 mm: 48), its name, the number.
  const std::string* ticket = clave(l[0], "ticket").si_texto();
  ASSERT_NE(ticket, nullptr);
  EXPECT_NE(ticket->find("*** PARRILLA ***"), std::string::npos) << *ticket;
  EXPECT_NE(ticket->find("COMANDA 1"), std::string::npos) << *ticket;
  EXPECT_NE(ticket->find(std::string(48, '-')), std::string::npos) << *ticket;
  EXPECT_EQ(ticket->find("Mandioca") > ticket->find("Lomito"), true);
  EXPECT_EQ(ticket->find("Chopp"), std::string::npos);

  // A station without address, true and null: not queued, previews at 32.
  for (size_t i = 1; i < 4; ++i) {
    // Drops id_estacion in front and the ticket at the end; the ids are compared together after
    // the loop. There is no id_trabajo or numero among the keys, as no job was written.
    EXPECT_EQ(valor_a_json(ValorRespuesta::dict(std::vector(l[i].si_dict()->begin() + 1, l[i].si_dict()->end() - 1))),
              "{\"impreso\": false, \"estado\": null, \"motivo\": \"impresora no configurada\"}");
    if (i == 3) continue;  // its text line does not render
    const std::string* t = clave(l[i], "ticket").si_texto();
    ASSERT_NE(t, nullptr) << i;
    EXPECT_NE(t->find(std::string(32, '-') + "\n"), std::string::npos) << *t;
    // A run of 32 that ends the line and no run of 33 fix the width at exactly 32.
    EXPECT_EQ(t->find(std::string(33, '-')), std::string::npos) << *t;
    EXPECT_EQ(t->find("COMANDA 1"), std::string::npos) << *t;
  }
  EXPECT_EQ(valor_a_json(clave(l[1], "id_estacion")) + valor_a_json(clave(l[2], "id_estacion")) +
                valor_a_json(clave(l[3], "id_estacion")),
            "1truenull");
  EXPECT_NE(clave(l[1], "ticket").si_texto()->find("*** BARRA ***"), std::string::npos);
  EXPECT_EQ(valor_a_json(clave(l[3], "ticket")), "null");
}

TEST_F(ComandasDelPedido, SinLineasDeCocinaNiDocumentoNoSeEscribeNada) {
  b.estacion(2, "Barra", "127.0.0.9", 9100);
  auto r = en_el_pedido(orden({linea(e(2), "Agua", false)}));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(valor_a_json(*r), "[]");
  // Not a dict: nothing is read, not even the clock or the connection.
  nucleo::ConexionBd sin_uso;
  // sin_uso was never opened, so the call has to return before it touches the connection.
  auto lista = encolar_comandas(sin_uso, ValorRespuesta::lista({linea(e(2), "Agua")}));
  ASSERT_TRUE(lista);
  EXPECT_EQ(valor_a_json(*lista), "[]");
  EXPECT_EQ(entero("SELECT count(*) FROM trabajos_impresion"), 0);
}

TEST_F(ComandasDelPedido, LaNumeracionEsPorEstacionYTurnoSinContarReimpresiones) {
  b.estacion(3, "Parrilla", "127.0.0.9", 9100);
  b.estacion(4, "Barra", "127.0.0.8", 9100);
  // No shift ever: yesterday's 5 and another station's 9 do not count.
  b.trabajo("tipo, destino, fecha_local, numero", "'comanda', 'estacion:3', '2025-02-28', 5");
  b.trabajo("tipo, destino, fecha_local, numero", "'comanda', 'estacion:4', '2025-03-01', 9");
  auto r = en_el_pedido(orden({linea(e(3), "Lomito")}, 20));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(valor_a_json(clave((*r->si_lista())[0], "numero")), "1");

  // A shift: 40 tickets in the closed one, the new one starts at 1; a
  // reprint of ticket 7 keeps its number out of the count.
  b.sql("INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (100, 'Caja', 'efectivo');"
        "INSERT INTO turnos_caja (id, id_cuenta, fecha_apertura, fecha_cierre, estado, monto_apertura) VALUES "
        "(1, 100, '2025-03-01 08:00:00', '2025-03-01 10:00:00', 'cerrado', 0),"
        "(2, 100, '2025-03-01 11:00:00', NULL, 'abierto', 0)");
  b.trabajo("tipo, destino, fecha_local, numero, id_turno", "'comanda', 'estacion:3', '2025-03-01', 40, 1");
  r = en_el_pedido(orden({linea(e(3), "Lomito"), linea(e(4), "Chopp")}, 21));
  ASSERT_TRUE(r) << r.error();
  // Both stations start at 1 in shift 2, hence "1" and "1" joined: neither the 40 of shift 1 nor
  // the 9 without a shift counts.
  EXPECT_EQ(valor_a_json(clave((*r->si_lista())[0], "numero")) + valor_a_json(clave((*r->si_lista())[1], "numero")),
            "11");
  b.sql("UPDATE trabajos_impresion SET numero = 7 WHERE id_pedido = 21 AND destino = 'estacion:3'");
  b.trabajo("tipo, destino, fecha_local, numero, id_turno, reimpresion_de",
            "'comanda', 'estacion:3', '2025-03-01', 7, 2, 1");
  b.sql("UPDATE trabajos_impresion SET numero = 8 WHERE reimpresion_de IS NOT NULL");  // even a higher one
  r = en_el_pedido(orden({linea(e(3), "Lomito")}, 22));
  ASSERT_TRUE(r) << r.error();
  // The highest ordinary ticket is 7, so 8 follows; had the reprint numbered 8 been counted, this
  // would be 9.
  EXPECT_EQ(valor_a_json(clave((*r->si_lista())[0], "numero")), "8");
  EXPECT_EQ(b.texto("SELECT group_concat(numero || ':' || ifnull(id_turno, '-'), ' ') FROM (SELECT * FROM "
                    "trabajos_impresion WHERE id_pedido IS NOT NULL ORDER BY id)"),
            "1:- 7:2 1:2 8:2");
  // After the closing, before the next opening, the closed shift goes on.
  b.sql("UPDATE turnos_caja SET estado = 'cerrado', fecha_cierre = '2025-03-01 14:00:00' WHERE id = 2");
  r = en_el_pedido(orden({linea(e(3), "Lomito")}, 23));
  ASSERT_TRUE(r) << r.error();
  // Shift 2 is closed but still the one that counts: its highest is 8, so 9 follows instead of a
  // fresh 1.
  EXPECT_EQ(valor_a_json(clave((*r->si_lista())[0], "numero")), "9");
}

TEST_F(ComandasDelPedido, UnaFallaDeshaceLosTicketsDelPasoYElPedidoQueda) {
  b.estacion(3, "Parrilla", "127.0.0.9", 9100);
  b.estacion(4, "Barra", "127.0.0.8", 9100);
  // The second station's insert fails after the first was written.
  b.sql("CREATE TRIGGER falla BEFORE INSERT ON trabajos_impresion WHEN NEW.destino = 'estacion:4' BEGIN "
        "SELECT RAISE(ABORT, 'disco lleno'); END");
  // Station 3's ticket is inserted first, then the trigger aborts station 4's. The abort takes
  // back only its own statement; the first ticket goes with the ROLLBACK TO in en_el_pedido, and
  // the row written before the savepoint is committed.
  auto r = en_el_pedido(orden({linea(e(3), "Lomito"), linea(e(4), "Chopp")}));
  ASSERT_FALSE(r);
  EXPECT_EQ(nucleo::mostrar_error_negocio(r.error()), "Interno(\"disco lleno\")");
  EXPECT_EQ(entero("SELECT count(*) FROM trabajos_impresion"), 0);
  EXPECT_EQ(entero("SELECT count(*) FROM cuentas_financieras WHERE nombre LIKE 'del pedido%'"), 1);

  // A preview that does not render is no failure: the job stays queued.
  b.sql("DROP TRIGGER falla");
  ValorRespuesta sin_producto = ValorRespuesta::dict({{"id_estacion", e(3)}});
  r = en_el_pedido(orden({sin_producto}));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(valor_a_json(clave((*r->si_lista())[0], "ticket")), "null");
  // Numbering starts at 1 again, so the ticket that was rolled back used up no number.
  EXPECT_EQ(valor_a_json(clave((*r->si_lista())[0], "numero")), "1");
  // Jobs of a transaction that rolls back do not stay either.
  r = en_el_pedido(orden({linea(e(3), "Lomito")}), false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(entero("SELECT count(*) FROM trabajos_impresion"), 1);
}

TEST(DictConClave, ReemplazaLaPrimeraEnSuLugarOAgregaAlFinal) {
  const ValorRespuesta::Dict d{{"a", e(1)}, {"b", e(2)}, {"a", e(3)}};
  // The first "a" becomes 9 in place and the later duplicate keeps its 3. Written as JSON the
  // duplicates merge, with the last value at the first position, which is why the text shows 3;
  // the entries themselves are checked next.
  EXPECT_EQ(valor_a_json(ValorRespuesta::dict(dict_con_clave(d, "a", e(9)))), "{\"a\": 3, \"b\": 2}");
  const auto nuevo = dict_con_clave(d, "a", e(9));
  EXPECT_EQ(nuevo.size(), 3u);
  EXPECT_EQ(valor_a_json(nuevo[0].valor) + valor_a_json(nuevo[2].valor), "93");
  const auto agregado = dict_con_clave(d, "c", e(5));
  ASSERT_EQ(agregado.size(), 4u);
  EXPECT_EQ(agregado[3].clave, "c");
}

}  // namespace
}  // namespace caja::cola
