// One server per database: a named lock derived from the database path. A
// second start against the same database waits for the first one to answer
// and points the browser at it instead of serving a second time.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "plataforma/candado.h"

namespace servidor::lanzador {

using ResultadoCandado = plataforma::candado::Resultado;

struct ResultadoEspera {
  enum class Tipo {
    Contesto,  // the other instance answered; the browser was opened on it
    Tomado,    // the other one went away and this process holds the lock
    Vencido,   // nobody answered in time
    Fallo,     // the lock could not be tested: `error`
  };
  Tipo tipo = Tipo::Fallo;
  std::unique_ptr<plataforma::candado::Candado> candado;
  std::string error;
};

// "Global\Velmora" for the default database (pos.db in the data folder under
// the machine's application-data folder), else "Local\Velmora-" and the first
// 16 hexadecimal digits of the SHA-256 of the database's absolute path with
// "/" turned into "\" and its letters lower-cased, so that one database
// written two ways gives one name.
std::string nombre_candado(std::string_view ruta_base);

ResultadoCandado tomar_candado(std::string_view nombre);

inline constexpr std::chrono::seconds kEsperaOtraInstancia{120};

// Prints "Velmora se está abriendo…", then every 500 ms asks the instance on
// the port for its health (it answered: the browser is opened on it) or
// tries the lock again, until `limite`. The first time the lock is still
// held, and only when `con_aviso`, a notice icon says the same for 5 s; it is
// closed on every way out.
ResultadoEspera esperar_otra_instancia(std::string_view nombre, std::uint16_t puerto, bool con_aviso,
                                       std::chrono::milliseconds limite = kEsperaOtraInstancia);

}  // namespace servidor::lanzador
