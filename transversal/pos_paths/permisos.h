// Every Windows account of the PC must be able to write in both homes, or
// another account opens the POS and fails in the middle of a charge. So at
// each start the built-in group Users (S-1-5-32-545) is granted Modify on each
// home, inherited by what it holds, with icacls; when that fails the folder's
// own access list is read to see whether the right is there anyway, and only
// then is the failure reported, naming the folder's owner and what to do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/carpetas.h"
#include "puro/resultado.h"

namespace transversal::pos_paths {

// One finished icacls run; the texts are UTF-8 with bad bytes replaced.
struct SalidaIcacls {
  std::string error;   // its whole standard error stream
  std::string salida;  // its whole standard output
  int32_t codigo = 0;
};

enum class EstadoPermiso {
  Puesto,    // the folder's own list holds the Users entry
  Falta,     // the list was read and the entry is not in it
  Ilegible,  // the list cannot be read
};

// The SDDL entry of the right: allow, object and container inherit, Modify, Users.
// An entry inherited from a parent carries the flag ID and does not match.
inline constexpr std::string_view kEntradaUsuarios = "(A;OICI;0x1301bf;;;BU)";

inline constexpr std::string_view kDuenoDesconocido = "no se pudo averiguar";

// The questions the permission step asks of the machine.
class PermisosCarpeta {
 public:
  virtual ~PermisosCarpeta() = default;
  // The error is a text when the command did not run to its end.
  virtual puro::Resultado<SalidaIcacls, std::string> dar_permiso_usuarios(const std::string& ruta) = 0;
  virtual EstadoPermiso comprobar_permiso_usuarios(const std::string& ruta) = 0;
  // The owner's account name, "DOMINIO\nombre" or the name; never empty.
  virtual std::string dueno_de_carpeta(const std::string& ruta) = 0;
};

// icacls with a 60-second limit, the SDDL test and the owner lookup, asked of
// the machine's folder interface. No state besides that reference.
class PermisosWindows final : public PermisosCarpeta {
 public:
  explicit PermisosWindows(plataforma::carpetas::Carpetas& maquina = plataforma::carpetas::sistema())
      : maquina_(maquina) {}
  puro::Resultado<SalidaIcacls, std::string> dar_permiso_usuarios(const std::string& ruta) override;
  EstadoPermiso comprobar_permiso_usuarios(const std::string& ruta) override;
  std::string dueno_de_carpeta(const std::string& ruta) override;

 private:
  plataforma::carpetas::Carpetas& maquina_;
};

// The folder, "/grant" and "*S-1-5-32-545:(OI)(CI)M".
std::vector<std::string> argumentos_icacls(std::string_view ruta);

// The business home: none when it holds the right, else the message for the
// start-up problem (the path unquoted).
std::optional<std::string> asegurar_permiso_negocio(PermisosCarpeta& permisos, const std::string& ruta);

// The host home: none when it holds the right, else a warning for the log
// (the path in Python's quoted form).
std::optional<std::string> asegurar_permiso_host(PermisosCarpeta& permisos, const std::string& ruta);

// The long business-home message: `legible` false when the list could not be
// read, true when it was read and the right is missing.
std::string mensaje_permiso_negocio(std::string_view ruta, std::string_view texto_windows,
                                    std::string_view dueno, bool legible);

}  // namespace transversal::pos_paths
