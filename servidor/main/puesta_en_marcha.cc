#include "servidor/main/puesta_en_marcha.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <variant>

#include "servidor/app/atender.h"
#include "acceso/kelpdb.h"
#include "caja/configuracion/copias.h"
#include "caja/precalculo/trabajo.h"
#include "plataforma/senales.h"
#include "servidor/bandeja/en_marcha.h"
#include "servidor/bandeja/ventana.h"
#include "servidor/datos/vaciado.h"
#include "servidor/http.h"
#include "servidor/lanzador/escritorio.h"
#include "servidor/lanzador/fatal.h"
#include "servidor/lanzador/sondas.h"
#include "servidor/main/archivo_de_acceso.h"
#include "servidor/main/base_arranque.h"
#include "servidor/main/costuras.h"
#include "servidor/main/escritura_de_bases.h"
#include "servidor/main/escucha.h"
#include "servidor/main/registro_de_escritura.h"
#include "servidor/main/salida.h"
#include "servidor/respaldo/restauracion.h"
#include "servidor/respaldo/restaurar.h"
#include "servidor/respaldo/temporal.h"
#include "transversal/log.h"
#include "transversal/pos_paths/casas.h"
#include "transversal/pos_paths/permisos.h"

namespace servidor::main {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoPudoAbrirse = "Velmora no pudo abrirse.";

// The names as a debug list: ["a", "b\"c"].
std::string lista_de_depuracion(const std::vector<std::string>& nombres) {
  std::string r = "[";
  for (std::size_t i = 0; i < nombres.size(); ++i) {
    if (i) r += ", ";
    r += '"';
    for (char c : nombres[i]) {
      if (c == '\\' || c == '"') r += '\\';
      r += c;
    }
    r += '"';
  }
  return r + "]";
}

// A file (a link to one counts) of at least one byte.
bool es_archivo_no_vacio(const std::string& ruta) {
  std::error_code ec;
  return fs::is_regular_file(ruta, ec) && fs::file_size(ruta, ec) > 0 && !ec;
}

// The start-up problem of what abrir_o_crear_base (or its first step) found.
std::optional<ProblemaArranque> problema_de_base(ResultadoBaseArranque r) {
  switch (r.tipo) {
    case ResultadoBaseArranque::Tipo::Existente:
    case ResultadoBaseArranque::Tipo::Creada:
      return std::nullopt;
    case ResultadoBaseArranque::Tipo::Recuperacion: {
      ProblemaArranque p{r.clase, r.mensaje, r.version, r.danada ? std::optional(ArchivoDanado::Pos) : std::nullopt};
      p.tomado = std::move(r.tomado);
      // The folder's one trouble the check meets: log files it could not
      // keep aside.
      if (p.clase == ClaseProblema::Casa) p.traba = TrabaDeCasa::Aparte;
      return p;
    }
    case ResultadoBaseArranque::Tipo::Error:
      break;
  }
  return ProblemaArranque{ClaseProblema::Base, mostrar_error_base_arranque(*r.error), std::nullopt};
}

std::optional<ProblemaArranque> problema_del_arranque(ConfigArranque& c, const costuras::ResultadoBorrado& borrado) {
  if (c.error_casa_negocio)
    return ProblemaArranque{ClaseProblema::Casa, "no se pudo preparar la casa del negocio: " + *c.error_casa_negocio,
                            std::nullopt};
  if (auto* fallido = std::get_if<datos::BorradoNoTerminado>(&borrado))
    return ProblemaArranque{ClaseProblema::Casa, fallido->mensaje, std::nullopt};

  const fs::path carpeta_acceso =
      c.casa_host ? fs::path(*c.casa_host) : carpeta_que_contiene(c.ruta_base).value_or(".");
  const fs::path ruta_acceso = costuras::ruta_acceso_db(carpeta_acceso);
  // Before anything opens them: SQLite would open a file that refuses
  // writes read-only without a word, and give the -shm it makes beside it
  // the file's mode.
  if (auto sin_escritura =
          problema_de_bases_sin_escritura({c.ruta_base, acceso::kelpdb::ruta_kelpdb(c.ruta_base), ruta_acceso}))
    return sin_escritura;
  // Before anything opens acceso.db (the restore's reconciliation, the
  // login limiter): a damage a request met while serving is met here, so
  // reopening never loops, and the damaged file goes aside rather than
  // keep the program from opening.
  auto acceso = revisar_acceso_al_arrancar(ruta_acceso, carpeta_de_copias(c.ruta_base));
  if (acceso.problema) return std::move(acceso.problema);
  // A log SQLite cannot open its file with (one of another format) stops
  // the finish of a restore left pending as it stops every open, forever:
  // kept aside first, by its bytes, as the start keeps it after the finish.
  // Not by its reading: the restore's own write, left in the log by a
  // reader or a cut before it was folded in, reads as the copy's database.
  if (respaldo::hay_restauracion_pendiente(c.ruta_base))
    if (auto sin_apartar = apartar_registros_de_negocio(c.ruta_base, nullptr, /*con_pos=*/true,
                                                        /*antes_de_reemplazar=*/true))
      return problema_de_base(std::move(*sin_apartar));
  auto restauracion = respaldo::terminar_restauracion_pendiente(c.ruta_base, ruta_acceso);
  if (!restauracion)
    return respaldo::problema_de_restauracion_inconclusa(restauracion.error().texto, restauracion.error());
  if (*restauracion) {
    escribir_linea(stderr, "ARRANQUE: se terminó de restaurar una copia que había quedado a medias.");
    for (const auto& nota : **restauracion) escribir_linea(stderr, "AVISO: " + nota);
  }
  return revisar_base_al_arrancar(c);
}

// The longest a summary run asked to stop is waited for at the end.
constexpr std::chrono::seconds kEsperaDelResumen{10};

// What copies cut short by the end of a process (kill -9, a power cut) left
// in the system's temporary folder: working folders and uploads that no
// running server uses (another installation's may). Before this process
// makes a copy of its own; the backup at start does the same with the
// partial archives of the backup folder.
void borrar_temporales_de_copias_cortadas() {
  std::error_code ec;
  const fs::path temporal = fs::temp_directory_path(ec);
  if (ec) return;
  std::vector<std::string> borrados;
  for (const std::string& nombre : respaldo::borrar_temporales_abandonados(temporal))
    borrados.push_back((temporal / nombre).string());
  if (!borrados.empty())
    transversal::log_info("root", "Se borró lo que dejaron copias cortadas a medias: " + lista_de_depuracion(borrados));
}

// The shutdown in order: the signal, the tasks' 10 s and the wait for a copy
// at work; from its first look with none at work no copy begins. A download
// whose client takes nothing is not worth the wait: cut after its silence,
// it no longer counts. A summary run cut short by the end of the process
// would meet what the end has already destroyed: asked to stop at its next
// day, it is waited for with the tasks (their 10 s at most).
void apagar_en_orden(const bandeja::SenalApagado& senal, const std::vector<ejecucion::ManijaTarea>& tareas,
                     std::optional<std::chrono::steady_clock::time_point> inicio_copia) {
  const auto terminadas = [&tareas] {
    for (const auto& t : tareas)
      if (!t.terminada()) return false;
    return !caja::precalculo::hay_corridas();
  };
  http::cortar_envios_trabados();
  caja::precalculo::pedir_que_paren();
  bandeja::apagar(senal, terminadas, caja::configuracion::hay_copia_al_apagar, inicio_copia,
                  bandeja::reloj_del_sistema());
  lanzador::mantener_despierta(false);
}

// Without the tray only the main server task is waited for (the HTTPS and
// staff tasks are not): 0 while `vivo` held, 1 when the main server failed.
// A request to end (`fin`) runs the shutdown in order and gives 0.
int esperar_sin_bandeja(const std::vector<ejecucion::ManijaTarea>& tareas, const std::atomic<bool>& vivo,
                        const bandeja::SenalApagado& senal, ejecucion::Aviso fin) {
  // The request wakes the wait at once; the task's end is seen at the next
  // poll. Shared with the callback, which may outlive this call.
  struct Espera {
    std::mutex m;
    std::condition_variable cambio;
    bool pedido = false;
  };
  auto espera = std::make_shared<Espera>();
  const auto suscripcion = fin.al_darse([espera] {
    std::lock_guard l(espera->m);
    espera->pedido = true;
    espera->cambio.notify_all();
  });
  const ejecucion::ManijaTarea& principal = tareas.front();
  bool pedido = false;
  {
    std::unique_lock l(espera->m);
    while (!espera->pedido && !principal.terminada()) espera->cambio.wait_for(l, bandeja::kPausaApagado);
    pedido = espera->pedido;
  }
  if (pedido) {
    apagar_en_orden(senal, tareas, std::nullopt);
    return 0;
  }
  caja::precalculo::pedir_que_paren();
  (void)caja::precalculo::esperar_corridas_hasta(std::chrono::steady_clock::now() + kEsperaDelResumen);
  lanzador::mantener_despierta(false);
  return vivo.load() ? 0 : 1;
}

// The tray beside the server until it ends, then the shutdown. A request to
// end is the tray's "Salir". A tray that cannot be made leaves the server
// serving as one started without it.
int esperar_con_bandeja(const std::shared_ptr<EstadoServidor>& estado, const std::shared_ptr<std::atomic<bool>>& vivo,
                        const bandeja::SenalApagado& senal, const std::vector<ejecucion::ManijaTarea>& tareas,
                        ejecucion::Aviso fin) {
  auto b = bandeja::iniciar_bandeja(estado, vivo);
  auto salir = fin.al_darse(bandeja::pedido_de_salida(b));
  if (bandeja::esperar_bandeja(b) == bandeja::TrasLaBandeja::SeguirSinBandeja) {
    salir = {};
    return esperar_sin_bandeja(tareas, *vivo, senal, fin);
  }
  apagar_en_orden(senal, tareas, bandeja::inicio_de_espera(b));
  return 0;
}

}  // namespace

std::optional<ProblemaArranque> revisar_base_al_arrancar(const ConfigArranque& config) {
  auto r = abrir_o_crear_base(config.ruta_base);
  if (r.tipo == ResultadoBaseArranque::Tipo::Creada) escribir_linea(stderr, aviso_base_creada(config.ruta_base));
  return problema_de_base(std::move(r));
}

int poner_en_marcha(Arranque& arranque, ejecucion::Runtime& runtime) {
  ConfigArranque& c = arranque.config;
  costuras::fijar_modo_instalado(arranque.con_icono);

  transversal::pos_paths::EntornoSistema entorno;
  transversal::pos_paths::PermisosWindows permisos;
  const auto avisos_casas = preparar_casas(c, entorno, permisos);
  anotar_traza_prueba("casa", c.ruta_base);

  const fs::path casa_negocio =
      c.casa_negocio ? fs::path(*c.casa_negocio) : carpeta_que_contiene(c.ruta_base).value_or(".");
  const auto borrado = costuras::terminar_borrado_interrumpido(casa_negocio);
  const auto ruta_log = transversal::registrar_log(c.ruta_base);
  if (auto* terminado = std::get_if<datos::BorradoTerminado>(&borrado))
    transversal::log_advertencia("datos",
                                 "Se terminó de eliminar los datos (se había cortado a medias). No se pudo borrar: " +
                                     lista_de_depuracion(terminado->no_borrados));
  for (const auto& aviso : avisos_casas) transversal::log_advertencia("pos_paths", aviso);

  // Recovery mode as the checks left it: what the state adds later (the
  // access folder) does not change the jobs below.
  const std::optional<ProblemaArranque> problema = problema_del_arranque(c, borrado);
  if (problema) transversal::log_error("__main__", "\nARRANQUE: " + problema->texto);

  auto estado = armar_estado(c, problema);
  if (!estado) lanzador::fallar("Velmora (kelp) no arranca: " + estado.error(), kNoPudoAbrirse, 2);
  const std::shared_ptr<EstadoServidor> e = *estado;
  // In the acceso.db a ready database gets, the notice of each damaged one
  // kept aside that none has stored yet: this start's, or an earlier one's
  // that a kill or a start in recovery kept from it.
  if (!e->en_recuperacion())
    anotar_avisos_de_acceso_apartado(carpeta_de_copias(c.ruta_base),
                                     [&e](const std::string& aviso) { return e->anotar_aviso(aviso, /*unico=*/true); });

  // From the first copy on, the end of the process waits for a copy at work:
  // on Linux SIGTERM, SIGINT and SIGHUP (the terminal it was started from
  // closed) stand for the tray's "Salir" and ask for the shutdown in order,
  // with the tray or without it.
  ejecucion::Aviso fin;
  plataforma::senales::PedidoDeFin senales([fin]() mutable { fin.dar(); });
  borrar_temporales_de_copias_cortadas();
  if (!(problema && problema->clase == ClaseProblema::Restauracion) && es_archivo_no_vacio(c.ruta_base)) {
    anotar_traza_prueba("respaldo_inicio", c.ruta_base);
    std::optional<fs::path> negocio;
    if (c.casa_negocio) negocio = *c.casa_negocio;
    costuras::encolar_backup_automatico(c.ruta_base, negocio, e->arnes_barrera, "inicio");
  }
  transversal::log_info("root", "Arrancando POS — base: " + c.ruta_base + " | log: " + ruta_log.value_or("None"));
  if (!problema) {
    anotar_traza_prueba("precalculo", c.ruta_base);
    costuras::encolar_precalculo(c.ruta_base, e->arnes_barrera);
    costuras::recuperar_cola_al_arrancar(c.ruta_base, e->arnes_barrera);
  }

  // The tray's exit check and the session-end block count the uploads apart.
  bandeja::fijar_lector_de_copias(app::contar_copias_y_subidas);
  const auto servicios = armar_servicios(app::manejador_de_pedidos(e, runtime.bloqueo()), runtime.bloqueo(), *e);
  bandeja::SenalApagado senal;
  ConfigEscucha escucha;
  boost::system::error_code ec;
  escucha.direccion = boost::asio::ip::make_address_v4(c.direccion_escucha, ec);
  if (ec) escucha.direccion = boost::asio::ip::address_v4::any();
  escucha.puerto = c.puerto;
  if (c.casa_host) escucha.casa_host = *c.casa_host;
  escucha.puerto_https = c.red.puerto_https;
  escucha.ruta_base = c.ruta_base;
  auto escuchas = abrir_escuchas(runtime, *e, servicios, senal, escucha);
  if (!escuchas)
    lanzador::fallar(escuchas.error().mensaje,
                     escuchas.error().en_uso ? lanzador::mensaje_puerto_ocupado(c.puerto) : std::string(kNoPudoAbrirse),
                     2);

  lanzador::abrir_navegador(c.puerto);
  lanzador::mantener_despierta(true);
  auto vivo = std::make_shared<std::atomic<bool>>(true);
  auto principal = ejecucion::lanzar(boost::asio::make_strand(runtime.contexto()),
                                     tarea_servidor(escuchas->principal, servicios.principal, senal, vivo));

  // The task list: main, then HTTPS and staff as they were started.
  std::vector<ejecucion::ManijaTarea> tareas{principal};
  tareas.insert(tareas.end(), escuchas->tareas.begin(), escuchas->tareas.end());
  if (arranque.con_icono) return esperar_con_bandeja(e, vivo, senal, tareas, fin);
  return esperar_sin_bandeja(tareas, *vivo, senal, fin);
}

}  // namespace servidor::main
