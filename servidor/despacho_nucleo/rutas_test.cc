/*
 * Checks the constant route tables and the lookup that runs over them. The first tests fix the
 * tables' sizes, their order and the rule that no request may match two rows; the later ones build
 * or list paths and check which row answers and with which parameters. The helpers cut rules into
 * segments, and the overlap check and the path builder both work segment by segment.
 */
#include "servidor/despacho_nucleo/rutas.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "servidor/despacho_nucleo/busqueda.h"

namespace servidor::despacho_nucleo {
namespace {

// Keeps empty segments, so "/api/menu" gives "", "api" and "menu", and "/api/menu/" gives a
// fourth, empty one. The pieces are views into `s`, whose characters must outlive them.
std::vector<std::string_view> partir(std::string_view s) {
  std::vector<std::string_view> r;
  std::size_t desde = 0;
  while (true) {
    const std::size_t fin = s.find('/', desde);
    r.push_back(s.substr(desde, fin == std::string_view::npos ? std::string_view::npos : fin - desde));
    if (fin == std::string_view::npos) return r;
    desde = fin + 1;
  }
}

// The size goes first: a rule's leading slash yields an empty segment, on which front() and back()
// are undefined.
bool es_marcador(std::string_view seg) { return seg.size() >= 2 && seg.front() == '<' && seg.back() == '>'; }
bool es_int(std::string_view seg) { return seg.starts_with("<int:"); }
bool son_digitos(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// Whether some path matches both rules.
bool se_pisan(std::string_view a, std::string_view b) {
  const auto x = partir(a), y = partir(b);
  if (x.size() != y.size()) return false;
  // One position that no text can satisfy for both rules is enough to keep them apart. Two markers
  // in the same position never do, since a number such as "7" fits an int marker and a text one
  // alike.
  for (std::size_t i = 0; i < x.size(); ++i) {
    const bool mx = es_marcador(x[i]), my = es_marcador(y[i]);
    if (!mx && !my && x[i] != y[i]) return false;
    // A literal facing a marker must be something the marker accepts: "/a/<int:n>" and "/a/b"
    // cannot meet because "b" is not digits, while "/a/<x>" and "/a/b" both match "/a/b". The next
    // line is the same test with the sides swapped.
    if (mx && !my && (es_int(x[i]) ? !son_digitos(y[i]) : y[i].empty())) return false;
    if (my && !mx && (es_int(y[i]) ? !son_digitos(x[i]) : x[i].empty())) return false;
  }
  return true;
}

// Pointers to the rows themselves, not copies, so that a test can check that a lookup returned
// that very row.
std::vector<const RutaRegistrada*> todas() {
  std::vector<const RutaRegistrada*> r;
  for (const auto& t : TABLAS_DE_RUTAS)
    for (const auto& f : t) r.push_back(&f);
  return r;
}

TEST(TablasDeRutas, CuentasPorGrupoYMetodo) {
  // These sizes, the group counts and the method counts below each add up to 221, so adding or
  // removing a route means changing all three. Printing has 4 rows by group but 3 in its own
  // table, as the test print sits in the main one.
  EXPECT_EQ(RUTAS_PRINCIPALES.size(), 188u);
  EXPECT_EQ(RUTAS_GESTION.size(), 9u);
  EXPECT_EQ(RUTAS_ANALISIS.size(), 21u);
  EXPECT_EQ(RUTAS_IMPRESION.size(), 3u);
  std::map<GrupoRuta, int> por_grupo;
  std::map<std::string_view, int> por_metodo;
  for (const auto* f : todas()) {
    ++por_grupo[f->grupo];
    ++por_metodo[f->metodo];
  }
  EXPECT_EQ(por_grupo, (std::map<GrupoRuta, int>{{GrupoRuta::Nucleo, 94},
                                                 {GrupoRuta::Caja, 85},
                                                 {GrupoRuta::Impresion, 4},
                                                 {GrupoRuta::Facturacion, 5},
                                                 {GrupoRuta::Recuperacion, 3},
                                                 {GrupoRuta::Gestion, 9},
                                                 {GrupoRuta::Analisis, 21}}));
  EXPECT_EQ(por_metodo, (std::map<std::string_view, int>{{"GET", 104}, {"POST", 89}, {"PUT", 18}, {"DELETE", 10}}));
  for (const auto& f : RUTAS_GESTION) EXPECT_EQ(f.grupo, GrupoRuta::Gestion) << f.regla;
  for (const auto& f : RUTAS_ANALISIS) EXPECT_EQ(f.grupo, GrupoRuta::Analisis) << f.regla;
  for (const auto& f : RUTAS_IMPRESION) EXPECT_EQ(f.grupo, GrupoRuta::Impresion) << f.regla;
}

TEST(TablasDeRutas, LasDosMitadesDeLaPrincipalEstanOrdenadas) {
  for (std::size_t i = 0; i < 94; ++i) EXPECT_EQ(RUTAS_PRINCIPALES[i].grupo, GrupoRuta::Nucleo) << i;
  for (std::size_t i = 94; i < 188; ++i) EXPECT_NE(RUTAS_PRINCIPALES[i].grupo, GrupoRuta::Nucleo) << i;
  for (std::size_t i = 1; i < 188; ++i) {
    // Row 94 opens the second half, which is sorted on its own, so it is not compared with the
    // last core row.
    if (i == 94) continue;
    const auto &a = RUTAS_PRINCIPALES[i - 1], &b = RUTAS_PRINCIPALES[i];
    // The rule is compared before the method. The strict comparison also rules out two rows with
    // the same rule and method within a half.
    EXPECT_TRUE(std::pair(a.regla, a.metodo) < std::pair(b.regla, b.metodo)) << a.regla << " " << b.regla;
  }
  EXPECT_EQ(RUTAS_PRINCIPALES[94 + 0].regla, "/api/admin/backup/descargar");
}

TEST(TablasDeRutas, EndpointsUnicosYNingunPedidoCalzaDosFilas) {
  std::set<std::string_view> endpoints;
  const auto filas = todas();
  for (const auto* f : filas) EXPECT_TRUE(endpoints.insert(f->endpoint).second) << f->endpoint;
  // Compares each pair once. Rows of different methods may share a path, so only pairs with the
  // same method count.
  for (std::size_t i = 0; i < filas.size(); ++i)
    for (std::size_t j = i + 1; j < filas.size(); ++j)
      if (filas[i]->metodo == filas[j]->metodo) {
        EXPECT_FALSE(se_pisan(filas[i]->regla, filas[j]->regla)) << filas[i]->regla << " / " << filas[j]->regla;
      }
}

TEST(BuscarRuta, CadaFilaSeEncuentraPorUnaRutaSuya) {
  for (const auto* f : todas()) {
    std::string ruta;
    const auto segmentos = partir(f->regla);
    for (std::size_t i = 0; i < segmentos.size(); ++i) {
      if (i) ruta += '/';
      // Builds a path from the rule: "/api/sesion/<int:id_sesion>/tomar" becomes
      // "/api/sesion/0042/tomar". The leading zeros show that an int marker takes any run of
      // digits.
      ruta += es_marcador(segmentos[i]) ? (es_int(segmentos[i]) ? "0042" : "x") : std::string(segmentos[i]);
    }
    auto h = buscar_ruta(f->metodo, ruta);
    ASSERT_TRUE(h) << f->metodo << " " << ruta;
    EXPECT_EQ(h->ruta, f) << ruta;
    if (f->metodo == "GET") {
      EXPECT_EQ(buscar_ruta("HEAD", ruta)->ruta, f) << ruta;
    }
  }
}

TEST(BuscarRuta, ParametrosYCasosLimite) {
  // Parameters stay as text: "007" keeps its zeros and a 20-digit number, too big for 64 bits,
  // still matches. A sign, a trailing slash or a different letter case makes the path or method
  // match nothing.
  struct Caso {
    const char* metodo;
    const char* ruta;
    const char* endpoint;  // nullptr: no row
    Parametros parametros;
  } casos[] = {
      {"GET", "/api/mesa/007", "estado_mesa", {{"mesa", "007"}}},
      {"POST", "/api/sesion/0042/tomar", "api_tomar_mesa", {{"id_sesion", "0042"}}},
      {"GET", "/api/sesion/-1/cuenta", nullptr, {}},
      {"GET", "/api/sesion/abc/cuenta", nullptr, {}},
      {"GET", "/api/sesion/99999999999999999999/cuenta", "cuenta", {{"id_sesion", "99999999999999999999"}}},
      {"HEAD", "/api/menu", "api_menu", {}},
      {"OPTIONS", "/api/menu", nullptr, {}},
      {"get", "/api/menu", nullptr, {}},
      {"GET", "/api/admin/ingredientes/resolver", "api_resolver_ingrediente", {}},
      {"GET", "/api/admin/ingredientes/7", nullptr, {}},
      {"PUT", "/api/admin/ingredientes/7", "api_actualizar_ingrediente", {{"id_ingrediente", "7"}}},
      {"GET", "/api/menu/", nullptr, {}},
      {"GET", "/API/menu", nullptr, {}},
      {"PUT",
       "/api/admin/productos/3/precios-canal/12",
       "api_admin_fijar_precio_canal",
       {{"id_producto", "3"}, {"id_canal", "12"}}},
      {"GET", "/api/admin/metricas/ventas/csv", "api_admin_metrica_csv", {{"clave", "ventas"}}},
      {"GET", "/api/admin/impresoras-windows", "api_impresoras_windows", {}},
      {"POST", "/recuperacion/restaurar", "accion_restaurar_copia", {}},
  };
  for (const auto& c : casos) {
    auto h = buscar_ruta(c.metodo, c.ruta);
    if (!c.endpoint) {
      EXPECT_FALSE(h) << c.metodo << " " << c.ruta;
      continue;
    }
    ASSERT_TRUE(h) << c.metodo << " " << c.ruta;
    EXPECT_EQ(h->ruta->endpoint, c.endpoint);
    EXPECT_EQ(h->parametros, c.parametros) << c.ruta;
  }
  // Tells a path that exists under another method from one that no rule fits: ingredient 7 has a
  // PUT row, whereas "-1" is not digits and so fits no method's rule.
  EXPECT_TRUE(ruta_de_otro_metodo("GET", "/api/admin/ingredientes/7"));
  EXPECT_TRUE(ruta_de_otro_metodo("OPTIONS", "/api/menu"));
  EXPECT_TRUE(ruta_de_otro_metodo("PATCH", "/api/menu"));
  EXPECT_FALSE(ruta_de_otro_metodo("HEAD", "/api/menu")) << "HEAD is GET, the row's own method";
  EXPECT_FALSE(ruta_de_otro_metodo("GET", "/api/sesion/-1/cuenta"));
}

TEST(CalzarRegla, ElMasEspecificoGanaYElPrimeroEntreIguales) {
  // `tipos` holds one digit per segment, counting the empty one before the first slash: 0 for a
  // literal, 1 for an int marker, 2 for a text marker.
  EXPECT_EQ(calzar_regla("/a/<int:n>/<x>", "/a/12/b")->tipos, "0012");
  EXPECT_EQ(calzar_regla("/a/<x>", "/a/12")->tipos, "002");
  // An unknown converter is treated as text, and the name is what follows the colon.
  EXPECT_EQ(calzar_regla("/a/<sin:conversor>", "/a/x")->parametros, (Parametros{{"conversor", "x"}}));
  EXPECT_FALSE(calzar_regla("/a/<x>", "/a/"));
  EXPECT_FALSE(calzar_regla("/a/<int:n>", "/a/+1"));
  EXPECT_FALSE(calzar_regla("/a/b", "/a/b/"));

  // The least specific row comes first, so a lookup that took the first match would answer "texto"
  // to all three paths.
  const RutaRegistrada tabla[] = {
      {"GET", "/t/<x>", "texto", nucleo::sin_manejador, GrupoRuta::Nucleo},
      {"GET", "/t/<int:n>", "entero", nucleo::sin_manejador, GrupoRuta::Nucleo},
      {"GET", "/t/<int:m>", "entero_segundo", nucleo::sin_manejador, GrupoRuta::Nucleo},
      {"GET", "/t/fijo", "fijo", nucleo::sin_manejador, GrupoRuta::Nucleo},
  };
  EXPECT_EQ(buscar_en_tabla(tabla, "GET", "/t/5")->ruta->endpoint, "entero");
  EXPECT_EQ(buscar_en_tabla(tabla, "GET", "/t/fijo")->ruta->endpoint, "fijo");
  EXPECT_EQ(buscar_en_tabla(tabla, "GET", "/t/otro")->ruta->endpoint, "texto");
  // Both int rows fit equally well; the parameter name "n" rather than "m" shows that the earlier
  // one won.
  EXPECT_EQ(buscar_en_tabla(tabla, "GET", "/t/5")->parametros, (Parametros{{"n", "5"}}));
}

}  // namespace
}  // namespace servidor::despacho_nucleo
