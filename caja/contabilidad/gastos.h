// Operating expenses and their categories. An expense enters through the
// administration (a gastos row paid from any account) or out of the open
// shift's drawer (a cash-drawer movement of tipo 'gasto', whose category
// may be set later); the listing shows both doors together.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja::contabilidad {

using Ruta = std::filesystem::path;
template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

// Both doors' expenses as one table (puerta 'admin' or 'caja', id, fecha,
// monto, id_categoria, detalle, id_cuenta, id_usuario, rol, id_turno_caja),
// so that the listing and the income statement count the same rows.
inline constexpr std::string_view kGastosDeAmbasPuertas =
    "SELECT 'admin' AS puerta, g.id, g.fecha_gasto AS fecha, g.monto, g.id_categoria, g.descripcion AS detalle, "
    "g.id_cuenta_origen AS id_cuenta, g.id_usuario, g.rol, NULL AS id_turno_caja FROM gastos g UNION ALL SELECT "
    "'caja', m.id, m.fecha, m.monto, m.id_categoria, m.motivo, m.id_cuenta, m.id_usuario, m.rol, m.id_turno_caja "
    "FROM movimientos_caja m WHERE m.tipo = 'gasto'";

// The new gastos id, or the new cash-drawer movement's id when the expense
// left the drawer (then it must be the open shift's own account).
Res<int64_t> registrar_gasto(const Ruta& ruta_bd, const puro::ValorPy& id_categoria,
                             const puro::ValorPy& id_cuenta_origen, const puro::ValorPy& monto,
                             const puro::ValorPy& descripcion, const puro::ValorPy& recurrente,
                             std::optional<int64_t> id_usuario, const std::optional<std::string>& rol,
                             const puro::ValorPy& salio_del_cajon);

// A new category ('fijo' or 'variable'); its name stored stripped and
// unique.
Res<int64_t> crear_categoria_gasto(const Ruta& ruta_bd, const puro::ValorPy& nombre, const puro::ValorPy& tipo,
                                   const std::string& descripcion);

// {id, nombre, tipo, descripcion}, the fixed ones first, then by name.
Res<nucleo::ValorRespuesta> listar_categorias_gasto(const Ruta& ruta_bd);

// Both doors' expenses of the last `dias` days, newest first ('admin'
// before 'caja' at one time, then the higher id).
Res<nucleo::ValorRespuesta> listar_gastos(const Ruta& ruta_bd, int64_t dias);

// Sets (or replaces) the category of a cash-drawer expense; the movement
// with all its columns.
Res<nucleo::ValorRespuesta> recategorizar_gasto_de_caja(const Ruta& ruta_bd, int64_t id_categoria,
                                                       int64_t id_movimiento);

}  // namespace caja::contabilidad
