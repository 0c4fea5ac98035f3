#include "nucleo/cubo_consulta/peticion.h"

#include <gtest/gtest.h>

#include <string>

#include "pruebas/apoyo.h"

namespace nucleo::cubo_consulta {
namespace {

std::string iso(std::optional<puro::tiempo::Fecha> f) {
  if (!f) return "-";
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", f->anio, f->mes, f->dia);
  return b;
}

// Both forms over one-digit, padded and blank-led fields, days the month
// lacks, year 0, digits of other scripts and texts with more around them,
// as CPython's strptime expressions and date() decide.
TEST(FechaDeTexto, ComoPython) {
  const auto casos = pruebas::leer_casos("nucleo/casos/fecha_de_texto.tsv");
  ASSERT_GT(casos.size(), 100u);
  for (const auto& c : casos) {
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(iso(fecha_de_texto(c[1], c[0] == "1")), c[2]) << c[0] << " '" << c[1] << "'";
  }
}

}  // namespace
}  // namespace nucleo::cubo_consulta
