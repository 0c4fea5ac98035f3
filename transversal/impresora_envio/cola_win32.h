// The spooler operations as Windows runs them, over the system's calls
// (plataforma::spooler): the queue opened for each operation and closed
// before it returns, the RAW document always ended once started.
#pragma once

#include <memory>

#include "plataforma/spooler.h"
#include "puro/utf16.h"
#include "transversal/impresora_envio/cola_windows.h"

namespace transversal::impresora_envio {

std::shared_ptr<ColaWindows> cola_win32(std::shared_ptr<plataforma::spooler::ApiSpooler> api);

using puro::utf16::a_utf16;
using puro::utf16::desde_utf16;

}  // namespace transversal::impresora_envio
