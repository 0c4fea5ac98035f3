#include "plataforma/procesos.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "plataforma/errores_so.h"

extern char** environ;

namespace plataforma::procesos {
namespace {

using Reloj = std::chrono::steady_clock;

struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { cerrar(); }
  void cerrar() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// A posix_spawn object that is initialised and destroyed with its owner.
template <class T, int (*kIniciar)(T*), int (*kDestruir)(T*)>
class Objeto {
 public:
  Objeto() { ok_ = kIniciar(&o_) == 0; }
  ~Objeto() {
    if (ok_) kDestruir(&o_);
  }
  Objeto(const Objeto&) = delete;
  Objeto& operator=(const Objeto&) = delete;
  T* get() { return &o_; }
  bool ok() const { return ok_; }

 private:
  T o_;
  bool ok_;
};

using Acciones = Objeto<posix_spawn_file_actions_t, ::posix_spawn_file_actions_init,
                        ::posix_spawn_file_actions_destroy>;
using Atributos = Objeto<posix_spawnattr_t, ::posix_spawnattr_init, ::posix_spawnattr_destroy>;

Desenlace fallo(Desenlace::Estado estado, int numero_errno) {
  Desenlace d;
  d.estado = estado;
  d.texto = errores_so::texto_de_errno(numero_errno);
  return d;
}

// Starts the child; on success *pid holds it. Answers 0 or an errno value.
// `tubos` (when not null) are the write ends for standard output and error.
int arrancar(const Orden& o, const int* tubos, bool desprendido, pid_t* pid) {
  Acciones acc;
  Atributos atr;
  if (!acc.ok() || !atr.ok()) return ENOMEM;
  int r = 0;
  const auto paso = [&](int e) {
    if (r == 0) r = e;
  };
  paso(::posix_spawn_file_actions_addopen(acc.get(), 0, "/dev/null", O_RDONLY, 0));
  if (tubos) {
    paso(::posix_spawn_file_actions_adddup2(acc.get(), tubos[0], 1));
    paso(::posix_spawn_file_actions_adddup2(acc.get(), tubos[1], 2));
  } else {
    paso(::posix_spawn_file_actions_addopen(acc.get(), 1, "/dev/null", O_WRONLY, 0));
    paso(::posix_spawn_file_actions_addopen(acc.get(), 2, "/dev/null", O_WRONLY, 0));
  }
  // Listening sockets, database files and the like stay with this process.
  paso(::posix_spawn_file_actions_addclosefrom_np(acc.get(), 3));
  if (!o.carpeta.empty()) paso(::posix_spawn_file_actions_addchdir_np(acc.get(), o.carpeta.c_str()));

  sigset_t vacio, todas;
  sigemptyset(&vacio);
  sigfillset(&todas);
  paso(::posix_spawnattr_setsigmask(atr.get(), &vacio));
  paso(::posix_spawnattr_setsigdefault(atr.get(), &todas));
  short banderas = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (desprendido) {
    banderas |= POSIX_SPAWN_SETSID;
  } else {
    banderas |= POSIX_SPAWN_SETPGROUP;
    paso(::posix_spawnattr_setpgroup(atr.get(), 0));
  }
  paso(::posix_spawnattr_setflags(atr.get(), banderas));
  if (r != 0) return r;

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(o.programa.c_str()));
  for (const auto& a : o.argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return ::posix_spawnp(pid, o.programa.c_str(), acc.get(), atr.get(), argv.data(), environ);
}

int32_t codigo_de(int estado) {
  if (WIFEXITED(estado)) return WEXITSTATUS(estado);
  if (WIFSIGNALED(estado)) return 128 + WTERMSIG(estado);
  return -1;
}

// Reads what is there on the open pipes, waiting at most `espera`. Answers
// whether any pipe had something to tell (data or its end).
bool leer_tubos(Descriptor* tubos, std::string* destinos, std::chrono::milliseconds espera) {
  pollfd fds[2];
  int n = 0;
  int cual[2];
  for (int i = 0; i < 2; ++i) {
    if (tubos[i].fd < 0) continue;
    fds[n] = {tubos[i].fd, POLLIN, 0};
    cual[n++] = i;
  }
  if (n == 0) {
    std::this_thread::sleep_for(espera);
    return false;
  }
  const int listos = ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(espera.count()));
  if (listos <= 0) return false;
  for (int k = 0; k < n; ++k) {
    if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[65536];
    const ssize_t leidos = ::read(fds[k].fd, buf, sizeof buf);
    if (leidos > 0)
      destinos[cual[k]].append(buf, static_cast<size_t>(leidos));
    else if (leidos == 0 || (errno != EINTR && errno != EAGAIN))
      tubos[cual[k]].cerrar();
  }
  return true;
}

std::chrono::milliseconds hasta(Reloj::time_point t) {
  const auto falta = std::chrono::ceil<std::chrono::milliseconds>(t - Reloj::now());
  return falta.count() > 0 ? falta : std::chrono::milliseconds(0);
}

}  // namespace

Desenlace ejecutar(const Orden& orden, std::chrono::milliseconds limite, std::chrono::milliseconds sondeo) {
  const bool capturar = orden.salidas == Salidas::Capturadas;
  Descriptor lectura[2], escritura[2];
  if (capturar) {
    for (int i = 0; i < 2; ++i) {
      int p[2];
      if (::pipe2(p, O_CLOEXEC) != 0) return fallo(Desenlace::Estado::NoArranco, errno);
      lectura[i].fd = p[0];
      escritura[i].fd = p[1];
    }
  }
  const int tubos[2] = {escritura[0].fd, escritura[1].fd};
  pid_t pid = 0;
  const auto inicio = Reloj::now();
  if (int e = arrancar(orden, capturar ? tubos : nullptr, false, &pid); e != 0)
    return fallo(Desenlace::Estado::NoArranco, e);
  // Only the child keeps the write ends: the reads see the end of the data.
  escritura[0].cerrar();
  escritura[1].cerrar();

  const auto fin = inicio + limite;
  Desenlace d;
  std::string leido[2];
  for (;;) {
    int estado = 0;
    const pid_t r = ::waitpid(pid, &estado, WNOHANG);
    if (r == pid) {
      // Everything it wrote is in the pipes by now; whatever it started and
      // still holds them open is not waited for.
      while ((lectura[0].fd >= 0 || lectura[1].fd >= 0) &&
             leer_tubos(lectura, leido, std::chrono::milliseconds(0))) {
      }
      d.estado = Desenlace::Estado::Terminado;
      d.codigo = codigo_de(estado);
      break;
    }
    if (r < 0 && errno != EINTR) return fallo(Desenlace::Estado::SinRespuesta, errno);
    if (Reloj::now() >= fin) {
      ::kill(-pid, SIGKILL);
      while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
      }
      d.estado = Desenlace::Estado::Vencido;
      break;
    }
    leer_tubos(lectura, leido, std::max(std::chrono::milliseconds(1), std::min(sondeo, hasta(fin))));
  }
  d.salida = std::move(leido[0]);
  d.error = std::move(leido[1]);
  return d;
}

std::optional<std::string> lanzar_desprendido(const Orden& orden) {
  pid_t pid = 0;
  if (int e = arrancar(orden, nullptr, true, &pid); e != 0) return errores_so::texto_de_errno(e);
  // Nobody waits for it; this keeps it from lingering as a zombie while the
  // process that started it lives on.
  std::thread([pid] {
    int estado;
    while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return std::nullopt;
}

}  // namespace plataforma::procesos
