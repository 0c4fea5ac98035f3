// A loopback TCP listener for tests: it accepts connections on 127.0.0.1 at
// a port the kernel picks and answers each one with fixed bytes (then closes
// it), or holds it open without a word.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pruebas {

class OyenteFijo {
 public:
  // `respuesta` none: accept, read, and say nothing until the test ends.
  explicit OyenteFijo(std::optional<std::string> respuesta);
  ~OyenteFijo();
  OyenteFijo(const OyenteFijo&) = delete;
  OyenteFijo& operator=(const OyenteFijo&) = delete;

  std::uint16_t puerto() const { return puerto_; }
  // The bytes each connection sent before the answer, in order.
  std::vector<std::string> pedidos() const;

 private:
  void atender();

  std::optional<std::string> respuesta_;
  int fd_ = -1;
  int tubo_[2] = {-1, -1};
  std::uint16_t puerto_ = 0;
  std::thread hilo_;
  mutable std::mutex m_;
  std::vector<std::string> pedidos_;
  std::vector<int> abiertas_;
};

}  // namespace pruebas
