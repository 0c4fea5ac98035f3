#include "servidor/acceso_http/api.h"

#include <charconv>
#include <mutex>

#include "acceso/aparatos.h"
#include "acceso/auth/actualizar.h"
#include "acceso/auth/permisos.h"
#include "acceso/auth/sesion.h"
#include "acceso/auth/usuarios.h"
#include "acceso/sesiones.h"
#include "nucleo/entrada/campos.h"
#include "servidor/acceso_http/cuerpos.h"
#include "servidor/acceso_http/sesion.h"
#include "servidor/acceso_pantallas/pantallas.h"
#include "servidor/app/respuestas.h"
#include "servidor/costuras.h"
#include "servidor/datos/rutas.h"
#include "servidor/main/estado.h"
#include "servidor/main/ip_local.h"

namespace servidor::acceso_http {

namespace auth = ::acceso::auth;
using nucleo::ValorRespuesta;
using puro::ValorPy;

namespace {

constexpr std::string_view kReglasGet[] = {"/", "/login", "/instalar", "/api/yo", "/api/admin/usuarios"};
constexpr std::string_view kReglasPost[] = {"/api/login",
                                            "/api/logout",
                                            "/api/usuarios",
                                            "/api/bootstrap-admin",
                                            "/api/admin/datos/abrir-carpeta",
                                            "/api/admin/datos/eliminar"};
constexpr std::string_view kIngresar = "/api/mesa/<mesa>/ingresar";
constexpr std::string_view kCambiarUsuario = "/api/usuarios/<int:id_usuario>";

// Of two simultaneous first-administrator requests only one finds no users.
std::mutex& candado_primer_admin() {
  static std::mutex* m = new std::mutex;
  return *m;
}

const ValorPy* miembro(const puro::DictPy& d, std::string_view clave) { return puro::buscar_en_dict(d, clave); }

// The member, or `faltante` when absent (a null member stays null).
ValorPy miembro_o(const puro::DictPy& d, std::string_view clave, ValorPy faltante) {
  const ValorPy* v = miembro(d, clave);
  return v ? *v : std::move(faltante);
}

// The member when present and not null.
std::optional<ValorPy> miembro_no_nulo(const puro::DictPy& d, std::string_view clave) {
  const ValorPy* v = miembro(d, clave);
  if (v == nullptr || v->es(ValorPy::Tipo::None)) return std::nullopt;
  return *v;
}

std::optional<ValorPy> miembro_presente(const puro::DictPy& d, std::string_view clave) {
  const ValorPy* v = miembro(d, clave);
  if (v == nullptr) return std::nullopt;
  return *v;
}

// Whether users exist; none when the database cannot be read.
std::optional<bool> hay_usuarios(const main::EstadoServidor& estado) {
  auto c = abrir_conexion_pedido(estado);
  if (!c) return std::nullopt;
  auto hay = auth::hay_usuarios(c->conexion);
  if (!hay) return std::nullopt;
  return *hay;
}

app::Respuesta entrada(const main::EstadoServidor& estado) {
  return app::redirigir(hay_usuarios(estado) == false ? "/instalar" : "/login");
}

app::Respuesta pagina_login(const main::EstadoServidor& estado) {
  const bool sin_usuarios = hay_usuarios(estado) == false;
  return app::responder_plantilla(estado, "login.html", {{"sin_usuarios", ValorRespuesta::booleano(sin_usuarios)}}, 200);
}

app::Respuesta pagina_instalar(const main::EstadoServidor& estado) {
  auto c = abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  auto hay = auth::hay_usuarios(c->conexion);
  if (!hay) return respuesta_error_auth(hay.error());
  if (*hay) return app::redirigir("/login");
  return app::responder_plantilla(estado, "instalar.html",
                                  {{"direccion", ValorRespuesta::texto(direccion_de_instalacion(estado))}}, 200);
}

app::Respuesta quien_soy(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = exigir_rol(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  const auto* s = std::get_if<SesionUsuario>(&rol);
  return respuesta_valor(200, ValorRespuesta::dict({
                                  {"id_usuario", s ? ValorRespuesta::entero(s->id_usuario) : ValorRespuesta::nulo()},
                                  {"nombre", s ? ValorRespuesta::texto(s->nombre) : ValorRespuesta::nulo()},
                              }));
}

app::Respuesta entrar(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                      const OrigenPedido& origen) {
  auto valor = valor_si_verdadero(leer_cuerpo_json(pedido));
  puro::DictPy cuerpo;
  if (valor) {
    puro::DictPy* d = valor->como_dict();
    if (d == nullptr) return respuesta_error_interno("AttributeError: .get sobre un no-dict");
    cuerpo = std::move(*d);
  }
  if (!estado.freno_entradas) return respuesta_error_interno("no hay freno de entradas");
  auto c = abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  auto r = auth::iniciar_sesion(c->conexion, *estado.freno_entradas, origen, miembro_o(cuerpo, "nombre", ValorPy::Str("")),
                                miembro_o(cuerpo, "pin", ValorPy::Str("")), miembro_o(cuerpo, "id_estacion", ValorPy::None()),
                                miembro_o(cuerpo, "rol", ValorPy::None()));
  if (!r) return respuesta_error_auth(r.error());
  return respuesta_valor(200, r->a_json());
}

app::Respuesta salir(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  if (auto c = abrir_conexion_pedido(estado)) {
    nucleo::Conexion& cx = c->conexion;
    ResultadoSesion s = sesion_del_pedido(cx, pedido);
    // Deleting is best effort: the person is logged out of this page either way.
    if (auto* sesion = std::get_if<SesionUsuario>(&s)) {
      (void)auth::cerrar_sesion(cx, sesion->token);
      (void)::acceso::sesiones::olvidar_lugar(cx, sesion->token);
    } else if (std::holds_alternative<SinSesion>(s)) {
      (void)auth::cerrar_sesion(cx, token_del_pedido(pedido.cabeceras).value_or(""));
    }
  }
  return respuesta_valor(200, valor_ok());
}

app::Respuesta primer_admin(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                            const OrigenPedido& origen) {
  if (!es_pedido_de_la_pc_local(pedido.ip_cliente, pedido.cabeceras))
    return app::respuesta_error_json(403, "El primer admin se crea desde la PC del local, no por WiFi");
  auto c = abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  nucleo::Conexion& cx = c->conexion;

  std::lock_guard unidad(candado_primer_admin());
  auto hay = auth::hay_usuarios(cx);
  if (!hay) return respuesta_error_auth(hay.error());
  if (*hay) return app::respuesta_error_json(409, "Ya existen usuarios; usá un admin para crear más");
  auto valor = leer_cuerpo_json(pedido);
  const puro::DictPy vacio;
  const puro::DictPy& cuerpo = valor && valor->como_dict() ? *valor->como_dict() : vacio;
  const ValorPy nombre = miembro_o(cuerpo, "nombre", ValorPy::Str(""));
  const ValorPy pin = miembro_o(cuerpo, "pin", ValorPy::Str(""));
  if (!nombre.es(ValorPy::Tipo::Str) || !pin.es(ValorPy::Tipo::Str))
    return respuesta_error_400("El nombre y la contraseña tienen que ser texto");
  if (auto sembradas = auth::sembrar_cuentas_financieras(cx); !sembradas) return respuesta_error_auth(sembradas.error());
  auto id = auth::crear_usuario(cx, {nombre, ValorPy::Str("admin"), pin, ValorPy::None(), ValorPy::None()});
  if (!id) return respuesta_error_auth(id.error());
  if (!estado.freno_entradas) return respuesta_error_interno("no hay freno de entradas");
  // The administrator stays created when this login fails: the page then
  // asks the person to log in.
  auto login = auth::iniciar_sesion(cx, *estado.freno_entradas, origen, nombre, pin, ValorPy::None(), ValorPy::None());
  if (!login) return respuesta_error_auth(login.error());
  if (estado.tabla_acceso) estado.tabla_acceso->anotar(login->token, estado.reloj->ahora());
  login->id_usuario = *id;
  login->rol = "admin";
  return respuesta_valor(201, login->a_json());
}

app::Respuesta crear(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = exigir_rol(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  auto cuerpo = cuerpo_objeto(pedido);
  if (!cuerpo) return std::move(cuerpo).error();
  auto roles = miembro_no_nulo(*cuerpo, "roles");
  auto c = abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  auto id = auth::crear_usuario(c->conexion, {miembro_o(*cuerpo, "nombre", ValorPy::Str("")),
                                              roles ? std::move(*roles) : miembro_o(*cuerpo, "rol", ValorPy::None()),
                                              miembro_o(*cuerpo, "pin", ValorPy::Str("")),
                                              miembro_o(*cuerpo, "mesas_asignadas", ValorPy::None()),
                                              miembro_o(*cuerpo, "cargo", ValorPy::None())});
  if (!id) return respuesta_error_auth(id.error());
  return respuesta_valor(201, ValorRespuesta::dict({{"id_usuario", ValorRespuesta::entero(*id)}}));
}

// The last piece of the path as a signed 64-bit decimal number.
std::optional<std::int64_t> id_al_final(std::string_view ruta) {
  std::string_view pieza = ruta.substr(ruta.rfind('/') + 1);
  if (pieza.starts_with('+')) pieza.remove_prefix(1);
  std::int64_t n = 0;
  const auto [fin, ec] = std::from_chars(pieza.data(), pieza.data() + pieza.size(), n);
  if (pieza.empty() || ec != std::errc{} || fin != pieza.data() + pieza.size()) return std::nullopt;
  return n;
}

app::Respuesta cambiar(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = exigir_rol(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  auth::CambiosUsuario cambios;
  if (const auto* s = std::get_if<SesionUsuario>(&rol)) cambios.actor = s->id_usuario;
  const auto id = id_al_final(pedido.ruta);
  if (!id) return app::responder_no_encontrado(estado, pedido.ruta);
  auto cuerpo = cuerpo_objeto(pedido);
  if (!cuerpo) return std::move(cuerpo).error();
  if (const ValorPy* activo = miembro(*cuerpo, "activo")) {
    auto b = nucleo::entrada::a_booleano(*activo, "'activo'");
    if (!b) return respuesta_error_400(std::move(b).error());
    cambios.activo = *b;
  }
  cambios.roles = miembro_no_nulo(*cuerpo, "roles");
  if (!cambios.roles) cambios.roles = miembro_no_nulo(*cuerpo, "rol");
  cambios.pin = miembro_no_nulo(*cuerpo, "pin");
  cambios.nombre = miembro_no_nulo(*cuerpo, "nombre");
  cambios.cargo = miembro_presente(*cuerpo, "cargo");
  cambios.mesas_asignadas = miembro_presente(*cuerpo, "mesas_asignadas");

  auto c = abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  auto r = auth::actualizar_usuario(c->conexion, *id, cambios);
  if (!r) return respuesta_error_auth(r.error());
  // A retired person leaves every device's list; a failure leaves it to the
  // next reconciliation, which drops inactive people too.
  if (cambios.activo == false) (void)::acceso::aparatos::quitar_persona_de_aparatos(c->conexion, *id);
  return respuesta_valor(200, *r);
}

app::Respuesta listar(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = exigir_rol(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  const auto inactivos = argumento_de_consulta(pedido.consulta.value_or(""), "inactivos");
  const bool con_retirados = inactivos && !inactivos->empty();
  auto c = abrir_conexion_pedido(estado);
  if (!c) return std::move(c).error();
  auto r = auth::listar_usuarios(c->conexion, con_retirados);
  if (!r) return respuesta_error_auth(r.error());
  return respuesta_valor(200, *r);
}

// The check-in's own checks come first: only a check-in that passed them is
// counted under the address's "ingresar" budget and the cap all customers
// share; one that failed them is counted apart (frenar_rechazo).
app::Respuesta ingresar(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  const auto sesion = sesion_opcional(estado, pedido);
  const auto rol = sesion ? std::optional<std::string_view>(sesion->rol) : std::nullopt;
  auto ingreso = revisar_ingreso_en_mesa(estado, pedido);
  if (!ingreso) {
    if (auto no = frenar_rechazo(estado, pedido, rol)) return std::move(*no);
    return std::move(ingreso).error();
  }
  if (auto no = frenar_ritmo_pedidos(estado, pedido, rol, "ingresar", std::nullopt, 5, 20)) return std::move(*no);
  return ingresar_en_mesa(estado, *ingreso);
}

}  // namespace

std::optional<std::string_view> regla_de_ruta_acceso(std::string_view metodo, std::string_view ruta) {
  if (metodo == "GET" || metodo == "HEAD") {
    for (std::string_view r : kReglasGet)
      if (ruta == r) return r;
  } else if (metodo == "POST") {
    for (std::string_view r : kReglasPost)
      if (ruta == r) return r;
    if (auth::regla_coincide(kIngresar, ruta)) return kIngresar;
  } else if (metodo == "PUT") {
    if (auth::regla_coincide(kCambiarUsuario, ruta)) return kCambiarUsuario;
  }
  if (metodo == "HEAD") metodo = "GET";
  for (const auto& fila : auth::PERMISOS_RUTAS)
    if (fila.de_acceso && fila.metodo == metodo && auth::regla_coincide(fila.regla, ruta)) return fila.regla;
  return std::nullopt;
}

app::Respuesta atender_acceso(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                              std::string_view regla, const OrigenPedido& origen) {
  if (regla == "/") return entrada(estado);
  if (regla == "/login") return pagina_login(estado);
  if (regla == "/instalar") return pagina_instalar(estado);
  if (regla == "/api/yo") return quien_soy(estado, pedido);
  if (regla == "/api/login") return entrar(estado, pedido, origen);
  if (regla == "/api/logout") return salir(estado, pedido);
  if (regla == "/api/bootstrap-admin") return primer_admin(estado, pedido, origen);
  if (regla == "/api/usuarios") return crear(estado, pedido);
  if (regla == kCambiarUsuario) return cambiar(estado, pedido);
  if (regla == "/api/admin/usuarios") return listar(estado, pedido);
  if (regla == kIngresar) return ingresar(estado, pedido);
  if (regla == "/api/admin/datos/abrir-carpeta") return datos::abrir_carpeta_de_datos(estado, pedido);
  if (regla == "/api/admin/datos/eliminar") return datos::eliminar_datos_locales(estado, pedido);
  if (regla == "/api/admin/datos/descargar") return datos::descargar_datos(estado, pedido);
  return acceso_pantallas::atender_pantallas(estado, pedido, origen, regla);
}

std::string direccion_de_instalacion(const main::EstadoServidor& estado) {
  const auto ip = main::averiguar_ip_local();
  if (!ip) return "";
  return *ip + ":" + std::to_string(estado.puerto);
}

}  // namespace servidor::acceso_http
