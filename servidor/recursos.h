// Templates and static files compiled into the executable. Every page,
// style sheet, script and picture comes from here; nothing is read from disk.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace servidor::recursos {

struct Recurso {
  std::string_view arbol;   // "plantillas" or "static"
  std::string_view nombre;  // path inside the tree, with "/" ("acceso/login.html")
  std::string_view bytes;
};

// The bytes of one file, or nothing when the tree holds no such name. Names
// are compared byte for byte: no case folding, no "./" or "//" cleaning.
std::optional<std::string_view> buscar(std::string_view arbol, std::string_view nombre);

// Every file, sorted by tree and then by name.
std::span<const Recurso> todos();

}  // namespace servidor::recursos
