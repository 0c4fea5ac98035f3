// The rules of the zone America/Asuncion as constants, written by
// tools/tz/generar.py from the compiled tzdata, so that local times do not
// depend on the host's zone files.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace puro::tiempo_zona {

// A period of the zone: from the UTC instant `desde` (seconds since
// 1970-01-01 00:00:00 UTC; an instant equal to it already belongs to this
// period) until the next period's `desde`.
struct Periodo {
  std::int64_t desde;
  std::int32_t desfase;  // seconds added to UTC to get the wall time
  bool verano;           // summer time, as the zone marks it
  std::string_view abreviatura;
};

// The initial period (local mean time, `desde` = INT64_MIN) followed by the
// zone's 104 transitions in order; the last period lasts for ever.
std::span<const Periodo> periodos();

// The tzdata release the table was written from.
std::string_view version_tzdata();

}  // namespace puro::tiempo_zona
