// The quoted form in which diagnostic texts (error forms, value forms) show a
// text: between double quotes, with a backslash before " and \, the escapes
// \n \r \t \0, \u{h} (lowercase hex, no leading zeros) for any other
// character that is not printable, every other character as it is.
#pragma once

#include <string>
#include <string_view>

namespace puro::diagnostico {

std::string citar(std::string_view texto);

}  // namespace puro::diagnostico
