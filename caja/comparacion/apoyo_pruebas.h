// Support of the comparison tests only: June 2024 against May over the
// summary tests' database, with the clock in July and the cut-off date the
// test sets (none until it does).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "caja/comparacion/periodos.h"
#include "caja/contabilidad/costos.h"
#include "caja/informes/valores.h"
#include "caja/precalculo/apoyo_pruebas.h"
#include "caja/valor_json.h"

namespace caja::comparacion::apoyo {

inline ParametrosComparacion junio_contra_mayo() {
  ParametrosComparacion p;
  p.tipo = "mes";
  p.modo = "espejo";
  p.a = {30, {2024, 6, 1}, {2024, 6, 30}};
  p.b = {31, {2024, 5, 1}, {2024, 5, 31}};
  p.largo_distinto = true;
  return p;
}

// The value under a key of a Dict answer, and an answer's JSON text.
inline const nucleo::ValorRespuesta& de(const nucleo::ValorRespuesta& d, std::string_view clave) {
  return informes::valor_de_clave(*d.si_dict(), clave);
}
inline std::string j(const nucleo::ValorRespuesta& v) { return valor_a_json(v); }
// Row values, short.
inline nucleo::ValorRespuesta I(int64_t n) { return nucleo::ValorRespuesta::entero(n); }
inline nucleo::ValorRespuesta T(std::string t) { return nucleo::ValorRespuesta::texto(std::move(t)); }

class BaseDeJunio : public ::testing::Test {
 protected:
  BaseDeJunio() {
    contabilidad::costos::usar_lector_de_corte(
        [this](const std::filesystem::path&) -> puro::Resultado<std::optional<Fecha>, std::string> { return corte; });
  }
  ~BaseDeJunio() override { contabilidad::costos::usar_lector_de_corte({}); }

  std::optional<Fecha> corte;
  puro::tiempo::HoraFijaDelHilo hora{precalculo::apoyo::kJulio};
  precalculo::apoyo::BaseResumida b;
};

}  // namespace caja::comparacion::apoyo
