#include "acceso/auth/permisos.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace acceso::auth {
namespace {

TEST(ReglaCoincide, SegmentoPorSegmento) {
  struct Caso {
    const char* patron;
    const char* ruta;
    bool coincide;
  } casos[] = {
      {"/api/usuarios", "/api/usuarios", true},
      {"/api/usuarios", "/api/usuarios/", false},  // one more (empty) segment
      {"/api/usuarios", "/API/usuarios", false},
      {"/api/usuarios/<int:id_usuario>", "/api/usuarios/007", true},
      {"/api/usuarios/<int:id_usuario>", "/api/usuarios/-7", false},
      {"/api/usuarios/<int:id_usuario>", "/api/usuarios/7a", false},
      {"/api/usuarios/<int:id_usuario>", "/api/usuarios/", false},
      {"/api/mesa/<mesa>/ingresar", "/api/mesa/12/ingresar", true},
      {"/api/mesa/<mesa>/ingresar", "/api/mesa//ingresar", false},
      {"/static/<path:filename>", "/static/css/a.css", true},
      {"/static/<path:filename>", "/static/a/", true},
      {"/static/<path:filename>", "/static/", false},
      {"/static/<path:filename>", "/static", false},
      {"/", "/", true},
      {"/", "", false},
  };
  for (const auto& c : casos) EXPECT_EQ(regla_coincide(c.patron, c.ruta), c.coincide) << c.patron << " " << c.ruta;
}

TEST(RutaRequiereSesion, PublicasYElRestoDelPersonal) {
  struct Caso {
    const char* metodo;
    const char* ruta;
    bool requiere;
  } casos[] = {
      {"GET", "/api/menu", false},
      {"HEAD", "/api/menu", false},
      {"get", "/api/menu", true},  // methods are compared as sent
      {"GET", "/api/menu/personal", true},
      {"POST", "/api/menu", true},
      {"HEAD", "/api/login", true},
      {"POST", "/api/mesa/12/ingresar", false},
      {"POST", "/api/mesa//ingresar", true},
      {"GET", "/cuenta/7", false},
      {"GET", "/cuenta/-7", true},
      {"GET", "/cuenta/7a", true},
      {"GET", "/static/css/a.css", false},
      {"GET", "/static/", true},
      {"GET", "/login", true},
      {"POST", "/api/login", true},
      {"GET", "/vincular", false},
      {"POST", "/api/aparatos/vincular", false},
      {"GET", "/nada", true},
      {"GET", "/", false},
      {"GET", "/mesa/5", false},
      {"GET", "/probar/abc", false},
      {"GET", "/probar/abc/def", true},
      {"GET", "/admin", true},
  };
  for (const auto& c : casos)
    EXPECT_EQ(ruta_requiere_sesion(c.metodo, c.ruta), c.requiere) << c.metodo << " " << c.ruta;
}

TEST(PermisosRutas, LasVeintePublicas) {
  ASSERT_EQ(PERMISOS_RUTAS.size(), 20u);
  std::set<std::pair<std::string_view, std::string_view>> vistas;
  for (const auto& f : PERMISOS_RUTAS) {
    EXPECT_FALSE(f.requiere_sesion) << f.regla;
    EXPECT_TRUE(vistas.emplace(f.metodo, f.regla).second) << f.regla;
    EXPECT_EQ(f.de_acceso, f.regla == "/vincular" || f.regla == "/api/aparatos/vincular") << f.regla;
  }
}

}  // namespace
}  // namespace acceso::auth
