// The spooler operations as Windows runs them, over the system's calls
// (plataforma::spooler): the queue opened for each operation and closed
// before it returns, the RAW document always ended once started.
#pragma once

#include <memory>

#include "plataforma/spooler.h"
#include "transversal/impresora_envio/cola_windows.h"

namespace transversal::impresora_envio {

std::shared_ptr<ColaWindows> cola_win32(std::shared_ptr<plataforma::spooler::ApiSpooler> api);

// UTF-8 to UTF-16 and back; an unpaired surrogate (or a bad byte) becomes
// U+FFFD.
std::u16string a_utf16(std::string_view texto);
std::string desde_utf16(std::u16string_view texto);

}  // namespace transversal::impresora_envio
