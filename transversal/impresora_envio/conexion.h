// The TCP stream to a network receipt printer, behind a small interface so
// that the sending can be tried against scripted connections, and the one
// way the print queue connects (`conectar`), which tests may replace.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "puro/resultado.h"
#include "transversal/impresora_envio/ranura.h"

namespace transversal::impresora_envio {

using Milisegundos = std::chrono::milliseconds;

// A send or a receive that failed: the system's text (worded as Windows
// words it), and whether the call only ran out of time, the printer maybe
// still there, rather than finding the connection reset or closed.
struct FallaDeRed {
  std::string texto;
  bool tiempo_agotado = false;
  friend bool operator==(const FallaDeRed&, const FallaDeRed&) = default;
};

// Errors are the system's texts, worded as Windows words them.
class ConexionImpresora {
 public:
  virtual ~ConexionImpresora() = default;
  // The read timeout now in force; none when reads wait for ever.
  virtual puro::Resultado<std::optional<Milisegundos>, std::string> timeout_de_lectura() = 0;
  // Sets the read and the write timeout together (none: wait for ever).
  virtual puro::ResultadoNada<std::string> fijar_timeouts(std::optional<Milisegundos> t) = 0;
  virtual puro::ResultadoNada<FallaDeRed> escribir_todo(std::string_view bytes) = 0;
  // One receive of at most n bytes; empty when the printer closed.
  virtual puro::Resultado<std::string, FallaDeRed> leer(size_t n) = 0;
  // How many of the bytes written the printer has not acknowledged yet,
  // sent or still waiting to be sent (Linux: SIOCOUTQ); none where the
  // system cannot tell, as on Windows.
  virtual puro::Resultado<std::optional<size_t>, std::string> bytes_sin_confirmar() = 0;
};

using ResultadoConexion = puro::Resultado<std::unique_ptr<ConexionImpresora>, std::string>;

// Resolves host and port and tries each address with a 2 s connect
// timeout; the first that connects gets 2 s read and write timeouts. The
// last attempt's error when none connects; "getaddrinfo returns an empty
// list" when there is no address.
ResultadoConexion conectar_tcp(const std::string& host, uint16_t puerto);

// How the queue connects: the installed connector, else conectar_tcp.
using Conector = std::function<ResultadoConexion(const std::string& host, uint16_t puerto)>;
Ranura<Conector>& ranura_de_conector();
ResultadoConexion conectar(const std::string& host, uint16_t puerto);

// The system's text for a failed network call with this errno.
std::string texto_error_red(int numero_errno);

}  // namespace transversal::impresora_envio
