// Time as the guards of access control see it: a monotonic clock that only
// moves forward while the process runs, whatever is done to the PC's clock,
// and the served clock built on it. The clock is injectable: the server uses
// the system's, tests a hand-moved double, so no test ever sleeps.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace acceso::reloj {

// Nanoseconds since an arbitrary origin fixed for the life of the process.
using Instante = std::chrono::nanoseconds;

class Monotono {
 public:
  virtual ~Monotono() = default;
  // Never smaller than an earlier reading; safe on any thread.
  virtual Instante ahora() const = 0;
};

// std::chrono::steady_clock.
std::shared_ptr<const Monotono> del_sistema();

// Stands still until a test moves it.
class MonotonoDePrueba final : public Monotono {
 public:
  Instante ahora() const override { return Instante(ns_.load()); }
  void avanzar(Instante d) { ns_ += d.count(); }
  void avanzar_ms(std::int64_t ms) { avanzar(std::chrono::milliseconds(ms)); }

 private:
  std::atomic<std::int64_t> ns_{0};
};

// The served clock: milliseconds that start at `base` and go on with the
// monotonic time elapsed since the clock was made (whole seconds × 1000 plus
// the current second's nanoseconds / 1,000,000, truncated). Readings stop at
// the largest signed 64-bit value instead of wrapping. Copies share the
// source and the start.
class RelojServido {
 public:
  RelojServido(std::int64_t base, std::shared_ptr<const Monotono> fuente);

  std::int64_t operator()() const;

  std::int64_t base() const { return base_; }

 private:
  std::int64_t base_;
  std::shared_ptr<const Monotono> fuente_;
  Instante inicio_;
};

// A served clock from `base` and the current instant of `fuente`.
RelojServido nuevo_reloj_servido(std::int64_t base, std::shared_ptr<const Monotono> fuente = del_sistema());

// a + b, held at the ends of the signed 64-bit range instead of wrapping:
// stored times can hold anything, and the arithmetic on them must not be
// undefined.
std::int64_t sumar_acotado(std::int64_t a, std::int64_t b);

}  // namespace acceso::reloj
