// Lines for the process's standard streams: each written whole and flushed at
// once, so that lines of different threads never mix and a reader at the
// other end of a pipe sees them as they happen.
#pragma once

#include <cstdio>
#include <string_view>

namespace servidor::main {

// Writes `linea` and a line feed.
void escribir_linea(std::FILE* flujo, std::string_view linea);

}  // namespace servidor::main
