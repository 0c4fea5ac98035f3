// The comparison routes called directly on 20 March 2025 at noon in
// Paraguay: the period arguments read once in their order, each route
// answering its comparison of the record read, the cut looked up first and
// the export's download name.
#include "servidor/gestion/comparaciones.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "caja/comparacion/cortes.h"
#include "caja/comparacion/costo_ingrediente.h"
#include "caja/comparacion/exportar.h"
#include "caja/comparacion/ganancia.h"
#include "caja/comparacion/impacto.h"
#include "caja/comparacion/margen.h"
#include "caja/comparacion/resumen.h"
#include "caja/contabilidad/costos.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "puro/tiempo.h"

namespace servidor::gestion {
namespace {

namespace cmp = caja::comparacion;
using nucleo::rutas::apoyo::BaseDePrueba;
using nucleo::rutas::apoyo::error;
using nucleo::rutas::apoyo::leer;
using nucleo::rutas::apoyo::Respondido;
using nucleo::rutas::apoyo::ServiciosDePrueba;
using puro::tiempo::Fecha;

// Drops the serializer's last byte so that the text can be searched for inside a larger body. A
// value that cannot be serialized gives a readable placeholder, which then shows up in the failed
// comparison.
std::string json_de(const nucleo::ValorRespuesta& v) {
  auto t = nucleo::serializar_json(v);
  return t ? t->substr(0, t->size() - 1) : "<sin JSON>";
}

// Each test gets a fixed clock, its own base and an admin's services. The reader of the cut-off
// date is replaced through a free function, outside the fixture, so the destructor has to take it
// out again or it would stay for later tests.
class Comparaciones : public ::testing::Test {
 protected:
  // No cut-off date: the costs count from the first data.
  Comparaciones() {
    caja::contabilidad::costos::usar_lector_de_corte(
        [](const std::filesystem::path&) -> puro::Resultado<std::optional<Fecha>, std::string> {
          // A success holding an empty optional: there is no date, which is different from failing
          // to read one.
          return std::optional<Fecha>();
        });
  }
  ~Comparaciones() override { caja::contabilidad::costos::usar_lector_de_corte({}); }

  // 15 * 3600 seconds is 15:00 UTC, noon at UTC-3. The expected periods rest on this day: a month
  // without dates ends on the 20th.
  puro::tiempo::HoraFijaDelHilo hora{{{2025, 3, 20}, 15 * 3600, 0}};
  BaseDePrueba base;
  // Declared after base because its initializer calls base.ruta(); members are built in the order
  // they are declared and destroyed in reverse.
  ServiciosDePrueba admin{base.ruta(), "admin"};

  // An empty query or key is left unset, so "" stands for a request without that part. The query
  // is passed raw, so percent escapes in it are still to be decoded by the code under test.
  nucleo::PeticionHttp peticion(std::string consulta, std::string clave = "") const {
    nucleo::PeticionHttp p;
    p.metodo = "GET";
    if (!clave.empty()) p.parametros = {{"clave", std::move(clave)}};
    if (!consulta.empty()) p.consulta = std::move(consulta);
    return p;
  }
  // The "periodos" block of the record read, or the reader's error.
  std::string periodos(std::string consulta) {
    const nucleo::PeticionHttp p = peticion(std::move(consulta));
    // Calls the reader directly, with no pass in the context, so the role check plays no part in
    // these cases.
    auto r = leer_parametros_comparacion(caja::rutas::Contexto{admin, p, std::nullopt});
    if (!r) return "error " + r.error().mensaje;
    return json_de(cmp::describir_periodos(*r));
  }
  Respondido pedir(nucleo::Manejador h, std::string consulta, std::string clave = "") {
    return leer(h(admin, peticion(std::move(consulta), std::move(clave))));
  }
};

// The expected block comes from armar_periodos itself. A match shows that the query was turned
// into the right arguments, not that the period arithmetic is right; the two literal blocks in the
// first test cover that.
std::string bloque(Fecha desde, Fecha hasta, std::string tipo, std::string modo, std::optional<Fecha> c_desde = {},
                   std::optional<Fecha> c_hasta = {}) {
  auto p = cmp::armar_periodos(desde, hasta, std::move(tipo), std::move(modo), c_desde, c_hasta);
  return p ? json_de(cmp::describir_periodos(*p)) : "error " + p.error().mensaje;
}

TEST_F(Comparaciones, LosArgumentosDelPeriodoEnSuOrden) {
  // The messages are compared as raw UTF-8 bytes, since periodos reads the error before it becomes
  // JSON. A hex escape swallows any hex digit that follows it, so a letter from a to f right after
  // one would need the literal split.
  const std::string rango = "un per\xC3\xADodo de tipo 'rango' necesita desde y hasta";
  const std::string elegidas = "error comparar contra otro per\xC3\xADodo necesita c_desde y c_hasta";
  const Fecha d{2025, 3, 10}, h{2025, 3, 16};
  // Several rows break more than one argument to fix which is reported. The one with desde=x is
  // also wrong in tipo and c_desde, yet desde is named; tipo=rango with modo=semanal fails on
  // tipo. A bad c_desde is reported before the missing c_hasta. In the last row both c_ dates are
  // malformed but the mode is "espejo", so they go unread. 20 March 2025 is a Thursday, so
  // "semana" starts on Monday 17.
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"", bloque({2025, 3, 1}, {2025, 3, 20}, "mes", "espejo")},
      {"tipo=&modo=", bloque({2025, 3, 1}, {2025, 3, 20}, "mes", "espejo")},
      {"tipo=semana", bloque({2025, 3, 17}, {2025, 3, 20}, "semana", "espejo")},
      {"desde=10/03/2025&hasta=2025-03-16", bloque(d, h, "rango", "espejo")},
      {"desde=10/03/2025&hasta=16/03/2025&tipo=semana", bloque(d, h, "semana", "espejo")},
      {"desde=01/03/2025&hasta=31/03/2025", bloque({2025, 3, 1}, {2025, 3, 31}, "rango", "espejo")},
      {"desde=10/03/2025&hasta=16/03/2025&modo=anio_anterior", bloque(d, h, "rango", "anio_anterior")},
      {"tipo=rango", "error " + rango},
      {"tipo=anio", "error " + rango},
      {"tipo=rango&modo=semanal", "error " + rango},
      {"modo=semanal", "error modo de comparaci\xC3\xB3n desconocido: 'semanal'"},
      {"desde=10/03/2025", "error desde y hasta van juntos"},
      {"desde=x&tipo=anio&modo=elegido&c_desde=y", "error 'desde' inv\xC3\xA1lida ('x'): us\xC3\xA1 dd/mm/aaaa o aaaa-mm-dd"},
      {"modo=elegido&c_desde=01/01/2025", elegidas},
      {"modo=elegido&c_hasta=01/01/2025&c_desde=", elegidas},
      {"modo=elegido&c_desde=31-12-2025", "error 'c_desde' inv\xC3\xA1lida ('31-12-2025'): us\xC3\xA1 dd/mm/aaaa o aaaa-mm-dd"},
      {"modo=elegido&c_desde=01/01/2025&c_hasta=x", "error 'c_hasta' inv\xC3\xA1lida ('x'): us\xC3\xA1 dd/mm/aaaa o aaaa-mm-dd"},
      {"tipo=anio&modo=elegido&c_desde=x", "error " + rango},
      {"desde=10/03/2025&hasta=16/03/2025&modo=elegido&c_desde=01/01/2025&c_hasta=2025-01-07",
       bloque(d, h, "rango", "elegido", Fecha{2025, 1, 1}, Fecha{2025, 1, 7})},
      {"desde=10/03/2025&hasta=16/03/2025&modo=espejo&c_desde=x&c_hasta=31-12-2025", bloque(d, h, "rango", "espejo")},
  };
  for (const auto& [consulta, esperado] : casos) EXPECT_EQ(periodos(consulta), esperado) << consulta;

  // No arguments: this month so far against the same days of the last.
  EXPECT_EQ(periodos(""),
            R"({"a":{"desde":"01/03/2025","dias":20,"en_curso":false,"hasta":"20/03/2025"},)"
            R"("aviso":null,"b":{"desde":"01/02/2025","dias":20,"hasta":"20/02/2025"},"largo_distinto":false,)"
            R"("modo":"espejo","nota":null,"recortado":false,"tipo":"mes"})");
  // With dates, B is the stretch of equal length just before A: 10 to 16 March is 7 days, so B is
  // 3 to 9 March. The month above goes back to the same days of February instead.
  EXPECT_EQ(periodos("desde=10/03/2025&hasta=16/03/2025"),
            R"({"a":{"desde":"10/03/2025","dias":7,"en_curso":false,"hasta":"16/03/2025"},)"
            R"("aviso":null,"b":{"desde":"03/03/2025","dias":7,"hasta":"09/03/2025"},"largo_distinto":false,)"
            R"("modo":"espejo","nota":null,"recortado":false,"tipo":"rango"})");
}

TEST_F(Comparaciones, CadaRutaRespondeSuComparacion) {
  const std::string consulta = "desde=01/03/2025&hasta=10/03/2025";
  const auto p = cmp::armar_periodos({2025, 3, 1}, {2025, 3, 10}, "rango", "espejo", std::nullopt, std::nullopt);
  ASSERT_TRUE(p);
  // Turns a comparison called directly into the response a route should give, failure included, so
  // both sides can be compared whole.
  const auto como = [](const puro::Resultado<nucleo::ValorRespuesta, nucleo::ErrorNegocio>& r) {
    return r ? leer(nucleo::RespuestaApi::json(200, *r)) : leer(nucleo::respuesta_error(r.error()));
  };
  const std::vector<std::pair<nucleo::Manejador, Respondido>> rutas = {
      {api_comparacion_resumen, como(cmp::resumen_comparado(base.ruta(), *p))},
      {api_comparacion_ganancia, como(cmp::ganancia_comparada(base.ruta(), *p))},
      {api_comparacion_impacto, como(cmp::impacto_de_precios(base.ruta(), *p))},
      {api_comparacion_plato, como(cmp::comparar_platos(base.ruta(), *p))},
      {api_menu_margen_en_baja, como(cmp::platos_con_margen_en_baja(base.ruta(), *p))},
      {api_comparacion_costo_ingrediente, como(cmp::comparar_costo_ingrediente(base.ruta(), *p))},
  };
  // Inside this test the name hides the fixture's periodos method.
  const std::string periodos = "\"periodos\":" + json_de(cmp::describir_periodos(*p));
  ServiciosDePrueba gerencia(base.ruta(), "gerencia"), cajero(base.ruta(), "cajero");
  for (const auto& [h, esperado] : rutas) {
    // Needed besides the equality below: if the direct call and the route both failed in the same
    // way, they would still match.
    EXPECT_EQ(esperado.estado, 200) << esperado.cuerpo;
    EXPECT_NE(esperado.cuerpo.find(periodos), std::string::npos) << esperado.cuerpo;
    EXPECT_EQ(pedir(h, consulta), esperado);
    // The backslash is doubled because JSON text is compared here, where the accented letter is
    // written as an escape.
    EXPECT_EQ(pedir(h, "tipo=rango"), error(400, "un per\\u00edodo de tipo 'rango' necesita desde y hasta"));
    EXPECT_EQ(leer(h(gerencia, peticion(consulta))), error(403, "requiere rol: admin"));
    // The query is wrong as well, and the answer is still 403: the role is checked before the
    // periods are read.
    EXPECT_EQ(leer(h(cajero, peticion("tipo=rango"))), error(403, "requiere rol: admin"));
  }
}

TEST_F(Comparaciones, ElCorteSeBuscaAntesQueLosArgumentos) {
  // The keys come out in alphabetical order, "disponibles" before "error", although the handler
  // lists them the other way round. The list is written out in full, so a cut added or renamed has
  // to be changed here too.
  const Respondido desconocido{
      404, R"({"disponibles":["agotados","apuros","costo-estacion","costo-semanal","desvios-conteo",)"
           R"("ganancia-estacion","ganancia-turno","listo-entregado","llamado-atendido","llamados-mesa",)"
           R"("pedidos-por-franja","permanencia-mesa","rendimiento-estacion","rendimiento-turno","tardanza",)"
           R"("ticket-por-cobro","uso-teorico","ventas-estacion","ventas-mesa","ventas-persona","ventas-semanal",)"
           R"("ventas-turno"],"error":"Corte desconocido"})"};
  EXPECT_EQ(pedir(api_comparacion_corte, "", "inflacion"), desconocido);
  // The date is invalid too, but the unknown key is answered first.
  EXPECT_EQ(pedir(api_comparacion_corte, "desde=x", "inflacion"), desconocido);
  // Keys are matched with their case: "ventas-mesa" exists and this spelling does not.
  EXPECT_EQ(pedir(api_comparacion_corte, "", "Ventas-Mesa"), desconocido);
  // With a known key the same bad date does reach the reader and gives its 400.
  EXPECT_EQ(pedir(api_comparacion_corte, "desde=x", "ventas-mesa"),
            error(400, "'desde' inv\\u00e1lida ('x'): us\\u00e1 dd/mm/aaaa o aaaa-mm-dd"));

  const auto p = cmp::armar_periodos({2025, 3, 1}, {2025, 3, 10}, "rango", "espejo", std::nullopt, std::nullopt);
  ASSERT_TRUE(p);
  for (const std::string clave : {"ventas-mesa", "ticket-por-cobro", "ventas-semanal"}) {
    // The looked-up cut is dereferenced without a check, so each key in this list must be one that
    // buscar_corte knows.
    auto comparado = cmp::comparar_corte(base.ruta(), *cmp::buscar_corte(clave), *p);
    ASSERT_TRUE(comparado) << clave;
    EXPECT_EQ(pedir(api_comparacion_corte, "desde=01/03/2025&hasta=10/03/2025", clave),
              (Respondido{200, json_de(comparado->respuesta)}))
        << clave;
  }
  ServiciosDePrueba gerencia(base.ruta(), "gerencia");
  // An unknown key from the wrong role gets 403 and not the list of cuts: the role comes before
  // the look-up.
  EXPECT_EQ(leer(api_comparacion_corte(gerencia, peticion("", "inflacion"))), error(403, "requiere rol: admin"));
}

TEST_F(Comparaciones, LaExportacionSeDescargaConElNombreDeLaVista) {
  // The download's file name, or the status and body of any other answer.
  const auto archivo = [&](std::string consulta) -> std::string {
    const nucleo::RespuestaApi r = api_comparacion_exportar(admin, peticion(std::move(consulta)));
    // si_texto gives null when the response is not text, so a JSON error falls through to the
    // status and body below.
    if (const auto* t = r.si_texto(); t && t->estado == 200) {
      EXPECT_EQ(t->tipo_contenido, "text/csv; charset=utf-8");
      // The three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
      // encoding.
      EXPECT_TRUE(t->cuerpo.starts_with("\xEF\xBB\xBF")) << t->cuerpo;
      // Exactly one header is accepted, so an extra one would show as "<cabeceras>" and fail the
      // row.
      if (t->cabeceras.size() == 1 && t->cabeceras[0].first == "Content-Disposition") return t->cabeceras[0].second;
      return "<cabeceras>";
    }
    const Respondido leido = leer(r);
    return std::to_string(leido.estado) + " " + leido.cuerpo;
  };
  const std::string marzo = "desde=01/03/2025&hasta=31/03/2025";
  // A month already over, so A keeps both dates as asked, unlike March.
  const std::string febrero = "desde=01/02/2025&hasta=28/02/2025";
  // The escaped cut decodes to x, a quote, a semicolon, a space, a, CR, LF, B and the two bytes of
  // one accented letter. That gives x___a__B__, and the third underscore after B is the separator
  // before the date. A view depends on both arguments: "ventas" is known with "persona" but not
  // alone. The last row has an unknown view and a bad period, and the period's 400 wins.
  const std::vector<std::pair<std::string, std::string>> casos = {
      // March is still running: A ends today.
      {marzo, R"(attachment; filename="analisis-resumen_01-03-2025_20-03-2025.csv")"},
      {febrero, R"(attachment; filename="analisis-resumen_01-02-2025_28-02-2025.csv")"},
      {febrero + "&pestana=&corte=", R"(attachment; filename="analisis-resumen_01-02-2025_28-02-2025.csv")"},
      {febrero + "&corte=ventas-mesa", R"(attachment; filename="analisis-resumen-ventas-mesa_01-02-2025_28-02-2025.csv")"},
      {febrero + "&pestana=ventas&corte=persona",
       R"(attachment; filename="analisis-ventas-persona_01-02-2025_28-02-2025.csv")"},
      {febrero + "&pestana=ganancia", R"(attachment; filename="analisis-ganancia_01-02-2025_28-02-2025.csv")"},
      {"", R"(attachment; filename="analisis-resumen_01-03-2025_20-03-2025.csv")"},
      // What the query sends cannot close the quotes or split the header.
      {febrero + "&corte=x%22%3B%20a%0D%0AB%C3%B1", R"(attachment; filename="analisis-resumen-x___a__B___01-02-2025_28-02-2025.csv")"},
      {febrero + "&pestana=ventas", R"(404 {"error":"vista desconocida: pestana='ventas' corte=None"})"},
      {febrero + "&pestana=costo&corte=mesa", R"(404 {"error":"vista desconocida: pestana='costo' corte='mesa'"})"},
      {"pestana=nada&tipo=rango", R"(400 {"error":"un per\u00edodo de tipo 'rango' necesita desde y hasta"})"},
  };
  for (const auto& [consulta, esperado] : casos) EXPECT_EQ(archivo(consulta), esperado) << consulta;

  // The body is the export's own CSV.
  const auto p = cmp::armar_periodos({2025, 2, 1}, {2025, 2, 28}, "rango", "espejo", std::nullopt, std::nullopt);
  ASSERT_TRUE(p);
  // The same view and range are exported directly, so the route's body can be compared byte for
  // byte.
  auto exportada = cmp::exportar_comparacion(base.ruta(), "ganancia", std::nullopt, *p);
  ASSERT_TRUE(exportada);
  const nucleo::RespuestaApi r = api_comparacion_exportar(admin, peticion(febrero + "&pestana=ganancia"));
  // Must be an ASSERT: it stops the test before the next line dereferences a null pointer.
  ASSERT_NE(r.si_texto(), nullptr);
  EXPECT_EQ(r.si_texto()->cuerpo, exportada->texto);
  // Shows that the shared text really is the profit view; two equal but empty exports would pass
  // the comparison above.
  EXPECT_TRUE(exportada->texto.find("Ventas (sin propina)") != std::string::npos) << exportada->texto;

  ServiciosDePrueba gerencia(base.ruta(), "gerencia");
  EXPECT_EQ(leer(api_comparacion_exportar(gerencia, peticion(febrero))), error(403, "requiere rol: admin"));
}

TEST(NombreDeExportacion, SoloLetrasDigitosGuionYGuionBajo) {
  // The name uses only A's two dates, so the rest of the record keeps its defaults and no base or
  // clock is needed.
  const cmp::ParametrosComparacion p{.a = {7, {2025, 3, 10}, {2025, 3, 16}}};
  EXPECT_EQ(nombre_de_exportacion("resumen", std::nullopt, p), "analisis-resumen_10-03-2025_16-03-2025.csv");
  EXPECT_EQ(nombre_de_exportacion("rendimiento", std::string("plato"), p),
            "analisis-rendimiento-plato_10-03-2025_16-03-2025.csv");
  // The cut holds nine bytes to replace: quote, CR, LF, slash, dot, backslash, space and the two
  // bytes of the accented letter. Nine underscores follow, then the separator. The view "A-z_09"
  // passes unchanged and covers both ends of the kept ranges' kinds: letters, digits, "-" and "_".
  EXPECT_EQ(nombre_de_exportacion("A-z_09", std::string("\"\r\n/.\\ \xC3\xB1"), p),
            "analisis-A-z_09-" + std::string(9, '_') + "_10-03-2025_16-03-2025.csv");
}

}  // namespace
}  // namespace servidor::gestion
