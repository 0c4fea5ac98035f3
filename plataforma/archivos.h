// The file operations of the backup code, the background jobs and the
// single-instance locks, through
// one replaceable implementation, so that a test can make any of them fail
// the way the machine would (a pulled-out drive, a folder Windows protects)
// even where permissions cannot provoke it. Paths are UTF-8 texts, used as
// given. Also the two loops that every read and write of an open file needs.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace plataforma::archivos {

// The failure of one operation.
struct ErrorSo {
  int codigo_windows = 0;   // the Windows code that stands for it; 0: none
  std::string descripcion;  // the failure's own text
  bool ya_existe = false;   // of the kind "already exists"

  // From a POSIX errno: its Windows code (errores_so's table) and the
  // system's text for it.
  static ErrorSo de_errno(int numero_errno);
  // A failure with a Windows code, worded by the table.
  static ErrorSo de_codigo(int codigo_windows);
  // A failure that carries no code, only its text.
  static ErrorSo sin_codigo(std::string descripcion);

  friend bool operator==(const ErrorSo&, const ErrorSo&) = default;
};

struct Estado {
  bool es_carpeta = false;
  uint64_t tamano = 0;
  // Last write time as Windows counts it: 100-nanosecond units since
  // 1601-01-01 00:00:00 UTC.
  int64_t modificado = 0;
};

// 100-nanosecond units between 1601-01-01 and 1970-01-01.
inline constexpr int64_t kDe1601a1970 = 116444736000000000;

template <class T>
using O = std::variant<T, ErrorSo>;

// The error of a failed answer, null after a success.
template <class T>
const ErrorSo* error_de(const O<T>& o) {
  return std::get_if<ErrorSo>(&o);
}

enum class Operacion {
  Estado,
  CrearCarpeta,
  CrearNuevo,
  Escribir,
  Anexar,
  Leer,
  Renombrar,
  Borrar,
  Listar,
  Abrir,
  Sincronizar,
  SincronizarCarpeta,
  RenombrarCarpeta,
  BorrarArbol,
  Copiar,
};

// An open file of this process, closed when the object goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& o) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();

  int get() const { return fd_; }
  bool abierto() const { return fd_ >= 0; }
  // Closes it now; false when the close failed (errno set), which matters
  // for a file being written: a delayed write failed.
  bool cerrar();

 private:
  int fd_ = -1;
};

// Reads up to n bytes of an open file, stopping early only at its end; the
// count read, or -1 on a failure (errno set).
ssize_t leer_hasta(int fd, void* destino, std::size_t n);
// Writes all n bytes to an open file; false on a failure (errno set).
bool escribir_todo(int fd, const void* datos, std::size_t n);
inline bool escribir_todo(int fd, std::string_view bytes) { return escribir_todo(fd, bytes.data(), bytes.size()); }

enum class Apertura {
  LecturaEscrituraCreando,  // created, empty and readable by all, when missing
  Lectura,
  // An existing file, for reading and writing, never created: whether this
  // process may write it, as the system decides (an owner, a read-only
  // mark, a read-only disk), not as its mode bits seem to say.
  LecturaEscritura,
};

class Archivos {
 public:
  virtual ~Archivos() = default;

  // The entry at the path, links followed.
  virtual O<Estado> estado(const std::string& ruta) = 0;
  // One folder level; its parent must exist.
  virtual std::optional<ErrorSo> crear_carpeta(const std::string& ruta) = 0;
  // A new empty file, failing when anything of that name exists.
  virtual std::optional<ErrorSo> crear_nuevo(const std::string& ruta) = 0;
  // The whole content of a file, created or truncated.
  virtual std::optional<ErrorSo> escribir(const std::string& ruta, std::string_view contenido) = 0;
  // Added at the end of a file, created when missing.
  virtual std::optional<ErrorSo> anexar(const std::string& ruta, std::string_view contenido) = 0;
  virtual O<std::string> leer(const std::string& ruta) = 0;
  // Replaces an existing file at `destino`.
  virtual std::optional<ErrorSo> renombrar(const std::string& origen, const std::string& destino) = 0;
  // A file (never a folder).
  virtual std::optional<ErrorSo> borrar(const std::string& ruta) = 0;
  // The names in a folder, "." and ".." left out, in the order the system
  // gives them.
  virtual O<std::vector<std::string>> listar(const std::string& carpeta) = 0;
  // A file kept open by the caller; a link at the path is never followed,
  // and the descriptor is not passed on to child processes.
  virtual O<Descriptor> abrir(const std::string& ruta, Apertura modo) = 0;
  // Writes what the system still holds of the file to the disk; a file
  // renamed or replaced later keeps this content through a power cut.
  virtual std::optional<ErrorSo> sincronizar(const std::string& ruta) = 0;
  // The same for a folder's entries: a file created, renamed or deleted in
  // it survives a power cut only once its folder was flushed after.
  virtual std::optional<ErrorSo> sincronizar_carpeta(const std::string& ruta) = 0;
  // A folder, to a name that is free (or an empty folder, which it replaces).
  virtual std::optional<ErrorSo> renombrar_carpeta(const std::string& origen, const std::string& destino) = 0;
  // A file or a folder with everything in it, links not followed; nothing
  // at the path is no failure.
  virtual std::optional<ErrorSo> borrar_arbol(const std::string& ruta) = 0;
  // The bytes of the file `origen` into `destino`, created or truncated (a
  // link at either path is never followed). Not flushed: sincronizar does.
  virtual std::optional<ErrorSo> copiar(const std::string& origen, const std::string& destino) = 0;
};

// This machine's files. Never destroyed; safe from any thread.
Archivos& sistema();
// The files in use: the machine's unless a test replaced them.
Archivos& actual();
// Replaces the files in use; nullptr restores the machine's. Not for use
// while other threads work with files.
void reemplazar(Archivos* archivos);

// The machine's files with failures a test chooses. Each rule makes an
// operation on a path (or on any path, when `ruta` is empty; for a rename,
// the path renamed; for a copy, the one copied) fail with its error, from
// its `desde`-th matching call on (0: the first), `veces` times (negative:
// always); every rule counts every call it matches, and the first rule in
// force answers. Everything else reaches the machine. Every call is noted
// in `diario` as "{operation} {path}". A power cut (`cortar_desde`) makes
// every call from the k-th on, of any kind and path, fail before any rule.
// Safe from any thread.
class ArchivosConFallas final : public Archivos {
 public:
  struct Regla {
    Operacion operacion;
    std::string ruta;
    ErrorSo error;
    int veces = -1;
    int desde = 0;
  };

  void fallar(Operacion operacion, std::string ruta, ErrorSo error, int veces = -1, int desde = 0);
  std::vector<std::string> diario() const;
  // Every call from the k-th (0: the first, counted as `diario` counts) on
  // fails, as if the power went then.
  void cortar_desde(std::size_t k);

  O<Estado> estado(const std::string& ruta) override;
  std::optional<ErrorSo> crear_carpeta(const std::string& ruta) override;
  std::optional<ErrorSo> crear_nuevo(const std::string& ruta) override;
  std::optional<ErrorSo> escribir(const std::string& ruta, std::string_view contenido) override;
  std::optional<ErrorSo> anexar(const std::string& ruta, std::string_view contenido) override;
  O<std::string> leer(const std::string& ruta) override;
  std::optional<ErrorSo> renombrar(const std::string& origen, const std::string& destino) override;
  std::optional<ErrorSo> borrar(const std::string& ruta) override;
  O<std::vector<std::string>> listar(const std::string& carpeta) override;
  O<Descriptor> abrir(const std::string& ruta, Apertura modo) override;
  std::optional<ErrorSo> sincronizar(const std::string& ruta) override;
  std::optional<ErrorSo> sincronizar_carpeta(const std::string& ruta) override;
  std::optional<ErrorSo> renombrar_carpeta(const std::string& origen, const std::string& destino) override;
  std::optional<ErrorSo> borrar_arbol(const std::string& ruta) override;
  std::optional<ErrorSo> copiar(const std::string& origen, const std::string& destino) override;

 private:
  std::optional<ErrorSo> regla_para(Operacion operacion, const std::string& ruta);

  mutable std::mutex m_;
  struct Vigente {
    Regla regla;
    int vistas = 0;
  };
  std::vector<Vigente> reglas_;
  std::vector<std::string> diario_;
  std::optional<std::size_t> corte_;
};

// While alive, the files in use are `archivos`; the previous ones come back
// when it goes.
class UsarArchivos {
 public:
  explicit UsarArchivos(Archivos& archivos);
  ~UsarArchivos();
  UsarArchivos(const UsarArchivos&) = delete;
  UsarArchivos& operator=(const UsarArchivos&) = delete;

 private:
  Archivos* anterior_;
};

}  // namespace plataforma::archivos
