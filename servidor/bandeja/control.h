// The main icon's controller: the menu built per state, the actions it
// carries out, the status tick (notices, tooltip, the exit check) and the
// folder of the logs.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "servidor/bandeja/diagnostico.h"
#include "servidor/bandeja/foto.h"
#include "servidor/bandeja/salir.h"
#include "servidor/bandeja/ventana.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::bandeja {

// A separator, or a line; lines without an action are never enabled.
struct ItemMenu {
  bool separador = false;
  std::string etiqueta;
  std::optional<std::string> accion;
  bool habilitado = false;
  friend bool operator==(const ItemMenu&, const ItemMenu&) = default;
};

std::vector<ItemMenu> armar_menu(const FotoBandeja& foto);

// The folder of the log file when it is known and exists; else the business
// home; else the database's folder ("." when its path has none).
std::filesystem::path carpeta_de_registros(const std::optional<std::string>& ruta_log,
                                           const std::optional<std::filesystem::path>& casa_negocio,
                                           const std::filesystem::path& ruta_base);
std::filesystem::path carpeta_de_registros(const main::EstadoServidor& estado);

class ControlPrincipal final : public ControlBandeja {
 public:
  std::shared_ptr<EstadoParaBandeja> estado;
  std::shared_ptr<ControlSalida> salida;
  std::shared_ptr<VentanaBandeja> ventana;
  std::function<DatosDiagnostico()> diagnostico;
  std::function<std::filesystem::path()> carpeta_registros;
  // The time the notices are paced by; unset, the time since the icon began.
  std::function<std::chrono::steady_clock::duration()> reloj_avisos;

  void al_hacer_clic(const std::shared_ptr<windows::EstadoIcono>& icono) override;
  void tic(const std::shared_ptr<windows::EstadoIcono>& icono) override;
  void al_pedir_salida(const std::shared_ptr<windows::EstadoIcono>& icono) override;
};

FotoBandeja tomar_foto(const ControlPrincipal& control);

// "abrir", "qr", "config", "probar", "diag", "registros" or "salir"; any
// other word does nothing.
void ejecutar_accion(ControlPrincipal& control, std::string_view accion);

}  // namespace servidor::bandeja
