// The journal of a simulated platform layer: one line per event, in order.
// Tests read it to see what the system asked of the platform; when given a
// file, every line is also appended there, so another process can read it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma::diario {

class Diario {
 public:
  Diario() = default;
  explicit Diario(std::filesystem::path archivo) : archivo_(std::move(archivo)) {}

  void anotar(std::string linea);
  std::vector<std::string> lineas() const;
  // Lines that begin with `prefijo`, in order.
  std::vector<std::string> con_prefijo(std::string_view prefijo) const;
  // Waits until some line begins with `prefijo` (true) or `limite` passes.
  bool esperar(std::string_view prefijo, std::chrono::milliseconds limite) const;

 private:
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  std::vector<std::string> lineas_;
  std::optional<std::filesystem::path> archivo_;
};

}  // namespace plataforma::diario
