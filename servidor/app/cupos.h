// The places for large bodies. A body of the large class is held whole in
// memory before its signature can be checked, and the class is given on a
// claim alone (a device id named in a header, or a token of any value from
// this PC): so past the small limit a body is read only while it holds a
// place, one per named device and a few in the whole process. A request
// waits its turn for a place; one that does not get it in time is refused
// as a body that could not be read.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace servidor::app {

// Large bodies in memory at once in the whole process.
inline constexpr std::size_t kCuposCuerposGrandes = 2;

class CuposCuerpo {
  struct Espera;

 public:
  explicit CuposCuerpo(std::size_t total = kCuposCuerposGrandes) : total_(total) {}
  CuposCuerpo(const CuposCuerpo&) = delete;
  CuposCuerpo& operator=(const CuposCuerpo&) = delete;

  // One place taken; dropping it lets the next waiting request in.
  class Cupo {
   public:
    Cupo(Cupo&& otro) noexcept : cupos_(otro.cupos_), aparato_(otro.aparato_) { otro.cupos_ = nullptr; }
    Cupo& operator=(Cupo&&) = delete;
    ~Cupo();

   private:
    friend class CuposCuerpo;
    Cupo(CuposCuerpo* cupos, std::optional<std::int64_t> aparato) : cupos_(cupos), aparato_(aparato) {}
    CuposCuerpo* cupos_;
    std::optional<std::int64_t> aparato_;
  };

  // A place for a body of `aparato` (none: a request of this PC), granted in
  // the order asked as places free up; none when `plazo` passes first.
  // REQUIRES: this outlives the places it gives.
  boost::asio::awaitable<std::optional<Cupo>> tomar(std::optional<std::int64_t> aparato,
                                                    std::chrono::milliseconds plazo);

  // Places taken at this moment.
  std::size_t ocupados() const;

 private:
  bool libre(const std::optional<std::int64_t>& aparato) const;  // under m_
  void ocupar(const std::optional<std::int64_t>& aparato);       // under m_
  void soltar(const std::optional<std::int64_t>& aparato);

  const std::size_t total_;
  mutable std::mutex m_;
  std::size_t ocupados_ = 0;
  std::set<std::int64_t> aparatos_;  // devices with a place
  std::deque<std::shared_ptr<Espera>> cola_;
};

// The process's places.
CuposCuerpo& cupos_de_cuerpo();

}  // namespace servidor::app
