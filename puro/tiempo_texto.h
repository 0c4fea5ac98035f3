// Python's date-time texts: a stored UTC time stamp read as
// datetime.fromisoformat or datetime.strptime read it, shown in Paraguay
// time with Python's strftime; the small strptime machine that reads typed
// dates; and Python's texts of the errors involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "puro/error_cantidad.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"

namespace puro::tiempo {

// One position of an alternative of a strptime directive.
struct ClaseCaracter {
  enum class Tipo { Rango, Digito, Exacto };
  Tipo tipo;
  char32_t desde = 0;  // Rango: desde..hasta; Exacto: desde
  char32_t hasta = 0;
};

struct NodoPatron {
  enum class Tipo { Literal, Alternativas, Espacio };
  Tipo tipo;
  char32_t literal = 0;
  std::vector<std::vector<ClaseCaracter>> alternativas;  // in the order tried
};

// A compiled strptime format.
struct PatronFecha {
  std::vector<NodoPatron> nodos;
};

// Compiles a strptime format of the directives %Y, %m, %d, %H, %M and %S,
// where a space matches a run of white space and any other character
// itself. None for any other directive or a "%" at the end.
std::optional<PatronFecha> compilar_patron(std::string_view formato);

struct Coincidencia {
  bool coincide = false;
  std::size_t fin = 0;  // position after the match
  std::vector<std::pair<std::size_t, std::size_t>> grupos;  // one per directive
};

// Matches the pattern against the code points of a text from `inicio`, as
// Python's re.match of strptime's expression does: alternatives in their
// order, white space greedy and giving back one character at a time.
Coincidencia coincidir_patron(const PatronFecha& patron, std::span<const char32_t> texto,
                              std::size_t inicio);

// The code points of a text (a byte that is not UTF-8 reads as U+FFFD), and
// the byte where each starts.
struct PuntosDeTexto {
  std::vector<char32_t> puntos;
  std::vector<std::size_t> inicios;
};
PuntosDeTexto puntos_de_texto(std::string_view texto);

// The number a matched group writes (each decimal digit by its value; the
// space that %d allows counts for nothing).
int valor_de_grupo(std::span<const char32_t> texto, std::pair<std::size_t, std::size_t> grupo);

// Valor "time data {repr} does not match format {repr}".
ErrorCantidad error_no_coincide(std::string_view datos, std::string_view formato);
// Valor "Invalid isoformat string: {repr}".
ErrorCantidad error_isoformat(std::string_view texto);

// Python's repr of a timedelta of that many microseconds.
std::string repr_timedelta(std::int64_t microsegundos);

struct HoraIso {
  int hora = 0, minuto = 0, segundo = 0, microsegundo = 0;
  bool sin_leer = false;  // characters were left unread
};

// The time of an ISO text between the bytes `inicio` and `fin`, as
// fromisoformat reads it (ASCII digits, extended or basic form, a fraction
// after "." or ","); none when it does not parse.
std::optional<HoraIso> leer_hora_iso(std::string_view texto, std::size_t inicio, std::size_t fin);

// A stored time stamp (ISO text when it holds a "T", else the first 19
// characters read as "%Y-%m-%d %H:%M:%S"; without offset it is UTC) shown in
// Paraguay time with Python's strftime `formato`. Valor when the text does
// not read, Desborde out of years 1 to 9999, Tipo for a directive strftime
// here does not imitate.
Resultado<std::string, ErrorCantidad> texto_fecha_py(std::string_view texto, std::string_view formato);

// The UTC instant of a stored time stamp, read as texto_fecha_py reads it.
Resultado<FechaHora, ErrorCantidad> leer_marca_utc(std::string_view texto);

// Python's strftime of a Paraguay time with the directives texto_fecha_py
// accepts.
Resultado<std::string, ErrorCantidad> formatear_py(const HoraParaguay& hora, std::string_view formato);

}  // namespace puro::tiempo
