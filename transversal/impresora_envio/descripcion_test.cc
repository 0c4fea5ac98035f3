/*
 * Checks how a description turns into a port, a device key and the configured flag. Each test
 * walks a table of JSON texts, parses every row with the json helper and compares the result with
 * the expected value in the row. The cases after each loop cover input that is not an object: a
 * null pointer, a list or a plain text.
 */
#include "transversal/impresora_envio/descripcion.h"

#include <gtest/gtest.h>

#include "transversal/impresora/apoyo_pruebas.h"

namespace transversal::impresora_envio {
namespace {

using impresora::pruebas::json;

TEST(PuertoDe, CadaFormaDelValor) {
  // The number 0 gives the default port but the text "0" gives 0, and 65535 is kept where "65536"
  // is refused.
  const struct {
    const char* descripcion;
    uint16_t puerto;
  } casos[] = {
      {R"({})", 9100},
      {R"({"puerto": null})", 9100},
      {R"({"puerto": true})", 9100},
      {R"({"puerto": [1]})", 9100},
      {R"({"puerto": 0})", 9100},
      {R"({"puerto": -0.0})", 9100},
      {R"({"puerto": ""})", 9100},
      {R"({"puerto": 9101})", 9101},
      {R"({"puerto": 65535})", 65535},
      {R"({"puerto": 70000})", 0},
      {R"({"puerto": -1})", 0},
      {R"({"puerto": 9100.0})", 0},
      {R"({"puerto": " 9100 "})", 9100},
      {R"({"puerto": "+9100"})", 9100},
      {R"({"puerto": "0"})", 0},
      {R"({"puerto": "65536"})", 0},
      {R"({"puerto": "-1"})", 0},
      {R"({"puerto": "+"})", 0},
      {R"({"puerto": "   "})", 0},
      {R"({"puerto": "91a"})", 0},
  };
  for (const auto& c : casos) {
    const auto d = json(c.descripcion);
    // The streamed text names the row that failed.
    EXPECT_EQ(puerto_de(&d), c.puerto) << c.descripcion;
  }
  EXPECT_EQ(puerto_de(nullptr), 9100);
  const auto lista = json("[]");
  EXPECT_EQ(puerto_de(&lista), 9100);
}

TEST(ClaveDispositivo, RedOWindows) {
  // The key is built even for rows that are not configured, and "USB" in capitals counts as a
  // network printer because es_usb compares exactly.
  const struct {
    const char* descripcion;
    const char* clave;
    bool configurada;
  } casos[] = {
      {R"({"ip": "192.168.0.50"})", "red:192.168.0.50:9100", true},
      {R"({"ip": "192.168.0.50", "puerto": "9101", "tipo": "red"})", "red:192.168.0.50:9101", true},
      {R"({"tipo": "usb"})", "usb:None", false},
      {R"({"tipo": "usb", "nombre_windows": "POS-80", "ip": "10.0.0.1"})", "usb:POS-80", true},
      {R"({"tipo": "usb", "nombre_windows": ""})", "usb:", false},
      {R"({"tipo": "USB", "ip": null})", "red:None:9100", false},
      {R"({"ip": 0})", "red:0:9100", false},
      {R"({})", "red:None:9100", false},
  };
  for (const auto& c : casos) {
    const auto d = json(c.descripcion);
    EXPECT_EQ(clave_dispositivo(&d), c.clave) << c.descripcion;
    EXPECT_EQ(esta_configurada(&d), c.configurada) << c.descripcion;
  }
  EXPECT_FALSE(esta_configurada(nullptr));
  const auto texto = json(R"("192.168.0.50")");
  EXPECT_FALSE(esta_configurada(&texto));
}

}  // namespace
}  // namespace transversal::impresora_envio
