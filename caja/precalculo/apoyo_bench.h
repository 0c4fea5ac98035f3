// What the summary benchmarks share: three years of sales (1 July 2021 to
// 30 June 2024, 200 paid sales a day with three lines each: 219,200 sales,
// 657,600 lines), today 15 July 2024.
#pragma once

#include <filesystem>
#include <string>

#include "nucleo/conexion.h"
#include "puro/tiempo.h"

namespace caja::precalculo::apoyo {

inline const puro::tiempo::FechaHora kHoy{{2024, 7, 15}, 15 * 3600, 0};

inline const std::string kHistoria =
    "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Milanesa', 45000), (2, 'Pollo', 30000), "
    "(3, 'Gaseosa', 8000);"
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 219199) INSERT INTO ventas "
    "(fecha_venta, total, comision_aplicada, propina, estado, id_turno_caja, metodo_pago) SELECT "
    "datetime('2021-07-01 12:00:00', '+' || (i / 200) || ' days', '+' || ((i % 200) * 3) || ' minutes'), 83000, "
    "(i % 3) * 150, (i % 5) * 1000, 'pagada', i / 200 + 1, 'efectivo' FROM n;"
    "INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
    "costo_total_linea, importe) SELECT v.id, p.id, 1000, 'unidad', p.precio_venta, p.precio_venta * 40, "
    "p.precio_venta FROM ventas v CROSS JOIN productos p;";

// Runs a batch on a session of its own and commits it.
inline bool lote(const std::filesystem::path& ruta, const std::string& sql) {
  auto s = nucleo::abrir_conexion(ruta);
  return s && s->conexion.ejecutar_lote(sql) && nucleo::cerrar_conexion(std::move(s).valor(), true);
}

}  // namespace caja::precalculo::apoyo
