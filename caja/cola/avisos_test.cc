/*
 * Tests the address matcher alone, the motive filter against a table of cases, and the notices end
 * to end on a real database. The notices' test is one long story: jobs seen without any shift,
 * then a shift added that changes which of them are listed, then marks that remove them. Its later
 * expectations depend on the rows and marks made before them.
 */
#include "caja/cola/avisos.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/cola/apoyo_pruebas.h"
#include "caja/valor_json.h"
#include "pruebas/apoyo.h"
#include "puro/tiempo.h"

namespace caja::cola {
namespace {

using apoyo::ColaDePrueba;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

TEST(MotivoSinIp, ComoPythonQuitaLasDirecciones) {
  const auto casos = ::pruebas::leer_casos("caja/cola/casos/motivos_sin_ip.tsv");
  // Each case has two columns, the motive and the text expected from it. The lower bound on the
  // count makes a truncated file fail instead of passing with few cases.
  ASSERT_GT(casos.size(), 3000u);
  for (const auto& c : casos) {
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(valor_a_json(motivo_sin_ip(ValorSql::texto(c[0]))), valor_a_json(ValorRespuesta::texto(c[1])))
        << c[0];
  }
  // Other cells are given as they are.
  EXPECT_EQ(valor_a_json(motivo_sin_ip(ValorSql::nulo())), "null");
  EXPECT_EQ(valor_a_json(motivo_sin_ip(ValorSql::entero(12))), "12");
  EXPECT_EQ(valor_a_json(motivo_sin_ip(ValorSql::texto(""))), "\"\"");
}

class Avisos : public ::testing::Test {
 protected:
  // Fixes today as 2025-03-01 at 15:00, the date the rows below are compared with. Declared before
  // b, it is in force while the database is built and until it is destroyed.
  puro::tiempo::HoraFijaDelHilo ahora{{{2025, 3, 1}, 15 * 3600, 0}};
  ColaDePrueba b;

  // An error comes back between angle brackets, so it cannot be taken for a JSON list.
  std::string avisos(bool es_admin) const {
    auto r = db::listar_avisos_impresion(b.ruta(), es_admin);
    return r ? valor_a_json(*r) : "<" + r.error().mensaje + ">";
  }
  std::string marcar(int64_t id) const {
    auto r = db::marcar_aviso_resuelto(b.ruta(), id);
    return r ? valor_a_json(*r) : r.error().mensaje;
  }
};

TEST_F(Avisos, LosDelDiaSinTurnoYLuegoLosDelTurnoActual) {
  // An empty cash desk printer name makes job 6 below come out as "Caja".
  b.sql("INSERT INTO estaciones (id, nombre_interno, nombre_impresora) VALUES (3, 'Parrilla', NULL);"
        "UPDATE configuracion_local SET impresora_caja_nombre = ''");
  b.trabajo("id, tipo, destino, fecha_local, numero, estado, motivo, id_pedido",
            "1, 'comanda', 'estacion:3', '2025-03-01', 7, 'fallo', 'No responde la impresora en 127.0.0.9:9100', NULL");
  // A test print gives no notice, even when it failed today.
  b.trabajo("id, tipo, destino, fecha_local, estado", "2, 'prueba', 'estacion:3', '2025-03-01', 'fallo'");
  b.trabajo("id, tipo, destino, fecha_local, estado", "3, 'cobro', 'caja', '2025-02-28', 'fallo'");  // yesterday
  b.trabajo("id, tipo, destino, fecha_local, estado", "4, 'cobro', 'caja', '2025-03-01', 'impresa'");
  b.trabajo("id, tipo, destino, fecha_local, estado, resuelto", "5, 'cobro', 'caja', '2025-03-01', 'fallo', 1");
  // Job 6 repeats "mesa" to show that the last value wins, and job 7 holds a document that is not
  // JSON and an address glued to a letter.
  b.sql("INSERT INTO trabajos_impresion (id, tipo, destino, fecha_local, estado, reimpresion_de, datos, motivo) "
        "VALUES (6, 'cuenta', 'caja', '2025-03-01', 'retenido', 1, '{\"mesa\": \"4\", \"id_venta\": 9, \"mesa\": "
        "\"5\"}', 'sin papel'), (7, 'comanda', 'estacion:8', '2025-03-01', 'desconocido', NULL, 'no es json', "
        "'en 10.0.0.1x')");
  // Of the seven jobs only 1, 6 and 7 remain: 2 is a test print, 3 is from yesterday, 4 was
  // printed and 5 is settled. Job 7 keeps its motive whole because of the "x" after the address.
  EXPECT_EQ(avisos(false),
            "[{\"id\": 1, \"tipo\": \"comanda\", \"numero\": 7, \"destino\": \"estacion:3\", \"id_estacion\": null, "
            "\"nombre\": \"Parrilla\", \"estado\": \"fallo\", \"motivo\": \"No responde la impresora:9100\", "
            "\"reimpresion\": false, \"id_pedido\": null, \"mesa\": null, \"id_venta\": null}, "
            "{\"id\": 6, \"tipo\": \"cuenta\", \"numero\": null, \"destino\": \"caja\", \"id_estacion\": null, "
            "\"nombre\": \"Caja\", \"estado\": \"retenido\", \"motivo\": \"sin papel\", \"reimpresion\": true, "
            "\"id_pedido\": null, \"mesa\": \"5\", \"id_venta\": 9}, "
            "{\"id\": 7, \"tipo\": \"comanda\", \"numero\": null, \"destino\": \"estacion:8\", \"id_estacion\": "
            "null, \"nombre\": \"Estación\", \"estado\": \"desconocido\", \"motivo\": \"en 10.0.0.1x\", "
            "\"reimpresion\": false, \"id_pedido\": null, \"mesa\": null, \"id_venta\": null}]");
  const std::string admin = avisos(true);
  EXPECT_NE(admin.find("\"motivo\": \"No responde la impresora en 127.0.0.9:9100\""), std::string::npos) << admin;

  // With a shift, only its jobs; a closed one stays current until the next.
  b.sql("INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja', 'efectivo');"
        "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura, estado) VALUES (4, 1, 0, 'cerrado');"
        "UPDATE configuracion_local SET impresora_caja_nombre = 'Epson caja'");
  // Jobs 8 and 9 carry yesterday's date, so they can be listed only through their shift.
  b.trabajo("id, tipo, destino, fecha_local, estado, id_turno", "8, 'cobro', 'caja', '2025-02-28', 'fallo', 4");
  b.trabajo("id, tipo, destino, fecha_local, estado, id_turno", "9, 'cuenta', 'caja', '2025-02-28', 'fallo', 4");
  const std::string del_turno = avisos(false);
  // The first nine characters reach just past the id, which shows that job 8 heads the list.
  EXPECT_EQ(del_turno.substr(0, 9), "[{\"id\": 8") << del_turno;
  EXPECT_NE(del_turno.find("{\"id\": 9"), std::string::npos);
  // The comma ends the id, so that a longer one beginning with 1 would not match.
  EXPECT_EQ(del_turno.find("{\"id\": 1,"), std::string::npos);
  EXPECT_NE(del_turno.find("\"nombre\": \"Epson caja\""), std::string::npos);

  // Marked as come out: once; not a held job; not a missing one.
  EXPECT_EQ(marcar(8), "{\"id_trabajo\": 8, \"resuelto\": true}");
  EXPECT_EQ(marcar(8), "Ese aviso ya no está");
  EXPECT_EQ(marcar(6), "Ese aviso ya no está");
  EXPECT_EQ(marcar(9999), "Ese aviso ya no está");
  // Job 5 was inserted as settled and 8 was marked above; the refused calls changed no other row.
  EXPECT_EQ(b.texto("SELECT group_concat(id) FROM trabajos_impresion WHERE resuelto = 1"), "5,8");
  EXPECT_EQ(avisos(false).substr(0, 9), "[{\"id\": 9");
}

TEST(Ipv4En, SoloCuatroGruposNoPegadosAUnaPalabra) {
  const std::u32string t = U"a 1.22.333.4:9 x9.9.9.9 1.2.3.4444";
  // The address starts at 2 and its last digit is at 11, so the result is 12, the position of the
  // colon.
  EXPECT_EQ(ipv4_en(t, 2), std::optional<std::size_t>(12));
  EXPECT_EQ(ipv4_en(t, 0), std::nullopt);
  EXPECT_EQ(ipv4_en(t, 16), std::nullopt);  // after "x"
  EXPECT_EQ(ipv4_en(t, 24), std::nullopt);  // a fourth digit
  // The end of the text is a valid argument that matches nothing.
  EXPECT_EQ(ipv4_en(t, t.size()), std::nullopt);
}

}  // namespace
}  // namespace caja::cola
