/*
 * Checks the status and body that respuesta_error gives for each class of error. The business
 * classes go through one table and are compared as JSON, and Interno is compared with a full copy
 * of the fixed page.
 */
#include "nucleo/respuesta_error.h"

#include <gtest/gtest.h>

#include "nucleo/json_respuesta.h"

namespace nucleo {
namespace {

TEST(RespuestaError, CadaVariante) {
  struct Caso {
    ErrorNegocio error;
    int estado;
    const char* json;  // the body as the API writes it
  } casos[] = {
      {ErrorNegocio::Valor(""), 400, "{\"error\":\"\"}\n"},
      {ErrorNegocio::Valor("Falta el año"), 400, "{\"error\":\"Falta el a\\u00f1o\"}\n"},
      {ErrorNegocio::CajaCerrada("No hay caja abierta"), 409, "{\"error\":\"No hay caja abierta\"}\n"},
      {ErrorNegocio::CuentaCambio("c"), 409, "{\"error\":\"c\"}\n"},
      {ErrorNegocio::ReintegroRebota("r"), 409, "{\"error\":\"r\"}\n"},
      {ErrorNegocio::FueraDeRango(), 400, "{\"error\":\"El identificador est\\u00e1 fuera de rango\"}\n"},
      {ErrorNegocio::SoloLectura("s"), 403, "{\"error\":\"s\"}\n"},
  };
  for (const auto& c : casos) {
    RespuestaApi r = respuesta_error(c.error);
    EXPECT_EQ(r.estado(), c.estado);
    // Stops the test before the pointer is dereferenced below.
    ASSERT_NE(r.si_json(), nullptr);
    EXPECT_EQ(serializar_json(r.si_json()->cuerpo), c.json);
  }
  // The message is copied unchanged into a text value.
  auto r = respuesta_error(ErrorNegocio::Valor("Falta el año"));
  EXPECT_EQ(r.si_json()->cuerpo.si_dict()->at(0).valor, ValorRespuesta::texto("Falta el año"));
}

TEST(RespuestaError, InternoEsLaPaginaFijaSinElTexto) {
  const std::string pagina =
      "<!doctype html>\n<html lang=en>\n<title>500 Internal Server Error</title>\n"
      "<h1>Internal Server Error</h1>\n<p>The server encountered an internal error and was unable to "
      "complete your request. Either the server is overloaded or there is an error in the "
      "application.</p>\n";
  // Guards the copy above against a slip in typing before it is used as the expectation.
  ASSERT_EQ(pagina.size(), 265u);
  // An empty text, an ordinary one and one with markup must all give the same page.
  for (const char* texto : {"", "database is locked", "<script>"}) {
    RespuestaApi r = respuesta_error(ErrorNegocio::Interno(texto));
    ASSERT_NE(r.si_texto(), nullptr);
    EXPECT_EQ(*r.si_texto(), (RespuestaApi::Texto{500, "text/html; charset=utf-8", pagina, {}}));
  }
}

}  // namespace
}  // namespace nucleo
