// The text functions that compare names typed by people: the comparison form
// of a name and the Python string methods it is made of, all on the Unicode
// 16.0 tables. They never fail. Bytes that are not valid UTF-8 pass through
// unchanged and are never white space.
#pragma once

#include <string>
#include <string_view>

#include "puro/minusculas.h"

namespace nucleo::texto {

// The form every stored normalised name and every name match uses: Python's
// " ".join(t.lower().split()), where t is the text with each character
// replaced on its own by its canonical decomposition without nonspacing marks
// (Hangul syllables by rule into their jamo). No reordering of marks, no
// recomposition, no compatibility mappings ("ﬁ" stays), no case folding
// ("ß" stays).
std::string normalizar_texto(std::string_view texto);

// Python's str.lower(), with the final-sigma rule.
using puro::minusculas::a_minusculas;

// Python's str.casefold() (full folding: "ß" becomes "ss").
std::string plegar_caso(std::string_view texto);

// When c is a Hangul syllable, appends its two or three conjoining jamo
// (the Unicode standard's decomposition) and answers true.
bool agregar_jamo_de_hangul(char32_t c, std::string& destino);

// Python's " ".join(texto.split()): runs of the 29 characters of
// str.isspace() become one blank, none at either end.
std::string colapsar_espacios(std::string_view texto);

}  // namespace nucleo::texto
