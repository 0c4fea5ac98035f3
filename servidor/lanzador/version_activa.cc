#include "servidor/lanzador/version_activa.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "plataforma/errores_so.h"
#include "puro/pytexto.h"
#include "servidor/recuperacion/versiones.h"

namespace servidor::lanzador {
namespace {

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

puro::Resultado<std::string, std::string> leer_version_activa(const std::filesystem::path& raiz,
                                                              const std::filesystem::path& programa) {
  auto carpeta = raiz / "activa";
  auto archivo = carpeta / "version_activa.txt";
  int fd;
  do {
    fd = ::open(archivo.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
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
  char buf[64];
  size_t leido = 0;
  while (leido < sizeof buf) {
    ssize_t n = ::read(fd, buf + leido, sizeof buf - leido);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      return no_se_leyo(e);
    }
    if (n == 0) break;
    leido += static_cast<size_t>(n);
  }
  ::close(fd);
  std::string texto = con_reemplazos(std::string_view(buf, leido));
  if (texto.ends_with("\r\n")) {
    texto.resize(texto.size() - 2);
  } else if (texto.ends_with('\n')) {
    texto.pop_back();
  }
  if (!es_version(texto)) {
    return puro::falla("El archivo que dice qué versión de Velmora abrir (" + archivo.string() +
                       ") no tiene un número de versión válido (por ejemplo 1.0). No se abre nada hasta que se "
                       "arregle.");
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(raiz / ("v" + texto) / programa, ec)) {
    return puro::falla("El archivo que dice qué versión de Velmora abrir (" + archivo.string() +
                       ") apunta a una versión que no está instalada en " + raiz.string() + ".");
  }
  return texto;
}

}  // namespace servidor::lanzador
