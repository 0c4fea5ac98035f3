/*
 * Turns requests on ingredients, purchases, resale products and stock into calls on the domain
 * functions, and their results into JSON replies. Every handler hands en_marco the role set it
 * accepts and a lambda with the work, so the lambda runs behind the role check. Inside, the path
 * goes from body, query or route id to plain values, then to one domain call on the database at
 * ruta_base(), and a failed result ends the request through its error. Replies that list stored
 * costs pass through quitar_costos with the answer of gerencia_oculta_costos. The handlers keep no
 * state between requests.
 */
#include "nucleo/rutas/inventario.h"

#include <utility>

#include "nucleo/compras/registro.h"
#include "nucleo/ingredientes/alta.h"
#include "nucleo/ingredientes/edicion.h"
#include "nucleo/ingredientes/listado.h"
#include "nucleo/ingredientes/resolucion.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/inventario/manual.h"
#include "nucleo/productos/reventa.h"
#include "nucleo/py.h"
#include "nucleo/py/respuesta.h"
#include "puro/pytexto.h"
#include "nucleo/reportes_inventario/reposicion.h"
#include "nucleo/reportes_inventario/stock.h"
#include "nucleo/rutas.h"

namespace nucleo::rutas {

namespace {

using puro::ValorPy;

// The field when the body has it (null included), else `defecto`.
ValorPy campo_o(const ValorPy& cuerpo, std::string_view nombre, ValorPy defecto) {
  // A field sent as null comes back as null and not as `defecto`, so the domain call can tell it
  // from a missing one: a missing "precio_unitario" becomes 0, while a null one is refused as a
  // missing price.
  auto presente = tomar_campo_presente(cuerpo, nombre);
  return presente ? std::move(presente->second) : std::move(defecto);
}

}  // namespace

RespuestaApi api_listar_ingredientes(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    // Asked before the list is built: when the setting cannot be read the request ends with that
    // error, so the costs do not go out while it is unknown.
    auto ocultar = gerencia_oculta_costos(c.servicios, c.identidad);
    if (!ocultar) return respuesta_error(ocultar.error());
    auto lista = ingredientes::listar_ingredientes(c.servicios.ruta_base());
    if (!lista) return respuesta_error(lista.error());
    // Only the "costo_promedio" key is at stake here; with *ocultar false the list goes out with
    // it.
    return RespuestaApi::json(200, quitar_costos(*ocultar, std::move(*lista), {"costo_promedio"}));
  });
}

// Creates an ingredient, with an optional initial stock. The values go on as the body gave them,
// and alta_ingrediente does the checking of name, unit, quantity and price.
RespuestaApi api_crear_ingrediente(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // Free of charge needs the JSON value true: como_bool() gives null for any other type, so 1 or
    // "true" counts as not free.
    const ValorPy sin_cargo = campo_del_cuerpo(cuerpo, "sin_cargo");
    // Without "cantidad" and "precio_unitario" both are 0, which creates the ingredient with no
    // initial stock. A quantity of "5" with the price left out is refused unless sin_cargo is
    // true, because the price is then 0.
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
    // Not const, unlike in the other handlers, because its keys and values are moved out into
    // `campos` below.
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    CamposCuerpo campos;
    // All keys are passed on, unknown ones too, so that actualizar_ingrediente can refuse them by
    // name; filtering here would silently drop a field the client meant to change.
    if (auto* d = cuerpo.como_dict())
      for (auto& e : *d) campos.emplace_back(std::move(e.clave), std::move(e.valor));
    // Unlike id_de_ruta, this gives no error to test, so the handler itself does not settle
    // whether the id is in range.
    const ValorPy id = entero_de_ruta(c.peticion, "id_ingrediente");
    // An empty result means no such ingredient and becomes a 404 with this text; a failed one
    // keeps its own error.
    return responder_opcional(
        ingredientes::actualizar_ingrediente(c.servicios.ruta_base(), *id.como_int(), std::move(campos)),
        "Ese ingrediente no existe");
  });
}

// A body without "nombre" is treated as an empty name, which the domain call refuses with its own
// message. Success answers with the id of the new category.
RespuestaApi api_crear_categoria_ingrediente(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    return responder_id(ingredientes::crear_categoria_ingrediente(c.servicios.ruta_base(),
                                                                  campo_o(cuerpo, "nombre", ValorPy::Str(""))));
  });
}

// Looks up which ingredient a typed name refers to. The name is required, the unit may be empty
// and is passed on that way.
RespuestaApi api_resolver_ingrediente(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    // Copied into an own string within this statement, since the value_or result is a temporary
    // that ends with it. A name of blanks only becomes empty and is refused like a missing one.
    const std::string nombre(puro::pytexto::strip(leer_parametro_consulta(c.peticion, "nombre").value_or("")));
    if (nombre.empty()) return armar_error_json(400, "Falta el nombre a resolver");
    const std::string unidad(puro::pytexto::strip(leer_parametro_consulta(c.peticion, "unidad").value_or("")));
    auto ocultar = gerencia_oculta_costos(c.servicios, c.identidad);
    if (!ocultar) return respuesta_error(ocultar.error());
    auto r = ingredientes::resolver_ingrediente(c.servicios.ruta_base(), nombre, unidad);
    if (!r) return respuesta_error(r.error());
    // The candidates carry costs as the ingredient list does, and hide them
    // from gerencia as it does.
    if (*ocultar)
      if (auto* d = r->si_dict())
        for (EntradaRespuesta& e : *d)
          if (e.clave == "candidatos") e.valor = quitar_costos(true, std::move(e.valor), {"costo_promedio"});
    // Moved out last, once the candidates inside it have been rewritten in place.
    return RespuestaApi::json(200, std::move(*r));
  });
}

// The domain call chooses between the two outcomes: an ingredient used in a recipe is archived,
// one without such ties is deleted, and the reply says which. An id beyond 64 bits is refused
// before the database is touched.
RespuestaApi api_archivar_ingrediente(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_ingrediente");
    if (!id) return respuesta_error(id.error());
    return responder_opcional(ingredientes::archivar_o_borrar_ingrediente(c.servicios.ruta_base(), *id),
                              "Ese ingrediente no existe");
  });
}

// Brings back an archived ingredient. One that was deleted has no row left and gives the same 404
// as an id that never existed.
RespuestaApi api_restaurar_ingrediente(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_ingrediente");
    if (!id) return respuesta_error(id.error());
    return responder_opcional(ingredientes::restaurar_ingrediente(c.servicios.ruta_base(), *id),
                              "Ese ingrediente no existe");
  });
}

// These rows hold no costs, so gerencia receives them without asking for the cost setting.
RespuestaApi api_listar_categorias_ingredientes(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    auto filas = ingredientes::listar_categorias_ingredientes(c.servicios.ruta_base());
    if (!filas) return respuesta_error(filas.error());
    return RespuestaApi::json(200, py::filas_a_lista(std::move(*filas)));
  });
}

RespuestaApi api_listar_alias(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    auto filas = ingredientes::listar_alias(c.servicios.ruta_base());
    if (!filas) return respuesta_error(filas.error());
    // Counted before `filas` is moved into the reply, because its size after the move says nothing
    // about the rows sent.
    const auto total = static_cast<int64_t>(filas->size());
    return RespuestaApi::json(200, ValorRespuesta::dict({{"total", ValorRespuesta::entero(total)},
                                                         {"alias", py::filas_a_lista(std::move(*filas))}}));
  });
}

// Three outcomes are kept apart: a failed call gives its error, false means no row had that id and
// gives 404, true confirms the deletion. Deleting the same alias twice therefore answers 200 and
// then 404.
RespuestaApi api_borrar_alias(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_alias");
    if (!id) return respuesta_error(id.error());
    auto borrado = ingredientes::borrar_alias(c.servicios.ruta_base(), *id);
    if (!borrado) return respuesta_error(borrado.error());
    if (!*borrado) return armar_error_json(404, "ese alias no existe");
    return RespuestaApi::json(
        200, ValorRespuesta::dict({{"id", ValorRespuesta::entero(*id)}, {"borrado", ValorRespuesta::booleano(true)}}));
  });
}

RespuestaApi api_listar_compras(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    int64_t limite = 20;
    if (auto texto = leer_parametro_consulta(c.peticion, "limite")) {
      // A "limite" that does not convert ends the request with the conversion error; it does not
      // fall back to 20, which stands only for an absent parameter.
      auto n = py::int_de_valor_i64(ValorPy::Str(std::move(*texto)));
      if (!n) return respuesta_error(n.error());
      limite = *n;
    }
    auto ocultar = gerencia_oculta_costos(c.servicios, c.identidad);
    if (!ocultar) return respuesta_error(ocultar.error());
    auto filas = compras::listar_compras(c.servicios.ruta_base(), limite);
    if (!filas) return respuesta_error(filas.error());
    // In a purchase the figure to hide is "total", not the average cost of the ingredient lists.
    return RespuestaApi::json(200, quitar_costos(*ocultar, py::filas_a_lista(std::move(*filas)), {"total"}));
  });
}

namespace {

// The body's "items" walked as Python walks list(items): an element that
// is no dict, a name that is no text, an id that int() refuses are refused
// in item order, the first one ending the request ("Item {n}").
puro::Resultado<std::vector<compras::ItemCompraNuevo>, ErrorNegocio> items_de_compra(const ValorPy* items) {
  // A missing field, null and an empty list all end here with the same message.
  if (items == nullptr || !py::es_verdadero(*items))
    return puro::falla(ErrorNegocio::Valor("La compra no tiene items"));
  std::vector<ValorPy> elementos = PROBAR(py::elementos_de(*items));
  // Checked before any element is read, so an oversized list costs no work per line. Exactly
  // kLineasPorCompra lines still pass.
  if (elementos.size() > compras::kLineasPorCompra)
    return puro::falla(ErrorNegocio::Valor("La compra tiene demasiadas líneas: como máximo " +
                                           std::to_string(compras::kLineasPorCompra) + "."));
  std::vector<compras::ItemCompraNuevo> r;
  r.reserve(elementos.size());
  for (std::size_t i = 0; i < elementos.size(); ++i) {
    ValorPy& e = elementos[i];
    // Reported as an internal error and not as a refusal with an item number, which is how a
    // Python program fails when it calls get on something that is no dict.
    if (!e.como_dict())
      return puro::falla(ErrorNegocio::Interno(std::string("AttributeError: '") + puro::nombre_tipo(e) +
                                               "' object has no attribute 'get'"));
    // Messages count from 1: the element at index 0 is "Item 1".
    const std::string n = std::to_string(i + 1);
    compras::ItemCompraNuevo item;
    // The name is read before the id because the message for a bad id quotes it.
    item.nombre = PROBAR(py::texto_limpio(py::obtener(e, "nombre")));
    if (item.nombre.empty()) return puro::falla(ErrorNegocio::Valor("Item " + n + ": falta el nombre del ingrediente"));
    const ValorPy* id = py::obtener(e, "id_ingrediente");
    // Absent, null and empty text all mean that the line names no id, and item.id_ingrediente
    // stays unset. Other values, 0 included, are converted.
    if (id && !id->es(ValorPy::Tipo::None) && !(id->como_str() && id->como_str()->empty())) {
      auto leido = py::int_de_valor(*id);
      // An id that is a number but too large keeps its own error; this test must come before the
      // next one, which rewrites every other failure as an invalid id of item n.
      if (!leido && leido.error().clase == ErrorNegocio::Clase::FueraDeRango) return puro::falla(leido.error());
      if (!leido) return puro::falla(ErrorNegocio::Valor("Item " + n + " (" + item.nombre + "): id_ingrediente inválido"));
      item.id_ingrediente = std::move(*leido);
    }
    std::string texto = PROBAR(py::texto_limpio(py::obtener(e, "texto_original")));
    if (!texto.empty()) item.texto_original = std::move(texto);
    // Unit, quantity and price are copied unchecked; they are left for registrar_compra to judge.
    item.unidad = py::obtener_copia(e, "unidad");
    item.cantidad = py::obtener_copia(e, "cantidad");
    item.precio_unitario = py::obtener_copia(e, "precio_unitario");
    item.sin_cargo = valores_iguales(py::obtener_copia(e, "sin_cargo"), ValorPy::Bool(true));
    r.push_back(std::move(item));
  }
  return r;
}

}  // namespace

// Records a purchase. The checks run in a fixed order, which decides the message when several
// fields are wrong: presence of id_proveedor, the items, the supplier's value, the source account.
RespuestaApi api_registrar_compra(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // Looks only for the key. A null supplier passes here and is left to a_entero below, after the
    // items.
    if (!tiene_clave(cuerpo, "id_proveedor")) return armar_error_json(400, "Falta id_proveedor");
    auto items = items_de_compra(py::obtener(cuerpo, "items"));
    if (!items) return respuesta_error(items.error());
    auto proveedor = a_entero(campo_del_cuerpo(cuerpo, "id_proveedor"), "El proveedor");
    if (!proveedor) return armar_error_json(400, std::move(proveedor).error());
    std::optional<int64_t> cuenta;
    // The account is optional, and any false value (null, 0, empty text) means none was chosen.
    // Only a true one has to be a whole number.
    if (const ValorPy v = campo_del_cuerpo(cuerpo, "id_cuenta_origen"); py::es_verdadero(v)) {
      auto id = a_entero(v, "La cuenta de origen");
      if (!id) return armar_error_json(400, std::move(id).error());
      cuenta = *id;
    }
    return responder(compras::registrar_compra(c.servicios.ruta_base(), ValorPy::Int(*proveedor), *items, cuenta,
                                               campo_o(cuerpo, "nota", ValorPy::Str("")),
                                               campo_del_cuerpo(cuerpo, "fecha_compra"), puro::tiempo::reloj_sistema()),
                     201);
  });
}

// Creates a product that is resold as bought. It has two regular endings: 201 with the product, or
// 409 with similar ingredients for the user to choose from, in which case the request can be
// repeated with id_ingrediente or crear_igual.
RespuestaApi api_crear_producto_de_reventa(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    if (!tiene_clave(cuerpo, "nombre") || !tiene_clave(cuerpo, "precio_venta") || !tiene_clave(cuerpo, "costo"))
      return armar_error_json(400, "nombre, precio_venta y costo son obligatorios");
    // Wraps the plain text error of the field readers in ErrorNegocio, so that all refusals here
    // leave through respuesta_error. It takes `r` by value to be able to move the content out.
    auto valor = [](auto r) -> puro::Resultado<std::decay_t<decltype(*r)>, ErrorNegocio> {
      if (!r) return puro::falla(ErrorNegocio::Valor(std::move(r).error()));
      return std::move(*r);
    };
    auto precio = valor(entrada::a_numero_finito(campo_del_cuerpo(cuerpo, "precio_venta"), "El precio de venta"));
    if (!precio) return respuesta_error(precio.error());
    const ValorPy cantidad = campo_o(cuerpo, "cantidad", ValorPy::Int(0));
    std::optional<int64_t> id_ingrediente;
    // Only null or a missing field means no ingredient; a 0 is converted like any other number,
    // unlike the source account of a purchase.
    if (const ValorPy v = campo_del_cuerpo(cuerpo, "id_ingrediente"); !v.es(ValorPy::Tipo::None)) {
      auto id = valor(a_entero(v, "El ingrediente"));
      if (!id) return respuesta_error(id.error());
      id_ingrediente = *id;
    }
    bool crear_igual = false;
    // Absent means false, but a field that is present has to convert, so a null is handed to
    // a_booleano too.
    if (auto v = tomar_campo_presente(cuerpo, "crear_igual")) {
      auto b = valor(entrada::a_booleano(v->second, "crear_igual"));
      if (!b) return respuesta_error(b.error());
      crear_igual = *b;
    }
    const bool sin_cargo = valores_iguales(campo_del_cuerpo(cuerpo, "sin_cargo"), ValorPy::Bool(true));
    ValorPy id_categoria;
    if (const ValorPy v = campo_del_cuerpo(cuerpo, "id_categoria"); !v.es(ValorPy::Tipo::None)) {
      auto id = valor(a_entero(v, "La categoría"));
      if (!id) return respuesta_error(id.error());
      id_categoria = ValorPy::Int(*id);
    }
    auto r = productos::crear_producto_de_reventa(
        c.servicios.ruta_base(), campo_del_cuerpo(cuerpo, "nombre"), *precio, campo_del_cuerpo(cuerpo, "costo"), cantidad,
        id_ingrediente, crear_igual, sin_cargo, id_categoria, campo_del_cuerpo(cuerpo, "descripcion"));
    if (!r) return respuesta_error(r.error());
    // get_if gives null when the variant holds the similar ones, so the code below may take
    // Parecidos without a further test.
    if (auto* creado = std::get_if<ValorRespuesta>(&*r)) return RespuestaApi::json(201, std::move(*creado));
    auto& parecidos = std::get<productos::Parecidos>(*r);
    auto ocultar = gerencia_oculta_costos(c.servicios, c.identidad);
    if (!ocultar) return respuesta_error(ocultar.error());
    return RespuestaApi::json(
        409, ValorRespuesta::dict({{"error", ValorRespuesta::texto(std::move(parecidos.mensaje))},
                                   {"estado", ValorRespuesta::texto("parecido")},
                                   {"candidatos", quitar_costos(*ocultar, std::move(parecidos.candidatos),
                                                                {"costo_promedio"})}}));
  });
}

// Adds or removes stock by hand. The client sends a positive quantity and a class; the sign and
// the stored type come from the class alone.
RespuestaApi api_movimiento_manual(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    if (!tiene_clave(cuerpo, "id_ingrediente") || !tiene_clave(cuerpo, "clase") || !tiene_clave(cuerpo, "cantidad"))
      return armar_error_json(400, "Faltan id_ingrediente, clase o cantidad");
    // The class is a key of a fixed table: exact text, and a list or an
    // object cannot even be looked up.
    const ValorPy clase = campo_del_cuerpo(cuerpo, "clase");
    if (clase.como_lista() || clase.como_dict())
      return respuesta_error(ErrorNegocio::Interno("TypeError: unhashable type"));
    // Null for anything that is not text, so a class of null or 1 falls through to the 400 below.
    // The comparison is exact: "Entrada" is refused.
    const std::string* nombre = clase.como_str();
    const bool entrada = nombre && *nombre == "entrada";
    if (!entrada && !(nombre && *nombre == "merma"))
      return armar_error_json(400, "La clase del movimiento tiene que ser 'entrada' o 'merma'");
    auto id = a_entero(campo_del_cuerpo(cuerpo, "id_ingrediente"), "El ingrediente");
    if (!id) return armar_error_json(400, std::move(id).error());
    // Cut at 200 characters, not bytes, so an accented letter is not split in half.
    const std::string nota(puro::pytexto::prefijo_caracteres(texto_o_vacio(campo_del_cuerpo(cuerpo, "nota")), 200));
    // "entrada" is stored as type "ajuste" with sign 1, "merma" under its own name with sign -1: a
    // merma of 0.25 kg is written as -250000 base units.
    auto hecho = inventario::movimiento_manual(c.servicios.ruta_base(), *id, campo_del_cuerpo(cuerpo, "cantidad"),
                                               entrada ? "ajuste" : "merma", nota, entrada ? 1 : -1);
    if (!hecho) return respuesta_error(hecho.error());
    return RespuestaApi::json(200, ValorRespuesta::dict({{"ok", ValorRespuesta::booleano(true)}}));
  });
}

RespuestaApi api_stock_bajo(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin,
                  [](Pedido& c) { return responder(reportes_inventario::stock_bajo(c.servicios.ruta_base())); });
}

RespuestaApi api_reposicion(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) {
    // The clock is passed in, so the proposal takes its time from the caller.
    return responder(reportes_inventario::propuesta_reposicion(c.servicios.ruta_base(), puro::tiempo::reloj_sistema()));
  });
}

}  // namespace nucleo::rutas
