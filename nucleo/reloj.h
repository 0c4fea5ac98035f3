// The core domain's clock, and the clock of every connection that
// abrir_conexion opens. Both answer the calling thread's fixed time while
// one is set (puro::tiempo::HoraFijaDelHilo), the system's UTC time
// otherwise.
#pragma once

#include "puro/tiempo.h"

namespace nucleo {

// The current UTC date-time.
puro::tiempo::FechaHora ahora_utc();

// The name of the file-system layer of the connections: the guarding layer
// of nucleo/solo_lectura.h, except that its current time is read as ahora_utc() reads it, so
// current_timestamp, current_date, current_time and 'now' in datetime() and
// julianday() follow a thread's fixed time. Registered on the first call
// (thread-safe); null if SQLite has no default layer to build on.
const char* nombre_vfs_reloj();

}  // namespace nucleo
