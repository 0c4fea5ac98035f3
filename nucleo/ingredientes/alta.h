// Creating ingredients and ingredient categories, and finding an
// ingredient by the name people type: its normalised name first, then the
// aliases learned from purchases. Names are unique once normalised.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::ingredientes {

struct IngredienteEncontrado {
  std::string unidad_medida;
  int64_t id;
  bool creado;  // inserted by this call

  friend bool operator==(const IngredienteEncontrado&, const IngredienteEncontrado&) = default;
};

// The ingredient whose nombre_normalizado is the name's normal form, else
// the one a learned alias of that form names (archived ones too); else,
// only when `crear`, a new one (the name stripped, the unit as given),
// beginning the write transaction when needed. A unit the table refuses is
// Interno; a list or dict unit the ProgrammingError of its binding.
puro::Resultado<std::optional<IngredienteEncontrado>, ErrorNegocio> obtener_o_crear_ingrediente(
    ConexionBd& sesion, std::string_view nombre, const puro::ValorPy& unidad_medida, bool crear);

// obtener_o_crear_ingrediente without creating, on a session of its own.
puro::Resultado<std::optional<IngredienteEncontrado>, ErrorNegocio> buscar_ingrediente_por_nombre(
    const std::filesystem::path& ruta, std::string_view nombre);

// A new ingredient on the caller's session, answered as its view. Checks
// in order: the name ((x or '').strip(); "Falta el nombre del
// ingrediente"), the unit ("unidad_medida inválida: {str}"), the initial
// quantity ("La cantidad inicial ...", zero allowed), the price ("El
// precio ..." for a zero quantity, the purchase line's rule under "El stock
// inicial" otherwise), an existing name or alias ("Ya existe el
// ingrediente '{stored name}'"). A quantity above zero is booked as a
// purchase noted "Stock inicial (alta manual)", which sets stock and cost.
// The caller commits or rolls back.
puro::Resultado<ValorRespuesta, ErrorNegocio> crear_ingrediente(ConexionBd& sesion, const puro::ValorPy& nombre,
                                                               const puro::ValorPy& unidad_medida,
                                                               const puro::ValorPy& cantidad,
                                                               const puro::ValorPy& precio_unitario, bool sin_cargo);

// crear_ingrediente on a session of its own, committed when it succeeded.
puro::Resultado<ValorRespuesta, ErrorNegocio> alta_ingrediente(const std::filesystem::path& ruta,
                                                              const puro::ValorPy& nombre,
                                                              const puro::ValorPy& unidad_medida,
                                                              const puro::ValorPy& cantidad,
                                                              const puro::ValorPy& precio_unitario, bool sin_cargo);

// The name taken as crear_ingrediente takes it ("Falta el nombre de la
// categoría" when empty), then insertar_categoria_ingrediente.
puro::Resultado<int64_t, ErrorNegocio> crear_categoria_ingrediente(const std::filesystem::path& ruta,
                                                                  const puro::ValorPy& nombre);

// "Ya existe la categoría '{stored name}'" when a category's name has the
// same normal form; else the id of the new category named `nombre`. The
// scan runs under the write lock, so two creations of names equal once
// normalised cannot both pass it.
puro::Resultado<int64_t, ErrorNegocio> insertar_categoria_ingrediente(const std::filesystem::path& ruta,
                                                                     std::string_view normalizado,
                                                                     std::string_view nombre);

}  // namespace nucleo::ingredientes
