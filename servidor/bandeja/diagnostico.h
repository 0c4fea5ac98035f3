// "Ver diagnóstico": what the tray gathers about the server, the PC's
// network, the firewall rule and the backups, and the text of its box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "redes/firewall/probador.h"
#include "servidor/bandeja/foto.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::bandeja {

struct DatosDiagnostico {
  std::optional<std::string> version;
  std::optional<std::string> ruta_log;
  redes::firewall::EstadoRegla regla = redes::firewall::EstadoRegla::Indeterminado;
  std::optional<std::vector<redes::firewall::RedConectada>> red_de_esta_pc;
  std::optional<std::string> ultima_copia;  // local "dd/mm/yyyy HH:MM"
  std::optional<std::string> aviso_respaldo;
};

// Blocks for as long as the firewall queries take. In recovery mode the
// backups are not looked at.
DatosDiagnostico juntar_diagnostico(const main::EstadoServidor& estado, redes::firewall::ProbadorFirewall& probador);

// Eight lines, nine with a backup warning; no line break after the last.
std::string texto_diagnostico(const FotoBandeja& foto, const DatosDiagnostico& datos);

// A file time (100-ns units since 1601-01-01 UTC) as Paraguay's wall time
// "dd/mm/yyyy HH:MM"; none outside the calendar.
std::optional<std::string> fecha_local_de_archivo(std::int64_t modificado);

}  // namespace servidor::bandeja
