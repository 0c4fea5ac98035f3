// The temporary folder of a streamed download, deleted with everything in
// it when the answer lets its guard go (finished, or dropped by a client
// that hung up).
#pragma once

#include <filesystem>
#include <system_error>
#include <utility>

namespace servidor::app {

class BorrarCarpeta {
 public:
  explicit BorrarCarpeta(std::filesystem::path carpeta) : carpeta_(std::move(carpeta)) {}
  BorrarCarpeta(const BorrarCarpeta&) = delete;
  BorrarCarpeta& operator=(const BorrarCarpeta&) = delete;
  ~BorrarCarpeta() {
    std::error_code ec;
    std::filesystem::remove_all(carpeta_, ec);
  }

 private:
  std::filesystem::path carpeta_;
};

}  // namespace servidor::app
