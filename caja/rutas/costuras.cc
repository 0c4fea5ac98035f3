#include "caja/rutas/costuras.h"
