// Named single-instance locks, the stand-in for a named Windows mutex: a name
// is held by at most one holder on the machine until the holder lets go or its
// process ends. On Linux each name is a file held with flock(2), which the
// kernel releases with the process, however the process ends. The files live
// in one fixed folder that every process of the machine sees, whatever its
// environment (a TMPDIR of its own, a private /tmp given by a service
// manager): the lock must be the same for all of them.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "plataforma/diario.h"

namespace plataforma::candado {

// A held name; destroying it lets the name go.
class Candado {
 public:
  virtual ~Candado() = default;
};

struct Resultado {
  enum class Tipo { Ocupado, Tomado, Fallo };
  Tipo tipo = Tipo::Fallo;
  std::unique_ptr<Candado> candado;  // only with Tomado
  std::string error;                 // only with Fallo: the system's text
};

class Candados {
 public:
  virtual ~Candados() = default;
  // Takes the name when nobody holds it. A name held by another account
  // (whose lock this process may not even open) is Ocupado, not Fallo.
  virtual Resultado crear(std::string_view nombre) = 0;
};

// Locks as files in `carpeta`, created (with any missing folder above it)
// when missing; shared by every user of the machine, so made sticky and
// writable by all, like /tmp. Files are opened through plataforma::archivos,
// so a test can make any step fail.
class CandadosArchivo final : public Candados {
 public:
  explicit CandadosArchivo(std::filesystem::path carpeta) : carpeta_(std::move(carpeta)) {}
  Resultado crear(std::string_view nombre) override;
  // The file that stands for a name: "\" and "/" become "-", ".lock" follows.
  std::filesystem::path archivo(std::string_view nombre) const;

 private:
  std::filesystem::path carpeta_;
};

inline constexpr std::string_view kCarpetaDeLaMaquina = "/run/lock/velmora";

// The machine's locks: files in kCarpetaDeLaMaquina.
Candados& sistema();
// The locks in use: the machine's, unless a test replaced them.
Candados& actual();
// Replaces the locks in use; nullptr restores the machine's. For tests that
// need locks of their own.
void reemplazar(Candados* candados);

// In-memory locks for tests: a name is held while its Candado lives. Answers
// can be forced, one per call in order, before the real rule applies again.
// Each call is journaled as "crear {nombre}: Tomado|Ocupado|Fallo".
class CandadosSimulados final : public Candados {
 public:
  Resultado crear(std::string_view nombre) override;
  void forzar(Resultado::Tipo tipo, std::string error = {});
  bool tomado(std::string_view nombre) const;
  diario::Diario diario;

 private:
  struct Estado {
    std::mutex m;
    std::map<std::string, int, std::less<>> tomados;
    std::vector<std::pair<Resultado::Tipo, std::string>> forzados;
  };
  std::shared_ptr<Estado> estado_ = std::make_shared<Estado>();
};

}  // namespace plataforma::candado
