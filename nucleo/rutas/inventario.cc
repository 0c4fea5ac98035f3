#include "nucleo/rutas/inventario.h"

#include <utility>

#include "nucleo/ingredientes/alta.h"
#include "nucleo/ingredientes/edicion.h"
#include "nucleo/ingredientes/listado.h"
#include "nucleo/reportes_inventario/reposicion.h"
#include "nucleo/reportes_inventario/stock.h"
#include "nucleo/rutas.h"

namespace nucleo::rutas {

namespace {

using puro::ValorPy;

// The field when the body has it (null included), else `defecto`.
ValorPy campo_o(const ValorPy& cuerpo, std::string_view nombre, ValorPy defecto) {
  auto presente = tomar_campo_presente(cuerpo, nombre);
  return presente ? std::move(presente->second) : std::move(defecto);
}

}  // namespace

RespuestaApi api_listar_ingredientes(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    auto ocultar = gerencia_oculta_costos(c.servicios, c.identidad);
    if (!ocultar) return respuesta_error(ocultar.error());
    auto lista = ingredientes::listar_ingredientes(c.servicios.ruta_base());
    if (!lista) return respuesta_error(lista.error());
    return RespuestaApi::json(200, quitar_costos(*ocultar, std::move(*lista), {"costo_promedio"}));
  });
}

RespuestaApi api_crear_ingrediente(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const ValorPy sin_cargo = campo_del_cuerpo(cuerpo, "sin_cargo");
    return responder(ingredientes::alta_ingrediente(
                         c.servicios.ruta_base(), campo_o(cuerpo, "nombre", ValorPy::Str("")),
                         campo_o(cuerpo, "unidad_medida", ValorPy::Str("")), campo_o(cuerpo, "cantidad", ValorPy::Int(0)),
                         campo_o(cuerpo, "precio_unitario", ValorPy::Int(0)),
                         sin_cargo.como_bool() != nullptr && *sin_cargo.como_bool()),
                     201);
  });
}

RespuestaApi api_actualizar_ingrediente(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    CamposCuerpo campos;
    if (auto* d = cuerpo.como_dict())
      for (auto& e : *d) campos.emplace_back(std::move(e.clave), std::move(e.valor));
    const ValorPy id = entero_de_ruta(c.peticion, "id_ingrediente");
    return responder_opcional(
        ingredientes::actualizar_ingrediente(c.servicios.ruta_base(), *id.como_int(), std::move(campos)),
        "Ese ingrediente no existe");
  });
}

RespuestaApi api_crear_categoria_ingrediente(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    return responder_id(ingredientes::crear_categoria_ingrediente(c.servicios.ruta_base(),
                                                                  campo_o(cuerpo, "nombre", ValorPy::Str(""))));
  });
}

RespuestaApi api_stock_bajo(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin,
                  [](Pedido& c) { return responder(reportes_inventario::stock_bajo(c.servicios.ruta_base())); });
}

RespuestaApi api_reposicion(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) {
    return responder(reportes_inventario::propuesta_reposicion(c.servicios.ruta_base(), puro::tiempo::reloj_sistema()));
  });
}

}  // namespace nucleo::rutas
