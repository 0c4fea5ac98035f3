#include "servidor/https.h"

#include <openssl/ssl.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstdio>
#include <string>

namespace servidor::https {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

constexpr auto kComoTupla = asio::as_tuple(asio::use_awaitable);
// A close_notify that the peer never answers must not hold the task.
constexpr auto kLimiteCierre = std::chrono::seconds(1);

void cortar_al_vencer(asio::steady_timer& reloj, tcp::socket& socket, std::chrono::milliseconds limite) {
  reloj.expires_after(limite);
  reloj.async_wait([&socket](error_code ec) {
    if (!ec) socket.cancel(ec);
  });
}

}  // namespace

std::shared_ptr<asio::ssl::context> contexto_asio(const redes::ConfigTls& config) {
  SSL_CTX_up_ref(config.contexto());
  return std::make_shared<asio::ssl::context>(config.contexto());
}

asio::awaitable<void> atender_conexion_tls(tcp::socket conexion, tcp::endpoint direccion,
                                           std::shared_ptr<asio::ssl::context> config,
                                           std::shared_ptr<const http::Servicio> servicio,
                                           std::shared_ptr<http::Conexiones::Ficha> ficha,
                                           std::chrono::milliseconds limite) {
  asio::ssl::stream<tcp::socket> flujo(std::move(conexion), *config);
  tcp::socket& socket = flujo.next_layer();
  asio::steady_timer reloj(socket.get_executor());
  {
    // A close asked during the handshake cuts it.
    ficha->fijar_accion([&socket] {
      error_code ec;
      socket.cancel(ec);
    });
    cortar_al_vencer(reloj, socket, limite);
    auto [ec] = co_await flujo.async_handshake(asio::ssl::stream_base::server, kComoTupla);
    reloj.cancel();
    ficha->fijar_accion({});
    if (ec || ficha->cierre_pedido()) {
      error_code ignorado;
      socket.close(ignorado);
      co_return;
    }
  }
  co_await http::servir_conexion(flujo, direccion, *servicio, *ficha);
  cortar_al_vencer(reloj, socket, kLimiteCierre);
  co_await flujo.async_shutdown(kComoTupla);
  reloj.cancel();
  error_code ignorado;
  socket.close(ignorado);
}

asio::awaitable<void> aceptar_https(std::shared_ptr<tcp::acceptor> escucha, redes::ConfigTls config,
                                    std::shared_ptr<const http::Servicio> servicio, bandeja::SenalApagado senal) {
  auto contexto = contexto_asio(config);
  auto base = escucha->get_executor();
  http::AlConectar al_conectar = [contexto, servicio](tcp::socket socket, tcp::endpoint cliente,
                                                      std::shared_ptr<http::Conexiones::Ficha> ficha) {
    auto ex = socket.get_executor();
    asio::co_spawn(ex, atender_conexion_tls(std::move(socket), cliente, contexto, servicio, std::move(ficha)),
                   asio::detached);
  };
  http::AlFallarAceptar al_fallar = [](const error_code& ec) {
    std::string linea = "HTTPS: no se pudo aceptar una conexión: " + ec.message() + "\n";
    std::fputs(linea.c_str(), stderr);
    return true;
  };
  auto aceptar = http::aceptar_hasta(escucha, senal, base, std::move(al_conectar), std::move(al_fallar));
  co_await std::move(aceptar);
}

}  // namespace servidor::https
