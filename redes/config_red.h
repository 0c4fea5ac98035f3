// The network settings of this computer: the file red.json in the host home,
// which holds the ports of the three listeners, and the choice of the main
// port among the command line, POS_PUERTO, that file and the default. The
// file is edited by hand and only ever read here; whatever is wrong with it
// makes the whole file count as absent, never stops the start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "puro/resultado.h"

namespace redes {

inline constexpr std::uint16_t PUERTO_POR_DEFECTO = 8080;
inline constexpr std::uint16_t PUERTO_HTTPS_POR_DEFECTO = 8443;

// What red.json says; an absent key (or null) is an absent value.
struct ConfigRed {
  std::optional<std::uint16_t> puerto;
  std::optional<std::uint16_t> puerto_https;
  std::optional<std::uint16_t> puerto_personal;

  friend bool operator==(const ConfigRed&, const ConfigRed&) = default;
};

// Reads `casa_host` joined with "red.json". A missing file is an empty
// ConfigRed; an unreadable, malformed or refused one is the error text that
// the start-up prints before ignoring the file ("{ruta} no es una
// configuración válida: ...", "{ruta}: el puerto ...", "no se pudo leer ...").
puro::Resultado<ConfigRed, std::string> leer_config_red(std::string_view casa_host);

// The content of the file as a ConfigRed: a JSON object whose only keys are
// puerto, puerto_https and puerto_personal, each at most once, each an integer
// in 0..65535 or null. The error describes the first fault found (a key of
// another name, a repeated key, a wrong value, broken JSON).
puro::Resultado<ConfigRed, std::string> interpretar_config_red(std::string_view contenido);

// Refuses a port 0 and ports that would collide: HTTPS equal to the main port
// (the file's own or 8080), staff equal to the main port or to the HTTPS port
// (the file's own or 8443).
puro::ResultadoNada<std::string> validar_config_red(const ConfigRed& config);

struct EleccionPuerto {
  std::vector<std::string> notas;  // for the standard error stream, in order
  std::uint16_t puerto = PUERTO_POR_DEFECTO;
};

// The main port: the "--puerto" text when given, else POS_PUERTO's (when the
// variable is set, even empty), else red.json's `puerto`, else 8080. A text
// that is not a port (after trimming white space) gives 8080 and a note; a
// red.json error gives the note "{error}. Se ignora el archivo." first.
EleccionPuerto elegir_puerto(std::optional<std::string_view> texto_argumento,
                             std::optional<std::string_view> texto_entorno,
                             const puro::Resultado<ConfigRed, std::string>& resultado_red_json);

// "http://{host}:{puerto}", or the empty text when `host` is empty (no LAN
// address known).
std::string armar_url_http(std::string_view host, std::uint16_t puerto);

}  // namespace redes
