/*
 * Carries out file operations through POSIX calls and returns their failures as ErrorSo values.
 * Callers reach them through actual(), which gives the implementation set by reemplazar or
 * UsarArchivos, or the real system when none is set. ArchivosConFallas logs a call, then either
 * answers it with a planned error or passes it on to the real system. Descriptors belong to an
 * object that closes them, and two helpers complete short reads and writes.
 */
#include "plataforma/archivos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "plataforma/errores_so.h"

namespace plataforma::archivos {

// The last value tells an already existing target apart from other failures; here EEXIST alone
// sets it.
ErrorSo ErrorSo::de_errno(int numero_errno) {
  return {errores_so::codigo_de_errno(numero_errno), errores_so::texto_de_errno(numero_errno),
          numero_errno == EEXIST};
}

ErrorSo ErrorSo::de_codigo(int codigo_windows) {
  return {codigo_windows, errores_so::texto(codigo_windows), errores_so::es_ya_existe(codigo_windows)};
}

ErrorSo ErrorSo::sin_codigo(std::string descripcion) { return {0, std::move(descripcion), false}; }

Descriptor& Descriptor::operator=(Descriptor&& o) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    // The source is left at -1, so its destructor does not close the same number again.
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

bool Descriptor::cerrar() {
  // Closing an empty or already closed descriptor counts as success.
  if (fd_ < 0) return true;
  // The number is given up before the close, so the destructor does not try again after a failure.
  // By then the system may have handed the same number to another open.
  return ::close(std::exchange(fd_, -1)) == 0;
}

// Returns fewer than n bytes only at the end of the input, which callers use to stop. An error
// gives -1 with errno set, even when some bytes had already arrived.
ssize_t leer_hasta(int fd, void* destino, std::size_t n) {
  std::size_t hecho = 0;
  while (hecho < n) {
    const ssize_t r = ::read(fd, static_cast<char*>(destino) + hecho, n - hecho);
    // A signal came before any byte was moved, so the same request is made again.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    hecho += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(hecho);
}

// Goes on after a short write from the first byte not yet taken: if 4 of 10 are accepted, the next
// call offers 6. On false, errno holds the cause and part of the data may already be written.
bool escribir_todo(int fd, const void* datos, std::size_t n) {
  std::size_t hecho = 0;
  while (hecho < n) {
    const ssize_t r = ::write(fd, static_cast<const char*>(datos) + hecho, n - hecho);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    // A write that takes nothing would be asked again forever.
    if (r == 0) {
      // A write that returns 0 reports no error of its own, so errno gets a value for the callers
      // that read it.
      errno = EIO;
      return false;
    }
    hecho += static_cast<std::size_t>(r);
  }
  return true;
}

namespace {

ErrorSo del_errno() { return ErrorSo::de_errno(errno); }

// The content written to the file opened with `banderas` (O_WRONLY and
// O_CREAT among them), then closed: a failed delayed write shows in the
// close, which is then the answer.
std::optional<ErrorSo> escribir_con(const std::string& ruta, int banderas, std::string_view contenido) {
  // The mode matters only when the call creates the file, and the umask narrows it.
  const int fd = ::open(ruta.c_str(), banderas | O_CLOEXEC, 0666);
  if (fd < 0) return del_errno();
  if (!escribir_todo(fd, contenido)) {
    // Taken before the close, which could overwrite errno.
    ErrorSo e = del_errno();
    ::close(fd);
    return e;
  }
  if (::close(fd) != 0) return del_errno();
  return std::nullopt;
}

class Sistema final : public Archivos {
 public:
  O<Estado> estado(const std::string& ruta) override {
    struct stat st {};
    // stat follows a symbolic link, so the answer describes its target.
    if (::stat(ruta.c_str(), &st) != 0) return del_errno();
    Estado e;
    e.es_carpeta = S_ISDIR(st.st_mode);
    e.tamano = static_cast<uint64_t>(st.st_size);
    // Counts units of 100 nanoseconds: a file changed 1 second and 500 nanoseconds after 1970 adds
    // 10,000,005 to the constant.
    e.modificado = kDe1601a1970 + static_cast<int64_t>(st.st_mtim.tv_sec) * 10'000'000 +
                   st.st_mtim.tv_nsec / 100;
    return e;
  }

  std::optional<ErrorSo> crear_carpeta(const std::string& ruta) override {
    if (::mkdir(ruta.c_str(), 0777) != 0) return del_errno();
    return std::nullopt;
  }

  std::optional<ErrorSo> crear_nuevo(const std::string& ruta) override {
    // O_EXCL makes the check and the creation a single step, so of two callers racing for one path
    // only one succeeds and the other gets EEXIST.
    Descriptor d(::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!d.abierto()) return del_errno();
    return std::nullopt;
  }

  std::optional<ErrorSo> escribir(const std::string& ruta, std::string_view contenido) override {
    // The old content goes at the open, so a failure midway leaves the file with part of the new
    // content at most.
    return escribir_con(ruta, O_WRONLY | O_CREAT | O_TRUNC, contenido);
  }

  std::optional<ErrorSo> anexar(const std::string& ruta, std::string_view contenido) override {
    // With O_APPEND a write lands at the current end of the file, even if another process has
    // extended it since the open.
    return escribir_con(ruta, O_WRONLY | O_CREAT | O_APPEND, contenido);
  }

  O<std::string> leer(const std::string& ruta) override {
    Descriptor d(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
    if (!d.abierto()) return del_errno();
    std::string todo;
    char bloque[8192];
    for (;;) {
      const ssize_t n = leer_hasta(d.get(), bloque, sizeof bloque);
      if (n < 0) return del_errno();
      todo.append(bloque, static_cast<size_t>(n));
      // A block that is not full is the last one. A file of exactly 8192 bytes takes a second turn
      // that reads 0.
      if (static_cast<size_t>(n) < sizeof bloque) break;
    }
    return todo;
  }

  std::optional<ErrorSo> renombrar(const std::string& origen, const std::string& destino) override {
    // An existing destination file is replaced in one step. Paths on different file systems fail
    // with EXDEV.
    if (::rename(origen.c_str(), destino.c_str()) != 0) return del_errno();
    return std::nullopt;
  }

  std::optional<ErrorSo> borrar(const std::string& ruta) override {
    if (::unlink(ruta.c_str()) != 0) return del_errno();
    return std::nullopt;
  }

  O<std::vector<std::string>> listar(const std::string& carpeta) override {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(carpeta.c_str()), ::closedir);
    if (!dir) return del_errno();
    std::vector<std::string> nombres;
    for (;;) {
      // readdir answers null both at the end and on failure; errno tells them apart only if it was
      // cleared before the call.
      errno = 0;
      const dirent* e = ::readdir(dir.get());
      if (!e) {
        if (errno != 0) return del_errno();
        break;
      }
      std::string_view n = e->d_name;
      if (n != "." && n != "..") nombres.emplace_back(n);
    }
    // The names come in the order the system gives them, not sorted.
    return nombres;
  }

  O<Descriptor> abrir(const std::string& ruta, Apertura modo) override {
    // The first two modes need an existing file and the remaining one creates it when missing.
    // None of them empties it.
    const int banderas = modo == Apertura::Lectura            ? O_RDONLY
                         : modo == Apertura::LecturaEscritura ? O_RDWR
                                                              : O_RDWR | O_CREAT;
    int fd;
    do {
      // O_NOFOLLOW refuses a path whose last part is a symbolic link; links in the folders before
      // it are still followed.
      fd = ::open(ruta.c_str(), banderas | O_NOFOLLOW | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return del_errno();
    return Descriptor(fd);
  }

  std::optional<ErrorSo> sincronizar(const std::string& ruta) override {
    Descriptor d(::open(ruta.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!d.abierto()) return del_errno();
    // The answer is built before d is destroyed, so the closing cannot change the errno it
    // reports.
    if (::fsync(d.get()) != 0) return del_errno();
    return std::nullopt;
  }

  std::optional<ErrorSo> sincronizar_carpeta(const std::string& ruta) override {
    // The name of a new or renamed file is kept in its folder, so making it durable takes an fsync
    // of the folder besides that of the file.
    Descriptor d(::open(ruta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!d.abierto()) return del_errno();
    if (::fsync(d.get()) != 0) return del_errno();
    return std::nullopt;
  }

  std::optional<ErrorSo> renombrar_carpeta(const std::string& origen, const std::string& destino) override {
    struct stat st {};
    // lstat looks at the link itself, so a link to a folder is refused with ENOTDIR.
    if (::lstat(origen.c_str(), &st) != 0) return del_errno();
    if (!S_ISDIR(st.st_mode)) return ErrorSo::de_errno(ENOTDIR);
    return renombrar(origen, destino);
  }

  std::optional<ErrorSo> borrar_arbol(const std::string& ruta) override {
    std::error_code ec;
    // A path that does not exist is not an error: there is nothing to remove and ec stays clear.
    std::filesystem::remove_all(ruta, ec);
    if (ec) return ErrorSo::de_errno(ec.value());
    return std::nullopt;
  }

  std::optional<ErrorSo> copiar(const std::string& origen, const std::string& destino) override {
    Descriptor de(::open(origen.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!de.abierto()) return del_errno();
    // Opened after the source, so a source that cannot be opened leaves the destination as it was.
    Descriptor a(::open(destino.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!a.abierto()) return del_errno();
    std::vector<char> bloque(262144);
    for (;;) {
      const ssize_t n = leer_hasta(de.get(), bloque.data(), bloque.size());
      // The read is checked first; a negative n converted to size_t would ask for an enormous
      // write.
      if (n < 0 || !escribir_todo(a.get(), bloque.data(), static_cast<size_t>(n))) return del_errno();
      if (static_cast<size_t>(n) < bloque.size()) break;
    }
    // The close reports a failed delayed write: it is the answer.
    if (!a.cerrar()) return del_errno();
    return std::nullopt;
  }
};

// Never destroyed: detached job threads may touch files while the process ends.
Sistema& el_del_sistema() {
  static Sistema* s = new Sistema;
  return *s;
}

// Null stands for the real system. The pointer is borrowed, and its release store pairs with the
// acquire loads, so a thread that sees an object also sees it fully built.
std::atomic<Archivos*> en_uso{nullptr};

const char* nombre_operacion(Operacion o) {
  switch (o) {
    case Operacion::Estado: return "estado";
    case Operacion::CrearCarpeta: return "crear_carpeta";
    case Operacion::CrearNuevo: return "crear_nuevo";
    case Operacion::Escribir: return "escribir";
    case Operacion::Anexar: return "anexar";
    case Operacion::Leer: return "leer";
    case Operacion::Renombrar: return "renombrar";
    case Operacion::Borrar: return "borrar";
    case Operacion::Listar: return "listar";
    case Operacion::Abrir: return "abrir";
    case Operacion::Sincronizar: return "sincronizar";
    case Operacion::SincronizarCarpeta: return "sincronizar_carpeta";
    case Operacion::RenombrarCarpeta: return "renombrar_carpeta";
    case Operacion::BorrarArbol: return "borrar_arbol";
    case Operacion::Copiar: return "copiar";
  }
  // Reached only by a value outside the enumeration. With no default label, compilers can warn
  // when a new operation lacks its case.
  return "?";
}

}  // namespace

Archivos& sistema() { return el_del_sistema(); }

Archivos& actual() {
  Archivos* a = en_uso.load(std::memory_order_acquire);
  return a ? *a : el_del_sistema();
}

void reemplazar(Archivos* archivos) { en_uso.store(archivos, std::memory_order_release); }

// Remembers the previous pointer before replacing it, so nested uses must end in reverse order to
// restore it properly. The object passed in has to outlive this one.
UsarArchivos::UsarArchivos(Archivos& archivos) : anterior_(en_uso.load(std::memory_order_acquire)) {
  reemplazar(&archivos);
}

UsarArchivos::~UsarArchivos() { reemplazar(anterior_); }

void ArchivosConFallas::fallar(Operacion operacion, std::string ruta, ErrorSo error, int veces, int desde) {
  std::lock_guard l(m_);
  reglas_.push_back({Regla{operacion, std::move(ruta), std::move(error), veces, desde}, 0});
}

std::vector<std::string> ArchivosConFallas::diario() const {
  std::lock_guard l(m_);
  return diario_;
}

// k counts from the first call in the log, not from this moment: with k = 3 the fourth call and
// those after it fail. Calls past the cut return before the rules and are not counted by them.
void ArchivosConFallas::cortar_desde(std::size_t k) {
  std::lock_guard l(m_);
  corte_ = k;
}

// Logs the call before deciding, so the log also holds the calls that fail. An empty answer lets
// the call go on, and the lock is released before the real work starts.
std::optional<ErrorSo> ArchivosConFallas::regla_para(Operacion operacion, const std::string& ruta) {
  std::lock_guard l(m_);
  diario_.push_back(std::string(nombre_operacion(operacion)) + " " + ruta);
  // The device is gone: ERROR_NOT_READY.
  if (corte_ && diario_.size() > *corte_) return ErrorSo::de_codigo(21);
  // Every matching rule counts the call, whether or not it is the one that
  // answers it.
  std::optional<ErrorSo> respuesta;
  for (auto& v : reglas_) {
    const Regla& r = v.regla;
    // A rule with an empty path matches the operation on every path.
    if (r.operacion != operacion || (!r.ruta.empty() && r.ruta != ruta)) continue;
    const int vista = v.vistas++;
    // With desde = 1 and veces = 2, the first matching call passes, the second and third fail and
    // the fourth passes. A negative veces sets no limit, and when several rules apply the earliest
    // added one answers.
    if (respuesta || vista < r.desde || (r.veces >= 0 && vista - r.desde >= r.veces)) continue;
    respuesta = r.error;
  }
  return respuesta;
}

O<Estado> ArchivosConFallas::estado(const std::string& ruta) {
  if (auto e = regla_para(Operacion::Estado, ruta)) return *e;
  // Goes to sistema() and not to actual(), which may be this same object and would then call
  // itself without end.
  return sistema().estado(ruta);
}

std::optional<ErrorSo> ArchivosConFallas::crear_carpeta(const std::string& ruta) {
  if (auto e = regla_para(Operacion::CrearCarpeta, ruta)) return e;
  return sistema().crear_carpeta(ruta);
}

std::optional<ErrorSo> ArchivosConFallas::crear_nuevo(const std::string& ruta) {
  if (auto e = regla_para(Operacion::CrearNuevo, ruta)) return e;
  return sistema().crear_nuevo(ruta);
}

std::optional<ErrorSo> ArchivosConFallas::escribir(const std::string& ruta, std::string_view contenido) {
  // A planned error leaves the file untouched, unlike a real failure, which may come after the
  // file was emptied.
  if (auto e = regla_para(Operacion::Escribir, ruta)) return e;
  return sistema().escribir(ruta, contenido);
}

std::optional<ErrorSo> ArchivosConFallas::anexar(const std::string& ruta, std::string_view contenido) {
  if (auto e = regla_para(Operacion::Anexar, ruta)) return e;
  return sistema().anexar(ruta, contenido);
}

O<std::string> ArchivosConFallas::leer(const std::string& ruta) {
  if (auto e = regla_para(Operacion::Leer, ruta)) return *e;
  return sistema().leer(ruta);
}

std::optional<ErrorSo> ArchivosConFallas::renombrar(const std::string& origen, const std::string& destino) {
  // Only the origin is logged and matched; a rule on the destination path does not catch this
  // call.
  if (auto e = regla_para(Operacion::Renombrar, origen)) return e;
  return sistema().renombrar(origen, destino);
}

std::optional<ErrorSo> ArchivosConFallas::borrar(const std::string& ruta) {
  if (auto e = regla_para(Operacion::Borrar, ruta)) return e;
  return sistema().borrar(ruta);
}

O<std::vector<std::string>> ArchivosConFallas::listar(const std::string& carpeta) {
  if (auto e = regla_para(Operacion::Listar, carpeta)) return *e;
  return sistema().listar(carpeta);
}

O<Descriptor> ArchivosConFallas::abrir(const std::string& ruta, Apertura modo) {
  if (auto e = regla_para(Operacion::Abrir, ruta)) return *e;
  return sistema().abrir(ruta, modo);
}

std::optional<ErrorSo> ArchivosConFallas::sincronizar(const std::string& ruta) {
  if (auto e = regla_para(Operacion::Sincronizar, ruta)) return e;
  return sistema().sincronizar(ruta);
}

std::optional<ErrorSo> ArchivosConFallas::sincronizar_carpeta(const std::string& ruta) {
  if (auto e = regla_para(Operacion::SincronizarCarpeta, ruta)) return e;
  return sistema().sincronizar_carpeta(ruta);
}

std::optional<ErrorSo> ArchivosConFallas::renombrar_carpeta(const std::string& origen, const std::string& destino) {
  // Counts as its own operation: a rule for Renombrar does not stop it, and the rename made inside
  // the real system is not logged.
  if (auto e = regla_para(Operacion::RenombrarCarpeta, origen)) return e;
  return sistema().renombrar_carpeta(origen, destino);
}

std::optional<ErrorSo> ArchivosConFallas::borrar_arbol(const std::string& ruta) {
  // A planned error leaves the whole tree in place, while a real one may come after part of it is
  // gone.
  if (auto e = regla_para(Operacion::BorrarArbol, ruta)) return e;
  return sistema().borrar_arbol(ruta);
}

std::optional<ErrorSo> ArchivosConFallas::copiar(const std::string& origen, const std::string& destino) {
  // Matched by the origin, before the destination is opened or emptied.
  if (auto e = regla_para(Operacion::Copiar, origen)) return e;
  return sistema().copiar(origen, destino);
}

}  // namespace plataforma::archivos
