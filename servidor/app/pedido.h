// A request as the listeners hand it to the program's request handler, and
// that handler's shape.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "puro/resultado.h"
#include "servidor/app/respuesta.h"

namespace servidor::app {

// By which door a request came in. The listeners attach it only when a staff
// port is configured; without one, requests carry none.
enum class Puerta : std::uint8_t { Principal = 1, Personal = 2 };

// The longest a listener waits for each piece of a request body.
inline constexpr std::chrono::milliseconds kPlazoLecturaCuerpo = std::chrono::seconds(30);

// The body of one request, read as it arrives. Used only from the request's
// own task (the coroutine the listener runs it in).
class LectorCuerpo {
 public:
  virtual ~LectorCuerpo() = default;
  // The next piece (never empty); nothing at the end of the body; the error
  // text when the transfer breaks or is cut short. A client that asked for
  // "100 Continue" gets it before the first read.
  virtual boost::asio::awaitable<puro::Resultado<std::optional<std::string>, std::string>> siguiente() = 0;
};

struct Pedido {
  std::string metodo;    // as sent: "GET", "POST", ...
  std::string objetivo;  // the request target as sent, query included
  unsigned version = 11;  // 10 or 11
  Cabeceras cabeceras;
  boost::asio::ip::tcp::endpoint cliente;
  std::optional<Puerta> puerta;
  std::optional<std::uint64_t> largo_declarado;  // Content-Length, when sent
  LectorCuerpo* cuerpo = nullptr;                 // never null while handled
  // How long the listener waits for each piece of the body.
  std::chrono::milliseconds plazo_lectura = kPlazoLecturaCuerpo;
  // Whether the client has gone already (closed or reset its end of the
  // connection); callable from any thread while the request is handled.
  // Unset: the client is taken to be there.
  std::function<bool()> cliente_se_fue;
};

enum class FallaCuerpo { Excede, Cortado, SinLugar };

// What a body must wait for before it grows past `bytes`: `pasar` is
// awaited once, when the declared length or the bytes read go beyond them,
// before anything more is read; false stops the read.
struct Umbral {
  std::uint64_t bytes;
  std::function<boost::asio::awaitable<bool>()> pasar;
};

// The whole body when it is at most `limite` bytes. A declared length over
// the limit is refused before anything is read; a body that grows past it
// stops being read as soon as it does; one held back by `umbral` is
// SinLugar.
boost::asio::awaitable<puro::Resultado<std::string, FallaCuerpo>> leer_cuerpo(
    Pedido& pedido, std::uint64_t limite, std::optional<Umbral> umbral = std::nullopt);

// The program's request handler: every request of every listener, whatever
// its method and path. It runs on the request's task, on the I/O threads, and
// hands blocking work (every database or file access) to the blocking pool
// (servidor::ejecucion::en_bloqueo). It answers everything: a failure becomes
// an answer, never an exception.
using Manejador = std::function<boost::asio::awaitable<Respuesta>(Pedido&)>;

}  // namespace servidor::app
