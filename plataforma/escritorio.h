// The desktop calls of a program started by the user: opening documents and
// addresses with the shell, message boxes, keeping the machine awake, the
// parent's console and handle inheritance. On Linux the shell is xdg-open
// (when installed); boxes never block and go to the standard error stream;
// the rest has nothing to do there. The simulation journals every call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "plataforma/diario.h"

namespace plataforma::escritorio {

class Escritorio {
 public:
  virtual ~Escritorio() = default;
  // The shell's "open" of an address, file or folder; true when the shell
  // took it (not whether anything was shown in the end).
  virtual bool abrir(std::string_view destino) = 0;
  // The error box of a failed start: no owner window, on top of the others.
  // Returns when the user has closed it.
  virtual void cuadro_de_error(std::string_view titulo, std::string_view texto) = 0;
  // An information box owned by a window (0: none); returns when closed.
  virtual void cuadro_informativo(std::uintptr_t ventana, std::string_view titulo, std::string_view texto) = 0;
  // Keeps the machine from sleeping (true) or lets it sleep again (false).
  virtual void mantener_despierta(bool despierta) = 0;
  // When the standard output or error goes nowhere, sends it to the console
  // of the parent process, if it has one.
  virtual void conectar_consola_padre() = 0;
  // Keeps this process's standard streams out of the programs it starts.
  virtual void no_heredar_salidas() = 0;
};

Escritorio& sistema();
Escritorio& actual();
// Replaces the desktop in use; nullptr restores the system's.
void reemplazar(Escritorio* escritorio);

// Journals each call as one line: "abrir {destino}", "cuadro_de_error
// {titulo} | {texto}", "cuadro_informativo {titulo} | {texto}" (line breaks
// of the texts written as \n), "mantener_despierta true|false",
// "conectar_consola_padre", "no_heredar_salidas". Boxes return at once.
class EscritorioSimulado final : public Escritorio {
 public:
  bool abrir(std::string_view destino) override;
  void cuadro_de_error(std::string_view titulo, std::string_view texto) override;
  void cuadro_informativo(std::uintptr_t ventana, std::string_view titulo, std::string_view texto) override;
  void mantener_despierta(bool despierta) override;
  void conectar_consola_padre() override;
  void no_heredar_salidas() override;

  diario::Diario diario;
  bool abrir_acepta = true;
};

// The file of the running program; empty when the system cannot tell.
std::filesystem::path ruta_del_programa();

}  // namespace plataforma::escritorio
