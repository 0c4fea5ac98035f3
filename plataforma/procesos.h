// The one way the system runs other programs: wait for a child within a time
// limit, or start one detached and forget it. Standard input is always the
// null device; the child gets no other open descriptor of this process, its
// own process group (a kill reaches what it started) and default signal
// dispositions.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plataforma::procesos {

enum class Salidas {
  Nulas,       // standard output and error go to the null device
  Capturadas,  // both are read through pipes while the child runs
};

struct Orden {
  std::string programa;                 // a path, or a bare name looked up in PATH
  std::vector<std::string> argumentos;  // each one reaches the child unchanged
  std::string carpeta;                  // its current folder; empty: this process's
  Salidas salidas = Salidas::Nulas;
};

struct Desenlace {
  enum class Estado {
    Terminado,     // it ended by itself: `codigo`, `salida`, `error`
    NoArranco,     // it could not be started: `texto`
    SinRespuesta,  // asking whether it ended failed: `texto`
    Vencido,       // still running at the limit: it was killed and reaped
  };
  Estado estado = Estado::Terminado;
  // The exit status; a child ended by a signal answers 128 + the signal.
  int32_t codigo = 0;
  // The captured bytes as the child wrote them (also what came before a
  // time-out). Both pipes are drained while waiting, so a child that writes
  // much never stalls on a full pipe.
  std::string salida;
  std::string error;
  std::string texto;  // the system's error text, Windows-worded with its code

  bool termino() const { return estado == Estado::Terminado; }
};

// Runs the order and waits at most `limite`; checks for the child's end at
// least every `sondeo`. At the limit the child's process group is killed and
// the child reaped. Blocks the calling thread; safe from any thread.
Desenlace ejecutar(const Orden& orden, std::chrono::milliseconds limite,
                   std::chrono::milliseconds sondeo = std::chrono::milliseconds(20));

// Starts the order detached: a session of its own, all standard streams on
// the null device (`salidas` is not read), not waited for; the child is reaped
// in the background when it ends. Answers the system's error text when it
// could not be started, none when it started.
[[nodiscard]] std::optional<std::string> lanzar_desprendido(const Orden& orden);

}  // namespace plataforma::procesos
