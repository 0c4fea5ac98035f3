/*
 * Checks that three tables describe the same cash-desk and printing routes: the dispatcher's rows,
 * the frame's own rows and the permissions of access control. Both route tables are reduced to
 * sets and compared whole, then the frame's rows are looked up among the permissions.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "acceso/auth/permisos.h"
#include "caja/rutas/marco.h"
#include "servidor/despacho_nucleo/rutas.h"

namespace servidor::despacho_nucleo {
namespace {

using Fila = std::tuple<std::string_view, std::string_view, std::string_view>;

// The cash-desk frame's rows are exactly the pipeline's cash-desk and
// printing rows, and each row's session mark agrees with access control.
TEST(RutasCaja, CoincidenConLaTablaDelDespacho) {
  std::set<Fila> despacho;
  for (const auto& tabla : TABLAS_DE_RUTAS)
    for (const RutaRegistrada& r : tabla)
      if (r.grupo == GrupoRuta::Caja || r.grupo == GrupoRuta::Impresion) despacho.insert({r.metodo, r.regla, r.endpoint});
  std::set<Fila> marco;
  for (const caja::rutas::RutaCaja& r : caja::rutas::RUTAS_CAJA) {
    // A repeated row would vanish silently in the set, so the insertion itself is checked.
    EXPECT_TRUE(marco.insert({r.metodo, r.regla, r.endpoint}).second) << r.regla;
    EXPECT_EQ(r.roles != nullptr, r.entrada == caja::rutas::Entrada::Roles || r.endpoint == "api_imprimir_prueba")
        << r.regla;
    EXPECT_EQ(r.limites.por_minuto != 0, r.entrada == caja::rutas::Entrada::Frenada) << r.regla;
    EXPECT_EQ(r.sesion, r.entrada == caja::rutas::Entrada::Roles || r.entrada == caja::rutas::Entrada::Despacho)
        << r.regla;
  }
  EXPECT_EQ(marco, despacho);
  for (const caja::rutas::RutaCaja& r : caja::rutas::RUTAS_CAJA) {
    // Without this mark, a row missing from the permissions would skip the comparison and pass.
    bool hallada = false;
    for (const auto& p : acceso::auth::PERMISOS_RUTAS)
      if (p.metodo == r.metodo && p.regla == r.regla) {
        hallada = true;
        EXPECT_EQ(p.requiere_sesion, r.sesion) << r.regla;
      }
    EXPECT_TRUE(hallada) << r.regla;
  }
  // The 85 cash-desk rows plus the 4 printing rows.
  EXPECT_EQ(marco.size(), 89u);
}

}  // namespace
}  // namespace servidor::despacho_nucleo
