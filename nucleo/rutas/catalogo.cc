/*
 * Turns HTTP requests about products, categories, channels, stations, tags and suppliers into
 * calls on the productos, catalogo, canales, patrones and interpretar modules, and their results
 * into JSON answers. Each handler hands en_marco the roles it admits and a lambda that does the
 * work on a Pedido. A lambda that needs the body reads it first, then takes ids from the route,
 * makes the call and wraps the outcome. Most value rules belong to the called modules; what is
 * settled here is how an absent field differs from a null one, how an id is read and which status
 * answers. The handlers share no mutable state.
 */
#include "nucleo/rutas/catalogo.h"

#include "nucleo/canales.h"
#include "nucleo/catalogo.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/interpretar.h"
#include "nucleo/patrones.h"
#include "nucleo/productos.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/rutas.h"
#include "puro/pyrepr.h"

namespace nucleo::rutas {
namespace {

using puro::ValorPy;

// Both product reactivations: the update with activo 1, no body read.
RespuestaApi reactivar(Pedido& c) {
  // The id stays inside a ValorPy because its integer may be wider than 64 bits; the range is
  // judged by the function that receives it, not here.
  const ValorPy id = entero_de_ruta(c.peticion, "id_producto");
  // Writing activo through the ordinary update means that its rules apply here too: a product
  // without a recipe is refused with a 400 and stays inactive.
  return responder(productos::actualizar_producto(c.servicios.ruta_base(), *id.como_int(),
                                                  {{"activo", ValorPy::Int(1)}}));
}

}  // namespace

RespuestaApi api_listar_productos(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia,
                  [](Pedido& c) { return responder(productos::listar_productos(c.servicios.ruta_base())); });
}

// Creates a product from the body. The checks made here are the two required keys and that the
// price is a finite number; everything else is judged in crear_producto. So a price of 1.5 passes
// this handler and is refused there, after se_prepara and vendido_por have been looked at.
RespuestaApi api_crear_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // This tests for the keys, not their values: a null nombre_plato gets past it and fails later,
    // with a 500 rather than this 400.
    if (!tiene_clave(cuerpo, "nombre_plato") || !tiene_clave(cuerpo, "precio_venta"))
      return respuesta_error(ErrorNegocio::Valor("nombre_plato y precio_venta son obligatorios"));
    productos::CamposNuevos campos;
    // Just the tax fields that the body names are collected, so crear_producto can tell an omitted
    // field, which takes its default, from one sent with a value.
    campos.fiscales = campos_presentes(cuerpo, {"gravado", "iva_porcentaje", "codigo_interno", "unidad_medida_set"});
    // A number sent as text is refused here: "5000" in quotes gives a 400, while 5000.0 goes
    // through and ends up stored as 5000.
    auto precio = entrada::a_numero_finito(campo_del_cuerpo(cuerpo, "precio_venta"), "El precio de venta");
    // The failure carries plain text, so it is wrapped as a Valor error, which is what makes the
    // answer a 400.
    if (!precio) return respuesta_error(ErrorNegocio::Valor(std::move(precio).error()));
    campos.precio = *precio;
    // From here campo_del_cuerpo gives null for a missing key, so for these four fields leaving
    // one out and sending null amount to the same thing.
    campos.nombre_plato = campo_del_cuerpo(cuerpo, "nombre_plato");
    campos.id_categoria = campo_del_cuerpo(cuerpo, "id_categoria");
    campos.descripcion = campo_del_cuerpo(cuerpo, "descripcion");
    campos.se_prepara = campo_del_cuerpo(cuerpo, "se_prepara");
    // The sale unit does need the difference: an absent key means "unidad", but an explicit null
    // is kept as null and crear_producto refuses it. The pair found holds the key first and the
    // value second.
    if (auto vendido = tomar_campo_presente(cuerpo, "vendido_por")) campos.vendido_por = std::move(vendido->second);
    else campos.vendido_por = puro::pyrepr::texto_a_valor("unidad");
    // responder_id answers 201 with an object that holds just the new id, such as id 1 for the
    // first product.
    return responder_id(productos::crear_producto(c.servicios.ruta_base(), campos));
  });
}

// Edits a product with whatever fields the body names. Nothing is filtered here:
// actualizar_producto gets every key, refuses the ones it does not allow by name, and answers an
// empty set with "Nada para actualizar".
RespuestaApi api_editar_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    // Not const, because the entries are moved out of it below.
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // The route already supplies id_producto, so a body that names it too would give the same
    // argument twice. It is answered as an internal error, a 500, and not as a 400.
    if (tiene_clave(cuerpo, "id_producto"))
      return respuesta_error(ErrorNegocio::Interno("TypeError: got multiple values for argument 'id_producto'"));
    CamposCuerpo campos;
    // The keys and values are moved, so cuerpo must not be read after this loop. The order of the
    // body is kept.
    if (auto* d = cuerpo.como_dict())
      for (auto& e : *d) campos.emplace_back(std::move(e.clave), std::move(e.valor));
    const ValorPy id = entero_de_ruta(c.peticion, "id_producto");
    return responder(productos::actualizar_producto(c.servicios.ruta_base(), *id.como_int(), std::move(campos)));
  });
}

RespuestaApi api_archivar_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    // id_de_ruta checks the range at once and can fail, unlike entero_de_ruta:
    // 9223372036854775808, one past the largest signed 64-bit integer, is answered with a 400
    // before retirar_producto is called.
    auto id = id_de_ruta(c.peticion, "id_producto");
    if (!id) return respuesta_error(id.error());
    // Three outcomes meet here: an error keeps its own answer, an empty result becomes a 404 with
    // this text, and a value becomes a 200. The value tells whether the product was archived or
    // deleted.
    return responder_opcional(productos::retirar_producto(c.servicios.ruta_base(), *id), "Ese producto no existe");
  });
}

// Shares its work with the next handler; the two differ in the roles admitted.
RespuestaApi api_restaurar_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, reactivar);
}

// Open to cajero but not to gerencia, the reverse of the restore above.
RespuestaApi api_reactivar_producto_agotado(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, {"cajero", "admin"}, reactivar);
}

// Sets whether a product shows on the menu, apart from whether it is active. A missing visible
// reads as null and is refused with a 400, so an empty body never changes the flag.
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
    // Both values go on unchecked: ordenar_productos converts them, so an id_categoria sent as the
    // text "1" still works.
    return responder(productos::ordenar_productos(c.servicios.ruta_base(), campo_del_cuerpo(cuerpo, "id_categoria"),
                                                  campo_del_cuerpo(cuerpo, "ids")));
  });
}

RespuestaApi api_listar_unidades_set(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    // The result is a set of rows that must be turned into a list value before it can be written
    // as JSON, so the error branch is spelled out here instead of being left to responder.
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
    // An absent name is replaced by a text while a null one stays null; both are answered with the
    // same 400. A missing id_padre reads as null and makes a top-level category.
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

// The list for daily use: it asks for active channels alone. The admin list below also shows the
// inactive ones and adds suggested names.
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
    // The name is validated before crear_canal is reached, and what is stored is the returned
    // text, trimmed and with inner runs of spaces reduced to one, not the text that was sent.
    auto nombre = canales::validar_nombre_canal(campo_del_cuerpo(cuerpo, "nombre"));
    if (!nombre) return respuesta_error(nombre.error());
    return responder(canales::crear_canal(c.servicios.ruta_base(), *nombre), 201);
  });
}

RespuestaApi api_admin_editar_canal(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // The id travels as a whole ValorPy, so the range error can quote the number received. Absent
    // and null fields both mean "leave as it is"; when neither field has a value the answer is
    // "Nada para cambiar".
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
    // Here a_entero is given the label "El producto", so its message names the product and quotes
    // the id, where id_de_ruta would give a general text. Leading zeros do no harm: 0001 reads as
    // 1.
    auto id = a_entero(entero_de_ruta(c.peticion, "id_producto"), "El producto");
    if (!id) return armar_error_json(400, std::move(id).error());
    return responder(canales::precios_de_producto(c.servicios.ruta_base(), *id));
  });
}

// Sets or clears the price of one product in one channel. Null is a meaningful value here, the
// return to the normal price, so the key has to be present; otherwise a forgotten field would
// silently clear a price.
RespuestaApi api_admin_fijar_precio_canal(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    auto precio = tomar_campo_presente(cuerpo, "precio");
    if (!precio) return armar_error_json(400, "Falta el precio (o null para usar el normal)");
    return responder(canales::fijar_precio_canal(c.servicios.ruta_base(), entero_de_ruta(c.peticion, "id_producto"),
                                                 entero_de_ruta(c.peticion, "id_canal"), precio->second));
  });
}

namespace {

// A body field read as nombre_interno is: the empty text when absent, the
// value (null included) when present.
ValorPy campo_o_vacio(const ValorPy& cuerpo, std::string_view nombre) {
  auto campo = tomar_campo_presente(cuerpo, nombre);
  // The found value is moved out of the local optional; a null is returned as null, which leaves
  // the called function to accept or refuse it.
  return campo ? std::move(campo->second) : puro::pyrepr::texto_a_valor("");
}

// Views the body as a dict without copying it. The reference points into cuerpo, so it is valid
// only as long as the caller keeps that value alive: pass a named local, never a temporary.
const puro::DictPy& dict_de(const ValorPy& cuerpo) {
  // Built once, on first use, and constant, so concurrent requests can share it.
  static const puro::DictPy vacio;
  const puro::DictPy* d = cuerpo.como_dict();
  return d ? *d : vacio;
}

}  // namespace

RespuestaApi api_listar_estaciones(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) {
    return responder(catalogo::listar_estaciones(c.servicios.ruta_base(), catalogo::FiltroEstaciones::Todas));
  });
}

RespuestaApi api_crear_estacion(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    return responder_id(catalogo::crear_estacion(c.servicios.ruta_base(), campo_o_vacio(cuerpo, "nombre_interno")));
  });
}

RespuestaApi api_renombrar_estacion(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const ValorPy nombre = campo_o_vacio(cuerpo, "nombre_interno");
    const ValorPy id = entero_de_ruta(c.peticion, "id_estacion");
    return responder(catalogo::renombrar_estacion(c.servicios.ruta_base(), *id.como_int(), nombre));
  });
}

RespuestaApi api_configurar_impresora_estacion(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const ValorPy id = entero_de_ruta(c.peticion, "id_estacion");
    // The whole body goes on as a dict, so which keys count as printer settings is decided in
    // configurar_impresora_estacion.
    return responder(catalogo::configurar_impresora_estacion(c.servicios.ruta_base(), *id.como_int(), dict_de(cuerpo)));
  });
}

RespuestaApi api_asignar_estacion(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // On success the result is a number, which is put under "asignados" below instead of being
    // sent bare.
    auto n = catalogo::asignar_estacion(c.servicios.ruta_base(), campo_del_cuerpo(cuerpo, "ids"),
                                        campo_del_cuerpo(cuerpo, "id_estacion"));
    if (!n) return respuesta_error(n.error());
    return RespuestaApi::json(200, ValorRespuesta::dict({{"asignados", ValorRespuesta::entero(*n)}}));
  });
}

RespuestaApi api_archivar_estacion(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_estacion");
    if (!id) return respuesta_error(id.error());
    return responder_opcional(catalogo::retirar_estacion(c.servicios.ruta_base(), *id), "Esa estación no existe");
  });
}

// Stations and suppliers have a restore function of their own, with a 404 for an unknown id.
// Products and tags are restored through their update with activo 1, whose errors are passed on as
// they come.
RespuestaApi api_restaurar_estacion(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_estacion");
    if (!id) return respuesta_error(id.error());
    return responder_opcional(catalogo::restaurar_estacion(c.servicios.ruta_base(), *id), "Esa estación no existe");
  });
}

RespuestaApi api_sugerir_estaciones(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin,
                  [](Pedido& c) { return responder(patrones::sugerir_estaciones(c.servicios.ruta_base())); });
}

RespuestaApi api_listar_etiquetas(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia,
                  [](Pedido& c) { return responder(catalogo::listar_etiquetas(c.servicios.ruta_base())); });
}

RespuestaApi api_crear_etiqueta(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // Answers 201 with what crear_etiqueta returns, not with the bare id that responder_id would
    // send.
    return responder(catalogo::crear_etiqueta(c.servicios.ruta_base(), campo_del_cuerpo(cuerpo, "label"),
                                              campo_del_cuerpo(cuerpo, "icono"), campo_del_cuerpo(cuerpo, "color")),
                     201);
  });
}

RespuestaApi api_actualizar_etiqueta(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // The same guard as in api_editar_producto: the route owns the id, and a second one in the
    // body ends in an internal error. The loop after it empties cuerpo in the same way.
    if (tiene_clave(cuerpo, "id_etiqueta"))
      return respuesta_error(ErrorNegocio::Interno("TypeError: got multiple values for argument 'id_etiqueta'"));
    CamposCuerpo campos;
    if (auto* d = cuerpo.como_dict())
      for (auto& e : *d) campos.emplace_back(std::move(e.clave), std::move(e.valor));
    const ValorPy id = entero_de_ruta(c.peticion, "id_etiqueta");
    return responder(catalogo::actualizar_etiqueta(c.servicios.ruta_base(), *id.como_int(), std::move(campos)));
  });
}

RespuestaApi api_archivar_etiqueta(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_etiqueta");
    if (!id) return respuesta_error(id.error());
    return responder_opcional(catalogo::retirar_etiqueta(c.servicios.ruta_base(), *id), "Esa etiqueta no existe");
  });
}

RespuestaApi api_restaurar_etiqueta(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy id = entero_de_ruta(c.peticion, "id_etiqueta");
    return responder(catalogo::actualizar_etiqueta(c.servicios.ruta_base(), *id.como_int(),
                                                   {{"activo", ValorPy::Int(1)}}));
  });
}

RespuestaApi api_etiquetas_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_producto");
    if (!id) return respuesta_error(id.error());
    return responder(catalogo::etiquetas_de_producto(c.servicios.ruta_base(), *id));
  });
}

RespuestaApi api_fijar_etiquetas(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const ValorPy id = entero_de_ruta(c.peticion, "id_producto");
    return responder(
        catalogo::fijar_etiquetas_producto(c.servicios.ruta_base(), *id.como_int(), campo_del_cuerpo(cuerpo, "ids")));
  });
}

RespuestaApi api_sugeridos_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_producto");
    if (!id) return respuesta_error(id.error());
    return responder(catalogo::listar_sugeridos(c.servicios.ruta_base(), *id));
  });
}

RespuestaApi api_fijar_sugeridos(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const ValorPy id = entero_de_ruta(c.peticion, "id_producto");
    return responder(catalogo::fijar_sugeridos(c.servicios.ruta_base(), *id.como_int(), campo_del_cuerpo(cuerpo, "ids")));
  });
}

namespace {

// One text for the update, archive and restore handlers, so that a missing supplier reads the same
// in all three.
constexpr std::string_view kSinProveedor = "Ese proveedor no existe";

// Keeps three cases apart: nullopt for an absent key, a null ValorPy for an explicit null, and
// otherwise the value. campo_del_cuerpo merges the first two, and campo_o_vacio replaces the first
// with a text.
std::optional<ValorPy> campo_opcional(const ValorPy& cuerpo, std::string_view nombre) {
  auto campo = tomar_campo_presente(cuerpo, nombre);
  if (!campo) return std::nullopt;
  return std::move(campo->second);
}

// Both keep-mark routes: the id first, then the kind and the write.
RespuestaApi mantener(Pedido& c, bool marcar) {
  const ValorPy cuerpo = LEER_CUERPO(c.peticion);
  // The id comes from the body here, not from the route. It is converted before tipo is read, so
  // when both are wrong the answer is about the id.
  auto id = a_entero(campo_del_cuerpo(cuerpo, "id"), "La entidad");
  if (!id) return respuesta_error(ErrorNegocio::Valor(std::move(id).error()));
  auto hecho = catalogo::marcar_mantener(c.servicios.ruta_base(), campo_o_vacio(cuerpo, "tipo"), *id, marcar);
  if (!hecho) return respuesta_error(hecho.error());
  // Marking answers 201 and unmarking 200, with the same body.
  return RespuestaApi::json(marcar ? 201 : 200, ValorRespuesta::dict({{"ok", ValorRespuesta::booleano(true)}}));
}

}  // namespace

RespuestaApi api_listar_proveedores(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia,
                  [](Pedido& c) { return responder(catalogo::listar_proveedores(c.servicios.ruta_base())); });
}

RespuestaApi api_crear_proveedor(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    return responder_id(catalogo::crear_proveedor(c.servicios.ruta_base(), campo_opcional(cuerpo, "nombre"),
                                                  campo_opcional(cuerpo, "telefono"),
                                                  campo_opcional(cuerpo, "contacto")));
  });
}

RespuestaApi api_actualizar_proveedor(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    puro::DictPy presentes;
    // Keys other than these three are dropped without an error, unlike in the product and tag
    // edits, where every key is passed on. The loop may move from the pairs because the temporary
    // list lives until the loop ends and nobody else holds it.
    for (auto& [k, v] : campos_presentes(cuerpo, {"nombre", "telefono", "contacto"}))
      presentes.push_back({std::move(k), std::move(v)});
    const ValorPy id = entero_de_ruta(c.peticion, "id_proveedor");
    return responder_opcional(
        catalogo::actualizar_proveedor(c.servicios.ruta_base(), *id.como_int(), ValorPy::Dict(std::move(presentes))),
        kSinProveedor);
  });
}

RespuestaApi api_archivar_proveedor(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_proveedor");
    if (!id) return respuesta_error(id.error());
    return responder_opcional(catalogo::retirar_proveedor(c.servicios.ruta_base(), *id), kSinProveedor);
  });
}

RespuestaApi api_restaurar_proveedor(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_proveedor");
    if (!id) return respuesta_error(id.error());
    return responder_opcional(catalogo::restaurar_proveedor(c.servicios.ruta_base(), *id), kSinProveedor);
  });
}

RespuestaApi api_interpretar_menu(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    return responder(interpretar::interpretar_menu(c.servicios.ruta_base(), campo_o_vacio(cuerpo, "texto")));
  });
}

RespuestaApi api_interpretar_compra(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // The clock is passed in as an argument, so the interpretation takes the current time from its
    // caller; this route gives it the system clock.
    return responder(interpretar::interpretar_compra(c.servicios.ruta_base(), campo_o_vacio(cuerpo, "texto"),
                                                     puro::tiempo::reloj_sistema()));
  });
}

// Lists the archived records of one kind, which is named by the request parameter tipo and not by
// the body.
RespuestaApi api_listar_archivados(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    std::string tipo;
    // The first parameter named tipo wins: with tipo=a followed by tipo=b the kind is a. Without
    // one, tipo stays empty and is looked up like any other text.
    for (const auto& [nombre, v] : c.peticion.parametros)
      if (nombre == "tipo") {
        tipo = v;
        break;
      }
    // A null pointer means that no table is registered for that kind. It has to be checked before
    // the dereference below, and the 404 repeats the kind asked for.
    const catalogo::Archivable* a = catalogo::tabla_de_archivables(tipo);
    if (!a) return armar_error_json(404, "Tipo desconocido: " + tipo);
    return responder(catalogo::listar_archivados(c.servicios.ruta_base(), *a));
  });
}

RespuestaApi api_marcar_mantener(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) { return mantener(c, true); });
}

RespuestaApi api_desmarcar_mantener(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) { return mantener(c, false); });
}

}  // namespace nucleo::rutas
