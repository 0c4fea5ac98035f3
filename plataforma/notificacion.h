// The notification area ("al lado del reloj") and what the tray needs around
// it: icon records in the manner of Shell_NotifyIconW, popup menus, the
// process's identity for notices, icon images and the reason shown when a
// log-off is asked to wait. Linux has no notification area here: adding an
// icon fails, menus choose nothing, the rest quietly does its part. The
// simulation journals every call and answers menus from a script.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/diario.h"
#include "plataforma/ventanas.h"

namespace plataforma::notificacion {

inline constexpr std::uint32_t NIF_MESSAGE = 0x01;
inline constexpr std::uint32_t NIF_ICON = 0x02;
inline constexpr std::uint32_t NIF_TIP = 0x04;
inline constexpr std::uint32_t NIF_INFO = 0x10;
inline constexpr std::uint32_t NIIF_INFO = 0x01;
inline constexpr std::uint32_t NIIF_WARNING = 0x02;

enum class Accion { Agregar, Modificar, Borrar };

// One icon record (NOTIFYICONDATAW): the texts are zero-terminated UTF-16 in
// fields of fixed size; only the fields that `banderas` names count.
struct DatosIcono {
  ventanas::Hwnd ventana = 0;
  std::uint32_t id = 0;
  std::uint32_t banderas = 0;
  std::uint32_t mensaje_callback = 0;
  std::uintptr_t icono = 0;
  std::array<char16_t, 128> tooltip{};
  std::array<char16_t, 256> info{};
  std::array<char16_t, 64> titulo_info{};
  std::uint32_t banderas_info = 0;
};

struct ItemMenu {
  std::uint32_t id = 0;  // 0 for a separator
  std::string texto;
  bool separador = false;
  bool gris = false;
};

class AreaNotificacion {
 public:
  virtual ~AreaNotificacion() = default;
  virtual bool icono(Accion accion, const DatosIcono& datos) = 0;
  // Shows the menu at the cursor, owned by `ventana`; the chosen identifier,
  // 0 when nothing was chosen. Separators and grayed items cannot be chosen.
  virtual std::uint32_t mostrar_menu(ventanas::Hwnd ventana, const std::vector<ItemMenu>& items) = 0;
  virtual bool fijar_identidad(std::string_view identidad) = 0;
  // An icon image from a file, `lado` pixels square; 0 when it cannot be had.
  virtual std::uintptr_t cargar_icono(const std::filesystem::path& archivo, int lado) = 0;
  virtual std::uintptr_t icono_estandar() = 0;
  virtual int lado_icono_chico() = 0;
  virtual void bloquear_fin_de_sesion(ventanas::Hwnd ventana, std::string_view razon) = 0;
  virtual void desbloquear_fin_de_sesion(ventanas::Hwnd ventana) = 0;
};

AreaNotificacion& sistema();
AreaNotificacion& actual();
// Replaces the area in use; nullptr restores the system's.
void reemplazar(AreaNotificacion* area);

// The text of a fixed field up to its terminating zero, as UTF-8 (a lone
// surrogate half becomes U+FFFD).
std::string texto_de_campo(const char16_t* campo, std::size_t tamano);

// Journals each call: "agregar", "modificar" or "borrar" followed by the
// fields its flags name (" icono", " tip=«...»", " info=«titulo»«texto»
// info|advertencia"); "menu {item} | {item} ..." (separators as "-", grayed
// items between brackets) and then "elegido {texto}" or "nada elegido";
// "identidad {texto}"; "bloquear {razon}"; "desbloquear".
class AreaSimulada final : public AreaNotificacion {
 public:
  bool icono(Accion accion, const DatosIcono& datos) override;
  std::uint32_t mostrar_menu(ventanas::Hwnd ventana, const std::vector<ItemMenu>& items) override;
  bool fijar_identidad(std::string_view identidad) override;
  std::uintptr_t cargar_icono(const std::filesystem::path& archivo, int lado) override;
  std::uintptr_t icono_estandar() override { return kIconoEstandar; }
  int lado_icono_chico() override { return 16; }
  void bloquear_fin_de_sesion(ventanas::Hwnd ventana, std::string_view razon) override;
  void desbloquear_fin_de_sesion(ventanas::Hwnd ventana) override;

  // The next menu shown chooses the first enabled item with this text.
  void elegir(std::string texto);
  // The last tooltip given to the area, as UTF-8.
  std::string tooltip() const;

  static constexpr std::uintptr_t kIconoEstandar = 32512;
  diario::Diario diario;
  bool agregar_acepta = true;
  bool identidad_acepta = true;

 private:
  mutable std::mutex m_;
  std::vector<std::string> elecciones_;
  std::string tooltip_;
  std::uintptr_t siguiente_icono_ = 0x100;
};

}  // namespace plataforma::notificacion
