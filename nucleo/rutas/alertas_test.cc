/*
 * Calls the alert handlers directly, without a server, and compares status and JSON text, then
 * queries the database to see what was really written. Each test gets a new fixture and so its own
 * freshly seeded copy of the database, which lets tests resolve alerts without affecting one
 * another.
 */
#include "nucleo/rutas/alertas.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::rutas {
namespace {

using apoyo::BaseDePrueba;
using apoyo::pedir;
using apoyo::Respondido;
using apoyo::ServiciosDePrueba;

constexpr std::string_view kResolver = "/api/admin/alertas/<int:id_alerta>/resolver";

struct Alertas : ::testing::Test {
  void SetUp() override {
    // Alert 1 (caja, 1) has a matching baseline row and alert 2 (merma, 5) has none; the
    // base_actualizada answers below depend on that difference.
    ASSERT_EQ(base.ejecutar("INSERT INTO linea_base_anomalia (senal, id_entidad, ewma_media, ewma_var, n_obs) VALUES "
                            "('caja', 1, 0.0, 0.0, 6); "
                            "INSERT INTO alertas_anomalia (id, senal, id_entidad, esperado, real, residual, z, fecha) "
                            "VALUES (1, 'caja', 1, 10, 14, 4.0, 4e9, '2026-03-01 12:00:00'), "
                            "(2, 'merma', 5, 1, 0.5, -0.5, -4, '2026-03-02 12:00:00')"),
              "");
  }
  Respondido resolver(const std::string& id, const std::string& cuerpo) {
    return pedir(api_resolver_alerta, admin, "POST", kResolver, {id}, cuerpo);
  }

  BaseDePrueba base;
  // Must stay declared after base, since members are initialised in declaration order and this one
  // uses base.ruta().
  ServiciosDePrueba admin{base.ruta(), "admin"};
};

TEST_F(Alertas, ResolverRechazaEnOrden) {
  const Respondido falta{400, "{\"error\":\"falta el campo 'estado'\"}"};
  // An id too large for 64 bits shows the order of the checks: the missing field is reported
  // first, then an invalid state, and only with a valid state the range of the id.
  EXPECT_EQ(resolver("999999999999999999999", "{}"), falta);
  EXPECT_EQ(resolver("1", "{\"otro\": 1}"), falta);
  EXPECT_EQ(pedir(api_resolver_alerta, admin, "POST", kResolver, {"1"}), falta);  // no body at all
  const Respondido invalido{400, "{\"error\":\"estado inv\\u00e1lido\"}"};
  // Capitals, an accent, the initial state, null and a number are all refused, so the state must
  // match exactly.
  for (const char* estado : {"\"Confirmada\"", "\"leg\\u00edtima\"", "\"nueva\"", "null", "1"})
    EXPECT_EQ(resolver("999999999999999999999", std::string("{\"estado\": ") + estado + "}"), invalido) << estado;
  EXPECT_EQ(resolver("999999999999999999999", "{\"estado\": \"confirmada\"}"),
            (Respondido{400, "{\"error\":\"El identificador est\\u00e1 fuera de rango\"}"}));
  EXPECT_EQ(resolver("3", "{\"estado\": \"confirmada\"}"), (Respondido{400, "{\"error\":\"Alerta inexistente\"}"}));
  EXPECT_EQ(resolver("1", "[1]"),
            (Respondido{400, "{\"error\":\"El cuerpo del pedido tiene que ser un objeto JSON\"}"}));
  // None of the refusals above may have changed a row.
  EXPECT_EQ(base.celda("SELECT group_concat(estado) FROM alertas_anomalia"), "nueva,nueva");
}

TEST_F(Alertas, ResolverUnaVez) {
  EXPECT_EQ(resolver("0001", "{\"estado\": \"legitima\"}"),
            (Respondido{200, "{\"base_actualizada\":true,\"estado\":\"legitima\",\"id_alerta\":1}"}));
  // The figures agree with a weight of 0.25 on the residual 4.0: the mean is 0.25 * 4 = 1.0, the
  // variance 0.75 * 0.25 * 16 = 3.0, and n_obs goes from 6 to 7.
  EXPECT_EQ(base.celda("SELECT ewma_media || ' ' || ewma_var || ' ' || n_obs FROM linea_base_anomalia"), "1.0 3.0 7");
  EXPECT_EQ(resolver("1", "{\"estado\": \"confirmada\"}"),
            (Respondido{400, "{\"error\":\"La alerta ya fue resuelta (legitima)\"}"}));
  EXPECT_EQ(resolver("2", "{\"estado\": \"legitima\"}"),
            (Respondido{200, "{\"base_actualizada\":false,\"estado\":\"legitima\",\"id_alerta\":2}"}));
  // Alert 2 was also resolved as legitima, yet its refusal says Visto where that of alert 1 says
  // legitima.
  EXPECT_EQ(resolver("2", "{\"estado\": \"descartada\"}"),
            (Respondido{400, "{\"error\":\"La alerta ya fue resuelta (Visto)\"}"}));
  // Neither the repeated attempts nor alert 2 touched the caja baseline.
  EXPECT_EQ(base.celda("SELECT ewma_media || ' ' || ewma_var || ' ' || n_obs FROM linea_base_anomalia"), "1.0 3.0 7");
}

TEST_F(Alertas, ListaYRoles) {
  auto lista = pedir(api_alertas, admin, "GET", "/api/admin/alertas");
  EXPECT_EQ(lista.estado, 200);
  EXPECT_EQ(lista.cuerpo.substr(0, 28), "[{\"contexto\":\"\",\"detalle\":nu");
  // Alert 2, with the later date and the higher id, is listed first.
  EXPECT_LT(lista.cuerpo.find("\"id\":2"), lista.cuerpo.find("\"id\":1"));
  ASSERT_EQ(resolver("2", "{\"estado\": \"confirmada\"}").estado, 200);
  EXPECT_EQ(pedir(api_alertas, admin, "GET", "/api/admin/alertas").cuerpo,
            "[{\"contexto\":\"\",\"detalle\":null,\"esperado\":10.0,\"estado\":\"nueva\",\"fecha\":\"2026-03-01 "
            "12:00:00\",\"id\":1,\"id_entidad\":1,\"monto_gs\":0.0,\"real\":14.0,\"residual\":4.0,\"senal\":\"caja\","
            "\"z\":4000000000.0}]");

  ServiciosDePrueba gerencia{base.ruta(), "gerencia"};
  const Respondido prohibido{403, "{\"error\":\"requiere rol: admin\"}"};
  EXPECT_EQ(pedir(api_alertas, gerencia, "GET", "/api/admin/alertas"), prohibido);
  // The body and id would be accepted from an admin, so the 403 can come only from the role; the
  // query below confirms that nothing was written.
  EXPECT_EQ(pedir(api_resolver_alerta, gerencia, "POST", kResolver, {"1"}, "{\"estado\": \"confirmada\"}"), prohibido);
  EXPECT_EQ(base.celda("SELECT estado FROM alertas_anomalia WHERE id = 1"), "nueva");
}

}  // namespace
}  // namespace nucleo::rutas
