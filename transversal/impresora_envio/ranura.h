// A process-wide replaceable slot: a shared pointer read under a
// read-write lock. Empty means "the system's own implementation"; only
// tests put something there.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>

namespace transversal::impresora_envio {

template <class T>
class Ranura {
 public:
  std::shared_ptr<T> leer() const {
    std::shared_lock l(m_);
    return p_;
  }
  void poner(std::shared_ptr<T> p) {
    std::unique_lock l(m_);
    p_ = std::move(p);
  }

 private:
  mutable std::shared_mutex m_;
  std::shared_ptr<T> p_;
};

// Puts `p` in the slot for the life of the object and empties it again.
template <class T>
class EnRanura {
 public:
  EnRanura(Ranura<T>& r, std::shared_ptr<T> p) : r_(r) { r_.poner(std::move(p)); }
  ~EnRanura() { r_.poner(nullptr); }
  EnRanura(const EnRanura&) = delete;
  EnRanura& operator=(const EnRanura&) = delete;

 private:
  Ranura<T>& r_;
};

}  // namespace transversal::impresora_envio
