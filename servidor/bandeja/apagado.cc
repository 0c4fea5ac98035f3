/*
 * Accepts connections on a plain listener until the signal and hands each accepted socket to a
 * detached coroutine of its own, which serves it and then closes it.
 */
#include "servidor/bandeja/apagado.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

namespace servidor::bandeja {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// Everything is taken by value: the coroutine is detached, so its frame must own the socket, the
// service and the ficha while the connection lasts.
asio::awaitable<void> atender_http(tcp::socket socket, tcp::endpoint cliente,
                                   std::shared_ptr<const http::Servicio> servicio,
                                   std::shared_ptr<http::Conexiones::Ficha> ficha) {
  co_await http::servir_conexion(socket, cliente, *servicio, *ficha);
  // Passing ec keeps shutdown and close from throwing when the peer has already gone.
  boost::system::error_code ec;
  socket.shutdown(tcp::socket::shutdown_send, ec);
  socket.close(ec);
}

}  // namespace

asio::awaitable<void> esperar_apagado(SenalApagado senal) { co_await senal.esperar(); }

asio::awaitable<puro::Resultado<puro::Nada, std::string>> servir_hasta_apagado(
    std::shared_ptr<tcp::acceptor> escucha, std::shared_ptr<const http::Servicio> servicio, SenalApagado senal) {
  auto base = escucha->get_executor();
  http::AlConectar al_conectar = [servicio](tcp::socket socket, tcp::endpoint cliente,
                                            std::shared_ptr<http::Conexiones::Ficha> ficha) {
    // Read beforehand, because the call below moves from the socket and arguments have no fixed
    // evaluation order.
    auto ex = socket.get_executor();
    asio::co_spawn(ex, atender_http(std::move(socket), cliente, servicio, std::move(ficha)), asio::detached);
  };
  http::AlFallarAceptar al_fallar = [](const boost::system::error_code& ec) {
    return !http::error_de_escucha_inservible(ec);
  };
  auto aceptar = http::aceptar_hasta(escucha, senal, base, std::move(al_conectar), std::move(al_fallar));
  co_return co_await std::move(aceptar);
}

}  // namespace servidor::bandeja
