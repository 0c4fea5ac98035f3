// Writing to the process's standard streams without ever ending the process.
// A pipe whose reader went away (a closed console window, a pager that quit,
// a log collector that restarted) answers a write with SIGPIPE, whose default
// ends the process; these writes hold that signal back and drop the text
// instead, as a stream that is not there at all.
#pragma once

#include <string_view>

namespace plataforma::salida {

// Writes all of `texto` to the descriptor; false when some of it could not be
// written (the descriptor is closed, the pipe has no reader, ...).
bool escribir(int descriptor, std::string_view texto);

// The same, to the standard error stream.
bool a_error_estandar(std::string_view texto);

}  // namespace plataforma::salida
