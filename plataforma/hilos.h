// Threads that nobody joins: started, detached, and left to end by
// themselves. Starting one can fail (the system refuses a new thread); a test
// can make every start fail to see how callers cope.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plataforma::hilos {

// Runs `cuerpo` on a new detached thread with the default stack, named
// `nombre` when not empty (the system keeps its first 15 bytes). An
// exception that escapes `cuerpo` is dropped on that thread. Answers the
// system's error text, Windows-worded, when the thread could not be made;
// `cuerpo` has then not run and never will.
[[nodiscard]] std::optional<std::string> lanzar_desprendido(std::function<void()> cuerpo,
                                                            std::string_view nombre = {});

// While alive, every start in the process fails as when the system has no
// room for another thread.
class HilosQueNoArrancan {
 public:
  HilosQueNoArrancan();
  ~HilosQueNoArrancan();
  HilosQueNoArrancan(const HilosQueNoArrancan&) = delete;
  HilosQueNoArrancan& operator=(const HilosQueNoArrancan&) = delete;
};

}  // namespace plataforma::hilos
