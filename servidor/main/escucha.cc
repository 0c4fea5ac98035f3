/*
 * Binds the listening sockets at start-up and gives them the HTTP services that mark requests with
 * their door. A start builds the services with armar_servicios and passes them to abrir_escuchas,
 * which tries HTTPS, then the staff door, then the main port. The first two add their serving
 * tasks to a shared list and turn trouble into messages, while a main port that cannot be bound
 * comes back as an error. The main acceptor is returned unserved, for the caller to run with
 * tarea_servidor.
 */
#include "servidor/main/escucha.h"

#include <boost/asio/strand.hpp>

#include <fstream>
#include <iterator>

#include "plataforma/errores_so.h"
#include "redes/tls.h"
#include "servidor/https.h"
#include "servidor/main/ip_local.h"
#include "servidor/main/salida.h"

namespace servidor::main {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

// Stands in for pos.log until the log lands: the standard error copy of a
// record, as the log writes it.
void registrar(std::string_view nivel, std::string_view nombre, std::string_view mensaje) {
  escribir_linea(stderr, std::string(nivel) + ":" + std::string(nombre) + ":" + std::string(mensaje));
}

// Errors of the system and generic categories are first looked up in the program's own table, so
// that a taken port reads "(os error 10048)". A lookup that gives 0, or an error of another
// category, falls back to Boost's text.
std::string texto_error_red(const error_code& ec) {
  if (ec.category() == boost::system::system_category() || ec.category() == boost::system::generic_category())
    if (int codigo = plataforma::errores_so::codigo_de_errno_red(ec.value()))
      return plataforma::errores_so::texto(codigo);
  return ec.message();
}

std::string direccion_y_puerto(const asio::ip::address_v4& direccion, std::uint16_t puerto) {
  return direccion.to_string() + ":" + std::to_string(puerto);
}

// A file that cannot be opened gives an empty string, not an error: the iterators of a failed
// stream meet at once.
std::string leer_todo(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A new strand per call keeps the steps of one task from overlapping, while different tasks may
// still run in parallel on the runtime's threads.
ejecucion::ManijaTarea lanzar_en_hilos(ejecucion::Runtime& runtime, asio::awaitable<void> tarea) {
  return ejecucion::lanzar(asio::make_strand(runtime.contexto()), std::move(tarea));
}

// Needs config.casa_host set, which abrir_escuchas checks before calling. Each early return leaves
// the task list and the recorded HTTPS state untouched. Requests here go to the main service, so
// they carry the same mark as those of the main port.
void abrir_https(ejecucion::Runtime& runtime, EstadoServidor& estado, const Servicios& servicios,
                 bandeja::SenalApagado senal, const ConfigEscucha& config, std::vector<ejecucion::ManijaTarea>& tareas) {
  auto apagado = [](std::string_view motivo) {
    escribir_linea(stderr, "HTTPS apagado: " + std::string(motivo) + ". Se sigue atendiendo por HTTP.");
  };
  auto tls = redes::cargar_tls(*config.casa_host);
  if (!tls) return apagado(tls.error());
  if (!tls->has_value()) return;  // nothing configured: not a word
  auto puerto = puerto_https(config.puerto, config.puerto_https);
  if (!puerto) return apagado(puerto.error());
  const std::string donde = direccion_y_puerto(config.direccion, *puerto);
  // The port is held before anything announces it, so a failed bind never follows a line that says
  // HTTPS is listening.
  auto escucha = escuchar(runtime.contexto(), tcp::endpoint(config.direccion, *puerto));
  if (!escucha) return apagado("no se puede escuchar en " + donde + ": " + texto_error_red(escucha.error()));
  escribir_linea(stdout, "Velmora (kelp) también escucha en https://" + donde + " (certificado del dueño)");

  auto der = redes::primer_certificado(leer_todo(redes::carpeta_tls(*config.casa_host) / "certificado.pem"))
                 .value_or(std::vector<unsigned char>{});
  auto ip = averiguar_ip_local();
  // A view into the string that `ip` owns, so `ip` has to stay alive and unchanged while it is
  // used.
  std::optional<std::string_view> ip_vista;
  if (ip) ip_vista = *ip;
  if (auto host = redes::host_para_https(der, ip_vista); host && (!ip || *host != *ip))
    estado.anotar_aviso(aviso_host_https(*host), true);
  // `der` is moved away here, so the host has to be worked out from it before this line.
  estado.fijar_https_activo(HttpsActivo{std::move(der), *puerto});
  tareas.push_back(lanzar_en_hilos(runtime, https::aceptar_https(*escucha, **tls, servicios.principal, senal)));
}

// Reached only with a staff service, which armar_servicios makes when the staff port exists and
// differs from the main one.
void abrir_personal(ejecucion::Runtime& runtime, const EstadoServidor& estado, const Servicios& servicios,
                    bandeja::SenalApagado senal, const ConfigEscucha& config,
                    std::vector<ejecucion::ManijaTarea>& tareas) {
  const std::uint16_t puerto = estado.puerto_personal.value_or(0);
  const std::string donde = direccion_y_puerto(config.direccion, puerto);
  auto escucha = escuchar(runtime.contexto(), tcp::endpoint(config.direccion, puerto));
  if (!escucha) {
    escribir_linea(stderr, "la puerta del personal no se pudo abrir en " + donde + ": " + texto_error_red(escucha.error()));
    estado.anotar_aviso(mensaje_puerta_personal_fallida(puerto, escucha.error() == asio::error::address_in_use), false);
    return;
  }
  escribir_linea(stdout, "Velmora (kelp) atiende al personal en http://" + donde + " (segunda puerta)");
  tareas.push_back(lanzar_en_hilos(runtime, tarea_puerta_personal(*escucha, servicios.personal, senal)));
}

void contar_donde_se_entra(const ConfigEscucha& config) {
  const std::string puerto = std::to_string(config.puerto);
  auto ip = averiguar_ip_local();
  if (config.direccion.is_loopback()) {
    registrar("WARNING", "root",
              "POS_ESCUCHA_SOLO_LOCAL=1: el POS escucha SÓLO en esta máquina (http://localhost:" + puerto +
                  "). Ningún celular puede entrar.");
  } else if (ip) {
    registrar("INFO", "root", "POS escuchando. Desde esta máquina: http://localhost:" + puerto);
    registrar("INFO", "root", "Desde los celulares del WiFi del local:  http://" + *ip + ":" + puerto);
    registrar("INFO", "root", "El QR de la mesa N apunta a:             http://" + *ip + ":" + puerto + "/mesa/N");
  } else {
    registrar("WARNING", "root",
              "POS escuchando en el puerto " + puerto +
                  ", pero NO se pudo averiguar la IP de esta máquina en la red. Los celulares necesitan esa IP para "
                  "entrar; averiguala con `ipconfig`.");
  }
}

}  // namespace

Servicios armar_servicios(app::Manejador manejador, ejecucion::PoolBloqueo& bloqueo, const EstadoServidor& estado) {
  http::Servicio base{std::move(manejador), std::nullopt, &bloqueo};
  Servicios servicios;
  if (!estado.puerto_personal) {
    servicios.principal = std::make_shared<const http::Servicio>(std::move(base));
    return servicios;
  }
  // A copy, since `base` is still needed for the staff service below. Both copies point to the
  // same `bloqueo`, which has to outlive them.
  http::Servicio principal = base;
  principal.puerta = app::Puerta::Principal;
  servicios.principal = std::make_shared<const http::Servicio>(std::move(principal));
  // `personal` stays null here, and that is what keeps abrir_escuchas from binding the same port
  // twice.
  if (*estado.puerto_personal == estado.puerto) {
    estado.anotar_aviso(mensaje_puerta_personal_repetida(estado.puerto), false);
    return servicios;
  }
  base.puerta = app::Puerta::Personal;
  servicios.personal = std::make_shared<const http::Servicio>(std::move(base));
  return servicios;
}

// The clash is also checked against the default: a main port of 8443 with no HTTPS port given is
// an error too.
puro::Resultado<std::uint16_t, std::string> puerto_https(std::uint16_t puerto, std::optional<std::uint16_t> https) {
  std::uint16_t elegido = https.value_or(8443);
  if (elegido == puerto)
    return puro::falla("el puerto HTTPS (" + std::to_string(elegido) +
                       ") es el mismo que el de HTTP: no se atiende HTTPS");
  return elegido;
}

std::string aviso_host_https(std::string_view host) {
  return "Con HTTPS, los celulares del personal entran por " + std::string(host) +
         ". Para que anden sin internet, ese nombre tiene que apuntar a esta PC dentro del local (en el router).";
}

// A step runs only while `ec` is clear, so the first failure is the one returned. Address reuse
// has to be set between open and bind to have effect on the bind. On failure the acceptor goes out
// of scope and its socket is closed.
puro::Resultado<std::shared_ptr<tcp::acceptor>, error_code> escuchar(asio::io_context& io, const tcp::endpoint& donde) {
  auto escucha = std::make_shared<tcp::acceptor>(io);
  error_code ec;
  escucha->open(donde.protocol(), ec);
  if (!ec) escucha->set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) escucha->bind(donde, ec);
  if (!ec) escucha->listen(1024, ec);
  if (ec) return puro::falla(ec);
  return escucha;
}

puro::Resultado<Escuchas, FallaEscuchaPrincipal> abrir_escuchas(ejecucion::Runtime& runtime, EstadoServidor& estado,
                                                                const Servicios& servicios,
                                                                bandeja::SenalApagado senal,
                                                                const ConfigEscucha& config) {
  Escuchas escuchas;
  if (config.casa_host) abrir_https(runtime, estado, servicios, senal, config, escuchas.tareas);
  if (servicios.personal) abrir_personal(runtime, estado, servicios, senal, config, escuchas.tareas);

  const std::string donde = direccion_y_puerto(config.direccion, config.puerto);
  auto principal = escuchar(runtime.contexto(), tcp::endpoint(config.direccion, config.puerto));
  if (!principal)
    return puro::falla(FallaEscuchaPrincipal{
        "Velmora (kelp) no arranca: no se puede escuchar en " + donde + ": " + texto_error_red(principal.error()),
        principal.error() == asio::error::address_in_use});
  escuchas.principal = *principal;
  escribir_linea(stdout, "Velmora (kelp) escuchando en http://" + donde + " — base: " + config.ruta_base.string());
  // Told after the main bind, so the addresses announced already have a listening socket.
  contar_donde_se_entra(config);
  return escuchas;
}

// The parameters are taken by value so that the coroutine owns them across its suspensions. An end
// through the signal leaves `vivo` true; an error clears it last, once the reason has been
// written.
asio::awaitable<void> tarea_servidor(std::shared_ptr<tcp::acceptor> escucha, std::shared_ptr<const http::Servicio> servicio,
                                     bandeja::SenalApagado senal, std::shared_ptr<std::atomic<bool>> vivo) {
  auto servir = bandeja::servir_hasta_apagado(std::move(escucha), std::move(servicio), senal);
  auto r = co_await std::move(servir);
  if (r) co_return;
  escribir_linea(stderr, "el servidor terminó con error: " + r.error());
  registrar("ERROR", "root", "El servidor de Velmora se cayó: " + r.error());
  vivo->store(false);
}

// Has no `vivo` to clear: a staff door that falls does not mark the main server as down.
asio::awaitable<void> tarea_puerta_personal(std::shared_ptr<tcp::acceptor> escucha,
                                            std::shared_ptr<const http::Servicio> servicio,
                                            bandeja::SenalApagado senal) {
  auto servir = bandeja::servir_hasta_apagado(std::move(escucha), std::move(servicio), senal);
  auto r = co_await std::move(servir);
  if (!r) escribir_linea(stderr, "la puerta del personal terminó con error: " + r.error());
}

}  // namespace servidor::main
