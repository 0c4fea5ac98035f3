/*
 * Sends cash-desk documents through encolar_ticket_caja with a test database and a fake printer,
 * and checks the stored document, the answer and the preview. con_impresora points the desk at the
 * fake printer; without that call the desk has no address and nothing is queued. Workers print on
 * their own time, so the test that reads a job's final state waits for them first, and the fixture
 * waits again before it is torn down.
 */
#include "caja/cola/documentos.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "caja/cola/apoyo_pruebas.h"
#include "caja/cola/comandas.h"
#include "caja/cola/trabajadores.h"
#include "caja/valor_json.h"
#include "nucleo/claves.h"
#include "pruebas/impresora_falsa.h"
#include "puro/tiempo.h"

namespace caja::cola {
namespace {

using apoyo::ColaDePrueba;
using nucleo::ValorRespuesta;
using std::chrono::seconds;

// Gives a marker text when d is no dict or lacks k, so a failed lookup shows up in the comparison
// instead of crashing. Otherwise the reference points into d and is good only as long as d is.
const ValorRespuesta& clave(const ValorRespuesta& d, std::string_view k) {
  static const ValorRespuesta nada = ValorRespuesta::texto("<absent>");
  const ValorRespuesta* v = d.si_dict() ? valor_en(*d.si_dict(), k) : nullptr;
  return v ? *v : nada;
}

ValorRespuesta leer(const std::string& json) { return *leer_valor_json(json); }

class DocumentosDeCaja : public ::testing::Test {
 protected:
  // The destructor's body runs before the members are destroyed, so the workers are waited for, up
  // to 30 seconds, while the database and the printer still exist.
  ~DocumentosDeCaja() override { EXPECT_TRUE(esperar_trabajadores(seconds(30))); }
  puro::tiempo::HoraFijaDelHilo ahora{{{2025, 3, 1}, 15 * 3600 + 7 * 60, 0}};  // 12:07 in Asunción
  ColaDePrueba b;
  pruebas::ImpresoraFalsa impresora;

  // Also sets the local's name to "La Esquina", the value the completed documents and the preview
  // are checked for.
  void con_impresora(int ancho_mm = 80) const {
    b.sql("UPDATE configuracion_local SET nombre_local = 'La Esquina', impresora_caja_ip = '" + impresora.ip() +
          "', impresora_caja_puerto = " + std::to_string(impresora.puerto()) +
          ", impresora_caja_ancho_mm = " + std::to_string(ancho_mm));
  }
  int64_t trabajos() const {
    const auto c = b.celda("SELECT count(*) FROM trabajos_impresion");
    return c.si_entero() ? *c.si_entero() : -1;
  }
};

TEST_F(DocumentosDeCaja, CadaTipoRecibeSoloLasClavesQueLeFaltan) {
  con_impresora();
  // Foreign keys are off because sale 5 itself is not written here, only its lines. The expected
  // amounts are 2000 / 1000 × 45000 = 90000 for the units and 350000 / 1000000 × 30000 = 10500 for
  // the kilos.
  b.sql("PRAGMA foreign_keys = OFF;"
        "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por) VALUES (1, 'Milanesa', 45000, 'unidad'),"
        "(2, 'Queso', 30000, 'kg');"
        "INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
        "costo_total_linea) VALUES (5, 1, 2000, 'unidad', 45000, 0), (5, 2, 350000, 'kg', 30000, 0)");
  // guardado is the whole stored text, so the position of the added keys is checked too: new ones
  // go to the end in the order impreso_hora, local, lineas, while an empty local or an old time is
  // replaced where it stands. With id_venta 0 no lineas key appears; with true, which does not
  // count as empty, the list is there but has no lines.
  const struct {
    const char* tipo;
    const char* documento;
    const char* guardado;
  } casos[] = {
      {"cobro", "{\"id_venta\": 5}",
       "{\"id_venta\": 5, \"impreso_hora\": \"01/03/2025 12:07\", \"local\": \"La Esquina\", \"lineas\": "
       "[{\"producto\": \"Milanesa\", \"cantidad_base\": 2000, \"vendido_por\": \"unidad\", \"importe\": 90000.0}, "
       "{\"producto\": \"Queso\", \"cantidad_base\": 350000, \"vendido_por\": \"kg\", \"importe\": 10500.0}]}"},
      // Lines already there stay, even none; a sale that counts as empty reads none.
      {"cobro", "{\"id_venta\": 5, \"lineas\": []}",
       "{\"id_venta\": 5, \"lineas\": [], \"impreso_hora\": \"01/03/2025 12:07\", \"local\": \"La Esquina\"}"},
      {"cobro", "{\"id_venta\": 0}", "{\"id_venta\": 0, \"impreso_hora\": \"01/03/2025 12:07\", \"local\": \"La Esquina\"}"},
      {"cobro", "{\"id_venta\": true, \"local\": \"Otro\"}",
       "{\"id_venta\": true, \"local\": \"Otro\", \"impreso_hora\": \"01/03/2025 12:07\", \"lineas\": []}"},
      {"cuenta", "{\"local\": \"\", \"impreso_hora\": \"antes\"}",
       "{\"local\": \"La Esquina\", \"impreso_hora\": \"01/03/2025 12:07\"}"},
      {"cierre", "{\"id_venta\": 5}", "{\"id_venta\": 5, \"impreso_hora\": \"01/03/2025 12:07\"}"},
  };
  for (const auto& c : casos) {
    const ValorRespuesta r = encolar_ticket_caja(b.ruta(), std::nullopt, c.tipo, leer(c.documento));
    ASSERT_TRUE(clave(r, "id_trabajo").si_entero()) << c.tipo << " " << c.documento << " " << valor_a_json(r);
    const int64_t id = *puro::a_i64(*clave(r, "id_trabajo").si_entero());
    EXPECT_EQ(b.de(id, "datos"), c.guardado) << c.documento;
    // A cash-desk job has no number and no order, and no shift here as none was opened; each reads
    // back as None.
    EXPECT_EQ(b.de(id, "tipo") + " " + b.de(id, "destino") + " " + b.de(id, "numero") + " " +
                  b.de(id, "id_pedido") + " " + b.de(id, "fecha_local") + " " + b.de(id, "id_turno"),
              std::string(c.tipo) + " caja None None 2025-03-01 None");
  }
}

TEST_F(DocumentosDeCaja, LasTresFormasDeLaRespuesta) {
  const ValorRespuesta cuenta = leer("{\"mesa\": \"4\", \"items\": [], \"total\": 0}");
  // No address: nothing is written, the preview is at 32.
  ValorRespuesta r = encolar_ticket_caja(b.ruta(), std::nullopt, "cuenta", cuenta);
  const std::string* ticket = clave(r, "ticket").si_texto();
  ASSERT_NE(ticket, nullptr) << valor_a_json(r);
  EXPECT_EQ(valor_a_json(ValorRespuesta::dict(std::vector(r.si_dict()->begin(), r.si_dict()->end() - 1))),
            "{\"impreso\": false, \"estado\": null, \"motivo\": \"impresora no configurada\"}");
  EXPECT_NE(ticket->find(std::string(32, '-') + "\n"), std::string::npos) << *ticket;
  EXPECT_EQ(ticket->find(std::string(33, '-')), std::string::npos) << *ticket;
  EXPECT_EQ(trabajos(), 0);

  // An 80 mm printer: queued, the preview at 48, and the printer gets it.
  con_impresora();
  r = encolar_ticket_caja(b.ruta(), std::nullopt, "cuenta", cuenta);
  // Read from the table and not from the answer, so the comparison below also proves that
  // id_trabajo names the row.
  const int64_t id = *b.celda("SELECT max(id) FROM trabajos_impresion").si_entero();
  EXPECT_EQ(valor_a_json(ValorRespuesta::dict(std::vector(r.si_dict()->begin(), r.si_dict()->end() - 1))),
            "{\"id_trabajo\": " + std::to_string(id) +
                ", \"estado\": \"pendiente\", \"impreso\": false, \"motivo\": \"en la fila de la impresora\"}");
  // Assigning r ended the life of the text that ticket pointed to, so it has to be fetched again
  // before use.
  ticket = clave(r, "ticket").si_texto();
  ASSERT_NE(ticket, nullptr);
  EXPECT_NE(ticket->find(std::string(48, '-')), std::string::npos) << *ticket;
  EXPECT_NE(ticket->find("La Esquina"), std::string::npos) << *ticket;
  EXPECT_TRUE(esperar_trabajadores(seconds(30)));
  EXPECT_EQ(b.de(id, "estado"), "impresa");
  // One job in all: the first call, without an address, sent nothing.
  EXPECT_EQ(impresora.trabajos().size(), 1u);

  // A failing insert: the failed form, the preview still there, no job.
  b.sql("CREATE TRIGGER falla BEFORE INSERT ON trabajos_impresion BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
  // The text counts as an empty document, which gains impreso_hora and local before the insert
  // fails; that is enough for the bill to render.
  r = encolar_ticket_caja(b.ruta(), std::nullopt, "cuenta", ValorRespuesta::texto("no es un dict"));
  EXPECT_EQ(valor_a_json(ValorRespuesta::dict(std::vector(r.si_dict()->begin(), r.si_dict()->end() - 1))),
            "{\"impreso\": false, \"estado\": null, \"motivo\": \"no se pudo encolar: Interno(\\\"disco lleno\\\")\"}");
  EXPECT_TRUE(clave(r, "ticket").si_texto());
  EXPECT_EQ(trabajos(), 1);
  // A preview that does not render is null in any form.
  EXPECT_EQ(valor_a_json(vista_previa_documento("cobro", {{"lineas", ValorRespuesta::texto("x")}}, 32)), "null");
}

// A name stored with bytes that are not UTF-8: the preview shows U+FFFD in
// their place, and the answer still comes.
TEST_F(DocumentosDeCaja, UnTextoQueNoEsUtf8NoCortaLaVistaPrevia) {
  // The byte \xff never occurs in UTF-8. The preview is called directly, so no job or printer
  // takes part.
  const ValorRespuesta::Dict cuenta = {{"mesa", ValorRespuesta::texto("4")},
                                       {"local", ValorRespuesta::texto("La Esquina \xff")},
                                       {"items", ValorRespuesta::lista({})},
                                       {"total", ValorRespuesta::entero(0)}};
  const ValorRespuesta ticket = vista_previa_documento("cuenta", cuenta, 32);
  ASSERT_NE(ticket.si_texto(), nullptr) << valor_a_json(ticket);
  EXPECT_NE(ticket.si_texto()->find("La Esquina \xEF\xBF\xBD"), std::string::npos) << *ticket.si_texto();
}

}  // namespace
}  // namespace caja::cola
