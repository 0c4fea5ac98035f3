/*
 * Serves password recovery for an administrator, only to requests from the PC that runs the
 * server. Each request is checked for origin and route, then gathered into a `Contexto` with the
 * name, the administrator's id and the prepared methods, and handed to one handler by its route. A
 * right code or right answers, tried under the attempt limiter, yield a permission token; the
 * token allows one password change and then, in its second stage, the closing pages. The registry
 * of permissions and the limiter belong to the server state and outlive the request, while the
 * connection lives only as long as it.
 */
#include "servidor/acceso_pantallas/recuperacion.h"

#include "acceso/freno.h"
#include "acceso/recuperacion.h"
#include "nucleo/error_sqlite.h"
#include "nucleo/rutas.h"
#include "servidor/acceso_http/cuerpos.h"
#include "servidor/acceso_http/sesion.h"
#include "servidor/acceso_pantallas/pantallas.h"
#include "servidor/app/respuestas.h"
#include "servidor/main/estado.h"
#include "servidor/plantillas.h"

namespace servidor::acceso_pantallas {

namespace recuperacion = ::acceso::recuperacion;
namespace freno = ::acceso::freno;
using nucleo::ValorRespuesta;

namespace {

constexpr std::string_view kSoloEnLaPc =
    "La contraseña del administrador sólo se puede recuperar en la computadora donde corre Velmo-lab.";
constexpr std::string_view kVencida = "La verificación venció. Volvé a empezar desde «¿Olvidaste tu contraseña?».";

// The gate for `atender_recuperacion`, whose last branch takes whatever no earlier test matched. A
// new route needs an entry here and, unless it is a page that requires a permission, its own
// branch there.
constexpr std::string_view kRutas[] = {
    "/recuperar",
    "/recuperar/codigo",
    "/recuperar/preguntas",
    "/recuperar/espera",
    "/recuperar/sin-recuperacion",
    "/recuperar/empezar-de-cero",
    "/recuperar/nueva",
    "/recuperar/listo",
    "/recuperar/codigo-nuevo",
    "/api/recuperacion/codigo",
    "/api/recuperacion/preguntas",
    "/api/recuperacion/nueva",
};

bool es_ruta_de_recuperacion(std::string_view regla) {
  for (std::string_view r : kRutas)
    if (r == regla) return true;
  return false;
}

// A wrong name and a wrong code (or wrong answers) are answered alike.
app::Respuesta respuesta_no_coincide(std::string_view regla) {
  // Tells the two verification routes apart by their ending: "/api/recuperacion/codigo" gets the
  // text about the code, the other the one about the answers.
  return app::respuesta_error_json(400, regla.ends_with("codigo") ? "El código no es correcto o ya se usó."
                                                                  : "Las respuestas no coinciden.");
}

// Gives the wait twice, as a sentence for the reader and as a number for the script. Only 1 takes
// the singular: "Esperá 1 minuto.", but "Esperá 0 minutos."
app::Respuesta respuesta_espera(std::int64_t minutos) {
  const std::string texto = "Hubo varios intentos que no coincidieron. Esperá " + std::to_string(minutos) +
                            (minutos == 1 ? " minuto." : " minutos.");
  return acceso_http::respuesta_valor(
      429, ValorRespuesta::dict({{"error", ValorRespuesta::texto(texto)},
                                 {"espera_minutos", ValorRespuesta::entero(minutos)}}));
}

ValorRespuesta valor_de_opciones(const recuperacion::Opciones& o) {
  return ValorRespuesta::dict(
      {{"codigo", ValorRespuesta::booleano(o.codigo)}, {"preguntas", ValorRespuesta::booleano(o.preguntas)}});
}

// What every recovery request of this PC starts from.
struct Contexto {
  // The references and the view are borrowed from the caller, so a `Contexto` must not outlive the
  // request it was built for.
  const main::EstadoServidor& estado;
  const app::PedidoEntrante& pedido;
  std::string_view regla;
  nucleo::Conexion& c;
  freno::Freno& freno;
  puro::DictPy campos;
  std::string nombre;
  std::string q;
  // Empty when the name belongs to no administrator; `opciones` then keeps its default value.
  std::optional<std::int64_t> id;  // the administrator of that name
  recuperacion::Opciones opciones;

  ValorRespuesta::Dict base() const {
    return {{"opciones", valor_de_opciones(opciones)},
            {"origen", ValorRespuesta::texto("recuperacion")},
            {"usuario", ValorRespuesta::texto(nombre)}};
  }
  app::Respuesta pantalla(std::string_view plantilla, ValorRespuesta::Dict acceso,
                          std::vector<std::string> preguntas = {"", "", ""}) const {
    return mostrar_pantalla(estado, plantilla, ValorRespuesta::dict(std::move(acceso)), q, std::move(preguntas));
  }
  app::Respuesta pantalla(std::string_view plantilla) const { return pantalla(plantilla, base()); }
};

// An absent parameter and an empty one both come back as an empty text.
std::string argumento(const app::PedidoEntrante& pedido, std::string_view nombre) {
  return acceso_http::argumento_de_consulta(pedido.consulta.value_or(""), nombre).value_or("");
}

// GET "/recuperar", "/recuperar/codigo" and "/recuperar/preguntas": a method
// the user did not prepare lands on the choice of methods.
app::Respuesta pagina_de_entrada(const Contexto& x) {
  if (x.nombre.empty()) return app::redirigir("/login");
  // An unknown name and an administrator who prepared nothing get the same screen.
  if (!x.id || (!x.opciones.codigo && !x.opciones.preguntas)) return x.pantalla("12-sin-opciones.html");
  // Comes before the choice of method, so during a block neither the code form nor the questions
  // can be opened.
  if (auto bloqueo = freno::freno_recuperacion_bloqueo(x.freno, *x.id)) {
    auto acceso = x.base();
    acceso.push_back({"minutos", ValorRespuesta::entero(bloqueo->minutos)});
    return x.pantalla("10-limite-intentos.html", std::move(acceso));
  }
  if (x.regla == "/recuperar/codigo" && x.opciones.codigo) return x.pantalla("06-recuperar-codigo.html");
  if (x.regla == "/recuperar/preguntas" && x.opciones.preguntas) {
    auto preguntas = recuperacion::preguntas_de(x.c, *x.id);
    if (!preguntas) return acceso_http::respuesta_error_auth(preguntas.error());
    // The template expects a fixed number of texts; a shorter stored list is filled up with empty
    // ones.
    preguntas->resize(recuperacion::kPreguntas);
    return x.pantalla("07-recuperar-preguntas.html", x.base(), std::move(*preguntas));
  }
  // Reached from "/recuperar" itself and from a method page whose method is not prepared, for
  // example "/recuperar/codigo" when only the questions exist.
  return x.pantalla("05-elegir-metodo.html");
}

app::Respuesta pagina_de_espera(const Contexto& x) {
  // Stays 0 when the name is unknown or its block is already over; the page is shown all the same.
  std::int64_t minutos = 0;
  if (x.id)
    if (auto bloqueo = freno::freno_recuperacion_bloqueo(x.freno, *x.id)) minutos = bloqueo->minutos;
  auto acceso = x.base();
  acceso.push_back({"minutos", ValorRespuesta::entero(minutos)});
  acceso.push_back({"via", ValorRespuesta::texto(argumento(x.pedido, "via"))});
  return x.pantalla("10-limite-intentos.html", std::move(acceso));
}

// "/recuperar/nueva" (before the new password), "/recuperar/listo" and
// "/recuperar/codigo-nuevo" (after it): only by POST, with the permission.
app::Respuesta pagina_con_permiso(const Contexto& x) {
  if (x.pedido.metodo != "POST") return app::redirigir("/login");
  // The route decides which stage the permission must be in, so the page for the new password
  // cannot be opened again once the password has been changed, nor the closing pages before it.
  const bool antes = x.regla == "/recuperar/nueva";
  const std::string token = acceso_http::texto_del_campo(x.campos, "permiso");
  auto p = buscar_permiso(x.estado, token, antes ? EtapaPermiso::Verificado : EtapaPermiso::ClaveCambiada);
  if (!p) return app::redirigir("/login");
  // A failure to read the options does not stop the page; it is shown with the default ones.
  const recuperacion::Opciones opciones = recuperacion::opciones_de(x.c, p->id_usuario).valor_o(recuperacion::Opciones{});
  ValorRespuesta::Dict acceso{{"opciones", valor_de_opciones(opciones)},
                              {"origen", ValorRespuesta::texto("recuperacion")},
                              {"permiso", ValorRespuesta::texto(token)},
                              {"usuario", ValorRespuesta::texto(p->nombre)},
                              {"via", ValorRespuesta::texto(p->via)}};
  const char* plantilla = antes                             ? "08-contrasena-nueva.html"
                          : x.regla == "/recuperar/listo" ? "09-acceso-recuperado.html"
                                                            : "02-codigo.html";
  // The name comes from the permission and not from the request, which is why this does not go
  // through `x.pantalla`, whose `q` is built from the name in the query or body.
  return mostrar_pantalla(x.estado, plantilla, ValorRespuesta::dict(std::move(acceso)), consulta_usuario(p->nombre));
}

std::vector<std::string> respuestas_del_cuerpo(const puro::DictPy& campos) {
  std::vector<std::string> respuestas;
  const puro::ValorPy* lista = puro::buscar_en_dict(campos, "respuestas");
  if (lista == nullptr || lista->como_lista() == nullptr) return respuestas;
  // An element that is not a text becomes an empty answer instead of being skipped, so the others
  // keep their positions: ["uno", 5, "tres"] gives "uno", "" and "tres".
  for (const puro::ValorPy& v : *lista->como_lista()) respuestas.push_back(v.como_str() ? *v.como_str() : "");
  return respuestas;
}

// POST "/api/recuperacion/codigo" and "/api/recuperacion/preguntas".
app::Respuesta verificar(const Contexto& x) {
  // With no administrator there is no id to count against, so the limiter is not touched.
  if (!x.id) return respuesta_no_coincide(x.regla);
  // The attempt is taken from the limiter before anything is checked. Every path below then
  // settles it: undone when the check failed to run or met damaged data, turned into a success
  // when right, and left standing as a failure when wrong.
  auto reserva = freno::freno_recuperacion_reservar(x.freno, *x.id);
  if (!reserva) return respuesta_espera(reserva.error().minutos);
  const bool por_codigo = x.regla == "/api/recuperacion/codigo";
  auto bien = por_codigo
                  ? recuperacion::verificar_codigo(x.c, *x.id, acceso_http::texto_del_campo(x.campos, "codigo"))
                  : recuperacion::verificar_respuestas(x.c, *x.id, respuestas_del_cuerpo(x.campos));
  if (!bien) {
    freno::freno_recuperacion_deshacer(x.freno, *reserva);
    return acceso_http::respuesta_error_auth(bien.error());
  }
  if (!*bien) {
    // A code or answers read from data that met damage prove no guess.
    if (nucleo::hay_dano_visto()) {
      freno::freno_recuperacion_deshacer(x.freno, *reserva);
      return respuesta_no_coincide(x.regla);
    }
    // The wrong attempt that reaches the limit is answered with the wait straight away, not with
    // the usual mismatch; the block length is converted from milliseconds to minutes.
    return reserva->bloquea ? respuesta_espera(freno::kBloqueoRecuperacionMs / 60'000) : respuesta_no_coincide(x.regla);
  }
  freno::freno_recuperacion_acierto(x.freno, *reserva);
  if (!x.estado.fichas_acceso) return acceso_http::respuesta_error_interno("no hay registro de permisos");
  // The method is recorded as `via`, because the later password change decides by it whether the
  // stored code is spent.
  auto token = x.estado.fichas_acceso->crear(*x.id, x.nombre, por_codigo ? "codigo" : "preguntas",
                                             x.estado.reloj->ahora());
  if (!token) return acceso_http::respuesta_error_interno(::acceso::azar::SinAzar::kTexto);
  return json_sin_cache(ValorRespuesta::dict({{"permiso", ValorRespuesta::texto(std::move(*token))}}));
}

// POST "/api/recuperacion/nueva".
app::Respuesta clave_nueva(const Contexto& x) {
  const std::string token = acceso_http::texto_del_campo(x.campos, "permiso");
  // Requiring the stage Verificado makes the token good for a single change: after it the
  // permission is in ClaveCambiada and this lookup finds nothing.
  auto p = buscar_permiso(x.estado, token, EtapaPermiso::Verificado);
  if (!p) return app::respuesta_error_json(403, std::string(kVencida));
  // A reset made with the code spends it; one made with the answers keeps it.
  auto opciones = recuperacion::restablecer_clave(x.c, p->id_usuario, acceso_http::texto_del_campo(x.campos, "pin"),
                                                  p->via == "preguntas");
  if (!opciones) {
    // A rejected value is reported against the "pin" field. The permission has not been moved yet,
    // so the user can try another password with the same token until it expires.
    if (opciones.error().clase == ::acceso::auth::ErrorAuth::Clase::Valor)
      return error_de_campo(opciones.error().mensaje, "pin");
    return acceso_http::respuesta_error_auth(opciones.error());
  }
  // Must follow the successful change. The registry needs no null test here, since
  // `buscar_permiso` finds nothing without one.
  x.estado.fichas_acceso->pasar_a_clave_cambiada(token, x.estado.reloj->ahora());
  return json_sin_cache(
      ValorRespuesta::dict({{"opciones", valor_de_opciones(*opciones)}, {"via", ValorRespuesta::texto(p->via)}}));
}

}  // namespace

std::string consulta_usuario(std::string_view nombre) {
  if (nombre.empty()) return "";
  // The marks left unencoded are those that JavaScript's encodeURIComponent also leaves alone.
  return "?usuario=" + nucleo::rutas::codificar_por_ciento(nombre, "-_.!~*'()");
}

std::optional<PermisoRecuperacion> buscar_permiso(const main::EstadoServidor& estado, std::string_view token,
                                                  EtapaPermiso etapa) {
  // Without a registry every token counts as unknown, and callers answer as they do for an expired
  // one.
  if (!estado.fichas_acceso) return std::nullopt;
  return estado.fichas_acceso->buscar(token, etapa, estado.reloj->ahora());
}

app::Respuesta atender_recuperacion(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                    std::string_view regla) {
  // Comes first, so a request from another device learns nothing about routes or names and opens
  // no connection. API routes get a 403 in JSON, pages a screen that explains it.
  if (!acceso_http::es_pedido_de_la_pc_local(pedido.ip_cliente, pedido.cabeceras)) {
    if (regla.starts_with("/api/")) return app::respuesta_error_json(403, std::string(kSoloEnLaPc));
    return mostrar_pantalla(estado, "11-desde-otro-aparato.html", ValorRespuesta::dict({}), "");
  }
  if (!es_ruta_de_recuperacion(regla)) return app::respuesta_error_json(404, "no encontrado");
  if (!estado.freno_entradas) return acceso_http::respuesta_error_interno("no hay freno de entradas");
  auto conexion = acceso_http::abrir_conexion_pedido(estado);
  if (!conexion) return std::move(conexion).error();

  // `x.c` refers to the connection held by `conexion`, which must stay alive until the handler
  // returns. The name, `q`, id and options start empty and are filled in below, in that order,
  // because each depends on the one before.
  Contexto x{estado, pedido, regla, conexion->conexion, *estado.freno_entradas, acceso_http::campos_del_cuerpo(pedido),
             {}, {}, {}, {}};
  auto de_consulta = acceso_http::argumento_de_consulta(pedido.consulta.value_or(""), "usuario");
  // The query wins; the body field is read only when the query has no `usuario`.
  x.nombre = de_consulta ? std::move(*de_consulta) : acceso_http::texto_del_campo(x.campos, "usuario");
  x.q = consulta_usuario(x.nombre);
  auto id = recuperacion::buscar_admin(x.c, x.nombre);
  // Two levels: a failed lookup ends the request here, while a lookup that finds no administrator
  // goes on with an empty id, which each handler treats in its own way.
  if (!id) return acceso_http::respuesta_error_auth(id.error());
  x.id = *id;
  if (x.id) {
    auto opciones = recuperacion::opciones_de(x.c, *x.id);
    if (!opciones) return acceso_http::respuesta_error_auth(opciones.error());
    x.opciones = *opciones;
  }

  if (regla == "/recuperar" || regla == "/recuperar/codigo" || regla == "/recuperar/preguntas")
    return pagina_de_entrada(x);
  if (regla == "/recuperar/espera") return pagina_de_espera(x);
  if (regla == "/recuperar/sin-recuperacion") return x.pantalla("13-sin-recuperacion.html");
  if (regla == "/recuperar/empezar-de-cero") return x.pantalla("18-instalacion-nueva.html");
  // Must stand before the prefix test on the next line, which would otherwise send the password
  // change to `verificar`.
  if (regla == "/api/recuperacion/nueva") return clave_nueva(x);
  if (regla.starts_with("/api/")) return verificar(x);
  // What remains of `kRutas` are the pages that need a permission: "/recuperar/nueva",
  // "/recuperar/listo" and "/recuperar/codigo-nuevo".
  return pagina_con_permiso(x);
}

}  // namespace servidor::acceso_pantallas
