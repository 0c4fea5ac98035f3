/*
 * Answers three reads about the business data: where the local data lives, how the backups stand,
 * and a fresh backup sent as a download. Each handler passes through con_roles first, so the body
 * runs only once the role check and the gerencia rule have let the request by, and it then works
 * on the database path and data folder taken from the Contexto. Failed reads end the handler at
 * once with the error's own answer. The download also holds a shared guard that outlives the
 * handler, because the file is still being sent after it returns.
 */
#include "caja/rutas/datos.h"

#include <memory>

#include "caja/configuracion/backups.h"
#include "caja/configuracion/copias.h"
#include "caja/configuracion/estado_local.h"
#include "caja/py/respuesta.h"
#include "caja/rutas/marco.h"
#include "caja/valor_json.h"
#include "nucleo/descarga.h"
#include "nucleo/respuesta_error.h"

namespace caja::rutas {
namespace {

using nucleo::RespuestaApi;
using nucleo::ValorRespuesta;

// 100-ns units between 1601-01-01 and 1970-01-01.
constexpr int64_t kDe1601a1970 = 116444736000000000;

// As Python's st_mtime: whole seconds plus the nanoseconds times 1e-9.
double segundos_desde_1970(int64_t modificado) {
  // A time at or before 1970 gives 0.0, which also keeps the division and remainder below from
  // ever seeing a negative count.
  if (modificado <= kDe1601a1970) return 0.0;
  const int64_t desde_1970 = modificado - kDe1601a1970;
  // Seconds and fraction are converted apart because a present-day count of 100-ns units is above
  // 2^53 and would lose digits as a double. With 15000000 units past 1970, the quotient is 1 and
  // the remainder 5000000, times 100 is 500000000 ns, so the result is 1.5.
  return static_cast<double>(desde_1970 / 10000000) + static_cast<double>((desde_1970 % 10000000) * 100) * 1e-9;
}

// A missing key and a value that is not a dict both give null, so the caller can always put the
// field in its answer. With a repeated key the first entry wins.
ValorRespuesta clave_o_nulo(const ValorRespuesta& dict, std::string_view clave) {
  if (const auto* d = dict.si_dict())
    for (const auto& [k, v] : *d)
      if (k == clave) return v;
  return ValorRespuesta::nulo();
}

}  // namespace

RespuestaApi api_admin_datos(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    auto info = configuracion::info_datos_locales(base_de_la_peticion(c), c.servicios.carpeta_datos());
    if (!info) return nucleo::respuesta_error(info.error());
    return RespuestaApi::json(200, std::move(info).valor());
  });
}

RespuestaApi api_backup_estado(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    const auto& ruta = base_de_la_peticion(c);
    const auto carpeta = c.servicios.carpeta_datos();
    // The schema version and the last backup are the two reads here whose failure turns the whole
    // answer into an error. The health, the last failure and the automatic backup's result are
    // only fields of the answer.
    auto version = configuracion::leer_version_base(ruta);
    if (!version) return nucleo::respuesta_error(version.error());
    const ValorRespuesta salud = configuracion::salud_del_backup(ruta, carpeta);
    auto ultimo = configuracion::ultimo_backup(ruta);
    if (!ultimo) return nucleo::respuesta_error(ultimo.error());
    const auto falla = configuracion::leer_ultima_falla_backup(carpeta);
    auto en_progreso = configuracion::ultimo_backup_automatico();

    ValorRespuesta::Dict d;
    // Two levels are opened here: the read already succeeded, and the inner value may still be
    // empty when there is no backup to report, which goes out as a null "ultimo".
    if (*ultimo)
      d.push_back({"ultimo", ValorRespuesta::dict({{"archivo", ValorRespuesta::texto((*ultimo)->nombre)},
                                                   {"ruta", ValorRespuesta::texto((*ultimo)->ruta)},
                                                   {"mtime", ValorRespuesta::calculado(
                                                                 segundos_desde_1970((*ultimo)->modificado))}})});
    else
      d.push_back({"ultimo", ValorRespuesta::nulo()});
    d.push_back({"en_progreso", en_progreso ? std::move(*en_progreso) : ValorRespuesta::nulo()});
    d.push_back({"version_schema", py::celda_a_valor_respuesta(std::move(*version))});
    d.push_back({"ultima_falla", falla ? json_serde_a_valor(*falla) : ValorRespuesta::nulo()});
    d.push_back({"salud", clave_o_nulo(salud, "salud")});
    d.push_back({"salud_motivo", clave_o_nulo(salud, "motivo")});
    // This key appears only while a copy is running. Otherwise it is left out rather than sent as
    // false, so a reader must treat its absence as "no copy".
    if (configuracion::hay_copia_en_curso()) d.push_back({"en_curso", ValorRespuesta::booleano(true)});
    return RespuestaApi::json(200, ValorRespuesta::dict(std::move(d)));
  });
}

RespuestaApi api_admin_backup_descargar(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    // The copy counts as in progress from the backup to the end of the
    // transfer (or the client hanging up): the guard travels with the
    // streamed body, and a shutdown never finds a moment between the two.
    auto guardia = std::make_shared<configuracion::CopiaEnCurso>();
    // The guard must be admitted before any backup starts; when it is not, the answer is a 500 and
    // no file is made.
    if (!guardia->admitida()) return responder_error_json(500, std::string(configuracion::kCerrandoSinCopia));
    const auto carpeta = c.servicios.carpeta_datos();
    auto hecho = configuracion::hacer_backup_ahora(base_de_la_peticion(c), carpeta);
    if (!hecho) return nucleo::respuesta_error(hecho.error());
    // A call that returned normally can still report a backup that was not made, so both the flag
    // and the file name are needed before the name is dereferenced below.
    if (!hecho->ok || !hecho->archivo) {
      std::string mensaje;
      // A stored failure record takes precedence over the error in the result. The result's error,
      // or the fixed text when that is empty, is used only if there is no record at all.
      if (const auto falla = configuracion::leer_ultima_falla_backup(carpeta)) {
        // The record's reason as it stands; anything but a text reads as none.
        if (falla->is_object() && falla->contains("motivo") && (*falla)["motivo"].is_string())
          mensaje = (*falla)["motivo"].get<std::string>();
      } else {
        mensaje = hecho->error.empty() ? "No se pudo generar el backup" : hecho->error;
      }
      return responder_error_json(500, std::move(mensaje));
    }
    const std::filesystem::path archivo(*hecho->archivo);
    // Moving the guard into the answer hands over its ownership. If it stayed in this function,
    // the copy would stop counting as in progress on return, with the transfer still to come.
    return RespuestaApi::archivo(200, "application/x-tar", archivo,
                                 {{"Content-Disposition", nucleo::disposicion_de_descarga(archivo.filename().string())},
                                  {"Cache-Control", "no-cache"}},
                                 std::move(guardia));
  });
}

}  // namespace caja::rutas
