// Folders of the backups and the texts of file failures, as Python's
// os.makedirs and OSError give them on Windows: "[WinError 3] El sistema no
// puede encontrar la ruta especificada: 'E:\\copias'". The texts reach the
// owner in backup results, in the failure record and in the folder test.
//
// Path rules are a parameter: the program uses those of the platform it
// runs on (plataforma::carpetas::kRutasPosix); both sets are plain text
// rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plataforma/archivos.h"
#include "plataforma/carpetas.h"
#include "puro/resultado.h"

namespace caja::configuracion {

// A file failure as the backup code keeps it.
struct ErrorDeArchivo {
  std::string texto;         // what the user reads
  bool es_error_so = false;  // it carried a Windows error code
  int32_t codigo_so = 0;     // that code, when es_error_so
  bool ya_existe = false;    // of the kind "already exists"

  friend bool operator==(const ErrorDeArchivo&, const ErrorDeArchivo&) = default;
};

// "[WinError {c}] {message}: {repr of ruta}" for a failure with a Windows
// code (the message without its final full stops and blanks); the failure's
// own description otherwise.
ErrorDeArchivo texto_de_error_so(const plataforma::archivos::ErrorSo& error, std::string_view ruta);

struct CabezaYCola {
  std::string cabeza;
  std::string cola;
  friend bool operator==(const CabezaYCola&, const CabezaYCola&) = default;
};

// Python's os.path.split: ntpath's (drives, UNC shares, "\" and "/") or
// posixpath's.
CabezaYCola partir_ruta(std::string_view ruta, bool posix = plataforma::carpetas::kRutasPosix);

// os.makedirs(ruta, exist_ok=True) through plataforma::archivos::actual().
// A failure names the folder whose creation failed, which may be an outer
// level of `ruta`.
puro::Resultado<puro::Nada, ErrorDeArchivo> crear_carpetas(
    std::string_view ruta, bool posix = plataforma::carpetas::kRutasPosix);

}  // namespace caja::configuracion
