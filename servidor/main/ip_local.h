// The PC's address on the restaurant's network, the one phones open.
#pragma once

#include <optional>
#include <string>

namespace servidor::main {

// The local IPv4 address the system would send from towards a private
// network (10.255.255.255), in dotted decimal without a port; nothing when
// there is no such route or the probe fails. Sends nothing, keeps no state,
// safe from any thread.
std::optional<std::string> averiguar_ip_local();

}  // namespace servidor::main
