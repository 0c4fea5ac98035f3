/*
 * Serves the screens and API calls that pair, list, edit and unpair devices. atender_aparatos
 * sends each route rule to its handler, and the admin handlers check the role before they read the
 * body or open a connection. Pairing takes two requests that share estado.codigos_vinculo:
 * qr_para_vincular creates a code there and draws it as a QR link, and vincular later uses the
 * same store to register the device.
 */
#include "servidor/acceso_pantallas/aparatos.h"

#include <charconv>

#include "acceso/aparatos.h"
#include "puro/pytexto.h"
#include "redes/tls.h"
#include "servidor/acceso_http/cuerpos.h"
#include "servidor/acceso_http/sesion.h"
#include "servidor/acceso_pantallas/pantallas.h"
#include "servidor/app/respuestas.h"
#include "servidor/main/estado.h"
#include "servidor/main/ip_local.h"
#include "servidor/qr_segno.h"

namespace servidor::acceso_pantallas {

namespace aparatos = ::acceso::aparatos;
using acceso_http::SesionUsuario;
using nucleo::ValorRespuesta;

namespace {

// The limit is also written out in kNombreInvalido, so the two have to change together.
constexpr std::size_t kLargoNombre = 60;
constexpr std::string_view kSoloDesdeLaPc =
    "Los aparatos se vinculan desde la PC donde corre Velmo-lab: el código del QR no puede viajar por la red.";
constexpr std::string_view kNombreInvalido = "Poné un nombre al aparato (hasta 60 caracteres).";
constexpr std::string_view kParaAdminInvalido = "«Para admin o gerencia» tiene que ser sí o no.";
constexpr std::string_view kAparatoInexistente = "Ese aparato no existe o ya estaba desvinculado.";
constexpr std::string_view kMotivoBaja = "desde Administración";

// Returns a reference, so the fallback is static, and a field that was found stays valid only as
// long as campos does.
const puro::ValorPy& campo_o_nulo(const puro::DictPy& campos, std::string_view nombre) {
  static const puro::ValorPy kNulo;
  const puro::ValorPy* v = puro::buscar_en_dict(campos, nombre);
  return v ? *v : kNulo;
}

// Missing or null is false; anything but a boolean is refused.
std::optional<bool> leer_para_admin(const puro::DictPy& campos) {
  const puro::ValorPy& v = campo_o_nulo(campos, "para_admin");
  if (v.es(puro::ValorPy::Tipo::None)) return false;
  if (const bool* b = v.como_bool()) return *b;
  return std::nullopt;
}

// The device id of ".../<id>/desvincular" and ".../<id>/personas"; -1 (no
// device has it) when it does not fit in 64 bits.
std::int64_t id_de_la_ruta(std::string_view ruta) {
  // The id lies between the last two slashes. In "/api/admin/aparatos/7/desvincular" they are at
  // 19 and 21, so the text is the one character at 20 and the result is 7.
  const auto fin = ruta.rfind('/');
  const auto inicio = fin == std::string_view::npos ? fin : ruta.rfind('/', fin - 1);
  if (fin == std::string_view::npos || inicio == std::string_view::npos) return -1;
  const std::string_view texto = ruta.substr(inicio + 1, fin - inicio - 1);
  std::int64_t id = -1;
  const auto [p, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), id);
  // from_chars stops at the first character that is not part of the number, so the end has to be
  // compared too; otherwise "7x" would pass as 7. A value such as 9223372036854775808 fails
  // through ec.
  if (ec != std::errc() || p != texto.data() + texto.size()) return -1;
  return id;
}

app::Respuesta personas_rechazadas(std::string_view mensaje) { return error_de_campo(mensaje, "personas"); }

// Everything in the form is checked before crear_codigo_vinculo, so a refused form leaves no code
// in the store.
app::Respuesta qr_para_vincular(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = acceso_http::exigir_rol(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  // The role alone is not enough: an admin session on another machine gets this 403, because the
  // answer carries the pairing link.
  if (!acceso_http::es_pedido_de_la_pc_local(pedido.ip_cliente, pedido.cabeceras))
    return acceso_http::respuesta_valor(403, ValorRespuesta::dict({{"error", ValorRespuesta::texto(std::string(kSoloDesdeLaPc))}}));
  const puro::DictPy campos = acceso_http::campos_del_cuerpo(pedido);
  // Stripped before it is measured, so a name made only of spaces is refused as empty, and the
  // stripped form is the one stored with the code.
  std::string nombre(puro::pytexto::strip(acceso_http::texto_del_campo(campos, "nombre")));
  if (nombre.empty() || puro::pytexto::contar_caracteres(nombre) > kLargoNombre)
    return acceso_http::respuesta_error_400(std::string(kNombreInvalido));
  const auto para_admin = leer_para_admin(campos);
  if (!para_admin) return error_de_campo(kParaAdminInvalido, "para_admin");
  // Declared outside the block so that the connection's scope ends once the people are read,
  // before the code is created and the QR drawn.
  std::vector<std::int64_t> personas;
  {
    auto c = acceso_http::abrir_conexion_pedido(estado);
    if (!c) return std::move(c).error();
    auto leidas = aparatos::leer_personas_elegidas(c->conexion, campo_o_nulo(campos, "personas"));
    if (!leidas) return personas_rechazadas(leidas.error());
    personas = std::move(*leidas);
  }
  if (!estado.codigos_vinculo) return acceso_http::respuesta_error_interno("no hay almacén de vínculos");
  // Stays empty under the development pass, which has no user to record as the creator.
  std::optional<std::int64_t> creador;
  if (const auto* s = std::get_if<SesionUsuario>(&rol)) creador = s->id_usuario;
  auto codigo = aparatos::crear_codigo_vinculo(*estado.codigos_vinculo, nombre, creador, std::move(personas),
                                               *para_admin);
  if (!codigo) return acceso_http::respuesta_error_interno(::acceso::azar::SinAzar::kTexto);
  // The code goes after the "#" because browsers do not send that part to the server when they
  // request the page; it stays out of the request line.
  const std::string enlace = direccion_para_vincular(estado) + "/vincular#" + codigo->fragmento;
  auto svg = svg_para_vincular(enlace);
  if (!svg) return acceso_http::respuesta_error_interno("no se pudo dibujar el QR");
  // The link is given as text beside the drawing, and both come from the same enlace, so they
  // cannot disagree. vence_en_s is the code's lifetime as a number of seconds.
  return json_sin_cache(ValorRespuesta::dict({{"svg", ValorRespuesta::texto(std::move(*svg))},
                                              {"url", ValorRespuesta::texto(enlace)},
                                              {"vence_en_s", ValorRespuesta::entero(codigo->segundos)}}));
}

app::Respuesta desvincular(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = acceso_http::exigir_rol_completo(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  // A path id that cannot be read arrives as -1 and ends in the same 400 as an unknown device, so
  // it needs no branch of its own.
  const std::int64_t id = id_de_la_ruta(pedido.ruta);
  auto c = acceso_http::abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  auto hecho = aparatos::desvincular_aparato(c->conexion, id, kMotivoBaja);
  // The outer result is the database's, the inner one says whether a device was changed: a failure
  // is a 500, nothing to unpair is a 400.
  if (!hecho) return acceso_http::respuesta_error_interno(hecho.error().texto);
  if (!*hecho) return acceso_http::respuesta_error_400(std::string(kAparatoInexistente));
  return acceso_http::respuesta_valor(200, acceso_http::valor_ok());
}

// Replaces both settings of the device at once. A body without "para_admin" reads as false, so a
// client that means to change just the people must send the current value of the flag as well.
app::Respuesta cambiar_personas_del_aparato(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = acceso_http::exigir_rol(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  const std::int64_t id = id_de_la_ruta(pedido.ruta);
  const puro::DictPy campos = acceso_http::campos_del_cuerpo(pedido);
  const auto para_admin = leer_para_admin(campos);
  if (!para_admin) return error_de_campo(kParaAdminInvalido, "para_admin");
  auto c = acceso_http::abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  // The people are read on the same connection that then writes them, and a bad list returns
  // before anything is updated.
  auto personas = aparatos::leer_personas_elegidas(c->conexion, campo_o_nulo(campos, "personas"));
  if (!personas) return personas_rechazadas(personas.error());
  auto hecho = aparatos::actualizar_aparato(c->conexion, id, *personas, *para_admin);
  if (!hecho) return acceso_http::respuesta_error_interno(hecho.error().texto);
  if (!*hecho) return acceso_http::respuesta_error_400(std::string(kAparatoInexistente));
  return json_sin_cache(acceso_http::valor_ok());
}

app::Respuesta listar(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = acceso_http::exigir_rol_completo(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  auto c = acceso_http::abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  auto lista = aparatos::listar_aparatos(c->conexion);
  if (!lista) return acceso_http::respuesta_error_interno(lista.error().texto);
  return acceso_http::respuesta_valor(200, *lista);
}

// Asks for no role, unlike the admin handlers: the device that scanned the link sends "id" and
// "prueba", and vincular_aparato decides on them with the code store.
app::Respuesta vincular(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  const puro::DictPy campos = acceso_http::campos_del_cuerpo(pedido);
  auto c = acceso_http::abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  if (!estado.codigos_vinculo) return acceso_http::respuesta_error_interno("no hay almacén de vínculos");
  auto hecho = aparatos::vincular_aparato(*estado.codigos_vinculo, c->conexion,
                                          acceso_http::texto_del_campo(campos, "id"),
                                          acceso_http::texto_del_campo(campos, "prueba"));
  // The error text goes to the client as it is, while the other handlers here pass database errors
  // to respuesta_error_interno.
  if (!hecho) return acceso_http::respuesta_error_400(hecho.error());
  return acceso_http::respuesta_valor(200, ValorRespuesta::dict({{"id_aparato", ValorRespuesta::entero(hecho->id_aparato)},
                                                                 {"nombre", ValorRespuesta::texto(hecho->nombre)}}));
}

app::Respuesta pagina(const main::EstadoServidor& estado, std::string_view plantilla) {
  return app::responder_plantilla(estado, plantilla, {}, 200);
}

}  // namespace

// Compares with the route rule, not with the path: "<int:id_aparato>" is matched literally, so
// "/api/admin/aparatos/7/personas" would not be found. A rule added here also needs a branch in
// atender_aparatos, or it ends in its 404.
bool es_ruta_de_aparatos(std::string_view regla) {
  static constexpr std::string_view kRutas[] = {
      "/admin/aparatos",
      "/vincular",
      "/api/admin/aparatos",
      "/api/admin/aparatos/qr",
      "/api/admin/aparatos/<int:id_aparato>/desvincular",
      "/api/admin/aparatos/<int:id_aparato>/personas",
      "/api/aparatos/vincular",
  };
  for (std::string_view r : kRutas)
    if (regla == r) return true;
  return false;
}

app::Respuesta atender_aparatos(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                const acceso_http::OrigenPedido&, std::string_view regla) {
  if (regla == "/admin/aparatos") return pagina(estado, "acceso/aparatos.html");
  if (regla == "/vincular") {
    app::Respuesta r = pagina(estado, "acceso/vincular.html");
    // Just the page that really opened gets these headers. The first keeps its address out of the
    // Referer of later requests, the second keeps browsers and proxies from storing it.
    if (r.estado == 200) {
      r.cabeceras.poner("referrer-policy", "no-referrer");
      r.cabeceras.poner("cache-control", "no-store");
    }
    return r;
  }
  if (regla == "/api/admin/aparatos") return listar(estado, pedido);
  if (regla == "/api/admin/aparatos/qr") return qr_para_vincular(estado, pedido);
  if (regla == "/api/admin/aparatos/<int:id_aparato>/desvincular") return desvincular(estado, pedido);
  if (regla == "/api/admin/aparatos/<int:id_aparato>/personas") return cambiar_personas_del_aparato(estado, pedido);
  if (regla == "/api/aparatos/vincular") return vincular(estado, pedido);
  return app::respuesta_error_json(404, "no encontrado");
}

std::string direccion_para_vincular(const main::EstadoServidor& estado) {
  const std::optional<std::string> ip = main::averiguar_ip_local();
  const std::string host = ip.value_or("127.0.0.1");
  if (estado.puerto_personal) return "http://" + host + ":" + std::to_string(*estado.puerto_personal);
  if (const auto https = estado.https_activo()) {
    std::optional<std::string_view> ip_vista;
    if (ip) ip_vista = *ip;
    const std::string nombre = redes::host_para_https(https->certificado, ip_vista).value_or(host);
    return "https://" + nombre + ":" + std::to_string(https->puerto);
  }
  return "http://" + host + ":" + std::to_string(estado.puerto);
}

// Returns nothing when the link cannot be encoded; the QR route answers that with a 500.
std::optional<std::string> svg_para_vincular(std::string_view enlace) {
  const auto m = qr_segno::matriz_del_generador(enlace, qr_segno::Nivel::M);
  if (!m) return std::nullopt;
  constexpr int kBorde = 4;
  constexpr int kLadoMinimo = 280;
  // The light margin counts on both sides; four modules is the quiet zone that QR readers expect.
  const int modulos = m->n + 2 * kBorde;
  // Rounds up so that the side is never below kLadoMinimo. With 29 modules plus 8 of margin, (280
  // + 36) / 37 gives 8, and 37 * 8 is 296; rounding down would give 7 and a side of 259.
  const int escala = std::max(1, (kLadoMinimo + modulos - 1) / modulos);
  return qr_segno::dibujar(*m, qr_segno::Dibujo{.borde = kBorde,
                                                .escala = escala,
                                                .claro = "#ffffff",
                                                .oscuro = "#000000",
                                                .con_espacio_de_nombres = true});
}

}  // namespace servidor::acceso_pantallas
