/*
 * Makes a folder level by level from the outside in, and words a failure for the owner.
 * crear_carpetas peels off the last level with partir_ruta, calls itself when the parent is
 * missing, then makes its own level. A failure gets its text from texto_de_error_so, with the path
 * of the level that failed, and passes through the outer calls unchanged.
 */
#include "caja/configuracion/carpetas.h"

#include <variant>

#include "plataforma/errores_so.h"
#include "puro/pyrepr.h"
#include "transversal/pos_paths/rutas.h"

namespace caja::configuracion {

ErrorDeArchivo texto_de_error_so(const plataforma::archivos::ErrorSo& error, std::string_view ruta) {
  ErrorDeArchivo e;
  e.ya_existe = error.ya_existe;
  if (error.codigo_windows == 0) {
    e.texto = error.descripcion;
    return e;
  }
  const int c = error.codigo_windows;
  std::string mensaje = plataforma::errores_so::mensaje(c);
  const std::string sufijo = " (os error " + std::to_string(c) + ")";
  // The code already stands in the prefix. This must precede the trimming below, whose loop would
  // stop at the closing parenthesis.
  if (mensaje.ends_with(sufijo)) mensaje.resize(mensaje.size() - sufijo.size());
  // Python trims Windows messages the same way: full stops and anything at
  // or below a blank, from the end.
  while (!mensaje.empty() && (mensaje.back() == '.' || static_cast<unsigned char>(mensaje.back()) <= 0x20))
    mensaje.pop_back();
  e.texto = "[WinError " + std::to_string(c) + "] " + mensaje + ": " + puro::pyrepr::repr_texto(ruta);
  e.es_error_so = true;
  e.codigo_so = c;
  return e;
}

CabezaYCola partir_ruta(std::string_view ruta, bool posix) {
  if (posix) {
    const size_t i = ruta.rfind('/') == std::string_view::npos ? 0 : ruta.rfind('/') + 1;
    std::string_view cabeza = ruta.substr(0, i);
    // A head of slashes alone is the root and stays whole: "///a" gives "///", while "a//b" gives
    // "a".
    if (cabeza.find_first_not_of('/') != std::string_view::npos)
      cabeza = cabeza.substr(0, cabeza.find_last_not_of('/') + 1);
    return {std::string(cabeza), std::string(ruta.substr(i))};
  }
  const transversal::pos_paths::PartesRuta p = transversal::pos_paths::separar_raiz(false, ruta);
  std::string_view resto = p.cola;
  const size_t sep = resto.find_last_of("\\/");
  const size_t i = sep == std::string_view::npos ? 0 : sep + 1;
  std::string_view cabeza = resto.substr(0, i);
  const size_t fin = cabeza.find_last_not_of("\\/");
  cabeza = fin == std::string_view::npos ? std::string_view() : cabeza.substr(0, fin + 1);
  return {p.unidad + p.raiz + std::string(cabeza), std::string(resto.substr(i))};
}

puro::Resultado<puro::Nada, ErrorDeArchivo> crear_carpetas(std::string_view ruta, bool posix) {
  plataforma::archivos::Archivos& a = plataforma::archivos::actual();
  CabezaYCola p = partir_ruta(ruta, posix);
  // "a/b/" splits into "a/b" and an empty tail, which would skip the parent check; the second
  // split gives "a" and "b".
  if (p.cola.empty()) p = partir_ruta(p.cabeza, posix);
  if (!p.cabeza.empty() && !p.cola.empty() && plataforma::archivos::error_de(a.estado(p.cabeza))) {
    auto arriba = crear_carpetas(p.cabeza, posix);
    // A parent that appeared after the check above is no obstacle.
    if (!arriba && !arriba.error().ya_existe) return puro::falla(std::move(arriba).error());
    // "x/." is x itself, which the call above has just dealt with.
    if (p.cola == ".") return puro::Nada{};
  }
  const std::string r(ruta);
  const auto fallo = a.crear_carpeta(r);
  if (!fallo) return puro::Nada{};
  // Looking only after the attempt lets a folder that already exists count as success, whoever
  // made it; a plain file stays a failure.
  const auto est = a.estado(r);
  if (const auto* e = std::get_if<plataforma::archivos::Estado>(&est); e && e->es_carpeta) return puro::Nada{};
  return puro::falla(texto_de_error_so(*fallo, ruta));
}

}  // namespace caja::configuracion
