// The frame of the cash-desk routes: the constant list of the group's rows
// with the way the dispatch enters each (role list, bare, or a customer
// route under the rate limiter), the steps every body with a role list
// takes first (the role check, then the rule that keeps gerencia from
// writing unless the owner allowed it), and the small helpers the bodies
// share. Bodies keep no state; the operations they call open their own
// connections.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "caja/rutas/valores.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"
#include "nucleo/servicios.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja::rutas {

// The role lists of the group, each in the order its refusal names them.
inline const nucleo::RolesPermitidos kAdmin = {"admin"};
inline const nucleo::RolesPermitidos kAdminGerencia = {"admin", "gerencia"};
inline const nucleo::RolesPermitidos kCajero = {"cajero", "admin"};
inline const nucleo::RolesPermitidos kPersonal = {"mozo", "cajero", "admin"};
inline const nucleo::RolesPermitidos kPersonalProduccion = {"mozo", "cajero", "admin", "produccion"};
inline const nucleo::RolesPermitidos kTodos = {"mozo", "cajero", "admin", "gerencia", "produccion"};
inline const nucleo::RolesPermitidos kProduccion = {"produccion", "admin"};
inline const nucleo::RolesPermitidos kMozo = {"mozo", "admin"};
inline const nucleo::RolesPermitidos kMozoProduccion = {"mozo", "admin", "produccion"};

enum class Entrada : std::uint8_t {
  Roles,     // the body gets the row's role list and checks it first
  Libre,     // customer pages and public reads: no role check
  Frenada,   // a customer route: the rate limiter runs first
  Despacho,  // answered or entered by the dispatch itself
};

struct Limites {
  std::uint32_t por_minuto = 0;
  std::uint32_t por_hora = 0;
};

struct RutaCaja {
  std::string_view metodo;
  std::string_view regla;
  std::string_view endpoint;
  Entrada entrada;
  const nucleo::RolesPermitidos* roles;  // null unless the row has a role list
  bool sesion;                           // the permission table requires a session
  Limites limites;                       // for Frenada; the scope is the endpoint
};

// The 89 rows of the group, sorted by rule and then method.
extern const std::span<const RutaCaja> RUTAS_CAJA;
const RutaCaja* ruta_caja(std::string_view metodo, std::string_view regla);

// What a body with a role list holds once the frame let the request through.
struct Contexto {
  nucleo::Servicios& servicios;
  const nucleo::PeticionHttp& peticion;
  std::optional<nucleo::IdentidadSesion> identidad;
};

// Without a refusal, nothing; otherwise the answer. Only a gerencia session
// writing (POST, PUT, PATCH, DELETE) meets it, and the local settings are
// read afresh each time.
std::optional<nucleo::RespuestaApi> regla_gerencia(const std::optional<nucleo::IdentidadSesion>& identidad,
                                                   std::string_view metodo, const std::filesystem::path& ruta_base);

// Steps 1 and 2 of a body with a role list: the session's identity (none
// when access control let the request through without a user), or the
// finished refusal to return as it is.
puro::Resultado<std::optional<nucleo::IdentidadSesion>, nucleo::RespuestaApi> pase_con_roles(
    nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion, nucleo::RolesPermitidos roles);

// Steps 1 and 2 of a body with a role list, then `cuerpo(Contexto&)`.
template <class F>
nucleo::RespuestaApi con_roles(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion,
                               nucleo::RolesPermitidos roles, F&& cuerpo) {
  auto pase = pase_con_roles(servicios, peticion, roles);
  if (!pase) return std::move(pase).error();
  Contexto c{servicios, peticion, std::move(*pase)};
  return cuerpo(c);
}

// A customer route: first its own checks, `quien(Contexto&)`, which give
// who calls or the refusal. A request that passed them is counted under the
// endpoint's scope; one that failed them only under its address
// (Servicios::frenar_rechazo), so that made-up sessions and dead tokens never
// use up what the customers share. A limiter's 429 goes out instead of
// anything else; otherwise `cuerpo(Contexto&, who calls)`.
template <class Q, class F>
nucleo::RespuestaApi frenada(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion,
                             std::string_view alcance, Limites limites, Q&& quien, F&& cuerpo) {
  Contexto c{servicios, peticion, std::nullopt};
  auto llamante = quien(c);
  if (!llamante) {
    if (auto alto = servicios.frenar_rechazo()) return std::move(*alto);
    return std::move(llamante).error();
  }
  if (auto alto = servicios.frenar(alcance, limites.por_minuto, limites.por_hora)) return std::move(*alto);
  return cuerpo(c, *llamante);
}

nucleo::RespuestaApi responder_error_json(int estado, std::string mensaje);
nucleo::RespuestaApi resultado_a_respuesta(puro::Resultado<nucleo::RespuestaApi, nucleo::ErrorNegocio> r);
// The value as JSON with the status, or the error's answer.
nucleo::RespuestaApi responder(puro::Resultado<nucleo::ValorRespuesta, nucleo::ErrorNegocio> r, int estado = 200);
// {clave: id} with 201.
nucleo::RespuestaApi respuesta_creado(std::string_view clave, std::int64_t id);
nucleo::ValorRespuesta entero_opcional_a_valor(std::optional<std::int64_t> n);
// As Python's dict.get: the first entry with the key of a dict.
const puro::ValorPy* obtener_clave(const puro::ValorPy& v, std::string_view clave);
puro::ValorPy obtener_con_defecto(const puro::ValorPy& dict, std::string_view clave, puro::ValorPy defecto);
// Sets the key in place in a dict (first entry) or appends it; any other
// value comes back unchanged.
nucleo::ValorRespuesta poner_clave(nucleo::ValorRespuesta v, std::string_view clave, nucleo::ValorRespuesta valor);
// Python's str() as the logs write it.
std::string texto_de_respuesta(const nucleo::ValorRespuesta& v);
bool celda_es_verdadera(const nucleo::ValorSql& celda);

const std::filesystem::path& base_de_la_peticion(const Contexto& c);
std::optional<std::string> parametro_de_consulta(const Contexto& c, std::string_view nombre);
puro::Resultado<puro::ValorPy, nucleo::ErrorNegocio> cuerpo_json(const Contexto& c);

// One query name or value: "+" a blank, "%" and two hexadecimal digits the
// byte, any other "%" kept; then read as UTF-8 with U+FFFD for what is
// ill-formed.
std::string decodificar_componente(std::string_view bytes);
// The decoded value of the first pair whose decoded name is `nombre`.
std::optional<std::string> buscar_en_consulta(std::string_view consulta, std::string_view nombre);
// The path's id_sesion without leading zeros; "0" when nothing remains.
std::string id_sesion_sin_ceros(const nucleo::PeticionHttp& peticion);

}  // namespace caja::rutas
