/*
 * Checks the path matcher, the public-or-staff answer and the consistency of the permission table
 * itself. The first two tests run tables of cases; the third compares counts and order, then tries
 * every pair of rows with the same method for overlap. That last check relies on se_solapan, a
 * separate pattern comparison written here, which has its own test at the end.
 */
#include "acceso/auth/permisos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace acceso::auth {
namespace {

// The cases pair each kind of segment with a path that fits and one that just misses, such as 007
// against -7 for an integer.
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
  // Both texts are printed because the same pattern appears in several cases.
  for (const auto& c : casos) EXPECT_EQ(regla_coincide(c.patron, c.ruta), c.coincide) << c.patron << " " << c.ruta;
}

// Paths that no row matches must answer true, so several cases are near misses of a public row: a
// wrong method, an empty segment, or one segment too many.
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

// Splits at every slash and keeps empty pieces, so "/a/" gives "", "a" and "".
std::vector<std::string_view> segmentos(std::string_view patron) {
  std::vector<std::string_view> r;
  std::size_t desde = 0;
  while (true) {
    const std::size_t barra = patron.find('/', desde);
    // For the last piece barra is npos, and the huge length that results is cut by substr to the
    // end of the text.
    r.push_back(patron.substr(desde, barra - desde));
    if (barra == std::string_view::npos) return r;
    desde = barra + 1;
  }
}

bool es_int(std::string_view s) { return s.starts_with("<int:"); }
// Also true for integer and path placeholders, since they start with the same character.
bool es_comodin(std::string_view s) { return s.starts_with("<"); }

// Whether some path matches both patterns, segment by segment.
bool se_solapan(std::string_view a, std::string_view b) {
  // The loop stops at the shorter pattern; a difference in length is judged after it.
  const auto sa = segmentos(a), sb = segmentos(b);
  for (std::size_t i = 0; i < sa.size() && i < sb.size(); ++i) {
    // The rest of a path is never empty where it matters here: any tail fits.
    if (sa[i].starts_with("<path:") || sb[i].starts_with("<path:")) return true;
    const std::string_view x = sa[i], y = sb[i];
    if (!es_comodin(x) && !es_comodin(y)) {
      // Two different literals at the same position rule out any common path.
      if (x != y) return false;
    } else if (es_comodin(x) && es_comodin(y)) {
      continue;  // "1" fits both an int and any other placeholder
    } else {
      // Exactly one side is a placeholder here, so the two conditionals sort out which is which.
      const std::string_view literal = es_comodin(x) ? y : x, comodin = es_comodin(x) ? x : y;
      // No placeholder accepts an empty segment, so "/a/<x>" and "/a/" share no path.
      if (literal.empty()) return false;
      // An integer placeholder fits a literal made only of digits: 7 overlaps, b does not.
      if (es_int(comodin) && literal.find_first_not_of("0123456789") != std::string_view::npos) return false;
    }
  }
  // Without a path placeholder, patterns of different length can't match the same path.
  return sa.size() == sb.size();
}

// A new row changes the total, the count of its method and, if it is public, the count of public
// rows, so these numbers must be updated together.
TEST(PermisosRutas, CuentasOrdenYNingunPedidoEnDosFilas) {
  ASSERT_EQ(PERMISOS_RUTAS.size(), 305u);
  std::map<std::string_view, int> por_metodo;
  int publicas = 0;
  for (const auto& f : PERMISOS_RUTAS) {
    // A method seen for the first time starts at zero in the map.
    ++por_metodo[f.metodo];
    publicas += !f.requiere_sesion;
  }
  // The four counts add up to the total checked above: 156 + 119 + 20 + 10 = 305. A misspelt
  // method would show as an extra key.
  EXPECT_EQ(por_metodo, (std::map<std::string_view, int>{{"GET", 156}, {"POST", 119}, {"PUT", 20}, {"DELETE", 10}}));
  EXPECT_EQ(publicas, 20);

  // The other modules' rows first, sorted by pattern and then method.
  const auto de_acceso = std::find_if(PERMISOS_RUTAS.begin(), PERMISOS_RUTAS.end(), [](const auto& f) { return f.de_acceso; });
  // The position of the first access row equals the number of rows before it.
  ASSERT_EQ(de_acceso - PERMISOS_RUTAS.begin(), 267);
  EXPECT_TRUE(std::is_sorted(PERMISOS_RUTAS.begin(), de_acceso, [](const auto& x, const auto& y) {
    // Pairs compare the pattern first and the method only on a tie.
    return std::pair(x.regla, x.metodo) < std::pair(y.regla, y.metodo);
  }));
  // With the check on the first access row, this proves that the two groups are not mixed.
  EXPECT_TRUE(std::all_of(de_acceso, PERMISOS_RUTAS.end(), [](const auto& f) { return f.de_acceso; }));
  // The access rows keep their own order; the two pairing rows are public.
  EXPECT_EQ(de_acceso->regla, "/recuperar");
  EXPECT_EQ(PERMISOS_RUTAS.back().regla, "/api/aparatos/vincular");
  for (auto f = de_acceso; f != PERMISOS_RUTAS.end(); ++f)
    EXPECT_EQ(f->requiere_sesion, f->regla != "/vincular" && f->regla != "/api/aparatos/vincular") << f->regla;

  // Starting j after i visits each pair once and never compares a row with itself.
  for (std::size_t i = 0; i < PERMISOS_RUTAS.size(); ++i)
    for (std::size_t j = i + 1; j < PERMISOS_RUTAS.size(); ++j) {
      const auto &a = PERMISOS_RUTAS[i], &b = PERMISOS_RUTAS[j];
      // Rows of different methods may share a pattern, since no request can match both. Within one
      // method, no overlap means that row order can't change an answer.
      if (a.metodo == b.metodo) {
        EXPECT_FALSE(se_solapan(a.regla, b.regla)) << a.metodo << " " << a.regla << " / " << b.regla;
      }
    }
}

// Guards the helper: if se_solapan wrongly answered false, the pair check above would pass without
// proving anything.
TEST(PermisosRutas, ElSolapeDeLaPruebaVeLoQueDebe) {
  EXPECT_TRUE(se_solapan("/a/<int:x>", "/a/7"));
  EXPECT_TRUE(se_solapan("/a/<x>", "/a/b"));
  EXPECT_TRUE(se_solapan("/a/<int:x>", "/a/<y>"));
  EXPECT_FALSE(se_solapan("/a/<int:x>", "/a/b"));
  EXPECT_FALSE(se_solapan("/a/<x>", "/a/"));
  EXPECT_FALSE(se_solapan("/a/<x>", "/a/b/c"));
  EXPECT_TRUE(se_solapan("/static/<path:f>", "/static/a/b"));
}

}  // namespace
}  // namespace acceso::auth
