/*
 * Holds the table of cash-desk routes and the steps and helpers that their handlers share. The
 * dispatch finds a row by method and rule, and the row says how to enter the handler and with
 * which roles. A handler with a role list then goes through pase_con_roles, which authorizes the
 * session first and applies the gerencia rule second, and either yields the identity or a finished
 * refusal. The helpers after that read query, body and path values on the way in and shape results
 * and errors into answers on the way out. The table is constant and nothing here keeps state
 * between requests.
 */
#include "caja/rutas/marco.h"

#include <algorithm>

#include "caja/configuracion/ajustes.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas.h"

namespace caja::rutas {
namespace {

constexpr std::string_view kGerenciaNoModifica =
    "Gerencia puede ver y contar, pero no modificar: el dueño lo habilita en Local › Personal.";

// The comparison is exact and in capitals, so "post" would count as a read. Any method outside
// these four, such as GET, is never held back by the gerencia rule.
bool es_escritura(std::string_view metodo) {
  return metodo == "POST" || metodo == "PUT" || metodo == "PATCH" || metodo == "DELETE";
}

// Each row's role pointer refers to one of the shared lists in the header, which live as long as
// the program. Only the Frenada rows carry limits other than {0, 0}, per minute and then per hour:
// {5, 30} lets a customer route take 5 and 30. The list here must agree with the one the handler
// itself passes to con_roles, since the handler checks its own argument and not this row.
constexpr RutaCaja kRutas[] = {
    {"GET", "/api/admin/backup/descargar", "api_admin_backup_descargar", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"POST", "/api/admin/backup/restaurar", "api_admin_backup_restaurar", Entrada::Despacho, nullptr, true, {0, 0}},
    {"GET", "/api/admin/categorias-gastos", "api_listar_categorias_gastos", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"POST", "/api/admin/categorias-gastos", "api_crear_categoria_gasto", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"GET", "/api/admin/cierres", "api_admin_cierres", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"GET", "/api/admin/costo-real", "api_admin_costo_real", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"GET", "/api/admin/cuentas", "api_listar_cuentas", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"POST", "/api/admin/cuentas", "api_crear_cuenta", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"PUT", "/api/admin/cuentas/<int:id_cuenta>", "api_editar_cuenta", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"GET", "/api/admin/datos", "api_admin_datos", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"GET", "/api/admin/estado-resultados", "api_admin_estado_resultados", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"GET", "/api/admin/gastos", "api_listar_gastos", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"POST", "/api/admin/gastos", "api_registrar_gasto", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"PUT", "/api/admin/gastos/caja/<int:id_movimiento>/categoria", "api_recategorizar_gasto_de_caja", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"GET", "/api/admin/impresora-caja", "api_impresora_caja_get", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"PUT", "/api/admin/impresora-caja", "api_impresora_caja_put", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"POST", "/api/admin/impresora/prueba", "api_imprimir_prueba", Entrada::Despacho, &kAdmin, true, {0, 0}},
    {"GET", "/api/admin/impresoras-windows", "api_impresoras_windows", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"GET", "/api/admin/qr/estado", "api_admin_qr_estado", Entrada::Despacho, nullptr, true, {0, 0}},
    {"POST", "/api/admin/qr/svg", "api_admin_qr_svg", Entrada::Despacho, nullptr, true, {0, 0}},
    {"GET", "/api/admin/resumen", "api_admin_resumen", Entrada::Roles, &kAdminGerencia, true, {0, 0}},
    {"GET", "/api/admin/ventas-por-dia", "api_admin_ventas_dia", Entrada::Roles, &kAdminGerencia, true, {0, 0}},
    {"GET", "/api/backup/estado", "api_backup_estado", Entrada::Roles, &kCajero, true, {0, 0}},
    {"GET", "/api/cajero/avisos-agotado", "api_avisos_agotado", Entrada::Roles, &kCajero, true, {0, 0}},
    {"GET", "/api/cajero/buscar", "api_cajero_buscar", Entrada::Roles, &kCajero, true, {0, 0}},
    {"GET", "/api/cajero/cancelaciones-pendientes", "api_cancelaciones_globales", Entrada::Roles, &kCajero, true, {0, 0}},
    {"GET", "/api/cajero/cuentas", "api_cajero_cuentas", Entrada::Roles, &kCajero, true, {0, 0}},
    {"GET", "/api/cajero/listas-para-cobrar", "api_listas_para_cobrar", Entrada::Roles, &kCajero, true, {0, 0}},
    {"GET", "/api/cajero/mesas", "api_cajero_mesas", Entrada::Roles, &kCajero, true, {0, 0}},
    {"GET", "/api/cajero/reintegros-pendientes", "api_reintegros_pendientes", Entrada::Roles, &kCajero, true, {0, 0}},
    {"GET", "/api/cajero/solicitudes-cancelacion", "api_solicitudes_cancelacion", Entrada::Roles, &kCajero, true, {0, 0}},
    {"GET", "/api/cocina/comandas", "api_cocina_comandas", Entrada::Roles, &kPersonalProduccion, true, {0, 0}},
    {"GET", "/api/config", "api_config_get", Entrada::Libre, nullptr, false, {0, 0}},
    {"POST", "/api/config", "api_config_set", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"GET", "/api/cuenta/<int:numero>", "cuenta_por_numero", Entrada::Roles, &kPersonal, true, {0, 0}},
    {"POST", "/api/cuenta/abrir", "api_abrir_cuenta_sin_mesa", Entrada::Roles, &kPersonal, true, {0, 0}},
    {"GET", "/api/enlace-comunidad", "api_enlace_comunidad_get", Entrada::Roles, &kTodos, true, {0, 0}},
    {"PUT", "/api/enlace-comunidad", "api_enlace_comunidad_set", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"POST", "/api/impresion/<int:id_trabajo>/reimprimir", "api_impresion_reimprimir", Entrada::Roles, &kPersonalProduccion, true, {0, 0}},
    {"POST", "/api/impresion/<int:id_trabajo>/ya-salio", "api_impresion_ya_salio", Entrada::Roles, &kPersonalProduccion, true, {0, 0}},
    {"GET", "/api/impresion/avisos", "api_impresion_avisos", Entrada::Roles, &kPersonalProduccion, true, {0, 0}},
    {"POST", "/api/linea/<int:id_detalle>/agotado", "api_marcar_agotado", Entrada::Roles, &kProduccion, true, {0, 0}},
    {"POST", "/api/linea/<int:id_detalle>/agotado/deshacer", "api_deshacer_aviso_agotado", Entrada::Roles, &kProduccion, true, {0, 0}},
    {"POST", "/api/linea/<int:id_detalle>/apurar", "api_apurar_linea", Entrada::Roles, &kMozo, true, {0, 0}},
    {"POST", "/api/linea/<int:id_detalle>/cancelacion-vista", "api_marcar_cancelacion_vista", Entrada::Roles, &kProduccion, true, {0, 0}},
    {"POST", "/api/linea/<int:id_detalle>/cancelar", "cancelar", Entrada::Roles, &kCajero, true, {0, 0}},
    {"POST", "/api/linea/<int:id_detalle>/descuento", "api_aplicar_descuento", Entrada::Roles, &kCajero, true, {0, 0}},
    {"POST", "/api/linea/<int:id_detalle>/descuento/eliminar", "api_eliminar_descuento", Entrada::Roles, &kCajero, true, {0, 0}},
    {"POST", "/api/linea/<int:id_detalle>/estado", "api_cambiar_estado_linea", Entrada::Roles, &kPersonalProduccion, true, {0, 0}},
    {"POST", "/api/linea/<int:id_detalle>/no-reintegro", "api_no_reintegrar_item", Entrada::Roles, &kCajero, true, {0, 0}},
    {"POST", "/api/linea/<int:id_detalle>/proponer-cancelacion", "proponer_cancelacion", Entrada::Roles, &kPersonal, true, {0, 0}},
    {"POST", "/api/linea/<int:id_detalle>/reconciliar", "reconciliar", Entrada::Roles, &kCajero, true, {0, 0}},
    {"GET", "/api/linea/<int:id_detalle>/reintegro", "api_estado_reintegro", Entrada::Roles, &kCajero, true, {0, 0}},
    {"POST", "/api/linea/<int:id_detalle>/reintegro", "api_reintegrar_item", Entrada::Roles, &kCajero, true, {0, 0}},
    {"POST", "/api/linea/<int:id_detalle>/sugerencia-cancelacion", "api_corregir_sugerencia_cancelacion", Entrada::Roles, &kPersonalProduccion, true, {0, 0}},
    {"POST", "/api/llamado/<int:id_llamado>/atendido", "api_llamado_atendido", Entrada::Roles, &kMozo, true, {0, 0}},
    {"GET", "/api/mesa/<mesa>", "estado_mesa", Entrada::Roles, &kPersonal, true, {0, 0}},
    {"POST", "/api/mesa/<mesa>/abrir", "abrir_mesa", Entrada::Roles, &kPersonal, true, {0, 0}},
    {"GET", "/api/mi-cuenta", "mi_cuenta", Entrada::Libre, nullptr, false, {0, 0}},
    {"GET", "/api/mozo/buscar", "api_mozo_buscar", Entrada::Roles, &kMozo, true, {0, 0}},
    {"POST", "/api/mozo/deshacer", "api_mozo_deshacer", Entrada::Roles, &kMozoProduccion, true, {0, 0}},
    {"GET", "/api/mozo/llamados", "api_mozo_llamados", Entrada::Roles, &kMozo, true, {0, 0}},
    {"GET", "/api/mozo/mesas", "api_mozo_mesas", Entrada::Roles, &kMozo, true, {0, 0}},
    {"GET", "/api/mozo/platos-listos", "api_mozo_platos_listos", Entrada::Roles, &kMozo, true, {0, 0}},
    {"GET", "/api/mozo/ultima-accion", "api_mozo_ultima_accion", Entrada::Roles, &kMozoProduccion, true, {0, 0}},
    {"POST", "/api/plato-listo/<int:id_plato>/entregado", "api_plato_entregado", Entrada::Roles, &kMozo, true, {0, 0}},
    {"POST", "/api/reintegro/<int:id_reintegro>/resolver", "api_resolver_reintegro", Entrada::Roles, &kCajero, true, {0, 0}},
    {"POST", "/api/sesion/<int:id_sesion>/canal", "api_cambiar_canal", Entrada::Roles, &kPersonal, true, {0, 0}},
    {"GET", "/api/sesion/<int:id_sesion>/cancelaciones", "cancelaciones", Entrada::Roles, &kCajero, true, {0, 0}},
    {"POST", "/api/sesion/<int:id_sesion>/cobrar", "cobrar", Entrada::Roles, &kCajero, true, {0, 0}},
    {"POST", "/api/sesion/<int:id_sesion>/comensal", "add_comensal", Entrada::Roles, &kPersonal, true, {0, 0}},
    {"GET", "/api/sesion/<int:id_sesion>/cuenta", "cuenta", Entrada::Roles, &kPersonal, true, {0, 0}},
    {"POST", "/api/sesion/<int:id_sesion>/imprimir-cuenta", "api_imprimir_cuenta", Entrada::Roles, &kPersonal, true, {0, 0}},
    {"POST", "/api/sesion/<int:id_sesion>/llamar", "api_sesion_llamar", Entrada::Frenada, nullptr, false, {5, 30}},
    {"POST", "/api/sesion/<int:id_sesion>/pedido", "nuevo_pedido", Entrada::Frenada, nullptr, false, {8, 60}},
    {"POST", "/api/sesion/<int:id_sesion>/reasignar", "api_reasignar_mesa", Entrada::Roles, &kAdmin, true, {0, 0}},
    {"POST", "/api/sesion/<int:id_sesion>/receptor", "api_sesion_receptor", Entrada::Frenada, nullptr, false, {5, 20}},
    {"POST", "/api/sesion/<int:id_sesion>/soltar", "api_soltar_mesa", Entrada::Roles, &kMozo, true, {0, 0}},
    {"POST", "/api/sesion/<int:id_sesion>/tomar", "api_tomar_mesa", Entrada::Roles, &kMozo, true, {0, 0}},
    {"GET", "/api/sesion/actual", "sesion_actual", Entrada::Libre, nullptr, false, {0, 0}},
    {"POST", "/api/solicitud-cancelacion/<int:id_solicitud>/resolver", "api_resolver_solicitud_cancelacion", Entrada::Roles, &kCajero, true, {0, 0}},
    {"GET", "/api/turno", "api_turno_estado", Entrada::Roles, &kCajero, true, {0, 0}},
    {"GET", "/api/turno/<int:id_turno>/cierre", "api_turno_cierre", Entrada::Roles, &kCajero, true, {0, 0}},
    {"POST", "/api/turno/abrir", "api_turno_abrir", Entrada::Roles, &kCajero, true, {0, 0}},
    {"POST", "/api/turno/cerrar", "api_turno_cerrar", Entrada::Roles, &kCajero, true, {0, 0}},
    {"GET", "/api/turno/movimientos", "api_turno_movimientos", Entrada::Roles, &kCajero, true, {0, 0}},
    {"POST", "/api/turno/movimientos", "api_turno_movimiento", Entrada::Roles, &kCajero, true, {0, 0}},
    {"GET", "/cuenta/<int:numero>", "vista_cuenta_cliente", Entrada::Libre, nullptr, false, {0, 0}},
    {"GET", "/mesa/<mesa>", "vista_mesa", Entrada::Libre, nullptr, false, {0, 0}},
};
// Stops the build when a row is added or dropped without changing this number, so the count cannot
// drift by accident.
static_assert(std::size(kRutas) == 89);

}  // namespace

const std::span<const RutaCaja> RUTAS_CAJA{kRutas};

// The rule is compared as a pattern, not as a requested path: "/api/turno/<int:id_turno>/cierre"
// finds its row, while "/api/turno/5/cierre" gives null. The pointer returned refers to the
// constant table, so it stays valid and must not be freed.
const RutaCaja* ruta_caja(std::string_view metodo, std::string_view regla) {
  for (const RutaCaja& r : kRutas)
    if (r.metodo == metodo && r.regla == regla) return &r;
  return nullptr;
}

std::optional<nucleo::RespuestaApi> regla_gerencia(const std::optional<nucleo::IdentidadSesion>& identidad,
                                                   std::string_view metodo, const std::filesystem::path& ruta_base) {
  // Testing the cheap conditions first means the settings are read only for a gerencia session
  // that writes. An absent identity passes, since there is no role to hold back.
  if (!identidad || identidad->rol != "gerencia" || !es_escritura(metodo)) return std::nullopt;
  auto ajustes = configuracion::cargar_configuracion(ruta_base);
  // When the settings cannot be read the write does not go ahead; the caller gets the read's error
  // instead of a permission nobody confirmed.
  if (!ajustes) return nucleo::respuesta_error(ajustes.error());
  if (celda_es_verdadera(ajustes->celda("gerencia_puede_modificar"))) return std::nullopt;
  return responder_error_json(403, std::string(kGerenciaNoModifica));
}

// The order matters: the gerencia rule needs the identity that authorization yields, and a session
// refused for its role never causes a settings read.
puro::Resultado<std::optional<nucleo::IdentidadSesion>, nucleo::RespuestaApi> pase_con_roles(
    nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion, nucleo::RolesPermitidos roles) {
  auto pase = servicios.autorizar(roles);
  if (!pase) return pase;
  // A value from regla_gerencia is a refusal, not a permission, so having one is the failing case.
  // It is wrapped as the error side for con_roles to return untouched.
  if (auto alto = regla_gerencia(*pase, peticion.metodo, servicios.ruta_base())) return puro::falla(std::move(*alto));
  return pase;
}

nucleo::RespuestaApi responder_error_json(int estado, std::string mensaje) {
  return nucleo::rutas::armar_error_json(estado, std::move(mensaje));
}

// The status applies to success only. With 201 and a failed result, the answer still carries the
// status that respuesta_error gives the error.
nucleo::RespuestaApi responder(puro::Resultado<nucleo::ValorRespuesta, nucleo::ErrorNegocio> r, int estado) {
  if (!r) return nucleo::respuesta_error(r.error());
  return nucleo::RespuestaApi::json(estado, std::move(r).valor());
}

// For operations that build their own complete answer: on success it passes through with its
// status and headers, so unlike responder there is no status to choose here.
nucleo::RespuestaApi resultado_a_respuesta(puro::Resultado<nucleo::RespuestaApi, nucleo::ErrorNegocio> r) {
  if (!r) return nucleo::respuesta_error(r.error());
  return std::move(r).valor();
}

// With the key "id" and the number 12 the body is {"id": 12}.
nucleo::RespuestaApi respuesta_creado(std::string_view clave, std::int64_t id) {
  return nucleo::RespuestaApi::json(201, nucleo::ValorRespuesta::dict({{std::string(clave), valor_entero(id)}}));
}

// An absent number goes out as JSON null, which keeps it distinct from a real 0.
nucleo::ValorRespuesta entero_opcional_a_valor(std::optional<std::int64_t> n) {
  return n ? valor_entero(*n) : nucleo::ValorRespuesta::nulo();
}

// The pointer refers to the value inside `v`, so it is good only while `v` lives and its dict is
// not changed. Null means either that the key is missing or that `v` is no dict; a key holding
// None gives a pointer to that None.
const puro::ValorPy* obtener_clave(const puro::ValorPy& v, std::string_view clave) {
  const auto* d = v.como_dict();
  if (!d) return nullptr;
  for (const auto& e : *d)
    if (e.clave == clave) return &e.valor;
  return nullptr;
}

puro::ValorPy obtener_con_defecto(const puro::ValorPy& dict, std::string_view clave, puro::ValorPy defecto) {
  // The default replaces only a missing key. A key that is present with None gives None, so
  // callers that treat both alike must test for it. The value is copied, so the result does not
  // depend on `dict` staying alive.
  if (const auto* v = obtener_clave(dict, clave)) return nucleo::rutas::copiar_valor(*v);
  return defecto;
}

// Takes the value and gives it back, so a caller must use the result; a copy passed in leaves the
// caller's own value as it was.
nucleo::ValorRespuesta poner_clave(nucleo::ValorRespuesta v, std::string_view clave, nucleo::ValorRespuesta valor) {
  auto* d = v.si_dict();
  if (!d) return v;
  for (auto& e : *d)
    if (e.clave == clave) {
      // Replacing in place keeps the key where it stood, so the order of the fields in the JSON
      // does not change. Setting "b" in {a, b, c} leaves the order a, b, c, while a new "d" goes
      // to the end.
      e.valor = std::move(valor);
      return v;
    }
  d->push_back({std::string(clave), std::move(valor)});
  return v;
}

// Null, booleans and texts are written by hand because JSON would give null, true and quoted text
// where Python writes None, True and the bare text. The rest goes through the JSON serializer, so
// a null inside a list still reads as null, not None.
std::string texto_de_respuesta(const nucleo::ValorRespuesta& v) {
  using T = nucleo::ValorRespuesta::Tipo;
  switch (v.tipo()) {
    case T::Null:
      return "None";
    case T::Bool:
      return *v.si_bool() ? "True" : "False";
    case T::Str:
      return *v.si_texto();
    default: {
      auto s = nucleo::serializar_json(v);
      // A value that cannot be serialized gives an empty text, so writing a log line does not
      // itself become an error.
      if (!s) return "";
      // Drops one closing line break if the serializer left one, since the text is meant to sit
      // inside a longer line.
      if (!s->empty() && s->back() == '\n') s->pop_back();
      return *s;
    }
  }
}

bool celda_es_verdadera(const nucleo::ValorSql& celda) { return nucleo::celda_verdadera(celda); }

const std::filesystem::path& base_de_la_peticion(const Contexto& c) { return c.servicios.ruta_base(); }

std::optional<std::string> parametro_de_consulta(const Contexto& c, std::string_view nombre) {
  // A request without a query and a query without the name both give nothing, so the caller cannot
  // tell them apart.
  if (!c.peticion.consulta) return std::nullopt;
  return buscar_en_consulta(*c.peticion.consulta, nombre);
}

puro::Resultado<puro::ValorPy, nucleo::ErrorNegocio> cuerpo_json(const Contexto& c) {
  return nucleo::cuerpo_del_pedido(c.peticion);
}

std::string decodificar_componente(std::string_view bytes) { return nucleo::rutas::decodificar_porcentaje(bytes); }

std::optional<std::string> buscar_en_consulta(std::string_view consulta, std::string_view nombre) {
  return nucleo::rutas::buscar_en_consulta(consulta, nombre);
}

// Works on the text alone and never converts to a number, so a long run of digits cannot overflow.
// "007" gives "7", and both "000" and a path without id_sesion give "0".
std::string id_sesion_sin_ceros(const nucleo::PeticionHttp& peticion) {
  auto t = nucleo::arg_texto(peticion, "id_sesion");
  if (!t) return "0";
  const std::size_t primero = t->find_first_not_of('0');
  // When every character is a zero, or the text is empty, there is no first position to cut from,
  // and substr with npos would throw; this case must be taken before the cut.
  return primero == std::string_view::npos ? "0" : std::string(t->substr(primero));
}

}  // namespace caja::rutas
