/*
 * Drives the route by which a guest joins a table from a phone, over HTTP against a local test
 * server, and queries the database to see what was stored. Two joins succeed, one at table 7 and
 * one for takeaway. A list of bad bodies then fails, and the final counts show that none of them
 * left a row.
 */
#include "servidor/costuras.h"

#include <gtest/gtest.h>

#include <regex>

#include "servidor/acceso_http/apoyo_pruebas.h"

namespace servidor {
namespace {

using acceso_http::pruebas_acceso::Local;

TEST(IngresoEnMesa, ElHuespedEntraPorElQrConSuToken) {
  Local l;
  const char* tel = "127.0.0.2";  // a phone: the route needs no staff session
  auto r = l.json(tel, "POST", "/api/mesa/7/ingresar", R"({"nombre": "Juan", "apellido": "Pérez"})");
  ASSERT_EQ(r.result_int(), 201) << r.body();
  const std::string cuerpo = r.body();
  EXPECT_NE(cuerpo.find(R"("etiqueta":"Juan P\u00e9rez")"), std::string::npos) << cuerpo;
  EXPECT_NE(cuerpo.find(R"("nueva_sesion":true)"), std::string::npos) << cuerpo;
  EXPECT_NE(cuerpo.find(R"("nuevo_comensal":true)"), std::string::npos) << cuerpo;
  EXPECT_NE(cuerpo.find(R"("mesa":"7")"), std::string::npos) << cuerpo;
  EXPECT_TRUE(std::regex_search(cuerpo, std::regex(R"re("token":"[0-9a-f]{48}")re"))) << cuerpo;
  // Asked while there is a single diner, so the value is that diner's token length, the same 48
  // characters the answer showed.
  EXPECT_EQ(l.uno("SELECT length(token) FROM comensales"), "48");

  r = l.json(tel, "POST", "/api/mesa/llevar/ingresar", R"({"apellido": "Pérez"})");
  ASSERT_EQ(r.result_int(), 201) << r.body();
  EXPECT_NE(r.body().find(R"("etiqueta":"P\u00e9rez")"), std::string::npos) << r.body();
  EXPECT_NE(r.body().find(R"("tipo":"llevar")"), std::string::npos) << r.body();

  const struct {
    const char* ruta;
    const char* cuerpo;
    int estado;
    const char* texto;
  } casos[] = {
      {"/api/mesa/7/ingresar", "{}", 400, R"({"error":"Falta el nombre del comensal"})"},
      {"/api/mesa/7/ingresar", R"({"nombre": "", "apellido": null})", 400,
       R"({"error":"Falta el nombre del comensal"})"},
      {"/api/mesa/7/ingresar", R"({"nombre": "A", "tipo": "barra"})", 400,
       R"({"error":"tipo debe ser 'mesa' o 'llevar'"})"},
      {"/api/mesa/7/ingresar", "[1]", 400, R"({"error":"El cuerpo del pedido tiene que ser un objeto JSON"})"},
      {"/api/mesa/7/ingresar", R"({"nombre": 5})", 500, "<"},
  };
  int telefono = 3;  // each from a phone of its own: the gate lets five a phone through
  for (const auto& c : casos) {
    auto m = l.json("127.0.0." + std::to_string(telefono++), "POST", c.ruta, c.cuerpo);
    EXPECT_EQ(m.result_int(), c.estado) << c.cuerpo;
    // rfind from position 0 can match only at the start, so this is a prefix check; for the 500 it
    // asks just that the body open with "<".
    EXPECT_EQ(m.body().rfind(c.texto, 0), 0u) << c.cuerpo << ": " << m.body();
  }
  // One session and one diner from each of the two joins, 1 + 1 = 2, and nothing from the five
  // failed requests.
  EXPECT_EQ(l.uno("SELECT count(*) FROM sesiones_mesa"), "2");
  EXPECT_EQ(l.uno("SELECT count(*) FROM comensales"), "2");
}

}  // namespace
}  // namespace servidor
