// Paths as texts, with the path rules of Python's ntpath (Windows: "\" and
// "/" separate, drives and UNC shares exist) and posixpath ("/" alone). Every
// operation takes the style: `posix` true for the POSIX rules, false for the
// Windows ones. All but ruta_real are pure text operations; none of them
// fails. Texts are UTF-8, and where a rule speaks of the n-th character it
// means the n-th code point.
#pragma once

#include <string>
#include <string_view>

#include "plataforma/carpetas.h"

namespace transversal::pos_paths {

// A path cut in three; unidad + raiz + cola gives the path back.
struct PartesRuta {
  std::string unidad;  // "C:", \\srv\share, \\?\UNC\srv\share; always empty under POSIX
  std::string raiz;    // the separator that roots the path (POSIX: "/" or exactly "//")
  std::string cola;
  friend bool operator==(const PartesRuta&, const PartesRuta&) = default;
};

struct UnidadYResto {
  std::string unidad;
  std::string resto;  // raiz followed by cola
  friend bool operator==(const UnidadYResto&, const UnidadYResto&) = default;
};

bool es_absoluta(bool posix, std::string_view ruta);
PartesRuta separar_raiz(bool posix, std::string_view ruta);
UnidadYResto separar_unidad(bool posix, std::string_view ruta);
// join(primera, segunda): a rooted or other-drive second path replaces the first.
std::string unir_rutas(bool posix, std::string_view primera, std::string_view segunda);
// normpath: drops empty and "." pieces, folds "..", "." for nothing left.
std::string normalizar_ruta(bool posix, std::string_view ruta);
// normcase: Windows turns "/" into "\" and lower-cases all of it; POSIX keeps it.
std::string normalizar_mayusculas(bool posix, std::string_view ruta);
// abspath against the folder `base`, normalised. A drive-relative path on
// another drive stays relative ("D:y" against C:\x is "D:y").
std::string hacer_absoluta(bool posix, std::string_view ruta, std::string_view base);

// The path with links and junctions resolved and the letter case of the part
// that exists as the file system has it; the part that does not exist is kept.
// The path is first made absolute against `directorio_actual`; that absolute,
// normalised path is the answer when nothing of it can be resolved. The
// machine answers the final names (Windows gives them with "\\?\", which is
// dropped).
std::string ruta_real(bool posix, std::string_view ruta, std::string_view directorio_actual,
                      plataforma::carpetas::Carpetas& maquina);

}  // namespace transversal::pos_paths
