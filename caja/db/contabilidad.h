// The accounting's own database steps: each opens a connection of its own,
// takes the write lock (BEGIN IMMEDIATE) before its first write, and
// commits on success or rolls back on any failure, so a refused operation
// leaves nothing behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "caja/contabilidad/movimientos.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/tiempo_periodos.h"

namespace caja::db {

using Ruta = std::filesystem::path;
template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

// INSERT of the account's columns; a constraint failure is the repeated
// name's Valor naming `nombre`.
// REQUIRES: every column name is a constant of the program.
Res<int64_t> insertar_cuenta(const Ruta& ruta_bd, std::span<const std::string_view> columnas,
                             std::span<const nucleo::ValorSql> valores, std::string_view nombre);

// UPDATE of the columns, refusing to switch off the last active cash
// account; the edited account as a Dict. "Cuenta {id} no existe".
// REQUIRES: every column name is a constant of the program.
Res<nucleo::ValorRespuesta> guardar_cuenta_editada(const Ruta& ruta_bd, int64_t id_cuenta,
                                                  std::span<const std::string_view> columnas,
                                                  std::span<const nucleo::ValorSql> valores, std::string_view nombre,
                                                  bool apaga);

// The database side of opening a shift, the amount already whole
// guaraníes.
Res<int64_t> abrir_turno_caja(const Ruta& ruta_bd, int64_t id_cuenta, int64_t monto_apertura,
                              std::optional<int64_t> id_usuario, const std::optional<std::string>& rol);

// id_usuario, fecha_apertura and the user's nombre of a shift, or none.
Res<std::optional<nucleo::FilaPy>> apertura_del_turno(const Ruta& ruta_bd, int64_t id_turno);

// contabilidad::registrar_movimiento_caja on a connection of its own.
Res<contabilidad::MovimientoRegistrado> registrar_movimiento_en_turno(const Ruta& ruta_bd, std::string_view tipo,
                                                                      const contabilidad::PedidoMovimiento& pedido);

// The administration's expense, checking in its own insert that the
// category and the account exist, and moving the account by minus the
// amount with `nota`; the new gastos id.
Res<int64_t> insertar_gasto(const Ruta& ruta_bd, int64_t monto, const std::string& descripcion, bool recurrente,
                            std::optional<int64_t> id_usuario, const std::optional<std::string>& rol,
                            int64_t id_categoria, int64_t id_cuenta_origen, const std::string& nota);

// "Ya existe una categoría de gasto llamada «{nombre}»" on the unique name.
Res<int64_t> insertar_categoria_gasto(const Ruta& ruta_bd, const std::string& nombre, const std::string& tipo,
                                      const std::string& descripcion);

// The real-cost report of the period, losses included, and the income
// statement (periodo_dias answering `dias`), each on a session of its own
// that only reads.
Res<nucleo::ValorRespuesta> costo_real(const Ruta& ruta_bd, const puro::tiempo::RangoUtc& periodo);
Res<nucleo::ValorRespuesta> estado_de_resultados(const Ruta& ruta_bd, const puro::tiempo::RangoUtc& periodo,
                                                int64_t dias);

}  // namespace caja::db
