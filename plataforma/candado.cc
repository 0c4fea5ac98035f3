/*
 * Takes named locks by opening one file per name and holding it with flock, and offers an
 * in-memory double for tests. A request first makes sure of the folder, then opens the file, then
 * tries the lock without waiting. The answer carries an object whose destruction frees the name,
 * so the caller must keep it for as long as it needs the lock. Files are opened through the
 * replaceable layer of archivos, while flock and chmod go straight to the system.
 */
#include "plataforma/candado.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>

#include "plataforma/archivos.h"

namespace plataforma::candado {
namespace {

namespace ar = archivos;

constexpr int kAccesoDenegado = 5;

class CandadoArchivo final : public Candado {
 public:
  explicit CandadoArchivo(ar::Descriptor fd) : fd_(std::move(fd)) {}

 private:
  ar::Descriptor fd_;  // the lock goes with the descriptor
};

Resultado fallo(const ar::ErrorSo& e) {
  Resultado r;
  r.tipo = Resultado::Tipo::Fallo;
  r.error = e.descripcion;
  return r;
}

Resultado ocupado() {
  Resultado r;
  r.tipo = Resultado::Tipo::Ocupado;
  return r;
}

// The folder, and any missing folder above it, made usable by every account
// of the machine (sticky and writable by all, like /tmp).
std::optional<ar::ErrorSo> asegurar_carpeta(const std::filesystem::path& carpeta) {
  ar::Archivos& a = ar::actual();
  // Any failure here leads on to creating the folder, whose own error is then the one reported.
  const auto estado = a.estado(carpeta.string());
  if (const auto* e = std::get_if<ar::Estado>(&estado)) {
    if (!e->es_carpeta) return ar::ErrorSo::de_errno(ENOTDIR);
    return std::nullopt;
  }
  const std::filesystem::path arriba = carpeta.parent_path();
  // Parents come first, since crear_carpeta makes a single level. The recursion ends at an
  // existing folder, at an empty parent, or at the root, which is its own parent.
  if (!arriba.empty() && arriba != carpeta)
    if (auto e = asegurar_carpeta(arriba)) return e;
  // Another process may create the folder after the check above; that counts as success and its
  // mode is left alone. Only a folder made here gets the chmod, which, unlike a creation mode, is
  // not reduced by the umask.
  if (auto e = a.crear_carpeta(carpeta.string())) {
    if (!e->ya_existe) return e;
  } else {
    ::chmod(carpeta.c_str(), 01777);
  }
  return std::nullopt;
}

std::atomic<Candados*> en_uso{nullptr};

}  // namespace

std::filesystem::path CandadosArchivo::archivo(std::string_view nombre) const {
  std::string n(nombre);
  for (char& c : n)
    if (c == '\\' || c == '/') c = '-';
  return carpeta_ / (n + ".lock");
}

Resultado CandadosArchivo::crear(std::string_view nombre) {
  if (auto e = asegurar_carpeta(carpeta_)) return fallo(*e);
  ar::Archivos& a = ar::actual();
  const std::string ruta = archivo(nombre).string();
  auto abierto = a.abrir(ruta, ar::Apertura::LecturaEscrituraCreando);
  // A lock file made by another account may be writable by it alone; to
  // read it is enough to lock it.
  if (const auto* e = ar::error_de(abierto); e && e->codigo_windows == kAccesoDenegado)
    abierto = a.abrir(ruta, ar::Apertura::Lectura);
  // Looks at the last open tried: the read-only one if the first was denied.
  if (const auto* e = ar::error_de(abierto)) {
    // Not even readable: its owner keeps others out, so it counts as held,
    // and two accounts never serve the same database.
    if (e->codigo_windows == kAccesoDenegado) return ocupado();
    return fallo(*e);
  }
  ar::Descriptor fd = std::move(std::get<ar::Descriptor>(abierto));
  int r;
  do {
    // flock belongs to the open file, not to the process, so a second request for the same name
    // from this process is also refused. LOCK_NB makes a held lock answer at once with
    // EWOULDBLOCK.
    r = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    if (errno == EWOULDBLOCK) return ocupado();
    return fallo(ar::ErrorSo::de_errno(errno));
  }
  Resultado t;
  t.tipo = Resultado::Tipo::Tomado;
  // From here the lock object owns the descriptor. On the earlier returns fd closes by itself.
  t.candado = std::make_unique<CandadoArchivo>(std::move(fd));
  return t;
}

Candados& sistema() {
  // Never destroyed, so it stays usable while the process ends.
  static CandadosArchivo* s = new CandadosArchivo(kCarpetaDeLaMaquina);
  return *s;
}

Candados& actual() {
  Candados* c = en_uso.load(std::memory_order_acquire);
  return c ? *c : sistema();
}

void reemplazar(Candados* candados) { en_uso.store(candados, std::memory_order_release); }

namespace {

class CandadoSimulado final : public Candado {
 public:
  explicit CandadoSimulado(std::function<void()> soltar) : soltar_(std::move(soltar)) {}
  ~CandadoSimulado() override { soltar_(); }

 private:
  std::function<void()> soltar_;
};

const char* nombre_tipo(Resultado::Tipo t) {
  switch (t) {
    case Resultado::Tipo::Ocupado: return "Ocupado";
    case Resultado::Tipo::Tomado: return "Tomado";
    default: return "Fallo";
  }
}

}  // namespace

Resultado CandadosSimulados::crear(std::string_view nombre) {
  Resultado r;
  {
    std::lock_guard l(estado_->m);
    // A forced answer is used up first, whoever holds the name; the map decides only when none is
    // left.
    if (!estado_->forzados.empty()) {
      auto [tipo, error] = estado_->forzados.front();
      estado_->forzados.erase(estado_->forzados.begin());
      r.tipo = tipo;
      r.error = error;
    } else if (estado_->tomados.count(nombre) != 0) {
      r.tipo = Resultado::Tipo::Ocupado;
    } else {
      r.tipo = Resultado::Tipo::Tomado;
    }
    if (r.tipo == Resultado::Tipo::Tomado) {
      // A count and not a flag, because a forced Tomado can take a name already held: two of them
      // on "A" give 2, and "A" is free only after both locks go.
      estado_->tomados[std::string(nombre)]++;
      // Weak, so a lock that outlives its CandadosSimulados finds no state and does nothing when
      // released.
      std::weak_ptr<Estado> debil = estado_;
      std::string n(nombre);
      r.candado = std::make_unique<CandadoSimulado>([debil, n] {
        if (auto e = debil.lock()) {
          std::lock_guard g(e->m);
          // The entry is erased at zero because crear and tomado ask only whether the name is in
          // the map.
          if (--e->tomados[n] <= 0) e->tomados.erase(n);
        }
      });
    }
  }
  diario.anotar("crear " + std::string(nombre) + ": " + nombre_tipo(r.tipo));
  return r;
}

void CandadosSimulados::forzar(Resultado::Tipo tipo, std::string error) {
  std::lock_guard l(estado_->m);
  estado_->forzados.emplace_back(tipo, std::move(error));
}

bool CandadosSimulados::tomado(std::string_view nombre) const {
  std::lock_guard l(estado_->m);
  return estado_->tomados.count(nombre) != 0;
}

}  // namespace plataforma::candado
