// The networks this PC is connected to, with the category by which the
// Windows firewall picks the profile of its rules. The tray's diagnostics
// and the phone test show them; the blocking-rule scan reads the categories.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plataforma/redes.h"

namespace redes::firewall {

struct RedConectada {
  std::string nombre;     // as Windows gives it; empty when it gives none
  std::string categoria;  // "publico", "privado", "dominio" or "desconocido"
  friend bool operator==(const RedConectada&, const RedConectada&) = default;
};

// A network as the Network List Manager gives it: its name and category number.
using RedCruda = std::pair<std::string, std::int32_t>;

// 0 "publico", 1 "privado", 2 "dominio", anything else "desconocido".
std::string_view nombre_categoria(std::int32_t categoria);

// The connected networks in the order Windows enumerates them, or nothing
// when the query failed (never a partial list: one network whose name or
// category cannot be read fails it all). The empty list: no network.
// Each query runs on a new thread of its own, which starts and ends its own
// COM apartment; the caller blocks until it ends, without a limit.
std::optional<std::vector<RedConectada>> redes_conectadas(plataforma::redes::ApiRedes& api = plataforma::redes::sistema());

// The steps of that query, each on its own: the thread, the apartment
// around the calls, and the calls. An enumeration that stops early (Next
// fails) ends the list with the networks fetched so far.
std::optional<std::vector<RedCruda>> consultar_redes_en_hilo(plataforma::redes::ApiRedes& api);
std::optional<std::vector<RedCruda>> consultar_redes_com(plataforma::redes::ApiRedes& api);
std::optional<std::vector<RedCruda>> listar_redes(plataforma::redes::ApiRedes& api);

}  // namespace redes::firewall
