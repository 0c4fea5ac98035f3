/*
 * Carries one request from its route row to its HTTP answer. responder_antes_del_cuerpo can settle
 * it from the head; otherwise despachar_endpoint moves the body into the handler's request, builds
 * a ServiciosDelPedido and picks who answers. Both hand the result to responder_valor, which turns
 * each form of RespuestaApi into an app::Respuesta. The services share one cached session lookup,
 * and their refusals travel back as ready-made answers that the conversion passes on as they are.
 */
#include "servidor/despacho_nucleo/despacho.h"

#include <algorithm>
#include <system_error>

#include "caja/rutas/impresion.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/respuesta_error.h"
#include "servidor/acceso_http/sesion.h"
#include "servidor/app/respuestas.h"
#include "servidor/despacho_nucleo/qr_estado.h"
#include "servidor/gestion/costuras.h"
#include "servidor/main/estado.h"

namespace servidor::despacho_nucleo {
namespace {

constexpr std::string_view kSinRepresentacion =
    "No se pudo mostrar esta información: contiene un valor numérico que el sistema no puede representar. "
    "Avisá al administrador.";

// Each pair is checked on its own: one with an invalid name or value is left out, and the others
// are still set.
void poner_extras(app::Respuesta& r, const nucleo::CabecerasExtra& extras) {
  for (const auto& [nombre, valor] : extras)
    if (nucleo::es_nombre_de_cabecera(nombre) && nucleo::es_valor_de_cabecera(valor)) r.cabeceras.poner(nombre, valor);
}

// The range is checked before narrowing to 16 bits, since 65736 would otherwise wrap round to 200.
// 100 and 999 are kept; 99 and 1000 give `otro`.
std::uint16_t estado_o(int estado, std::uint16_t otro) {
  return estado >= 100 && estado <= 999 ? static_cast<std::uint16_t>(estado) : otro;
}

nucleo::RespuestaApi preparada(app::Respuesta r) { return nucleo::RespuestaApi::preparada(std::move(r)); }

}  // namespace

// Only references are kept, so the state, the request, the origin and the parameters must all
// outlive this object.
ServiciosDelPedido::ServiciosDelPedido(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                       const acceso_http::OrigenPedido& origen, const Parametros& parametros)
    : estado_(estado), pedido_(pedido), origen_(origen), parametros_(parametros) {}

const acceso_http::SesionBuscada& ServiciosDelPedido::sesion_buscada() {
  // The outer optional says whether the lookup was made, not whether it found a session. A failed
  // lookup is therefore kept too and is not retried within the request. Nothing resets sesion_, so
  // the returned reference holds as long as this object.
  if (!sesion_) sesion_ = acceso_http::buscar_sesion_del_pedido(estado_, pedido_);
  return *sesion_;
}

puro::Resultado<std::optional<nucleo::IdentidadSesion>, nucleo::RespuestaApi> ServiciosDelPedido::autorizar(
    nucleo::RolesPermitidos roles) {
  // With the development pass the request goes on without a user: the session is not looked up and
  // `roles` is not consulted. Both outcomes go through the same summary, so callers must expect a
  // success that holds no identity.
  auto r = acceso_http::resumir_autorizacion(acceso_http::con_pase_de_desarrollo(estado_, pedido_)
                                                 ? acceso_http::ResultadoAutorizacion{acceso_http::SinUsuario{}}
                                                 : acceso_http::exigir_rol_de(sesion_buscada(), roles));
  if (!r) return puro::falla(preparada(std::move(r).error()));
  return std::move(*r);
}

const std::filesystem::path& ServiciosDelPedido::ruta_base() const { return estado_.ruta_base; }

std::optional<std::string> ServiciosDelPedido::carpeta_datos() const {
  if (!estado_.casa_negocio) return std::nullopt;
  return estado_.casa_negocio->string();
}

std::optional<std::string> ServiciosDelPedido::carpeta_host() const {
  if (!estado_.casa_host) return std::nullopt;
  return estado_.casa_host->string();
}

std::optional<std::string> ServiciosDelPedido::arnes_barrera() const { return estado_.arnes_barrera; }

puro::Resultado<std::optional<nucleo::IdentidadSesion>, nucleo::RespuestaApi> ServiciosDelPedido::sesion_opcional() {
  // A request without a token is a success with no identity, and costs no lookup.
  if (!acceso_http::trae_token(pedido_)) return std::optional<nucleo::IdentidadSesion>();
  auto s = acceso_http::sesion_usable_o_falla(sesion_buscada());
  // A lookup that failed is returned as an answer, while one that found no usable session is again
  // an empty success. Handlers must tell these two apart.
  if (!s) return puro::falla(preparada(std::move(s).error()));
  if (!*s) return std::optional<nucleo::IdentidadSesion>();
  return std::optional<nucleo::IdentidadSesion>(
      nucleo::IdentidadSesion{(*s)->id_usuario, std::move((*s)->nombre), std::move((*s)->rol)});
}

std::optional<nucleo::RespuestaApi> ServiciosDelPedido::frenar(std::string_view alcance, std::uint32_t por_minuto,
                                                               std::uint32_t por_hora) {
  // Stays empty when the route has no `id_sesion`. Otherwise it is a view into parametros_ or a
  // literal, so nothing is copied.
  std::optional<std::string_view> ficha;
  for (const auto& [nombre, valor] : parametros_) {
    if (nombre != "id_sesion") continue;
    std::string_view v = valor;
    // Spellings of one number must give one token: "007" has its first other digit at index 2 and
    // becomes "7", and "100" stays whole. "000" and an empty value find none and become "0".
    const std::size_t primero = v.find_first_not_of('0');
    ficha = primero == std::string_view::npos ? std::string_view("0") : v.substr(primero);
    break;
  }
  auto r = acceso_http::frenar_ritmo_pedidos(estado_, pedido_, rol_para_el_ritmo(), alcance, ficha, por_minuto,
                                             por_hora);
  // An empty result means the request may go on; a value is the refusal the handler has to return.
  if (!r) return std::nullopt;
  return preparada(std::move(*r));
}

std::optional<nucleo::RespuestaApi> ServiciosDelPedido::frenar_rechazo() {
  auto r = acceso_http::frenar_rechazo(estado_, pedido_, rol_para_el_ritmo());
  if (!r) return std::nullopt;
  return preparada(std::move(*r));
}

std::optional<std::string_view> ServiciosDelPedido::rol_para_el_ritmo() {
  // A session that cannot be read only leaves the request counted: the
  // route itself answers the failure when it needs the session.
  if (!acceso_http::trae_token(pedido_)) return std::nullopt;
  const acceso_http::SesionBuscada& buscada = sesion_buscada();
  if (!buscada) return std::nullopt;
  // The view points into the cached session, so it stays valid while this object lives. Any other
  // kind of session found gives no role.
  if (const auto* s = std::get_if<acceso_http::SesionUsuario>(&*buscada)) return std::string_view(s->rol);
  return std::nullopt;
}

app::Respuesta construir_respuesta(int estado, std::string_view tipo_contenido, std::string cuerpo) {
  app::Respuesta r;
  r.estado = estado_o(estado, 500);
  if (nucleo::es_valor_de_cabecera(tipo_contenido)) r.cabeceras.poner("content-type", tipo_contenido);
  r.cuerpo = std::move(cuerpo);
  return r;
}

std::optional<app::Respuesta> responder_valor(const main::EstadoServidor& estado, nucleo::RespuestaApi respuesta) {
  using R = nucleo::RespuestaApi;
  // `respuesta` was taken by value, so the branches may move texts, bodies and guards out of it.
  return std::visit(
      [&](auto& f) -> std::optional<app::Respuesta> {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, R::SinRespuesta>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<F, R::Json>) {
          auto texto = nucleo::serializar_json(f.cuerpo);
          // The handler's own status is dropped here: a value that cannot be written as JSON
          // becomes a 400 with the fixed message.
          if (!texto) return app::respuesta_error_json(400, std::string(kSinRepresentacion));
          return construir_respuesta(f.estado, "application/json", std::move(*texto));
        } else if constexpr (std::is_same_v<F, R::Plantilla>) {
          // An out-of-range status falls back to 200 here and for files, but to 500 in the
          // branches that use construir_respuesta.
          return app::responder_plantilla(estado, f.nombre, f.contexto, estado_o(f.estado, 200));
        } else if constexpr (std::is_same_v<F, R::Texto>) {
          app::Respuesta r = construir_respuesta(f.estado, f.tipo_contenido, std::move(f.cuerpo));
          poner_extras(r, f.cabeceras);
          return r;
        } else if constexpr (std::is_same_v<F, R::Preparada>) {
          // Already a full answer, so neither its status nor its headers are checked again.
          return std::move(f.respuesta);
        } else {
          // Takes whatever form the branches above did not name, which is the file. A new form
          // added to the variant would land here unless it gets its own branch.
          std::error_code ec;
          // The error_code overload reports a missing or unreadable file through `ec` instead of
          // throwing, and the file is then not opened at all.
          const auto tamano = std::filesystem::file_size(f.ruta, ec);
          auto cuerpo = ec ? puro::Resultado<app::CuerpoDeArchivo, std::string>(puro::falla(ec.message()))
                           : app::CuerpoDeArchivo::abrir(f.ruta, std::move(f.guardia));
          if (!cuerpo) {
            nucleo::anotar_falla_interna("no se pudo abrir el archivo de la respuesta: " + cuerpo.error());
            // When the size could not be read the guard was never handed to abrir and is still
            // held here, so it is released before the error page is built.
            f.guardia.reset();
            return construir_respuesta(500, "text/html; charset=utf-8", std::string(nucleo::pagina_error_interno()));
          }
          app::Respuesta r;
          r.estado = estado_o(f.estado, 200);
          if (nucleo::es_valor_de_cabecera(f.tipo_contenido)) r.cabeceras.poner("content-type", f.tipo_contenido);
          r.cabeceras.poner("content-length", std::to_string(tamano));
          poner_extras(r, f.cabeceras);
          r.cuerpo = std::move(*cuerpo);
          return r;
        }
      },
      respuesta.forma);
}

namespace {

// What a handler reads of the request, all but its body.
nucleo::PeticionHttp peticion_sin_cuerpo(const app::PedidoEntrante& pedido, const RutaRegistrada& ruta,
                                         const Parametros& parametros) {
  // The body is left empty for the caller to fill. The headers are passed as a pointer into
  // `pedido`, which must outlive the returned request.
  nucleo::PeticionHttp peticion;
  peticion.parametros = parametros;
  peticion.ip_cliente = pedido.ip_cliente;
  peticion.metodo = pedido.metodo;
  peticion.ruta = pedido.ruta;
  peticion.regla = ruta.regla;
  peticion.consulta = pedido.consulta;
  peticion.cabeceras = &pedido.cabeceras;
  // A content type with other characters is left unset, as if the client had sent none.
  if (auto tipo = pedido.cabeceras.valor("content-type"); tipo && nucleo::es_ascii_visible(*tipo)) peticion.tipo_contenido = *tipo;
  return peticion;
}

}  // namespace

std::optional<app::Respuesta> responder_antes_del_cuerpo(const main::EstadoServidor& estado,
                                                         const app::PedidoEntrante& pedido) {
  // The label's kind is tested first because `ruta` is dereferenced only for a Ruta label.
  if (pedido.etiqueta.tipo != app::TipoEtiqueta::Ruta || !pedido.etiqueta.ruta->antes_del_cuerpo) return std::nullopt;
  // The lookup is repeated for the path parameters alone. The row comes from the label, and its
  // check still runs, with no parameters, when nothing is found.
  auto h = buscar_ruta(pedido.metodo, pedido.ruta);
  auto r = pedido.etiqueta.ruta->antes_del_cuerpo(
      peticion_sin_cuerpo(pedido, *pedido.etiqueta.ruta, h ? h->parametros : Parametros{}));
  if (!r) return std::nullopt;
  return responder_valor(estado, std::move(*r));
}

std::optional<app::Respuesta> despachar_endpoint(const main::EstadoServidor& estado, app::PedidoEntrante& pedido,
                                                 const acceso_http::OrigenPedido& origen, const RutaRegistrada& ruta,
                                                 Parametros parametros) {
  nucleo::PeticionHttp peticion = peticion_sin_cuerpo(pedido, ruta, parametros);
  // The body is moved, so `pedido.cuerpo` must not be read after this; the head stays intact for
  // the services and the header pointer.
  peticion.cuerpo = std::move(pedido.cuerpo);

  // Refers to this function's own copy of the parameters, which lives until the answer has been
  // built.
  ServiciosDelPedido servicios(estado, pedido, origen, parametros);
  // The order matters: an endpoint answered by name or by the administration dispatcher never
  // reaches its row's `manejador`.
  if (ruta.endpoint == "api_admin_qr_estado") return responder_valor(estado, api_admin_qr_estado(estado, servicios));
  if (ruta.endpoint == "api_imprimir_prueba")
    return responder_valor(estado, caja::rutas::entrada_api_imprimir_prueba(servicios, peticion));
  if (auto r = gestion::atender_endpoint_gestion(estado, servicios, peticion, ruta.endpoint))
    return responder_valor(estado, std::move(*r));
  return responder_valor(estado, ruta.manejador(servicios, peticion));
}

}  // namespace servidor::despacho_nucleo
