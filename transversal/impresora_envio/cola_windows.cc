/*
 * Chooses the spooler in use and turns its answers into what people read: one Spanish sentence for
 * a printer's status bits, and the JSON answer for the settings page. cola_windows() is the access
 * point; it prefers the spooler installed in the slot and otherwise falls back to a CUPS one.
 * Failures of the spooler become a reason in the answer and are not passed on as errors.
 */
#include "transversal/impresora_envio/cola_windows.h"

#include "transversal/impresora_envio/cola_cups.h"

namespace transversal::impresora_envio {

using nucleo::ValorRespuesta;

// Allocated once and never destroyed, so the slot stays usable by code that runs while the program
// is ending.
Ranura<ColaWindows>& ranura_de_cola_windows() {
  static auto* r = new Ranura<ColaWindows>();
  return *r;
}

std::shared_ptr<ColaWindows> cola_windows() {
  // The slot is read on every call, so a spooler installed later takes effect at once, even after
  // the fallback was created.
  if (auto c = ranura_de_cola_windows().leer()) return c;
  static auto* propia = new std::shared_ptr<ColaWindows>(cola_cups());
  return *propia;
}

std::optional<std::string> texto_estado_impresora(uint32_t status, uint32_t attributes) {
  if (attributes & kAtributoTrabajarDesconectada) return "la impresora está desconectada";
  // The order is the priority, as the first bit that matches wins: 0x10 | 0x1, out of paper and
  // paused, reads "sin papel".
  static constexpr std::pair<uint32_t, const char*> kReglas[] = {
      {kImpresoraDesconectada, "la impresora está desconectada"},
      {kImpresoraSinPapel, "sin papel"},
      {kImpresoraAtascada, "papel atascado"},
      {kImpresoraTapaAbierta, "tapa abierta"},
      {kImpresoraNoDisponible, "la impresora no está disponible"},
      {kImpresoraError, "error en la impresora"},
      {kImpresoraPausada, "la impresora está en pausa"},
      {kImpresoraAtencion, "la impresora necesita atención"},
  };
  for (const auto& [bit, texto] : kReglas)
    if (status & bit) return std::string(texto);
  return std::nullopt;
}

ValorRespuesta listar_impresoras_windows() {
  // Every outcome has the same three keys; "motivo" is null on success, and a failure has an empty
  // list of printers.
  const auto respuesta = [](bool disponible, ValorRespuesta::Lista nombres, ValorRespuesta motivo) {
    return ValorRespuesta::dict({{"disponible", ValorRespuesta::booleano(disponible)},
                                 {"impresoras", ValorRespuesta::lista(std::move(nombres))},
                                 {"motivo", std::move(motivo)}});
  };
  const std::shared_ptr<ColaWindows> cola = cola_windows();
  if (Disponibilidad d = cola->disponible(); !d.disponible)
    return respuesta(false, {}, d.motivo ? ValorRespuesta::texto(*d.motivo) : ValorRespuesta::nulo());
  auto nombres = cola->listar_impresoras();
  if (!nombres)
    return respuesta(false, {},
                     ValorRespuesta::texto("no se pudo leer la lista de Windows (" + nombres.error() + ")"));
  ValorRespuesta::Lista lista;
  for (auto& n : *nombres) lista.push_back(ValorRespuesta::texto(std::move(n)));
  return respuesta(true, std::move(lista), ValorRespuesta::nulo());
}

}  // namespace transversal::impresora_envio
