// Products sold just as they were bought (a soft drink, a bottle of water):
// one product tied by a one-line recipe to one ingredient counted in units,
// so that each sale takes one unit out of stock and the product's cost is
// the ingredient's. The ingredient is the one the typed name resolves to
// exactly or through an alias, one the user picked, or a new one; names
// that only resemble existing ingredients are asked about first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::productos {

// What the writing side receives: the name trimmed and not empty, the cost
// finite and not negative.
struct ProductoDeReventa {
  std::string nombre;
  std::optional<int64_t> id_ingrediente;  // reuse this one; none: create one
  puro::ValorPy cantidad;                 // units in stock now, for a created ingredient
  double costo = 0;                       // guaraníes per unit
  bool sin_cargo = false;                 // the opening stock came free of charge
  double precio_venta = 0;
  puro::ValorPy id_categoria;  // None or an Int
  puro::ValorPy descripcion;   // None when absent
};

// The opening stock in thousandths of a unit: "La cantidad inicial ..."
// refusals, zero allowed, whole units only.
puro::Resultado<int64_t, ErrorNegocio> cantidad_inicial_en_unidades(const puro::ValorPy& cantidad);

// In one write transaction: the ingredient (reused and made active again,
// or created with its opening stock booked as a purchase, or its cost
// stored when there is none), the product sold by the unit that never goes
// to a kitchen ticket, and its recipe of one unit of the ingredient.
// {id_producto, id_ingrediente, nombre_ingrediente, ingrediente_creado,
// stock_inicial_aplicado, costo_registrado}. Refusals: "Ya existe el
// producto '{stored name}'" (equal once normalised, archived ones too), "El
// ingrediente {id} no existe", "'{nombre}' ya existe y se mide en {unidad},
// no en unidades: no se puede vender de a una sin cambiarle la unidad", and
// those of the ingredient's creation, the product and the recipe line.
puro::Resultado<ValorRespuesta, ErrorNegocio> ingrediente_de_reventa(const std::filesystem::path& ruta,
                                                                    const ProductoDeReventa& producto);

// The typed name resembles existing ingredients: the question to ask.
struct Parecidos {
  std::string mensaje;       // "'{nombre}' se parece a {names joined by ", "}, que ya existe"
  ValorRespuesta candidatos;  // the resolution's candidates, as it gave them
};

// The created product's answer, or the similar ingredients found instead.
using ResultadoReventa = std::variant<ValorRespuesta, Parecidos>;

// The request as the route read it: the name trimmed ("Falta el nombre del
// producto"; a truthy non-text is Interno AttributeError), the cost ("Falta
// cuánto te cuesta" for null or ""; a_numero_finito under "El costo"; "El
// costo no puede ser negativo"), then the ingredient: the one named, else
// the exact or alias match of the name in units, else the similar names
// unless `crear_igual`, else a new one.
puro::Resultado<ResultadoReventa, ErrorNegocio> crear_producto_de_reventa(
    const std::filesystem::path& ruta, const puro::ValorPy& nombre, double precio_venta, const puro::ValorPy& costo,
    const puro::ValorPy& cantidad, std::optional<int64_t> id_ingrediente, bool crear_igual, bool sin_cargo,
    const puro::ValorPy& id_categoria, const puro::ValorPy& descripcion);

}  // namespace nucleo::productos
