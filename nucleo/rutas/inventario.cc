#include "nucleo/rutas/inventario.h"

#include <utility>

#include "nucleo/ingredientes/alta.h"
#include "nucleo/ingredientes/edicion.h"
#include "nucleo/ingredientes/listado.h"
#include "nucleo/ingredientes/resolucion.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/inventario/manual.h"
#include "nucleo/productos/reventa.h"
#include "puro/pytexto.h"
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

RespuestaApi api_resolver_ingrediente(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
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
    return RespuestaApi::json(200, std::move(*r));
  });
}

RespuestaApi api_crear_producto_de_reventa(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    if (!tiene_clave(cuerpo, "nombre") || !tiene_clave(cuerpo, "precio_venta") || !tiene_clave(cuerpo, "costo"))
      return armar_error_json(400, "nombre, precio_venta y costo son obligatorios");
    auto valor = [](auto r) -> puro::Resultado<std::decay_t<decltype(*r)>, ErrorNegocio> {
      if (!r) return puro::falla(ErrorNegocio::Valor(std::move(r).error()));
      return std::move(*r);
    };
    auto precio = valor(entrada::a_numero_finito(campo_del_cuerpo(cuerpo, "precio_venta"), "El precio de venta"));
    if (!precio) return respuesta_error(precio.error());
    const ValorPy cantidad = campo_o(cuerpo, "cantidad", ValorPy::Int(0));
    std::optional<int64_t> id_ingrediente;
    if (const ValorPy v = campo_del_cuerpo(cuerpo, "id_ingrediente"); !v.es(ValorPy::Tipo::None)) {
      auto id = valor(a_entero(v, "El ingrediente"));
      if (!id) return respuesta_error(id.error());
      id_ingrediente = *id;
    }
    bool crear_igual = false;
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
    const std::string* nombre = clase.como_str();
    const bool entrada = nombre && *nombre == "entrada";
    if (!entrada && !(nombre && *nombre == "merma"))
      return armar_error_json(400, "La clase del movimiento tiene que ser 'entrada' o 'merma'");
    auto id = a_entero(campo_del_cuerpo(cuerpo, "id_ingrediente"), "El ingrediente");
    if (!id) return armar_error_json(400, std::move(id).error());
    const std::string nota(puro::pytexto::prefijo_caracteres(texto_o_vacio(campo_del_cuerpo(cuerpo, "nota")), 200));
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
    return responder(reportes_inventario::propuesta_reposicion(c.servicios.ruta_base(), puro::tiempo::reloj_sistema()));
  });
}

}  // namespace nucleo::rutas
