// The file-system layer of every connection that abrir_conexion opens: the
// default one, except that its current time is the calling thread's fixed
// clock while one is set, so current_timestamp, current_date, current_time
// and 'now' in datetime() and julianday() follow it.
#pragma once

namespace nucleo {

// The layer's registered name (registered on the first call; thread-safe).
const char* nombre_vfs_reloj();

}  // namespace nucleo
