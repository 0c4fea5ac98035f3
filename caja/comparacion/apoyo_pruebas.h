// Support of the comparison tests only: June 2024 against May over the
// summary tests' database, with the clock in July and the cut-off date the
// test sets (none until it does).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "caja/comparacion/periodos.h"
#include "caja/contabilidad/costos.h"
#include "caja/informes/valores.h"
#include "caja/precalculo/apoyo_pruebas.h"
#include "caja/valor_json.h"
#include "puro/tiempo.h"

namespace caja::comparacion::apoyo {

// A whole month against the whole month before it, as a "mes" request
// compared "espejo" leaves them.
inline ParametrosComparacion mes_contra_el_anterior(int32_t anio, int32_t mes) {
  const int32_t anio_b = mes == 1 ? anio - 1 : anio;
  const int32_t mes_b = mes == 1 ? 12 : mes - 1;
  const int32_t dias_a = puro::tiempo::dias_del_mes(anio, mes);
  const int32_t dias_b = puro::tiempo::dias_del_mes(anio_b, mes_b);
  ParametrosComparacion p;
  p.tipo = "mes";
  p.modo = "espejo";
  p.a = {dias_a, {anio, mes, 1}, {anio, mes, dias_a}};
  p.b = {dias_b, {anio_b, mes_b, 1}, {anio_b, mes_b, dias_b}};
  p.largo_distinto = dias_a != dias_b;
  return p;
}
inline ParametrosComparacion junio_contra_mayo() { return mes_contra_el_anterior(2024, 6); }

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
