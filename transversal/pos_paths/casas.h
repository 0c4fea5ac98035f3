// Where the system keeps its files. The business home ("la casa del
// negocio") holds pos.db and everything that travels with the business; the
// host home ("la casa del host") holds this computer's own identity. They
// live apart: the business is copied and migrated, the machine is not.
//
// The homes and the database file come from built-in defaults, the variables
// POS_DATA_ROOT, POS_HOST_ROOT and POS_DB, and development mode (".git" in
// the start folder). Relative, nested and network roots are refused with a
// Spanish message. A variable that is set but empty counts as not set.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "plataforma/carpetas.h"
#include "puro/resultado.h"
#include "transversal/pos_paths/permisos.h"

namespace transversal::pos_paths {

// Every question the folder rules ask of the machine.
class EntornoRutas {
 public:
  virtual ~EntornoRutas() = default;
  // None when not set or not valid UTF-8.
  virtual std::optional<std::string> leer_variable_entorno(const std::string& nombre) = 0;
  virtual bool usa_rutas_posix() = 0;
  // The empty text when it cannot be read.
  virtual std::string directorio_actual() = 0;
  // ruta_real of the path rules; none when it cannot be resolved.
  virtual std::optional<std::string> ruta_real(const std::string& ruta) = 0;
  // The drive type of a root such as "C:\" (4: a network drive).
  virtual std::optional<uint32_t> tipo_de_unidad(const std::string& raiz) = 0;
  // The folder in which development mode is looked for.
  virtual std::optional<std::string> carpeta_de_arranque() = 0;
  // Something exists at the path (links followed).
  virtual bool existe(const std::string& ruta) = 0;
};

// This process and machine, with the platform's path rules; it has no start
// folder, so development mode is never found through it alone.
class EntornoSistema final : public EntornoRutas {
 public:
  explicit EntornoSistema(plataforma::carpetas::Carpetas& maquina = plataforma::carpetas::sistema())
      : maquina_(maquina) {}
  std::optional<std::string> leer_variable_entorno(const std::string& nombre) override;
  bool usa_rutas_posix() override;
  std::string directorio_actual() override;
  std::optional<std::string> ruta_real(const std::string& ruta) override;
  std::optional<uint32_t> tipo_de_unidad(const std::string& raiz) override;
  std::optional<std::string> carpeta_de_arranque() override;
  bool existe(const std::string& ruta) override;

 private:
  plataforma::carpetas::Carpetas& maquina_;
};

// The start folder captured once (the start-up passes its current folder)
// around an inner environment that answers everything else.
class EntornoDeArranque final : public EntornoRutas {
 public:
  EntornoDeArranque(std::string carpeta_de_arranque, std::unique_ptr<EntornoRutas> interno)
      : carpeta_(std::move(carpeta_de_arranque)), interno_(std::move(interno)) {}
  std::optional<std::string> leer_variable_entorno(const std::string& nombre) override {
    return interno_->leer_variable_entorno(nombre);
  }
  bool usa_rutas_posix() override { return interno_->usa_rutas_posix(); }
  std::string directorio_actual() override { return interno_->directorio_actual(); }
  std::optional<std::string> ruta_real(const std::string& ruta) override { return interno_->ruta_real(ruta); }
  std::optional<uint32_t> tipo_de_unidad(const std::string& raiz) override {
    return interno_->tipo_de_unidad(raiz);
  }
  std::optional<std::string> carpeta_de_arranque() override { return carpeta_; }
  bool existe(const std::string& ruta) override { return interno_->existe(ruta); }

 private:
  std::string carpeta_;
  std::unique_ptr<EntornoRutas> interno_;
};

// An environment whose answers a test writes down. Variable names compare
// without regard to ASCII case, as Windows does.
class EntornoSimulado final : public EntornoRutas {
 public:
  std::map<std::string, std::string> variables;
  bool posix = false;
  std::string actual;
  std::map<std::string, std::string> reales;  // path -> real path; missing: none
  std::map<std::string, uint32_t> tipos;      // root -> drive type; missing: none
  std::optional<std::string> arranque;
  std::set<std::string> existentes;

  std::optional<std::string> leer_variable_entorno(const std::string& nombre) override;
  bool usa_rutas_posix() override { return posix; }
  std::string directorio_actual() override { return actual; }
  std::optional<std::string> ruta_real(const std::string& ruta) override;
  std::optional<uint32_t> tipo_de_unidad(const std::string& raiz) override;
  std::optional<std::string> carpeta_de_arranque() override { return arranque; }
  bool existe(const std::string& ruta) override { return existentes.count(ruta) > 0; }
};

// The folder under which the homes lie by default: ProgramData (else
// "C:\ProgramData"; under POSIX rules "/var/lib") joined with "Velmora"; in
// development mode POS_DB made absolute with ".velmo-dev" appended, else the
// start folder joined with ".velmo-dev".
std::string carpeta_base(EntornoRutas& entorno);
bool es_modo_desarrollo(EntornoRutas& entorno);

// POS_DATA_ROOT unchanged (it must be absolute), else carpeta_base + "data";
// refused when it and the host home nest.
puro::Resultado<std::string, std::string> resolver_carpeta_datos(EntornoRutas& entorno);
// POS_HOST_ROOT unchanged (it must be absolute); else in development mode
// POS_DATA_ROOT normalised + ".host"; else carpeta_base + "host".
puro::Resultado<std::string, std::string> resolver_casa_host(EntornoRutas& entorno);
// The variable unchanged when set, else the business home joined with the name.
puro::Resultado<std::string, std::string> ruta_de_entorno_o_datos(EntornoRutas& entorno, const std::string& variable,
                                                                  std::string_view nombre_por_defecto);

// None when the candidate business home and the host home are apart.
std::optional<std::string> comprobar_anidamiento(EntornoRutas& entorno, std::string_view carpeta_datos);
// The real path (or the normalised one) with its case folded.
std::string clave_de_comparacion(EntornoRutas& entorno, std::string_view ruta, bool posix);
bool es_ruta_de_red(EntornoRutas& entorno, std::string_view ruta);

// Create the home with its parents and see to the Users right; none when
// ready, else the message (for the business home: the start-up problem; for
// the host home: a warning for the log).
std::optional<std::string> preparar_casa_negocio(EntornoRutas& entorno, PermisosCarpeta& permisos,
                                                 const std::string& ruta);
std::optional<std::string> preparar_casa_host(PermisosCarpeta& permisos, const std::string& ruta);

}  // namespace transversal::pos_paths
