/*
 * Exercises the printer settings through the public read and save functions against a test
 * database, and checks the stored row directly with guardada. One test covers the defaults and the
 * missing row, one a chain of saves, and one the bodies that must be refused. Each test builds its
 * own BaseDePrueba, so no stored state passes from one test to another.
 */
#include "caja/configuracion/impresora_caja.h"

#include <gtest/gtest.h>

#include "caja/configuracion/apoyo_pruebas.h"
#include "nucleo/entrada.h"

namespace caja::configuracion {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorSql;
using puro::ValorPy;

// Dereferences the parse result without a check, so the text given here must be valid JSON.
ValorPy json(std::string_view t) { return *nucleo::leer_json(t); }

// The stored printer as "name|ip|port|type|queue|width|accents|mac".
std::string guardada(const apoyo::BaseDePrueba& b) {
  std::string r;
  // These are column suffixes, not record keys: "nombre" and "windows" stand where the record says
  // nombre_impresora and nombre_windows.
  for (const char* c : {"nombre", "ip", "puerto", "tipo", "windows", "ancho_mm", "sin_tildes", "mac"}) {
    if (!r.empty()) r += "|";
    r += nucleo::str_de_celda(b.celda(std::string("SELECT impresora_caja_") + c + " FROM configuracion_local"));
  }
  return r;
}

TEST(ImpresoraCaja, LecturaYRespaldo) {
  apoyo::BaseDePrueba b;
  auto r = leer_impresora_caja(b.ruta());
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, impresora_caja_por_defecto());  // the seed row holds the defaults
  ASSERT_EQ(b.ejecutar("DELETE FROM configuracion_local"), "");
  // The empty record given to valor_o makes a failed read show up as a plain inequality with the
  // defaults.
  EXPECT_EQ(leer_impresora_caja(b.ruta()).valor_o(ImpresoraConfigurada{}), impresora_caja_por_defecto());
  // Without the row a change writes nothing and answers the fallback.
  auto g = guardar_impresora_caja(b.ruta(), json(R"({"ip": "10.0.0.9"})"));
  ASSERT_TRUE(g);
  EXPECT_EQ(*g, impresora_caja_por_defecto());
}

TEST(ImpresoraCaja, CambiosGuardados) {
  apoyo::BaseDePrueba b;
  // Port 9999 and a MAC are set first, so that the cases can show the port being replaced and the
  // MAC being kept or cleared.
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET impresora_caja_ip = '192.168.0.50', impresora_caja_puerto = 9999, "
                       "impresora_caja_mac = 'aa:bb'"),
            "");
  struct Caso {
    std::string_view cuerpo, guardada;
  } casos[] = {
      // The same IP again: the MAC stays, the port becomes 9100.
      {R"({"ip": " 192.168.0.50 "})", "None|192.168.0.50|9100|red|None|80|0|aa:bb"},
      {R"({"ip": "192.168.0.51"})", "None|192.168.0.51|9100|red|None|80|0|None"},
      {R"({"ip": "192.168.0.52", "puerto": 9101})", "None|192.168.0.52|9101|red|None|80|0|None"},
      {R"({"puerto": 70000})", "None|192.168.0.52|70000|red|None|80|0|None"},
      {R"({"puerto": null})", "None|192.168.0.52|None|red|None|80|0|None"},
      {R"({"ip": "  "})", "None|None|None|red|None|80|0|None"},
      {R"({"nombre_impresora": "  Caja  ", "color": "azul"})", "Caja|None|None|red|None|80|0|None"},
      {R"({"nombre_impresora": ""})", "None|None|None|red|None|80|0|None"},
      {R"({"nombre_impresora": 0})", "None|None|None|red|None|80|0|None"},
      {R"({"tipo": "usb", "nombre_windows": " EPSON ", "ancho_mm": 58.0, "sin_tildes": true})",
       "None|None|None|usb|EPSON|58|1|None"},
  };
  for (const auto& c : casos) {
    auto r = guardar_impresora_caja(b.ruta(), json(c.cuerpo));
    ASSERT_TRUE(r) << c.cuerpo << ": " << r.error();
    EXPECT_EQ(guardada(b), c.guardada) << c.cuerpo;
    // The answer carries the full record even when the body named a single key.
    EXPECT_EQ(r->entradas.size(), 8u);
    EXPECT_EQ(r->entradas.back().first, "mac");
  }
}

TEST(ImpresoraCaja, Rechazos) {
  apoyo::BaseDePrueba b;
  const ErrorNegocio nada = ErrorNegocio::Valor("Nada para configurar");
  const std::pair<std::string_view, ErrorNegocio> casos[] = {
      {"{}", nada},
      {"[1]", nada},
      {R"("ip")", nada},
      {R"({"color": "azul"})", nada},
      {R"({"tipo": "Red"})", ErrorNegocio::Valor("El tipo de impresora tiene que ser 'red' o 'usb'")},
      {R"({"puerto": "9100"})", ErrorNegocio::Valor("El puerto tiene que ser un número entero (recibido '9100')")},
      {R"({"puerto": true})", ErrorNegocio::Valor("El puerto tiene que ser un número entero (recibido True)")},
      {R"({"puerto": 99999999999999999999})",
       ErrorNegocio::Valor("El puerto está fuera de rango (recibido 99999999999999999999)")},
      {R"({"ip": 5})", ErrorNegocio::Interno("AttributeError: 'int' object has no attribute 'strip'")},
      {R"({"nombre_impresora": [1]})", ErrorNegocio::Interno("AttributeError: 'list' object has no attribute 'strip'")},
  };
  // Taken before the loop and compared after it, so a refused body that still wrote something
  // would be noticed.
  const std::string antes = guardada(b);
  for (const auto& [cuerpo, error] : casos)
    EXPECT_EQ(guardar_impresora_caja(b.ruta(), json(cuerpo)).error(), error) << cuerpo;
  EXPECT_EQ(guardada(b), antes);
}

}  // namespace
}  // namespace caja::configuracion
