// What the system knows of one TCP connection that the program itself does
// not see: how much of what was sent its peer has taken.
#pragma once

#include <cstdint>
#include <optional>

namespace plataforma::tcp {

// The bytes of the connection on `descriptor` that its peer has
// acknowledged so far: they grow while the peer reads, and stand still
// while it reads nothing, once what it has not read fills its buffers.
// None when the system cannot tell (not a TCP socket).
std::optional<std::uint64_t> bytes_confirmados(int descriptor);

}  // namespace plataforma::tcp
