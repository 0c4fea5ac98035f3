#include "servidor/recuperacion/danada.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "acceso/instalacion.h"
#include "nucleo/cerrojos.h"
#include "nucleo/solo_lectura.h"
#include "servidor/main/archivo_de_acceso.h"
#include "servidor/main/base_arranque.h"
#include "servidor/main/estado.h"
#include "servidor/main/registro_de_escritura.h"
#include "transversal/log.h"

namespace servidor::recuperacion {
namespace {

using Reloj = std::chrono::steady_clock;

constexpr auto kEntreRevisiones = std::chrono::minutes(1);

std::mutex candado_revision;
std::optional<Reloj::time_point> ultima_sana;
// Checks that ran to their verdict, counted under candado_revision: a
// request that met the damage while one ran sees the count move, and takes
// that verdict instead of reading the whole data again.
std::atomic<std::uint64_t> revisiones_hechas{0};
std::function<void()> durante_para_pruebas;
std::function<void()> antes_del_veredicto;
// The protections (nucleo::protecciones_hechas) whose verdict is recorded:
// a request that finds more waits for the check that made them.
std::atomic<std::uint64_t> protecciones_juzgadas{0};
std::mutex candado_espera_para_pruebas;
std::function<void()> al_esperar_para_pruebas;

// Counts the check that runs in its scope, whichever way it ends, and the
// protections it made as judged: its verdict is recorded by then.
struct RevisionContada {
  ~RevisionContada() {
    protecciones_juzgadas.store(nucleo::protecciones_hechas(), std::memory_order_release);
    revisiones_hechas.fetch_add(1, std::memory_order_release);
  }
};
std::optional<Reloj::time_point> ultimo_acceso_sano;

bool hace_poco(const std::optional<Reloj::time_point>& revision, Reloj::time_point ahora) {
  return revision && ahora - *revision < kEntreRevisiones;
}

// acceso.db, small, checked on its own: a sound check of the business
// databases does not hold it back, for every close of a connection to it
// could fold a damaged log into it until it is protected.
std::optional<main::ProblemaArranque> problema_de_acceso(const main::EstadoServidor& estado, Reloj::time_point ahora) {
  if (hace_poco(ultimo_acceso_sano, ahora)) return std::nullopt;
  auto problema = main::problema_de_acceso_danado(acceso::instalacion::ruta_acceso_db(estado.carpeta_acceso),
                                                  main::carpeta_de_copias(estado.ruta_base.string()));
  if (!problema) ultimo_acceso_sano = ahora;
  return problema;
}

// Nothing was learnt of a file whose check could not run: no recovery, and
// no sound verdict to keep, so the next request that meets the damage
// checks again. Said in the log as what it is.
std::nullopt_t sin_veredicto(const respaldo::ArchivoTomado& tomado) {
  transversal::log_advertencia(
      "__main__", "Un pedido se encontró con datos dañados, pero la revisión entera de " +
                      tomado.archivo.filename().string() + " no pudo hacerse: SQLite contestó «" + tomado.sqlite +
                      "» (puede ser que otro programa lo tenga abierto). No se tomó como daño y el POS sigue "
                      "atendiendo; el próximo pedido que se encuentre con el daño la vuelve a intentar. Base: " +
                      tomado.archivo.string());
  return std::nullopt;
}

// What the log says of a log cut short: what it holds of what its index
// names, that the rest is lost, where it was kept and what a new start opens.
std::string sobre_el_corte(const main::RegistroDanado& registro) {
  const std::string base = registro.base.filename().string();
  std::string texto = " El archivo está sano: lo dañado es sólo su registro de escritura, que quedó cortado (" + base +
                      "-wal tiene " + std::to_string(registro.cortado->marcos) + " de los " +
                      std::to_string(registro.cortado->nombrados) + " marcos que nombra su índice, " + base +
                      "-shm), y los cambios que ya no tiene se perdieron.";
  if (registro.aparte) texto += " El registro cortado quedó guardado aparte en " + registro.aparte->string() + ".";
  return texto + " Al volver a abrir Velmora se abren los datos sanos, con los cambios que el registro todavía tiene.";
}

}  // namespace

bool revisar_base_danada(const main::EstadoServidor& estado) {
  if (estado.en_recuperacion()) return true;
  const std::uint64_t vistas = revisiones_hechas.load(std::memory_order_acquire);
  // Waited for, not tried: a request that met the damage while another one
  // is being judged answers as that verdict leads, as the gate does after it.
  std::unique_lock una_a_la_vez(candado_revision);
  if (revisiones_hechas.load(std::memory_order_relaxed) != vistas) return estado.en_recuperacion();
  const auto ahora = Reloj::now();
  const bool sanas = hace_poco(ultima_sana, ahora);
  if (sanas && hace_poco(ultimo_acceso_sano, ahora)) return false;
  const RevisionContada contada;
  // Shared, so that no restore replaces the files while they are judged,
  // nor records its own unfinished state between the judgement and this one.
  nucleo::CerrojoDeDatos::Lectura datos(nucleo::cerrojo_de_datos());
  if (estado.en_recuperacion()) return true;
  if (durante_para_pruebas) durante_para_pruebas();
  auto problema = sanas ? std::nullopt : main::problema_de_base_danada(estado.ruta_base, /*al_arrancar=*/false);
  if (problema && problema->tomado) problema = sin_veredicto(*problema->tomado);
  else if (!problema && !sanas) ultima_sana = ahora;
  if (!problema) problema = problema_de_acceso(estado, ahora);
  if (problema && problema->tomado) problema = sin_veredicto(*problema->tomado);
  if (antes_del_veredicto) antes_del_veredicto();
  if (!problema) return false;
  std::string texto = "El POS dejó de atender: " + problema->texto;
  if (problema->danado == main::ArchivoDanado::Acceso)
    texto += problema->solo_del_registro
                 ? " Las ventas, los productos y el stock están sanos, y también este archivo: lo dañado es sólo su "
                   "registro de escritura, y al volver a abrir Velmora se abre el archivo sano."
                 : " Las ventas, los productos y el stock están sanos. Al volver a abrir Velmora, el archivo dañado se "
                   "guarda aparte y se hace uno nuevo: hay que vincular de nuevo los celulares y configurar otra vez "
                   "la recuperación del acceso.";
  else if (problema->solo_del_registro)
    texto += problema->registro && problema->registro->cortado
                 ? sobre_el_corte(*problema->registro)
                 : " El archivo está sano: lo dañado es sólo su registro de escritura, y al volver a abrir Velmora se "
                   "abren los datos sanos.";
  transversal::log_error("__main__", texto);
  estado.fijar_problema(std::move(problema));
  return true;
}

void esperar_veredicto_de_lo_protegido() {
  if (nucleo::protecciones_hechas() == protecciones_juzgadas.load(std::memory_order_acquire)) return;
  {
    std::lock_guard l(candado_espera_para_pruebas);
    if (al_esperar_para_pruebas) al_esperar_para_pruebas();
  }
  // The check that protects a file holds the lock until its verdict is
  // recorded; a protection made elsewhere (at start, a restore that failed)
  // has its verdict already.
  std::lock_guard espera(candado_revision);
  protecciones_juzgadas.store(nucleo::protecciones_hechas(), std::memory_order_release);
}

bool en_recuperacion_tras_la_revision(const main::EstadoServidor& estado) {
  if (estado.en_recuperacion()) return true;
  { std::lock_guard espera(candado_revision); }
  return estado.en_recuperacion();
}

void olvidar_revision_para_pruebas() {
  std::lock_guard l(candado_revision);
  ultima_sana.reset();
  ultimo_acceso_sano.reset();
}

void durante_la_revision_para_pruebas(std::function<void()> durante) {
  std::lock_guard l(candado_revision);
  durante_para_pruebas = std::move(durante);
}

void antes_del_veredicto_para_pruebas(std::function<void()> antes) {
  std::lock_guard l(candado_revision);
  antes_del_veredicto = std::move(antes);
}

void al_esperar_el_veredicto_para_pruebas(std::function<void()> al_esperar) {
  std::lock_guard l(candado_espera_para_pruebas);
  al_esperar_para_pruebas = std::move(al_esperar);
}

}  // namespace servidor::recuperacion
