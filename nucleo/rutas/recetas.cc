/*
 * Serves the requests on recipes and prepared items. Inside en_marco, which receives the roles, a
 * handler reads what it needs from path, query or body, calls the business function with
 * ruta_base() and turns the result or error into a response. Recipes of products and of prepared
 * items run through the same listar and agregar, told apart by the name of the path parameter.
 * Editing and restoring a prepared item both end in actualizar.
 */
#include "nucleo/rutas/recetas.h"

#include "nucleo/preparados.h"
#include "nucleo/recetas.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas.h"

namespace nucleo::rutas {
namespace {

using puro::ValorPy;

// Sets exactly one of the two owner fields. With id 7, "id_producto" gives {7, nullopt}, and any
// other column gives {nullopt, 7}, a prepared item.
DuenoReceta dueno_de(std::string_view columna, int64_t id) {
  return columna == "id_producto" ? DuenoReceta{id, std::nullopt} : DuenoReceta{std::nullopt, id};
}

RespuestaApi listar(Servicios& s, const PeticionHttp& p, std::string_view columna) {
  // The capture copies the view and not its text, so columna must outlive the call; the callers
  // pass string literals, which do.
  return en_marco(s, p, kAdminGerencia, [columna](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, columna);
    if (!id) return respuesta_error(id.error());
    return responder(listar_receta(c.servicios.ruta_base(), dueno_de(columna, *id)));
  });
}

RespuestaApi agregar(Servicios& s, const PeticionHttp& p, std::string_view columna) {
  return en_marco(s, p, kAdminGerencia, [columna](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // The line is checked before the path id, so a bad body sent to a product that does not exist
    // is answered with the error of the line.
    auto linea = leer_linea_receta(cuerpo);
    if (!linea) return respuesta_error(linea.error());
    auto id = id_de_ruta(c.peticion, columna);
    if (!id) return respuesta_error(id.error());
    const DuenoReceta dueno = dueno_de(columna, *id);
    if (auto hecho = agregar_linea_receta(c.servicios.ruta_base(), dueno, *linea); !hecho)
      return respuesta_error(hecho.error());
    // Reads the recipe again after the write, so the client gets the full list with the new line
    // in it.
    return responder(listar_receta(c.servicios.ruta_base(), dueno), 201);
  });
}

// Takes campos by value and moves it on, so callers give up their list when they call.
RespuestaApi actualizar(Pedido& c, CamposCuerpo campos) {
  const ValorPy id = entero_de_ruta(c.peticion, "id_preparado");
  return responder(preparados::actualizar_preparado(c.servicios.ruta_base(), *id.como_int(), std::move(campos)));
}

}  // namespace

RespuestaApi api_listar_receta(Servicios& s, const PeticionHttp& p) { return listar(s, p, "id_producto"); }
RespuestaApi api_listar_receta_preparado(Servicios& s, const PeticionHttp& p) { return listar(s, p, "id_preparado"); }
RespuestaApi api_agregar_linea_receta(Servicios& s, const PeticionHttp& p) { return agregar(s, p, "id_producto"); }
RespuestaApi api_agregar_linea_receta_preparado(Servicios& s, const PeticionHttp& p) {
  return agregar(s, p, "id_preparado");
}

RespuestaApi api_quitar_linea_receta(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_linea");
    if (!id) return respuesta_error(id.error());
    if (auto hecho = quitar_linea_receta(c.servicios.ruta_base(), *id); !hecho) return respuesta_error(hecho.error());
    return RespuestaApi::json(200, ValorRespuesta::dict({{"id_linea", ValorRespuesta::entero(*id)},
                                                         {"eliminado", ValorRespuesta::booleano(true)}}));
  });
}

RespuestaApi api_listar_preparados(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) {
    const auto todos = leer_parametro_consulta(c.peticion, "todos");
    // The match is exact: "1", "si" and "true" bring in the inactive items too, while "True" or an
    // absent parameter leaves the active ones alone.
    const bool solo_activos = !(todos && (*todos == "1" || *todos == "si" || *todos == "true"));
    return responder(preparados::listar_preparados(c.servicios.ruta_base(), solo_activos));
  });
}

RespuestaApi api_crear_preparado(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // Looks at presence alone. A null unit passes here, and crear_preparado refuses it with its
    // own message.
    if (!tiene_clave(cuerpo, "nombre") || !tiene_clave(cuerpo, "unidad_medida"))
      return respuesta_error(ErrorNegocio::Valor("nombre y unidad_medida son obligatorios"));
    return responder_id(preparados::crear_preparado(c.servicios.ruta_base(), campo_del_cuerpo(cuerpo, "nombre"),
                                                    campo_del_cuerpo(cuerpo, "unidad_medida")));
  });
}

RespuestaApi api_actualizar_preparado(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // The id comes from the path, so the same key in the body would supply it twice; this is
    // answered as an internal error and not as a field that is not allowed.
    if (tiene_clave(cuerpo, "id_preparado"))
      return respuesta_error(ErrorNegocio::Interno("TypeError: got multiple values for argument 'id_preparado'"));
    CamposCuerpo campos;
    // A body that is not an object leaves campos empty. Keys and values are moved out, so cuerpo
    // must not be read after the loop.
    if (auto* d = cuerpo.como_dict())
      for (auto& e : *d) campos.emplace_back(std::move(e.clave), std::move(e.valor));
    return actualizar(c, std::move(campos));
  });
}

RespuestaApi api_restaurar_preparado(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) {
    // Restoring is an edit that sets activo to 1, so it has the answer and the errors of an edit:
    // an unknown id gives a 400, where archiving gives a 404.
    CamposCuerpo campos;
    campos.emplace_back("activo", ValorPy::Int(1));
    return actualizar(c, std::move(campos));
  });
}

RespuestaApi api_baja_preparado(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_preparado");
    if (!id) return respuesta_error(id.error());
    if (auto hecho = preparados::dar_de_baja_preparado(c.servicios.ruta_base(), *id); !hecho)
      return respuesta_error(hecho.error());
    return RespuestaApi::json(
        200, ValorRespuesta::dict({{"id", ValorRespuesta::entero(*id)}, {"activo", ValorRespuesta::entero(0)}}));
  });
}

RespuestaApi api_archivar_preparado(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_preparado");
    if (!id) return respuesta_error(id.error());
    // An empty result means that there was no such item, and it becomes a 404 with this text; an
    // error takes its own path.
    return responder_opcional(preparados::archivar_o_borrar_preparado(c.servicios.ruta_base(), *id),
                          "Ese preparado no existe");
  });
}

RespuestaApi api_costo_preparado(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    // The permission is settled before the id is read, so a manager without it gets the 403
    // whatever the id. There are two layers to open: failing to read the permission ends the
    // request with that error, and only then does the flag count.
    auto oculta = gerencia_oculta_costos(c.servicios, c.identidad);
    if (!oculta) return respuesta_error(oculta.error());
    if (*oculta) return armar_error_json(403, "Gerencia no tiene el permiso 'Puede ver costos'");
    auto id = id_de_ruta(c.peticion, "id_preparado");
    if (!id) return respuesta_error(id.error());
    return responder(preparados::costo_preparado(c.servicios.ruta_base(), *id));
  });
}

}  // namespace nucleo::rutas
