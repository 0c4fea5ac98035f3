#include "servidor/recuperacion/danada.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

#include "nucleo/cerrojos.h"
#include "servidor/main/base_arranque.h"
#include "servidor/main/estado.h"
#include "transversal/log.h"

namespace servidor::recuperacion {
namespace {

using Reloj = std::chrono::steady_clock;

constexpr auto kEntreRevisiones = std::chrono::minutes(1);

std::mutex candado_revision;
std::optional<Reloj::time_point> ultima_sana;

}  // namespace

bool revisar_base_danada(const main::EstadoServidor& estado) {
  if (estado.en_recuperacion()) return true;
  std::unique_lock una_a_la_vez(candado_revision, std::try_to_lock);
  if (!una_a_la_vez.owns_lock()) return false;
  const auto ahora = Reloj::now();
  if (ultima_sana && ahora - *ultima_sana < kEntreRevisiones) return false;
  // Shared, so that no restore replaces the files while they are judged,
  // nor records its own unfinished state between the judgement and this one.
  nucleo::CerrojoDeDatos::Lectura datos(nucleo::cerrojo_de_datos());
  if (estado.en_recuperacion()) return true;
  auto problema = main::problema_de_base_danada(estado.ruta_base, /*al_arrancar=*/false);
  if (!problema) {
    ultima_sana = ahora;
    return false;
  }
  // Nothing was learnt of the file: no recovery, and no sound verdict to
  // keep, so the next request that meets the damage checks again.
  if (const auto& sin_revisar = problema->sin_revisar) {
    transversal::log_advertencia(
        "__main__", "Un pedido se encontró con datos dañados, pero la revisión entera de " +
                        sin_revisar->archivo.filename().string() + " no pudo hacerse: SQLite contestó «" +
                        sin_revisar->sqlite +
                        "» (puede ser que otro programa lo tenga abierto). No se tomó como daño y el POS sigue "
                        "atendiendo; el próximo pedido que se encuentre con el daño la vuelve a intentar. Base: " +
                        sin_revisar->archivo.string());
    return false;
  }
  std::string texto = "El POS dejó de atender: " + problema->texto;
  if (problema->danado == main::ArchivoDanado::Registro)
    texto += " El archivo está sano: lo dañado es sólo su registro de escritura, y al volver a abrir Velmora se abren "
             "los datos sanos.";
  transversal::log_error("__main__", texto);
  estado.fijar_problema(std::move(problema));
  return true;
}

void olvidar_revision_para_pruebas() {
  std::lock_guard l(candado_revision);
  ultima_sana.reset();
}

}  // namespace servidor::recuperacion
