/*
 * Runs the print queue with one detached thread per device key. lanzar_trabajadores reads which
 * devices have work and starts the threads that are not running; each thread handles held jobs
 * first, then claims, renders and sends one job at a time, and ends when its device has nothing
 * left. A registry shared by the process holds the live workers, the pending wake-ups and one send
 * mutex per device. Its mutex makes the check for wake-ups and the end of a worker a single step,
 * so a job queued at that moment is not forgotten.
 */
#include "caja/cola/trabajadores.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <set>
#include <thread>

#include "caja/cola/trabajos.h"
#include "caja/db/impresion.h"
#include "caja/fondo.h"
#include "caja/py/filas.h"
#include "nucleo/cerrojos.h"
#include "plataforma/archivos.h"
#include "plataforma/hilos.h"
#include "transversal/impresora/escpos.h"
#include "transversal/impresora/textos.h"
#include "transversal/impresora/ticket.h"
#include "transversal/impresora_envio/descripcion.h"
#include "transversal/impresora_envio/envio.h"
#include "transversal/impresora_envio/red.h"
#include "transversal/log.h"

namespace caja::cola {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorSql;
namespace envio = transversal::impresora_envio;
namespace impresora = transversal::impresora;

namespace {

// Also the wait after a database error, so that neither a printer with held jobs nor a failing
// database is asked in a tight loop.
constexpr auto kPausaDeRetenidos = std::chrono::milliseconds(3000);
constexpr auto kPausaEntreEnvios = std::chrono::milliseconds(500);
constexpr int kEnviosPorReclamo = 3;
constexpr const char* kLog = "cola_impresion";

// Shared by the registry and the thread. The pointer also serves as the worker's identity: an
// entry belongs to a thread only if it holds that thread's own Hilo.
struct Hilo {
  std::atomic<bool> terminado{false};
};

// The mutex guards all the other members. por_revisar holds the devices woken since their worker
// last began a round. Entries of cerrojos are not removed, so a device key maps to the same mutex
// for the life of the process.
struct Registro {
  std::mutex m;
  std::condition_variable termino;
  std::map<std::string, std::shared_ptr<Hilo>> trabajadores;
  std::set<std::string> por_revisar;
  std::map<std::string, std::shared_ptr<std::mutex>> cerrojos;
  int vivos = 0;  // worker threads started and not yet ended
};

// Never destroyed: detached workers may outlive main.
Registro& registro() {
  static auto* r = new Registro();
  return *r;
}

// The worker's own entry, for its end check.
thread_local std::shared_ptr<Hilo> hilo_propio;

std::string texto(const ErrorNegocio& e) { return nucleo::mostrar_error_negocio(e); }

std::string texto_o_vacio(const ValorJson& d, std::string_view clave) {
  const ValorJson* v = impresora::obtener(d, clave);
  return v ? impresora::valor_a_texto(*v) : "";
}

enum class Retenidos { Ninguno, Liberados, Siguen };

// The held-jobs step: expire, look at the printer, release or hold.
Res<Retenidos> atender_retenidos(const std::string& dispositivo, const std::filesystem::path& ruta_bd) {
  const std::vector<FilaPy> retenidos = PROBAR(db::vencer_retenidos(ruta_bd, dispositivo));
  if (retenidos.empty()) return Retenidos::Ninguno;
  // The first held job speaks for the whole device: its destination gives the printer to ask, and
  // its motive is handed on when the jobs stay held.
  const FilaPy& primero = retenidos.front();
  const auto fila = PROBAR(db::leer_impresora_del_destino(ruta_bd, py::celda_a_str(py::fila_celda(primero, "destino"))));
  std::vector<std::string> problemas;
  if (fila && impresora_configurada(&*fila)) {
    const ValorJson d = descripcion_de_impresora(*fila);
    envio::EstadoImpresoraRed estado;
    {
      // Asking for the status takes the send lock too, so the query does not overlap a send to the
      // same printer. The lock ends with this block and is not held during the database work
      // below.
      const auto cerrojo = cerrojo_de_dispositivo(d);
      std::lock_guard envio_en_curso(*cerrojo);
      estado = envio::consultar_impresora_red(d);
    }
    // An empty summary alone is not enough, since a printer that did not answer has reported no
    // problem either. Jobs are released only when it answered and has nothing to report.
    if (!estado.resumen && estado.respondio) {
      const int64_t n = PROBAR(db::liberar_retenidos(ruta_bd, dispositivo));
      transversal::log_info(kLog, "IMPRESORA " + dispositivo + " volvió: sale lo retenido (" + std::to_string(n) + ")");
      return Retenidos::Liberados;
    }
    envio::ProblemasResumidos r = envio::resumir_problemas(estado.problemas);
    if (r.retenible && estado.respondio) problemas = std::move(r.lista);
  }
  // Reached also with an empty problem list: when the printer is no longer configured, did not
  // answer, or reported something that is not a reason to hold. The previous motive is passed
  // along for those cases.
  PROBAR(db::retener_pendientes(ruta_bd, dispositivo, problemas, py::celda_a_str(py::fila_celda(primero, "motivo"))));
  return Retenidos::Siguen;
}

// Sends with its retries, following a printer that moved; the outcome and
// the address note, or an internal failure.
struct Enviado {
  envio::ResultadoEnvio resultado;
  int64_t envios = 0;
  std::optional<std::string> nota;
  ValorJson descripcion;  // as read last
};

// Only a "fallo" without an answer is sent again; any other outcome returns at once. With a silent
// printer that has no MAC, sends 1 and 2 are each followed by a 500 ms pause and send 3 returns,
// so the pauses add up to one second. A database error while reloading leaves through PROBAR and
// loses the send's result.
Res<Enviado> enviar_con_reintentos(const std::filesystem::path& ruta_bd, const std::string& destino,
                                   ValorJson descripcion, const std::string& bytes) {
  Enviado e;
  e.descripcion = std::move(descripcion);
  // A reference into the result, so the caller receives the description last used, with the new
  // address if the printer moved.
  ValorJson& d = e.descripcion;
  for (;;) {
    {
      // The mutex is looked up on each round because a reload can change the address, and with it
      // the device key.
      const auto cerrojo = cerrojo_de_dispositivo(d);
      std::lock_guard envio_en_curso(*cerrojo);
      e.resultado = envio::enviar_trabajo(&d, bytes);
    }
    ++e.envios;
    if (e.resultado.estado != "fallo" || !e.resultado.sin_respuesta || e.envios >= kEnviosPorReclamo) return e;
    const ValorJson* mac = impresora::obtener(d, "mac");
    // The search by MAC runs once per claimed job, after the first silent send. It needs a MAC
    // stored from an earlier print; without one the loop just retries the same address.
    if (e.envios == 1 && es_impresora_de_red(d) && mac && impresora::es_verdadero(*mac)) {
      const std::string ip_vieja = texto_o_vacio(d, "ip");
      const std::string texto_mac = impresora::valor_a_texto(*mac);
      const uint16_t puerto = envio::puerto_de(&d);
      if (auto nueva = envio::buscar_impresoras_red(texto_mac, ip_vieja, puerto)) {
        // The stored address must change before the reload further down, or the reload would bring
        // back the old one. The old address and the MAC are kept as copies because d is replaced
        // there.
        const int64_t movidos = PROBAR(db::seguir_impresora_por_mac(ruta_bd, *nueva, ip_vieja, texto_mac, puerto));
        const ValorJson* nombre = impresora::nombre_de_impresora(&d);
        e.nota = "la impresora " +
                 (nombre && impresora::es_verdadero(*nombre) ? impresora::valor_a_texto(*nombre) : "de red") +
                 " cambió de " + ip_vieja + " a " + *nueva;
        transversal::log_advertencia(kLog, "IMPRESORA: " + *e.nota + " (misma MAC " + texto_mac + "; " +
                                               std::to_string(movidos) +
                                               " trabajo(s) pendiente(s) pasan a la IP nueva)");
        d = PROBAR(recargar_impresora(ruta_bd, destino, d));
        // Goes straight to the next send without the pause, now at the new address. The send that
        // failed still counts, so two remain of the three.
        continue;
      }
    }
    std::this_thread::sleep_for(kPausaEntreEnvios);
    d = PROBAR(recargar_impresora(ruta_bd, destino, d));
  }
}

// Renders, encodes and sends one claimed job; an error is an internal
// failure of the job.
Res<puro::Nada> imprimir(const FilaPy& trabajo, int64_t id, const std::filesystem::path& ruta_bd) {
  const std::string destino = py::celda_a_str(py::fila_celda(trabajo, "destino"));
  const auto fila = PROBAR(db::leer_impresora_del_destino(ruta_bd, destino));
  // The printer can lose its configuration between queueing and printing. The job ends as "fallo"
  // with 0 sends, which leaves it open to a reprint.
  if (!fila || !impresora_configurada(&*fila)) {
    registrar_resultado(ruta_bd, id, "fallo", "impresora no configurada", 0);
    return puro::Nada{};
  }
  const ValorJson d = descripcion_de_impresora(*fila);
  const auto lineas = PROBAR(renderizar_trabajo(trabajo, d));
  // Rendering and encoding happen once, before the first send. A retry sends the same bytes, even
  // if the printer's row changed in the meantime.
  const std::string bytes = impresora::codificar_escpos(lineas, &d);
  const Enviado e = PROBAR(enviar_con_reintentos(ruta_bd, destino, d, bytes));
  const envio::ResultadoEnvio& r = e.resultado;
  const ValorJson* mac = impresora::obtener(e.descripcion, "mac");
  // A successful print is the moment to learn the MAC, since the printer has just been reached at
  // this address. The result is dropped on purpose: not learning it does not alter the job's
  // outcome.
  if (r.estado == "impresa" && !(mac && impresora::es_verdadero(*mac)) && es_impresora_de_red(e.descripcion))
    (void)aprender_mac(ruta_bd, e.descripcion);
  const std::string tipo(py::fila_texto_opcional(trabajo, "tipo").value_or(""));
  // A test page is not held. Its failure is stored at once, with the motive that imprimir_prueba
  // shows as its message.
  if (r.estado == "fallo" && r.retenible && tipo != "prueba") {
    registrar_resultado(ruta_bd, id, "retenido", motivo_de_retencion(tipo, r.problemas), e.envios);
  } else {
    registrar_resultado(ruta_bd, id, r.estado, e.nota ? r.motivo + " (" + *e.nota + ")" : r.motivo, e.envios);
  }
  return puro::Nada{};
}

// An internal error can come after bytes were already sent, for instance while reloading the
// printer between two tries. The job is therefore stored as "desconocido" and not as "fallo".
void procesar(const FilaPy& trabajo, const std::filesystem::path& ruta_bd) {
  const int64_t id = py::fila_entero(trabajo, "id");
  if (auto r = imprimir(trabajo, id, ruta_bd); !r) {
    const std::string t = texto(r.error());
    transversal::log_error(kLog, "trabajo de impresión " + std::to_string(id) + ": " + t);
    registrar_resultado(ruta_bd, id, "desconocido", "error inesperado al imprimir: " + t, 0);
  }
}

// Ends the worker's registration; false when a wake-up came first.
bool terminar_si_nadie_avisa(const std::string& dispositivo) {
  Registro& r = registro();
  std::lock_guard l(r.m);
  // This check and the removal below happen under the same lock that lanzar_trabajadores holds
  // while it marks a device and looks for its worker. A wake-up thus comes either before, and is
  // seen here, or after, and finds no entry and starts a new thread.
  if (r.por_revisar.count(dispositivo)) return false;
  auto it = r.trabajadores.find(dispositivo);
  if (it != r.trabajadores.end() && it->second == hilo_propio) r.trabajadores.erase(it);
  return true;
}

}  // namespace

void lanzar_trabajadores(const std::filesystem::path& ruta_bd, const Carpeta& carpeta) {
  auto filas = db::dispositivos_con_trabajo(ruta_bd);
  if (!filas) {
    transversal::log_error(kLog, "no se pudo leer la cola de impresión: " + texto(filas.error()));
    return;
  }
  Registro& r = registro();
  std::lock_guard l(r.m);
  for (const FilaPy& f : *filas) {
    const ValorSql& celda = f.entradas.empty() ? py::fila_celda(f, "dispositivo") : f.entradas.front().second;
    // A job without a device names no printer: no worker could ever claim it.
    if (celda.tipo() == ValorSql::Tipo::Null) continue;
    const std::string clave = py::celda_a_str(celda);
    // The mark is set before looking for a live worker. A worker that is already running is not
    // replaced; it finds the mark when it tries to end and makes another round.
    r.por_revisar.insert(clave);
    // An entry can outlive its thread when the worker ended by an exception, as only
    // terminar_si_nadie_avisa removes entries. The terminado flag tells such an entry apart, and
    // it is overwritten.
    if (auto it = r.trabajadores.find(clave); it != r.trabajadores.end() && !it->second->terminado) continue;
    const std::optional<std::string> marca = fondo::escribir_marca_de_trabajo(carpeta, "cola_impresion._trabajador");
    auto hilo = std::make_shared<Hilo>();
    auto error = plataforma::hilos::lanzar_desprendido(
        [clave, ruta_bd, carpeta, marca, hilo] {
          hilo_propio = hilo;
          // An escaping failure ends this worker only; a job it was
          // sending stays enviando until the next start settles it. The
          // system keeps 15 bytes of a thread's name: the log names it whole.
          try {
            trabajador(clave, ruta_bd, carpeta);
          } catch (const std::exception& e) {
            transversal::log_error(kLog, "el trabajador impresion:" + clave + " terminó por una falla inesperada: " +
                                             e.what());
          } catch (...) {
            transversal::log_error(kLog, "el trabajador impresion:" + clave + " terminó por una falla inesperada");
          }
          // The marker file is deleted before the worker stops counting as alive, so when
          // esperar_trabajadores returns true the deletions have already been tried.
          if (marca) (void)plataforma::archivos::actual().borrar(*marca);
          hilo_propio.reset();
          Registro& reg = registro();
          {
            std::lock_guard fin(reg.m);
            hilo->terminado = true;
            --reg.vivos;
          }
          reg.termino.notify_all();
        },
        "impresion:" + clave);
    if (error) {
      if (marca) (void)plataforma::archivos::actual().borrar(*marca);
      transversal::log_error(kLog, "no se pudo lanzar el trabajador: " + *error);
      continue;
    }
    r.trabajadores[clave] = std::move(hilo);
    // The new thread may already be running, but its first step and its end both need the mutex
    // held here. The count therefore goes up before it can come down, and the entry exists before
    // the worker looks for it.
    ++r.vivos;
  }
}

void trabajador(const std::string& dispositivo, const std::filesystem::path& ruta_bd, const Carpeta& carpeta) {
  Registro& reg = registro();
  for (;;) {
    {
      std::lock_guard l(reg.m);
      // The mark is cleared before the queue is read. A job queued after this point sets it again
      // and forces another round; clearing it after the read would lose that wake-up.
      reg.por_revisar.erase(dispositivo);
    }
    bool pausa = false;
    {
      // The data lock is held for reading while the database or the printer is in use and let go
      // before each pause, so whoever needs the data exclusively does not have to wait out the
      // three seconds as well.
      nucleo::CerrojoDeDatos::Lectura datos(nucleo::cerrojo_de_datos());
      // Half-restored files are not touched until the next start.
      if (datos.datos_fuera_de_uso()) {
        (void)terminar_si_nadie_avisa(dispositivo);
        return;
      }
      auto retenidos = atender_retenidos(dispositivo, ruta_bd);
      if (!retenidos) {
        transversal::log_error(kLog, "no se pudo atender lo retenido de " + dispositivo + ": " + texto(retenidos.error()));
        pausa = true;
      } else if (*retenidos == Retenidos::Siguen) {
        pausa = true;
      }
    }
    if (pausa) {
      std::this_thread::sleep_for(kPausaDeRetenidos);
      continue;
    }
    {
      nucleo::CerrojoDeDatos::Lectura datos(nucleo::cerrojo_de_datos());
      auto trabajo = db::reclamar_trabajo(ruta_bd, dispositivo);
      if (trabajo && *trabajo) {
        procesar(**trabajo, ruta_bd);
        // One job per round: going back to the top looks at held jobs again before the next claim,
        // so a printer that begins to hold jobs stops the rest of its queue.
        continue;
      }
      if (!trabajo) {
        // A lasting database error must not spin: wait as for held jobs.
        transversal::log_error(kLog, "no se pudo reclamar el trabajo de impresión de " + dispositivo + ": " +
                                         texto(trabajo.error()));
        pausa = true;
      } else if (!terminar_si_nadie_avisa(dispositivo)) {
        continue;
      }
    }
    if (pausa) {
      std::this_thread::sleep_for(kPausaDeRetenidos);
      continue;
    }
    nucleo::CerrojoDeDatos::Lectura datos(nucleo::cerrojo_de_datos());
    // The entry is already gone, so this can start a successor for the same device. It also gives
    // a worker to jobs that moved to another key, as when a printer changed its address. New
    // threads are counted before this one ends, so the count does not touch zero in between.
    lanzar_trabajadores(ruta_bd, carpeta);
    return;
  }
}

// True once no worker is alive, at once if there was none; false when the limit passes first, with
// the workers still running. A worker pausing over held jobs counts as alive.
bool esperar_trabajadores(std::chrono::milliseconds limite) {
  Registro& r = registro();
  std::unique_lock l(r.m);
  return r.termino.wait_for(l, limite, [&] { return r.vivos == 0; });
}

// The registry's mutex is held only for the lookup. The caller locks the returned mutex
// afterwards, so a long send to one printer does not block the registry for the others.
std::shared_ptr<std::mutex> cerrojo_de_dispositivo(const ValorJson& descripcion) {
  const std::string clave = envio::clave_dispositivo(&descripcion);
  Registro& r = registro();
  std::lock_guard l(r.m);
  auto& c = r.cerrojos[clave];
  if (!c) c = std::make_shared<std::mutex>();
  return c;
}

Res<ValorJson> recargar_impresora(const std::filesystem::path& ruta_bd, std::string_view destino,
                                  const ValorJson& en_uso) {
  const auto fila = PROBAR(db::leer_impresora_del_destino(ruta_bd, destino));
  if (fila && !fila->entradas.empty()) return descripcion_de_impresora(*fila);
  // Without a row the description in use is returned, so a retry goes on with the last known
  // address when the destination was deleted midway. A database error is still passed on.
  return en_uso;
}

Res<std::vector<impresora::LineaTicket>> renderizar_trabajo(const FilaPy& trabajo, const ValorJson& descripcion) {
  impresora::TrabajoARenderizar t;
  t.tipo = py::celda_a_str(py::fila_celda(trabajo, "tipo"));
  t.datos = py::celda_a_str(py::fila_celda(trabajo, "datos"));
  t.id = celda_a_json(py::fila_celda(trabajo, "id"));
  t.numero = celda_a_json(py::fila_celda(trabajo, "numero"));
  t.reimpresion_de = celda_a_json(py::fila_celda(trabajo, "reimpresion_de"));
  auto lineas = impresora::renderizar_ticket(t, &descripcion);
  // A document that cannot be rendered becomes an internal error, which procesar stores as
  // "desconocido" with 0 sends.
  if (!lineas) return puro::falla(ErrorNegocio::Interno(lineas.error().mensaje));
  return std::move(lineas).valor();
}

void registrar_resultado(const std::filesystem::path& ruta_bd, int64_t id, std::string_view estado,
                         const std::string& motivo, int64_t intentos) {
  auto r = db::guardar_resultado_trabajo(ruta_bd, id, estado, motivo, intentos);
  if (!r) {
    transversal::log_error(kLog, "no se pudo guardar el estado del trabajo de impresión " + std::to_string(id) + ": " +
                                     texto(r.error()));
  } else if (*r == 0) {
    transversal::log_advertencia(kLog, "trabajo de impresión " + std::to_string(id) +
                                           ": ya no estaba enviando, queda como estaba (se iba a guardar " +
                                           std::string(estado) + ")");
  }
}

bool es_impresora_de_red(const ValorJson& descripcion) {
  const ValorJson* tipo = impresora::obtener(descripcion, "tipo");
  // A description without tipo counts as a network printer, while a tipo that is present but null
  // or not a text does not.
  if (!tipo) return true;
  const std::string* t = tipo->como_texto();
  return t && *t == "red";
}

std::optional<std::string> aprender_mac(const std::filesystem::path& ruta_bd, const ValorJson& descripcion) {
  const std::string ip = texto_o_vacio(descripcion, "ip");
  // A loopback address belongs to this machine and has no hardware address to learn, so the lookup
  // is skipped.
  if (ip.size() >= 4 && ip.starts_with("127.")) return std::nullopt;
  std::optional<std::string> mac = envio::mac_de_ip(ip);
  if (!mac) return std::nullopt;
  if (auto r = db::guardar_mac_impresora(ruta_bd, *mac, ip); !r) {
    transversal::log_error(kLog, "no se pudo guardar la MAC de la impresora " + ip + ": " + texto(r.error()));
    return std::nullopt;
  }
  return mac;
}

}  // namespace caja::cola
