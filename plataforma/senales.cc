#include "plataforma/senales.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace plataforma::senales {
namespace {

constexpr char kSenal = 's';
constexpr char kFin = 'f';

// The self-pipe, made once and never closed. A handler that has loaded the
// write end may not have written yet when the object that installed it
// goes; had the pipe been closed by then, the number could already name a
// database file that the end of the process opens, and the handler's byte
// would land in it.
struct Tubo {
  int lectura = -1;
  int escritura = -1;
};

std::atomic<int> escritura_del_tubo{-1};

const Tubo& tubo() {
  static const Tubo t = [] {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return Tubo{};
    escritura_del_tubo.store(fds[1]);
    return Tubo{fds[0], fds[1]};
  }();
  return t;
}

extern "C" void al_recibir(int) {
  const int guardado = errno;
  const int fd = escritura_del_tubo.load();
  if (fd >= 0) {
    const char c = kSenal;
    (void)!::write(fd, &c, 1);
  }
  errno = guardado;
}

// What an earlier object's late signals left in the pipe is not this one's.
void vaciar(int fd) {
  char b[64];
  while (::read(fd, b, sizeof b) > 0) {
  }
}

// Waits while the pipe is full: its reader is draining it.
void escribir_fin(int fd) {
  const char c = kFin;
  while (::write(fd, &c, 1) < 0 && (errno == EAGAIN || errno == EINTR)) {
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, 100);
  }
}

}  // namespace

PedidoDeFin::PedidoDeFin(std::function<void()> al_pedir) : al_pedir_(std::move(al_pedir)) {
  const Tubo& t = tubo();
  if (t.lectura < 0) return;
  vaciar(t.lectura);
  activo_ = true;
  hilo_ = std::thread([this, fd = t.lectura] {
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return;
      char b[64];
      const ssize_t n = ::read(fd, b, sizeof b);
      for (ssize_t i = 0; i < n; ++i) {
        if (b[i] == kFin) return;
        if (al_pedir_) al_pedir_();
      }
    }
  });
  struct sigaction sa {};
  sa.sa_handler = al_recibir;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int i = 0; i < kCuantas; ++i) {
    const int senal = kSenales[i];
    if (senal == SIGHUP && ::sigaction(senal, nullptr, &antes_[i]) == 0 && antes_[i].sa_handler == SIG_IGN) continue;
    puesta_[i] = ::sigaction(senal, &sa, &antes_[i]) == 0;
  }
}

PedidoDeFin::~PedidoDeFin() {
  if (!activo_) return;
  for (int i = 0; i < kCuantas; ++i)
    if (puesta_[i]) ::sigaction(kSenales[i], &antes_[i], nullptr);
  escribir_fin(tubo().escritura);
  if (hilo_.joinable()) hilo_.join();
}

}  // namespace plataforma::senales
