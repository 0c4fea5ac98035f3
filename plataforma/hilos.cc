#include "plataforma/hilos.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "plataforma/errores_so.h"

namespace plataforma::hilos {
namespace {

std::atomic<int> fallas_forzadas{0};

// The system's words for a thread it would not make. Windows says it has no
// memory left (code 8) where POSIX says EAGAIN.
std::string texto_de_falla(int e) {
  if (e == EAGAIN || e == ENOMEM) return errores_so::texto(8);
  return errores_so::texto_de_errno(e);
}

struct Arranque {
  std::function<void()> cuerpo;
  std::string nombre;
};

void* correr(void* p) {
  std::unique_ptr<Arranque> a(static_cast<Arranque*>(p));
  if (!a->nombre.empty()) pthread_setname_np(pthread_self(), a->nombre.c_str());
  try {
    a->cuerpo();
  } catch (...) {
    // A detached thread has nobody to report to; ending it quietly keeps
    // the process alive.
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> lanzar_desprendido(std::function<void()> cuerpo, std::string_view nombre) {
  if (fallas_forzadas.load() > 0) return texto_de_falla(EAGAIN);
  auto a = std::make_unique<Arranque>(Arranque{std::move(cuerpo), std::string(nombre.substr(0, 15))});
  pthread_attr_t atributos;
  if (int e = pthread_attr_init(&atributos); e != 0) return texto_de_falla(e);
  pthread_attr_setdetachstate(&atributos, PTHREAD_CREATE_DETACHED);
  pthread_t hilo;
  const int e = pthread_create(&hilo, &atributos, correr, a.get());
  pthread_attr_destroy(&atributos);
  if (e != 0) return texto_de_falla(e);
  a.release();  // the thread owns it now
  return std::nullopt;
}

HilosQueNoArrancan::HilosQueNoArrancan() { ++fallas_forzadas; }
HilosQueNoArrancan::~HilosQueNoArrancan() { --fallas_forzadas; }

}  // namespace plataforma::hilos
