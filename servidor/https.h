// The HTTPS listener: the program's own accept loop and the serving of one
// TLS connection with the owner's certificate.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <memory>

#include "redes/tls.h"
#include "servidor/bandeja/apagado.h"
#include "servidor/http.h"

namespace servidor::https {

inline constexpr std::chrono::milliseconds kLimiteSaludo = std::chrono::seconds(10);

// Accepts TLS connections until the signal, each served by the main service
// on a task of its own (no limit on their number); an accept error is told on
// the standard error stream and accepting goes on after 50 ms. Ends once the
// signal was given and every connection has closed. Prints nothing at its end.
boost::asio::awaitable<void> aceptar_https(std::shared_ptr<boost::asio::ip::tcp::acceptor> escucha,
                                           redes::ConfigTls config, std::shared_ptr<const http::Servicio> servicio,
                                           bandeja::SenalApagado senal);

// One HTTPS connection: the TLS handshake within `limite` (a failure or a
// silent peer closes it without a word), then HTTP/1.1 until it ends; a close
// asked through the ficha lets the request in progress finish first.
boost::asio::awaitable<void> atender_conexion_tls(boost::asio::ip::tcp::socket conexion,
                                                  boost::asio::ip::tcp::endpoint direccion,
                                                  std::shared_ptr<boost::asio::ssl::context> config,
                                                  std::shared_ptr<const http::Servicio> servicio,
                                                  std::shared_ptr<http::Conexiones::Ficha> ficha,
                                                  std::chrono::milliseconds limite = kLimiteSaludo);

// The asio side of a configuration: shares its OpenSSL context.
std::shared_ptr<boost::asio::ssl::context> contexto_asio(const redes::ConfigTls& config);

}  // namespace servidor::https
