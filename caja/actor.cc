/*
 * Takes out the reserved body entry, repeated ones included, by exact key.
 */
#include "caja/actor.h"

#include <algorithm>

namespace caja {

puro::DictPy quitar_actor(puro::DictPy entradas) {
  std::erase_if(entradas, [](const puro::EntradaPy& e) { return e.clave == "_actor"; });
  return entradas;
}

}  // namespace caja
