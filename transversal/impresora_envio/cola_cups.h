// The spooler of this platform: CUPS, reached through libcups at the
// server it names (cupsServer(): CUPS_SERVER, the client settings, or the
// system's socket). Its printer and job states are told in the Windows
// bits the print queue reads: a stopped queue is paused, media-empty is out
// of paper, media-jam a paper jam, door-open an open cover, offline-report
// offline; a completed job is complete, a canceled or aborted one has an
// error, a held one is paused.
#pragma once

#include <memory>

#include "transversal/impresora_envio/cola_windows.h"

namespace transversal::impresora_envio {

std::shared_ptr<ColaWindows> cola_cups();

}  // namespace transversal::impresora_envio
