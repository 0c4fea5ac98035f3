// The firewall checker of one port, through which the tray's diagnostics
// and the phone test learn whether the system's own rule exists, which
// networks the PC is connected to and which other rules block the port.
// Every operation blocks its caller for seconds: never call them on the
// asynchronous runtime's threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "redes/firewall/redes.h"
#include "redes/firewall/regla_propia.h"
#include "redes/firewall/reglas.h"

namespace redes::firewall {

// This machine's answers; tests derive a scripted one. It holds the port
// and nothing else.
class ProbadorFirewall {
 public:
  explicit ProbadorFirewall(std::uint16_t puerto) : puerto_(puerto) {}
  virtual ~ProbadorFirewall() = default;
  ProbadorFirewall(const ProbadorFirewall&) = delete;
  ProbadorFirewall& operator=(const ProbadorFirewall&) = delete;

  std::uint16_t puerto() const { return puerto_; }

  // The system's own rule (by name; the port plays no part).
  virtual EstadoRegla comprobar_regla() { return firewall::comprobar_regla(); }
  // The connected networks, or nothing when the query failed.
  virtual std::optional<std::vector<RedConectada>> redes_conectadas() { return firewall::redes_conectadas(); }
  // The other rules that block the port, or nothing when they cannot be read.
  virtual std::optional<std::vector<std::string>> reglas_bloqueantes(std::optional<std::vector<std::string>> categorias) {
    return firewall::reglas_bloqueantes(puerto_, std::move(categorias));
  }

 private:
  std::uint16_t puerto_;
};

}  // namespace redes::firewall
