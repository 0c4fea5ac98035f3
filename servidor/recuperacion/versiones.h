// Version texts of the installed layout: a folder "v" + version per installed
// version of the program.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "puro/resultado.h"

namespace servidor::recuperacion {

// The numbers of a version text such as "1.4.2": one or more groups of ASCII
// digits separated by "."; none when the text is empty, a group is empty
// ("1..2", "1.", ".1"), holds anything but ASCII digits, or does not fit an
// unsigned 64-bit number.
std::optional<std::vector<std::uint64_t>> partir_version(std::string_view texto);

// A non-empty run of ASCII digits as a signed 64-bit number; none for
// anything else or an overflow.
std::optional<std::int64_t> entero_de_digitos(std::string_view digitos);

// The version of the running program, from the name of its folder (the
// start folder, "v" + version) when the installation folder (its parent)
// holds activa/version_activa.txt; none outside that layout.
std::optional<std::string> leer_version_activa(const std::filesystem::path& carpeta_programa);

// activa/version_activa.txt in the installation folder (the program
// folder's parent, "." when it has none).
std::filesystem::path ruta_version_activa(const std::filesystem::path& carpeta_programa);

// An older installed version and the schema version its program works with.
struct VersionInstalada {
  std::string texto;
  std::vector<std::uint64_t> numeros;
  std::optional<std::int64_t> esquema;
};

inline constexpr std::chrono::milliseconds kLimiteEsquema{10000};

// The installed versions older than the running one, newest first, each
// asked for its schema; or the sentence that refuses going back. Without a
// known database version nothing is run.
puro::Resultado<std::vector<VersionInstalada>, std::string> versiones_anteriores(
    const std::filesystem::path& carpeta_programa, bool version_conocida,
    std::chrono::milliseconds limite = kLimiteEsquema);

// The schema version of the program in a version folder: from the list of
// migrations of the earlier edition's db_admin.py, else by running its
// velmo-rs with "--mostrar-esquema" (killed at `limite`); none when it
// cannot be learnt.
std::optional<std::int64_t> esquema_de_version(const std::filesystem::path& carpeta,
                                               std::chrono::milliseconds limite = kLimiteEsquema);

// The number that the list of migrations of a db_admin.py ends at.
std::optional<std::int64_t> esquema_de_db_admin(std::string_view fuente);

}  // namespace servidor::recuperacion
