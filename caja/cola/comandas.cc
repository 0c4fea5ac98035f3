#include "caja/cola/comandas.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace caja {
namespace {

using nucleo::ValorRespuesta;

// A dict's value for the key, its last entry counting; null when absent.
const ValorRespuesta* ultima(const ValorRespuesta::Dict& d, std::string_view clave) {
  for (auto it = d.rbegin(); it != d.rend(); ++it)
    if (it->clave == clave) return &it->valor;
  return nullptr;
}

}  // namespace

ValorRespuesta::Lista quitar_lineas_fuera_de_cocina(ValorRespuesta::Lista lineas) {
  std::erase_if(lineas, [](const ValorRespuesta& l) {
    const auto* d = l.si_dict();
    const ValorRespuesta* va = d ? ultima(*d, "va_a_cocina") : nullptr;
    return va && va->si_bool() && !*va->si_bool();
  });
  return lineas;
}

}  // namespace caja

namespace caja::cola {

using nucleo::ValorRespuesta;

puro::Resultado<ValorRespuesta, nucleo::ErrorNegocio> encolar_comandas(nucleo::ConexionBd&,
                                                                      const ValorRespuesta& orden) {
  ValorRespuesta::Lista respuesta;
  const auto* doc = orden.si_dict();
  if (!doc) return ValorRespuesta::lista(std::move(respuesta));
  const ValorRespuesta* lineas = ultima(*doc, "lineas");
  ValorRespuesta::Lista de_cocina;
  if (lineas && lineas->si_lista()) de_cocina = quitar_lineas_fuera_de_cocina(*lineas->si_lista());

  std::vector<ValorRespuesta> estaciones;
  for (const ValorRespuesta& l : de_cocina) {
    const auto* d = l.si_dict();
    const ValorRespuesta* e = d ? ultima(*d, "id_estacion") : nullptr;
    ValorRespuesta estacion = e ? *e : ValorRespuesta::nulo();
    if (std::find(estaciones.begin(), estaciones.end(), estacion) == estaciones.end())
      estaciones.push_back(std::move(estacion));
  }
  for (ValorRespuesta& e : estaciones)
    respuesta.push_back(ValorRespuesta::dict({{"id_estacion", std::move(e)},
                                              {"impreso", ValorRespuesta::booleano(false)},
                                              {"estado", ValorRespuesta::nulo()},
                                              {"motivo", ValorRespuesta::texto("impresora no configurada")},
                                              {"ticket", ValorRespuesta::nulo()}}));
  return ValorRespuesta::lista(std::move(respuesta));
}

}  // namespace caja::cola
