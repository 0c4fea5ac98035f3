/*
 * Checks the helpers that route handlers use to read a request, strip cost fields and apply role
 * rules. The first cases compare plain values and touch no database. The later ones pass either a
 * path that cannot be opened, which shows the decisions taken without a read, or a test database
 * whose settings row changes between calls, which shows that the answer follows it. Refusals are
 * compared through apoyo::leer, as status and body together.
 */
#include "nucleo/rutas.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::rutas {
namespace {

using apoyo::Respondido;

// Empty stretches between ampersands are dropped, but a bare b stays with an empty value and =x
// keeps an empty name. Only the first equals sign splits, so k==v= gives k and =v=. A plus becomes
// a space while %2b becomes a plus; broken escapes such as %zz and %4 stay as written, and the
// invalid byte FF turns into U+FFFD.
TEST(Consulta, ParesEnOrdenConRepetidosYSinIgual) {
  const struct {
    const char* consulta;
    std::vector<ParConsulta> pares;
  } casos[] = {
      {"a=1&&a=2&b", {{"a", "1"}, {"a", "2"}, {"b", ""}}},
      {"a=1&b=2&", {{"a", "1"}, {"b", "2"}}},
      {"=x&k==v=", {{"", "x"}, {"k", "=v="}}},
      {"%41%2b+%zz%4=%61", {{"A+ %zz%4", "a"}}},
      {"x=%FF%e2%82%ac", {{"x", "\xEF\xBF\xBD\xE2\x82\xAC"}}},
      {"", {}},
      {"&&", {}},
  };
  for (const auto& c : casos) EXPECT_EQ(pares_de_consulta(c.consulta), c.pares) << c.consulta;

  PeticionHttp p;
  p.consulta = "a=1&&a=2&b&%61%62=c";
  // The first of repeated names wins: a is 1, not 2.
  EXPECT_EQ(leer_parametro_consulta(p, "a"), "1");
  EXPECT_EQ(leer_parametro_consulta(p, "b"), "");
  // Lookup uses the decoded name, so %61%62 is found as ab.
  EXPECT_EQ(leer_parametro_consulta(p, "ab"), "c");
  EXPECT_EQ(leer_parametro_consulta(p, "c"), std::nullopt);
  // A request with no query at all reads like one that lacks the parameter.
  p.consulta.reset();
  EXPECT_EQ(leer_parametro_consulta(p, "a"), std::nullopt);
}

// Only a body declared as JSON that parses to a non-empty value other than a dict is refused. The
// same [1] is an empty dict under text/plain or with no type, and so is malformed JSON. The type
// is matched without regard to case or parameters, and a +JSON suffix counts.
TEST(Cuerpo, LoFalsoOIlegibleEsUnDictVacioYOtraCosaSeRechaza) {
  const struct {
    std::optional<std::string> tipo;
    std::string cuerpo;
    bool rechazo;
  } casos[] = {
      {"application/json", "null", false},     {"application/json", "false", false},
      {"application/json", "0", false},        {"application/json", "\"\"", false},
      {"application/json", "[]", false},       {"application/json", "{}", false},
      {"text/plain", "[1]", false},            {"application/json", "{malo", false},
      {std::nullopt, "[1]", false},            {"application/json", "[1]", true},
      {"application/json", "\"x\"", true},     {"Application/Problem+JSON; charset=utf-8", "[1]", true},
  };
  for (const auto& c : casos) {
    PeticionHttp p;
    p.tipo_contenido = c.tipo;
    p.cuerpo = c.cuerpo;
    auto r = leer_cuerpo(p);
    if (c.rechazo) {
      ASSERT_FALSE(r) << c.cuerpo;
      EXPECT_EQ(apoyo::leer(r.error()),
                (Respondido{400, "{\"error\":\"El cuerpo del pedido tiene que ser un objeto JSON\"}"}));
    } else {
      // Stops the test here on a refusal, since the next line dereferences the result.
      ASSERT_TRUE(r) << c.cuerpo;
      EXPECT_EQ(*r, puro::ValorPy::Dict()) << c.cuerpo;
    }
  }
}

TEST(Campos, NuloYAusenteSeLeenIgualYSoloPasaLoPermitido) {
  PeticionHttp p;
  p.tipo_contenido = "application/json";
  p.cuerpo = R"({"b": null, "x": 1, "a": [2], "c": "t"})";
  const puro::ValorPy cuerpo = *leer_cuerpo(p);
  EXPECT_EQ(campo_del_cuerpo(cuerpo, "b"), puro::ValorPy::None());
  EXPECT_EQ(campo_del_cuerpo(cuerpo, "z"), puro::ValorPy::None());
  // tiene_clave is what tells an explicit null from a missing key; campo_del_cuerpo gives None for
  // both.
  EXPECT_TRUE(tiene_clave(cuerpo, "b"));
  EXPECT_FALSE(tiene_clave(cuerpo, "z"));
  // The result follows the order asked for (c, a, b), not the body's (b, x, a, c). The absent z
  // and the unrequested x are left out, while the null b is kept.
  EXPECT_EQ(campos_presentes(cuerpo, {"c", "z", "a", "b"}),
            (CamposCuerpo{{"c", puro::ValorPy::Str("t")},
                          {"a", puro::ValorPy::List({puro::ValorPy::Int(2)})},
                          {"b", puro::ValorPy::None()}}));
  EXPECT_EQ(campo_del_cuerpo(puro::ValorPy::List(), "a"), puro::ValorPy::None());
  // Unlike Python's ==, a bool never equals the integer 1 here.
  EXPECT_FALSE(valores_iguales(puro::ValorPy::Bool(true), puro::ValorPy::Int(1)));
  EXPECT_FALSE(valores_iguales(puro::ValorPy::Float(NAN), puro::ValorPy::Float(NAN)));
  EXPECT_TRUE(valores_iguales(puro::ValorPy::Float(0.0), puro::ValorPy::Float(-0.0)));
}

TEST(Ruta, EnterosDeCualquierLargo) {
  PeticionHttp p;
  p.parametros = {{"id_producto", "0042"}, {"id_canal", "1234567890123456789012345"}};
  EXPECT_EQ(entero_de_ruta(p, "id_producto"), puro::ValorPy::Int(42));
  // Twenty-five digits overflow int64_t: entero_de_ruta keeps the whole number, while id_de_ruta
  // answers FueraDeRango.
  EXPECT_EQ(*entero_de_ruta(p, "id_canal").como_int(), puro::entero_de_digitos("1234567890123456789012345"));
  // A parameter the route lacks reads as 0, not as an error.
  EXPECT_EQ(entero_de_ruta(p, "otro"), puro::ValorPy::Int(0));
  EXPECT_EQ(*id_de_ruta(p, "id_producto"), 42);
  EXPECT_EQ(id_de_ruta(p, "id_canal").error(), ErrorNegocio::FueraDeRango());
}

TEST(QuitarCostos, SoloConElPedidoYSoloDeLosDicts) {
  const auto fila = ValorRespuesta::dict({{"id", ValorRespuesta::entero(1)},
                                          {"costo_promedio", ValorRespuesta::entero(5)},
                                          {"nombre", ValorRespuesta::texto("x")}});
  const auto lista = ValorRespuesta::lista({fila, ValorRespuesta::entero(3)});
  EXPECT_EQ(quitar_costos(false, lista, {"costo_promedio"}), lista);
  EXPECT_EQ(quitar_costos(true, lista, {"costo_promedio"}),
            ValorRespuesta::lista({ValorRespuesta::dict({{"id", ValorRespuesta::entero(1)},
                                                         {"nombre", ValorRespuesta::texto("x")}}),
                                   ValorRespuesta::entero(3)}));
  // Only dict keys are removed; a text that equals a field name is left alone.
  EXPECT_EQ(quitar_costos(true, ValorRespuesta::texto("costo_promedio"), {"costo_promedio"}),
            ValorRespuesta::texto("costo_promedio"));
  EXPECT_TRUE(tiene_campo_de_costo({"nombre", "margen"}));
  EXPECT_FALSE(tiene_campo_de_costo({"costos", "Costo"}));
}

// A database the rule must never open: any read of it fails, so a request
// that passes proves that nothing was read.
const std::filesystem::path kSinBase = "/nonexistent/velmora/pos.db";

// An empty result means the request may go on; a value is the finished refusal.
TEST(ReglaGerencia, SoloEscriturasDeGerenciaFueraDeLasExentas) {
  const IdentidadSesion gerencia{3, "Gera", "gerencia"}, admin{1, "Ana", "admin"};
  EXPECT_EQ(regla_gerencia(std::nullopt, "POST", "/api/admin/productos", kSinBase), std::nullopt);
  EXPECT_EQ(regla_gerencia(admin, "DELETE", "/api/admin/productos/<int:id_producto>", kSinBase), std::nullopt);
  for (const char* metodo : {"GET", "HEAD", "OPTIONS", "post"})
    EXPECT_EQ(regla_gerencia(gerencia, metodo, "/api/admin/productos", kSinBase), std::nullopt) << metodo;
  for (std::string_view exenta : RUTAS_EXENTAS_GERENCIA)
    EXPECT_EQ(regla_gerencia(gerencia, "POST", exenta, kSinBase), std::nullopt) << exenta;
  // The role is compared exactly, so a capital G is not the role the rule restricts.
  EXPECT_EQ(regla_gerencia(IdentidadSesion{3, "G", "Gerencia"}, "POST", "/api/admin/compras", kSinBase), std::nullopt);

  // A failed read is answered, not let through.
  auto r = regla_gerencia(gerencia, "PATCH", "/api/admin/compras", kSinBase);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->estado(), 500);

  apoyo::BaseDePrueba base;
  const Respondido no = {403, "{\"error\":\"Gerencia puede ver y contar, pero no modificar: el due\\u00f1o lo "
                              "habilita en Local \\u203a Personal.\"}"};
  EXPECT_EQ(apoyo::leer(*regla_gerencia(gerencia, "POST", "/api/admin/compras", base.ruta())), no);
  // A missing settings row refuses just as a row without the permission does.
  ASSERT_EQ(base.ejecutar("DELETE FROM configuracion_local"), "");
  EXPECT_EQ(apoyo::leer(*regla_gerencia(gerencia, "PUT", "/api/admin/compras", base.ruta())), no);
  // The permission is read on each call, so the next request passes at once.
  ASSERT_EQ(base.ejecutar("INSERT INTO configuracion_local (id, gerencia_puede_modificar) VALUES (1, 1)"), "");
  EXPECT_EQ(regla_gerencia(gerencia, "PUT", "/api/admin/compras", base.ruta()), std::nullopt);
}

TEST(ReglaGerencia, LosCostosSeOcultanAGerenciaSinPermiso) {
  apoyo::BaseDePrueba base;
  apoyo::ServiciosDePrueba s(base.ruta(), "gerencia");
  const IdentidadSesion gerencia{3, "Gera", "gerencia"}, cajero{2, "Caro", "cajero"};
  // The fallback is the opposite of the expected value, so a failed read cannot pass for the right
  // answer.
  EXPECT_EQ(gerencia_oculta_costos(s, gerencia).valor_o(false), true);
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_ve_costos = 1"), "");
  EXPECT_EQ(gerencia_oculta_costos(s, gerencia).valor_o(true), false);
  apoyo::ServiciosDePrueba sin_base(kSinBase, "gerencia");
  EXPECT_FALSE(gerencia_oculta_costos(sin_base, gerencia).ok());
  // Other roles, and no session, are answered without a read: this database would make one fail.
  EXPECT_EQ(gerencia_oculta_costos(sin_base, cajero).valor_o(true), false);
  EXPECT_EQ(gerencia_oculta_costos(sin_base, std::nullopt).valor_o(true), false);
}

TEST(Marco, UnaRutaPublicaNoPideSesion) {
  apoyo::ServiciosDePrueba s(kSinBase, "mozo");
  PeticionHttp p;
  p.metodo = "POST";
  p.regla = "/api/x";
  int llamadas = 0;
  // An empty role list skips autorizar altogether, hence the zero count below and a handler that
  // sees no identity.
  auto r = en_marco(s, p, {}, [&](Pedido& c) {
    ++llamadas;
    EXPECT_FALSE(c.identidad);
    return armar_error_json(418, "ok");
  });
  EXPECT_EQ(r.estado(), 418);
  EXPECT_EQ(llamadas, 1);
  EXPECT_EQ(s.autorizaciones, 0);
  // With a role list, the mozo session is refused and the handler's 200 never comes out.
  auto rechazo = en_marco(s, p, {"admin"}, [&](Pedido&) { return armar_error_json(200, ""); });
  EXPECT_EQ(apoyo::leer(rechazo), (Respondido{403, "{\"error\":\"requiere rol: admin\"}"}));
}

}  // namespace
}  // namespace nucleo::rutas
