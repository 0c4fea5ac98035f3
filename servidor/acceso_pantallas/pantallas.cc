/*
 * Serves the access assistant, the security settings and their JSON routes, and passes the
 * recovery and device rules on to their own handlers. atender_pantallas picks a handler by the
 * matched rule; the JSON handlers first settle who is asking, then open the request's connection,
 * do their work and answer with no-store. Handlers that change recovery data go through
 * exigir_admin_de_recuperacion, which also decides whether the current password must be typed, and
 * comprobar_pin_actual, which checks it under the login brake. The table of access sessions in the
 * server state links the steps: while a session is listed there and recent, this PC may skip the
 * password, and finishing the assistant removes it.
 */
#include "servidor/acceso_pantallas/pantallas.h"

#include <chrono>

#include "acceso/auth/usuarios.h"
#include "acceso/instalacion.h"
#include "acceso/recuperacion.h"
#include "acceso/sentencias.h"
#include "nucleo/error_sqlite.h"
#include "servidor/acceso_http/cuerpos.h"
#include "servidor/acceso_http/sesion.h"
#include "servidor/acceso_pantallas/aparatos.h"
#include "servidor/acceso_pantallas/recuperacion.h"
#include "servidor/app/respuestas.h"
#include "servidor/main/estado.h"

namespace servidor::acceso_pantallas {

namespace recuperacion = ::acceso::recuperacion;
using acceso_http::OrigenPedido;
using acceso_http::SesionUsuario;
using nucleo::ValorRespuesta;

namespace {

// How long a listed session may go without typing the password: at 3599 seconds it is still
// spared, at 3600 it is asked.
constexpr std::chrono::seconds kHoraDeInstalacion{3600};
constexpr std::string_view kConUsuario = "Entrá con tu usuario de administrador para configurar la recuperación.";
constexpr std::string_view kClaveActualErrada = "La contraseña actual no es correcta.";

// A page of the assistant or of the administration: only its origin, and
// the assistant's choices where the page continues them.
app::Respuesta pagina(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                      std::string_view plantilla, std::string_view origen, bool con_sigue = false) {
  // With con_sigue the page always gets a "sigue" key, empty when the query lacks it; without
  // con_sigue the key is absent. "/asistente/acceso/codigo?sigue=x" yields origen "asistente" and
  // sigue "x".
  ValorRespuesta::Dict acceso{{"origen", ValorRespuesta::texto(std::string(origen))}};
  if (con_sigue)
    acceso.push_back({"sigue", ValorRespuesta::texto(acceso_http::argumento_de_consulta(pedido.consulta.value_or(""),
                                                                                         "sigue")
                                                          .value_or(""))});
  return mostrar_pantalla(estado, plantilla, ValorRespuesta::dict(std::move(acceso)), "");
}

// The user whose code is generated or confirmed: the recovering
// administrator when the body carries a recovery permission (only from this
// PC, only once the new password is stored), else the administrator of the
// session, who must type the current password for a generation.
std::variant<std::int64_t, app::Respuesta> usuario_del_codigo(const main::EstadoServidor& estado,
                                                              const app::PedidoEntrante& pedido,
                                                              const puro::DictPy& campos, bool con_clave,
                                                              const OrigenPedido& origen) {
  // Only a text counts as a permission. A null or a number is treated as if the key were missing,
  // and the request must then pass as an administrator's session.
  const puro::ValorPy* permiso = puro::buscar_en_dict(campos, "permiso");
  if (permiso != nullptr && permiso->como_str() != nullptr) {
    if (!acceso_http::es_pedido_de_la_pc_local(pedido.ip_cliente, pedido.cabeceras))
      return app::respuesta_error_json(403, "Sólo desde la PC del local.");
    // The lookup names the stage after the password change, and whatever makes it fail gives the
    // same 403. The user comes from the permission found, never from the body.
    auto p = buscar_permiso(estado, *permiso->como_str(), EtapaPermiso::ClaveCambiada);
    if (!p) return app::respuesta_error_json(403, "La verificación venció.");
    return p->id_usuario;
  }
  auto admin = exigir_admin_de_recuperacion(estado, pedido);
  if (auto* no = std::get_if<app::Respuesta>(&admin)) return std::move(*no);
  const auto& a = std::get<AdminDeRecuperacion>(admin);
  // Generating a code passes true and confirming it passes false, so the password is typed once
  // for the pair of requests. A recovery permission has already returned above and never reaches
  // this check.
  if (con_clave)
    if (auto no = comprobar_pin_actual(estado, a, campos, origen)) return std::move(*no);
  return a.id_usuario;
}

// Gathers what the security screen shows about this administrator. pide_clave is worked out for
// this request, so a later one may be asked for the password although this answer said no.
app::Respuesta estado_acceso(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto admin = exigir_admin_de_recuperacion(estado, pedido);
  if (auto* no = std::get_if<app::Respuesta>(&admin)) return std::move(*no);
  const auto& a = std::get<AdminDeRecuperacion>(admin);
  auto c = acceso_http::abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  nucleo::Conexion& cx = c->conexion;
  // The notices only inform: a failure to read them hides them.
  const bool mudanza = ::acceso::instalacion::leer_mudanza(cx).valor_o(false);
  ValorRespuesta::Lista avisos;
  for (const auto& aviso : ::acceso::instalacion::avisos_no_leidos(cx).valor_o(std::vector<::acceso::instalacion::Aviso>{}))
    avisos.push_back(ValorRespuesta::dict({{"id", ValorRespuesta::entero(aviso.id)},
                                           {"texto", ValorRespuesta::texto(aviso.texto)}}));
  // Unlike the notices, a failure here is answered as an error: hiding it would show the code and
  // the questions as not configured.
  auto opciones = recuperacion::opciones_de(cx, a.id_usuario);
  if (!opciones) return acceso_http::respuesta_error_auth(opciones.error());
  return json_sin_cache(ValorRespuesta::dict({
      {"aviso_pc", mudanza ? ValorRespuesta::texto(std::string(::acceso::instalacion::kAvisoMudanza))
                           : ValorRespuesta::nulo()},
      {"avisos", ValorRespuesta::lista(std::move(avisos))},
      {"codigo", ValorRespuesta::booleano(opciones->codigo)},
      {"pide_clave", ValorRespuesta::booleano(a.pide_clave)},
      {"preguntas", ValorRespuesta::booleano(opciones->preguntas)},
  }));
}

// The password check inside usuario_del_codigo comes before the generation, so a refused request
// leaves the present code alone. The answer carries the new code in plain text, which is why it
// must not be cached.
app::Respuesta generar_codigo(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                              const OrigenPedido& origen) {
  const puro::DictPy campos = acceso_http::campos_del_cuerpo(pedido);
  auto quien = usuario_del_codigo(estado, pedido, campos, true, origen);
  if (auto* no = std::get_if<app::Respuesta>(&quien)) return std::move(*no);
  auto c = acceso_http::abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  auto codigo = recuperacion::generar_codigo(c->conexion, std::get<std::int64_t>(quien));
  if (!codigo) return acceso_http::respuesta_error_auth(codigo.error());
  return json_sin_cache(ValorRespuesta::dict({{"codigo", ValorRespuesta::texto(std::move(*codigo))}}));
}

// Closes what generar_codigo began, for the same user: the text of "ultimos4" is compared by the
// recovery module, not here.
app::Respuesta confirmar_codigo(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                const OrigenPedido& origen) {
  const puro::DictPy campos = acceso_http::campos_del_cuerpo(pedido);
  auto quien = usuario_del_codigo(estado, pedido, campos, false, origen);
  if (auto* no = std::get_if<app::Respuesta>(&quien)) return std::move(*no);
  auto c = acceso_http::abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  auto hecho = recuperacion::confirmar_codigo(c->conexion, std::get<std::int64_t>(quien),
                                              acceso_http::texto_del_campo(campos, "ultimos4"));
  if (hecho) return json_sin_cache(acceso_http::valor_ok());
  // An error of class Valor is about what was typed, so it goes back tied to its field for the
  // screen to mark; other classes take the general translation of access errors.
  if (hecho.error().clase == ::acceso::auth::ErrorAuth::Clase::Valor)
    return error_de_campo(hecho.error().mensaje, "ultimos4");
  return acceso_http::respuesta_error_auth(hecho.error());
}

// Keeps one pair per element of the list, in order. An element that is no object is read as an
// empty one instead of being skipped, so [{"pregunta":"a","respuesta":"b"}, 5] still gives two
// pairs. A missing list gives no pairs, and judging their number and content is left to the
// recovery module.
std::vector<recuperacion::ParPregunta> leer_preguntas_del_cuerpo(const puro::DictPy& campos) {
  std::vector<recuperacion::ParPregunta> pares;
  const puro::ValorPy* lista = puro::buscar_en_dict(campos, "preguntas");
  if (lista == nullptr || lista->como_lista() == nullptr) return pares;
  // Static so that both branches of the choice below are existing objects and the reference binds
  // to one of them without a copy.
  static const puro::DictPy kVacio;
  for (const puro::ValorPy& elemento : *lista->como_lista()) {
    const puro::DictPy& par = elemento.como_dict() ? *elemento.como_dict() : kVacio;
    pares.emplace_back(acceso_http::texto_del_campo(par, "pregunta"), acceso_http::texto_del_campo(par, "respuesta"));
  }
  return pares;
}

// Takes only an administrator's session; a recovery permission in the body has no effect here. The
// password is checked before the questions are read, so a wrong one is reported first.
app::Respuesta guardar_preguntas(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                 const OrigenPedido& origen) {
  auto admin = exigir_admin_de_recuperacion(estado, pedido);
  if (auto* no = std::get_if<app::Respuesta>(&admin)) return std::move(*no);
  const auto& a = std::get<AdminDeRecuperacion>(admin);
  const puro::DictPy campos = acceso_http::campos_del_cuerpo(pedido);
  if (auto no = comprobar_pin_actual(estado, a, campos, origen)) return std::move(*no);
  const auto pares = leer_preguntas_del_cuerpo(campos);
  auto c = acceso_http::abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  auto hecho = recuperacion::guardar_preguntas(c->conexion, a.id_usuario, pares);
  if (!hecho) return acceso_http::respuesta_error_auth(hecho.error());
  return json_sin_cache(acceso_http::valor_ok());
}

app::Respuesta terminar_asistente(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = acceso_http::exigir_rol_completo(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  // Taking the token out of the table ends the grace period early: exigir_admin_de_recuperacion no
  // longer finds when the session began and asks for the password, even within the first hour. A
  // role granted without a user session has no token to remove and still gets ok.
  if (const auto* s = std::get_if<SesionUsuario>(&rol); s && estado.tabla_acceso) estado.tabla_acceso->quitar(s->token);
  return json_sin_cache(acceso_http::valor_ok());
}

// A JSON integer within 64 bits; -1 for anything else.
std::int64_t id_del_cuerpo(const puro::DictPy& campos) {
  const puro::ValorPy* v = puro::buscar_en_dict(campos, "id");
  const puro::Entero* n = v ? v->como_int() : nullptr;
  // The text "5" is no integer here and gives -1, as does a number beyond 64 bits.
  return n ? puro::a_i64(*n).value_or(-1) : -1;
}

// The id is not checked here: an unusable one travels as -1, and only a database failure turns the
// answer into an error.
app::Respuesta aviso_visto(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = acceso_http::exigir_rol(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  const std::int64_t id = id_del_cuerpo(acceso_http::campos_del_cuerpo(pedido));
  auto c = acceso_http::abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  if (auto hecho = ::acceso::instalacion::marcar_aviso_leido(c->conexion, id); !hecho)
    return acceso_http::respuesta_error_interno(hecho.error().texto);
  return json_sin_cache(acceso_http::valor_ok());
}

// Clears the moving notice that estado_acceso reports as aviso_pc; it is kept apart from the
// numbered notices, so it needs no id.
app::Respuesta mudanza_vista(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = acceso_http::exigir_rol(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  auto c = acceso_http::abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  if (auto hecho = ::acceso::instalacion::borrar_mudanza(c->conexion); !hecho)
    return acceso_http::respuesta_error_interno(hecho.error().texto);
  return json_sin_cache(acceso_http::valor_ok());
}

// The single column of the single row of `sql`, its one parameter an
// integer or NULL.
puro::Resultado<ValorRespuesta, nucleo::ErrorSqlite> consultar_fila_por_id(nucleo::Conexion& c, std::string_view sql,
                                                                          std::optional<std::int64_t> id) {
  // PROBAR hands a database error back to the caller at once, so below it the rows are good.
  const auto filas = PROBAR(::acceso::sentencias::filas(
      c, sql, {id ? nucleo::ValorSql::entero(*id) : nucleo::ValorSql::nulo()}));
  // No row and a NULL cell both end as a JSON null, so callers need not tell them apart.
  if (filas.empty() || filas.front().entradas.empty()) return ValorRespuesta::nulo();
  return ::acceso::auth::celda_a_json(filas.front().entradas.front().second);
}

app::Respuesta conteo_en_curso(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = acceso_http::exigir_rol(estado, pedido, {"mozo", "cajero", "admin", "gerencia"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  // Stays empty when the role was granted without a user session. The query then compares with
  // NULL, which is never true in SQL, so MAX finds nothing and the answer is a null id_sesion
  // rather than someone else's count.
  std::optional<std::int64_t> id;
  if (const auto* s = std::get_if<SesionUsuario>(&rol)) id = s->id_usuario;
  auto c = acceso_http::abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  // A count with no line yet is not worth resuming: the screen starts anew.
  auto valor = consultar_fila_por_id(
      c->conexion,
      "SELECT MAX(s.id) FROM conteos_sesion s WHERE s.estado = 'en_curso' AND s.id_usuario_conteo = ? "
      "AND EXISTS (SELECT 1 FROM conteos_linea l WHERE l.id_sesion = s.id)",
      id);
  if (!valor) return acceso_http::respuesta_error_interno(valor.error().texto);
  return json_sin_cache(ValorRespuesta::dict({{"id_sesion", std::move(*valor)}}));
}

}  // namespace

// Compares the rule, not the route requested, so the texts must match the permission rows'
// patterns exactly. The two recovery prefixes go first and take whatever begins with them. Two
// rules share 02-codigo.html, and only the origin passed with it tells the page whether it runs in
// the assistant or in the administration.
app::Respuesta atender_pantallas(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                 const OrigenPedido& origen, std::string_view regla) {
  if (regla.starts_with("/recuperar") || regla.starts_with("/api/recuperacion/"))
    return atender_recuperacion(estado, pedido, regla);
  if (regla == "/asistente/acceso") return pagina(estado, pedido, "01-proteger.html", "asistente");
  if (regla == "/asistente/acceso/codigo") return pagina(estado, pedido, "02-codigo.html", "asistente", true);
  if (regla == "/asistente/acceso/preguntas") return pagina(estado, pedido, "03-preguntas.html", "asistente", true);
  if (regla == "/asistente/acceso/listo") return pagina(estado, pedido, "17-acceso-preparado.html", "asistente");
  if (regla == "/admin/seguridad") return pagina(estado, pedido, "14-seguridad-acceso.html", "admin");
  if (regla == "/admin/seguridad/codigo") return pagina(estado, pedido, "15-reemplazar-codigo.html", "admin");
  if (regla == "/admin/seguridad/codigo/nuevo") return pagina(estado, pedido, "02-codigo.html", "admin");
  if (regla == "/admin/seguridad/preguntas") return pagina(estado, pedido, "16-cambiar-preguntas.html", "admin");
  if (regla == "/api/acceso/estado") return estado_acceso(estado, pedido);
  if (regla == "/api/acceso/codigo/generar") return generar_codigo(estado, pedido, origen);
  if (regla == "/api/acceso/codigo/confirmar") return confirmar_codigo(estado, pedido, origen);
  if (regla == "/api/acceso/preguntas") return guardar_preguntas(estado, pedido, origen);
  if (regla == "/api/acceso/asistente/terminar") return terminar_asistente(estado, pedido);
  if (regla == "/api/acceso/avisos/visto") return aviso_visto(estado, pedido);
  if (regla == "/api/acceso/mudanza/vista") return mudanza_vista(estado, pedido);
  if (regla == "/api/conteo/en-curso") return conteo_en_curso(estado, pedido);
  if (es_ruta_de_aparatos(regla)) return atender_aparatos(estado, pedido, origen, regla);
  return app::respuesta_error_json(404, "no encontrado");
}

// Renders a template of the "acceso/" folder. The three variables are always passed, even when
// empty, so a template may use them without checking that they exist.
app::Respuesta mostrar_pantalla(const main::EstadoServidor& estado, std::string_view plantilla, ValorRespuesta acceso,
                                std::string q, std::vector<std::string> preguntas) {
  ValorRespuesta::Lista lista;
  for (std::string& p : preguntas) lista.push_back(ValorRespuesta::texto(std::move(p)));
  app::Respuesta r = app::responder_plantilla(estado, "acceso/" + std::string(plantilla),
                                              {{"acceso", std::move(acceso)},
                                               {"q", ValorRespuesta::texto(std::move(q))},
                                               {"preguntas", ValorRespuesta::lista(std::move(lista))}},
                                              200);
  // Only a rendered screen gets the header; an error answer keeps the headers it was built with.
  if (r.estado == 200) r.cabeceras.poner("cache-control", "no-store");
  return r;
}

// For answers that depend on the session or carry a secret such as a new recovery code: a stored
// copy could be stale or be read later.
app::Respuesta json_sin_cache(ValorRespuesta objeto) {
  app::Respuesta r = acceso_http::respuesta_valor(200, objeto);
  r.cabeceras.poner("cache-control", "no-store");
  return r;
}

// Answers 400 with the field's name beside the message, so the screen can show the error next to
// the input it belongs to.
app::Respuesta error_de_campo(std::string_view mensaje, std::string_view campo) {
  return acceso_http::respuesta_valor(400, ValorRespuesta::dict({{"campo", ValorRespuesta::texto(std::string(campo))},
                                                                 {"error", ValorRespuesta::texto(std::string(mensaje))}}));
}

// Gives the administrator that recovery data belongs to, or the answer to send instead. Callers
// must return that answer untouched and only then read the other alternative.
std::variant<AdminDeRecuperacion, app::Respuesta> exigir_admin_de_recuperacion(const main::EstadoServidor& estado,
                                                                              const app::PedidoEntrante& pedido) {
  auto rol = acceso_http::exigir_rol(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  const auto* s = std::get_if<SesionUsuario>(&rol);
  // The role can be granted without a user session, and then there is no user id to attach a code
  // or questions to; hence a 400 asking to sign in, although the role was enough.
  if (s == nullptr) return acceso_http::respuesta_error_400(std::string(kConUsuario));
  // Starts as true so that a missing condition asks for the password: a request from elsewhere, no
  // table, or a token the table does not list. Only a listed session less than an hour old, on
  // this PC, turns it off.
  bool pide_clave = true;
  if (acceso_http::es_pedido_de_la_pc_local(pedido.ip_cliente, pedido.cabeceras) && estado.tabla_acceso) {
    if (auto desde = estado.tabla_acceso->cuando(s->token)) {
      const auto pasado = std::chrono::duration_cast<std::chrono::seconds>(estado.reloj->ahora() - *desde);
      pide_clave = pasado >= kHoraDeInstalacion;
    }
  }
  return AdminDeRecuperacion{s->id_usuario, s->nombre, pide_clave};
}

// An empty result means go ahead; otherwise the caller returns the answer it holds. The attempt is
// reserved in the brake before the password is checked, and what happens to the reservation
// depends on the outcome: released when the check could not be made, left standing when the
// password is wrong, cleared when it is right.
std::optional<app::Respuesta> comprobar_pin_actual(const main::EstadoServidor& estado,
                                                   const AdminDeRecuperacion& admin, const puro::DictPy& campos,
                                                   const OrigenPedido& origen) {
  if (!admin.pide_clave) return std::nullopt;
  const std::string pin = acceso_http::texto_del_campo(campos, "pin_actual");
  if (!estado.freno_entradas) return acceso_http::respuesta_error_interno("no hay freno de entradas");
  ::acceso::freno::Freno& freno = *estado.freno_entradas;
  auto reserva = ::acceso::freno::freno_reservar(freno, admin.nombre, origen);
  // A refusal by the brake ends here, before the password is looked at, so the answer says nothing
  // about whether it was right.
  if (!reserva) return error_de_campo(reserva.error(), "pin_actual");
  auto c = acceso_http::abrir_conexion_pedido(estado);
  // Every early exit after the reservation must release it; otherwise a database failure would
  // count against an administrator who guessed nothing.
  if (!c) {
    ::acceso::freno::freno_liberar(freno, *reserva);
    return std::move(c).error();
  }
  auto bien = ::acceso::auth::comprobar_clave_de_usuario(c->conexion, admin.id_usuario, pin);
  // There are two results in one value: the outer one says whether the check could be made, the
  // inner one whether the password matched.
  if (!bien) {
    ::acceso::freno::freno_liberar(freno, *reserva);
    return acceso_http::respuesta_error_auth(bien.error());
  }
  if (!*bien) {
    // A password read from data that met damage proves no guess.
    if (nucleo::hay_dano_visto()) ::acceso::freno::freno_liberar(freno, *reserva);
    return error_de_campo(kClaveActualErrada, "pin_actual");
  }
  ::acceso::freno::freno_limpiar(freno, admin.nombre, origen, *reserva);
  return std::nullopt;
}

}  // namespace servidor::acceso_pantallas
