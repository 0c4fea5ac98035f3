#include "nucleo/cerrojos.h"

namespace nucleo {

CerrojoDeDatos::Lectura::Lectura(CerrojoDeDatos& c) : c_(c) {
  std::unique_lock l(c_.m_);
  c_.cambio_.wait(l, [&] { return !c_.escritor_ && c_.escritores_esperando_ == 0; });
  ++c_.lectores_;
}

CerrojoDeDatos::Lectura::~Lectura() {
  std::lock_guard l(c_.m_);
  if (--c_.lectores_ == 0) c_.cambio_.notify_all();
}

CerrojoDeDatos::Escritura::Escritura(CerrojoDeDatos& c) : c_(c) {
  std::unique_lock l(c_.m_);
  ++c_.escritores_esperando_;
  c_.cambio_.wait(l, [&] { return !c_.escritor_ && c_.lectores_ == 0; });
  --c_.escritores_esperando_;
  c_.escritor_ = true;
}

CerrojoDeDatos::Escritura::~Escritura() {
  std::lock_guard l(c_.m_);
  c_.escritor_ = false;
  c_.cambio_.notify_all();
}

CerrojoDeDatos& cerrojo_de_datos() {
  static CerrojoDeDatos* c = new CerrojoDeDatos;
  return *c;
}

CerrojoDeCopias& cerrojo_de_copias() {
  static CerrojoDeCopias* c = new CerrojoDeCopias;
  return *c;
}

}  // namespace nucleo
