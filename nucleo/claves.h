// The value under a key of an answer's dict. A dict may hold a key more
// than once and every writer keeps its last entry, so the last entry is
// the key's value here too.
#pragma once

#include <string_view>

#include "nucleo/valor_respuesta.h"

namespace nucleo {

// The key's value, or nullptr when the dict has no such key.
const ValorRespuesta* valor_en(const ValorRespuesta::Dict& d, std::string_view clave);

// The key's value, or Null when there is none: also for a value that is
// not a dict and for no value at all.
const ValorRespuesta& valor_de_clave(const ValorRespuesta::Dict& d, std::string_view clave);
const ValorRespuesta& valor_de_clave(const ValorRespuesta& v, std::string_view clave);
const ValorRespuesta& valor_de_clave(const ValorRespuesta* v, std::string_view clave);

}  // namespace nucleo
