/*
 * Turns requests about stock counts into calls on conteos and inventario, and their results into
 * JSON answers. Each handler runs its lambda through en_marco with the roles it admits; the lambda
 * refuses missing fields with a 400 and hands ids, values and user on together with the database
 * path. Nothing is kept between requests. Whether a count exists, belongs to the user or is still
 * open is answered by the called functions, not here.
 */
#include "nucleo/rutas/conteos.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/conteos/ajuste.h"
#include "nucleo/conteos/revision.h"
#include "nucleo/conteos/sesiones.h"
#include "nucleo/entrada.h"
#include "nucleo/inventario/manual.h"
#include "nucleo/py.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/rutas.h"
#include "puro/pytexto.h"

namespace nucleo::rutas {

namespace {

using puro::ValorPy;

// Admits the four counting routes only; the tray, detail, review and adjustment use
// kAdminGerencia, and the stock comparison kAdmin.
const RolesPermitidos kQuienesCuentan = {"mozo", "cajero", "admin", "gerencia"};

// Empty when the request carries no identity, and a lambda does run in that case. Only
// api_abrir_conteo refuses it here; the other callers pass the empty value on and the called
// function words the refusal.
std::optional<int64_t> usuario(const Pedido& c) {
  if (!c.identidad) return std::nullopt;
  return conteos::usuario_dado(c.identidad->id_usuario);
}

std::optional<std::string> rol(const Pedido& c) {
  if (!c.identidad) return std::nullopt;
  return c.identidad->rol;
}

// A field missing or null.
bool falta(const ValorPy& v) { return valores_iguales(v, ValorPy::None()); }

}  // namespace

RespuestaApi api_abrir_conteo(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kQuienesCuentan, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const ValorPy nota = campo_del_cuerpo(cuerpo, "nota");
    // A long note is cut, not refused: 300 letters are stored as the first 200. A number is kept
    // as its text, so 5 becomes "5".
    std::string texto(puro::pytexto::prefijo_caracteres(texto_o_vacio(nota), 200));
    const std::optional<int64_t> u = usuario(c);
    if (!u) return armar_error_json(400, "Falta el usuario que cuenta");
    return responder(conteos::abrir_conteo(c.servicios.ruta_base(), u, std::move(texto)), 201);
  });
}

RespuestaApi api_lineas_conteo(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kQuienesCuentan, [](Pedido& c) {
    return responder(
        conteos::planilla_conteo(c.servicios.ruta_base(), entero_de_ruta(c.peticion, "id_sesion"), usuario(c)));
  });
}

RespuestaApi api_registrar_linea_conteo(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kQuienesCuentan, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const ValorPy cantidad = campo_del_cuerpo(cuerpo, "cantidad");
    // Only a missing or null quantity stops here. Zero goes through, because an empty shelf is a
    // valid count.
    if (falta(cantidad)) return armar_error_json(400, "Falta la cantidad contada");
    // The line goes first and the session last. Both come from the same function, so swapping them
    // would still compile.
    return responder(conteos::anotar_linea_conteo(c.servicios.ruta_base(), entero_de_ruta(c.peticion, "id_linea"),
                                                  cantidad, usuario(c), entero_de_ruta(c.peticion, "id_sesion")));
  });
}

RespuestaApi api_cerrar_conteo(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kQuienesCuentan, [](Pedido& c) {
    return responder(
        conteos::cerrar_conteo(c.servicios.ruta_base(), entero_de_ruta(c.peticion, "id_sesion"), usuario(c)));
  });
}

RespuestaApi api_conteos_bandeja(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    auto filas = conteos::bandeja_conteos(c.servicios.ruta_base());
    if (!filas) return respuesta_error(filas.error());
    return RespuestaApi::json(200, py::filas_a_lista(std::move(*filas)));
  });
}

RespuestaApi api_conteo_detalle(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    // Two different tests: !ocultar means the setting could not be read and ends the request,
    // while *ocultar is the answer itself and tells detalle_conteo to leave the costs out.
    auto ocultar = gerencia_oculta_costos(c.servicios, c.identidad);
    if (!ocultar) return respuesta_error(ocultar.error());
    return responder(
        conteos::detalle_conteo(c.servicios.ruta_base(), entero_de_ruta(c.peticion, "id_sesion"), *ocultar));
  });
}

RespuestaApi api_revisar_conteo(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const ValorPy dadas = campo_del_cuerpo(cuerpo, "correcciones");
    std::vector<ValorPy> correcciones;
    // Falsy values count as no corrections, so {} is accepted even though it is not a list, while
    // "x" gets the 400.
    if (py::es_verdadero(dadas)) {
      const auto* lista = dadas.como_lista();
      if (!lista) return armar_error_json(400, "`correcciones` tiene que ser una lista");
      // Checked before anything is copied. The limit itself is allowed: 2000 items pass and 2001
      // are refused.
      if (lista->size() > conteos::kCorreccionesPorRevision)
        return armar_error_json(400, "La revisión trae demasiadas correcciones: como máximo " +
                                         std::to_string(conteos::kCorreccionesPorRevision) + ".");
      for (const ValorPy& v : *lista) correcciones.push_back(py::copiar_valor(v));
    }
    const std::string decision = texto_o_vacio(campo_del_cuerpo(cuerpo, "decision"));
    // The role travels with the user because it changes the outcome: gerencia may not review a
    // count made by the same user, and admin may.
    return responder(conteos::revisar_conteo(c.servicios.ruta_base(), entero_de_ruta(c.peticion, "id_sesion"),
                                             usuario(c), decision, correcciones, rol(c)));
  });
}

RespuestaApi api_ajuste_por_cantidad_nueva(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const ValorPy cantidad_nueva = campo_del_cuerpo(cuerpo, "cantidad_nueva");
    const ValorPy estimado_visto = campo_del_cuerpo(cuerpo, "estimado_visto");
    // Only these two fields are required here. The remaining ones are passed as they came, for
    // ajustar_por_cantidad_nueva to judge.
    if (falta(cantidad_nueva)) return armar_error_json(400, "Falta la cantidad nueva");
    if (falta(estimado_visto)) return armar_error_json(400, "Falta el stock que se veía");
    return responder(conteos::ajustar_por_cantidad_nueva(
        c.servicios.ruta_base(), entero_de_ruta(c.peticion, "id_ingrediente"), cantidad_nueva, estimado_visto,
        campo_del_cuerpo(cuerpo, "version_visto"), campo_del_cuerpo(cuerpo, "que_paso"),
        campo_del_cuerpo(cuerpo, "motivo"), campo_del_cuerpo(cuerpo, "idempotency_key"), usuario(c), rol(c)));
  });
}

RespuestaApi api_discrepancia_stock(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // Tests that the keys exist, not their values, unlike falta. A null id_ingrediente therefore
    // gets past this line and is refused by a_entero with its own message.
    if (!tiene_clave(cuerpo, "id_ingrediente") || !tiene_clave(cuerpo, "stock_fisico"))
      return armar_error_json(400, "Faltan id_ingrediente y/o stock_fisico");
    auto id = a_entero(campo_del_cuerpo(cuerpo, "id_ingrediente"), "El ingrediente");
    if (!id) return armar_error_json(400, std::move(id).error());
    return responder(
        inventario::comparar_conteo_fisico(c.servicios.ruta_base(), *id, campo_del_cuerpo(cuerpo, "stock_fisico")));
  });
}

}  // namespace nucleo::rutas
