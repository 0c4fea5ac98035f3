// The HTTP/1.1 server under the three listeners: the accept loop they share,
// the serving of one connection (plain or TLS), and the registry of open
// connections through which a shutdown asks each one to finish.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "puro/resultado.h"
#include "servidor/app/pedido.h"
#include "servidor/ejecucion.h"

namespace servidor::http {

// What serves the requests of one listener: the program's request handler,
// the door mark it attaches to each request (none without a staff port), and
// the pool where streamed file bodies are read.
struct Servicio {
  app::Manejador manejador;
  std::optional<app::Puerta> puerta;
  ejecucion::PoolBloqueo* bloqueo = nullptr;
};

// The open connections of one listener.
class Conexiones {
  struct Estado;

 public:
  // Held by a connection for as long as it is open.
  class Ficha {
   public:
    ~Ficha();
    // Whether a graceful close was asked (readable from any thread).
    bool cierre_pedido() const { return cierre_.load(); }
    // What to do on the connection's executor when a close is asked; it runs
    // at once when one was asked already. Set and cleared only from the
    // connection's executor.
    void fijar_accion(std::function<void()> accion);

   private:
    friend class Conexiones;
    boost::asio::any_io_executor ex_;
    std::atomic<bool> cierre_{false};
    std::function<void()> accion_;
    std::shared_ptr<Estado> registro_;
    std::uint64_t id_ = 0;
  };

  Conexiones();
  // A connection that runs on `ex` opens.
  std::shared_ptr<Ficha> abrir(const boost::asio::any_io_executor& ex);
  // Asks every open connection, and every one opened later, to finish: the
  // request in progress completes, keep-alive ends, an idle one closes.
  void cerrar_todas();
  // Completes once cerrar_todas was called and no connection is open.
  boost::asio::awaitable<void> esperar_cerradas();
  std::size_t abiertas() const;

 private:
  std::shared_ptr<Estado> estado_;
};

// Serves HTTP/1.1 on an open connection until the client closes it, an error
// cuts it, keep-alive ends or the ficha asks it to finish. Every answer gets
// the security headers. Errors are not reported: the connection just ends.
boost::asio::awaitable<void> servir_conexion(boost::asio::ip::tcp::socket& flujo,
                                             const boost::asio::ip::tcp::endpoint& cliente,
                                             const Servicio& servicio, Conexiones::Ficha& ficha);
boost::asio::awaitable<void> servir_conexion(boost::asio::ssl::stream<boost::asio::ip::tcp::socket>& flujo,
                                             const boost::asio::ip::tcp::endpoint& cliente,
                                             const Servicio& servicio, Conexiones::Ficha& ficha);

// A new connection, on the executor it will run on for its whole life
// (ejecucion::ejecutor_para_conexion), with its ficha.
using AlConectar = std::function<void(boost::asio::ip::tcp::socket, boost::asio::ip::tcp::endpoint,
                                      std::shared_ptr<Conexiones::Ficha>)>;
// An accept error: true to pause 50 ms and go on accepting, false to stop
// serving with that error.
using AlFallarAceptar = std::function<bool(const boost::system::error_code&)>;

// Coroutines here take their arguments by value, and callers bind a coroutine
// call to a name before awaiting it: g++ 12 may destroy a temporary of a
// co_await expression twice.

// The accept loop of every listener: accepts until `apagado` is given, then
// closes the listening socket, asks every connection to finish and completes
// once the last one has closed. Ends early, with the error's text, only when
// `al_fallar` gives up on an accept error (the open connections then go on
// by themselves). Each connection runs on ejecucion::ejecutor_para_conexion
// of `base`.
boost::asio::awaitable<puro::Resultado<puro::Nada, std::string>> aceptar_hasta(
    std::shared_ptr<boost::asio::ip::tcp::acceptor> escucha, ejecucion::Aviso apagado,
    boost::asio::any_io_executor base, AlConectar al_conectar, AlFallarAceptar al_fallar);

// Whether an accept error means the listening socket itself is unusable (it
// will never accept again), as opposed to a passing shortage or a client
// that went away.
bool error_de_escucha_inservible(const boost::system::error_code& ec);

}  // namespace servidor::http
