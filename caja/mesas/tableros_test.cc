/*
 * Runs the table boards, the shift-closing list and the search against a database filled afresh
 * for each test, and compares whole answers as text. SetUp writes seven open sessions and a closed
 * one. The tests then change a few rows by SQL, call a reader with the database path and flatten
 * the answer to a string of labels or JSON. List positions are part of what is checked, so a new
 * row in SetUp shifts indexes and expected strings throughout. The rounding test stands apart and
 * builds its rows in memory.
 */
#include "caja/mesas/tableros.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>

#include "caja/mesas/apoyo_pruebas.h"
#include "caja/mesas/busqueda.h"
#include "caja/py/filas.h"
#include "nucleo/json_respuesta.h"
#include "puro/tiempo.h"

namespace caja::mesas {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;

using apoyo::clave;
// A value that can't be serialized becomes "?", so the comparison fails visibly instead of
// stopping the run. The JSON text ends in a newline, which is why expected strings below end in
// \n.
std::string js(const ValorRespuesta& v) { return nucleo::serializar_json(v).value_or("?"); }
// A missing key or a cell that isn't text gives the key in angle brackets, such as "<etiqueta>",
// so the gap shows up in the failed comparison.
std::string texto(const ValorRespuesta& d, std::string_view k) {
  const auto* t = clave(d, k).si_texto();
  return t ? *t : "<" + std::string(k) + ">";
}
// The etiqueta of each card, joined by "|".
std::string etiquetas(const ValorRespuesta::Lista& l) {
  std::string s;
  for (const auto& t : l) s += (s.empty() ? "" : "|") + texto(t, "etiqueta");
  return s;
}
// The key must exist and hold a list: the pointer is dereferenced without a check. The reference
// points into d, so d has to outlive its use.
const ValorRespuesta::Lista& lista(const ValorRespuesta& d, std::string_view k) { return *clave(d, k).si_lista(); }

// Tables 3 (Ana's, with a line of 15001.0 (monto_linea gives REAL) and a pending 'cobro' call), 4
// (Beto's), 5 (in the pool), 12 and "07" (the pool) and two takeaway
// accounts, one on «Delivery» numbered 3 and held by Ana.
class Tableros : public ::testing::Test {
 protected:
  void SetUp() override {
    // The zone 1-10 covers tables 3, 4 and 5 but not 12. Beto gets no zone, which the waiter's
    // board test relies on.
    ana = b.usuario("Ana", "mozo", "1-10");
    beto = b.usuario("Beto", "mozo");
    const auto A = std::to_string(ana), B = std::to_string(beto);
    // ejecutar answers with an error text, empty on success. Among the open sessions only number 3
    // has a NULL id_usuario, so only table 5 waits to be taken. Session 8 is closed, which leaves
    // table 6 free. The order line is 500 thousandths of a unit at 30001, that is 15000.5, and the
    // amount comes out as 15001.0. Diner 'mesa grande' is numbered 5 like a table, and 'Ána' has
    // an accent, both for the search test.
    ASSERT_EQ(b.ejecutar("INSERT INTO canales_venta (id, nombre) VALUES (2, 'Delivery');"
                         "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 9000);"
                         "INSERT INTO sesiones_mesa (id, mesa, tipo, id_usuario, id_canal) VALUES "
                         "(1, '3', 'mesa', " + A + ", 1), (2, '4', 'mesa', " + B + ", 1), (3, '5', 'mesa', NULL, 1), "
                         "(4, '12', 'mesa', " + B + ", 1), (5, 'LLEVAR', 'llevar', " + A + ", 2), "
                         "(6, 'LLEVAR', 'llevar', " + B + ", 1), (7, '07', 'mesa', " + B + ", 1);"
                         "INSERT INTO sesiones_mesa (id, mesa, tipo, estado) VALUES (8, '6', 'mesa', 'cerrada');"
                         "INSERT INTO comensales (id, id_sesion, etiqueta, numero_cuenta) VALUES (1, 1, 'Ána', 4), "
                         "(2, 1, 'Luis', 2), (3, 5, 'Eva', 3), (4, 2, 'mesa grande', 5);"
                         "INSERT INTO pedidos (id, id_sesion) VALUES (1, 1), (2, 2), (3, 3), (4, 4), (5, 5), (6, 6), "
                         "(7, 7);"
                         "INSERT INTO detalle_pedido (id_pedido, id_producto, cantidad_base, vendido_por, "
                         "precio_cobrado, estado_linea) VALUES (1, 1, 500, 'unidad', 30001, 'terminado');"
                         "INSERT INTO llamados (id_sesion, tipo) VALUES (1, 'cobro')"),
              "");
  }
  apoyo::BaseDeMesas b;
  int64_t ana = 0, beto = 0;
};

// Covers the two sources of a card: a session read from the database, and a free table built from
// its text alone.
TEST_F(Tableros, LaTarjetaDeUnaSesionYLaDeUnaMesaLibre) {
  auto tarjetas = tarjetas_sesiones_abiertas(b.ruta(), true, ana);
  ASSERT_TRUE(tarjetas) << tarjetas.error();
  std::string orden;
  for (const auto& [f, t] : *tarjetas) orden += texto(t, "etiqueta") + "|";
  // Takeaway accounts come before the tables, and tables go by number, not by text: "07" stands
  // between 5 and 12. «Salón» has no number because session 6 has no diner.
  EXPECT_EQ(orden, "Delivery #3|Salón|Mesa 3|Mesa 4|Mesa 5|Mesa 07|Mesa 12|");
  const ValorRespuesta& tres = (*tarjetas)[2].second;
  const std::string json = js(tres);
  // total keeps the decimal form 15001.0 while falta_cobrar is a whole number. The diners were
  // inserted with numbers 4 and 2, so [2,4] also proves the sorting. The 'cobro' call alone
  // accounts for pidio_cuenta, the reason for attention and the 1 in falta_atender.
  for (const char* parte : {"\"total\":15001.0", "\"falta_cobrar\":15001", "\"numeros_cuenta\":[2,4]",
                            "\"pidio_cuenta\":true", "\"requiere_atencion\":true", "\"motivo_atencion\":\"cobro\"",
                            "\"mia\":true", "\"abierta\":true", "\"comensales\":2", "\"falta_atender\":1",
                            "\"renglones_sin_cobrar\":1", "\"responsable\":\"Ana\""})
    EXPECT_NE(json.find(parte), std::string::npos) << parte << " in " << json;
  // The channel column only serves to build the title and must not leak into the card.
  EXPECT_EQ(json.find("canal_del_titulo"), std::string::npos);
  const std::string cuatro = js((*tarjetas)[1].second);  // the account without diners nor lines
  // The closing brace pins total as the last key and as integer 0: a 0.0 would not match. The free
  // table below does give 0.0.
  for (const char* parte : {"\"total\":0}", "\"numeros_cuenta\":[]", "\"mia\":false", "\"pidio_cuenta\":false"})
    EXPECT_NE(cuatro.find(parte), std::string::npos) << parte << " in " << cuatro;
  // The number comes from diner Eva, the one diner of session 5.
  EXPECT_EQ(clave((*tarjetas)[0].second, "numero_cuenta"), ValorRespuesta::entero(int64_t{3}));

  const ValorRespuesta libre = tarjeta_mesa_libre("6");
  // The free card has no mia or responsable key, unlike the card of table 3, so a reader can't
  // count on them when abierta is false.
  EXPECT_EQ(libre.si_dict()->size(), 17u);
  EXPECT_EQ(js(libre),
            "{\"abierta\":false,\"comensales\":0,\"etiqueta\":\"Mesa 6\",\"falta_atender\":0,\"falta_cobrar\":0,"
            "\"falta_entregar\":0,\"id_sesion\":null,\"mesa\":\"6\",\"minutos_abierta\":0,\"motivo_atencion\":null,"
            "\"numero_cuenta\":null,\"numeros_cuenta\":[],\"pidio_cuenta\":false,\"renglones_sin_cobrar\":0,"
            "\"requiere_atencion\":false,\"tipo\":\"mesa\",\"total\":0.0}\n");
}

// A phone polls the board every few seconds: after a poll that nothing
// changed, the next answers the same rows but the minutes the clock moved,
// and a change seen by either path (this process's pooled connection or
// another connection to the file) is on the next board.
TEST_F(Tableros, CadaConsultaVeLoUltimoYLosMinutosDelReloj) {
  ASSERT_EQ(b.ejecutar("UPDATE sesiones_mesa SET fecha_apertura = '2024-07-03 12:00:00' WHERE id = 3"), "");
  // Looks the card up by session id, not by label, because the table is renamed further down. The
  // fixed clock lasts as long as the local object hora, so it must be declared before the board is
  // read.
  const auto tarjeta_cinco = [&](int minuto) -> std::string {
    const puro::tiempo::HoraFijaDelHilo hora({{2024, 7, 3}, 12 * 3600 + minuto * 60 + 30, 0});
    auto r = tablero_cajero(b.ruta());
    if (!r) return "error: " + nucleo::mostrar_error_negocio(r.error());
    for (const auto& t : *r)
      if (clave(t, "id_sesion") == ValorRespuesta::entero(int64_t{3}))
        return texto(t, "etiqueta") + " " + js(clave(t, "minutos_abierta")) + " " + js(clave(t, "comensales"));
    return "sin la sesión 3";
  };
  // The clock reads 12:40:30 and the table opened at 12:00:00. Minutes are cut, not rounded: at
  // 12:51:30 the answer below is 51, not 52.
  EXPECT_EQ(tarjeta_cinco(40), "Mesa 5 40\n 0\n");
  EXPECT_EQ(tarjeta_cinco(50), "Mesa 5 50\n 0\n");
  ASSERT_EQ(b.ejecutar("INSERT INTO comensales (id_sesion, etiqueta) VALUES (3, 'Ivo')"), "");
  EXPECT_EQ(tarjeta_cinco(51), "Mesa 5 51\n 1\n");
  sqlite3* otra = nullptr;
  ASSERT_EQ(sqlite3_open(b.ruta().c_str(), &otra), SQLITE_OK);
  // Outside a transaction SQLite commits this statement at once, so the change is in the file
  // before the next poll.
  ASSERT_EQ(sqlite3_exec(otra, "UPDATE sesiones_mesa SET mesa = '15' WHERE id = 3", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(otra);
  EXPECT_EQ(tarjeta_cinco(52), "Mesa 15 52\n 1\n");

  // Every opening as SQLite reads a date: a text with a "T", a julian day as
  // an integer and as a real, a text that is no date (and needs escaping);
  // the first poll reads them, the next one answers from memory.
  ASSERT_EQ(b.ejecutar("UPDATE sesiones_mesa SET fecha_apertura = CASE id WHEN 1 THEN '2024-07-03T11:00:00' WHEN 2 "
                       "THEN 2460494.5 WHEN 4 THEN 'ni \"fecha\" ni \\ hora' WHEN 5 THEN 2460495 ELSE '2024-07-03 12:00:00' "
                       "END"),
            "");
  const auto minutos = [&](int minuto) {
    const puro::tiempo::HoraFijaDelHilo hora({{2024, 7, 3}, 12 * 3600 + minuto * 60 + 30, 0});
    auto r = tablero_cajero(b.ruta());
    std::string m;
    for (const auto& t : *r)
      if (clave(t, "abierta") == ValorRespuesta::booleano(true))
        m += js(clave(t, "id_sesion")).substr(0, 1) + ":" + js(clave(t, "minutos_abierta"));
    return m;
  };
  // Session 3 comes last because its table is now 15.
  EXPECT_EQ(minutos(40), "5:40\n6:40\n1:100\n2:760\n7:40\n4:0\n3:40\n");
  EXPECT_EQ(minutos(41), "5:41\n6:41\n1:101\n2:761\n7:41\n4:0\n3:41\n");
}

// With no list of tables the board shows the open accounts alone. With a list, its tables come
// first, free ones included, followed by the open accounts outside it.
TEST_F(Tableros, ElCajeroVeLasMesasDelLocalYLuegoLoDemas) {
  auto sin_lista = tablero_cajero(b.ruta());
  ASSERT_TRUE(sin_lista);
  EXPECT_EQ(etiquetas(*sin_lista), "Delivery #3|Salón|Mesa 3|Mesa 4|Mesa 5|Mesa 07|Mesa 12");
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET mesas_del_local = '1-7'"), "");
  auto r = tablero_cajero(b.ruta());
  ASSERT_TRUE(r) << r.error();
  // "07" sits on table 7's card.
  EXPECT_EQ(etiquetas(*r), "Mesa 1|Mesa 2|Mesa 3|Mesa 4|Mesa 5|Mesa 6|Mesa 07|Delivery #3|Salón|Mesa 12");
  EXPECT_EQ(clave((*r)[0], "abierta"), ValorRespuesta::booleano(false));
  EXPECT_EQ(clave((*r)[2], "abierta"), ValorRespuesta::booleano(true));
}

TEST_F(Tableros, ElMozoVeSuZonaLasMesasATomarYLasOtras) {
  auto r = tablero_mozo(b.ruta(), true, ana);
  ASSERT_TRUE(r) << r.error();
  // Table 4 is Beto's but in Ana's zone; 5 is in the pool; "07" is not "7".
  EXPECT_EQ(etiquetas(lista(*r, "mis_mesas")),
            "Mesa 1|Mesa 2|Mesa 3|Mesa 4|Mesa 6|Mesa 7|Mesa 8|Mesa 9|Mesa 10|Delivery #3");
  // The zone puts table 4 on Ana's list, but mia depends on who holds the session, and that is
  // Beto.
  EXPECT_EQ(clave(lista(*r, "mis_mesas")[3], "mia"), ValorRespuesta::booleano(false));
  EXPECT_EQ(clave(lista(*r, "mis_mesas")[2], "mia"), ValorRespuesta::booleano(true));
  EXPECT_EQ(clave(lista(*r, "mis_mesas")[4], "abierta"), ValorRespuesta::booleano(false));
  EXPECT_EQ(etiquetas(lista(*r, "a_tomar")), "Mesa 5");
  EXPECT_EQ(etiquetas(lista(*r, "otras_mesas")), "Salón|Mesa 07|Mesa 12");
  EXPECT_EQ(clave(*r, "sin_zona"), ValorRespuesta::booleano(false));

  // No zone: none assigned, a list naming no table.
  for (const char* zona : {"NULL", "' , x'"}) {
    // zona is pasted in as an SQL literal, so the text case carries its own quotes and NULL stays
    // a real NULL.
    ASSERT_EQ(b.ejecutar("UPDATE usuarios SET mesas_asignadas = " + std::string(zona) + " WHERE id = " +
                         std::to_string(beto)),
              "");
    auto sin = tablero_mozo(b.ruta(), true, beto);
    ASSERT_TRUE(sin);
    EXPECT_EQ(clave(*sin, "sin_zona"), ValorRespuesta::booleano(true));
    // Without a zone the list holds the waiter's own open accounts and no free tables. The
    // takeaway account now comes first, whereas with a zone it follows the tables.
    EXPECT_EQ(etiquetas(lista(*sin, "mis_mesas")), "Salón|Mesa 4|Mesa 07|Mesa 12");
    EXPECT_EQ(etiquetas(lista(*sin, "otras_mesas")), "Delivery #3|Mesa 3");
  }
}

TEST_F(Tableros, ElCierreDeTurnoListaLoQueFalta) {
  // Everything but table 3 is paid and delivered; table 4 keeps only a call.
  ASSERT_EQ(b.ejecutar("INSERT INTO llamados (id_sesion, tipo) VALUES (2, 'consulta')"), "");
  auto cierre = cuentas_abiertas_para_cierre(b.ruta());
  ASSERT_TRUE(cierre) << cierre.error();
  const ValorRespuesta::Lista* r = cierre->si_lista();
  // Five of the seven open accounts have nothing pending and must be left out. A pending call is
  // enough to keep table 4, even with no money owed.
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ(js((*r)[1]),
            "{\"etiqueta\":\"Mesa 4\",\"falta_atender\":1,\"falta_cobrar\":0,\"falta_entregar\":0,\"id_sesion\":2,"
            "\"renglones_sin_cobrar\":0}\n");
  EXPECT_EQ(texto((*r)[0], "etiqueta"), "Mesa 3");
  EXPECT_EQ(clave((*r)[0], "falta_cobrar"), ValorRespuesta::entero(int64_t{15001}));
}

TEST(ResumenDePendientes, RedondeaYConvierteComoPython) {
  // The amount is rounded half to even, so 15000.5 gives 15000 and 15001.5 gives 15002. The count
  // is cut towards zero, so 2.9 gives 2 and -1.5 gives -1. Text counts as 0 even when it looks
  // like a number, as does NULL. A NaN count is an error.
  const struct {
    nucleo::ValorSql cobrar, renglones;
    int64_t falta_cobrar, cuenta;
    bool error;
  } casos[] = {{nucleo::ValorSql::real(15000.5), nucleo::ValorSql::real(2.9), 15000, 2, false},
               {nucleo::ValorSql::real(15001.5), nucleo::ValorSql::texto("5"), 15002, 0, false},
               {nucleo::ValorSql::nulo(), nucleo::ValorSql::real(-1.5), 0, -1, false},
               {nucleo::ValorSql::texto("x"), nucleo::ValorSql::entero(7), 0, 7, false},
               {nucleo::ValorSql::entero(3), nucleo::ValorSql::real(std::nan("")), 0, 0, true}};
  for (const auto& c : casos) {
    nucleo::FilaPy f;
    py::fila_poner(f, "falta_cobrar", c.cobrar);
    py::fila_poner(f, "renglones_sin_cobrar", c.renglones);
    auto r = resumen_pendientes(f);
    ASSERT_EQ(!r, c.error);
    // A failed result has no value to read, so the error case ends here.
    if (c.error) continue;
    EXPECT_EQ(static_cast<int64_t>(r->falta_cobrar), c.falta_cobrar);
    EXPECT_EQ(static_cast<int64_t>(r->renglones_sin_cobrar), c.cuenta);
  }
}

TEST_F(Tableros, LaBusqueda) {
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET mesas_del_local = '1-8'"), "");
  // Writes each hit as label, then ":diner" when a diner matched, then "(libre n)" when there is
  // no session. A failed search is reported and then reads as no hits.
  const auto de = [&](const std::string& q) {
    auto r = buscar_mesas_y_cuentas(b.ruta(), q);
    EXPECT_TRUE(r) << q;
    std::string s;
    for (const auto& h : r.valor_o(std::vector<ValorRespuesta>{}))
      s += (s.empty() ? "" : "|") + texto(h, "etiqueta") +
           (clave(h, "comensal").si_texto() ? ":" + texto(h, "comensal") : "") +
           (clave(h, "id_sesion") == ValorRespuesta::nulo() ? "(libre " + texto(h, "mesa") + ")" : "");
    return s;
  };
  // A bare number matches both tables and account numbers, "#" limits it to account numbers, and
  // "mesa" before it limits it to tables. Leading zeros don't count: "007" finds "07", and no free
  // table 7 is offered beside it. Case, accents and extra spaces are ignored. The word "mesa"
  // alone is searched as a diner's name and does not list the tables.
  const std::pair<std::string, std::string> casos[] = {
      {"Mesa 5", "Mesa 5"},  // never the diner numbered 5
      {"5", "Mesa 4:mesa grande|Mesa 5"},
      {"#5", "Mesa 4:mesa grande"},
      {"#ana", ""},
      {"ana", "Mesa 3:Ána"},
      {"007", "Mesa 07"},
      {"mesa 6", "Mesa 6(libre 6)"},
      {"0006", "Mesa 6(libre 6)"},
      {"3", "Mesa 3|Delivery #3:Eva"},
      {"mesa", "Mesa 4:mesa grande"},
      {"12", "Mesa 12"},  // outside the list: no free table
      {"###", ""},
      {"", ""},
      {"  MESA   3 ", "Mesa 3"},
  };
  for (const auto& [q, esperado] : casos) EXPECT_EQ(de(q), esperado) << q;

  auto r = buscar_mesas_y_cuentas(b.ruta(), "6");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 1u);
  // A free table has the same keys as other hits, with null for the session and the diner. The
  // null id_sesion marks it as free.
  EXPECT_EQ(js((*r)[0]),
            "{\"comensal\":null,\"etiqueta\":\"Mesa 6\",\"id_comensal\":null,\"id_sesion\":null,\"mesa\":\"6\","
            "\"numero_cuenta\":null,\"tipo\":\"mesa\"}\n");
}

}  // namespace
}  // namespace caja::mesas
