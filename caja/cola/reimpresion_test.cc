/*
 * Tests reprints and test pages end to end, with a test database, the real worker threads and a
 * fake network printer. The calls start workers in the background, so a test must wait for them
 * before it reads a final state or what the printer received. Rows are mostly written by SQL,
 * which lets a test begin from states such as "fallo" or "desconocido" without having to provoke
 * them. The naming of destinations is tested apart, on rows built in memory.
 */
#include "caja/cola/reimpresion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>

#include "caja/cola/apoyo_pruebas.h"
#include "caja/cola/trabajadores.h"
#include "caja/db/impresion.h"
#include "caja/valor_json.h"
#include "pruebas/impresora_falsa.h"
#include "pruebas/apoyo.h"

namespace caja::cola {
namespace {

using apoyo::ColaDePrueba;
using std::chrono::seconds;

class Reimpresion : public ::testing::Test {
 protected:
  // The body of a destructor runs before the members are destroyed, so the workers end while the
  // database and the fake printer they use still exist. Tests that start workers rely on this even
  // when an assertion returns early.
  ~Reimpresion() override { EXPECT_TRUE(esperar_trabajadores(seconds(40))); }
  ColaDePrueba b;
  pruebas::ImpresoraFalsa impresora;

  std::string clave() const { return "red:" + impresora.ip() + ":" + std::to_string(impresora.puerto()); }
  // The error's message, or "ok".
  template <class R>
  static std::string mensaje(const R& r) {
    return r ? "ok" : r.error().mensaje;
  }
};

TEST_F(Reimpresion, UnTicketFallidoSaleOtraVezConSuNumeroEnLaImpresoraDeAhora) {
  b.estacion(3, "Parrilla", impresora.ip(), impresora.puerto());
  b.sql("INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja', 'efectivo');"
        "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura, estado) VALUES (4, 1, 0, 'abierto');"
        "PRAGMA foreign_keys = OFF;"
        "INSERT INTO trabajos_impresion (id, tipo, destino, id_estacion, id_pedido, fecha_local, numero, datos, "
        "dispositivo, estado, motivo) VALUES (20, 'comanda', 'estacion:3', 3, NULL, '2025-02-28', 12, "
        "'{\"mesa\": \"4\", \"lineas\": [{\"producto\": \"Lomito\", \"cantidad_base\": 1000, \"vendido_por\": "
        "\"unidad\"}]}', 'red:10.0.0.1:9100', 'fallo', 'No responde la impresora en 10.0.0.1')");
  auto r = reimprimir_trabajo(b.ruta(), std::nullopt, 20);
  ASSERT_TRUE(r) << r.error();
  // The seeded job has id 20 and the reprint gets a higher one, so the maximum is the new job.
  const int64_t nuevo = *b.celda("SELECT max(id) FROM trabajos_impresion").si_entero();
  EXPECT_EQ(valor_a_json(*r),
            "{\"id_trabajo\": " + std::to_string(nuevo) + ", \"reimpresion_de\": 20, \"estado\": \"pendiente\"}");
  // The same ticket: number, order, date and document; no shift as before,
  // the open one notwithstanding; the printer configured now.
  EXPECT_EQ(b.texto("SELECT tipo || ' ' || destino || ' ' || numero || ' ' || ifnull(id_pedido, '-') || ' ' || "
                    "fecha_local || ' ' || ifnull(id_turno, '-') || ' ' || reimpresion_de || ' ' || dispositivo || ' ' "
                    "|| (datos = (SELECT datos FROM trabajos_impresion WHERE id = 20)) FROM trabajos_impresion WHERE "
                    "id = " + std::to_string(nuevo)),
            "comanda estacion:3 12 - 2025-02-28 - 20 " + clave() + " 1");
  // Only the notice of the old job is settled, giving "1"; its state stays "fallo" as the record
  // of what happened.
  EXPECT_EQ(b.de(20, "resuelto") + b.de(20, "estado"), "1fallo");
  // It prints, with the reprint banner.
  ASSERT_TRUE(esperar_trabajadores(seconds(30)));
  EXPECT_EQ(b.de(nuevo, "estado"), "impresa");
  ASSERT_EQ(impresora.trabajos().size(), 1u);
  EXPECT_NE(impresora.trabajos()[0].find("REIMPRESION"), std::string::npos);
  EXPECT_NE(impresora.trabajos()[0].find("COMANDA 12"), std::string::npos);

  // Once only; and the reprint of a job kept in a shift keeps its shift.
  EXPECT_EQ(mensaje(reimprimir_trabajo(b.ruta(), std::nullopt, 20)),
            "Ese ticket ya se reimprimió o no hace falta reimprimirlo");
  // The printed reprint is forced back to a state that can be reprinted and given shift 4. The
  // next call goes to the db function directly, which queues the job without waking a worker.
  b.sql("UPDATE trabajos_impresion SET estado = 'desconocido', id_turno = 4 WHERE id = " + std::to_string(nuevo));
  auto otra = db::encolar_reimpresion(b.ruta(), nuevo);
  ASSERT_TRUE(otra) << otra.error();
  EXPECT_EQ(b.de(*otra, "id_turno") + " " + b.de(*otra, "reimpresion_de"), "4 " + std::to_string(nuevo));
}

TEST_F(Reimpresion, LoQueNoSeReimprimeNoCambiaNada) {
  b.estacion(3, "Parrilla", impresora.ip(), impresora.puerto());
  // Stations 5 and 6 have no printer, one with a name and one with an empty name, and the cash
  // desk loses both its printer name and its address. Station 9 is not created at all, which
  // stands for one that was deleted.
  b.sql("INSERT INTO estaciones (id, nombre_interno) VALUES (5, 'Cocina'), (6, '');"
        "UPDATE configuracion_local SET impresora_caja_nombre = NULL, impresora_caja_ip = NULL");
  const struct {
    const char* destino;
    const char* estado;
    const char* mensaje;
  } casos[] = {
      {"estacion:3", "impresa", "Ese ticket ya se reimprimió o no hace falta reimprimirlo"},
      {"estacion:3", "pendiente", "Ese ticket ya se reimprimió o no hace falta reimprimirlo"},
      {"estacion:3", "enviando", "Ese ticket ya se reimprimió o no hace falta reimprimirlo"},
      {"estacion:3", "entregada", "Ese ticket ya se reimprimió o no hace falta reimprimirlo"},
      {"estacion:3", "retenido", "Ese ticket ya se reimprimió o no hace falta reimprimirlo"},
      {"estacion:5", "fallo", "Cocina no tiene impresora configurada"},
      {"estacion:6", "fallo", "Estación no tiene impresora configurada"},
      {"estacion:9", "fallo", "Estación no tiene impresora configurada"},  // deleted
      {"caja", "fallo", "Caja no tiene impresora configurada"},
  };
  for (const auto& c : casos) {
    // Each case starts with job 1 alone in the table. The "1 0" expected below then proves two
    // things: no job was added, and the notice of job 1 was not settled by the refused call.
    b.sql("DELETE FROM trabajos_impresion");
    b.trabajo("id, tipo, destino, fecha_local, estado", std::string("1, 'cuenta', '") + c.destino +
                                                             "', '2025-03-01', '" + c.estado + "'");
    EXPECT_EQ(mensaje(reimprimir_trabajo(b.ruta(), std::nullopt, 1)), c.mensaje) << c.destino << " " << c.estado;
    EXPECT_EQ(b.texto("SELECT count(*) || ' ' || max(resuelto) FROM trabajos_impresion"), "1 0") << c.estado;
  }
  // The state alone would allow this reprint and the station has a printer, so the refusal comes
  // from the settled notice.
  b.sql("UPDATE trabajos_impresion SET destino = 'estacion:3', estado = 'fallo', resuelto = 1");
  EXPECT_EQ(mensaje(reimprimir_trabajo(b.ruta(), std::nullopt, 1)),
            "Ese ticket ya se reimprimió o no hace falta reimprimirlo");
  EXPECT_EQ(mensaje(reimprimir_trabajo(b.ruta(), std::nullopt, 9999)), "El trabajo de impresión 9999 no existe");
}

// Covers the fallbacks in order: the printer's name, the station's name, then the fixed word.
// Empty text, NULL and the number 0 count as no name, while the number 7 is written as "7".
TEST(NombreDelDestino, ImpresoraEstacionOElNombreDeSiempre) {
  auto fila = [](std::initializer_list<std::pair<std::string, nucleo::ValorSql>> e) {
    ImpresoraConfigurada f;
    for (const auto& x : e) f.entradas.push_back(x);
    return f;
  };
  using nucleo::ValorSql;
  const auto con_nombre = fila({{"nombre_interno", ValorSql::texto("Parrilla")}, {"nombre_impresora", ValorSql::texto("Epson")}});
  const auto sin_nombre = fila({{"nombre_interno", ValorSql::texto("Parrilla")}, {"nombre_impresora", ValorSql::texto("")}});
  const auto numero = fila({{"nombre_interno", ValorSql::nulo()}, {"nombre_impresora", ValorSql::entero(7)}});
  const auto nada = fila({{"nombre_interno", ValorSql::texto("")}, {"nombre_impresora", ValorSql::entero(0)}});
  const auto caja = fila({{"nombre_impresora", ValorSql::texto("")}, {"nombre_interno", ValorSql::texto("Caja")}});
  EXPECT_EQ(nombre_del_destino(&con_nombre, "estacion:3"), "Epson");
  EXPECT_EQ(nombre_del_destino(&sin_nombre, "estacion:3"), "Parrilla");
  EXPECT_EQ(nombre_del_destino(&numero, "estacion:3"), "7");
  EXPECT_EQ(nombre_del_destino(&nada, "estacion:3"), "Estación");
  EXPECT_EQ(nombre_del_destino(nullptr, "estacion:3"), "Estación");
  EXPECT_EQ(nombre_del_destino(&con_nombre, "caja"), "Epson");
  EXPECT_EQ(nombre_del_destino(&caja, "caja"), "Caja");
  EXPECT_EQ(nombre_del_destino(nullptr, "caja"), "Caja");
}

// Adds nothing to the fixture; it gives the test page cases a suite name of their own with the
// same setup and the same wait at the end.
class PaginaDePrueba : public Reimpresion {};

TEST_F(PaginaDePrueba, EsperaElResultadoDelTrabajador) {
  b.estacion(3, "Parrilla", impresora.ip(), impresora.puerto());
  // Nothing listens on this port of the local machine, so sends to station 4 get no answer and end
  // as "fallo" after the worker's retries, well within the 15 seconds.
  const int puerto = pruebas::puerto_libre();
  b.estacion(4, "Barra", "127.0.0.1", puerto);
  auto r = imprimir_prueba(b.ruta(), std::nullopt, "estacion:3");
  ASSERT_TRUE(r) << r.error();
  const int64_t id = *b.celda("SELECT max(id) FROM trabajos_impresion").si_entero();
  EXPECT_EQ(valor_a_json(*r), "{\"id_trabajo\": " + std::to_string(id) +
                                  ", \"estado\": \"impresa\", \"motivo\": \"Imprimió\", \"mensaje\": \"Imprimió.\"}");
  // No shift is open here, so id_turno reads "None". Only the first 11 characters of datos are
  // compared, up to the space after the colon, because the rest is the time of the run.
  EXPECT_EQ(b.de(id, "tipo") + " " + b.de(id, "id_turno") + " " + b.de(id, "datos").substr(0, 11), "prueba None {\"cuando\": ");
  // Nobody listens: the worker's motive is the message.
  r = imprimir_prueba(b.ruta(), std::nullopt, "estacion:4");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(valor_a_json(*r).substr(valor_a_json(*r).find("\"estado\"")),
            "\"estado\": \"fallo\", \"motivo\": \"No responde la impresora en 127.0.0.1\", \"mensaje\": \"No responde "
            "la impresora en 127.0.0.1\"}");

  b.sql("UPDATE configuracion_local SET impresora_caja_nombre = NULL, impresora_caja_ip = NULL");
  EXPECT_EQ(mensaje(imprimir_prueba(b.ruta(), std::nullopt, "caja")),
            "Caja no tiene impresora configurada: guardá la conexión antes de probar");
  EXPECT_EQ(mensaje(imprimir_prueba(b.ruta(), std::nullopt, "estacion:999")), "Esa estación no existe");
  // The two jobs are those of stations 3 and 4; both refused calls left the queue as it was.
  EXPECT_EQ(b.texto("SELECT count(*) FROM trabajos_impresion"), "2");
}

TEST_F(PaginaDePrueba, DetrasDeOtroTrabajoContestaALosQuinceSegundos) {
  b.estacion(3, "Parrilla", impresora.ip(), impresora.puerto());
  // Another job of the device is being sent all along: its send lock is held.
  auto fila = db::leer_impresora_del_destino(b.ruta(), "estacion:3");
  ASSERT_TRUE(fila && *fila);
  // The lock is found through the description of the same printer row, so it is the very mutex the
  // worker will ask for. The worker can still claim the job, which becomes "enviando", and then
  // blocks before sending. The polling in imprimir_prueba does not take this lock, so the test
  // does not block itself.
  const auto envio = cerrojo_de_dispositivo(descripcion_de_impresora(**fila));
  std::unique_lock ocupada(*envio);
  const auto inicio = std::chrono::steady_clock::now();
  auto r = imprimir_prueba(b.ruta(), std::nullopt, "estacion:3");
  const auto espera = std::chrono::steady_clock::now() - inicio;
  ocupada.unlock();
  ASSERT_TRUE(r) << r.error();
  // The lower bound shows that the call used up its whole limit; the two seconds above it leave
  // room for queueing, the last poll and a slow machine.
  EXPECT_GE(espera, seconds(15));
  EXPECT_LT(espera, seconds(17));
  const std::string texto = valor_a_json(*r);
  EXPECT_EQ(texto.substr(texto.find("\"estado\"")),
            "\"estado\": \"enviando\", \"motivo\": null, \"mensaje\": \"Todavía está en la fila de la impresora: "
            "esperá un momento y mirá si salió.\"}");
  // It prints once the device is free.
  ASSERT_TRUE(esperar_trabajadores(seconds(30)));
  EXPECT_EQ(b.de(*b.celda("SELECT max(id) FROM trabajos_impresion").si_entero(), "estado"), "impresa");
}

}  // namespace
}  // namespace caja::cola
