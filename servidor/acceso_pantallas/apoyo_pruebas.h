// What the access screens' tests share: the first administrator on this PC
// and what they read back from a rendered screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "acceso/reloj.h"
#include "pruebas/cliente_http.h"
#include "servidor/acceso_http/apoyo_pruebas.h"

namespace servidor::acceso_pantallas::pruebas_pantallas {

inline constexpr const char* kPc = "127.0.0.1";

// The first administrator just created on this PC, on a clock the test moves.
struct ConAdmin : ::testing::Test {
  std::shared_ptr<acceso::reloj::MonotonoDePrueba> reloj = std::make_shared<acceso::reloj::MonotonoDePrueba>();
  acceso_http::pruebas_acceso::Local l;
  std::string token;
  ConAdmin() {
    l.estado->reloj = reloj;
    token = l.primer_admin();
  }
  ::pruebas::RespuestaHttp post(std::string_view ruta, std::string cuerpo, std::string host = "localhost:8080") {
    return l.json(kPc, "POST", ruta, std::move(cuerpo), {{"X-Auth-Token", token}, {"Host", host}});
  }
  ::pruebas::RespuestaHttp estado(std::string host = "localhost:8080") {
    return l.pedir(kPc, "GET", "/api/acceso/estado", {{"X-Auth-Token", token}, {"Host", host}});
  }
  std::string fallos() const { return l.uno("SELECT COUNT(*) FROM acceso.fallos_login"); }
};

// The screen's number (`data-page`), empty when the answer is no screen.
inline std::string pagina_de(const ::pruebas::RespuestaHttp& r) {
  const std::string& b = r.body();
  const auto i = b.find("data-page=\"");
  if (i == std::string::npos) return "";
  return b.substr(i + 11, b.find('"', i + 11) - i - 11);
}

// The `acceso` object as the screen's script receives it.
inline std::string acceso_de(const ::pruebas::RespuestaHttp& r) {
  const std::string& b = r.body();
  const std::string marca = "const ACCESO = ";
  const auto i = b.find(marca);
  if (i == std::string::npos) return "";
  return b.substr(i + marca.size(), b.find(";\n", i) - i - marca.size());
}

}  // namespace servidor::acceso_pantallas::pruebas_pantallas
