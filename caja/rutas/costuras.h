// Cash-desk route entries that the dispatch calls by name and that their
// issues have not built yet. Each keeps its final name and shape; until it
// lands it does not answer, so the request is not found.
#pragma once

#include "nucleo/servicios.h"

namespace caja::rutas {}  // namespace caja::rutas
