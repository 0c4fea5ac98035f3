#include "nucleo/log.h"

#include <atomic>
#include <string>

#include "plataforma/salida.h"

namespace nucleo {

namespace {
// Set while static objects are built, read by any thread later.
std::atomic<EscritorAdvertencias> escritor{nullptr};
}  // namespace

void poner_escritor_advertencias(EscritorAdvertencias e) { escritor.store(e); }

void log_advertencia(std::string_view nombre, std::string_view mensaje) {
  if (EscritorAdvertencias e = escritor.load()) return e(nombre, mensaje);
  std::string linea = "WARNING:";
  linea.append(nombre).append(":").append(mensaje).append("\n");
  plataforma::salida::a_error_estandar(linea);
}

}  // namespace nucleo
