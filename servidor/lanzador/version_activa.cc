/*
 * Decides whether the running program should hand over to another installed version, and starts
 * that one if so. The program's own folder name gives its version and installation root;
 * leer_version_activa then reads and checks the version to run under that root. Equal versions let
 * this process carry on, while different ones lead to a detached start with rewritten arguments.
 * Failures come back as text for the user, and a failed start also leaves its technical detail in
 * the log.
 */
#include "servidor/lanzador/version_activa.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "plataforma/archivos.h"
#include "plataforma/errores_so.h"
#include "plataforma/procesos.h"
#include "puro/pytexto.h"
#include "servidor/bandeja/windows/llamadas.h"
#include "servidor/lanzador/fatal.h"
#include "servidor/recuperacion/versiones.h"

namespace servidor::lanzador {
namespace {

// Decodes one character at a time and writes it back as UTF-8. The loop advances only by
// `c.largo`, so it relies on each decoding consuming at least one byte.
std::string con_reemplazos(std::string_view bytes) {
  std::string s;
  for (size_t i = 0; i < bytes.size();) {
    auto c = puro::pytexto::decodificar(bytes, i);
    puro::pytexto::agregar_utf8(s, c.punto);
    i += c.largo;
  }
  return s;
}

bool es_version(std::string_view texto) { return recuperacion::partir_version(texto).has_value(); }

}  // namespace

puro::Resultado<Relanzamiento, std::string> relanzar_version_activa(const std::filesystem::path& programa,
                                                                    const std::vector<std::string>& argumentos) {
  Relanzamiento sin_versiones;
  auto carpeta = programa.parent_path();
  auto nombre = programa.filename();
  // An unknown program path, or a bare file name without a folder, counts as not being installed
  // by versions, not as an error.
  if (carpeta.empty() || nombre.empty()) return sin_versiones;
  std::string propio = con_reemplazos(carpeta.filename().string());
  // The prefix test comes first and also covers an empty name, on which substr(1) would throw.
  // "v1.0" passes and leaves "1.0" as the version.
  if (!propio.starts_with('v') || !es_version(std::string_view(propio).substr(1))) return sin_versiones;
  std::string actual = propio.substr(1);
  auto raiz = carpeta.parent_path();
  // The parent of a filesystem root is that root itself, hence the second comparison.
  if (raiz.empty() || raiz == carpeta) return sin_versiones;

  std::string activa = PROBAR(leer_version_activa(raiz, nombre));
  if (activa == actual) {
    Relanzamiento misma;
    misma.tipo = Relanzamiento::Tipo::MismaVersion;
    misma.carpeta = carpeta;
    misma.version = actual;
    return misma;
  }

  auto carpeta_activa = raiz / ("v" + activa);
  auto destino = carpeta_activa / nombre;
  std::vector<std::string> nuevos;
  // For example, "--raiz A --x" becomes "--x --raiz" and the active folder. A final "--raiz"
  // without a value is dropped too: the extra increment just ends the loop.
  for (size_t i = 0; i < argumentos.size(); ++i) {
    if (argumentos[i] == "--raiz") {
      ++i;  // and its value
      continue;
    }
    nuevos.push_back(argumentos[i]);
  }
  nuevos.push_back("--raiz");
  nuevos.push_back(carpeta_activa.string());

  std::string linea = "La versión activa es la " + activa + " y este programa es el de la " + actual +
                      ": se relanza con " + destino.string();
  for (const auto& a : nuevos) linea += " " + a;
  // Noted before the start is tried, so a failure shows up in the log as this line followed by the
  // ERROR one.
  anotar_lanzador_log("INFO", linea);

  // Has to precede the launch, because what a child inherits is settled when it is created.
  bandeja::windows::no_heredar_salidas();
  plataforma::procesos::Orden orden;
  orden.programa = destino.string();
  orden.argumentos = nuevos;
  orden.carpeta = carpeta_activa.string();
  if (auto error = plataforma::procesos::lanzar_desprendido(orden)) {
    anotar_lanzador_log("ERROR", destino.string() + ": " + *error);
    return puro::falla("No se pudo abrir la versión " + activa + " de Velmora.");
  }
  Relanzamiento hecho;
  hecho.tipo = Relanzamiento::Tipo::Relanzado;
  return hecho;
}

puro::Resultado<std::string, std::string> leer_version_activa(const std::filesystem::path& raiz,
                                                              const std::filesystem::path& programa) {
  auto carpeta = raiz / "activa";
  auto archivo = carpeta / "version_activa.txt";
  int fd;
  do {
    fd = ::open(archivo.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // Takes the error number as an argument because a later call such as close may overwrite errno.
  auto no_se_leyo = [&](int e) {
    return puro::falla("No se pudo leer el archivo que dice qué versión de Velmora abrir (" + archivo.string() +
                       "). Windows dijo: " + plataforma::errores_so::texto_de_errno(e) + ".");
  };
  if (fd < 0) {
    if (errno == ENOENT) {
      return puro::falla(
          "Velmora no encuentra el archivo que dice qué versión abrir: falta la carpeta «activa» del programa (" +
          carpeta.string() +
          "). Volvé a ejecutar el instalador de Velmora encima de esta instalación: lo arregla y no borra tus datos.");
    }
    return no_se_leyo(errno);
  }
  // At most 64 bytes are looked at; of a longer file, only that beginning has to pass the version
  // check.
  char buf[64];
  const ssize_t n = plataforma::archivos::leer_hasta(fd, buf, sizeof buf);
  if (n < 0) {
    int e = errno;
    ::close(fd);
    return no_se_leyo(e);
  }
  const size_t leido = static_cast<size_t>(n);
  ::close(fd);
  std::string texto = con_reemplazos(std::string_view(buf, leido));
  // CRLF is tested first, since removing only the "\n" would leave a "\r" behind. One break goes:
  // "1.0\n\n" keeps its first "\n" and is checked with it.
  if (texto.ends_with("\r\n")) {
    texto.resize(texto.size() - 2);
  } else if (texto.ends_with('\n')) {
    texto.pop_back();
  }
  // Checked before the text becomes part of a path below.
  if (!es_version(texto)) {
    return puro::falla("El archivo que dice qué versión de Velmora abrir (" + archivo.string() +
                       ") no tiene un número de versión válido (por ejemplo 1.0). No se abre nada hasta que se "
                       "arregle.");
  }
  // With `ec` given, a filesystem error yields false instead of an exception, so a folder that
  // cannot be examined is reported like a version that is not installed.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(raiz / ("v" + texto) / programa, ec)) {
    return puro::falla("El archivo que dice qué versión de Velmora abrir (" + archivo.string() +
                       ") apunta a una versión que no está instalada en " + raiz.string() + ".");
  }
  return texto;
}

}  // namespace servidor::lanzador
