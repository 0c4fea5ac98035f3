// How the system asks a program to end when the program has no window of
// its own that the system could talk to. On Windows the tray's menu and the
// session's end reach the tray's window and nothing else is needed. On
// Linux there is no notification area to choose "Salir" in: the service
// manager, `kill` and Ctrl+C send SIGTERM or SIGINT, and closing the
// terminal the program was started from sends SIGHUP; the default of each
// ends the process at once, cutting a backup copy short. While a PedidoDeFin
// lives, those signals become a request that the program answers in its own
// way.
#pragma once

#include <csignal>
#include <functional>
#include <thread>

namespace plataforma::senales {

class PedidoDeFin {
 public:
  // From now on each SIGTERM, SIGINT or SIGHUP runs `al_pedir` once, on a
  // thread of this object's own (never inside the signal handler). A SIGHUP
  // the process was started ignoring (nohup) stays ignored. One object at a
  // time in the process.
  explicit PedidoDeFin(std::function<void()> al_pedir);
  // Gives each signal the effect it had before, then waits for a call of
  // `al_pedir` in progress.
  ~PedidoDeFin();
  PedidoDeFin(const PedidoDeFin&) = delete;
  PedidoDeFin& operator=(const PedidoDeFin&) = delete;

 private:
  static constexpr int kSenales[] = {SIGTERM, SIGINT, SIGHUP};
  static constexpr int kCuantas = sizeof kSenales / sizeof kSenales[0];

  std::function<void()> al_pedir_;
  bool activo_ = false;
  bool puesta_[kCuantas] = {};
  struct sigaction antes_[kCuantas] = {};
  std::thread hilo_;
};

}  // namespace plataforma::senales
