// Operating-system file errors told the way Windows tells them: a numeric
// code and the system's Spanish message. Stored texts and the screens show
// "[WinError 3] ..."; this table gives those codes and texts on any platform.
#pragma once

#include <string>
#include <string_view>

namespace plataforma::errores_so {

// The Windows error code that stands for a POSIX errno value, 0 when none does.
int codigo_de_errno(int numero_errno);

// The Windows sockets code that stands for a POSIX errno value of a network
// operation (binding, accepting), 0 when none does.
int codigo_de_errno_red(int numero_errno);

// The system's message for a Windows code, as a Spanish Windows gives it
// (with its final full stop, without the line break). For a code the table
// does not hold: "Error desconocido (código {c})".
std::string mensaje(int codigo);

// The whole text an operation's failure shows: the message, then " (os error
// {codigo})", as Windows programs print an I/O error.
std::string texto(int codigo);

// The whole error text as the system gives it for a failed call: the message
// of the Windows code that stands for the errno value, then " (os error {c})".
// An errno with no Windows counterpart keeps its own number and the C
// library's description.
std::string texto_de_errno(int numero_errno);

// The text without its closing " (os error N)" (N one or more ASCII
// digits), as the answers that show an error to the owner give it; any
// other text as it is.
std::string sin_numero_de_error(std::string_view texto);

// Whether the code is of the kind "already exists".
bool es_ya_existe(int codigo);

}  // namespace plataforma::errores_so
