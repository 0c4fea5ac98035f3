/*
 * Restores the served database from a copy, either for a caller that supplies its own staging
 * folder and prefix or for an upload that needs a JSON answer. The copy is staged, then checked
 * for schema version and page size, and only then handed to restaurar_con_marca together with the
 * live path, the access database path and a time-stamped label. Two callbacks go with it: one
 * resets state derived from the old data, the other records an unfinished restore as a startup
 * problem in the shared server state. Errors carry a type, which the upload path turns into an
 * HTTP status and a Spanish message.
 */
#include "servidor/respaldo/restaurar.h"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

#include "acceso/instalacion.h"
#include "acceso/paquete.h"
#include "base/version.h"
#include "caja/cola/recuperacion.h"
#include "caja/configuracion/backups.h"
#include "caja/precalculo/triggers.h"
#include "caja/reloj.h"
#include "nucleo/cerrojos.h"
#include "servidor/app/respuestas.h"
#include "servidor/main/estado.h"
#include "servidor/main/salida.h"
#include "servidor/respaldo/memoria.h"

namespace servidor::respaldo {
namespace {

namespace fs = std::filesystem;
using puro::falla;

ErrorRestauracion rechazo(std::string texto) { return {TipoErrorRestauracion::Rechazo, std::move(texto)}; }

fs::path ruta_acceso(const main::EstadoServidor& estado) {
  return acceso::instalacion::ruta_acceso_db(estado.carpeta_acceso);
}

}  // namespace

// The clock part is derived from segundos, counted from midnight: 3725 gives 3725/3600 = 1,
// 3725/60%60 = 2 and 3725%60 = 5, so 7 March 2024 becomes "2024-03-07_010205". Zero padding keeps
// text order equal to time order for four-digit years. hora_del_sello reads this same layout, so
// the two must change together.
std::string sello(const puro::tiempo::FechaHora& t) {
  return fmt::format("{:04}-{:02}-{:02}_{:02}{:02}{:02}", t.fecha.anio, t.fecha.mes, t.fecha.dia, t.segundos / 3600,
                     t.segundos / 60 % 60, t.segundos % 60);
}

// Reads only the first 17 characters, the length of the pattern, so whatever follows the stamp is
// ignored. The stamp must come first: a label such as "pre_destructiva_2024-03-07_010205" needs
// its prefix removed beforehand. Shorter text is passed on as it is, since substr clamps the
// length.
std::optional<puro::tiempo::FechaHora> hora_del_sello(std::string_view texto) {
  constexpr std::string_view kMolde = "YYYY-MM-DD_HHNNSS";
  return caja::configuracion::leer_sello(texto.substr(0, kMolde.size()), kMolde);
}

// Each check returns early, before restaurar_con_marca is called. A copy that fails a check comes
// back as Rechazo, while an unreadable clock is a Falla, because the copy is not to blame.
puro::Resultado<Restaurada, ErrorRestauracion> restaurar_desde_archivo(const main::EstadoServidor& estado,
                                                                       const fs::path& archivo,
                                                                       const fs::path& carpeta_temporal,
                                                                       std::string_view prefijo) {
  auto origen = preparar_origen(archivo, carpeta_temporal);
  if (!origen) return falla(rechazo(std::move(origen).error()));
  constexpr std::int64_t kServida = base::version::VERSION_ESQUEMA;
  if (origen->version > kServida)
    return falla(rechazo(fmt::format("La base está en la versión {} y este POS solo conoce hasta la {}: es una base "
                                     "de una versión MÁS NUEVA del programa. No se atiende contra un esquema que el "
                                     "código no conoce.",
                                     origen->version, kServida)));
  // Newer versions have already returned, so only older ones get here. With a served version of
  // 12, a copy at 13 stops at the first test and one at 11 stops at this one; only 12 goes on.
  if (origen->version != kServida)
    return falla(rechazo(fmt::format("La base está en la versión {} y este POS trabaja con la {}: es una copia de "
                                     "una versión ANTERIOR del programa, y este POS no actualiza bases. No se "
                                     "restauró nada: tu base quedó exactamente como estaba.",
                                     origen->version, kServida)));
  if (auto r = comprobar_tamano_de_pagina(*origen, estado.ruta_base); !r) return falla(rechazo(std::move(r).error()));
  auto ahora = caja::reloj::ahora_local();
  if (!ahora)
    return falla(ErrorRestauracion{TipoErrorRestauracion::Falla, nucleo::mostrar_error_negocio(ahora.error())});
  auto hecho = restaurar_con_marca(
      estado.ruta_base, ruta_acceso(estado), *origen, std::string(prefijo) + sello(*ahora), false,
      [&estado] { trabajo_tras_restaurar(estado); },
      [&estado](const MotivoDeFalla& motivo) { avisar_restauracion_inconclusa(estado, motivo); });
  if (!hecho) return falla(std::move(hecho).error());
  // origen is moved from only now, because the checks and the restore above still read it.
  return Restaurada{std::move(origen).valor(), std::move(hecho).valor()};
}

// Drops what was derived from the replaced database, then runs the queue's startup recovery
// against the restored one. The result of deleting the summaries is discarded, so a failure there
// does not stop the queue recovery.
void trabajo_tras_restaurar(const main::EstadoServidor& estado) {
  vaciar_estado_en_memoria(estado);
  // Rebuilt from the restored sales by the next summary job.
  (void)caja::precalculo::borrar_resumenes(estado.ruta_base);
  caja::cola::recuperar_cola_al_arrancar(estado.ruta_base, estado.arnes_barrera);
}

main::ProblemaArranque problema_de_restauracion_inconclusa(std::string texto, const MotivoDeFalla& motivo) {
  main::ProblemaArranque problema{main::ClaseProblema::Restauracion, std::move(texto), std::nullopt};
  // A write the machine refused, or a file another program holds, after the
  // materials were checked: the next start finishes it once the cause is
  // gone, as the screen then says.
  if (motivo.escritura) problema.escritura_pendiente = motivo.escritura->causa;
  problema.tomado = motivo.tomado;
  return problema;
}

void avisar_restauracion_inconclusa(const main::EstadoServidor& estado, const MotivoDeFalla& motivo) {
  estado.fijar_problema(
      problema_de_restauracion_inconclusa("Se estaba restaurando una copia y no se pudo terminar: " + motivo.texto, motivo));
}

// Rechazo answers 400 because another file is needed; Falla and AMedias answer 500.
app::Respuesta restaurar_copia_subida(const main::EstadoServidor& estado, const std::optional<fs::path>& archivo) {
  if (!archivo) return app::respuesta_error_json(400, "Falta el archivo .db a restaurar");
  // Declared outside the if so that the folder outlives the creation step and can be released
  // explicitly after the restore.
  std::optional<acceso::paquete::CarpetaTemporal> carpeta;
  if (auto c = acceso::paquete::crear_carpeta_temporal("velmo-restaurar"))
    carpeta.emplace(std::move(c).valor());
  else
    return app::respuesta_error_json(500, c.error().descripcion);
  auto hecho = restaurar_desde_archivo(estado, *archivo, carpeta->ruta(), "pre_destructiva_");
  carpeta.reset();  // the staging copies go before the answer
  std::error_code ec;
  if (!hecho) {
    const ErrorRestauracion& e = hecho.error();
    switch (e.tipo) {
      case TipoErrorRestauracion::Rechazo: return app::respuesta_error_json(400, e.texto);
      case TipoErrorRestauracion::Falla:
        if (e.tomado)
          return app::respuesta_error_json(500, "No se restauró la copia: " + por_que_tomado(*e.tomado) +
                                                    " No se tocó nada: tu base quedó exactamente como estaba. Qué "
                                                    "hacer: cerrá ese programa y volvé a restaurar la copia.");
        return app::respuesta_error_json(500, e.texto);
      // The restore has begun but is not finished, so the answer also carries the "/recuperacion"
      // path. When another program holds a file, escrito picks the wording: whether the live
      // database has already been written to or is still untouched.
      case TipoErrorRestauracion::AMedias: {
        std::string texto = e.texto;
        if (e.tomado)
          texto = (e.tomado->escrito ? "La copia quedó guardada y ya se escribió en tu base, pero no se pudo "
                                       "terminar de ponerla en su lugar: "
                                     : "La copia quedó guardada para reemplazar tu base, pero no se pudo ponerla en su "
                                       "lugar: ") +
                  por_que_tomado(*e.tomado) +
                  (e.tomado->escrito ? " No se perdió nada: la copia y tus datos de antes están guardados."
                                     : " No se tocó nada: tus datos siguen como estaban.") +
                  " Qué hacer: cerrá ese programa y volvé a abrir Velmora: al abrirse, el POS termina de restaurar "
                  "la copia.";
        return app::respuesta_json(
            500, app::json_objeto({{"error", app::json_texto(texto)}, {"recuperacion", app::json_texto("/recuperacion")}}));
      }
    }
  }
  for (const std::string& aviso : hecho->resultado.avisos) main::escribir_linea(stderr, "AVISO: " + aviso);

  // Held until the function returns, so the size and the integrity check are both read under the
  // same read lock.
  nucleo::CerrojoDeDatos::Lectura datos(nucleo::cerrojo_de_datos());
  // The error_code overload does not throw on a filesystem error: the restore is already done, so
  // an unreadable size is reported as 0 instead of failing the request.
  const auto bytes = fs::file_size(estado.ruta_base, ec);
  const std::string integridad = acceso::paquete::comprobar_integridad(estado.ruta_base).texto;
  // Serves as both "desde" and "hasta", with an empty "aplicadas" list, because
  // restaurar_desde_archivo accepts only a copy already at the served version.
  const std::int64_t version = hecho->origen.version;
  return app::respuesta_json(
      200, app::json_objeto({
               {"backup_previo", app::json_texto(hecho->resultado.ruta_salvaguarda.string())},
               {"bytes", app::json_entero(ec ? 0 : static_cast<std::int64_t>(bytes))},
               {"integridad", app::json_texto(integridad)},
               {"migraciones", app::json_objeto({{"aplicadas", app::json_lista({})},
                                                 {"desde", app::json_entero(version)},
                                                 {"hasta", app::json_entero(version)}})},
               {"restaurado_desde", app::json_texto(archivo->string())},
           }));
}

}  // namespace servidor::respaldo
