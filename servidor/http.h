// The HTTP/1.1 server under the three listeners: the accept loop they share,
// the serving of one connection (plain or TLS), and the registry of open
// connections through which a shutdown asks each one to finish.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "puro/resultado.h"
#include "servidor/app/pedido.h"
#include "servidor/ejecucion.h"

namespace servidor::http {

// How long a streamed file (a download of the data, of a backup, of the
// metrics) may leave its client with bytes waiting and take nothing, once
// the end of the process waits for what is at work. A client that reads at
// any pace, however slow, has its bytes acknowledged many times a second on
// a local network, and a phone that changes access point is back within a
// few seconds; 30 s is the same silence a body being received is allowed.
// With the tasks' 10 s after it, the close still ends well inside the 120 s
// a new start waits for the one that is closing.
inline constexpr std::chrono::seconds kPlazoEnvioTrabado{30};

// How long a connection may keep the server waiting for its client: to
// complete a request head (counted from the accept for a connection's first
// request, from the first byte for later ones), between requests on a
// keep-alive connection, and for each piece of a request body. A limit that
// passes closes the connection without an answer. And, once
// cortar_envios_trabados was called, how long a streamed file may wait for
// a client that takes nothing: the connection is then cut.
struct Plazos {
  std::chrono::milliseconds cabeza = std::chrono::seconds(10);
  std::chrono::milliseconds ocio = std::chrono::seconds(60);
  std::chrono::milliseconds cuerpo = app::kPlazoLecturaCuerpo;
  std::chrono::milliseconds envio_trabado = kPlazoEnvioTrabado;
};

// The end of the process has begun to wait for the copies at work (the
// tray's "Salir", the shutdown). From now on a streamed file whose client
// has taken nothing for its service's `envio_trabado`, with bytes waiting
// for it, is cut: its connection is reset and its body dropped, and with
// the body what it holds (the copy in progress it counts, its temporary
// folder). The silence counts from the client's last byte, before the call
// too. Process-wide, for good.
void cortar_envios_trabados();

// What serves the requests of one listener: the program's request handler,
// the door mark it attaches to each request (none without a staff port), the
// pool where streamed file bodies are read, and the connections' limits.
struct Servicio {
  app::Manejador manejador;
  std::optional<app::Puerta> puerta;
  ejecucion::PoolBloqueo* bloqueo = nullptr;
  Plazos plazos{};
};

// The open connections of one listener.
class Conexiones {
  struct Estado;

 public:
  // Held by a connection for as long as it is open.
  class Ficha : public std::enable_shared_from_this<Ficha> {
   public:
    ~Ficha();
    // Whether a graceful close was asked (readable from any thread).
    bool cierre_pedido() const { return cierre_.load(); }
    // What to do on the connection's executor when a close is asked; it runs
    // at once when one was asked already. Set and cleared only from the
    // connection's executor.
    void fijar_accion(std::function<void()> accion);
    // The connection waits for its client (for a request head, or between
    // requests) from now on; or it is busy with a request. A connection is
    // born waiting. Only a waiting one is closed to free descriptors.
    void marcar_en_espera();
    void marcar_ocupada();

   private:
    friend class Conexiones;
    friend std::size_t desalojar_en_espera(std::size_t cuantas);
    void pedir_cierre();
    boost::asio::any_io_executor ex_;
    std::atomic<bool> cierre_{false};
    std::function<void()> accion_;
    std::shared_ptr<Estado> registro_;
    std::uint64_t id_ = 0;
    // Since when it waits for its client, in steady-clock nanoseconds; 0
    // while busy.
    std::atomic<std::int64_t> en_espera_desde_{0};
  };

  Conexiones();
  // A connection that runs on `ex` opens.
  std::shared_ptr<Ficha> abrir(const boost::asio::any_io_executor& ex);
  // Asks every open connection, and every one opened later, to finish: the
  // request in progress completes, keep-alive ends, one waiting for its
  // client closes.
  void cerrar_todas();
  // Completes once cerrar_todas was called and no connection is open.
  boost::asio::awaitable<void> esperar_cerradas();
  std::size_t abiertas() const;

 private:
  friend std::size_t desalojar_en_espera(std::size_t cuantas);
  std::shared_ptr<Estado> estado_;
};

// Connections open at this moment on every listener of the process.
std::size_t conexiones_abiertas();

// Asks the `cuantas` connections of the whole process that have waited
// longest for their client to close (the shutdown's graceful close, so one
// that has just become busy still finishes its request): what is left to
// free descriptors when they run short. Gives how many were asked.
std::size_t desalojar_en_espera(std::size_t cuantas);

// How many connections the process may hold open before the ones waiting
// longest are closed to make room for a new one: the descriptor limit less
// a quarter kept for the database, log and metrics files; none without a
// limit.
std::optional<std::size_t> tope_de_conexiones();

// Serves HTTP/1.1 on an open connection until the client closes it, an error
// cuts it, keep-alive ends, one of the service's limits passes, or the ficha
// asks it to finish. Every answer gets the security headers. Errors are not
// reported: the connection just ends.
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
// once the last one has closed. A connection accepted beyond
// tope_de_conexiones, and an accept refused for lack of descriptors, first
// close the connections that have waited longest for their client. Ends early, with the error's text, only when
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
