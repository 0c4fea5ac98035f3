// The start-up of the process, from its command line to the point where it
// knows it is the one that should serve: the informational flags, the
// settings, the hand-over to the active installed version, the lock of the
// database and the main port. Every fatal failure ends the process through
// the launcher's fatal path with its exit status (64 command line, 1
// launcher, 2 busy port).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/candado.h"
#include "servidor/ejecucion.h"
#include "servidor/main/argumentos.h"

namespace servidor::main {

// What the first steps leave to the rest of the start-up.
struct Arranque {
  ConfigArranque config;
  bool con_icono = false;
  // Held for the life of the process: another start against the same
  // database waits while it is.
  std::unique_ptr<plataforma::candado::Candado> candado;
};

// Steps from the console to the free main port, with the arguments without
// the program name and the program's own file (empty when unknown). None
// when the process is to end with status 0: a flag was answered, the active
// version was started instead, another instance for the same database
// answered, or an earlier edition of the product answers on the port.
std::optional<Arranque> preparar_arranque(const std::vector<std::string>& argumentos,
                                          const std::filesystem::path& programa);

// The start-up body, on the runtime's threads. Returns only when the process
// is to end with status 0 before serving; otherwise it ends the process.
void arrancar(const std::vector<std::string>& argumentos, ejecucion::Runtime& runtime);

// The process's entry: builds the runtime (I/O threads, one per two processors,
// and the pool for blocking work) and runs the start-up on it with the
// process's arguments. Never returns.
[[noreturn]] void main(int argc, char** argv);

// Ends the process with `codigo` once the standard streams are flushed,
// without running static destructors under threads that still serve.
[[noreturn]] void terminar_proceso(int codigo);

// The exit status when the runtime itself cannot be built; the system
// defines none of its own for it.
inline constexpr int kFallaDelRuntime = 70;

// A refused command line or environment: "Velmora (kelp) no arranca: {texto}"
// titled "Velmora no pudo abrirse.", status 64.
[[noreturn]] void fallar_arranque(std::string_view texto);

// The single-instance lock could not be tested (the system's error text):
// status 1, so as not to risk two servers on one database.
[[noreturn]] void fallar_candado(std::string_view error);

}  // namespace servidor::main
