// Support of the table-service tests only: a new business database with
// staff, and the one-line reads the checks use.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caja/configuracion/apoyo_pruebas.h"
#include "caja/py/filas.h"
#include "nucleo/valor_respuesta.h"

namespace caja::mesas::apoyo {

class BaseDeMesas : public configuracion::apoyo::BaseDePrueba {
 public:
  // A user with the roles (comma-separated) and assigned tables ("" none).
  int64_t usuario(const std::string& nombre, const std::string& roles, const std::string& mesas = "",
                  bool activo = true) {
    const std::string primero = roles.substr(0, roles.find(','));
    EXPECT_EQ(ejecutar("INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt, activo, mesas_asignadas) VALUES ('" +
                       nombre + "', '" + primero + "', x'00', x'00', " + (activo ? "1" : "0") + ", " +
                       (mesas.empty() ? "NULL" : "'" + mesas + "'") + ")"),
              "");
    const int64_t id = entero("SELECT max(id) FROM usuarios");
    size_t i = 0;
    while (i <= roles.size()) {
      const size_t coma = std::min(roles.find(',', i), roles.size());
      EXPECT_EQ(ejecutar("INSERT INTO usuario_roles VALUES (" + std::to_string(id) + ", '" + roles.substr(i, coma - i) +
                         "')"),
                "");
      i = coma + 1;
    }
    return id;
  }

  // A new order of the session, placed at `fecha` ("" for now); its id.
  int64_t pedido(int64_t id_sesion, const std::string& fecha = "") {
    EXPECT_EQ(ejecutar("INSERT INTO pedidos (id_sesion" + std::string(fecha.empty() ? "" : ", fecha_pedido") +
                       ") VALUES (" + std::to_string(id_sesion) + (fecha.empty() ? "" : ", '" + fecha + "'") + ")"),
              "");
    return entero("SELECT max(id) FROM pedidos");
  }

  // A line of the order, priced 1000, with further detalle_pedido columns
  // given as (column, SQL value) pairs; its id.
  int64_t linea(int64_t id_pedido, int64_t id_producto, int64_t cantidad_base,
                const std::string& vendido_por = "unidad",
                const std::vector<std::pair<std::string, std::string>>& mas = {}) {
    std::string columnas = "id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado";
    std::string valores = std::to_string(id_pedido) + ", " + std::to_string(id_producto) + ", " +
                          std::to_string(cantidad_base) + ", '" + vendido_por + "', 1000";
    for (const auto& [c, v] : mas) {
      columnas += ", " + c;
      valores += ", " + v;
    }
    EXPECT_EQ(ejecutar("INSERT INTO detalle_pedido (" + columnas + ") VALUES (" + valores + ")"), "");
    return entero("SELECT max(id) FROM detalle_pedido");
  }

  int64_t entero(const std::string& sql) const { return celda(sql).si_entero() ? *celda(sql).si_entero() : -1; }
  std::string texto(const std::string& sql) const { return py::celda_a_str(celda(sql)); }
};

// The value of an answer object's key; null when missing.
inline const nucleo::ValorRespuesta& clave(const nucleo::ValorRespuesta& d, std::string_view k) {
  static const nucleo::ValorRespuesta nulo;
  if (const auto* dict = d.si_dict())
    for (const auto& e : *dict)
      if (e.clave == k) return e.valor;
  return nulo;
}

}  // namespace caja::mesas::apoyo
