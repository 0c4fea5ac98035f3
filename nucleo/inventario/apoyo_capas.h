// For tests and benchmarks: prepared items stacked in levels that share
// everything below them, the recipes a walk without memory takes
// exponential time over (every path from the top, 2 to the number of
// levels of them).
#pragma once

#include <string>

namespace nucleo::inventario::apoyo {

// Ingredients 1 and 2 (g) at the cost pairs (7, 3) and (5, 2). Two prepared
// items (g) a level: A of level n has id n, B has 1000 + n. A uses half a
// gram of each of the level below per gram, B a quarter of A and three
// quarters of B; A of level 1 is ingredient 1, B of level 1 is ingredient 2
// plus half a gram of ingredient 1. Product 1 (by unit) is one gram of the
// top level's A.
inline std::string capas_de_preparados(int niveles) {
  std::string sql =
      "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base) VALUES "
      "(1, 'I1', 'i1', 'g', 7, 3), (2, 'I2', 'i2', 'g', 5, 2);"
      "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por) VALUES (1, 'Torre', 1, 'unidad');";
  auto linea = [](int dueno, std::string componente, int cantidad, int por) {
    return "(" + std::to_string(dueno) + ", " + componente + ", " + std::to_string(cantidad) + ", " +
           std::to_string(por) + ")";
  };
  std::string preparados, lineas;
  for (int n = 1; n <= niveles; ++n) {
    const std::string a = std::to_string(n), b = std::to_string(1000 + n);
    preparados += std::string(n > 1 ? ", " : "") + "(" + a + ", 'A" + a + "', 'a" + a + "', 'g'), (" + b + ", 'B" + a +
                  "', 'b" + a + "', 'g')";
    if (n == 1) {
      lineas += linea(1, "1, NULL", 1000, 1000) + ", " + linea(1001, "2, NULL", 1000, 1000) + ", " +
                linea(1001, "1, NULL", 500, 1000);
    } else {
      const std::string a0 = "NULL, " + std::to_string(n - 1), b0 = "NULL, " + std::to_string(999 + n);
      lineas += ", " + linea(n, a0, 1000, 2000) + ", " + linea(n, b0, 1000, 2000) + ", " +
                linea(1000 + n, a0, 1000, 4000) + ", " + linea(1000 + n, b0, 3000, 4000);
    }
  }
  sql += "INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES " + preparados + ";";
  sql += "INSERT INTO recetas (id_preparado, id_ingrediente, id_subreceta, cantidad_base, por_base) VALUES " + lineas +
         ";";
  sql += "INSERT INTO recetas (id_producto, id_subreceta, cantidad_base, por_base) VALUES (1, " +
         std::to_string(niveles) + ", 1000, 1000);";
  return sql;
}

}  // namespace nucleo::inventario::apoyo
