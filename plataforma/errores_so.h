// Operating-system file errors told the way Windows tells them: a numeric
// code and the system's Spanish message. Stored texts and the screens show
// "[WinError 3] ..."; this table gives those codes and texts on any platform.
#pragma once

#include <string>
#include <string_view>

namespace plataforma::errores_so {

// The Windows error code that stands for a POSIX errno value, 0 when none does.
int codigo_de_errno(int numero_errno);

// The system's message for a Windows code, as a Spanish Windows gives it
// (with its final full stop, without the line break). For a code the table
// does not hold: "Error desconocido (código {c})".
std::string mensaje(int codigo);

// The text a failed system call gives: mensaje() of the Windows code that
// stands for the errno value, then " (os error N)" with that code. A value
// with no Windows code gives the system's own words and the errno value.
std::string texto_de_errno(int numero_errno);

// Whether the code is of the kind "already exists".
bool es_ya_existe(int codigo);

}  // namespace plataforma::errores_so
