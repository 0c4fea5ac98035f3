/*
 * Carries out the recovery screen's actions when the POS has a startup problem: going back to an
 * earlier program version, restoring a copy, or both in that order of database first. A request
 * passes the checks in atender_accion_recuperacion, runs one of the aplicar_ functions under a
 * single lock, and its Rechazo, Fallo or JSON value becomes a 409, 500 or 200. The aplicar_
 * functions share one piece of state, the exit already taken: they read it with salida_tomada
 * before doing anything and set it with tomar_salida once the data or the version file have
 * changed. The text helpers at the top keep apart what failed before the restore's commit, when
 * nothing was touched, and what failed after it.
 */
#include "servidor/recuperacion/acciones.h"

#include <iostream>
#include <mutex>

#include "acceso/instalacion.h"
#include "acceso/paquete.h"
#include "base/version.h"
#include "caja/configuracion/copias.h"
#include "caja/precalculo/triggers.h"
#include "caja/reloj.h"
#include "plataforma/archivos.h"
#include "plataforma/errores_so.h"
#include "puro/tiempo.h"
#include "puro/tiempo_texto.h"
#include "servidor/acceso_http/cuerpos.h"
#include "servidor/main/estado.h"
#include "servidor/respaldo/memoria.h"
#include "servidor/respaldo/restaurar.h"
#include "transversal/log.h"

namespace servidor::recuperacion {
namespace {

namespace fs = std::filesystem;
using puro::falla;

// Recorded by tomar_salida after an action succeeds, and given from then on as the refusal of
// later ones. The words in braces are placeholders, so this text is not ready to show as it
// stands.
constexpr std::string_view kTomada =
    "Ya se aplicó una salida desde esta pantalla. {Salir}, y abrilo de nuevo desde {abrir}. El POS no se puede "
    "reiniciar solo, y lo que dice esta pantalla es de antes de esa salida.";
// Promises that the database is unchanged, so restaurar_copia may use it only on paths that end
// before the commit.
constexpr std::string_view kEsa =
    "Esa copia no se pudo usar, así que no se restauró nada: tu base quedó exactamente como estaba.";
constexpr std::string_view kVersionNoSirve =
    "Esa versión no sirve para tu base tal como está: elegí una de las que ofrece la pantalla.";

// Held from before the salida_tomada check until after tomar_salida. Without it two presses at
// once could both find no exit taken and both restore.
std::mutex candado_acciones;

// What a restore leaves untouched when it stops before its commit: the
// data, or for a kelp.db put in beside the live pos.db, both files.
std::string_view nada_tocado(bool solo_kelp) {
  return solo_kelp ? "tu pos.db y el kelp.db dañado quedaron exactamente como estaban"
                   : "tu base quedó exactamente como estaba";
}

// A restore that a refused write stopped before anything was touched: what
// could not be written and why, that the data are as they were, and how to
// try again.
std::string sin_escribir_antes(const respaldo::EscrituraFallida& e, bool solo_kelp) {
  using respaldo::PasoDeEscritura;
  // Stays empty unless a case sets it, and the answer would then have a hole before the cause: a
  // new PasoDeEscritura needs its own case here, with a wording for each value of solo_kelp.
  std::string_view que;
  switch (e.paso) {
    case PasoDeEscritura::Desempaque:
      que = solo_kelp ? "el POS no pudo sacar su kelp.db en la carpeta temporal de esta computadora"
                      : "el POS no pudo desempacarla en la carpeta temporal de esta computadora";
      break;
    case PasoDeEscritura::Preparacion:
      que = solo_kelp ? "el POS no pudo preparar su kelp.db en la carpeta de tus datos"
                      : "el POS no pudo prepararla en la carpeta de tus datos";
      break;
    case PasoDeEscritura::Salvaguarda:
      que = solo_kelp ? "antes de reemplazar kelp.db, el POS guarda aparte el dañado en la carpeta de copias, y no pudo"
                      : "antes de reemplazar tu base, el POS la guarda aparte en la carpeta de copias, y no pudo";
      break;
    // Both steps share one wording. Here they can only mean a failure before the commit, because
    // restaurar_copia sends those that come after it to sin_escribir_despues.
    case PasoDeEscritura::Marca:
    case PasoDeEscritura::Reemplazo:
      que = solo_kelp ? "el POS no pudo anotar en la carpeta de tus datos que empezaba a poner su kelp.db"
                      : "el POS no pudo anotar en la carpeta de tus datos que empezaba a restaurarla";
      break;
  }
  return "No se pudo restaurar la copia: " + std::string(que) + " (" + e.causa +
         "). No es un problema de la copia, y no se tocó nada: " + std::string(nada_tocado(solo_kelp)) +
         ". Qué hacer: liberá espacio en el disco (o dejá que el programa escriba en esa carpeta, si no puede "
         "escribir en ella) y después tocá «Restaurar la copia» otra vez.";
}

// A restore that a file another program holds stopped before anything was
// touched: which file and SQLite's words, and to close that program and
// press again.
std::string tomado_antes(const respaldo::ArchivoTomado& t, bool solo_kelp) {
  // por_que_tomado has to end with its own full stop, since the next sentence is joined on with
  // just a space. tomado_despues relies on the same.
  return "No se pudo restaurar la copia: " + respaldo::por_que_tomado(t) +
         " No es un problema de la copia, y no se tocó nada: " + std::string(nada_tocado(solo_kelp)) +
         ". Qué hacer: cerrá ese programa (si no sabés cuál es, reiniciá la computadora) y después tocá «Restaurar la "
         "copia» otra vez.";
}

// How a committed restore begins its answer, its copy saved for the next
// start.
std::string_view guardada(bool solo_kelp) {
  // Both variants stop at "no se pudo", so whoever calls this must go on with an infinitive, such
  // as "terminar de ponerla" or "ponerla".
  return solo_kelp ? "El kelp.db del backup quedó guardado para reemplazar el dañado, pero no se pudo"
                   : "La copia quedó guardada para reemplazar tu base, pero no se pudo";
}

// A restore committed whose finish a refused write stopped, its materials
// sound: saved, finished by the next start once the cause is gone.
std::string sin_escribir_despues(const respaldo::EscrituraFallida& e, bool solo_kelp) {
  // Returned with {salir} and {abrir} still unfilled: the caller hands this raw text to
  // tomar_salida and passes it through redactar only for its own answer.
  return std::string(guardada(solo_kelp)) + (solo_kelp ? " terminar de ponerlo" : " terminar de ponerla") +
         " en su lugar (" + e.causa + "). No se perdió nada: " +
         (solo_kelp ? "tu pos.db no se toca, el kelp.db del backup y el dañado están guardados, y se termina de poner "
                      "solo la próxima vez que se abra Velmora."
                    : "la copia y tus datos de antes están guardados, y la restauración se termina sola la próxima "
                      "vez que se abra Velmora.") +
         " Qué hacer: liberá espacio en el disco (o dejá que el programa escriba en esa carpeta, si no puede escribir "
         "en ella); después {salir}, y abrilo de nuevo desde {abrir}.";
}

// A restore committed whose finish a file another program holds stopped,
// before any live file was written or once the copy was in (`escrito`):
// saved, finished by the next start once that program lets go.
std::string tomado_despues(const respaldo::ArchivoTomado& t, bool solo_kelp) {
  // Four endings from two flags. Only with `escrito` false may the text say that the live data are
  // still as they were; once the copy has been written it can promise only that the materials are
  // saved.
  const std::string_view que =
      t.escrito ? (solo_kelp ? "tu pos.db no se toca, y el kelp.db del backup ya se escribió; el kelp.db del backup y "
                               "el dañado están guardados."
                             : "la copia ya se escribió en tu base, y la copia y tus datos de antes están guardados.")
                : (solo_kelp ? "tu pos.db y el kelp.db dañado siguen como estaban, y el kelp.db del backup está "
                               "guardado."
                             : "tus datos siguen como estaban, y la copia y tus datos de antes están guardados.");
  // For a whole copy with `escrito` false this reads "... no se pudo ponerla en su lugar: ... No
  // se tocó nada: ..."; with it true, "... no se pudo terminar de ponerla en su lugar: ... No se
  // perdió nada: ...".
  return std::string(guardada(solo_kelp)) + (t.escrito ? " terminar de" : "") + (solo_kelp ? " ponerlo" : " ponerla") +
         " en su lugar: " + respaldo::por_que_tomado(t) + (t.escrito ? " No se perdió nada: " : " No se tocó nada: ") +
         std::string(que) +
         " Qué hacer: cerrá ese programa (si no sabés cuál es, reiniciá la computadora); después {salir}, y abrilo "
         "de nuevo desde {abrir}. Al abrirse, el POS termina de " +
         (solo_kelp ? "ponerlo en su lugar." : "restaurar la copia.");
}

// True when the Content-Type names JSON. A plain HTML form can send only url-encoded, multipart or
// text/plain bodies, so a form posted from another page does not get past this check.
bool declara_json(const app::PedidoEntrante& pedido) {
  // A missing header becomes the empty string, which fails the final comparison.
  std::string tipo(acceso_http::cabecera_visible(pedido.cabeceras, "content-type").value_or(""));
  // Media types compare without regard to case. Only A to Z are lowered, so the result does not
  // depend on the locale.
  for (char& c : tipo)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // A view into `tipo`, which must stay alive and unchanged while `t` is trimmed.
  std::string_view t = tipo;
  // Drops the parameters: "Application/JSON ; charset=utf-8" is by now lower case, is cut to
  // "application/json " and then loses its trailing space. Without a semicolon, find gives npos
  // and substr keeps the whole text.
  t = t.substr(0, t.find(';'));
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  // The second form admits structured types such as "application/problem+json"; "text/json" is
  // refused.
  return t == "application/json" || (t.starts_with("application/") && t.ends_with("+json"));
}

// The log's word on a kelp.db whose cut-off date of reports may not be
// the data's own, and why; nothing for one that is.
std::string corte_de_otro_momento(const CopiaRecuperacion& copia) {
  // The result is appended straight after a log sentence that has no full stop, so it is either
  // empty or starts with ". ".
  if (!copia.corte_incierto) return "";
  if (copia.clase != ClaseCopia::Respaldo)
    return ". La fecha desde la que cuentan los informes salió de esa copia y puede no ser la de los datos: esa "
           "copia guardó los datos de antes de reemplazarlos con otra";
  // The order decides which reason is told: another shop's name wins over a later replacement, and
  // the unknown date is what remains when neither holds.
  return std::string(". La fecha desde la que cuentan los informes salió de ese backup y puede no ser la de los "
                     "datos: ") +
         (copia.otro_nombre ? "ese backup lleva otro nombre de local"
          : copia.fechada   ? "después de ese backup los datos se reemplazaron con otra copia"
                            : "no se sabe de cuándo es ese backup");
}

// Where the kelp.db put back came from, as the log names it.
std::string de_donde_salio(const CopiaRecuperacion& copia) {
  // An undatable copy must not stop the log line, so the date falls back to a fixed phrase.
  const std::string fecha = fecha_de_copia(copia).value_or("(fecha desconocida)");
  if (copia.clase != ClaseCopia::Respaldo)
    return "de la copia que el POS guardó aparte el " + fecha + " antes de reemplazar los datos con otra";
  return "del backup del " + fecha;
}

// The success body shared by both restoring actions. They differ only in the last field, whose key
// is `clave`: "salvaguarda" for a restore, "version" for a restore with a change of version.
app::ValorJson copia_respondida(const CopiaRecuperacion& copia, const char* clave, app::ValorJson ultimo) {
  return app::json_objeto({{"copia", app::json_texto(copia.ruta.string())},
                           {"origen", app::json_entero(copia.version)},
                           {clave, std::move(ultimo)}});
}

}  // namespace

// Settles which version to use from the request's optional choice and the versions on offer. The
// result is always one of `ofrecidas`, never text taken from the request, and it is what later
// goes into the active version file.
Salida<std::string> elegir_version(const std::optional<puro::ValorPy>& version,
                                   const std::vector<std::string>& ofrecidas) {
  if (!version || version->es(puro::ValorPy::Tipo::None)) {
    // A request without a version, or with a null one, is accepted only when there is nothing to
    // choose: with one offer it is taken, with two the owner has to pick.
    if (ofrecidas.size() == 1) return ofrecidas.front();
    return falla(std::string(
        "Hay más de una versión a la que se puede volver: elegí una de las que ofrece la pantalla."));
  }
  // A value that is not a string, or that partir_version cannot split, falls through to the
  // refusal below, as does a well-formed version that is not on offer.
  if (const std::string* t = version->como_str(); t && partir_version(*t))
    for (const auto& o : ofrecidas)
      if (o == *t) return o;
  return falla(std::string(kVersionNoSirve));
}

// Replaces the active version file in one step. An empty result means success; a value is the
// error of the step that failed.
std::optional<plataforma::archivos::ErrorSo> escribir_version_activa(const main::EstadoServidor& estado,
                                                                     std::string_view version) {
  auto& archivos = plataforma::archivos::actual();
  const fs::path destino = ruta_version_activa(estado.carpeta_arranque);
  // Beside the target, so the rename stays within one folder and does not have to cross file
  // systems.
  const std::string temporal = destino.string() + ".tmp";
  // The order matters: the content is written and flushed before the rename gives it the real
  // name. Up to that point a failure returns with the old file untouched; renaming before the
  // flush could leave an empty or partial version file after a power cut.
  if (auto e = archivos.escribir(temporal, version)) return e;
  if (auto e = archivos.sincronizar(temporal)) return e;
  if (auto e = archivos.renombrar(temporal, destino.string())) return e;
  // The rename holds through a power cut once the folder is flushed.
  (void)archivos.sincronizar_carpeta(destino.parent_path().string());
  return std::nullopt;
}

// The copy's moment in Paraguayan local time, as day/month/year hour:minute. Any step that fails
// gives no date rather than an error, and callers supply their own wording for that.
std::optional<std::string> fecha_de_copia(const CopiaRecuperacion& copia) {
  const auto momento = momento_de(copia);
  if (!momento) return std::nullopt;
  // The epoch of file_clock is left to the implementation, so the moment must go to the system
  // clock before its seconds can be counted from 1970.
  const auto sys = std::chrono::file_clock::to_sys(*momento);
  // floor rounds towards the earlier second on both sides of 1970: half a second before it gives
  // -1, where a plain cast would give 0.
  const auto segundos = std::chrono::floor<std::chrono::seconds>(sys).time_since_epoch().count();
  auto utc = puro::tiempo::fecha_hora_de_segundos(segundos, 0);
  if (!utc) return std::nullopt;
  auto local = puro::tiempo::utc_a_paraguay(*utc);
  if (!local) return std::nullopt;
  auto texto = puro::tiempo::formatear_py(*local, "%d/%m/%Y %H:%M");
  if (!texto) return std::nullopt;
  return std::move(texto).valor();
}

// Unpacks the copy, checks it, and puts it in place of the live data, returning the path where the
// replaced data were kept. `esperada` is the schema version the prepared copy must have. Failures
// return text for the owner; those that leave the data changed, pending or in doubt also take the
// exit here, so the callers must not assume that a failure can be retried.
Salida<fs::path> restaurar_copia(const main::EstadoServidor& estado, const EstadoRecuperacion& r,
                                 const CopiaRecuperacion& copia, std::int64_t esperada) {
  // Counted from the unpacking on: a shutdown waits for the whole restore.
  caja::configuracion::CopiaEnCurso en_curso;
  if (!en_curso.admitida())
    return falla(std::string(caja::configuracion::kCerrandoSinCopia) +
                 " No se restauró nada: tu base quedó exactamente como estaba.");
  // Told in pos.log too: the owner reads the answer once, whoever helps
  // them reads the log.
  const auto sin_tocar = [&](const std::string& respuesta, const std::string& detalle) {
    // For stops before anything was touched only: the technical detail goes to the log and the
    // owner's wording to the answer. It does not take the exit, so the button can be pressed
    // again.
    transversal::log_error("__main__", "RECUPERACIÓN: la copia " + copia.ruta.string() +
                                           " no se pudo restaurar, sin tocar nada: " + detalle);
    return falla(respuesta);
  };
  const bool solo_kelp = copia.solo_kelp;
  // Stays in scope until the function returns, beyond the restore that works from what
  // preparar_copia made with this folder.
  auto carpeta = acceso::paquete::crear_carpeta_temporal("velmo-recuperacion");
  if (!carpeta)
    return sin_tocar(sin_escribir_antes(respaldo::temporal_fallida(carpeta.error()), solo_kelp),
                     carpeta.error().descripcion);
  auto origen = preparar_copia(copia, carpeta->ruta(), estado.ruta_base);
  // Tested before the general failure below, because a full disk or a refused folder says nothing
  // against the copy and the owner can put it right.
  if (!origen && origen.error().escritura)
    return sin_tocar(sin_escribir_antes(*origen.error().escritura, solo_kelp), origen.error().texto);
  // The version is compared as found in the prepared copy, not as listed. A mismatch ends here,
  // before the live database is involved.
  if (!origen || origen->version != esperada) return falla(std::string(kEsa));
  // Needed for the stamp in the safeguard's name, so a clock that cannot be read also stops the
  // restore while nothing has changed.
  auto ahora = caja::reloj::ahora_local();
  if (!ahora) return falla(std::string(kEsa));
  // The safeguard's name starts with "pre_destructiva_", the prefix aplicar_restaurar looks for
  // when it reports whether the restored copy was itself such a safeguard.
  auto hecho = respaldo::restaurar_con_marca(
      estado.ruta_base, acceso::instalacion::ruta_acceso_db(estado.carpeta_acceso), *origen,
      "pre_destructiva_recuperacion_" + respaldo::sello(*ahora), r.clase == main::ClaseProblema::Restauracion,
      [&estado] {
        // What the server holds in memory describes the replaced data, so it is emptied too.
        // Failing to clear the summaries is only logged and does not undo the restore.
        respaldo::vaciar_estado_en_memoria(estado);
        // Through SQLite, waiting on the lock as every write does; rebuilt
        // from the sales by the next summary job.
        if (auto e = caja::precalculo::borrar_resumenes(estado.ruta_base); !e)
          transversal::log_advertencia("__main__", "RECUPERACIÓN: no se pudieron vaciar los resúmenes de " +
                                                       estado.ruta_base.string() + ": " +
                                                       nucleo::mostrar_error_negocio(e.error()));
      },
      [](const respaldo::MotivoDeFalla&) {});
  // The order of these tests carries the meaning. AMedias with a known cause is a committed
  // restore waiting to be finished; a cause without AMedias is a stop before the commit; AMedias
  // without a cause leaves the database in doubt; anything else is a copy that could not be used.
  if (!hecho) {
    const auto& error = hecho.error();
    if (error.tipo == respaldo::TipoErrorRestauracion::AMedias && (error.escritura || error.tomado)) {
      transversal::log_error("__main__", "RECUPERACIÓN: la restauración de " + copia.ruta.string() +
                                             " quedó guardada y se termina al volver a abrir Velmora: " + error.texto);
      const std::string texto = error.tomado ? tomado_despues(*error.tomado, solo_kelp)
                                             : sin_escribir_despues(*error.escritura, solo_kelp);
      // The exit is taken although the answer is a failure: the restore is already committed and
      // the next start finishes it, so no other action may run in between.
      tomar_salida(texto);
      return falla(redactar(texto));
    }
    if (error.escritura) return sin_tocar(sin_escribir_antes(*error.escritura, solo_kelp), error.texto);
    if (error.tomado) return sin_tocar(tomado_antes(*error.tomado, solo_kelp), error.texto);
    // Nothing can be promised about the database here, so the exit is taken to block further
    // actions. The text has no placeholders and is returned without redactar.
    if (error.tipo == respaldo::TipoErrorRestauracion::AMedias) {
      std::cerr << "RECUPERACIÓN: falló restaurar la copia: " << error.texto << "\n";
      const std::string texto =
          "No se pudo restaurar la copia, y no podemos asegurarte cómo quedó la base. No sigas usando el POS: "
          "llevate los archivos de más abajo antes de tocar nada más.";
      tomar_salida(texto);
      return falla(texto);
    }
    std::cerr << "RECUPERACIÓN: la copia no se pudo usar: " << error.texto << "\n";
    return falla(std::string(kEsa));
  }
  // The note of discarded databases goes in the safeguard's own folder, one file name per line. If
  // it cannot be written the restore still counts as done, since the data have already been
  // replaced.
  const fs::path salvaguarda = hecho->ruta_salvaguarda;
  // A database the recovery replaced is never offered back as a copy.
  if (auto e = plataforma::archivos::actual().anexar((salvaguarda.parent_path() / kArchivoDescartadas).string(),
                                                     salvaguarda.filename().string() + "\n"))
    std::cerr << "RECUPERACIÓN: no se pudo anotar la base descartada; se podría ofrecer como copia ("
              << e->descripcion << ")\n";
  // Logged as a warning because only kelp.db was replaced: it now comes from another moment than
  // pos.db, and corte_de_otro_momento adds what that may mean for the reports.
  if (copia.solo_kelp)
    transversal::log_advertencia(
        "__main__", "kelp.db estaba dañado y se puso en su lugar el " + de_donde_salio(copia) + " (" +
                        copia.ruta.string() +
                        "); pos.db quedó como estaba. El kelp.db dañado quedó guardado aparte en " +
                        salvaguarda.string() + corte_de_otro_momento(copia));
  return salvaguarda;
}

// Changes only which program version opens next; the database is not touched. The offers are
// worked out again on the server, so a choice from an outdated screen is checked against what is
// valid now.
ResultadoAccion aplicar_volver(const main::EstadoServidor& estado, const EstadoRecuperacion& r,
                               const std::optional<puro::ValorPy>& version) {
  if (auto t = salida_tomada()) return Rechazo{*t};
  auto ofrecidas = salida_volver(r, anteriores_de(r));
  if (!ofrecidas) return Rechazo{ofrecidas.error()};
  auto elegida = elegir_version(version, *ofrecidas);
  if (!elegida) return Rechazo{elegida.error()};
  // When the write fails the exit is not taken, so the same button can be tried again.
  if (auto e = escribir_version_activa(estado, *elegida)) {
    std::cerr << "RECUPERACIÓN: no se pudo reescribir el archivo de versión: " << e->descripcion << "\n";
    return Fallo{"No se pudo escribir el archivo de versión (" + plataforma::errores_so::sin_numero_de_error(e->descripcion) + "). " +
                 redactar("{Salir}, y abrilo como administrador, o llevate los archivos de más abajo.")};
  }
  // Only after the version file is in place: taken earlier, a failed write would lock the owner
  // out of the other actions.
  tomar_salida(kTomada);
  return app::json_objeto({{"version", app::json_texto(*elegida)}});
}

// Restores for the program version that is running, so the copy must have exactly VERSION_ESQUEMA.
// On failure restaurar_copia has already taken the exit where that was needed.
ResultadoAccion aplicar_restaurar(const main::EstadoServidor& estado, const EstadoRecuperacion& r) {
  if (auto t = salida_tomada()) return Rechazo{*t};
  auto copia = salida_restaurar(r);
  if (!copia) return Rechazo{copia.error()};
  auto hecho = restaurar_copia(estado, r, *copia, base::version::VERSION_ESQUEMA);
  if (!hecho) return Fallo{hecho.error()};
  tomar_salida(kTomada);
  // True when the copy used was itself a database set aside before a replacement, recognised by
  // its file name's prefix.
  return copia_respondida(*copia, "salvaguarda",
                          app::json_booleano(copia->ruta.filename().string().starts_with("pre_destructiva_")));
}

// Restores a copy of an older schema and then selects a program version to go with it. Both
// choices are settled before anything is written, so a bad version in the request cannot leave the
// database restored on its own.
ResultadoAccion aplicar_restaurar_y_volver(const main::EstadoServidor& estado, const EstadoRecuperacion& r,
                                           const std::optional<puro::ValorPy>& version) {
  if (auto t = salida_tomada()) return Rechazo{*t};
  auto oferta = salida_restaurar_y_volver(r, anteriores_de(r));
  if (!oferta) return Rechazo{oferta.error()};
  auto elegida = elegir_version(version, oferta->versiones);
  if (!elegida) return Rechazo{elegida.error()};
  // Expects the copy's own listed version rather than the running program's schema: the database
  // is meant to be opened by the version chosen above.
  auto hecho = restaurar_copia(estado, r, oferta->copia, oferta->copia.version);
  if (!hecho) return Fallo{hecho.error()};
  // The database has already been replaced by now, so unlike in aplicar_volver this failure takes
  // the exit, with a text that says which half is done.
  if (escribir_version_activa(estado, *elegida)) {
    tomar_salida(
        "Tu base ya volvió a la copia de antes de la actualización, pero no se pudo cambiar la versión del POS que "
        "se abre. {Salir}, y abrilo de nuevo como administrador (clic derecho en {acceso}, «Ejecutar como "
        "administrador»), y usá este botón otra vez.");
    // Read back instead of returning the literal, so this answer and later refusals carry the same
    // text. The value is there because tomar_salida has just set it.
    return Fallo{*salida_tomada()};
  }
  tomar_salida(kTomada);
  return copia_respondida(oferta->copia, "version", app::json_texto(*elegida));
}

// Entry point of the actions. The checks run from the general to the particular: 404 without a
// startup problem, 403 for a request from another machine, 403 for one not declared as JSON. Only
// then is the body read.
app::Respuesta atender_accion_recuperacion(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                           const acceso_http::OrigenPedido& origen, std::string_view ruta) {
  auto problema = leer_problema_arranque(estado);
  if (!problema) return app::respuesta_error_json(404, "no encontrado");
  // An origin that is not an IP address is refused like one from another machine.
  const auto* ip = std::get_if<acceso_http::OrigenIp>(&origen);
  if (!ip || !acceso_http::es_ip_de_esta_pc(ip->ip))
    return app::respuesta_error_json(403,
                                     "Esto se hace desde la computadora donde corre el POS, no desde un celular ni "
                                     "desde otra terminal. Andá a esa computadora y abrí el POS ahí.");
  if (!declara_json(pedido))
    return app::respuesta_error_json(403, "Esto se hace con el botón de la pantalla de recuperación.");
  // Stays empty when the body cannot be read, is not an object or has no "version". That is not an
  // error yet: elegir_version accepts it if there is a single offer, and a plain restore does not
  // use it.
  std::optional<puro::ValorPy> version;
  if (auto cuerpo = acceso_http::leer_cuerpo_json(pedido); cuerpo && cuerpo->como_dict())
    if (const puro::ValorPy* v = puro::buscar_en_dict(*cuerpo->como_dict(), "version")) version = *v;
  // Read before the lock, so it may predate an action that finishes while this request waits. The
  // salida_tomada check made under the lock then refuses the request if that action took the exit.
  const EstadoRecuperacion r = estado_recuperacion(estado, *problema);

  std::lock_guard l(candado_acciones);
  // Never performs anything: it answers 409 with the reason, and an exit already taken comes
  // before the one salida_actualizar gives.
  if (ruta == "/recuperacion/volver-a-actualizar") {
    const std::string texto = salida_tomada().value_or(salida_actualizar(r));
    return app::respuesta_json(409, app::json_objeto({{"boton", app::json_nulo()},
                                                      {"error", app::json_texto(texto)},
                                                      {"nombre", app::json_nulo()}}));
  }
  // Any other path ends in the last branch, which restores and changes the version, so only the
  // known recovery paths may be routed here.
  ResultadoAccion hecho = ruta == "/recuperacion/volver"      ? aplicar_volver(estado, r, version)
                          : ruta == "/recuperacion/restaurar" ? aplicar_restaurar(estado, r)
                                                              : aplicar_restaurar_y_volver(estado, r, version);
  // A Rechazo means the action was not attempted, a Fallo that it was attempted and did not
  // complete.
  if (const auto* rechazo = std::get_if<Rechazo>(&hecho)) return app::respuesta_error_json(409, rechazo->texto);
  if (const auto* fallo = std::get_if<Fallo>(&hecho)) return app::respuesta_error_json(500, fallo->texto);
  return app::respuesta_json(200, std::get<app::ValorJson>(hecho));
}

}  // namespace servidor::recuperacion
