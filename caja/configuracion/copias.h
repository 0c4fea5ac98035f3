// What lets the owner learn that backups stopped working, and what makes the
// program wait for a copy: the reason of a failed backup, the write test of
// a backup folder, and the count of copies in progress (backups, restores,
// backup and data downloads) that shutdown and the tray respect.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "plataforma/carpetas.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"

namespace caja::configuracion {

inline constexpr std::string_view kMotivoPendrive = "¿Está enchufado el pendrive?";
inline constexpr std::string_view kMotivoProtegida = "Windows no deja escribir ahí";
inline constexpr std::string_view kMotivoBloqueada =
    "Windows no dejó escribir la copia en esa carpeta. Puede ser la protección contra ransomware o los permisos.";
inline constexpr std::string_view kMotivoGeneral = "No se pudo guardar la copia en esa carpeta.";

// The owner's reason for a failure: code 3 the pendrive, code 5 a protected
// folder, a text holding "unable to open database file" a blocked copy,
// anything else the general reason.
std::string motivo_de_falla_backup(bool es_error_so, int32_t codigo_so, std::string_view texto);

// Python's datetime.isoformat() of a date-time without zone:
// "2024-05-01T13:05:00", with ".ffffff" only when the microseconds are not 0.
std::string fecha_hora_iso(const puro::tiempo::FechaHora& t);

// None when a backup could be written in `carpeta` (created with its parents
// when missing): a probe file ".velmo_prueba_escritura_{pid}_{n}", n from 0
// to 99 skipping names taken, is created and deleted. Otherwise one of the
// four reasons.
std::optional<std::string> probar_carpeta_de_backup(std::string_view carpeta,
                                                    bool posix = plataforma::carpetas::kRutasPosix);

inline constexpr std::string_view kArchivoDeFalla = "backup_ultima_falla.json";

// Clears the failure record (after a success) or writes it (after a
// failure): {"fecha": the local time in isoformat, "motivo": the reason} in
// backup_ultima_falla.json of the data folder, through a ".tmp" file and a
// rename so that no reader sees half of it. Without a data folder there is
// no record. Best effort: nothing is reported.
void anotar_resultado_backup(const std::optional<std::string>& carpeta_de_datos, bool ok, bool es_error_so,
                             int32_t codigo_so, std::string_view texto);

// The failure record as a JSON document; none without a folder, when the
// file cannot be read, or when it is not one JSON document.
std::optional<nlohmann::json> leer_ultima_falla_backup(const std::optional<std::string>& carpeta_de_datos);

// What the owner reads before deleting the local data: the data folder,
// whether electronic invoicing is configured, what a deletion removes, and
// the warnings.
puro::Resultado<nucleo::ValorRespuesta, nucleo::ErrorNegocio> info_datos_locales(
    const std::filesystem::path& ruta_bd, const std::optional<std::string>& carpeta);

// The process-wide count of copies in progress. Once the shutdown has
// looked and found none at work (hay_copia_al_apagar), no copy is admitted:
// entrar_copia_en_curso then answers false and counts nothing, so that no
// copy begins that the end of the process would cut short. While one is at
// work the shutdown waits, and others may still join it.
[[nodiscard]] bool entrar_copia_en_curso();
// Only after an entry that was admitted.
void salir_copia_en_curso();
bool hay_copia_en_curso();
int64_t contar_copias_en_curso();
// The shutdown's copy test: true while a copy is at work; the first answer
// false admits no copy from then on.
bool hay_copia_al_apagar();

// What a copy that was not admitted answers.
inline constexpr std::string_view kCerrandoSinCopia = "Velmora se está cerrando: la copia no se empezó.";

// Counts one copy in progress while alive, when admitted.
class CopiaEnCurso {
 public:
  CopiaEnCurso() : admitida_(entrar_copia_en_curso()) {}
  ~CopiaEnCurso() {
    if (admitida_) salir_copia_en_curso();
  }
  CopiaEnCurso(const CopiaEnCurso&) = delete;
  CopiaEnCurso& operator=(const CopiaEnCurso&) = delete;
  // False when the shutdown had already found no copy at work: the copy
  // must not begin.
  bool admitida() const { return admitida_; }

 private:
  bool admitida_;
};

}  // namespace caja::configuracion
