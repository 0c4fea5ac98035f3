/*
 * Turns a snapshot of the server's state into the icon's menu, notices and tooltip, and carries
 * out what is chosen. Clicks, ticks and exit requests each take a fresh photo. The menu ties an
 * action word to each line that can do something, and ejecutar_accion acts on that word. A tick
 * follows a chosen action at once, so the icon shows its effect without waiting for the timer.
 */
#include "servidor/bandeja/control.h"

#include <utility>

#include "plataforma/notificacion.h"
#include "plataforma/ventanas.h"
#include "servidor/main/estado.h"
#include "transversal/log.h"

namespace servidor::bandeja {
namespace {

namespace fs = std::filesystem;
namespace n = plataforma::notificacion;
namespace v = plataforma::ventanas;

// A line's identifier is this plus its position, separators included: position 4 gives 1004. No
// line can get 0.
constexpr std::uint32_t kPrimerComando = 1000;

ItemMenu linea(std::string etiqueta) { return {false, std::move(etiqueta), std::nullopt, false}; }
ItemMenu accion(std::string etiqueta, std::string palabra, bool habilitado = true) {
  return {false, std::move(etiqueta), std::move(palabra), habilitado};
}
ItemMenu separador() { return {true, "", std::nullopt, false}; }

std::string url_local(const FotoBandeja& f, std::string_view camino) {
  return "http://localhost:" + std::to_string(f.puerto) + std::string(camino);
}

// With no diagnostico function set, the text is built from default values.
void mostrar_diagnostico(ControlPrincipal& c) {
  const FotoBandeja f = tomar_foto(c);
  const DatosDiagnostico d = c.diagnostico ? c.diagnostico() : DatosDiagnostico{};
  c.ventana->mensaje("Diagnóstico de Velmora", texto_diagnostico(f, d));
  // Repair is offered for a rule known to be absent; an undetermined one stops here just as a
  // present one does. Recovery stops too, since its menu has no «Probar celular».
  if (d.regla != redes::firewall::EstadoRegla::Ausente || f.en_recuperacion) return;
  c.ventana->mensaje("Reparar la regla de firewall",
                     "Se abre «Probar celular» en el navegador: hacé la prueba y, si la regla falta, ahí aparece el "
                     "botón «Reparar».");
  c.ventana->abrir_url(url_local(f, "/probar-celular"));
}

}  // namespace

// Recovery outranks the network state, so its menu shows neither the address nor the network
// warning. Closing is independent: it adds a line and disables "Salir" in whichever menu applies.
// The result depends on the photo alone.
std::vector<ItemMenu> armar_menu(const FotoBandeja& f) {
  const bool rec = f.en_recuperacion;
  std::vector<ItemMenu> m;
  m.push_back(linea(linea_de_estado(f)));
  if (f.cerrando) m.push_back(linea("Esperando que termine una copia de seguridad"));
  if (rec) m.push_back(linea("La base necesita atención antes de seguir."));
  if (!rec && !f.red_ok) {
    m.push_back(linea("La dirección guardada es: " + f.host_qr));
    m.push_back(linea("La PC ahora usa:          " +
                      (f.ip_local && !f.ip_local->empty() ? *f.ip_local : std::string("(sin red)"))));
    m.push_back(linea("Los QR impresos pueden no funcionar."));
  }
  if (!rec && f.red_ok) {
    m.push_back(linea("Servidor"));
    m.push_back(linea(direccion_del_servidor(f)));
  }
  m.push_back(separador());
  if (rec) m.push_back(accion("Abrir Velmora (recuperación)", "abrir"));
  if (!rec && !f.red_ok) m.push_back(accion("Abrir configuración", "config"));
  if (!rec && f.red_ok) m.push_back(accion("Mostrar QR", "qr"));
  if (!rec) {
    m.push_back(accion("Abrir Velmora", "abrir"));
    m.push_back(accion("Probar celular", "probar"));
  }
  m.push_back(accion("Ver diagnóstico", "diag"));
  m.push_back(accion("Abrir carpeta de registros", "registros"));
  m.push_back(separador());
  if (f.cerrando) {
    // The word stays although the line is disabled: al_pedir_salida looks for an enabled "salir",
    // so this one flag also stops repeated requests from the system.
    m.push_back(accion("Salir (se cierra al terminar la copia)", "salir", false));
  } else {
    m.push_back(accion("Salir", "salir"));
  }
  return m;
}

fs::path carpeta_de_registros(const std::optional<std::string>& ruta_log, const std::optional<fs::path>& casa_negocio,
                              const fs::path& ruta_base) {
  if (ruta_log) {
    const fs::path carpeta = fs::path(*ruta_log).parent_path();
    // With an error code, a folder that cannot be examined counts as missing instead of throwing.
    // A bare file name such as "pos.log" has an empty parent and also falls through.
    std::error_code ec;
    if (!carpeta.empty() && fs::is_directory(carpeta, ec)) return carpeta;
  }
  if (casa_negocio) return *casa_negocio;
  const fs::path carpeta = ruta_base.parent_path();
  return carpeta.empty() ? fs::path(".") : carpeta;
}

fs::path carpeta_de_registros(const main::EstadoServidor& estado) {
  return carpeta_de_registros(transversal::ruta_del_log(), estado.casa_negocio, estado.ruta_base);
}

// Without a ControlSalida the photo says it is not closing.
FotoBandeja tomar_foto(const ControlPrincipal& c) { return foto_de(*c.estado, c.salida && c.salida->cerrando()); }

void ejecutar_accion(ControlPrincipal& c, std::string_view palabra) {
  if (palabra == "abrir" || palabra == "qr" || palabra == "config" || palabra == "probar") {
    const FotoBandeja f = tomar_foto(c);
    // Just four words get here, so the last branch serves both "qr" and "config", which open the
    // same page.
    const std::string_view camino = palabra == "abrir"    ? "/"
                                    : palabra == "probar" ? "/probar-celular"
                                                          : "/admin#local/salon";
    c.ventana->abrir_url(url_local(f, camino));
  } else if (palabra == "diag") {
    mostrar_diagnostico(c);
  } else if (palabra == "registros") {
    if (c.carpeta_registros) c.ventana->abrir_ruta(c.carpeta_registros());
  } else if (palabra == "salir") {
    // This is a request, not the closing itself: ControlSalida holds it back while a copy is
    // running.
    if (c.salida) c.salida->pedir();
  }
}

// The choice is looked up in the list built before the menu opened, so a state change while it is
// open cannot shift the identifiers. The action then works from a new photo.
void ControlPrincipal::al_hacer_clic(const std::shared_ptr<windows::EstadoIcono>& icono) {
  const auto items = armar_menu(tomar_foto(*this));
  std::vector<n::ItemMenu> menu;
  std::vector<std::pair<std::uint32_t, std::string>> acciones;
  for (std::size_t p = 0; p < items.size(); ++p) {
    const auto id = static_cast<std::uint32_t>(kPrimerComando + p);
    const auto& it = items[p];
    // The last flag means grayed, the reverse of habilitado, and is left false for separators.
    menu.push_back({id, it.etiqueta, it.separador, !it.separador && !it.habilitado});
    if (it.accion) acciones.emplace_back(id, *it.accion);
  }
  const v::Hwnd h = ventana->hwnd.load();
  const std::uint32_t elegido = n::actual().mostrar_menu(h, menu);
  // The menu's owner must see a message once it closes, or a second click
  // may find the menu unable to open.
  v::postear(h, v::WM_NULL, 0, 0);
  for (const auto& [id, palabra] : acciones) {
    // Informational lines are not in acciones, so choosing one ends the click with no action and
    // no extra tick.
    if (id != elegido) continue;
    ejecutar_accion(*this, palabra);
    windows::tic_estado(icono, 1);
    return;
  }
}

void ControlPrincipal::tic(const std::shared_ptr<windows::EstadoIcono>& icono) {
  const FotoBandeja f = tomar_foto(*this);
  const auto ahora = reloj_avisos ? reloj_avisos() : std::chrono::steady_clock::now() - icono->inicio;
  // The announced state and the candidate live in icono between ticks. Both are stored back even
  // when no notice is due, or the time a new state has held would never add up.
  auto paso = avanzar_anuncio(icono->estado_anunciado, icono->estado_candidato, clave_de(f), ahora);
  icono->estado_anunciado = std::move(paso.anunciado);
  icono->estado_candidato = std::move(paso.candidato);
  const v::Hwnd h = ventana->hwnd.load();
  if (paso.avisar) {
    const auto a = aviso_de_estado(f);
    windows::mostrar_globo(h, a.titulo, a.texto, a.advertencia);
  }
  std::string tooltip = texto_tooltip(f);
  if (tooltip != icono->texto_tooltip) {
    auto d = windows::datos_icono(h);
    // NIF_TIP marks the tooltip as the one field to change, leaving the rest of the icon alone.
    d.banderas = n::NIF_TIP;
    windows::copiar_texto_fijo(tooltip, d.tooltip);
    n::actual().icono(n::Accion::Modificar, d);
    icono->texto_tooltip = std::move(tooltip);
  }
  // Comes last because it may close the window, which the notice and tooltip above still need.
  if (salida) salida->revisar();
}

void ControlPrincipal::al_pedir_salida(const std::shared_ptr<windows::EstadoIcono>& icono) {
  // As if "Salir" were chosen in a menu opened now: not while it is grayed.
  for (const auto& it : armar_menu(tomar_foto(*this))) {
    if (it.accion == "salir" && it.habilitado) {
      ejecutar_accion(*this, "salir");
      windows::tic_estado(icono, 1);
      return;
    }
  }
}

}  // namespace servidor::bandeja
