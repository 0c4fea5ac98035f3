// The plain pages: one template rendered with a fixed context per exact
// path (the staff screens, the customer's menu without a table, the
// first-run assistant). Pages with parameters or access logic are served
// elsewhere. A page checks no session: its data comes through the API,
// whose routes check access.
#pragma once

#include <span>
#include <string_view>

#include "servidor/app/respuestas.h"

namespace servidor::app {

struct PaginaRegistrada {
  std::string_view ruta;
  std::string_view plantilla;
  Contexto (*contexto)();
};

extern const std::span<const PaginaRegistrada> PAGINAS;

// The row whose path is exactly `ruta` (case and trailing "/" count).
const PaginaRegistrada* pagina_por_ruta(std::string_view ruta);

// The context of the pages that need none.
Contexto contexto_vacio();

// The instructions the assistant and administration pages show, for the
// user to give an outside AI chat together with a purchase invoice or the
// restaurant's menu; the user pastes the JSON answer back.
extern const std::string_view PROMPT_FACTURA_COMPRA;  // 848 bytes
extern const std::string_view PROMPT_CARTA;           // 859 bytes

}  // namespace servidor::app
