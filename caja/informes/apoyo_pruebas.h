// Support of the metric tests only: a business database with the rows the
// metrics read planted in one line each, the clock fixed at noon of
// 15 March 2025 in Paraguay (UTC-3, no more summer time), and the answers
// written as json.dumps writes them, in their key order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caja/informes/metricas.h"
#include "caja/informes/valores.h"
#include "caja/mesas/apoyo_pruebas.h"
#include "caja/precalculo/trabajo.h"
#include "caja/valor_json.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"

namespace caja::informes::apoyo {

using nucleo::ValorRespuesta;

// 15 March 2025, 12:00 in Paraguay: 15:00 UTC.
inline puro::tiempo::HoraFijaDelHilo mediodia() { return puro::tiempo::HoraFijaDelHilo({{2025, 3, 15}, 15 * 3600, 0}); }

// An SQL literal: 'text', or NULL for "".
inline std::string lit(std::string_view t) { return t.empty() ? "NULL" : "'" + std::string(t) + "'"; }

class BaseDeInformes : public mesas::apoyo::BaseDeMesas {
 public:
  void sql(const std::string& s) const { EXPECT_EQ(ejecutar(s), "") << s; }
  int64_t ultimo(std::string_view tabla) const { return entero("SELECT max(id) FROM " + std::string(tabla)); }

  // A table or take-away session; "" dates stay as the schema leaves them.
  int64_t sesion(std::string_view mesa, std::string_view tipo = "mesa", std::string_view estado = "abierta",
                 std::string_view apertura = "2025-03-10 15:00:00", std::string_view cierre = "") const {
    sql("INSERT INTO sesiones_mesa (mesa, tipo, estado, fecha_apertura, fecha_cierre) VALUES (" + lit(mesa) + ", " +
        lit(tipo) + ", " + lit(estado) + ", " + lit(apertura) + ", " + lit(cierre) + ")");
    return ultimo("sesiones_mesa");
  }
  // A sale; 0 for no session or no user.
  int64_t venta(std::string_view fecha, int64_t total, std::string_view estado = "pagada", int64_t id_sesion = 0,
                int64_t id_usuario = 0) const {
    const auto o_nulo = [](int64_t id) { return id ? std::to_string(id) : std::string("NULL"); };
    sql("INSERT INTO ventas (fecha_venta, total, estado, id_sesion, id_usuario) VALUES (" + lit(fecha) + ", " +
        std::to_string(total) + ", " + lit(estado) + ", " + o_nulo(id_sesion) + ", " + o_nulo(id_usuario) + ")");
    return ultimo("ventas");
  }
  // A dish; se_prepara as an SQL value.
  int64_t producto(std::string_view nombre, std::string_view se_prepara = "NULL") const {
    sql("INSERT INTO productos (nombre_plato, precio_venta, se_prepara) VALUES (" + lit(nombre) + ", 1000, " +
        std::string(se_prepara) + ")");
    return ultimo("productos");
  }
  // An order of the session at `fecha` with one line of the dish; the
  // line's id. `mas` as in BaseDeMesas::linea.
  int64_t pedido_con_linea(int64_t id_sesion, std::string_view fecha, int64_t id_producto,
                           const std::vector<std::pair<std::string, std::string>>& mas = {}) {
    return linea(pedido(id_sesion, std::string(fecha)), id_producto, 1000, "unidad", mas);
  }
  // A waiter call (llamados) or a ready mark (platos_listos); 0 for no user,
  // "" for no resolution time.
  void llamado(int64_t id_sesion, std::string_view estado, std::string_view creado, int64_t id_usuario = 0,
               std::string_view resuelto = "") const {
    sql("INSERT INTO llamados (id_sesion, estado, fecha_creacion, id_usuario_resuelve, fecha_resolucion) VALUES (" +
        std::to_string(id_sesion) + ", " + lit(estado) + ", " + lit(creado) + ", " +
        (id_usuario ? std::to_string(id_usuario) : "NULL") + ", " + lit(resuelto) + ")");
  }
  void listo(int64_t id_detalle, std::string_view estado, std::string_view creado, int64_t id_usuario = 0,
             std::string_view resuelto = "", int nacio_entregado = 0) const {
    sql("INSERT INTO platos_listos (id_detalle, estado, fecha_creacion, id_usuario_resuelve, fecha_resolucion, "
        "nacio_entregado) VALUES (" + std::to_string(id_detalle) + ", " + lit(estado) + ", " + lit(creado) + ", " +
        (id_usuario ? std::to_string(id_usuario) : "NULL") + ", " + lit(resuelto) + ", " +
        std::to_string(nacio_entregado) + ")");
  }
  // A rush request at `fecha`, on a line of its own (a line holds one).
  void apuro(int64_t id_sesion, int64_t id_producto, std::string_view fecha) {
    sql("INSERT INTO apuros (id_detalle, fecha_creacion) VALUES (" +
        std::to_string(pedido_con_linea(id_sesion, fecha, id_producto)) + ", " + lit(fecha) + ")");
  }
  void agotado(int64_t id_producto, int64_t id_detalle, std::string_view fecha) const {
    sql("INSERT INTO avisos_agotado (id_producto, id_detalle, nombre_plato, fecha) VALUES (" +
        std::to_string(id_producto) + ", " + std::to_string(id_detalle) + ", 'x', " + lit(fecha) + ")");
  }
  int64_t estacion(std::string_view nombre) const {
    sql("INSERT INTO estaciones (nombre_interno) VALUES (" + lit(nombre) + ")");
    return ultimo("estaciones");
  }
  // A dish of the station (0: none) sold by "unidad" or "kg".
  int64_t plato(std::string_view nombre, int64_t id_estacion, std::string_view vendido_por = "unidad",
                std::string_view se_prepara = "NULL") const {
    sql("INSERT INTO productos (nombre_plato, precio_venta, id_estacion, vendido_por, se_prepara) VALUES (" +
        lit(nombre) + ", 1000, " + (id_estacion ? std::to_string(id_estacion) : "NULL") + ", " + lit(vendido_por) +
        ", " + std::string(se_prepara) + ")");
    return ultimo("productos");
  }
  // A line of a sale: its dish, base quantity, amount charged and frozen
  // cost in hundredths (SQL values).
  struct LineaVendida {
    int64_t id_producto;
    int64_t cantidad_base = 1000;
    int64_t importe = 0;
    std::string costo_cent = "0";
    std::string vendido_por = "unidad";
  };
  // A paid sale in the shift (0: none) charging `total`, with its lines.
  int64_t venta_en_turno(std::string_view fecha, int64_t total, int64_t id_turno,
                         const std::vector<LineaVendida>& lineas = {}) const {
    sql("INSERT INTO ventas (fecha_venta, total, estado, id_turno_caja) VALUES (" + lit(fecha) + ", " +
        std::to_string(total) + ", 'pagada', " + (id_turno ? std::to_string(id_turno) : "NULL") + ")");
    const int64_t id = ultimo("ventas");
    for (const LineaVendida& l : lineas)
      sql("INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
          "costo_total_linea, importe) VALUES (" + std::to_string(id) + ", " + std::to_string(l.id_producto) + ", " +
          std::to_string(l.cantidad_base) + ", " + lit(l.vendido_por) + ", " + std::to_string(l.importe) + ", " +
          l.costo_cent + ", " + std::to_string(l.importe) + ")");
    return id;
  }
  // A cash shift, on an account made for the first one; further turnos_caja
  // columns as (column, SQL value) pairs.
  int64_t turno(std::string_view estado, const std::vector<std::pair<std::string, std::string>>& mas = {}) {
    if (!cuenta_) {
      sql("INSERT INTO cuentas_financieras (nombre, tipo) VALUES ('Caja', 'efectivo')");
      cuenta_ = ultimo("cuentas_financieras");
    }
    std::string columnas = "id_cuenta, monto_apertura, estado";
    std::string valores = std::to_string(cuenta_) + ", 0, " + lit(estado);
    for (const auto& [c, v] : mas) {
      columnas += ", " + c;
      valores += ", " + v;
    }
    sql("INSERT INTO turnos_caja (" + columnas + ") VALUES (" + valores + ")");
    return ultimo("turnos_caja");
  }

 private:
  int64_t cuenta_ = 0;
};

// Two of the staff, two dishes and a table session, for the reports of
// what staff did to order lines.
class ConPersonal : public ::testing::Test {
 protected:
  puro::tiempo::HoraFijaDelHilo hora = mediodia();
  BaseDeInformes b;
  int64_t ana = b.usuario("Ana", "mozo");
  int64_t beto = b.usuario("Beto", "cajero");
  int64_t pizza = b.producto("Pizza");
  int64_t sopa = b.producto("Sopa");
  int64_t sesion = b.sesion("4");
};

inline std::string js(const ValorRespuesta& v) { return valor_a_json(v); }

// The JSON of a result's entry (its rows by default); the error's
// diagnostic form on failure.
inline std::string de(const Res<ResultadoMetrica>& r, std::string_view clave = "filas") {
  if (!r) return nucleo::forma_diagnostica(r.error());
  if (!r->si_dict()) return "<no es un dict>";
  return js(valor_de_clave(*r->si_dict(), clave));
}

// What `leer` answers read three ways, which must agree byte for byte: as
// the base stands (all live the first time); with every day before
// 15 March 2025 summarised by the summary build (the days of February and
// earlier are then read from their rows); and with every summary row
// marked desconfiado, so all live again. The summaries stay, trusted, for
// what the case reads next.
inline std::string igual_con_y_sin_resumen(const BaseDeInformes& b, const std::function<std::string()>& leer) {
  const std::string en_vivo = leer();
  EXPECT_TRUE(precalculo::completar_resumen(b.ruta(), {2025, 3, 15}));
  EXPECT_GT(b.entero("SELECT count(*) FROM resumen_dia WHERE dia < '2025-03-01' AND desconfiado = 0"), 0);
  EXPECT_EQ(leer(), en_vivo) << "con resumen";
  b.sql("UPDATE resumen_dia SET desconfiado = 1; UPDATE resumen_mes SET desconfiado = 1");
  EXPECT_EQ(leer(), en_vivo) << "desconfiado";
  // The rows are still right: trusted again for the case's next reads.
  b.sql("UPDATE resumen_dia SET desconfiado = 0; UPDATE resumen_mes SET desconfiado = 0");
  return en_vivo;
}

// The metric's answer, as `de` writes it, read the three ways.
inline std::string igual_con_y_sin_resumen(const BaseDeInformes& b, FuncionMetrica metrica,
                                           const PeriodoConsulta& periodo = {}) {
  return igual_con_y_sin_resumen(b, [&] { return de(metrica(b.ruta(), periodo)); });
}

}  // namespace caja::informes::apoyo
