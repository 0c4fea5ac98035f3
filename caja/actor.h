// The acting staff user that routes hand down to the operations, and the
// body entry "_actor" that the routes take out first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "puro/valor_py.h"

namespace caja {

struct Actor {
  std::optional<int64_t> id_usuario;
  std::optional<std::string> rol;
};

// The entries without every one whose key is exactly "_actor", the others in
// their order.
puro::DictPy quitar_actor(puro::DictPy entradas);

}  // namespace caja
