// The main, staff and HTTPS listeners: the services that mark each request
// with its door, the opening of the listeners in their order with their
// messages and notices, and the tasks that serve them.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "puro/resultado.h"
#include "servidor/app/pedido.h"
#include "servidor/bandeja/apagado.h"
#include "servidor/ejecucion.h"
#include "servidor/http.h"
#include "servidor/main/estado.h"

namespace servidor::main {

struct Servicios {
  std::shared_ptr<const http::Servicio> principal;
  std::shared_ptr<const http::Servicio> personal;  // null: no staff listener
};

// With a staff port other than the main port: two services, marking Puerta
// main and staff. With a staff port equal to the main port: the main service
// alone, marking Puerta main, and the notice of the repeated door. Without a
// staff port: one service that marks nothing.
Servicios armar_servicios(app::Manejador manejador, ejecucion::PoolBloqueo& bloqueo, const EstadoServidor& estado);

// `puerto_https`, or 8443 when absent; the error text when it is the main port.
puro::Resultado<std::uint16_t, std::string> puerto_https(std::uint16_t puerto, std::optional<std::uint16_t> puerto_https);

// The notice about the host name phones use for HTTPS.
std::string aviso_host_https(std::string_view host);

struct ConfigEscucha {
  boost::asio::ip::address_v4 direccion;  // 0.0.0.0, or 127.0.0.1 to serve this PC alone
  std::uint16_t puerto = 8080;
  std::optional<std::filesystem::path> casa_host;  // HTTPS is tried only with one
  std::optional<std::uint16_t> puerto_https;       // from red.json
  std::filesystem::path ruta_base;
};

// The listeners once bound: the main one, not yet served, and the tasks of
// the HTTPS and staff listeners already serving, in that order.
struct Escuchas {
  std::shared_ptr<boost::asio::ip::tcp::acceptor> principal;
  std::vector<ejecucion::ManijaTarea> tareas;
};

// The main listener could not bind: the start ends (exit status 2).
struct FallaEscuchaPrincipal {
  std::string mensaje;  // "Velmora (kelp) no arranca: no se puede escuchar en {address}: {error}"
  bool en_uso;          // the operating system said the address is in use
};

// Opens, strictly in this order, the HTTPS listener (only with a host home
// and usable TLS files), the staff listener (only with a staff service) and
// the main listener, with the messages and notices of each; a failure of the
// first two leaves that door off and the start goes on. Then tells where the
// system can be reached (standard output and pos.log). Tasks go on the
// runtime's I/O threads.
puro::Resultado<Escuchas, FallaEscuchaPrincipal> abrir_escuchas(ejecucion::Runtime& runtime, EstadoServidor& estado,
                                                                const Servicios& servicios,
                                                                bandeja::SenalApagado senal,
                                                                const ConfigEscucha& config);

// The main server task: serves until the signal; an error is written to the
// standard error stream and to pos.log, and clears `vivo`.
boost::asio::awaitable<void> tarea_servidor(std::shared_ptr<boost::asio::ip::tcp::acceptor> escucha,
                                            std::shared_ptr<const http::Servicio> servicio,
                                            bandeja::SenalApagado senal, std::shared_ptr<std::atomic<bool>> vivo);

// The staff server task: the same, its error only on the standard error stream.
boost::asio::awaitable<void> tarea_puerta_personal(std::shared_ptr<boost::asio::ip::tcp::acceptor> escucha,
                                                   std::shared_ptr<const http::Servicio> servicio,
                                                   bandeja::SenalApagado senal);

// Binds a listening TCP socket (address reuse as the platform's servers do).
puro::Resultado<std::shared_ptr<boost::asio::ip::tcp::acceptor>, boost::system::error_code> escuchar(
    boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& donde);

}  // namespace servidor::main
