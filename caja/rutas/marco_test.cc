/*
 * Pins down the helpers the route bodies lean on: query decoding, session ids without leading
 * zeros, the write gate for gerencia, and the small body and answer helpers. The gate is driven
 * through llamar, which sends a bare request through con_roles and reduces the answer to a
 * comparable Respondido. ServiciosDePrueba supplies the caller's role and the database path, and
 * BaseDePrueba the settings row the gate reads. In that test the SQL steps must keep their order,
 * since each expectation rests on the row the step before it left.
 */
#include "caja/rutas/marco.h"

#include <gtest/gtest.h>

#include "nucleo/rutas/apoyo_pruebas.h"
#include "pruebas/apoyo.h"

namespace caja::rutas {
namespace {

using nucleo::rutas::apoyo::BaseDePrueba;
using nucleo::rutas::apoyo::leer;
using nucleo::rutas::apoyo::Respondido;
using nucleo::rutas::apoyo::ServiciosDePrueba;

TEST(MarcoCaja, ConsultaComoPython) {
  const auto casos = pruebas::leer_casos("caja/rutas/casos/consulta.tsv");
  // Demands at least 41 rows, so an empty or truncated case file fails instead of passing with
  // nothing checked.
  ASSERT_GT(casos.size(), 40u);
  for (const auto& c : casos) {
    if (c[0] == "componente") {
      ASSERT_EQ(c.size(), 3u);
      EXPECT_EQ(decodificar_componente(c[1]), c[2]) << c[1];
    } else {
      ASSERT_EQ(c.size(), 4u);
      auto r = buscar_en_consulta(c[1], c[2]);
      // The "=" prefix keeps a parameter that is present but empty ("=") apart from one that is
      // absent ("-").
      EXPECT_EQ(r ? "=" + *r : "-", c[3]) << c[1] << " " << c[2];
    }
  }
}

TEST(MarcoCaja, IdSesionSinCeros) {
  // "000" must keep one zero, the trailing zero of "120" must stay, and a request without the
  // parameter counts as "0".
  const std::pair<std::vector<std::pair<std::string, std::string>>, std::string> casos[] = {
      {{{"id_sesion", "007"}}, "7"}, {{{"id_sesion", "000"}}, "0"}, {{{"id_sesion", "120"}}, "120"},
      {{{"mesa", "5"}}, "0"}, {{}, "0"},
  };
  for (const auto& [parametros, esperado] : casos) {
    nucleo::PeticionHttp p;
    p.parametros = parametros;
    EXPECT_EQ(id_sesion_sin_ceros(p), esperado);
  }
}

// A row no real route has: a write that lists gerencia, since none of the
// group's own write routes does.
const nucleo::RolesPermitidos kSoloGerencia = {"gerencia", "admin"};

// The handler sets `entro`, so a test can tell a refusal made before the handler from one that
// merely hides its answer.
Respondido llamar(ServiciosDePrueba& s, std::string metodo, bool* entro = nullptr) {
  nucleo::PeticionHttp p;
  p.metodo = std::move(metodo);
  return leer(con_roles(s, p, kSoloGerencia, [&](Contexto&) {
    if (entro) *entro = true;
    return responder_error_json(200, "adentro");
  }));
}

TEST(MarcoCaja, GerenciaEscribeSoloSiElDuenoLoHabilita) {
  const Respondido adentro{200, R"({"error":"adentro"})"};
  const Respondido frenado{403, R"({"error":"Gerencia puede ver y contar, pero no modificar: el due\u00f1o lo habilita en Local \u203a Personal."})"};
  BaseDePrueba base;
  ServiciosDePrueba gerencia(base.ruta(), "gerencia");
  // Without a settings row the fallback (0) refuses.
  ASSERT_EQ(base.ejecutar("DELETE FROM configuracion_local"), "");
  for (std::string m : {"POST", "PUT", "PATCH", "DELETE"}) EXPECT_EQ(llamar(gerencia, m), frenado) << m;
  for (std::string m : {"GET", "HEAD", "OPTIONS", "post"}) EXPECT_EQ(llamar(gerencia, m), adentro) << m;
  // Only the id is given, so this checks that the column's own default refuses too.
  ASSERT_EQ(base.ejecutar("INSERT INTO configuracion_local (id) VALUES (1)"), "");
  bool entro = false;
  EXPECT_EQ(llamar(gerencia, "POST", &entro), frenado);
  EXPECT_FALSE(entro);
  // The same ServiciosDePrueba is reused across the updates, so the gate has to see the new value
  // on the next request.
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_puede_modificar = 1"), "");
  EXPECT_EQ(llamar(gerencia, "POST", &entro), adentro);
  EXPECT_TRUE(entro);
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_puede_modificar = 0"), "");
  EXPECT_EQ(llamar(gerencia, "DELETE"), frenado);

  // Other roles never read the settings: an unreadable base does not matter.
  pruebas::CarpetaTemporal vacia;
  ServiciosDePrueba admin(vacia / "no" / "pos.db", "admin");
  EXPECT_EQ(llamar(admin, "POST"), adentro);
  ServiciosDePrueba gerencia_sin_base(vacia / "no" / "pos.db", "gerencia");
  EXPECT_EQ(llamar(gerencia_sin_base, "GET"), adentro);
  // Only a write by gerencia needs the setting; when it cannot be read the handler must not answer
  // 200, and the exact error is left open.
  EXPECT_NE(llamar(gerencia_sin_base, "POST").estado, 200);
  // The role check comes first and its refusal is final.
  ServiciosDePrueba mozo(base.ruta(), "mozo");
  EXPECT_EQ(llamar(mozo, "POST"), (Respondido{403, R"({"error":"requiere rol: gerencia, admin"})"}));
}

TEST(MarcoCaja, Ayudantes) {
  using V = nucleo::ValorRespuesta;
  EXPECT_EQ(leer(respuesta_creado("id_sesion", 12)), (Respondido{201, R"({"id_sesion":12})"}));
  const std::pair<V, std::string> textos[] = {
      {V::nulo(), "None"}, {V::booleano(true), "True"}, {V::booleano(false), "False"},
      {V::texto("á b"), "á b"}, {V::entero(int64_t{-3}), "-3"},
      {V::dict({{"b", V::entero(int64_t{1})}, {"a", V::texto("x")}}), R"({"a":"x","b":1})"},
  };
  for (const auto& [v, t] : textos) EXPECT_EQ(texto_de_respuesta(v), t);

  V d = V::dict({{"a", V::entero(int64_t{1})}, {"b", V::entero(int64_t{2})}});
  d = poner_clave(std::move(d), "a", V::texto("nuevo"));
  d = poner_clave(std::move(d), "c", V::nulo());
  EXPECT_EQ(texto_de_respuesta(d), R"({"a":"nuevo","b":2,"c":null})");
  // The printed text sorts keys, so it cannot show position; this checks that replacing "a" left
  // it in its place.
  EXPECT_EQ(d.si_dict()->front().clave, "a");
  EXPECT_EQ(texto_de_respuesta(poner_clave(V::texto("x"), "a", V::nulo())), "x");

  puro::ValorPy cuerpo = puro::ValorPy::Dict({{"a", puro::ValorPy::None()}});
  // A key that is present with None keeps None; the default is only for an absent key.
  EXPECT_EQ(obtener_con_defecto(cuerpo, "a", puro::ValorPy::Int(5)), puro::ValorPy::None());
  EXPECT_EQ(obtener_con_defecto(cuerpo, "b", puro::ValorPy::Int(5)), puro::ValorPy::Int(5));
  EXPECT_EQ(obtener_clave(puro::ValorPy::Int(1), "a"), nullptr);
}

}  // namespace
}  // namespace caja::rutas
