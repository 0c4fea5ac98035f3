/*
 * Turns a database path into a lock name and, when another process already holds that lock, waits
 * to see how that process ends up. Both halves meet in the name: the wait retries tomar_candado
 * with the one it is given, so it must be the name the caller tried first. Each round checks the
 * deadline, then the health answer, then the lock, and sleeps only if none of them settled the
 * matter.
 */
#include "servidor/lanzador/instancia.h"

#include <openssl/sha.h>

#include <cstdio>
#include <optional>
#include <thread>

#include "acceso/azar.h"
#include "servidor/bandeja/windows/icono.h"
#include "servidor/bandeja/windows/llamadas.h"
#include "servidor/lanzador/escritorio.h"
#include "servidor/lanzador/sondas.h"
#include "transversal/pos_paths/casas.h"
#include "transversal/pos_paths/rutas.h"

namespace servidor::lanzador {
namespace {

namespace pp = transversal::pos_paths;

// A Windows named mutex: the path rules and the case folding are Windows'
// on every platform, so that the name does not depend on where it runs.
constexpr bool kReglasWindows = false;

}  // namespace

std::string nombre_candado(std::string_view ruta_base) {
  pp::EntornoSistema sistema;
  std::string ruta =
      pp::normalizar_mayusculas(kReglasWindows, pp::hacer_absoluta(kReglasWindows, ruta_base, sistema.directorio_actual()));
  // The default path goes through the same normalization as the given one, so the comparison is
  // between like forms.
  std::string por_defecto = bandeja::windows::carpeta_programdata();
  for (const char* parte : {"Velmora", "data", "pos.db"}) por_defecto = pp::unir_rutas(kReglasWindows, por_defecto, parte);
  if (ruta == pp::normalizar_mayusculas(kReglasWindows, por_defecto)) return "Global\\Velmora";
  unsigned char digesto[SHA256_DIGEST_LENGTH];
  ::SHA256(reinterpret_cast<const unsigned char*>(ruta.data()), ruta.size(), digesto);
  // The 32-byte digest gives 64 digits, of which the first 16 keep 64 bits.
  return "Local\\Velmora-" + acceso::azar::a_hex(digesto).substr(0, 16);
}

ResultadoCandado tomar_candado(std::string_view nombre) { return bandeja::windows::crear_candado(nombre); }

ResultadoEspera esperar_otra_instancia(std::string_view nombre, std::uint16_t puerto, bool con_aviso,
                                       std::chrono::milliseconds limite) {
  std::fputs("Velmora se está abriendo…\n", stdout);
  std::fflush(stdout);
  auto vence = std::chrono::steady_clock::now() + limite;
  std::optional<bandeja::windows::AvisoBandeja> aviso;
  bool avisado = false;
  ResultadoEspera r;
  while (true) {
    // Looked at once per round, so the wait can overrun: with a limit of 1200 ms and quick probes,
    // rounds start near 0, 500 and 1000 ms and it gives up near 1500.
    if (std::chrono::steady_clock::now() > vence) {
      r.tipo = ResultadoEspera::Tipo::Vencido;
      break;
    }
    if (responde_salud(puerto)) {
      abrir_navegador(puerto);
      r.tipo = ResultadoEspera::Tipo::Contesto;
      break;
    }
    auto c = tomar_candado(nombre);
    if (c.tipo == ResultadoCandado::Tipo::Fallo) {
      r.tipo = ResultadoEspera::Tipo::Fallo;
      r.error = c.error;
      break;
    }
    if (c.tipo == ResultadoCandado::Tipo::Tomado) {
      r.tipo = ResultadoEspera::Tipo::Tomado;
      // Ownership moves into the result; left in `c`, the lock would be let go at the end of this
      // round.
      r.candado = std::move(c.candado);
      break;
    }
    if (!avisado && con_aviso) {
      aviso = bandeja::windows::mostrar_aviso("Velmora se está abriendo…", 5);
    }
    // Set even when no notice was asked for, so only the first round can show one.
    avisado = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  // The loop leaves by break, not return, so that each outcome passes through here.
  if (aviso) bandeja::windows::cerrar_aviso(std::move(*aviso));
  return r;
}

}  // namespace servidor::lanzador
