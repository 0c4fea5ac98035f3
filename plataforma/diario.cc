/*
 * Keeps the lines under one mutex and wakes the waiters after each new one, so that they search
 * again.
 */
#include "plataforma/diario.h"

#include <fstream>

namespace plataforma::diario {

void Diario::anotar(std::string linea) {
  {
    std::lock_guard l(m_);
    if (archivo_) {
      // Closed before the line enters `lineas_`: whoever sees it in memory can already look for it
      // in the file.
      std::ofstream f(*archivo_, std::ios::binary | std::ios::app);
      f << linea << '\n';
    }
    lineas_.push_back(std::move(linea));
  }
  cv_.notify_all();
}

std::vector<std::string> Diario::lineas() const {
  std::lock_guard l(m_);
  return lineas_;
}

std::vector<std::string> Diario::con_prefijo(std::string_view prefijo) const {
  std::lock_guard l(m_);
  std::vector<std::string> r;
  for (const auto& s : lineas_)
    if (std::string_view(s).starts_with(prefijo)) r.push_back(s);
  return r;
}

bool Diario::esperar(std::string_view prefijo, std::chrono::milliseconds limite) const {
  std::unique_lock l(m_);
  // The lines are searched before any wait, so an earlier one counts.
  return cv_.wait_for(l, limite, [&] {
    for (const auto& s : lineas_)
      if (std::string_view(s).starts_with(prefijo)) return true;
    return false;
  });
}

}  // namespace plataforma::diario
