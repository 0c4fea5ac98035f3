// Support of the table-service tests only: a new business database with
// staff, and the one-line reads the checks use.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "caja/configuracion/apoyo_pruebas.h"
#include "caja/py/filas.h"
#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"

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

  // hacer(0) and hacer(1) on two threads that both start while another
  // connection holds the write lock, so both read before either can write;
  // the lock is let go once both are waiting for it. Their results.
  using Resultado = puro::Resultado<nucleo::ValorRespuesta, nucleo::ErrorNegocio>;
  std::vector<Resultado> a_la_vez(const std::function<Resultado(int)>& hacer) const {
    std::vector<Resultado> r(2, puro::falla(nucleo::ErrorNegocio::Interno("sin correr")));
    auto cerrojo = nucleo::abrir_conexion(ruta());
    EXPECT_TRUE(cerrojo && nucleo::iniciar_escritura(*cerrojo));
    if (!cerrojo) return r;
    std::atomic<int> listos{0};
    std::vector<std::thread> hilos;
    for (int i = 0; i < 2; ++i)
      hilos.emplace_back([&, i] {
        ++listos;
        r[i] = hacer(i);
      });
    while (listos < 2) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // their reads take a few ms; the lock waits 5 s
    EXPECT_TRUE(nucleo::cerrar_conexion(std::move(*cerrojo), false));
    for (auto& h : hilos) h.join();
    return r;
  }

  int64_t entero(const std::string& sql) const { return celda(sql).si_entero() ? *celda(sql).si_entero() : -1; }
  std::string texto(const std::string& sql) const { return py::celda_a_str(celda(sql)); }
};

// The answer as the wire writes it ("?" when it cannot be written), an id
// as text, and the thread's clock fixed at an hour of 1 March 2025.
inline std::string js(const nucleo::ValorRespuesta& v) { return nucleo::serializar_json(v).value_or("?"); }
inline std::string n(int64_t x) { return std::to_string(x); }
inline puro::tiempo::HoraFijaDelHilo a_las(int h, int m) {
  return puro::tiempo::HoraFijaDelHilo({{2025, 3, 1}, h * 3600 + m * 60, 0});
}

// The value of an answer object's key; null when missing.
inline const nucleo::ValorRespuesta& clave(const nucleo::ValorRespuesta& d, std::string_view k) {
  static const nucleo::ValorRespuesta nulo;
  if (const auto* dict = d.si_dict())
    for (const auto& e : *dict)
      if (e.clave == k) return e.valor;
  return nulo;
}

}  // namespace caja::mesas::apoyo
