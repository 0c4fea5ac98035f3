// Test support: runs one SQL statement on a server's business database the
// way the server itself opens it (its pragmas and SQL functions, the write
// lock taken first), so that the page tests can put rows in the state that
// another screen would leave them (a paid line, a ticket of unknown fate).
// Arguments: the database, the statement, then its parameters (whole
// numbers bind as integers, anything else as text). Prints each row as a
// JSON object on a line; a failure ends with status 1 and its message.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/conexion.h"
#include "nucleo/filas.h"
#include "nucleo/registros.h"

namespace {

nucleo::ValorSql parametro(std::string_view texto) {
  int64_t n = 0;
  auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
  if (error == std::errc() && fin == texto.data() + texto.size() && !texto.empty()) return nucleo::ValorSql::entero(n);
  return nucleo::ValorSql::texto(std::string(texto));
}

nlohmann::json celda(const nucleo::ValorSql& v) {
  if (const auto* n = v.si_entero()) return *n;
  if (const auto* x = v.si_real()) return *x;
  if (const auto* t = v.si_texto()) return *t;
  if (v.si_blob()) return nucleo::str_de_celda(v);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "uso: sql_de_prueba BASE SENTENCIA [PARAMETRO...]\n";
    return 2;
  }
  std::vector<nucleo::ValorSql> parametros;
  for (int i = 3; i < argc; ++i) parametros.push_back(parametro(argv[i]));
  const std::string sentencia = argv[2];
  auto filas = nucleo::en_sesion(argv[1], [&](nucleo::ConexionBd& c)
                                              -> puro::Resultado<std::vector<nucleo::FilaPy>, nucleo::ErrorNegocio> {
    nucleo::Conexion* conexion = PROBAR(nucleo::iniciar_escritura(c));
    return nucleo::leer_filas(*conexion, sentencia, parametros);
  });
  if (!filas) {
    std::cerr << filas.error().mensaje << "\n";
    return 1;
  }
  for (const auto& f : *filas) {
    nlohmann::json fila = nlohmann::json::object();
    for (const auto& [nombre, valor] : f.entradas) fila[nombre] = celda(valor);
    std::cout << fila.dump() << "\n";
  }
  return 0;
}
