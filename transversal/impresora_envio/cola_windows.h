// The print spooler behind the printers of tipo "usb": five operations on
// named print queues, RAW documents and their jobs, with the Windows
// meaning of their Status bits. On Windows it is the system's spooler; on
// Linux the system's own implementation is CUPS (cola_cups.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "transversal/impresora_envio/ranura.h"

namespace transversal::impresora_envio {

// etapa "abrir": the document never started, nothing printed; "escribir":
// it started and broke off.
struct ErrorColaWindows {
  std::string etapa;
  std::string detalle;
  friend bool operator==(const ErrorColaWindows&, const ErrorColaWindows&) = default;
};

struct EstadoDeCola {
  uint32_t status = 0;      // PRINTER_STATUS_* bits
  uint32_t attributes = 0;  // PRINTER_ATTRIBUTE_* bits
};

struct Disponibilidad {
  bool disponible = true;
  std::optional<std::string> motivo;
};

// Stateless; every call opens and closes what it uses. Nothing raises.
class ColaWindows {
 public:
  virtual ~ColaWindows() = default;
  virtual Disponibilidad disponible() = 0;
  virtual puro::Resultado<std::vector<std::string>, std::string> listar_impresoras() = 0;
  virtual puro::Resultado<EstadoDeCola, std::string> estado_impresora(const std::string& nombre) = 0;
  // The job id of the RAW document.
  virtual puro::Resultado<uint32_t, ErrorColaWindows> imprimir_raw(const std::string& nombre, std::string_view bytes,
                                                                   const std::string& documento) = 0;
  // The job's JOB_STATUS_* bits; none when the spooler no longer knows it.
  virtual std::optional<uint32_t> estado_trabajo(const std::string& nombre, uint32_t id_trabajo) = 0;
};

// Bits read by the print queue.
inline constexpr uint32_t kJobPausado = 0x01, kJobError = 0x02, kJobDesconectado = 0x20, kJobSinPapel = 0x40,
                          kJobImpreso = 0x80, kJobColaTrabada = 0x200, kJobAtencion = 0x400, kJobCompleto = 0x1000;
inline constexpr uint32_t kImpresoraPausada = 0x1, kImpresoraError = 0x2, kImpresoraAtascada = 0x8,
                          kImpresoraSinPapel = 0x10, kImpresoraDesconectada = 0x80, kImpresoraNoDisponible = 0x1000,
                          kImpresoraAtencion = 0x100000, kImpresoraTapaAbierta = 0x400000;
inline constexpr uint32_t kAtributoTrabajarDesconectada = 0x400;

// The installed spooler, else the system's own.
Ranura<ColaWindows>& ranura_de_cola_windows();
std::shared_ptr<ColaWindows> cola_windows();

// The printer's problem in Spanish, or none (offline first, then paper,
// jam, cover, not available, error, pause, attention).
std::optional<std::string> texto_estado_impresora(uint32_t status, uint32_t attributes);

// {"disponible": ..., "impresoras": [...], "motivo": ...} for the printer
// settings of the administration page.
nucleo::ValorRespuesta listar_impresoras_windows();

}  // namespace transversal::impresora_envio
