// The one log of the system: every record goes to the standard error stream
// as "NIVEL:nombre:mensaje" and, once registrar_log has chosen the file, is
// appended to pos.log as "YYYY-MM-DD HH:MM:SS NIVEL nombre: mensaje" in the
// computer's local time. The file is opened, appended and closed per record,
// so others may read, move or delete it at any time; it is rotated before a
// record would bring a non-empty file to 1,000,000 bytes, keeping pos.log.1
// (newest) to pos.log.3. Room is kept allocated past its end, so that records
// still go in on a full disk. Logging never fails towards its callers.
//
// Any thread may log at any time, also while the process ends (the state is
// never destroyed) and before registrar_log (then only the standard error
// copy is made).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace transversal {

enum class NivelLog { Info, Advertencia, Error };

// "INFO", "WARNING", "ERROR".
std::string_view palabra_de_nivel(NivelLog nivel);

void log_info(std::string_view nombre, std::string_view mensaje);
void log_advertencia(std::string_view nombre, std::string_view mensaje);
void log_error(std::string_view nombre, std::string_view mensaje);
void escribir_registro(NivelLog nivel, std::string_view nombre, std::string_view mensaje);

// Places the log beside the business database file and answers its path;
// none (and records only on the standard error stream from then on) when that
// file cannot be opened for appending. A later call replaces the choice.
std::optional<std::string> registrar_log(std::string_view ruta_base_de_datos);

// A copy of the file in use, none while there is none.
std::optional<std::string> ruta_del_log();

// Where registrar_log puts the log for a database path, under the path rules
// of `posix` (false: Windows): "pos.log" in the folder part of the path, "."
// when the path has no component to drop (the empty path, a bare root).
std::string ruta_de_log_para(bool posix, std::string_view ruta_base_de_datos);

// A file that reaches this size with the next record is rotated first.
inline constexpr uint64_t kTopeDelLog = 1'000'000;

}  // namespace transversal
