// Support of the print queue's tests only: a business database with
// printers and jobs written in one line, and a job's cells read back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "caja/configuracion/apoyo_pruebas.h"
#include "caja/py/filas.h"

namespace caja::cola::apoyo {

class ColaDePrueba : public configuracion::apoyo::BaseDePrueba {
 public:
  // Without the seeded station, so that each test names its own.
  ColaDePrueba() { sql("DELETE FROM estaciones"); }

  // Runs the batch and fails the test when it does not run.
  void sql(const std::string& lote) const { ASSERT_EQ(ejecutar(lote), "") << lote; }

  // A network printer for station `id`.
  void estacion(int id, const std::string& nombre, const std::string& ip, int puerto,
                const std::string& mac = "") const {
    sql("INSERT INTO estaciones (id, nombre_interno, nombre_impresora, ip, puerto, impresora_mac) VALUES (" +
        std::to_string(id) + ", '" + nombre + "', '" + nombre + "', '" + ip + "', " + std::to_string(puerto) + ", " +
        (mac.empty() ? "NULL" : "'" + mac + "'") + ")");
  }

  // A job with the given columns; the others take their defaults, datos
  // an empty document.
  void trabajo(const std::string& columnas, const std::string& valores) const {
    sql("INSERT INTO trabajos_impresion (" + columnas + ", datos) VALUES (" + valores + ", '{}')");
  }

  // str() of the cell of job `id` (estado, motivo, intentos, ...).
  std::string de(int64_t id, const std::string& columna) const {
    return py::celda_a_str(celda("SELECT " + columna + " FROM trabajos_impresion WHERE id = " + std::to_string(id)));
  }

  // str() of the first cell of a query.
  std::string texto(const std::string& consulta) const { return py::celda_a_str(celda(consulta)); }
};

}  // namespace caja::cola::apoyo
