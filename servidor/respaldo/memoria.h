// What the server keeps in memory about the access to the data it serves,
// forgotten when those data change under it.
#pragma once

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::respaldo {

// After the local data were deleted and after a backup copy was put back:
// no recovery permission, installation privilege, pairing invitation or
// request-rate count survives a change of the data, nor any pooled
// connection to pos.db, kelp.db or acceso.db (nucleo::vaciar_conexiones,
// which the change itself calls first). Each registry is emptied under its
// own lock. Never fails.
void vaciar_estado_en_memoria(const main::EstadoServidor& estado);

}  // namespace servidor::respaldo
