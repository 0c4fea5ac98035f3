// Bytes that should be UTF-8, checked or repaired. Reading and writing
// single characters is puro::pytexto's.
#pragma once

#include <string>
#include <string_view>

namespace puro::utf8 {

// The text with each ill-formed part replaced by U+FFFD, one for each
// maximal part that could start a sequence (the rule of Python's
// decode("utf-8", "replace")).
std::string reparar(std::string_view bytes);

bool es_valido(std::string_view bytes);

}  // namespace puro::utf8
