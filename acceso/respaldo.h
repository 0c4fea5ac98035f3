// The access data after the business database was replaced (a restored
// backup, or a pos.db brought from elsewhere): acceso.db stays on this PC,
// so it may speak of people the business database no longer holds, or holds
// as someone else. A row belongs to a person still present when a user with
// its id exists and has the creation time the row recorded.
#pragma once

#include <string>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_sqlite.h"
#include "puro/resultado.h"

namespace acceso::respaldo {

// Unpairs the devices whose pairer is gone or is someone else now, deletes
// the recovery options of people gone and the device permissions of people
// gone or retired, and drops the places of sessions that no longer exist;
// each statement commits on its own. Stores one unread notice per distinct
// text (after dropping adjacent repeats) and returns them in order. On
// consistent data it changes nothing and returns nothing. The first
// database error stops it: what was done stays done, no notice is stored,
// and the next run finishes the work.
puro::Resultado<std::vector<std::string>, nucleo::ErrorSqlite> conciliar_tras_restaurar(nucleo::Conexion& c);

}  // namespace acceso::respaldo
