// The shutdown signal every server task watches, and the serving of a plain
// HTTP listener until it is given.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <string>

#include "puro/resultado.h"
#include "servidor/ejecucion.h"
#include "servidor/http.h"

namespace servidor::bandeja {

// False when created, given once by the shutdown, never taken back. Copies
// share one signal.
using SenalApagado = ejecucion::Aviso;

// Completes once the signal is given (at once when it already was).
boost::asio::awaitable<void> esperar_apagado(SenalApagado senal);

// Serves a bound listener until the signal; then stops accepting, lets every
// open connection finish its request in progress and returns once the last
// has closed. Accept errors pause 50 ms and accepting goes on; only a
// listening socket that can no longer accept ends serving with an error.
boost::asio::awaitable<puro::Resultado<puro::Nada, std::string>> servir_hasta_apagado(
    std::shared_ptr<boost::asio::ip::tcp::acceptor> escucha, std::shared_ptr<const http::Servicio> servicio,
    SenalApagado senal);

}  // namespace servidor::bandeja
