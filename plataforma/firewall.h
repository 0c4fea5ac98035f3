// The Windows calls behind the firewall checks: reading the registry's
// firewall rule lists, resolving a rule's indirect display name, the system
// folder, and the launch with administrator rights. One method per call and
// as thin as the call: texts are UTF-16 (the layer adds the terminating
// zero), data are the bytes the system wrote. What the checks make of the
// answers is theirs (redes::firewall).
//
// Linux has no firewall registry: both rule keys are missing, no indirect
// name resolves, there is no system folder and nothing can be elevated.
// Tests script a simulation that notes every call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "plataforma/diario.h"

namespace plataforma::firewall {

using Clave = std::uintptr_t;

// RegOpenKeyExW: ERROR_FILE_NOT_FOUND, any other error, or the open key.
struct Apertura {
  enum class Estado { Falta, Fallo, Abierta };
  Estado estado = Estado::Fallo;
  Clave clave = 0;
};

// RegQueryInfoKeyW's counts.
struct InfoClave {
  std::uint32_t valores = 0;
  std::uint32_t nombre_mas_largo = 0;  // UTF-16 units, without the terminating zero
  std::uint32_t dato_mas_largo = 0;    // bytes
};

// The outcome of a launch with elevation.
struct DesenlaceElevado {
  enum class Estado {
    Terminado,  // it ran and ended: `codigo`
    Rechazado,  // the user declined the elevation prompt
    Fallido,    // not started, no process, no end within the limit, or no exit code
  };
  Estado estado = Estado::Fallido;
  std::uint32_t codigo = 0;
};

// The buffer sizes the calls are given.
inline constexpr std::uint32_t kUnidadesTextoIndirecto = 1024;
inline constexpr std::uint32_t kUnidadesCarpetaSistema = 260;

class ApiFirewall {
 public:
  virtual ~ApiFirewall() = default;

  // RegOpenKeyExW(HKEY_LOCAL_MACHINE, subclave, 0, KEY_READ).
  virtual Apertura abrir_clave(const std::u16string& subclave) = 0;
  // RegQueryInfoKeyW; none when it fails.
  virtual std::optional<InfoClave> consultar_clave(Clave clave) = 0;
  // RegEnumValueW of value `indice` into a name buffer of `unidades_nombre`
  // units and a data buffer of `bytes_dato` bytes: the data bytes written;
  // none when it fails.
  virtual std::optional<std::string> leer_valor(Clave clave, std::uint32_t indice, std::uint32_t unidades_nombre,
                                                std::uint32_t bytes_dato) = 0;
  virtual void cerrar_clave(Clave clave) = 0;  // RegCloseKey

  // SHLoadIndirectString into a buffer of kUnidadesTextoIndirecto units: the
  // whole buffer on success (the text ends at its first zero, if any); none
  // when it fails.
  virtual std::optional<std::u16string> cargar_texto_indirecto(const std::u16string& referencia) = 0;

  // GetSystemDirectoryW into `buffer` (kUnidadesCarpetaSistema units): its
  // return value (0 on failure; the size needed when the buffer is short).
  virtual std::uint32_t carpeta_del_sistema(std::u16string& buffer) = 0;

  // The launch with elevation: CoInitializeEx (apartment-threaded, no OLE1
  // DDE), ShellExecuteExW with SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC,
  // no window, SW_HIDE; ERROR_CANCELLED is Rechazado; then up to 120 s for
  // the process and its exit code (a process still running is left so).
  virtual DesenlaceElevado lanzar_elevado(const std::u16string& verbo, const std::u16string& programa,
                                          const std::u16string& parametros) = 0;
};

// This machine's. Never destroyed; safe from any thread.
ApiFirewall& sistema();

// A registry, resolver, system folder and launcher that a test writes down.
// Every call is noted in `diario`: "abrir {subkey}", "consultar {key}",
// "valor {key} {index} {name units} {data bytes}", "cerrar {key}",
// "indirecto {reference}", "carpeta", "elevar {verb} | {program} | {parameters}".
// Keys are numbered from 1 in the order they are opened.
class FirewallSimulado final : public ApiFirewall {
 public:
  struct ClaveSimulada {
    Apertura::Estado apertura = Apertura::Estado::Abierta;
    bool falla_consulta = false;
    // The data of each value in order; none: enumerating that one fails.
    std::vector<std::optional<std::string>> valores;
  };
  std::map<std::string, ClaveSimulada> claves;  // subkey (UTF-8) -> key; missing: Falta
  // Reference -> resolved text (UTF-8), written into the buffer with its
  // zero when there is room, cut to the buffer when not; missing: fails.
  std::map<std::string, std::string> indirectos;
  // none: the call answers 0. A folder that does not fit the buffer answers
  // the size needed, as Windows does.
  std::optional<std::string> carpeta_sistema;
  // The elevated launch; unset: Fallido.
  std::function<DesenlaceElevado(const std::string& verbo, const std::string& programa,
                                 const std::string& parametros)>
      al_elevar;
  diario::Diario diario;

  Apertura abrir_clave(const std::u16string& subclave) override;
  std::optional<InfoClave> consultar_clave(Clave clave) override;
  std::optional<std::string> leer_valor(Clave clave, std::uint32_t indice, std::uint32_t unidades_nombre,
                                        std::uint32_t bytes_dato) override;
  void cerrar_clave(Clave clave) override;
  std::optional<std::u16string> cargar_texto_indirecto(const std::u16string& referencia) override;
  std::uint32_t carpeta_del_sistema(std::u16string& buffer) override;
  DesenlaceElevado lanzar_elevado(const std::u16string& verbo, const std::u16string& programa,
                                  const std::u16string& parametros) override;

 private:
  std::map<Clave, std::string> abiertas_;
  Clave siguiente_ = 1;
};

}  // namespace plataforma::firewall
