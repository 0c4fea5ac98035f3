// The start-up from the moment this process knows it is the one to serve
// (it holds the database's lock and the main port is free) to the end of the
// process: the homes, an interrupted deletion or restore, pos.log, the
// database check (recovery mode when it is refused), the application state,
// the background jobs, the listeners, the browser, and the wait.
#pragma once

#include <optional>
#include <string>

#include "servidor/ejecucion.h"
#include "servidor/main/arranque.h"
#include "servidor/main/estado.h"

namespace servidor::main {

// Runs the database check on `ruta_base` and turns its outcome into the
// start-up problem; a database just created is announced on the standard
// error stream.
std::optional<ProblemaArranque> revisar_base_al_arrancar(const ConfigArranque& config);

// The rest of the start-up, run on the main thread with the runtime's I/O
// threads serving. Without the tray, returns once the main server task has
// ended, with the process's exit status: 0 while `vivo` held, 1 when the
// main server failed. With it, returns 0 after the shutdown that follows
// the tray's end; a tray that cannot be made is waited for as without one.
// Fatal failures (building the state, binding the main listener) end the
// process through the launcher's fatal path with status 2.
int poner_en_marcha(Arranque& arranque, ejecucion::Runtime& runtime);

}  // namespace servidor::main
