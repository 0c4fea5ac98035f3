/*
 * Takes the process from its arguments to serving, or to an early end. main builds the runtime and
 * calls arrancar, which lets preparar_arranque decide whether this process should serve and hands
 * the resulting Arranque to poner_en_marcha. An empty result sends control back to main, which
 * ends with status 0; refusals end the process on the spot through lanzador::fallar. The checks go
 * from settings to active version, lock and port, so a process that hands over has taken no lock,
 * and only the lock's holder tests the port.
 */
#include "servidor/main/arranque.h"

#include <csignal>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "base/version.h"
#include "nucleo/conexion.h"
#include "plataforma/escritorio.h"
#include "plataforma/memoria.h"
#include "servidor/lanzador/escritorio.h"
#include "servidor/lanzador/fatal.h"
#include "servidor/lanzador/instancia.h"
#include "servidor/lanzador/sondas.h"
#include "servidor/lanzador/version_activa.h"
#include "servidor/main/puesta_en_marcha.h"
#include "servidor/main/salida.h"
#include "transversal/log.h"

namespace servidor::main {
namespace {

constexpr std::string_view kNoPudoAbrirse = "Velmora no pudo abrirse.";

// Compares whole arguments at any position; "--con-icono=1" does not match "--con-icono".
bool hay(const std::vector<std::string>& args, std::string_view a) {
  return std::find(args.begin(), args.end(), a) != args.end();
}

}  // namespace

void fallar_arranque(std::string_view texto) {
  lanzador::fallar("Velmora (kelp) no arranca: " + std::string(texto), kNoPudoAbrirse, 64);
}

void fallar_candado(std::string_view error) {
  lanzador::fallar("No se pudo comprobar si Velmora ya está abierto en esta PC (" + std::string(error) +
                       "). No se abre, para no arriesgar dos POS sobre la misma base.",
                   kNoPudoAbrirse, 1);
}

std::optional<Arranque> preparar_arranque(const std::vector<std::string>& argumentos,
                                          const std::filesystem::path& programa) {
  lanzador::adjuntar_consola();
  // The hand-over gets the full arguments, including the flags that are stripped from lista below.
  const std::vector<std::string>& copia = argumentos;
  // Answered before any settings are read, so it works even beside arguments that leer_argumentos
  // would refuse.
  if (hay(argumentos, "--mostrar-esquema")) {
    escribir_linea(stdout, std::to_string(base::version::VERSION_ESQUEMA));
    return std::nullopt;
  }
  bool mostrar_puerto = hay(argumentos, "--mostrar-puerto");
  Arranque a;
  a.con_icono = hay(argumentos, "--con-icono");
  // The lone flags must go, as leer_argumentos reads pairs: left in, "--con-icono --db x.db" would
  // be refused at its first token.
  std::vector<std::string> lista;
  for (const auto& x : argumentos)
    if (x != "--mostrar-puerto" && x != "--con-icono") lista.push_back(x);

  transversal::pos_paths::EntornoSistema sistema;
  auto config = leer_argumentos(lista, sistema);
  if (!config.ok()) fallar_arranque(config.error());
  a.config = std::move(*config);
  // Needs the settings, but comes before the hand-over and the lock, so asking for the port
  // neither starts another version nor takes the lock.
  if (mostrar_puerto) {
    escribir_linea(stdout, std::to_string(a.config.puerto));
    return std::nullopt;
  }

  auto relanzar = lanzador::relanzar_version_activa(programa, copia);
  if (!relanzar.ok()) lanzador::fallar(relanzar.error(), relanzar.error(), 1);
  switch (relanzar->tipo) {
    case lanzador::Relanzamiento::Tipo::Relanzado:
      return std::nullopt;
    case lanzador::Relanzamiento::Tipo::MismaVersion:
      // An explicit "--raiz" wins over the folder of the installed version. Only this field
      // changes: the homes, the database path and the port were already resolved with the earlier
      // folder.
      if (!hay(lista, "--raiz")) a.config.carpeta_arranque = relanzar->carpeta.string();
      lanzador::anotar_lanzador_log("INFO", "Arranque: versión " + relanzar->version + ", programa " +
                                                a.config.carpeta_arranque + ", pid " + std::to_string(::getpid()));
      break;
    case lanzador::Relanzamiento::Tipo::SinVersiones:
      break;
  }

  // The name comes from the database path, not from the port or the program's folder.
  std::string nombre = lanzador::nombre_candado(a.config.ruta_base);
  auto candado = lanzador::tomar_candado(nombre);
  switch (candado.tipo) {
    case lanzador::ResultadoCandado::Tipo::Tomado:
      a.candado = std::move(candado.candado);
      break;
    case lanzador::ResultadoCandado::Tipo::Fallo:
      // Does not return, so control never falls into the next case.
      fallar_candado(candado.error);
    case lanzador::ResultadoCandado::Tipo::Ocupado: {
      // The wait ends in one of four ways: the lock became ours and the start goes on, the other
      // instance answered and this one ends quietly, time ran out, or the lock could not be
      // tested.
      auto espera = lanzador::esperar_otra_instancia(nombre, a.config.puerto, a.con_icono);
      switch (espera.tipo) {
        case lanzador::ResultadoEspera::Tipo::Tomado:
          a.candado = std::move(espera.candado);
          break;
        case lanzador::ResultadoEspera::Tipo::Contesto:
          return std::nullopt;
        case lanzador::ResultadoEspera::Tipo::Vencido:
          lanzador::fallar("Velmora ya se está abriendo en esta PC pero no contestó en " +
                               std::to_string(lanzador::kEsperaOtraInstancia.count()) +
                               " s. No se abre una segunda vez. Esperá un poco y volvé a abrirlo.",
                           kNoPudoAbrirse, 1);
        case lanzador::ResultadoEspera::Tipo::Fallo:
          fallar_candado(espera.error);
      }
      break;
    }
  }

  const auto& c = a.config;
  if (!lanzador::puerto_libre(c.direccion_escucha, c.puerto)) {
    if (lanzador::es_pos_anterior(c.puerto)) {
      escribir_linea(stderr, lanzador::mensaje_ya_abierto(c.puerto));
      lanzador::abrir_navegador(c.puerto);
      return std::nullopt;
    }
    transversal::registrar_log(c.ruta_base);
    std::string texto = lanzador::mensaje_puerto_ocupado(c.puerto);
    lanzador::fallar(texto, texto, 2);
  }
  return a;
}

void arrancar(const std::vector<std::string>& argumentos, ejecucion::Runtime& runtime) {
  auto a = preparar_arranque(argumentos, plataforma::escritorio::ruta_del_programa());
  if (!a) return;
  // The Arranque stays alive here and is never destroyed, since terminar_proceso exits without
  // unwinding; that keeps the lock held until the process is gone.
  const int codigo = poner_en_marcha(*a, runtime);
  // The last connection of each file to close folds its log into the file.
  nucleo::vaciar_todas_las_conexiones();
  terminar_proceso(codigo);
}

void terminar_proceso(int codigo) {
  // _Exit need not flush the stdio buffers, so text still waiting in them could be lost without
  // these calls.
  std::fflush(stdout);
  std::fflush(stderr);
  // The I/O threads are still running: no static destructor may run under them.
  std::_Exit(codigo);
}

void main(int argc, char** argv) {
  // A reader that went away (a closed console, a client that hung up) must
  // not end the server: the write fails and the caller decides. Children
  // get the default handling back from the process runner.
  std::signal(SIGPIPE, SIG_IGN);
  plataforma::memoria::retener_montones();
  std::vector<std::string> argumentos;
  for (int i = 1; i < argc; ++i) argumentos.emplace_back(argv[i]);
  std::unique_ptr<ejecucion::Runtime> runtime;
  try {
    runtime = std::make_unique<ejecucion::Runtime>();
  } catch (const std::exception& e) {
    escribir_linea(stderr, std::string("Failed building the Runtime: ") + e.what());
    std::_Exit(kFallaDelRuntime);
  }
  arrancar(argumentos, *runtime);
  terminar_proceso(0);
}

}  // namespace servidor::main
