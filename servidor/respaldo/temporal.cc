#include "servidor/respaldo/temporal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "acceso/azar.h"
#include "plataforma/azar.h"

namespace servidor::respaldo {

using plataforma::archivos::ErrorSo;

puro::Resultado<std::filesystem::path, ErrorSo> crear_temporal_unico() {
  std::error_code ec;
  const std::filesystem::path carpeta = std::filesystem::temp_directory_path(ec);
  if (ec) return puro::falla(ErrorSo::de_errno(ec.value()));
  for (int intento = 0; intento < 100; ++intento) {
    unsigned char bytes[4];
    if (!plataforma::azar::llenar(bytes)) return puro::falla(ErrorSo::sin_codigo("el sistema operativo no dio bytes aleatorios"));
    const auto ruta = carpeta / ("restaurar_subido_" + acceso::azar::a_hex(bytes) + ".db");
    // O_EXCL: the name is ours only when nothing, not even a link, had it.
    const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return ruta;
    }
    if (errno != EEXIST) return puro::falla(ErrorSo::de_errno(errno));
  }
  return puro::falla(ErrorSo::sin_codigo("no hay un nombre libre en el temporal"));
}

}  // namespace servidor::respaldo
