// Support of the summary tests only: a business database with products and
// ingredients, the live rows and summary rows the cases plant, the clock
// fixed in July 2024, and a record of the statements a session runs.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "caja/configuracion/apoyo_pruebas.h"
#include "caja/precalculo/cobertura.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "nucleo/conexion.h"
#include "puro/tiempo.h"

namespace caja::precalculo::apoyo {

using puro::tiempo::Fecha;

// 15 July 2024, 12:00 in Paraguay: March to June 2024 are past months.
inline const puro::tiempo::FechaHora kJulio{{2024, 7, 15}, 15 * 3600, 0};

inline Fecha fecha(std::string_view dia) {
  auto f = leer_dia(dia);
  EXPECT_TRUE(f) << dia;
  return f.valor_o(Fecha{});
}

// The UTC text of local midnight on the day.
inline std::string medianoche(std::string_view dia) { return medianoche_utc(fecha(dia)).valor_o(std::string()); }

class BaseResumida : public configuracion::apoyo::BaseDePrueba {
 public:
  BaseResumida() {
    sql("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Milanesa', 45000), (2, 'Pollo', "
        "30000), (3, 'Gaseosa', 8000);"
        "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Harina', 'harina', "
        "'kg'), (2, 'Carne', 'carne', 'kg'), (3, 'Aceite', 'aceite', 'litro')");
  }

  void sql(const std::string& s) const { EXPECT_EQ(ejecutar(s), "") << s; }
  int64_t entero(const std::string& s) const {
    const auto c = celda(s);
    EXPECT_TRUE(c.si_entero()) << s << ": " << py::celda_a_str(c);
    return c.si_entero() ? *c.si_entero() : -1;
  }
  std::string texto(const std::string& s) const { return py::celda_a_str(celda(s)); }
  // The rows of a query as "c1|c2|..." (Python's str() of each cell), joined
  // by "; "; "" without rows.
  std::string filas(const std::string& s) const {
    auto sesion = nucleo::abrir_conexion(ruta());
    if (!sesion) return "<" + sesion.error().mensaje + ">";
    auto r = py::consultar_todas_las_filas(sesion->conexion, s, {});
    if (!r) return "<" + r.error().mensaje + ">";
    std::string t;
    for (const auto& f : *r) {
      if (!t.empty()) t += "; ";
      for (std::size_t i = 0; i < f.entradas.size(); ++i) t += (i ? "|" : "") + py::celda_a_str(f.entradas[i].second);
    }
    return t;
  }

  // A resumen_dia row with its calendar bounds; `totales` are the seven
  // counts and amounts as SQL values.
  void dia(std::string_view d, const std::string& totales = "0, 0, 0, 0, 0, 0, 0", int desconfiado = 0) const {
    const Fecha f = fecha(d);
    const auto siguiente = puro::tiempo::sumar_dias(f, 1);
    sql("INSERT INTO resumen_dia (dia, ini_utc, fin_utc, cobros, total_cent, comision_cent, propina_cent, lineas, "
        "cmv_cent, movimientos, desconfiado) VALUES ('" + std::string(d) + "', '" + medianoche(d) + "', '" +
        *medianoche_utc(*siguiente) + "', " + totales + ", " + std::to_string(desconfiado) + ")");
  }
  // Trusted zero rows for every day from `desde` to `hasta`, both included.
  void dias(std::string_view desde, std::string_view hasta) const {
    for (Fecha f = fecha(desde); f <= fecha(hasta); f = *puro::tiempo::sumar_dias(f, 1)) dia(texto_dia(f));
  }
  // A resumen_mes row ("YYYY-MM") with its calendar bounds.
  void mes(std::string_view m, const std::string& totales = "0, 0, 0, 0, 0, 0, 0", int desconfiado = 0) const {
    const Fecha uno = fecha(std::string(m) + "-01");
    const Fecha siguiente = uno.mes == 12 ? Fecha{uno.anio + 1, 1, 1} : Fecha{uno.anio, uno.mes + 1, 1};
    sql("INSERT INTO resumen_mes (mes, ini_utc, fin_utc, dias, cobros, total_cent, comision_cent, propina_cent, "
        "lineas, cmv_cent, movimientos, desconfiado) VALUES ('" + std::string(m) + "', '" +
        *medianoche_utc(uno) + "', '" + *medianoche_utc(siguiente) + "', " +
        std::to_string(puro::tiempo::dias_del_mes(uno.anio, uno.mes)) + ", " + totales + ", " +
        std::to_string(desconfiado) + ")");
  }

  // A sale; `turno` and `propina` as SQL values. Its id.
  int64_t venta(const std::string& fecha_utc, int64_t total, const std::string& estado = "pagada",
                const std::string& turno = "NULL", const std::string& propina = "0", int64_t comision = 0) const {
    sql("INSERT INTO ventas (fecha_venta, total, estado, id_turno_caja, propina, comision_aplicada) VALUES ('" +
        fecha_utc + "', " + std::to_string(total) + ", '" + estado + "', " + turno + ", " + propina + ", " +
        std::to_string(comision) + ")");
    return entero("SELECT max(id) FROM ventas");
  }
  // A line of the sale; its id.
  int64_t linea(int64_t id_venta, int64_t id_producto, int64_t cantidad_base, const std::string& vendido_por,
                int64_t importe, int64_t costo_cent, const std::string& descripcion = "NULL") const {
    sql("INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
        "costo_total_linea, importe, descripcion_legal) VALUES (" + std::to_string(id_venta) + ", " +
        std::to_string(id_producto) + ", " + std::to_string(cantidad_base) + ", '" + vendido_por + "', " +
        std::to_string(importe) + ", " + std::to_string(costo_cent) + ", " + std::to_string(importe) + ", " +
        descripcion + ")");
    return entero("SELECT max(id) FROM detalle_ventas");
  }
  void movimiento(int64_t id_ingrediente, const std::string& tipo, int64_t cantidad_base,
                  const std::string& fecha_utc) const {
    sql("INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, fecha) VALUES (" +
        std::to_string(id_ingrediente) + ", '" + tipo + "', " + std::to_string(cantidad_base) + ", '" + fecha_utc +
        "')");
  }

  nucleo::ConexionBd sesion() const {
    auto s = nucleo::abrir_conexion(ruta());
    EXPECT_TRUE(s);
    return std::move(s).valor();
  }
};

// The SQL texts (with their "?") that a session prepares and runs while the
// record lives.
class Traza {
 public:
  explicit Traza(nucleo::ConexionBd& s) : db_(s.conexion.db()) {
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &Traza::anotar, this);
  }
  ~Traza() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
  Traza(const Traza&) = delete;
  Traza& operator=(const Traza&) = delete;

  std::vector<std::string> sentencias;

 private:
  static int anotar(unsigned, void* yo, void* sentencia, void*) {
    static_cast<Traza*>(yo)->sentencias.emplace_back(sqlite3_sql(static_cast<sqlite3_stmt*>(sentencia)));
    return 0;
  }
  sqlite3* db_;
};

}  // namespace caja::precalculo::apoyo
