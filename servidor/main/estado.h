// EstadoServidor, the one record of shared application state, built once at
// start-up and shared by every request, task and the tray; the start-up
// problem that puts the server into recovery mode; and the small operations
// beside it (administrator notices, the staff-door texts, the test trace).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "acceso/aparatos.h"
#include "acceso/freno.h"
#include "acceso/reloj.h"
#include "acceso/ritmo.h"
#include "acceso/sesiones.h"
#include "jinja/entorno.h"
#include "puro/resultado.h"
#include "servidor/acceso_pantallas/permisos.h"
#include "servidor/main/argumentos.h"
#include "servidor/metricas/medidor.h"
#include "servidor/respaldo/origen.h"

namespace servidor::main {

enum class ClaseProblema { Casa, Base, Restauracion };

// The database SQLite found damaged (malformed, or not a database at all),
// the file itself or its write-ahead log alone. `Kelp`: only kelp.db,
// pos.db having passed the same whole check. `Acceso`: acceso.db, met while
// serving, the business databases being sound; no backup holds it, and the
// next start keeps a damaged file aside and makes a new one, so reopening
// is the way out there too.
enum class ArchivoDanado { Pos, Kelp, Acceso };

// A log cut short under the index that served it: the frames its -wal
// still holds whole, and those its index (the -shm) names.
struct RegistroCortado {
  std::uint64_t marcos = 0;
  std::uint64_t nombrados = 0;
};

// The log of a damaged database, kept aside: the database it belongs to
// (the file ArchivoDanado names), and the folder it was kept aside in (none
// when it could not be kept, or held nothing); `cortado` when the damage is
// a cut, the changes of the frames it no longer holds being lost.
struct RegistroDanado {
  std::filesystem::path base;
  std::optional<std::filesystem::path> aparte;
  std::optional<RegistroCortado> cortado = std::nullopt;
};

// What stands in the way in a problem of class Casa, for the gate's few
// words of what its screen says.
enum class TrabaDeCasa {
  Carpeta,    // a folder could not be made ready (or a deletion finished)
  Escritura,  // the machine refuses writes to a folder or a file of the data
  Aparte,     // something had to be kept aside first and could not be
};

// Its presence is recovery mode: the recovery screen and the tray show it.
struct ProblemaArranque {
  ClaseProblema clase;
  std::string texto;
  std::optional<std::int64_t> version;  // read from a refused database
  // Set only for damage, whose way out is the newest sound copy, or for a
  // log alone a new start; a sound database that is not this program's is
  // no damage.
  std::optional<ArchivoDanado> danado = std::nullopt;
  // Its log as kept aside: with `solo_del_registro`, and with `Acceso`.
  std::optional<RegistroDanado> registro = std::nullopt;
  // With `danado`, met while serving: the damage is its log's alone. The
  // file by itself is sound, and so are the data as the next start reads
  // them (dano_solo_del_registro), so reopening the program is the way out.
  bool solo_del_registro = false;
  // A file another program holds. Class Base: its check (the start's
  // version probe, or the whole check) could not run, at start or while
  // serving; nothing is known of it, so it is never with `danado`: nothing
  // was protected, moved or kept aside, and freeing it and starting again
  // is the way out. Class Restauracion: the materials passed their digest
  // check and the finish could not write it (SQLite's lock, or its check
  // could not read it): no live file was written, and a new start finishes
  // the restore once that program lets go.
  std::optional<respaldo::ArchivoTomado> tomado = std::nullopt;
  // Class Restauracion: the restore's materials passed their digest check
  // and what failed was a write (a full disk, a folder that refuses it),
  // the system's error as the program words file failures. A new start
  // finishes the restore once that cause is gone.
  std::optional<std::string> escritura_pendiente = std::nullopt;
  TrabaDeCasa traba = TrabaDeCasa::Carpeta;  // with class Casa
};

struct HttpsActivo {
  std::vector<unsigned char> certificado;  // DER of the first certificate; empty when unreadable
  std::uint16_t puerto;
};

class EstadoServidor {
 public:
  // Fixed when the state is built; read without locks.
  std::filesystem::path carpeta_arranque;
  std::filesystem::path ruta_base;
  std::filesystem::path carpeta_acceso;  // folder of acceso.db
  std::optional<std::filesystem::path> casa_negocio;
  std::optional<std::filesystem::path> casa_host;
  std::optional<std::string> arnes_barrera;  // ARNES_BARRERA when set, also empty
  // The monotonic clock of the guards (the system's; tests give their own)
  // and its reading when the state was built, from which the request-rate
  // gate counts milliseconds.
  std::shared_ptr<const acceso::reloj::Monotono> reloj = acceso::reloj::del_sistema();
  acceso::reloj::Instante inicio_servidor{};
  std::optional<std::uint16_t> puerto_personal;
  std::uint16_t puerto = 8080;
  bool sin_auth = false;

  // The template environment, built once; the response meter, only with a
  // host home (without one nothing is recorded).
  std::shared_ptr<const jinja::Entorno> plantillas;
  std::shared_ptr<metricas::MedidorRespuesta> registro_metricas;

  // The recovery permissions handed out by the password recovery screens
  // (PermisosRecuperacion), timed with `reloj`.
  std::shared_ptr<acceso_pantallas::PermisosRecuperacion> fichas_acceso =
      std::make_shared<acceso_pantallas::PermisosRecuperacion>();
  // The sessions opened by creating the first administrator
  // (SesionesDeInstalacion), with the instant of `reloj` each was entered.
  std::shared_ptr<acceso::sesiones::SesionesDeInstalacion> tabla_acceso =
      std::make_shared<acceso::sesiones::SesionesDeInstalacion>();

  // The guards, built by armar_estado and never absent after it: the login and
  // recovery limiter over acceso.db (without a database when it could not be
  // opened, which is then the start-up problem), the pending pairing
  // invitations on a served clock of base 0, and the request-rate windows
  // behind their lock. Each has its own lock.
  std::shared_ptr<acceso::freno::Freno> freno_entradas;
  std::shared_ptr<acceso::aparatos::CodigosVinculo> codigos_vinculo;
  std::shared_ptr<acceso::ritmo::RitmoCompartido> ritmo_pedidos;

  // Milliseconds of `reloj` since the state was built.
  std::int64_t ms_desde_inicio() const;

  // Under a shared lock. The one field that changes while the server runs
  // (a restore that stopped after its commit sets it), behind its own lock.
  std::optional<ProblemaArranque> problema() const;
  bool en_recuperacion() const;
  void fijar_problema(std::optional<ProblemaArranque> problema) const;

  // Set by the deletion of the local data and never cleared: until the
  // program is closed every request is told so, and nothing opens (and so
  // re-creates) a database file.
  bool datos_eliminados() const { return datos_eliminados_.load(std::memory_order_acquire); }
  void marcar_datos_eliminados() const { datos_eliminados_.store(true, std::memory_order_release); }

  // Under its mutex; none until the HTTPS listener is bound.
  std::optional<HttpsActivo> https_activo() const;
  void fijar_https_activo(HttpsActivo https);

  // Writes "AVISO: {texto}" to the standard error stream and stores the
  // notice for the administrator: with `unico`, not when the same text was
  // ever stored; without, not while the same text waits unread. A failure
  // is written to the standard error stream and goes no further; false then.
  bool anotar_aviso(std::string_view texto, bool unico) const;

 private:
  mutable std::shared_mutex candado_problema_;
  mutable std::optional<ProblemaArranque> problema_;
  mutable std::atomic<bool> datos_eliminados_{false};
  mutable std::mutex candado_https_;
  std::optional<HttpsActivo> https_;
};

// Builds the state from the start-up settings and the start-up problem (or
// none). The folder of acceso.db is the host home, else the database's
// folder, else "."; when it cannot be opened the state gets a problem of
// class Casa (unless there is one already). With the database ready, the
// access database is brought in line and its notices are written to the
// standard error stream. The error text ends the start (status 2).
puro::Resultado<std::shared_ptr<EstadoServidor>, std::string> armar_estado(
    const ConfigArranque& config, std::optional<ProblemaArranque> problema,
    std::shared_ptr<const acceso::reloj::Monotono> reloj = acceso::reloj::del_sistema());

// The folder that holds `ruta`: its parent (empty for a bare name, which
// means the current folder); none for a path with nothing to drop (the empty
// path, a root).
std::optional<std::filesystem::path> carpeta_que_contiene(const std::filesystem::path& ruta);

// The notice when the staff port is the main port.
std::string mensaje_puerta_personal_repetida(std::uint16_t puerto);
// The notice when the staff listener cannot bind; `en_uso`: the operating
// system said the address is in use.
std::string mensaje_puerta_personal_fallida(std::uint16_t puerto, bool en_uso);
// "avisos: " + the SQLite error.
std::string mensaje_error_avisos(std::string_view error_sqlite);

// With VELMO_PRUEBA_TRAZA set, appends "{evento} pos={nombre del local}" to
// the file it names. Never fails the caller.
void anotar_traza_prueba(std::string_view evento, const std::filesystem::path& ruta_base);

// The first column of the first row of a read-only query without
// parameters, as text (integers in decimal); "?" on any failure, an empty
// result or another kind of value.
std::string consultar_valor_texto(const std::filesystem::path& ruta_base, std::string_view consulta);

}  // namespace servidor::main
