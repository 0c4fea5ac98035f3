// Support of the access library's tests only: a business database of the
// whole schema in a folder of the test's own, with acceso.db beside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <algorithm>
#include <cstdint>

#include "acceso/instalacion.h"
#include "base/apoyo_pruebas.h"
#include "nucleo/entrada.h"
#include "base/nueva.h"
#include "pruebas/apoyo.h"

namespace acceso::pruebas_acceso {

// The contract's database, built once per test binary and copied for each
// test (building it takes longer than copying it).
inline const std::filesystem::path& base_modelo() {
  static ::pruebas::CarpetaTemporal* carpeta = new ::pruebas::CarpetaTemporal;
  static const std::filesystem::path ruta = [] {
    const auto r = carpeta->ruta() / "pos.db";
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
