// Support of the ingredient and purchase report tests only: the metric
// tests' database with ingredients, stock movements, stock counts, suppliers
// and purchases planted in one line each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "caja/informes/apoyo_pruebas.h"
#include "caja/precalculo/cobertura.h"

namespace caja::informes::apoyo {

// 0 as NULL, else the number.
inline std::string id_o_nulo(int64_t id) { return id ? std::to_string(id) : std::string("NULL"); }

class BaseDeIngredientes : public BaseDeInformes {
 public:
  int64_t ingrediente(std::string_view nombre, std::string_view unidad = "kg", int64_t stock_minimo = 0,
                      int64_t id_proveedor = 0) {
    sql("INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida, stock_minimo_base, "
        "id_proveedor_preferido) VALUES (" + lit(nombre) + ", " + lit(std::to_string(++ingredientes_)) + ", " +
        lit(unidad) + ", " + std::to_string(stock_minimo) + ", " + id_o_nulo(id_proveedor) + ")");
    return ultimo("ingredientes");
  }
  int64_t movimiento(int64_t id_ingrediente, std::string_view tipo, int64_t cantidad_base,
                     std::string_view fecha) const {
    sql("INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, fecha) VALUES (" +
        std::to_string(id_ingrediente) + ", " + lit(tipo) + ", " + std::to_string(cantidad_base) + ", " + lit(fecha) +
        ")");
    return ultimo("movimientos_inventario");
  }

  // A stock count by a user of its own, in `estado`, reviewed at `revision`
  // ("" not reviewed).
  int64_t conteo(std::string_view estado, std::string_view revision,
                 std::string_view apertura = "2025-03-01 12:00:00") {
    if (!contador_) contador_ = usuario("Contador", "produccion");
    sql("INSERT INTO conteos_sesion (estado, id_usuario_conteo, fecha_apertura, fecha_revision) VALUES (" +
        lit(estado) + ", " + std::to_string(contador_) + ", " + lit(apertura) + ", " + lit(revision) + ")");
    return ultimo("conteos_sesion");
  }
  // A line of the count; observado, al_aplicar and id_movimiento as SQL
  // values ("NULL" for none).
  void linea_de_conteo(int64_t id_sesion, int64_t id_ingrediente, std::string_view observado,
                       std::string_view al_aplicar, std::string_view id_movimiento = "NULL") const {
    sql("INSERT INTO conteos_linea (id_sesion, id_ingrediente, cantidad_observada_base, stock_al_aplicar_base, "
        "id_movimiento) VALUES (" + std::to_string(id_sesion) + ", " + std::to_string(id_ingrediente) + ", " +
        std::string(observado) + ", " + std::string(al_aplicar) + ", " + std::string(id_movimiento) + ")");
  }

  int64_t proveedor(std::string_view nombre) const {
    sql("INSERT INTO proveedores (nombre) VALUES (" + lit(nombre) + ")");
    return ultimo("proveedores");
  }
  // A purchase at `fecha` (0: without supplier).
  int64_t compra(std::string_view fecha, int64_t total = 0, int64_t id_proveedor = 0) const {
    sql("INSERT INTO compras (fecha_compra, total, id_proveedor) VALUES (" + lit(fecha) + ", " +
        std::to_string(total) + ", " + id_o_nulo(id_proveedor) + ")");
    return ultimo("compras");
  }
  // A line of the purchase: precio_valor guaraníes for precio_por_base base
  // units (1,000 base units of 1,000 guaraníes by default).
  int64_t linea_de_compra(int64_t id_compra, int64_t id_ingrediente, int64_t precio_valor = 1000,
                          int64_t precio_por_base = 1000) const {
    sql("INSERT INTO detalle_compras (id_compra, id_ingrediente, cantidad_base, precio_valor, precio_por_base) "
        "VALUES (" + std::to_string(id_compra) + ", " + std::to_string(id_ingrediente) + ", 1000, " +
        std::to_string(precio_valor) + ", " + std::to_string(precio_por_base) + ")");
    return ultimo("detalle_compras");
  }

  // A trusted resumen_dia row for the local day "YYYY-MM-DD" (its
  // resumen_dia_mov rows the case plants itself, after the movements: a
  // write on a summarised day drops its summary).
  void dia_resumido(std::string_view dia) const {
    const auto fecha = precalculo::leer_dia(dia);
    ASSERT_TRUE(fecha) << dia;
    sql("INSERT INTO resumen_dia (dia, ini_utc, fin_utc, cobros, total_cent, comision_cent, propina_cent, lineas, "
        "cmv_cent, movimientos, desconfiado) VALUES (" + lit(dia) + ", " + lit(*precalculo::medianoche_utc(*fecha)) +
        ", " + lit(*precalculo::medianoche_utc(*precalculo::dia_siguiente(*fecha))) + ", 0, 0, 0, 0, 0, 0, 0, 0)");
  }

 private:
  int ingredientes_ = 0;
  int64_t contador_ = 0;
};

}  // namespace caja::informes::apoyo
