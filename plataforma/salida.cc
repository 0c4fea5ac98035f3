#include "plataforma/salida.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace plataforma::salida {

bool escribir(int descriptor, std::string_view texto) {
  sigset_t solo_pipe, antes, pendientes;
  sigemptyset(&solo_pipe);
  sigaddset(&solo_pipe, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &solo_pipe, &antes);
  // A SIGPIPE that was already waiting is not this write's to take.
  const bool ya_pendiente = ::sigpending(&pendientes) == 0 && sigismember(&pendientes, SIGPIPE) == 1;
  bool completo = true, sin_lector = false;
  while (!texto.empty()) {
    const ssize_t n = ::write(descriptor, texto.data(), texto.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      completo = false;
      sin_lector = n < 0 && errno == EPIPE;
      break;
    }
    texto.remove_prefix(static_cast<size_t>(n));
  }
  if (sin_lector && !ya_pendiente) {
    // The signal this write raised waits, held back, for this thread: take it.
    const timespec nada{0, 0};
    while (::sigtimedwait(&solo_pipe, nullptr, &nada) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &antes, nullptr);
  return completo;
}

bool a_error_estandar(std::string_view texto) { return escribir(STDERR_FILENO, texto); }

}  // namespace plataforma::salida
