#include "servidor/recuperacion/danada.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

#include "acceso/instalacion.h"
#include "nucleo/cerrojos.h"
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

}  // namespace

bool revisar_base_danada(const main::EstadoServidor& estado) {
  if (estado.en_recuperacion()) return true;
  std::unique_lock una_a_la_vez(candado_revision, std::try_to_lock);
  if (!una_a_la_vez.owns_lock()) return false;
  const auto ahora = Reloj::now();
  const bool sanas = hace_poco(ultima_sana, ahora);
  if (sanas && hace_poco(ultimo_acceso_sano, ahora)) return false;
  // Shared, so that no restore replaces the files while they are judged,
  // nor records its own unfinished state between the judgement and this one.
  nucleo::CerrojoDeDatos::Lectura datos(nucleo::cerrojo_de_datos());
  if (estado.en_recuperacion()) return true;
  auto problema = sanas ? std::nullopt : main::problema_de_base_danada(estado.ruta_base, /*al_arrancar=*/false);
  if (!problema && !sanas) ultima_sana = ahora;
  if (!problema) problema = problema_de_acceso(estado, ahora);
  if (!problema) return false;
  std::string texto = "El POS dejó de atender: " + problema->texto;
  if (problema->danado == main::ArchivoDanado::Registro)
    texto += " El archivo está sano: lo dañado es sólo su registro de escritura, y al volver a abrir Velmora se abren "
             "los datos sanos.";
  if (problema->danado == main::ArchivoDanado::Acceso)
    texto += problema->registro
                 ? " Las ventas, los productos y el stock están sanos, y también este archivo: lo dañado es sólo su "
                   "registro de escritura, y al volver a abrir Velmora se abre el archivo sano."
                 : " Las ventas, los productos y el stock están sanos. Al volver a abrir Velmora, el archivo dañado se "
                   "guarda aparte y se hace uno nuevo: hay que vincular de nuevo los celulares y configurar otra vez "
                   "la recuperación del acceso.";
  transversal::log_error("__main__", texto);
  estado.fijar_problema(std::move(problema));
  return true;
}

void olvidar_revision_para_pruebas() {
  std::lock_guard l(candado_revision);
  ultima_sana.reset();
  ultimo_acceso_sano.reset();
}

}  // namespace servidor::recuperacion
