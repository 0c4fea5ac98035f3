#include "redes/probar_celular.h"

namespace redes::probar_celular {

std::string_view palabra(ResultadoLlegada resultado) {
  switch (resultado) {
    case ResultadoLlegada::Llego: return "llego";
    case ResultadoLlegada::YaLlego: return "ya_llego";
    case ResultadoLlegada::EsLaPc: return "es_la_pc";
    case ResultadoLlegada::NoVale: break;
  }
  return "no_vale";
}

ResultadoLlegada anotar_llegada(std::string_view, std::string_view) { return ResultadoLlegada::NoVale; }

}  // namespace redes::probar_celular
