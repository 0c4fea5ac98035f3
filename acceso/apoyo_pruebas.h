// Support of the access library's tests only: a business database of the
// whole schema in a folder of the test's own, with acceso.db beside it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "acceso/instalacion.h"
#include "base/apoyo_pruebas.h"
#include "nucleo/conexion.h"
#include "nucleo/entrada.h"
#include "base/nueva.h"
#include "pruebas/apoyo.h"

namespace acceso::pruebas_acceso {

// The contract's database, built once per test binary and copied for each
// test (building it takes longer than copying it).
inline const std::filesystem::path& base_modelo() {
  static const ::pruebas::CarpetaTemporal carpeta;
  static const std::filesystem::path ruta = [] {
    const auto r = carpeta / "pos.db";
    auto hecho = base::nueva::crear_desde_contrato(r);
    EXPECT_TRUE(hecho.ok()) << "no se creó la base modelo";
    return r;
  }();
  return ruta;
}

// A request value from its JSON text.
inline puro::ValorPy json(std::string_view texto) {
  auto v = nucleo::leer_json(texto);
  EXPECT_TRUE(v) << texto;
  return v ? *v : puro::ValorPy::None();
}

struct Lugar {
  ::pruebas::CarpetaTemporal t;
  std::filesystem::path base = t / "pos.db";
  std::filesystem::path acceso = t / "host" / "acceso.db";

  Lugar() {
    std::filesystem::create_directories(t / "host");
    std::filesystem::copy_file(base_modelo(), base);
  }

  nucleo::ConexionBd abrir() const {
    auto c = instalacion::abrir_base_con_acceso(base, acceso);
    EXPECT_TRUE(c.ok()) << (c.ok() ? "" : c.error().texto);
    return c.ok() ? std::move(c).valor() : nucleo::ConexionBd{};
  }
  // The same on a new connection (the pool emptied first): what an opening
  // prepares is done then.
  nucleo::ConexionBd abrir_nueva() const {
    nucleo::vaciar_conexiones(base);
    return abrir();
  }

  // One value of a query on a plain connection of its own with acceso.db
  // attached, as text ("NULL" for NULL, "" for no row).
  std::string uno(const std::string& sql) const { return plana()->uno(sql); }

  void ejecutar(const std::string& sql) const { EXPECT_EQ(plana()->ejecutar(sql), "") << sql; }

 private:
  std::unique_ptr<base::pruebas::Conexion> plana() const {
    auto c = std::make_unique<base::pruebas::Conexion>(base, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    EXPECT_EQ(c->ejecutar("ATTACH DATABASE '" + acceso.string() + "' AS acceso"), "");
    return c;
  }
};

// What `operacion` gives when it runs on a thread of its own while another
// connection holds the write lock of the database at `ruta`, having run
// `sql`. That write commits as soon as `c`, the connection `operacion`
// works on, waits for a lock (its busy handler is called), or once
// `operacion` has ended without waiting. So an operation that takes the
// write lock before it reads waits and then works; one that reads in a
// deferred transaction and then writes cannot wait, and fails busy.
template <class F>
auto cuando_espere_al_otro(nucleo::Conexion& c, const std::filesystem::path& ruta, const std::string& sql,
                           F&& operacion) -> decltype(operacion()) {
  auto otra = nucleo::abrir_conexion(ruta);
  EXPECT_TRUE(otra && nucleo::iniciar_escritura(*otra) && otra->conexion.ejecutar_lote(sql)) << sql;
  std::atomic<bool> espera = false, termino = false;
  sqlite3_busy_handler(
      c.db(),
      [](void* bandera, int intentos) {
        static_cast<std::atomic<bool>*>(bandera)->store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return intentos < 10'000 ? 1 : 0;
      },
      &espera);
  std::optional<decltype(operacion())> resultado;
  std::thread t([&] {
    resultado.emplace(operacion());
    termino = true;
  });
  while (!espera && !termino) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (otra) {
    EXPECT_TRUE(nucleo::cerrar_conexion(std::move(otra).valor(), true));
  }
  t.join();
  sqlite3_busy_timeout(c.db(), 5000);
  return std::move(*resultado);
}

// A user with fixed creation time and roles; their id.
inline std::int64_t persona(const Lugar& l, const std::string& nombre, const std::string& roles = "mozo",
                            int activo = 1, const std::string& alta = "2024-03-01 10:00:00") {
  const std::string primero = roles.substr(0, roles.find(','));
  l.ejecutar("INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt, activo, fecha_creacion) VALUES ('" + nombre +
             "', '" + primero + "', x'00', x'00', " + std::to_string(activo) + ", '" + alta + "')");
  const std::int64_t id = std::stoll(l.uno("SELECT MAX(id) FROM usuarios"));
  for (std::size_t i = 0; i <= roles.size();) {
    const std::size_t coma = std::min(roles.find(',', i), roles.size());
    l.ejecutar("INSERT INTO usuario_roles VALUES (" + std::to_string(id) + ", '" + roles.substr(i, coma - i) + "')");
    i = coma + 1;
  }
  return id;
}

}  // namespace acceso::pruebas_acceso
