#include "nucleo/rutas/catalogo.h"

#include "nucleo/canales.h"
#include "nucleo/catalogo.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/productos.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/rutas.h"
#include "puro/pyrepr.h"

namespace nucleo::rutas {
namespace {

using puro::ValorPy;

const RolesPermitidos kAdmin = {"admin"};
const RolesPermitidos kAdminGerencia = {"admin", "gerencia"};

// The frame's body as a dict, or the handler's early answer.
#define LEER_CUERPO(p)                                      \
  __extension__({                                           \
    auto leido_ = leer_cuerpo(p);                           \
    if (!leido_) return std::move(leido_).error();          \
    std::move(leido_).valor();                              \
  })

template <class T>
RespuestaApi responder_opcional(puro::Resultado<std::optional<T>, ErrorNegocio> r, std::string_view no_existe) {
  if (!r) return respuesta_error(r.error());
  if (!*r) return armar_error_json(404, std::string(no_existe));
  return RespuestaApi::json(200, std::move(**r));
}

RespuestaApi responder_id(puro::Resultado<int64_t, ErrorNegocio> r) {
  if (!r) return respuesta_error(r.error());
  return RespuestaApi::json(201, ValorRespuesta::dict({{"id", ValorRespuesta::entero(*r)}}));
}

// Both product reactivations: the update with activo 1, no body read.
RespuestaApi reactivar(Pedido& c) {
  const ValorPy id = entero_de_ruta(c.peticion, "id_producto");
  return responder(productos::actualizar_producto(c.servicios.ruta_base(), *id.como_int(),
                                                  {{"activo", ValorPy::Int(1)}}));
}

}  // namespace

RespuestaApi api_listar_productos(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia,
                  [](Pedido& c) { return responder(productos::listar_productos(c.servicios.ruta_base())); });
}

RespuestaApi api_crear_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    if (!tiene_clave(cuerpo, "nombre_plato") || !tiene_clave(cuerpo, "precio_venta"))
      return respuesta_error(ErrorNegocio::Valor("nombre_plato y precio_venta son obligatorios"));
    productos::CamposNuevos campos;
    campos.fiscales = campos_presentes(cuerpo, {"gravado", "iva_porcentaje", "codigo_interno", "unidad_medida_set"});
    auto precio = entrada::a_numero_finito(campo_del_cuerpo(cuerpo, "precio_venta"), "El precio de venta");
    if (!precio) return respuesta_error(ErrorNegocio::Valor(std::move(precio).error()));
    campos.precio = *precio;
    campos.nombre_plato = campo_del_cuerpo(cuerpo, "nombre_plato");
    campos.id_categoria = campo_del_cuerpo(cuerpo, "id_categoria");
    campos.descripcion = campo_del_cuerpo(cuerpo, "descripcion");
    campos.se_prepara = campo_del_cuerpo(cuerpo, "se_prepara");
    if (auto vendido = tomar_campo_presente(cuerpo, "vendido_por")) campos.vendido_por = std::move(vendido->second);
    else campos.vendido_por = puro::pyrepr::texto_a_valor("unidad");
    return responder_id(productos::crear_producto(c.servicios.ruta_base(), campos));
  });
}

RespuestaApi api_editar_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    if (tiene_clave(cuerpo, "id_producto"))
      return respuesta_error(ErrorNegocio::Interno("TypeError: got multiple values for argument 'id_producto'"));
    CamposCuerpo campos;
    if (auto* d = cuerpo.como_dict())
      for (auto& e : *d) campos.emplace_back(std::move(e.clave), std::move(e.valor));
    const ValorPy id = entero_de_ruta(c.peticion, "id_producto");
    return responder(productos::actualizar_producto(c.servicios.ruta_base(), *id.como_int(), std::move(campos)));
  });
}

RespuestaApi api_archivar_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_producto");
    if (!id) return respuesta_error(id.error());
    return responder_opcional(productos::retirar_producto(c.servicios.ruta_base(), *id), "Ese producto no existe");
  });
}

RespuestaApi api_restaurar_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, reactivar);
}

RespuestaApi api_reactivar_producto_agotado(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, {"cajero", "admin"}, reactivar);
}

RespuestaApi api_visible_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const ValorPy id = entero_de_ruta(c.peticion, "id_producto");
    return responder_opcional(productos::cambiar_visible_menu(c.servicios.ruta_base(), *id.como_int(),
                                                              campo_del_cuerpo(cuerpo, "visible")),
                              "Ese producto no existe");
  });
}

RespuestaApi api_fijar_orden_productos(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    return responder(productos::ordenar_productos(c.servicios.ruta_base(), campo_del_cuerpo(cuerpo, "id_categoria"),
                                                  campo_del_cuerpo(cuerpo, "ids")));
  });
}

RespuestaApi api_listar_unidades_set(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    auto filas = productos::listar_unidades_set(c.servicios.ruta_base());
    if (!filas) return respuesta_error(filas.error());
    return RespuestaApi::json(200, py::filas_a_lista(std::move(filas).valor()));
  });
}

RespuestaApi api_listar_categorias_productos(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia,
                  [](Pedido& c) { return responder(catalogo::listar_categorias(c.servicios.ruta_base())); });
}

RespuestaApi api_crear_categoria_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    auto nombre = tomar_campo_presente(cuerpo, "nombre");
    return responder_id(catalogo::crear_categoria(c.servicios.ruta_base(),
                                                  nombre ? nombre->second : puro::pyrepr::texto_a_valor(""),
                                                  campo_del_cuerpo(cuerpo, "id_padre")));
  });
}

RespuestaApi api_fijar_orden_categorias(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    return responder(catalogo::ordenar_categorias(c.servicios.ruta_base(), campo_del_cuerpo(cuerpo, "ids")));
  });
}

RespuestaApi api_canales(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, {"mozo", "cajero", "admin"}, [](Pedido& c) {
    return responder(canales::listar_canales(c.servicios.ruta_base(), canales::FiltroCanales::Activos));
  });
}

RespuestaApi api_admin_canales(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin,
                  [](Pedido& c) { return responder(canales::listar_canales_admin(c.servicios.ruta_base())); });
}

RespuestaApi api_admin_crear_canal(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    auto nombre = canales::validar_nombre_canal(campo_del_cuerpo(cuerpo, "nombre"));
    if (!nombre) return respuesta_error(nombre.error());
    return responder(canales::crear_canal(c.servicios.ruta_base(), *nombre), 201);
  });
}

RespuestaApi api_admin_editar_canal(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    return responder(canales::editar_canal(c.servicios.ruta_base(), entero_de_ruta(c.peticion, "id_canal"),
                                           campo_del_cuerpo(cuerpo, "nombre"), campo_del_cuerpo(cuerpo, "activo")));
  });
}

RespuestaApi api_admin_ordenar_canales(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    return responder(canales::ordenar_canales(c.servicios.ruta_base(), campo_del_cuerpo(cuerpo, "ids")));
  });
}

RespuestaApi api_admin_precios_canal(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    auto id = a_entero(entero_de_ruta(c.peticion, "id_producto"), "El producto");
    if (!id) return armar_error_json(400, std::move(id).error());
    return responder(canales::precios_de_producto(c.servicios.ruta_base(), *id));
  });
}

RespuestaApi api_admin_fijar_precio_canal(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    auto precio = tomar_campo_presente(cuerpo, "precio");
    if (!precio) return armar_error_json(400, "Falta el precio (o null para usar el normal)");
    return responder(canales::fijar_precio_canal(c.servicios.ruta_base(), entero_de_ruta(c.peticion, "id_producto"),
                                                 entero_de_ruta(c.peticion, "id_canal"), precio->second));
  });
}

}  // namespace nucleo::rutas
