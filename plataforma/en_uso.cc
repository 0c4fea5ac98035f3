#include "plataforma/en_uso.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace plataforma::en_uso {
namespace {

using archivos::Descriptor;
using archivos::ErrorSo;
using puro::falla;

bool tomar(int fd) {
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

// The descriptor still stands for the entry at `ruta`: nothing removed or
// replaced it between the open and the lock.
bool sigue_en(int fd, const std::string& ruta) {
  struct stat abierto {}, nombrado {};
  if (::fstat(fd, &abierto) != 0 || ::lstat(ruta.c_str(), &nombrado) != 0) return false;
  return abierto.st_dev == nombrado.st_dev && abierto.st_ino == nombrado.st_ino && abierto.st_nlink > 0;
}

constexpr int kBloqueadoPorOtro = 33;

ErrorSo nombre_tomado() {
  ErrorSo e = ErrorSo::de_errno(EEXIST);
  e.ya_existe = true;
  return e;
}

// Marks what was just created at `ruta` through `fd`. A sweeper of another
// process may have taken it first (it is removing it then): the name counts
// as taken.
puro::Resultado<Marca, ErrorSo> marcar_lo_creado(Descriptor fd, const std::string& ruta) {
  if (!tomar(fd.get()) || !sigue_en(fd.get(), ruta)) return falla(nombre_tomado());
  return Marca(std::move(fd));
}

}  // namespace

puro::Resultado<Marca, ErrorSo> crear_carpeta(const std::string& ruta) {
  // This user's only: the system's temporary folder is shared by every user
  // of the PC, and these folders hold whole copies of the business data.
  if (::mkdir(ruta.c_str(), 0700) != 0) return falla(ErrorSo::de_errno(errno));
  Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.abierto()) return falla(errno == ENOENT ? nombre_tomado() : ErrorSo::de_errno(errno));
  return marcar_lo_creado(std::move(fd), ruta);
}

puro::Resultado<Marca, ErrorSo> crear_archivo(const std::string& ruta) {
  // O_EXCL: the name is ours only when nothing, not even a link, had it.
  Descriptor fd(::open(ruta.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd.abierto()) return falla(ErrorSo::de_errno(errno));
  return marcar_lo_creado(std::move(fd), ruta);
}

puro::Resultado<Marca, ErrorSo> marcar_archivo(const std::string& ruta) {
  // A sweeper that took the file between the open and the lock removed it:
  // the name is opened again.
  for (int intento = 0; intento < 3; ++intento) {
    Descriptor fd(::open(ruta.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.abierto()) return falla(ErrorSo::de_errno(errno));
    if (!tomar(fd.get()))
      return falla(errno == EWOULDBLOCK ? ErrorSo::de_codigo(kBloqueadoPorOtro) : ErrorSo::de_errno(errno));
    if (sigue_en(fd.get(), ruta)) return Marca(std::move(fd));
  }
  return falla(nombre_tomado());
}

bool lo_marca_otro(const ErrorSo& e) { return e.codigo_windows == kBloqueadoPorOtro; }

bool borrar_si_abandonado(const std::string& ruta, Tipo tipo) {
  struct stat st {};
  if (::lstat(ruta.c_str(), &st) != 0) return false;
  const bool carpeta = tipo == Tipo::Carpeta;
  if (!(carpeta ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) || st.st_uid != ::geteuid()) return false;
  const int modo = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (carpeta ? O_DIRECTORY : 0);
  Descriptor fd(::open(ruta.c_str(), modo));
  if (!fd.abierto() || !tomar(fd.get()) || !sigue_en(fd.get(), ruta)) return false;
  // Held until the entry is gone: a creator that met it in between sees the
  // lock taken, or the name gone once it gets the lock.
  if (!carpeta) return ::unlink(ruta.c_str()) == 0;
  std::error_code ec;
  std::filesystem::remove_all(ruta, ec);
  return !ec;
}

}  // namespace plataforma::en_uso
