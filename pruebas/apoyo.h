// Helpers shared by the test binaries: a private folder per test, the
// committed tables of cases, free loopback ports.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "puro/pytexto_tablas.h"

namespace pruebas {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes. Tests never write into the checkout.
// Only the process that made it removes it: a forked child ending through
// exit() runs the destructors of the parent's statics too, and must not take
// away a folder the parent still uses.
class CarpetaTemporal {
 public:
  CarpetaTemporal();
  ~CarpetaTemporal();
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

  const std::filesystem::path& ruta() const { return ruta_; }
  std::filesystem::path operator/(std::string_view nombre) const { return ruta_ / nombre; }

 private:
  std::filesystem::path ruta_;
  int dueno_;
};

// Path of a file of the source tree (read only), from the repository root.
std::filesystem::path fuente(std::string_view relativa);

// Reads a table of cases: one case per line, fields separated by tabs, lines
// starting with "#" and empty lines skipped. Inside a field the escapes \\,
// \t, \n, \r and \xHH (one raw byte) stand for themselves.
std::vector<std::vector<std::string>> leer_casos(std::string_view relativa);

// The tables of characters write code points in hex: "41 F1" is the text
// "Añ" (UTF-8), "F1" the code point U+00F1.
std::string texto_de_puntos(std::string_view hex);
char32_t punto_de_hex(std::string_view hex);

// The sorted, disjoint ranges of a table whose rows are two hex code points
// (first and last); puro::pytexto_tablas::en_rangos searches them.
std::vector<puro::pytexto_tablas::Rango> leer_rangos(std::string_view relativa);

// Whole file as bytes; the empty text when it cannot be read.
std::string leer_archivo(const std::filesystem::path& ruta);
// The lines of a text, without their line breaks (none after a last break).
std::vector<std::string> lineas(std::string_view texto);
void escribir_archivo(const std::filesystem::path& ruta, std::string_view bytes);

// A TCP port on 127.0.0.1 that was free a moment ago, from the high range.
int puerto_libre();

// Runs `cuerpo` in a child process inside a network namespace of its own,
// set up first by the shell commands `preparar` (ip commands; may be empty).
// `cuerpo` writes what it wants to return to the descriptor it gets and
// answers the child's exit status. The result is what it wrote, or nothing
// when the machine does not allow namespaces or the child did not end with 0.
std::optional<std::string> en_red_propia(const std::string& preparar, const std::function<int(int salida)>& cuerpo);

// What a QR reader (zbarimg, raw bytes) reads in an n × n module matrix
// drawn with a quiet zone of 4 modules; none when it finds no code.
std::optional<std::string> leer_qr(int n, const std::function<bool(int x, int y)>& oscuro);

}  // namespace pruebas
