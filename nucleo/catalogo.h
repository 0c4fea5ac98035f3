// The catalogue's records around the products. Product categories: two
// levels (a top category and its subtypes), each with its position among
// its siblings; listed, created and ordered, never renamed, moved or
// deleted. Kitchen and bar stations with their printers, which receive the
// products' tickets. Tags (icon, colour) that products carry, and the
// products each product suggests, in order. Suppliers, whose names are
// unique once normalised. The archived records of every kind that retires
// by archiving, and the marks that keep a record out of the clean-up
// suggestions.
// Each kind has its header under nucleo/catalogo/; this one brings them all
// for the callers that use several.
#pragma once

#include "nucleo/catalogo/archivados.h"
#include "nucleo/catalogo/categorias.h"
#include "nucleo/catalogo/comun.h"
#include "nucleo/catalogo/estaciones.h"
#include "nucleo/catalogo/etiquetas.h"
#include "nucleo/catalogo/nombres.h"
#include "nucleo/catalogo/proveedores.h"
#include "nucleo/catalogo/sugeridos.h"
