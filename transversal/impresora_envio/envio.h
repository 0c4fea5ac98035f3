// Sending one print job to its printer and saying what became of it:
// network printers over TCP with the ESC/POS status query (DLE EOT) before
// and after the bytes, Windows queues as a RAW job followed for 2 seconds.
// Nothing here fails: every failure is an outcome with a Spanish motivo.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transversal/impresora/valor.h"
#include "transversal/impresora_envio/conexion.h"
#include "transversal/impresora_envio/ranura.h"

namespace transversal::impresora_envio {

using impresora::ValorJson;

struct ResultadoEnvio {
  std::string motivo;
  std::vector<std::string> problemas;  // what stopped a network printer before printing
  std::string estado;                  // "impresa", "entregada", "fallo" or "desconocido"
  bool sin_respuesta = false;          // the network printer took no connection
  bool retenible = false;              // it prints by itself once a person fixes it
  friend bool operator==(const ResultadoEnvio&, const ResultadoEnvio&) = default;
};

struct EstadoImpresoraRed {
  std::vector<std::string> problemas;  // in the order found, no repetition
  std::optional<std::string> resumen;  // the problems joined with ", "; none without
  bool conectada = false;
  bool respondio = false;  // every query got a valid status byte
  friend bool operator==(const EstadoImpresoraRed&, const EstadoImpresoraRed&) = default;
};

// DLE EOT 2 (offline cause) and DLE EOT 4 (paper sensor) with 400 ms
// timeouts, the connection's timeouts restored afterwards. A reply that does
// not come in time, or an invalid byte, answers respondio false and no
// problems; the connection's failures (setting timeouts, sending, a
// connection found reset or closed while waiting for the reply) are the
// result.
puro::Resultado<EstadoImpresoraRed, FallaDeRed> consultar_estado_escpos(ConexionImpresora& conexion);

struct ProblemasResumidos {
  bool retenible = false;
  std::vector<std::string> lista;
  friend bool operator==(const ProblemasResumidos&, const ProblemasResumidos&) = default;
};

// A cover open outweighs paper, paper outweighs an error: the problem a
// person must fix first, and whether the printer then goes on by itself.
ProblemasResumidos resumir_problemas(const std::vector<std::string>& problemas);

// Connects to the network printer described and asks its status once.
EstadoImpresoraRed consultar_impresora_red(const ValorJson& descripcion);

// The bytes to the printer described (may be null). A network printer's job
// is "impresa" when the printer answered the status query after it, or,
// without that answer, when it acknowledged every byte within 10 s;
// otherwise "desconocido".
ResultadoEnvio enviar_trabajo(const ValorJson* descripcion, std::string_view bytes);

// The time of the waits of a job: the 2 s follow of a Windows job, and the
// wait for a network printer to acknowledge every byte. Replaceable for
// tests.
class RelojDeSeguimiento {
 public:
  virtual ~RelojDeSeguimiento() = default;
  virtual std::chrono::steady_clock::time_point ahora() = 0;
  virtual void esperar(Milisegundos t) = 0;
};
Ranura<RelojDeSeguimiento>& ranura_de_reloj_de_seguimiento();

}  // namespace transversal::impresora_envio
