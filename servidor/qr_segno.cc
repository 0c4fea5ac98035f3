#include "servidor/qr_segno.h"

namespace servidor::qr_segno {

std::optional<std::string> qr_svg(std::string_view) { return std::string(); }

}  // namespace servidor::qr_segno
