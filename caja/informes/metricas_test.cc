/*
 * Checks the metric registry, the resolution of periods and the shared shape of the answers. The
 * registry tests look up keys, compare the full set of them and run every registered function on a
 * database without activity. The period tests fix the clock at 2025-03-15 and compare the UTC
 * bounds or the error as text, then confirm through a real metric which sales at the edges are
 * counted.
 */
#include "caja/informes/metricas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "caja/informes/apoyo_pruebas.h"
#include "caja/informes/conteos.h"

namespace caja::informes {
namespace {

using apoyo::de;
using nucleo::ErrorNegocio;
using puro::tiempo::Fecha;

// A row with an empty nombre expects no match: different case, a trailing space, a prefix of a key
// and the empty key must all fail.
TEST(Registro, BuscaLaClaveExacta) {
  const struct {
    const char* clave;
    const char* nombre;  // "" none
    uint64_t dias;
  } casos[] = {
      {"ventas-mesa", "ventas_por_mesa", 30},
      {"inflacion", "inflacion_por_ingrediente", 90},
      {"proveedor-mas-frecuente", "proveedor_mas_frecuente_por_ingrediente", 180},
      {"llamados-mesa", "llamados_por_mesa", 30},
      {"Ventas-mesa", "", 0},
      {"ventas-mesa ", "", 0},
      {"ventas", "", 0},
      {"", "", 0},
  };
  for (const auto& c : casos) {
    const MetricaRegistrada* m = buscar_metrica(c.clave);
    if (!*c.nombre) {
      EXPECT_EQ(m, nullptr) << c.clave;
      continue;
    }
    // Stops the test here on null, because the next lines read through the pointer.
    ASSERT_NE(m, nullptr) << c.clave;
    EXPECT_EQ(m->nombre, c.nombre);
    EXPECT_EQ(m->dias_por_defecto, c.dias);
  }
  EXPECT_EQ(buscar_metrica("ventas-mesa")->funcion, &ventas_por_mesa);
}

TEST(Registro, VeinticuatroClavesYLasQueMuestranCostos) {
  std::vector<std::string> claves, con_costos;
  for (const MetricaRegistrada& m : metricas_registradas()) {
    claves.emplace_back(m.clave);
    if (m.muestra_costos) con_costos.emplace_back(m.clave);
    // Comparing addresses also catches a repeated key: the lookup returns the first entry, so the
    // second would not find itself.
    EXPECT_EQ(buscar_metrica(m.clave), &m);
  }
  // A fatal check, since front and back need a list that is not empty. Both ends are read before
  // the sort below, while the list is still in registry order.
  ASSERT_EQ(claves.size(), 24u);
  EXPECT_EQ(claves.front(), "llamado-atendido");
  EXPECT_EQ(claves.back(), "llamados-mesa");
  std::sort(claves.begin(), claves.end());
  // Equal keys are neighbours only once the list is sorted, so this has to come after the sort.
  EXPECT_EQ(std::adjacent_find(claves.begin(), claves.end()), claves.end());
  EXPECT_EQ(claves, (std::vector<std::string>{
                        "agotados", "apuros", "costo-estacion", "costo-semanal", "desvios-conteo", "ganancia-estacion",
                        "ganancia-turno", "inflacion", "listo-entregado", "llamado-atendido", "llamados-mesa",
                        "pedidos-por-franja", "permanencia-mesa", "proveedor-mas-frecuente", "rendimiento-estacion",
                        "rendimiento-turno", "tardanza", "ticket-por-cobro", "uso-teorico", "ventas-estacion",
                        "ventas-mesa", "ventas-persona", "ventas-semanal", "ventas-turno"}));
  // This list was never sorted, so it is compared in registry order.
  EXPECT_EQ(con_costos, (std::vector<std::string>{"inflacion", "costo-semanal", "costo-estacion", "ganancia-estacion",
                                                  "ganancia-turno"}));
}

// On a base without any activity every metric answers its five keys, in
// order, with no rows and nothing left out.
TEST(Registro, CadaMetricaRespondeSuRegistro) {
  // The guard has to be a named variable: a temporary would end with this statement and release
  // the fixed hour before the metrics run.
  const auto hora = apoyo::mediodia();
  apoyo::BaseDeInformes b;
  for (const MetricaRegistrada& m : metricas_registradas()) {
    const auto r = m.funcion(b.ruta(), {});
    ASSERT_TRUE(r) << m.clave << ": " << r.error();
    std::string claves;
    for (const auto& e : *r->si_dict()) claves += e.clave + " ";
    EXPECT_EQ(claves, "nombre no_mide filas excluidas motivo_exclusion ") << m.clave;
    // The ticket metric answers one total row even without sales, and its average is null because
    // there is nothing to divide by.
    EXPECT_EQ(de(r), m.clave == "ticket-por-cobro" ? R"([{"cobros": 0, "total": 0, "ticket_promedio": null}])" : "[]")
        << m.clave;
    EXPECT_EQ(de(r, "excluidas"), "0") << m.clave;
  }
}

TEST(Registro, ResultadoConSusCincoClaves) {
  EXPECT_EQ(apoyo::js(resultado_metrica("qué", "no", {nucleo::ValorRespuesta::entero(1)}, 3, "ninguna: x")),
            R"({"nombre": "qué", "no_mide": "no", "filas": [1], "excluidas": 3, "motivo_exclusion": "ninguna: x"})");
}

// The bounds as "desde / hasta", or the error's diagnostic form.
std::string rango(const PeriodoConsulta& p, int64_t defecto = 30) {
  auto r = periodo_de_metrica(p, defecto);
  if (!r) return nucleo::forma_diagnostica(r.error());
  return r->desde + " / " + r->hasta;
}

// The day count includes today, so 30 days ending on 15 March begin on 14 February, 29 days
// earlier. That is why 367 days still pass: their first and last day are 366 apart, while 368
// exceeds the limit. When both dates are given they win over `dias`.
TEST(PeriodoDeMetrica, DiasFechasYSusErrores) {
  const auto hora = apoyo::mediodia();
  const Fecha d10{2025, 3, 10}, d16{2025, 3, 16};
  // Local midnight is 03:00 UTC on these dates, so a single day runs from 03:00 to 03:00 of the
  // next.
  const std::string hoy = "2025-03-15 03:00:00 / 2025-03-16 03:00:00";
  const struct {
    PeriodoConsulta periodo;
    int64_t defecto;
    std::string rango;
  } casos[] = {
      {{}, 30, "2025-02-14 03:00:00 / 2025-03-16 03:00:00"},
      {{}, 90, "2024-12-16 03:00:00 / 2025-03-16 03:00:00"},
      // Before October 2024 Paraguay kept UTC-4 in winter.
      {{}, 180, "2024-09-17 04:00:00 / 2025-03-16 03:00:00"},
      {{7, {}, {}}, 30, "2025-03-09 03:00:00 / 2025-03-16 03:00:00"},
      {{1, {}, {}}, 30, hoy},
      {{0, {}, {}}, 30, hoy},
      {{-5, {}, {}}, 30, hoy},
      {{367, {}, {}}, 30, "2024-03-14 03:00:00 / 2025-03-16 03:00:00"},
      {{368, {}, {}}, 30, "Valor(\"el período no puede superar 366 días\")"},
      {{1000000000, {}, {}}, 30, "FueraDeRango"},
      {{7, d10, d10}, 30, "2025-03-10 03:00:00 / 2025-03-11 03:00:00"},
      {{{}, d16, d10}, 30, "Valor(\"la fecha 'desde' (16/03/2025) es posterior a 'hasta' (10/03/2025)\")"},
      {{7, d10, {}}, 30, "2025-03-09 03:00:00 / 2025-03-16 03:00:00"},  // a lone date counts for nothing
      {{{}, {}, d10}, 30, "2025-02-14 03:00:00 / 2025-03-16 03:00:00"},
  };
  // The expected text is printed as well, to tell which row of the table failed.
  for (const auto& c : casos) EXPECT_EQ(rango(c.periodo, c.defecto), c.rango) << c.rango;
}

// The half-open interval on the stored UTC time stamp, through a metric.
TEST(PeriodoDeMetrica, ElInicioCuentaYElFinNo) {
  const auto hora = apoyo::mediodia();
  apoyo::BaseDeInformes b;
  // The amounts are different powers of ten, so the total tells which sales were counted: 110 can
  // only be the second and the third, the ones at the first and the last second of the period.
  b.venta("2025-02-14 02:59:59", 1);
  b.venta("2025-02-14 03:00:00", 10);
  b.venta("2025-03-16 02:59:59", 100);
  b.venta("2025-03-16 03:00:00", 1000);
  EXPECT_EQ(de(ticket_promedio_por_cobro(b.ruta(), {})), R"([{"cobros": 2, "total": 110, "ticket_promedio": 55}])");
  // The local day 13 February ends at 03:00 UTC on the 14th, so it takes in just the sale one
  // second before that.
  EXPECT_EQ(de(ticket_promedio_por_cobro(b.ruta(), {{}, Fecha{2025, 2, 13}, Fecha{2025, 2, 13}})),
            R"([{"cobros": 1, "total": 1, "ticket_promedio": 1}])");
  // An error of the period is answered before the database is opened.
  EXPECT_EQ(de(ticket_promedio_por_cobro(b.carpeta().ruta() / "no-hay" / "pos.db", {368, {}, {}})),
            "Valor(\"el período no puede superar 366 días\")");
}

}  // namespace
}  // namespace caja::informes
