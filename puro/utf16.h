// Texts as Windows hands them over and takes them: UTF-16 code units, each
// unpaired surrogate (or ill-formed UTF-8 on the way in) read as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace puro::utf16 {

std::u16string a_utf16(std::string_view texto);
std::string desde_utf16(std::u16string_view texto);

}  // namespace puro::utf16
