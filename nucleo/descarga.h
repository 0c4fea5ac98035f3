// The header that names a downloaded file.
#pragma once

#include <string>
#include <string_view>

namespace nucleo {

// "attachment; filename={nombre}", the name as it is, when it is all ASCII.
// Otherwise the raw UTF-8 would reach the browser as Latin-1 (a «Copetín»
// saved as "CopetÃ­n"): the name goes as filename*=UTF-8''{percent-encoded}
// (RFC 6266, which browsers prefer) beside a quoted ASCII filename= for the
// others, each character outside ASCII written "_" there.
std::string disposicion_de_descarga(std::string_view nombre);

}  // namespace nucleo
