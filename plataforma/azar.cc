/*
 * Fills buffers with random bytes from the kernel, through a process-wide pointer that tests can
 * swap. A null pointer stands for the system's source, so nothing has to be set up before the
 * first draw.
 */
#include "plataforma/azar.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "plataforma/archivos.h"

namespace plataforma::azar {
namespace {

bool desde_urandom(std::span<unsigned char> destino) {
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = archivos::leer_hasta(fd, destino.data(), destino.size());
  ::close(fd);
  // Both a short read and -1 differ from the size asked, so either one is a failure.
  return n == static_cast<ssize_t>(destino.size());
}

class Sistema final : public FuenteAzar {
 public:
  bool llenar(std::span<unsigned char> destino) override {
    size_t hecho = 0;
    // getrandom may give fewer bytes than asked; each round continues after those already filled.
    // An empty span succeeds without a call.
    while (hecho < destino.size()) {
      ssize_t n = ::getrandom(destino.data() + hecho, destino.size() - hecho, 0);
      if (n < 0 && errno == EINTR) continue;
      // Only the part still missing is read from the device.
      if (n < 0) return desde_urandom(destino.subspan(hecho));
      hecho += static_cast<size_t>(n);
    }
    return true;
  }
};

// Never destroyed: detached threads may draw bytes while the process ends.
Sistema& la_del_sistema() {
  static Sistema* s = new Sistema;
  return *s;
}

std::atomic<FuenteAzar*> en_uso{nullptr};

}  // namespace

FuenteAzar& sistema() { return la_del_sistema(); }

FuenteAzar& actual() {
  FuenteAzar* f = en_uso.load(std::memory_order_acquire);
  return f ? *f : la_del_sistema();
}

void reemplazar(FuenteAzar* fuente) { en_uso.store(fuente, std::memory_order_release); }

}  // namespace plataforma::azar
