// The report routes, the inbox and the supplier order, called directly on
// 15 March 2025 at noon in Paraguay: each route's arguments in its own
// order, what reaches its report (the route answers what the report
// answers for those arguments), the inbox's five parts and the order
// message's refusals.
#include "servidor/gestion/reportes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "caja/informes/anulaciones.h"
#include "caja/informes/apoyo_pruebas.h"
#include "caja/informes/compras.h"
#include "caja/informes/descuentos.h"
#include "caja/informes/limpieza.h"
#include "caja/informes/margenes.h"
#include "caja/informes/motivos.h"
#include "caja/informes/reposicion.h"
#include "nucleo/anomalias.h"
#include "nucleo/entrada.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/reportes_inventario/pedido.h"
#include "nucleo/reportes_inventario/stock.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "servidor/gestion/bandeja_entrada.h"

namespace servidor::gestion {
namespace {

using nucleo::ValorRespuesta;
using nucleo::rutas::apoyo::error;
using nucleo::rutas::apoyo::leer;
using nucleo::rutas::apoyo::Respondido;
using nucleo::rutas::apoyo::ServiciosDePrueba;
using puro::tiempo::Fecha;
using S = caja::informes::SelectorDescuentos;

// The answer to "dias=" on the routes that read dias as a number with a default: the default
// covers an absent argument, not a blank one.
const Respondido kVacio = error(400, "invalid literal for int() with base 10: ''");
const Respondido kJuntos = error(400, "desde y hasta van juntos");
// The text is placed between the quotes without escaping, which is enough for plain values such as
// abc.
Respondido literal(const std::string& texto) {
  return error(400, "invalid literal for int() with base 10: '" + texto + "'");
}

// What the route must answer when it hands the report these arguments.
Respondido como(const puro::Resultado<ValorRespuesta, nucleo::ErrorNegocio>& r) {
  // A failure and a value both pass through the conversions a route uses, so status and body can
  // be compared whole. The expected side runs the real report, so these comparisons test the
  // arguments handed over, while the reports' figures are pinned by the literal bodies.
  if (!r) return leer(nucleo::respuesta_error(r.error()));
  return leer(nucleo::RespuestaApi::json(200, *r));
}

class Reportes : public ::testing::Test {
 protected:
  // The rows below carry fixed dates and the reports count days back from the present, so the
  // clock has to stand still. It is declared before the database and the services, and so is set
  // before they are built and released after them.
  puro::tiempo::HoraFijaDelHilo hora = caja::informes::apoyo::mediodia();
  caja::informes::apoyo::BaseDeInformes b;
  ServiciosDePrueba admin{b.ruta(), "admin"};

  // Calls the handler directly, without a router, so path parameters have to be passed in
  // parametros. Without s the request is made as the admin. An empty consulta leaves the request's
  // query unset instead of setting it to an empty text.
  Respondido pedir(nucleo::Manejador h, std::string consulta, nucleo::Servicios* s = nullptr,
                   std::vector<std::pair<std::string, std::string>> parametros = {}) {
    nucleo::PeticionHttp p;
    p.metodo = "GET";
    p.parametros = std::move(parametros);
    if (!consulta.empty()) p.consulta = std::move(consulta);
    return leer(h(s ? *s : admin, p));
  }
  const std::filesystem::path& ruta() const { return b.ruta(); }
};

TEST_F(Reportes, ComprasDelPeriodoYLosCostosDeGerencia) {
  // Purchase 1 is 5 days before the fixed date and purchase 2 is 64 days before it. The default 30
  // days therefore reach the first one, 90 reach both, and the January range used below holds just
  // the second.
  b.sql("INSERT INTO proveedores (id, nombre) VALUES (1, 'Don Pepe');"
        "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Tomate', 'tomate', 'kg'),"
        " (2, 'Arroz', 'arroz', 'kg');"
        "INSERT INTO compras (id, id_proveedor, fecha_compra, total) VALUES (1, 1, '2025-03-10 15:00:00', 50000),"
        " (2, 1, '2025-01-10 15:00:00', 7000);"
        "INSERT INTO detalle_compras (id_compra, id_ingrediente, cantidad_base, precio_valor, precio_por_base) VALUES"
        " (1, 1, 1000, 5000, 1000), (2, 2, 1000, 7000, 1000)");
  // Rebuilds the route's answer from the same two reports, joined under the same key, for whatever
  // arguments the route should have passed.
  const auto esperado = [&](int64_t dias, std::optional<Fecha> desde, std::optional<Fecha> hasta) {
    auto totales = caja::informes::totales_de_compras(ruta(), dias, desde, hasta);
    auto ingredientes = caja::informes::ingredientes_comprados(ruta(), dias, desde, hasta);
    EXPECT_TRUE(totales && ingredientes);
    return como(caja::rutas::poner_clave(*totales, "ingredientes", *ingredientes));
  };
  const Fecha enero1{2025, 1, 1}, enero31{2025, 1, 31};
  // A literal body pins the real figures once; without it, the comparison with esperado would also
  // pass if both sides were wrong in the same way.
  EXPECT_EQ(pedir(api_admin_compras_periodo, ""),
            (Respondido{200, R"({"compras":1,"ingredientes":[{"id":1,"nombre":"Tomate"}],"total":50000})"}));
  EXPECT_EQ(pedir(api_admin_compras_periodo, ""), esperado(30, std::nullopt, std::nullopt));
  EXPECT_EQ(pedir(api_admin_compras_periodo, "dias=90"), esperado(90, std::nullopt, std::nullopt));
  // 50000 and 7000 add up to 57000. Arroz comes before Tomate although its id is higher, so the
  // list is not in id order.
  EXPECT_EQ(pedir(api_admin_compras_periodo, "dias=90").cuerpo,
            R"({"compras":2,"ingredientes":[{"id":2,"nombre":"Arroz"},{"id":1,"nombre":"Tomate"}],"total":57000})");
  // The two dates use different notations, day/month/year and year-month-day, and both are
  // accepted. dias still reaches the report beside them.
  EXPECT_EQ(pedir(api_admin_compras_periodo, "desde=01/01/2025&hasta=2025-01-31&dias=2"),
            esperado(2, enero1, enero31));
  EXPECT_EQ(pedir(api_admin_compras_periodo, "dias="), kVacio);
  EXPECT_EQ(pedir(api_admin_compras_periodo, "desde=x&dias=abc"), literal("abc"));  // dias is read first
  EXPECT_EQ(pedir(api_admin_compras_periodo, "desde=01/01/2025"), kJuntos);

  // A manager who may not see costs gets no total; allowed, or as the
  // owner, or through the pass without user, the total stays.
  const std::string sin_total = R"({"compras":1,"ingredientes":[{"id":1,"nombre":"Tomate"}]})";
  // The second of these has no role at all: it stands for the pass without a user, where the route
  // finds no identity and skips the question about costs.
  ServiciosDePrueba gerencia(ruta(), "gerencia"), sin_usuario(ruta(), std::nullopt);
  b.sql("UPDATE configuracion_local SET gerencia_ve_costos = 0");
  EXPECT_EQ(pedir(api_admin_compras_periodo, "", &gerencia), (Respondido{200, sin_total}));
  EXPECT_EQ(pedir(api_admin_compras_periodo, "", &sin_usuario), esperado(30, std::nullopt, std::nullopt));
  EXPECT_EQ(pedir(api_admin_compras_periodo, ""), esperado(30, std::nullopt, std::nullopt));
  // The same gerencia object now gets the total back, so the setting is read from the database at
  // each request and not kept from when the services were built.
  b.sql("UPDATE configuracion_local SET gerencia_ve_costos = 1");
  EXPECT_EQ(pedir(api_admin_compras_periodo, "", &gerencia), esperado(30, std::nullopt, std::nullopt));
  ServiciosDePrueba cajero(ruta(), "cajero");
  // The list of accepted roles in the message comes from the route's own role set, which here
  // includes gerencia, unlike the other reports.
  EXPECT_EQ(pedir(api_admin_compras_periodo, "", &cajero), error(403, "requiere rol: admin, gerencia"));
}

TEST_F(Reportes, CadaRutaLeeSusArgumentosYLosPasaASuInforme) {
  b.sql("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, stock_minimo_base) VALUES"
        " (1, 'Tomate', 'tomate', 'kg', 0)");
  // The report's result has two layers, a possible failure and a possible absence; both are
  // checked before the value is taken out.
  const auto propuesta = [&](int64_t dias) {
    auto r = caja::informes::propuesta_reposicion(ruta(), 1, dias);
    EXPECT_TRUE(r && *r);
    return como(**r);
  };
  const auto propuestas = [&](std::string id, std::string consulta) {
    return pedir(api_propuestas_ingrediente, std::move(consulta), nullptr, {{"id_ingrediente", std::move(id)}});
  };
  // Without dias the report gets 7, not the 30 of the other routes.
  EXPECT_EQ(propuestas("1", ""), propuesta(7));
  EXPECT_EQ(propuestas("1", "dias=3"), propuesta(3));
  EXPECT_EQ(propuestas("999999", ""), error(404, "Ese ingrediente no existe"));
  EXPECT_EQ(propuestas("1", "dias="), kVacio);
  // Zero is a valid number for the route, so it is passed on, and the refusal comes from the
  // report.
  EXPECT_EQ(propuestas("1", "dias=0"), error(400, "Los d\\u00edas de reposici\\u00f3n tienen que ser positivos"));
  // Twenty digits exceed the largest 64-bit integer, 9223372036854775807, so the id is refused
  // while being read instead of being looked up and answered with a 404.
  EXPECT_EQ(propuestas("99999999999999999999", ""), error(400, "El identificador est\\u00e1 fuera de rango"));

  const Fecha d{2025, 3, 1}, h{2025, 3, 10};
  EXPECT_EQ(pedir(api_admin_motivos, ""), como(caja::informes::registro_de_motivos(ruta(), {}, {})));
  // Day and month may be written with one digit, as in 1/3/2025. The bad dias does no harm,
  // because this route does not read it.
  EXPECT_EQ(pedir(api_admin_motivos, "desde=1/3/2025&hasta=10/03/2025&dias=x"),
            como(caja::informes::registro_de_motivos(ruta(), d, h)));
  // hasta alone is refused just as desde alone is.
  EXPECT_EQ(pedir(api_admin_motivos, "hasta=10/03/2025"), kJuntos);

  // meses has no lower bound here; empty is the default.
  for (const auto& [consulta, meses] : std::vector<std::pair<std::string, int64_t>>{
           {"", 2}, {"meses=", 2}, {"meses=0", 0}, {"meses=-1", -1}, {"meses=%2012%20", 12}})
    EXPECT_EQ(pedir(api_sugerencias_limpieza, consulta), como(caja::informes::sugerencias_limpieza(ruta(), meses)))
        << consulta;
  // Surrounding spaces are tolerated above, where %2012%20 decodes to " 12 " and gives 12; a word
  // is not a number and is quoted back in the error.
  EXPECT_EQ(pedir(api_sugerencias_limpieza, "meses=dos"), literal("dos"));
  // Keeps the comparisons above from passing merely because both sides are empty lists.
  EXPECT_NE(pedir(api_sugerencias_limpieza, "meses=0").cuerpo, "[]");  // the idle ingredient

  // The route takes no arguments, so even an unreadable dias changes nothing.
  EXPECT_EQ(pedir(api_ingredientes_incompletos, "dias=x"),
            como(nucleo::reportes_inventario::ingredientes_incompletos(ruta())));

  // The report returns a bare list, so it is wrapped in the way the route wraps it before the two
  // answers are compared.
  const auto margenes = [&](int64_t dias, std::optional<Fecha> desde, std::optional<Fecha> hasta) {
    auto r = caja::informes::margenes_sospechosos(ruta(), dias, desde, hasta);
    EXPECT_TRUE(r);
    return como(ValorRespuesta::lista(*r));
  };
  EXPECT_EQ(pedir(api_margenes_sospechosos, ""), margenes(30, {}, {}));
  EXPECT_EQ(pedir(api_margenes_sospechosos, "dias=7&desde=01/03/2025&hasta=10/03/2025"), margenes(7, d, h));
  EXPECT_EQ(pedir(api_margenes_sospechosos, "dias="), kVacio);
  // Both arguments are wrong and the answer names x, so dias is read before the dates on this
  // route.
  EXPECT_EQ(pedir(api_margenes_sospechosos, "dias=x&desde=y"), literal("x"));

  // Cancellations: desde/hasta first, then dias; both reach the report.
  EXPECT_EQ(pedir(api_reporte_anulaciones, ""), como(caja::informes::reporte_anulaciones(ruta(), 30, {}, {})));
  // A blank dias falls back to 30 here, although the same query is refused by the purchases and
  // margins routes.
  EXPECT_EQ(pedir(api_reporte_anulaciones, "dias="), como(caja::informes::reporte_anulaciones(ruta(), 30, {}, {})));
  EXPECT_EQ(pedir(api_reporte_anulaciones, "dias=7&desde=01/03/2025&hasta=10/03/2025"),
            como(caja::informes::reporte_anulaciones(ruta(), 7, d, h)));
  // The pair is incomplete and dias is unreadable; the pair is reported, so the dates were read
  // first. The next check drops the date, and the bad dias comes to light.
  EXPECT_EQ(pedir(api_reporte_anulaciones, "dias=x&desde=01/03/2025"), kJuntos);
  EXPECT_EQ(pedir(api_reporte_anulaciones, "dias=x"), literal("x"));
}

TEST_F(Reportes, ElReporteDeDescuentosTomaUnSoloSelector) {
  // A paid sale of 10 March in the closed shift 1, one line discounted.
  const int64_t ana = b.usuario("Ana", "mozo"), pizza = b.producto("Pizza"), sesion = b.sesion("4");
  // The shift is closed on purpose: the selector for the open shift, which is also the default,
  // must find nothing here.
  const int64_t turno = b.turno("cerrado");
  const int64_t venta = b.venta_en_turno("2025-03-10 15:00:00", 1000, turno);
  // The line is tied to the sale and through it to the shift, so it can be found by shift as well
  // as by date. Its list price of 1500 less the discount of 500 gives the 1000 charged.
  const int64_t linea = b.linea(b.pedido(sesion, "2025-03-10 15:00:00"), pizza, 1000, "unidad",
                                {{"id_venta", std::to_string(venta)}, {"precio_lista", "1500"}});
  b.sql("UPDATE detalle_pedido SET precio_cobrado = 1000 WHERE id = " + std::to_string(linea));
  b.sql("INSERT INTO descuentos_linea (id_detalle_pedido, operacion, monto, id_usuario, motivo, bajo_costo, fecha) "
        "VALUES (" + std::to_string(linea) + ", 'aplicar', 500, " + std::to_string(ana) +
        ", 'm', 0, '2025-03-10 15:00:00')");
  const auto informe = [&](S selector) { return como(caja::informes::reporte_descuentos(ruta(), selector)); };
  const std::string t = std::to_string(turno);
  // These two bodies have to differ, or the cases below could not tell a route that picked the
  // wrong selector from one that picked the right one.
  ASSERT_NE(informe(S{S::Turno{turno}}).cuerpo, "[]");
  ASSERT_EQ(informe(S{S::TurnoAbierto{}}).cuerpo, "[]");
  // Expected answers by query. A blank argument does not count as a selector, so a shift beside
  // "dias=" is accepted. The range up to 10 March takes in the discount and the one up to 9 March
  // leaves it out. The last two cases show the reading order: id_turno, then dias, then the dates.
  const std::vector<std::pair<std::string, Respondido>> casos = {
      {"", informe(S{S::TurnoAbierto{}})},
      {"id_turno=" + t, informe(S{S::Turno{turno}})},
      {"id_turno=" + t + "&dias=", informe(S{S::Turno{turno}})},
      {"id_turno=&dias=7", informe(S{S::Dias{7}})},
      {"dias=3", informe(S{S::Dias{3}})},
      {"desde=01/03/2025&hasta=10/03/2025", informe(S{S::Periodo{{2025, 3, 1}, {2025, 3, 10}}})},
      {"desde=01/03/2025&hasta=09/03/2025", informe(S{S::Periodo{{2025, 3, 1}, {2025, 3, 9}}})},
      {"id_turno=3&dias=7", error(400, "Pas\\u00e1 id_turno, dias o desde/hasta -- no combines")},
      {"dias=7&desde=01/03/2025&hasta=10/03/2025", error(400, "Pas\\u00e1 id_turno, dias o desde/hasta -- no combines")},
      {"desde=01/03/2025", kJuntos},
      {"id_turno=x&dias=y&desde=z", literal("x")},
      {"dias=y&desde=z", literal("y")},
  };
  for (const auto& [consulta, esperado] : casos)
    EXPECT_EQ(pedir(api_reporte_descuentos, consulta), esperado) << consulta;
  // The discount is 5 days old, so 7 days find the same line the shift does and 3 days find none.
  // This makes the two cases with dias above tell different values apart.
  EXPECT_EQ(informe(S{S::Dias{7}}), informe(S{S::Turno{turno}}));
  EXPECT_EQ(informe(S{S::Dias{3}}).cuerpo, "[]");
}

TEST_F(Reportes, LaBandejaJuntaLoPendienteDelDia) {
  // With no ingredients the proposal still has its three keys, and its time is the fixed noon. The
  // inbox carries this same value under "reposicion".
  const std::string propuesta =
      R"({"generado":"2025-03-15T12:00:00","proveedores":[],"sin_proveedor":[]})";
  EXPECT_EQ(pedir(api_admin_bandeja, ""),
            (Respondido{200, R"({"agotados":[],"alertas":[],"bajo_costo":[],"comentarios":[],"reposicion":)" +
                                 propuesta + "}"}));
  EXPECT_EQ(pedir(api_admin_reposicion, ""), (Respondido{200, propuesta}));

  // 51 new comments and one already seen; an alert new and one resolved; a
  // dish sold out yesterday and still off, one 31 days ago, one back on.
  b.sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 51) INSERT INTO "
        "sugerencias_usuarios (texto, fecha) SELECT 'c' || i, datetime('2025-03-01', '+' || i || ' hours') FROM n;"
        "INSERT INTO sugerencias_usuarios (texto, fecha, estado) VALUES ('vista', '2025-03-14', 'vista');"
        "INSERT INTO alertas_anomalia (senal, id_entidad, esperado, real, residual, z, estado, fecha) VALUES"
        " ('merma', 1, 1, 2, 1, 3, 'nueva', '2025-03-14 10:00:00'), ('merma', 2, 1, 2, 1, 3, 'descartada', "
        "'2025-03-14 11:00:00');"
        "PRAGMA foreign_keys = OFF;"
        "INSERT INTO productos (id, nombre_plato, precio_venta, activo) VALUES (1, 'Sopa', 1000, 0),"
        " (2, 'Guiso', 1000, 0), (3, 'Pizza', 1000, 1);"
        "INSERT INTO avisos_agotado (id_producto, id_detalle, nombre_plato, fecha) VALUES"
        " (1, 1, 'Sopa', '2025-03-14 15:00:00'), (2, 2, 'Guiso', '2025-02-12 15:00:00'),"
        " (3, 3, 'Pizza', '2025-03-14 16:00:00')");
  const Respondido r = pedir(api_admin_bandeja, "");
  ASSERT_EQ(r.estado, 200);
  // The body is parsed again so that each part can be examined by itself.
  const auto bandeja = nucleo::leer_json(r.cuerpo);
  ASSERT_TRUE(bandeja);
  // Gives a pointer that is null when the key is missing, so the part used first is checked before
  // it is dereferenced.
  const auto parte = [&](std::string_view clave) { return caja::rutas::obtener_clave(*bandeja, clave); };
  ASSERT_TRUE(parte("comentarios") && parte("comentarios")->como_lista());
  const auto& comentarios = *parte("comentarios")->como_lista();
  // The 51 new comments are cut to 50, newest first: c51 leads, c1 falls off and c2 closes the
  // list. The seen comment is dated 14 March, later than all of these, which end on 3 March, so it
  // would stand first if the state were not filtered.
  ASSERT_EQ(comentarios.size(), 50u);
  EXPECT_EQ(*caja::rutas::obtener_clave(comentarios.front(), "texto")->como_str(), "c51");
  EXPECT_EQ(*caja::rutas::obtener_clave(comentarios.back(), "texto")->como_str(), "c2");
  // Writes one part back as JSON. The last character is cut because the bodies it is compared with
  // do not carry it; a failed conversion gives "?", which matches no expected text.
  const auto como_json = [&](std::string_view clave) {
    auto t = nucleo::serializar_json(nucleo::py::valor_a_respuesta(*parte(clave)));
    return t ? t->substr(0, t->size() - 1) : "?";
  };
  // Sopa remains alone: Pizza is active again, and the notice for Guiso, of 12 February, is 31
  // days before 15 March.
  EXPECT_EQ(como_json("agotados"), R"([{"fecha":"2025-03-14 15:00:00","id":1,"id_producto":1,"nombre_plato":"Sopa"}])");
  EXPECT_EQ(como_json("alertas"), como(nucleo::anomalias::alertas_nuevas(ruta())).cuerpo);
  // The comma after the number keeps 1 from also matching an id such as 10. The alert on entity 2
  // was discarded, so it must be missing.
  EXPECT_NE(como_json("alertas").find("\"id_entidad\":1,"), std::string::npos);
  EXPECT_EQ(como_json("alertas").find("\"id_entidad\":2,"), std::string::npos);
  // The inbox asks for below-cost discounts without dates and with 30 days.
  EXPECT_EQ(como_json("bajo_costo"), como(caja::informes::descuentos_para_bandeja(ruta(), {}, {}, 30)).cuerpo);

  // The first part that fails answers for the whole inbox.
  b.sql("DROP TABLE alertas_anomalia");
  // This comes after the checks on the parts because the dropped table is not restored.
  EXPECT_EQ(pedir(api_admin_bandeja, "").estado, 500);

  ServiciosDePrueba gerencia(ruta(), "gerencia");
  // The table is still missing, yet the answer is 403 and not 500: the role is judged before the
  // parts are read.
  EXPECT_EQ(pedir(api_admin_bandeja, "", &gerencia), error(403, "requiere rol: admin"));
  EXPECT_EQ(pedir(api_admin_reposicion, "", &gerencia), error(403, "requiere rol: admin"));
}

TEST_F(Reportes, ElMensajeAlProveedor) {
  b.sql("INSERT INTO proveedores (id, nombre, telefono) VALUES (1, 'Don Pepe', '0981 123456');"
        "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, id_proveedor_preferido) VALUES"
        " (1, 'Tomate', 'tomate', 'kg', 1)");
  // Posts a JSON body, as the admin unless other services are given.
  const auto mensaje = [&](std::string cuerpo, nucleo::Servicios* s = nullptr) {
    nucleo::PeticionHttp p;
    p.metodo = "POST";
    p.cuerpo = std::move(cuerpo);
    p.tipo_contenido = "application/json";
    return leer(api_admin_reposicion_mensaje(s ? *s : admin, p));
  };
  // Parses the same body and hands its two fields to the function that builds the order, so the
  // route's answer can be compared with the direct one.
  const auto directo = [&](const std::string& cuerpo) {
    auto v = nucleo::leer_json(cuerpo);
    EXPECT_TRUE(v);
    return como(nucleo::reportes_inventario::armar_pedido_proveedor(ruta(), campo_del_cuerpo(*v, "id_proveedor"),
                                                                    campo_del_cuerpo(*v, "items")));
  };
  // The quantity is sent as text and the body has an extra key; the first is accepted and the
  // second ignored.
  const std::string pedido = R"({"id_proveedor": 1, "items": [{"id_ingrediente": 1, "cantidad": "2"}], "otro": 1})";
  const Respondido hecho = mensaje(pedido);
  EXPECT_EQ(hecho.estado, 200) << hecho.cuerpo;
  EXPECT_EQ(hecho, directo(pedido));
  EXPECT_NE(hecho.cuerpo.find("wa.me"), std::string::npos) << hecho.cuerpo;

  // One line over the limit of 500. The lines repeat an ingredient and carry no quantity, yet the
  // answer is about the limit, so the length is checked before the lines themselves.
  std::string quinientos_uno = R"({"id_proveedor": 1, "items": [)";
  for (int i = 1; i <= 501; ++i) quinientos_uno += (i > 1 ? "," : "") + std::string(R"({"id_ingrediente": 1})");
  quinientos_uno += "]}";
  // Refusals by body. "[]" is falsy and reads as an empty object, so it lacks a supplier, while
  // "[1]" is refused for its type. The supplier's id has to be a number: the text "1" counts as
  // none chosen.
  for (const auto& [cuerpo, esperado] : std::vector<std::pair<std::string, Respondido>>{
           {"{}", error(400, "Eleg\\u00ed un proveedor.")},
           {"", error(400, "Eleg\\u00ed un proveedor.")},
           {"[]", error(400, "Eleg\\u00ed un proveedor.")},
           {"[1]", error(400, "El cuerpo del pedido tiene que ser un objeto JSON")},
           {R"({"id_proveedor": "1", "items": []})", error(400, "Eleg\\u00ed un proveedor.")},
           {R"({"id_proveedor": 1, "items": []})",
            error(400, "Escrib\\u00ed la cantidad de al menos un ingrediente para armar el mensaje.")},
           {R"({"id_proveedor": 1, "items": [{"id_ingrediente": 1, "cantidad": 1}, {"id_ingrediente": 1, "cantidad": 2}]})",
            error(400, "Un ingrediente aparece dos veces en el pedido.")},
           {quinientos_uno, error(400, "El pedido tiene demasiados renglones: hasta 500 por mensaje.")},
           {R"({"id_proveedor": 9, "items": [{"id_ingrediente": 1, "cantidad": 1}]})",
            error(400, "Ese proveedor no existe.")},
       })
    EXPECT_EQ(mensaje(cuerpo), esperado) << cuerpo.substr(0, 60);

  ServiciosDePrueba gerencia(ruta(), "gerencia");
  // The permission to modify is switched on so that the 403 can be due to the role alone.
  b.sql("UPDATE configuracion_local SET gerencia_puede_modificar = 1");
  EXPECT_EQ(mensaje(pedido, &gerencia), error(403, "requiere rol: admin"));
}

}  // namespace
}  // namespace servidor::gestion
