#include "plataforma/senales.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace plataforma::senales {
namespace {

std::atomic<int> escritura{-1};

constexpr char kSenal = 's';
constexpr char kFin = 'f';

extern "C" void al_recibir(int) {
  const int guardado = errno;
  const int fd = escritura.load();
  if (fd >= 0) {
    const char c = kSenal;
    (void)!::write(fd, &c, 1);
  }
  errno = guardado;
}

void poner(void (*manejador)(int)) {
  struct sigaction sa {};
  sa.sa_handler = manejador;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

PedidoDeFin::PedidoDeFin(std::function<void()> al_pedir) : al_pedir_(std::move(al_pedir)) {
  if (::pipe2(tubo_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  escritura.store(tubo_[1]);
  hilo_ = std::thread([this] {
    for (;;) {
      pollfd p{tubo_[0], POLLIN, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return;
      char b[64];
      const ssize_t n = ::read(tubo_[0], b, sizeof b);
      for (ssize_t i = 0; i < n; ++i) {
        if (b[i] == kFin) return;
        if (al_pedir_) al_pedir_();
      }
    }
  });
  poner(al_recibir);
}

PedidoDeFin::~PedidoDeFin() {
  if (tubo_[0] < 0) return;
  poner(SIG_DFL);
  escritura.store(-1);
  const char c = kFin;
  (void)!::write(tubo_[1], &c, 1);
  if (hilo_.joinable()) hilo_.join();
  ::close(tubo_[0]);
  ::close(tubo_[1]);
}

}  // namespace plataforma::senales
