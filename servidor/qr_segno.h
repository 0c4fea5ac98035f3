// QR codes drawn as inline SVG for the administration pages.
//
// The drawing lands with the device screens; until then every text gets
// the empty picture, so the pages that show one still work.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace servidor::qr_segno {

// The QR code of the text as SVG, or none when the text does not fit the
// largest QR code.
std::optional<std::string> qr_svg(std::string_view texto);

}  // namespace servidor::qr_segno
