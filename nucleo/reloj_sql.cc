/*
 * Returns a null layer name on every call and keeps no state.
 */
#include "nucleo/reloj_sql.h"

namespace nucleo {

const char* nombre_vfs_reloj() { return nullptr; }

}  // namespace nucleo
