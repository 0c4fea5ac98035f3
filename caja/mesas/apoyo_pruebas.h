// Support of the table-service tests only: a new business database with
// staff, and the one-line reads the checks use.
#pragma once

#include <string>
#include <string_view>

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
