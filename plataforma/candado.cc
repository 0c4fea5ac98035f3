#include "plataforma/candado.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>

#include "plataforma/errores_so.h"

namespace plataforma::candado {
namespace {

class CandadoArchivo final : public Candado {
 public:
  explicit CandadoArchivo(int fd) : fd_(fd) {}
  ~CandadoArchivo() override { ::close(fd_); }

 private:
  int fd_;
};

Resultado fallo(int numero_errno) {
  Resultado r;
  r.tipo = Resultado::Tipo::Fallo;
  r.error = errores_so::texto_de_errno(numero_errno);
  return r;
}

Resultado ocupado() {
  Resultado r;
  r.tipo = Resultado::Tipo::Ocupado;
  return r;
}

int abrir(const std::filesystem::path& ruta, int modo) {
  int fd;
  do {
    fd = ::open(ruta.c_str(), modo | O_CLOEXEC | O_NOFOLLOW, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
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
  if (::mkdir(carpeta_.c_str(), 0777) == 0) {
    // Every account of the machine must be able to make its own locks here.
    ::chmod(carpeta_.c_str(), 01777);
  } else if (errno != EEXIST) {
    return fallo(errno);
  }
  auto ruta = archivo(nombre);
  int fd = abrir(ruta, O_RDWR | O_CREAT);
  if (fd < 0 && errno == EACCES) fd = abrir(ruta, O_RDONLY);  // made by another account
  if (fd < 0) {
    if (errno == EACCES) return ocupado();
    return fallo(errno);
  }
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return ocupado();
    return fallo(e);
  }
  Resultado t;
  t.tipo = Resultado::Tipo::Tomado;
  t.candado = std::make_unique<CandadoArchivo>(fd);
  return t;
}

Candados& sistema() {
  static CandadosArchivo* s = [] {
    // TMPDIR may name a folder that is not there; the start must not end on
    // it. /tmp is where every instance without TMPDIR keeps its locks.
    std::error_code ec;
    std::filesystem::path temporal = std::filesystem::temp_directory_path(ec);
    if (ec) temporal = "/tmp";
    return new CandadosArchivo(temporal / "velmora-candados");
  }();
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
      estado_->tomados[std::string(nombre)]++;
      std::weak_ptr<Estado> debil = estado_;
      std::string n(nombre);
      r.candado = std::make_unique<CandadoSimulado>([debil, n] {
        if (auto e = debil.lock()) {
          std::lock_guard g(e->m);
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
