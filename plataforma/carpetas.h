// What the folder rules ask of the machine that only Windows answers in
// full: the kind of a drive, the final name of a path, a folder's security
// descriptor and owner, the grant of icacls, the common application-data
// folder. On Linux each has the POSIX answer where one means something and a
// faithful stand-in where it does not; tests script a simulation.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/procesos.h"

namespace plataforma::carpetas {

// Whether this platform's paths follow the POSIX rules (else the Windows ones).
#ifdef _WIN32
inline constexpr bool kRutasPosix = false;
#else
inline constexpr bool kRutasPosix = true;
#endif

// GetDriveTypeW's answers that matter here.
inline constexpr uint32_t kUnidadSinRaiz = 1;
inline constexpr uint32_t kUnidadFija = 3;
inline constexpr uint32_t kUnidadRemota = 4;

struct Cuenta {
  std::string dominio;  // may be empty
  std::string nombre;
};

class Carpetas {
 public:
  virtual ~Carpetas() = default;

  // The drive type of a root such as "C:\". Linux: kUnidadRemota on a
  // network file system (NFS, SMB/CIFS, AFS...), kUnidadFija on any other,
  // kUnidadSinRaiz when the path cannot be examined.
  virtual std::optional<uint32_t> tipo_de_unidad(const std::string& raiz) = 0;

  // The final name of an existing path, links followed (Windows answers it
  // with the prefix "\\?\"); none when the path cannot be opened.
  virtual std::optional<std::string> nombre_final(const std::string& ruta) = 0;

  // The folder's security descriptor as SDDL (owner, group and DACL); none
  // when it cannot be read. Linux has no access lists: the answer is a DACL
  // that holds the Users Modify entry "(A;OICI;0x1301bf;;;BU)" when this
  // account may list, write and enter the folder, and no entry otherwise.
  virtual std::optional<std::string> descriptor_sddl(const std::string& ruta) = 0;

  // The account that owns the folder; none when it cannot be told.
  virtual std::optional<Cuenta> cuenta_duena(const std::string& ruta) = 0;

  // Runs icacls with these arguments within the limit, both outputs captured.
  // Linux has no icacls: the one form the system uses, "<folder> /grant
  // *S-1-5-32-545:(OI)(CI)M", ends with 0 when this account may list, write
  // and enter the folder (after giving its owner those rights when it may),
  // else with the Windows code of the failure and "<folder>: <text>" as error
  // output; any other form ends with 87.
  virtual procesos::Desenlace icacls(const std::vector<std::string>& argumentos,
                                     std::chrono::milliseconds limite) = 0;

  // The common application-data folder (CSIDL_COMMON_APPDATA); Linux: /var/lib.
  virtual std::optional<std::string> carpeta_programdata() = 0;
};

// This machine's answers. Never destroyed; safe from any thread.
Carpetas& sistema();

// A machine whose answers a test writes down. Every question is noted in
// `preguntas` ("tipo_de_unidad C:\", "icacls <arguments joined by blanks>", ...).
class CarpetasSimuladas final : public Carpetas {
 public:
  std::map<std::string, uint32_t> tipos;            // root -> drive type; missing: none
  std::map<std::string, std::string> finales;       // path -> final name; missing: none
  std::map<std::string, std::string> descriptores;  // folder -> SDDL; missing: none
  std::map<std::string, Cuenta> duenos;             // folder -> owner; missing: none
  // The icacls run; unset: ends with code 0 and no output.
  std::function<procesos::Desenlace(const std::vector<std::string>&, std::chrono::milliseconds)>
      al_ejecutar_icacls;
  std::optional<std::string> programdata;
  std::vector<std::string> preguntas;

  std::optional<uint32_t> tipo_de_unidad(const std::string& raiz) override;
  std::optional<std::string> nombre_final(const std::string& ruta) override;
  std::optional<std::string> descriptor_sddl(const std::string& ruta) override;
  std::optional<Cuenta> cuenta_duena(const std::string& ruta) override;
  procesos::Desenlace icacls(const std::vector<std::string>& argumentos,
                             std::chrono::milliseconds limite) override;
  std::optional<std::string> carpeta_programdata() override;
};

}  // namespace plataforma::carpetas
