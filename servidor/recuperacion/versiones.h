// Version texts of the installed layout: a folder "v" + version per installed
// version of the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servidor::recuperacion {

// The numbers of a version text such as "1.4.2": one or more groups of ASCII
// digits separated by "."; none when the text is empty, a group is empty
// ("1..2", "1.", ".1"), holds anything but ASCII digits, or does not fit an
// unsigned 64-bit number.
std::optional<std::vector<std::uint64_t>> partir_version(std::string_view texto);

// The version of the running program, from the name of its folder (the
// start folder, "v" + version) when the installation folder (its parent)
// holds activa/version_activa.txt; none outside that layout.
std::optional<std::string> leer_version_activa(const std::filesystem::path& carpeta_programa);

}  // namespace servidor::recuperacion
