/*
 * Runs a notification-area icon on the calling thread and answers the messages of its hidden
 * window. correr_icono builds the shared state, puts it in the thread's slot and pumps messages;
 * procedimiento_ventana takes the state back from that slot and hands it to atender, and timer
 * messages go on to tic_estado. Destroying the window is what ends the loop, because WM_DESTROY
 * removes the icon and posts the quit message. mostrar_aviso runs the same loop on a second thread
 * without a control, and cerrar_aviso then settles that thread.
 */
#include "servidor/bandeja/windows/icono.h"

#include <pthread.h>
#include <unistd.h>

#include <exception>

#include "plataforma/escritorio.h"
#include "puro/pytexto.h"
#include "servidor/entorno.h"
#include "transversal/log.h"

namespace servidor::bandeja::windows {
namespace {

namespace v = plataforma::ventanas;
namespace n = plataforma::notificacion;

// One slot per thread, so the main icon and a notice icon can run at the same time in one process
// without seeing each other's state.
thread_local std::shared_ptr<EstadoIcono> ranura;
// Atomic because icons may start on different threads at once; the number keeps their class names
// apart inside one process.
std::atomic<std::uint64_t> clases_creadas{0};

bool agregar_icono(const EstadoIcono& e, v::Hwnd h) {
  auto d = datos_icono(h);
  d.banderas = n::NIF_MESSAGE | n::NIF_ICON | n::NIF_TIP;
  d.icono = e.icono;
  copiar_texto_fijo(e.texto_tooltip, d.tooltip);
  return n::actual().icono(n::Accion::Agregar, d);
}

std::uintptr_t cargar_imagen() {
  auto& area = n::actual();
  auto programa = plataforma::escritorio::ruta_del_programa();
  if (!programa.empty() && programa.has_parent_path()) {
    auto archivo = programa.parent_path() / "velmora.ico";
    std::error_code ec;
    if (std::filesystem::is_regular_file(archivo, ec)) {
      if (auto i = area.cargar_icono(archivo, area.lado_icono_chico())) return i;
    }
  }
  return area.icono_estandar();
}

std::intptr_t atender(const std::shared_ptr<EstadoIcono>& e, v::Hwnd h, std::uint32_t msg, std::uintptr_t w,
                      std::intptr_t l) {
  if (msg == kMensajeIcono) {
    // The low 16 bits of l carry the mouse message; a click counts when the button is released,
    // and other mouse messages are dropped.
    auto boton = static_cast<std::uint32_t>(l & 0xFFFF);
    if ((boton == v::WM_LBUTTONUP || boton == v::WM_RBUTTONUP) && e->control) e->control->al_hacer_clic(e);
    return 0;
  }
  if (msg == kMensajeSalir) {
    if (e->control) e->control->al_pedir_salida(e);
    return 0;
  }
  // 0 must be kept out: WM_NULL has that number and would otherwise add the icon again if the
  // registration gave 0.
  if (e->mensaje_taskbar != 0 && msg == e->mensaje_taskbar) {
    // Explorer restarted: the new notification area knows no icon yet.
    agregar_icono(*e, h);
    return 0;
  }
  switch (msg) {
    case v::WM_DESTROY: {
      // Borrar goes first, while h still names a window; the quit message then ends the loop in
      // correr_icono.
      n::actual().icono(n::Accion::Borrar, datos_icono(h));
      v::postear_salida(0);
      return 0;
    }
    // Answering 0 asks Windows to hold the logoff or shutdown, and 1 agrees to it. The agreeing
    // path also withdraws a reason left by an earlier refusal.
    case v::WM_QUERYENDSESSION: {
      if (auto razon = bloqueo_fin_de_sesion()) {
        transversal::log_info(
            "root", "Windows va a cerrar la sesión o apagar con un respaldo en curso: se le pide que espere.");
        n::actual().bloquear_fin_de_sesion(h, *razon);
        return 0;
      }
      n::actual().desbloquear_fin_de_sesion(h);
      return 1;
    }
    case v::WM_TIMER:
      tic_estado(e, w);
      return 0;
    default:
      return v::por_defecto(h, msg, w, l);
  }
}

}  // namespace

void guardar_bandeja_en_hilo(std::shared_ptr<EstadoIcono> estado) { ranura = std::move(estado); }

std::shared_ptr<EstadoIcono> bandeja_del_hilo() { return ranura; }

void copiar_texto_fijo(std::string_view texto, char16_t* campo, std::size_t tamano) {
  if (tamano == 0) return;
  std::size_t k = 0;
  auto poner = [&](char16_t u) {
    if (k + 1 < tamano) campo[k++] = u;
  };
  for (std::size_t i = 0; i < texto.size() && k + 1 < tamano;) {
    auto c = puro::pytexto::decodificar(texto, i);
    i += c.largo;
    // Code points from 0x10000 need two units: U+1F600 leaves 0xF600, whose upper bits give 0xD83D
    // and whose lower ten bits give 0xDE00.
    if (c.punto >= 0x10000) {
      poner(static_cast<char16_t>(0xD800 + ((c.punto - 0x10000) >> 10)));
      poner(static_cast<char16_t>(0xDC00 + ((c.punto - 0x10000) & 0x3FF)));
    } else {
      poner(static_cast<char16_t>(c.punto));
    }
  }
  campo[k] = 0;
}

// The pair of window and identifier names the icon to the system, so adding, modifying and
// deleting must all start from this record.
n::DatosIcono datos_icono(v::Hwnd h) {
  n::DatosIcono d;
  d.ventana = h;
  d.id = kIdIcono;
  d.mensaje_callback = kMensajeIcono;
  return d;
}

bool mostrar_globo(v::Hwnd h, std::string_view titulo, std::string_view texto, bool advertencia) {
  auto d = datos_icono(h);
  d.banderas = n::NIF_INFO;
  copiar_texto_fijo(titulo, d.titulo_info);
  copiar_texto_fijo(texto, d.info);
  d.banderas_info = advertencia ? n::NIIF_WARNING : n::NIIF_INFO;
  return n::actual().icono(n::Accion::Modificar, d);
}

puro::ResultadoNada<std::string> correr_icono(const std::shared_ptr<VentanaBandeja>& ventana,
                                              std::shared_ptr<ControlBandeja> control,
                                              std::optional<std::uint32_t> cierre_segundos,
                                              std::optional<std::string> aviso_pendiente) {
  auto& area = n::actual();
  if (!area.fijar_identidad("Corvant.Velmora")) {
    transversal::log_advertencia("root", "Windows no aceptó la identidad Corvant.Velmora para los avisos");
  }
  std::string clase = "Velmora.Bandeja." + std::to_string(::getpid()) + "." + std::to_string(clases_creadas++);
  auto estado = std::make_shared<EstadoIcono>();
  estado->ventana = ventana;
  estado->control = std::move(control);
  estado->aviso_pendiente = std::move(aviso_pendiente);
  estado->mensaje_taskbar = v::registrar_mensaje("TaskbarCreated");
  // Must precede crear_ventana, since creating a window already sends messages to the procedure;
  // without the slot they would get the default handling.
  guardar_bandeja_en_hilo(estado);

  if (!v::registrar_clase(clase, procedimiento_ventana)) {
    guardar_bandeja_en_hilo(nullptr);
    return puro::falla("RegisterClassExW: " + v::ultimo_error());
  }
  v::Hwnd h = v::crear_ventana(clase, "Velmora");
  if (h == 0) {
    guardar_bandeja_en_hilo(nullptr);
    return puro::falla("CreateWindowExW: " + v::ultimo_error());
  }
  ventana->hwnd.store(h);

  estado->icono = cargar_imagen();
  bool agregado = agregar_icono(*estado, h);
  if (estado->control) {
    transversal::log_info("root", agregado ? "Ícono de Velmora al lado del reloj: agregado"
                                           : "Ícono de Velmora al lado del reloj: NO se pudo agregar (¿sin escritorio?)");
  }
  // The direct call spares the first check the 5 s wait. If it destroys the window, the quit
  // message is already posted and the loop below ends by itself.
  tic_estado(estado, 1);
  v::fijar_temporizador(h, 1, 5000);
  if (cierre_segundos) v::fijar_temporizador(h, 2, *cierre_segundos * 1000);
  if (estado->aviso_pendiente) v::fijar_temporizador(h, 3, 300);

  v::Mensaje m;
  while (v::obtener_mensaje(m) > 0) v::despachar(m);

  ventana->hwnd.store(0);
  guardar_bandeja_en_hilo(nullptr);
  return {};
}

std::intptr_t procedimiento_ventana(v::Hwnd h, std::uint32_t msg, std::uintptr_t w, std::intptr_t l) {
  // A shared copy: menus and boxes run loops that enter this procedure again.
  auto estado = bandeja_del_hilo();
  if (!estado) return v::por_defecto(h, msg, w, l);
  // An exception must not cross into the system code that called this procedure; the message gets
  // the default handling and the loop goes on.
  try {
    return atender(estado, h, msg, w, l);
  } catch (...) {
    transversal::log_error("root", "Falló el manejo de un mensaje del ícono de Velmora");
    return v::por_defecto(h, msg, w, l);
  }
}

void tic_estado(const std::shared_ptr<EstadoIcono>& e, std::uintptr_t id) {
  v::Hwnd h = e->ventana->hwnd.load();
  if (id == 3) {
    // Timers repeat until killed. The exchange also empties the notice, so a second timer 3
    // message already queued shows nothing.
    v::matar_temporizador(h, 3);
    auto pendiente = std::exchange(e->aviso_pendiente, std::nullopt);
    if (pendiente) mostrar_globo(h, "Velmora", *pendiente, false);
    return;
  }
  if (id == 2) {
    v::destruir_ventana(h);
    return;
  }
  // vivo is null for a notice icon, which has no server to watch.
  if (e->ventana->vivo && !e->ventana->vivo->load()) {
    transversal::log_error("root", "El servidor de Velmora dejó de atender: se cierra el ícono.");
    auto ruta = transversal::ruta_del_log();
    e->ventana->mensaje("Velmora", "Velmora dejó de atender. El detalle quedó en:\n" + ruta.value_or("(sin dato)"));
    v::destruir_ventana(h);
    return;
  }
  if (e->control) e->control->tic(e);
}

void hilo_aviso(std::shared_ptr<VentanaBandeja> ventana, std::string texto, std::uint32_t segundos) {
  ::pthread_setname_np(::pthread_self(), "aviso");
  auto r = correr_icono(ventana, nullptr, segundos, texto);
  if (!r.ok()) transversal::log_advertencia("root", "No se pudo mostrar el aviso «" + texto + "»");
}

std::optional<AvisoBandeja> mostrar_aviso(std::string_view texto, std::uint32_t segundos) {
  if (interruptor_activo("POS_SIN_BANDEJA")) return std::nullopt;
  AvisoBandeja a;
  a.ventana = std::make_shared<VentanaBandeja>(nullptr);
  a.terminado = std::make_shared<std::atomic<bool>>(false);
  try {
    // The thread holds its own copies of what it uses, since cerrar_aviso may let it outlive the
    // caller.
    a.hilo = std::thread([ventana = a.ventana, texto = std::string(texto), segundos, fin = a.terminado] {
      hilo_aviso(ventana, texto, segundos);
      fin->store(true);
    });
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return a;
}

void cerrar_aviso(AvisoBandeja aviso) {
  using namespace std::chrono_literals;
  for (int i = 0; i < 20; ++i) {
    // A thread that failed before creating its window never stores a handle, so the finished flag
    // ends the wait too.
    if (aviso.ventana->hwnd.load() != 0 || aviso.terminado->load()) break;
    std::this_thread::sleep_for(50ms);
  }
  aviso.ventana->cerrar();
  auto desde = std::chrono::steady_clock::now();
  // The cast drops fractions, so 2.9 s counts as 2 and the wait runs until 3 s have passed.
  while (!aviso.terminado->load() &&
         std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - desde).count() <= 2) {
    std::this_thread::sleep_for(20ms);
  }
  // A std::thread destroyed while joinable calls std::terminate, so both paths must either join or
  // detach it.
  if (aviso.terminado->load()) {
    aviso.hilo.join();
  } else {
    aviso.hilo.detach();
  }
}

}  // namespace servidor::bandeja::windows
