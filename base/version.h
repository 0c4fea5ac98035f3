// The schema version this program serves, and (later) how a database's own
// version is read and judged.
#pragma once

#include <cstdint>

namespace base::version {

// The one schema version the program serves: it neither updates an older
// database nor opens a newer one. "--mostrar-esquema" prints it.
inline constexpr std::int64_t VERSION_ESQUEMA = 115;

}  // namespace base::version
