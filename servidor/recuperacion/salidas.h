// The judgement behind recovery mode: the recovery state of one request and
// the ways out ("salidas") that the screen shows and the actions apply. Each
// action asks these same decisions again before acting, so the screen never
// offers what the server would refuse. Nothing is cached.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "servidor/main/estado.h"
#include "servidor/recuperacion/copias.h"
#include "servidor/recuperacion/versiones.h"

namespace servidor::recuperacion {

struct EstadoRecuperacion {
  main::ClaseProblema clase;
  std::optional<std::int64_t> version_base;
  std::filesystem::path ruta_db;       // absolute
  std::filesystem::path ruta_backups;  // "backups" beside the database
  std::optional<std::string> detalle;  // never empty
  std::string motivo;                  // "casa" or "migracion"
  bool adelantada = false;             // the database comes from a newer program
  std::filesystem::path carpeta_programa;
  // Damage (the start-up problem's): the way out is then the newest sound
  // copy, the program's dated backups among them, found where `respaldos`
  // says (read only for damage).
  std::optional<main::ArchivoDanado> danado;
  LugarDeRespaldos respaldos;
  std::optional<main::RegistroDanado> registro;  // its log as kept aside
  bool solo_del_registro = false;                // with `danado`: the damage is its log's alone
  // A file another program holds, met at start or while serving (not a
  // restore's, which the screen tells as the restore left half done): no
  // copy or other version is offered, a new start once it is free is the
  // way out.
  std::optional<respaldo::ArchivoTomado> tomado;
  // With clase Restauracion: the pending restore puts in kelp.db alone, as
  // its mark says (read once for the screen and the action alike).
  bool pendiente_solo_kelp = false;
};

std::optional<main::ProblemaArranque> leer_problema_arranque(const main::EstadoServidor& estado);

// For an unfinished restore the database's version is read now.
EstadoRecuperacion estado_recuperacion(const main::EstadoServidor& estado, const main::ProblemaArranque& problema);

// The older installed versions as the ways out judge them (the listing's
// refusal, or the versions newest first); read once per evaluation.
using Anteriores = puro::Resultado<std::vector<VersionInstalada>, std::string>;
Anteriores anteriores_de(const EstadoRecuperacion& r, std::chrono::milliseconds limite = kLimiteEsquema);

// Each decision gives its offer or the sentence that refuses it.
template <class T>
using Salida = puro::Resultado<T, std::string>;

struct OfertaRestaurarYVolver {
  CopiaRecuperacion copia;
  std::vector<std::string> versiones;  // newest first
};

Salida<std::vector<std::string>> salida_volver(const EstadoRecuperacion& r, const Anteriores& anteriores);
// A search stopped by a write the machine refused (unpacking a copy into
// the temporary folder) refuses with the sentence that says so, which also
// goes into `busqueda_frenada` when given.
Salida<CopiaRecuperacion> salida_restaurar(const EstadoRecuperacion& r,
                                           std::optional<std::string>* busqueda_frenada = nullptr);
Salida<OfertaRestaurarYVolver> salida_restaurar_y_volver(const EstadoRecuperacion& r, const Anteriores& anteriores,
                                                         std::optional<std::string>* busqueda_frenada = nullptr);
// Always a refusal: this program never migrates a database.
std::string salida_actualizar(const EstadoRecuperacion& r);

// The ways-out object the screen draws (keys in the screen's order).
nucleo::ValorRespuesta salidas(const EstadoRecuperacion& r, std::chrono::milliseconds limite = kLimiteEsquema);

// The same object with the copy that `restaurar` offers, for the screen to
// tell what that copy is (a dated backup, only its kelp.db).
struct SalidasEvaluadas {
  nucleo::ValorRespuesta salidas;
  std::optional<CopiaRecuperacion> restaurar;
  // The sentence of a search the machine stopped (no room to unpack a
  // copy): freeing room and loading the screen again is then the way on.
  std::optional<std::string> busqueda_frenada;
};
SalidasEvaluadas evaluar_salidas(const EstadoRecuperacion& r, std::chrono::milliseconds limite = kLimiteEsquema);

// {"fecha_utc", "origen", "ruta", "salvaguarda"}.
nucleo::ValorRespuesta copia_como_json(const CopiaRecuperacion& copia);

// The taken text: once a way out was applied, every other one is refused
// with it until the program is started again.
std::optional<std::string> salida_tomada();
// Fills the placeholders (redactar) and replaces any earlier text.
void tomar_salida(std::string_view texto);
// Tests only: a new run of the program.
void olvidar_salida_tomada_para_pruebas();

// The installed-mode flag (started with "--con-icono"), which chooses how
// the texts tell the owner to close and reopen the program.
void fijar_modo_instalado(bool con_icono);
bool modo_instalado();

// Every "{Salir}", "{salir}", "{acceso}" and "{abrir}" replaced, in that order.
std::string redactar(std::string_view texto);
// The closing phrase ("{salir}").
std::string_view como_salir();

}  // namespace servidor::recuperacion
