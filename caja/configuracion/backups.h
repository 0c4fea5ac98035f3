// The restaurant's backups: one archive per backup in the backup folder,
// named after the restaurant and the local time, written under a temporary
// ".parcial" name, verified, moved into place, and followed by a rotation
// that keeps the 60 newest (unless the clock seems to run late). Backups are
// made on demand, and automatically when the server starts and when a cash
// shift is closed, as the setting backup_disparadores says. Their health is
// judged from the failure record, the newest archive and the latest sale.
//
// The archive is the backup package of the backup subsystem, which the
// program hands in once at start-up (usar_empaquetado): the cash desk writes
// and checks packages only through it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caja/configuracion/ajustes.h"
#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "plataforma/archivos.h"
#include "plataforma/carpetas.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"

namespace caja::configuracion {

// Why a package could not be written.
struct FallaDePaquete {
  enum class Tipo {
    AbrirBase,  // the database could not be opened
    Mensaje,    // the writer's own text
    Archivo,    // a file operation failed
  };
  Tipo tipo;
  std::string mensaje;                    // Mensaje
  plataforma::archivos::ErrorSo archivo;  // Archivo
};

struct Empaquetado {
  // Writes the package of the database at `destino` (created or
  // truncated); none on success. A partial file may be left on failure.
  std::function<std::optional<FallaDePaquete>(const std::filesystem::path& ruta_bd,
                                              const std::filesystem::path& destino)>
      armar;
  // None when the written package is good, else why not.
  std::function<std::optional<std::string>(const std::filesystem::path& paquete)> verificar;
};

// The package writer and checker every backup uses from now on. Called once
// at start-up, before any backup; tests hand in a stand-in.
void usar_empaquetado(Empaquetado empaquetado);

inline constexpr int kArchivosConservados = 60;

// The restaurant's name as a file-name prefix: stripped, without the nine
// characters Windows refuses in names nor control characters, runs of white
// space as one "_"; "pos_restaurante" when nothing is left.
std::string slug_del_local(std::string_view nombre);

// A name of this system's archives: `prefijo` (the slug and "_"), a
// decimal digit, ".tar" at the end (or ".db", an older backup, with
// `acepta_db`).
bool es_nombre_de_backup(std::string_view nombre, std::string_view prefijo, bool acepta_db);

// Whether the name ends as an archive's does after any slug,
// "_{AAAA-MM-DD}_{HH}h{MM}.tar": for a folder whose restaurant's name is
// not known.
bool lleva_sello_de_backup(std::string_view nombre);

// The moment an archive's name says it was taken, "{AAAA-MM-DD}_{HH}h{MM}"
// as Paraguay's wall time to the minute: right after `prefijo` when the
// restaurant's prefix is known, else right before ".tar". None when the
// name holds no such time (a 13th month, a 25th hour, no stamp at all).
std::optional<puro::tiempo::FechaHora> hora_del_nombre_de_backup(std::string_view nombre,
                                                                 std::optional<std::string_view> prefijo);

// A local time written whole as `molde` says: Y, M, D, H, N and S stand for
// the digits of the year, month, day, hour, minute and second, anything
// else for itself ("YYYY-MM-DD_HHhNN" is an archive's). None when the text
// does not fit the mold or names no moment of the calendar.
std::optional<puro::tiempo::FechaHora> leer_sello(std::string_view texto, std::string_view molde);

// The setting backup_dir when it is a non-empty text, else "backups" beside
// the database file ("backups" alone when its path has no folder part).
std::string carpeta_de_backups(const std::filesystem::path& ruta_bd, const std::optional<std::string>& backup_dir,
                               bool posix = plataforma::carpetas::kRutasPosix);

struct ResultadoBackup {
  std::string error;                   // empty after a success
  std::optional<std::string> archivo;  // the archive written
  nucleo::ValorRespuesta resumen;      // {"origen", "destino", "bytes", "duracion_ms", "ok", "eliminados_antiguos"[, "rotacion_omitida"]} or {"ok": false, "error"}
  bool es_error_so = false;
  int32_t codigo_so = 0;
  bool ok = false;
};

// {"ok": false, "error": texto}, with the Windows code of the file failure
// when there was one.
ResultadoBackup resultado_de_falla(std::string texto, bool es_error_so = false, int32_t codigo_so = 0);

struct UltimoBackup {
  std::string nombre;
  std::string ruta;
  int64_t modificado;  // 100-ns units since 1601-01-01 UTC
};

// The newest archive (or older ".db" copy) of the backup folder; none when
// there is none or the folder cannot be listed.
puro::Resultado<std::optional<UltimoBackup>, nucleo::ErrorNegocio> ultimo_backup(const std::filesystem::path& ruta_bd);

// Removes the ".tar.parcial" files of the backup folder `carpeta` that no
// live process is writing (a backup cut short by the end of its process:
// kill -9, a power cut), whichever installation sharing the folder left
// them; only regular files named as escribir_backup names them. Gives their
// paths.
std::vector<std::string> borrar_parciales_abandonados(const std::string& carpeta);

// One backup and its rotation, keeping `conservar` archives. The ".parcial"
// file is marked as in use while it is written; when another holder marks
// it, the backup fails and leaves that file alone.
ResultadoBackup escribir_backup(const std::filesystem::path& ruta_bd, const std::optional<std::string>& backup_dir,
                                std::string_view slug, int conservar);

// A backup now: the settings, the count of copies in progress and the copy
// lock around escribir_backup, then the failure record. A failed copy is a
// ResultadoBackup with ok false; the error is only for settings that cannot
// be read.
puro::Resultado<ResultadoBackup, nucleo::ErrorNegocio> hacer_backup_ahora(
    const std::filesystem::path& ruta_bd, const std::optional<std::string>& carpeta_de_datos);

// The backup a trigger asks for, when it is listed in the settings and, for
// "inicio", when the newest backup is at least 12 hours old (and not dated
// in the future); none when no backup is due. With "inicio" (the start of
// the server) the abandoned ".parcial" files of the backup folder are
// removed first, whether a backup is due or not.
puro::Resultado<std::optional<ResultadoBackup>, nucleo::ErrorNegocio> backup_automatico(
    const std::filesystem::path& ruta_bd, const std::optional<std::string>& carpeta_de_datos,
    std::string_view disparador);

// Starts the background job "configuracion.encolar_backup_automatico" that
// runs backup_automatico and keeps its outcome as the last automatic backup.
void encolar_backup_automatico(const std::filesystem::path& ruta_bd, const std::optional<std::string>& carpeta_de_datos,
                               const std::optional<std::string>& carpeta_de_trabajos, std::string_view disparador);

// A copy of the last automatic backup's record: {"disparador", then the
// summary's entries}; none before the first.
std::optional<nucleo::ValorRespuesta> ultimo_backup_automatico();

// {"salud": "ok", "motivo": null} or {"salud": "atencion", "motivo": ...}.
// Never fails: every failure of its inputs is a reason.
nucleo::ValorRespuesta salud_del_backup(const std::filesystem::path& ruta_bd,
                                        const std::optional<std::string>& carpeta_de_datos);
nucleo::ValorRespuesta salud_atencion(std::string motivo);

}  // namespace caja::configuracion
