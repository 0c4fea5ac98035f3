// The metric endpoints: through the server with real sessions (roles, the
// cost gate of gerencia, the 404 lists, the download's headers), and called
// directly on a fixed day (the arguments, the file names, the prologue).
#include "servidor/gestion/analisis.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "caja/informes/metricas.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "puro/tiempo.h"
#include "servidor/acceso_http/apoyo_pruebas.h"

namespace servidor::gestion {
namespace {

using acceso_http::pruebas_acceso::Local;
using Par = std::pair<int, std::string>;

// The registry's keys in byte order, as claves_disponibles leaves them. The pieces are joined into
// one text, so each piece but the last ends in a comma. A metric added to the registry has to be
// added here and in the list below.
const std::string kVeinticuatro =
    R"("agotados","apuros","costo-estacion","costo-semanal","desvios-conteo","ganancia-estacion","ganancia-turno",)"
    R"("inflacion","listo-entregado","llamado-atendido","llamados-mesa","pedidos-por-franja","permanencia-mesa",)"
    R"("proveedor-mas-frecuente","rendimiento-estacion","rendimiento-turno","tardanza","ticket-por-cobro",)"
    R"("uso-teorico","ventas-estacion","ventas-mesa","ventas-persona","ventas-semanal","ventas-turno")";
// The same keys plus the two real-cost ones in their sorted place, after costo-estacion and before
// costo-semanal.
const std::string kVeintiseis =
    R"("agotados","apuros","costo-estacion","costo-real-ingredientes","costo-real-platos","costo-semanal",)"
    R"("desvios-conteo","ganancia-estacion","ganancia-turno",)"
    R"("inflacion","listo-entregado","llamado-atendido","llamados-mesa","pedidos-por-franja","permanencia-mesa",)"
    R"("proveedor-mas-frecuente","rendimiento-estacion","rendimiento-turno","tardanza","ticket-por-cobro",)"
    R"("uso-teorico","ventas-estacion","ventas-mesa","ventas-persona","ventas-semanal","ventas-turno")";
// Status and whole body are compared. The handler names error first, but the JSON has disponibles
// first and writes the accent as an escape.
const Par kDesconocida24{404, R"({"disponibles":[)" + kVeinticuatro + R"(],"error":"M\u00e9trica desconocida"})"};
const Par kDesconocida26{404, R"({"disponibles":[)" + kVeintiseis + R"(],"error":"M\u00e9trica desconocida"})"};
const Par kMuestraCostos{403,
                         "{\"error\":\"Esta m\\u00e9trica muestra costos o ganancias: la habilita el due\\u00f1o en "
                         "Local \\u203a Personal (puede ver costos).\"}"};
const Par kCostoReal{403, "{\"error\":\"El costo real lo ve s\\u00f3lo el due\\u00f1o.\"}"};

// One server and one database serve the whole test, and gerencia_ve_costos is changed twice on the
// way, so the order of the blocks counts.
TEST(MetricasHttp, RolesClavesYElControlDeGerencia) {
  Local l;
  const std::string admin = l.primer_admin();
  l.usuario("Gera", {"gerencia"});
  l.usuario("Ceci", {"cajero"});
  const std::string gerencia = l.entrar("Gera"), cajero = l.entrar("Ceci");
  const std::string m = "/api/admin/metricas/";

  const Par sin_rol{403, R"({"error":"requiere rol: admin, gerencia"})"};
  EXPECT_EQ(l.como(cajero, "GET", m + "ventas-mesa"), sin_rol);
  // The cashier is refused by role, not by the real-cost text: the pass comes before the gate.
  EXPECT_EQ(l.como(cajero, "GET", m + "costo-real-platos/csv"), sin_rol);
  auto anonimo = l.pedir("127.0.0.1", "GET", m + "ventas-mesa");
  // pedir gives the body as sent, with the newline that ends the JSON; the pairs from como do not
  // have it. Without a session the answer is 401, not the 403 of a wrong role.
  EXPECT_EQ(Par(anonimo.result_int(), anonimo.body()), Par(401, "{\"error\":\"no autenticado\"}\n"));

  // The owner: the JSON route knows the registry only, the CSV route the
  // real-cost lists too.
  EXPECT_EQ(l.como(admin, "GET", m + "nada"), kDesconocida24);
  // Being the owner does not help here: the key has no JSON form.
  EXPECT_EQ(l.como(admin, "GET", m + "costo-real-platos"), kDesconocida24);
  // The lookup tells capitals from small letters.
  EXPECT_EQ(l.como(admin, "GET", m + "Ventas-Mesa"), kDesconocida24);
  EXPECT_EQ(l.como(admin, "GET", m + "nada/csv"), kDesconocida26);
  // Still the 404: dias is not parsed for a key the registry lacks, otherwise abc would make this
  // a 400.
  EXPECT_EQ(l.como(admin, "GET", m + "nada/csv?dias=abc"), kDesconocida26);
  EXPECT_EQ(l.como(admin, "GET", m + "ventas-mesa").first, 200);
  EXPECT_EQ(l.como(admin, "GET", m + "costo-real-platos/csv").first, 200);

  // The download on the wire.
  auto r = l.pedir("127.0.0.1", "GET", m + "ventas-mesa/csv?desde=01/03/2025&hasta=31/03/2025&dias=7",
                   {{"X-Auth-Token", admin}});
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_EQ(r["Content-Type"], "text/csv; charset=utf-8");
  // The dates decide the period and the name; dias=7 is parsed and then left out.
  EXPECT_EQ(r["Content-Disposition"], R"(attachment; filename="metrica-ventas-mesa_01-03-2025_31-03-2025.csv")");
  EXPECT_EQ(r.body(), "\xEF\xBB\xBF\r\n");  // no sales: the mark and an empty header line
  // The real-cost lists are named by the report's own period; dias is not theirs.
  r = l.pedir("127.0.0.1", "GET", m + "costo-real-platos/csv?desde=01/03/2025&hasta=31/03/2025&dias=abc",
              {{"X-Auth-Token", admin}});
  EXPECT_EQ(r.result_int(), 200);
  // The requested 31 March shows as 01-04-2025, the day after, while the metric's file above keeps
  // 31-03-2025.
  EXPECT_EQ(r["Content-Disposition"], R"(attachment; filename="costo-real-platos_01-03-2025_01-04-2025.csv")");
  // The three bytes are the UTF-8 byte order mark; what follows them is left open here.
  EXPECT_TRUE(r.body().starts_with("\xEF\xBB\xBF")) << r.body();

  // A manager whom the owner does not let see costs reads exactly the 19
  // metrics without costs or profits; an unknown key is still the 404.
  l.ejecutar("UPDATE configuracion_local SET gerencia_ve_costos = 0");
  // Keys are collected by the exact refusal, so a metric that gains or loses muestra_costos breaks
  // the comparison below: 24 keys less these 5 leave the 19 that can be read.
  std::set<std::string> rechazadas;
  for (const caja::informes::MetricaRegistrada& metrica : caja::informes::metricas_registradas()) {
    const std::string clave(metrica.clave);
    const Par json = l.como(gerencia, "GET", m + clave), csv = l.como(gerencia, "GET", m + clave + "/csv");
    if (json == kMuestraCostos) rechazadas.insert(clave);
    // Both routes ask control_metrica_gerencia, so they have to refuse the same keys.
    EXPECT_EQ(json == kMuestraCostos, csv == kMuestraCostos) << clave;
  }
  EXPECT_EQ(rechazadas, (std::set<std::string>{"costo-estacion", "costo-semanal", "ganancia-estacion",
                                               "ganancia-turno", "inflacion"}));
  EXPECT_EQ(l.como(gerencia, "GET", m + "ventas-mesa").first, 200);
  EXPECT_EQ(l.como(gerencia, "GET", m + "costo-real-platos/csv"), kCostoReal);
  // The gate answers before the dates are read; past it, desde=x would be a 400.
  EXPECT_EQ(l.como(gerencia, "GET", m + "costo-real-ingredientes/csv?desde=x"), kCostoReal);
  EXPECT_EQ(l.como(gerencia, "GET", m + "nada"), kDesconocida24);
  EXPECT_EQ(l.como(gerencia, "GET", m + "nada/csv"), kDesconocida26);

  // Allowed to see costs: the cost metrics pass the gate, the real cost
  // stays the owner's.
  l.ejecutar("UPDATE configuracion_local SET gerencia_ve_costos = 1");
  // Only the gate is being tested, so any status but 403 will do, whatever the metric answers on a
  // database without sales.
  for (const std::string clave : {"ganancia-turno", "inflacion", "costo-semanal"}) {
    EXPECT_NE(l.como(gerencia, "GET", m + clave).first, 403) << clave;
    EXPECT_NE(l.como(gerencia, "GET", m + clave + "/csv").first, 403) << clave;
  }
  EXPECT_EQ(l.como(gerencia, "GET", m + "costo-real-platos/csv"), kCostoReal);
  EXPECT_NE(l.como(admin, "GET", m + "ganancia-turno").first, 403);
}

// Every route of the group through the dispatch: its role list, and the
// owner reaching its handler.
TEST(RutasDeAnalisis, LasVeintiunaRespondenConSusRoles) {
  Local l;
  const std::string admin = l.primer_admin();
  l.usuario("Gera", {"gerencia"});
  l.usuario("Ceci", {"cajero"});
  const std::string gerencia = l.entrar("Gera"), cajero = l.entrar("Ceci");
  // With writing allowed, the 403 that gerencia gets on the POST below cannot be the no-modify
  // rule. With costs hidden, compras-periodo leaves out its total, which is checked after the
  // loop.
  l.ejecutar("UPDATE configuracion_local SET gerencia_ve_costos = 0, gerencia_puede_modificar = 1");
  struct Caso {
    std::string metodo, ruta;
    // Whether the route's roles include gerencia. It picks the refusal expected for the cashier,
    // and 200 or 403 for the manager.
    bool gerencia;
    int estado_admin;  // what the owner gets on this empty database
  };
  // Starts with the question mark, so it can only follow a path that has no query of its own.
  const std::string periodo = "?desde=01/03/2025&hasta=10/03/2025";
  // Three rows admit gerencia and the other 18 are the owner's alone. Two rows do not expect 200
  // for the owner: ingredient 999999 does not exist, and the empty message names no supplier.
  const std::vector<Caso> casos = {
      {"GET", "/api/admin/compras-periodo", true, 200},
      {"GET", "/api/admin/ingredientes/999999/propuestas", false, 404},
      {"GET", "/api/admin/reposicion", false, 200},
      {"POST", "/api/admin/reposicion/mensaje", false, 400},
      {"GET", "/api/admin/bandeja", false, 200},
      {"GET", "/api/admin/motivos", false, 200},
      {"GET", "/api/admin/limpieza/sugerencias?meses=0", false, 200},
      {"GET", "/api/admin/ingredientes/incompletos", false, 200},
      {"GET", "/api/admin/margenes-sospechosos", false, 200},
      {"GET", "/api/admin/reporte-descuentos", false, 200},
      {"GET", "/api/admin/reporte-anulaciones", false, 200},
      {"GET", "/api/admin/metricas/ventas-mesa", true, 200},
      {"GET", "/api/admin/metricas/ventas-mesa/csv", true, 200},
      {"GET", "/api/admin/comparacion/resumen" + periodo, false, 200},
      {"GET", "/api/admin/comparacion/ganancia" + periodo, false, 200},
      {"GET", "/api/admin/comparacion/impacto" + periodo, false, 200},
      {"GET", "/api/admin/comparacion/plato" + periodo, false, 200},
      {"GET", "/api/admin/comparacion/corte/ventas-mesa" + periodo, false, 200},
      {"GET", "/api/admin/menu/margen-en-baja" + periodo, false, 200},
      {"GET", "/api/admin/comparacion/costo-ingrediente" + periodo, false, 200},
      {"GET", "/api/admin/comparacion/exportar" + periodo, false, 200},
  };
  // Ends the test at once if a row is added or lost, since the test's name states the number.
  ASSERT_EQ(casos.size(), 21u);
  const Par solo_admin{403, R"({"error":"requiere rol: admin"})"};
  const Par con_gerencia{403, R"({"error":"requiere rol: admin, gerencia"})"};
  for (const Caso& c : casos) {
    // The POST carries an empty object; for the owner it gets as far as the 400 about the missing
    // supplier.
    const std::string cuerpo = c.metodo == "POST" ? "{}" : "";
    // The cashier is in neither role list. The refusal spells out the roles, so this one call
    // shows which list the route has.
    EXPECT_EQ(l.como(cajero, c.metodo, c.ruta, cuerpo), c.gerencia ? con_gerencia : solo_admin) << c.ruta;
    const Par de_gerencia = l.como(gerencia, c.metodo, c.ruta, cuerpo);
    // The three shared routes answer 200 even with costs hidden, since ventas-mesa is not a cost
    // metric.
    if (c.gerencia) {
      EXPECT_EQ(de_gerencia.first, 200) << c.ruta << " " << de_gerencia.second;
    } else {
      EXPECT_EQ(de_gerencia, solo_admin) << c.ruta;
    }
    const Par del_admin = l.como(admin, c.metodo, c.ruta, cuerpo);
    EXPECT_EQ(del_admin.first, c.estado_admin) << c.ruta << " " << del_admin.second;
  }
  // The manager who may not see costs buys without a total.
  EXPECT_EQ(l.como(gerencia, "GET", "/api/admin/compras-periodo"),
            (Par{200, R"({"compras":0,"ingredientes":[]})"}));
  EXPECT_EQ(l.como(admin, "GET", "/api/admin/compras-periodo"),
            (Par{200, R"({"compras":0,"ingredientes":[],"total":0})"}));
  EXPECT_EQ(l.como(admin, "POST", "/api/admin/reposicion/mensaje", "{}"),
            (Par{400, R"({"error":"Eleg\u00ed un proveedor."})"}));
  // Here dias= is not the same as no dias: this route parses any argument that is present, while
  // entero_opcional would take the empty text as none.
  EXPECT_EQ(l.como(admin, "GET", "/api/admin/compras-periodo?dias="),
            (Par{400, R"({"error":"invalid literal for int() with base 10: ''"})"}));
  // With corte in the query its key becomes part of the file name, and the dates stay as they were
  // asked.
  auto r = l.pedir("127.0.0.1", "GET", "/api/admin/comparacion/exportar?desde=01/02/2025&hasta=28/02/2025&corte=ventas-mesa",
                   {{"X-Auth-Token", admin}});
  EXPECT_EQ(r["Content-Disposition"], R"(attachment; filename="analisis-resumen-ventas-mesa_01-02-2025_28-02-2025.csv")");
  EXPECT_EQ(r["Content-Type"], "text/csv; charset=utf-8");
}

using nucleo::rutas::apoyo::BaseDePrueba;
using nucleo::rutas::apoyo::ServiciosDePrueba;

// On 15 March 2025, 12:00 in Paraguay.
class MetricasDirectas : public ::testing::Test {
 protected:
  // The clock is given in UTC: 15 * 3600 seconds is 15:00, noon in Paraguay at three hours behind.
  // Members are built in the order they are declared, so the clock comes before the database, and
  // the database before the services that take its path.
  puro::tiempo::HoraFijaDelHilo hora{{{2025, 3, 15}, 15 * 3600, 0}};
  BaseDePrueba base;
  ServiciosDePrueba admin{base.ruta(), "admin"};

  // Does the router's work for a direct call: the key goes in as the path parameter clave, and the
  // query is given without its question mark. The method matters only to the pass, which applies
  // the gerencia write rule.
  nucleo::RespuestaApi pedir(nucleo::Manejador h, nucleo::Servicios& s, std::string clave, std::string consulta,
                             std::string metodo = "GET") const {
    nucleo::PeticionHttp p;
    p.metodo = std::move(metodo);
    p.parametros = {{"clave", std::move(clave)}};
    if (!consulta.empty()) p.consulta = std::move(consulta);
    return h(s, p);
  }
  // The download's file name, or the status and body of any other answer.
  std::string archivo(std::string clave, std::string consulta) {
    const nucleo::RespuestaApi r = pedir(api_admin_metrica_csv, admin, std::move(clave), std::move(consulta));
    // A download has exactly one extra header, its Content-Disposition. Anything else falls
    // through to the status and body, so a failed comparison prints the real answer.
    if (const auto* t = r.si_texto(); t && t->estado == 200 && t->cabeceras.size() == 1) {
      const std::string& valor = t->cabeceras[0].second;
      const std::string prefijo = "attachment; filename=\"";
      // Keeps what stands between the quotes. The prefix is 22 characters long and the final 1 is
      // the closing quote: for a.csv the value has 28 characters, and 28 - 22 - 1 = 5.
      if (valor.starts_with(prefijo) && valor.ends_with("\""))
        return valor.substr(prefijo.size(), valor.size() - prefijo.size() - 1);
    }
    const auto leido = nucleo::rutas::apoyo::leer(r);
    return std::to_string(leido.estado) + " " + leido.cuerpo;
  }
};

TEST_F(MetricasDirectas, ArgumentosYNombresDelArchivo) {
  // For a text that is an integer but lies beyond 64 bits, above 9223372036854775807. A text that
  // is no integer gets the message of int() instead.
  const std::string fuera_de_rango = R"(400 {"error":"El identificador est\u00e1 fuera de rango"})";
  // For one date without the other. It also wins over a bad dias, because the dates are read
  // first.
  const std::string juntos = R"(400 {"error":"desde y hasta van juntos"})";
  // Today counts as one of the days: dias=7 starts on 9 March (15 - 6), dias=1 on the 15th, and 0
  // gives that single day too. 1_00 is 100, which goes back 99 days to 6 December. In a query a
  // plus sign is a space, so +7+ is 7 between spaces, just like %207%20. A single underscore
  // between digits is accepted and a double one is not.
  const std::pair<std::string, std::string> casos[] = {
      {"", "metrica-ventas-mesa_14-02-2025_15-03-2025.csv"},
      {"dias=", "metrica-ventas-mesa_14-02-2025_15-03-2025.csv"},
      {"dias=1", "metrica-ventas-mesa_15-03-2025_15-03-2025.csv"},
      {"dias=-0", "metrica-ventas-mesa_15-03-2025_15-03-2025.csv"},
      {"dias=%207%20", "metrica-ventas-mesa_09-03-2025_15-03-2025.csv"},
      {"dias=+7+", "metrica-ventas-mesa_09-03-2025_15-03-2025.csv"},
      {"dias=1_00", "metrica-ventas-mesa_06-12-2024_15-03-2025.csv"},
      {"dias=1_000", R"(400 {"error":"el per\u00edodo no puede superar 366 d\u00edas"})"},  // the metric's own limit
      {"dias=abc", R"(400 {"error":"invalid literal for int() with base 10: 'abc'"})"},
      {"dias=1__000", R"(400 {"error":"invalid literal for int() with base 10: '1__000'"})"},
      {"dias=99999999999999999999", fuera_de_rango},
      {"desde=01/03/2025&hasta=2025-03-31", "metrica-ventas-mesa_01-03-2025_31-03-2025.csv"},
      {"desde=01/03/2025&hasta=31/03/2025&dias=abc", R"(400 {"error":"invalid literal for int() with base 10: 'abc'"})"},
      {"desde=01/03/2025&dias=abc", juntos},
      {"hasta=31/03/2025", juntos},
      {"desde=31-03-2025&hasta=x",
       R"(400 {"error":"'desde' inv\u00e1lida ('31-03-2025'): us\u00e1 dd/mm/aaaa o aaaa-mm-dd"})"},
  };
  for (const auto& [consulta, esperado] : casos) EXPECT_EQ(archivo("ventas-mesa", consulta), esperado) << consulta;

  // Each metric's own default length.
  EXPECT_EQ(archivo("inflacion", ""), "metrica-inflacion_16-12-2024_15-03-2025.csv");
  // Counting both ends, 17 September to 15 March is 180 days, and inflacion's 16 December to 15
  // March is 90.
  EXPECT_EQ(archivo("proveedor-mas-frecuente", ""), "metrica-proveedor-mas-frecuente_17-09-2024_15-03-2025.csv");
  EXPECT_EQ(archivo("ticket-por-cobro", ""), "metrica-ticket-por-cobro_14-02-2025_15-03-2025.csv");
  // dias replaces the metric's own 30: 90 days begin on 16 December, the same start as inflacion's
  // default.
  EXPECT_EQ(archivo("ticket-por-cobro", "dias=90"), "metrica-ticket-por-cobro_16-12-2024_15-03-2025.csv");
  // Both the key and the date are wrong, and the date is what gets reported: a 400, not the 404.
  EXPECT_EQ(archivo("nada", "desde=x"),
            R"(400 {"error":"'desde' inv\u00e1lida ('x'): us\u00e1 dd/mm/aaaa o aaaa-mm-dd"})");
}

// Calls the metric's function directly with the period each query should mean and compares the
// text with the route's answer, so a period changed on the way would show.
TEST_F(MetricasDirectas, ElJsonEsElDeLaMetricaYElCsvSusFilas) {
  for (const std::string consulta : {"", "dias=7", "dias=", "desde=01/03/2025&hasta=10/03/2025"}) {
    // Left without days or dates for both the empty query and dias=, which have to act alike: the
    // metric then applies its own default.
    caja::informes::PeriodoConsulta periodo;
    if (consulta == "dias=7") periodo.dias = 7;
    if (consulta.starts_with("desde")) periodo = {std::nullopt, puro::tiempo::Fecha{2025, 3, 1}, puro::tiempo::Fecha{2025, 3, 10}};
    auto directa = caja::informes::buscar_metrica("ticket-por-cobro")->funcion(base.ruta(), periodo);
    ASSERT_TRUE(directa);
    auto texto = nucleo::serializar_json(*directa);
    ASSERT_TRUE(texto);
    // The serialiser ends its text with a newline, and the body from leer does not have it.
    texto->pop_back();
    EXPECT_EQ(nucleo::rutas::apoyo::leer(pedir(api_admin_metrica, admin, "ticket-por-cobro", consulta)),
              (nucleo::rutas::apoyo::Respondido{200, *texto}))
        << consulta;
  }
  // dias reaches the metric, which judges it.
  EXPECT_EQ(nucleo::rutas::apoyo::leer(pedir(api_admin_metrica, admin, "ticket-por-cobro", "dias=368")).estado, 400);
  // Two errors in one query: the lone desde is reported, not dias=x.
  EXPECT_EQ(nucleo::rutas::apoyo::leer(pedir(api_admin_metrica, admin, "ticket-por-cobro", "dias=x&desde=1/3/2025")),
            (nucleo::rutas::apoyo::Respondido{400, R"({"error":"desde y hasta van juntos"})"}));

  const nucleo::RespuestaApi csv = pedir(api_admin_metrica_csv, admin, "ticket-por-cobro", "");
  ASSERT_NE(csv.si_texto(), nullptr);
  // Without sales there is still one row: 0 charges, a total of 0 and an empty average, as there
  // is nothing to divide by. The literal is split after the mark because the c of cobros is a hex
  // digit and would otherwise be taken into the \xBF escape.
  EXPECT_EQ(csv.si_texto()->cuerpo, "\xEF\xBB\xBF" "cobros;total;ticket_promedio\r\n0;0;\r\n");
  EXPECT_EQ(csv.si_texto()->tipo_contenido, "text/csv; charset=utf-8");
}

TEST_F(MetricasDirectas, ElPrologoDeLasRutas) {
  // The pass without user skips every gerencia rule: the real cost too
  // goes on to its report.
  ServiciosDePrueba sin_usuario(base.ruta(), std::nullopt);
  EXPECT_NE(pedir(api_admin_metrica_csv, sin_usuario, "costo-real-platos", "").estado(), 403);
  // The handler asks for authorisation once per request; the later steps use the identity kept in
  // the context.
  EXPECT_EQ(sin_usuario.autorizaciones, 1);

  // A gerencia write meets the owner's rule before anything else.
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_puede_modificar = 0"), "");
  ServiciosDePrueba gerencia(base.ruta(), "gerencia");
  const nucleo::rutas::apoyo::Respondido no_modifica{
      403,
      R"({"error":"Gerencia puede ver y contar, pero no modificar: el due\u00f1o lo habilita en Local \u203a Personal."})"};
  // The key is unknown too, yet the answer is the 403: the pass is settled before the key is
  // looked up. In the DELETE below, dias=x is not reached either.
  EXPECT_EQ(nucleo::rutas::apoyo::leer(pedir(api_admin_metrica, gerencia, "nada", "", "POST")), no_modifica);
  EXPECT_EQ(nucleo::rutas::apoyo::leer(pedir(api_admin_metrica_csv, gerencia, "nada", "dias=x", "DELETE")),
            no_modifica);
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_puede_modificar = 1"), "");
  // With writing allowed, the same POST gets as far as the key. The handler itself does not look
  // at the method.
  EXPECT_EQ(nucleo::rutas::apoyo::leer(pedir(api_admin_metrica, gerencia, "nada", "", "POST")).estado, 404);

  // The gate's own read of the settings: a missing database is its error.
  pruebas::CarpetaTemporal vacia;
  // The folder no is never created, so there is no database to open at this path.
  ServiciosDePrueba gerencia_sin_base(vacia / "no" / "pos.db", "gerencia");
  // inflacion is in the registry, so the gate has to read the settings, and that failure becomes
  // the answer.
  EXPECT_EQ(nucleo::rutas::apoyo::leer(pedir(api_admin_metrica, gerencia_sin_base, "inflacion", "")).estado, 500);
  // The refusal of a real-cost key comes before that read, so it is the same 403 with no database
  // at all.
  EXPECT_EQ(nucleo::rutas::apoyo::leer(pedir(api_admin_metrica_csv, gerencia_sin_base, "costo-real-platos", "")),
            (nucleo::rutas::apoyo::Respondido{403, R"({"error":"El costo real lo ve s\u00f3lo el due\u00f1o."})"}));
}

TEST(ClavesDisponibles, OrdenadasPorBytesYSinRepetir) {
  // The order is by byte, not by alphabet: B (0x42) comes before a (0x61), a before the longer
  // a-b, and á last because its UTF-8 form starts with 0xC3. The b given twice comes out once.
  auto texto = nucleo::serializar_json(claves_disponibles({"b", "a-b", "B", "a", "b", "á"}));
  ASSERT_TRUE(texto);
  EXPECT_EQ(*texto, "[\"B\",\"a\",\"a-b\",\"b\",\"\\u00e1\"]\n");
}

}  // namespace
}  // namespace servidor::gestion
