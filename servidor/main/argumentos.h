// The start-up settings taken once from the command line and the
// environment: where the business database and the two homes are, which
// start folder counts, the main port and the listen address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "puro/resultado.h"
#include "redes/config_red.h"
#include "transversal/pos_paths/casas.h"

namespace servidor::main {

struct ConfigArranque {
  std::string ruta_base;         // pos.db, or what "--db" / POS_DB named (not made absolute)
  std::string carpeta_arranque;  // "--raiz", else the current folder
  std::optional<std::string> casa_host;
  std::optional<std::string> casa_negocio;
  std::optional<std::string> error_casa_negocio;  // why the business home could not be had
  redes::ConfigRed red;                           // red.json; all absent without a usable file
  std::uint16_t puerto = redes::PUERTO_POR_DEFECTO;
  std::string direccion_escucha = "0.0.0.0";  // "127.0.0.1" with POS_ESCUCHA_SOLO_LOCAL
  bool sin_auth = false;                      // POS_SIN_AUTH
};

// Reads the options "--db", "--raiz" and "--puerto", strictly in pairs (the
// flags "--mostrar-esquema", "--mostrar-puerto" and "--con-icono" were taken
// out before), then resolves the folders through `entorno` with the start
// folder as the place where development mode is looked for, reads red.json
// from the host home and chooses the port, printing the port notes on the
// standard error stream. The error is the text shown after "Velmora (kelp)
// no arranca: " ("argumento desconocido: x", "falta el valor de --db", the
// current folder's error, the database path's refusal).
puro::Resultado<ConfigArranque, std::string> leer_argumentos(const std::vector<std::string>& argumentos,
                                                             transversal::pos_paths::EntornoRutas& entorno);

}  // namespace servidor::main
