// The login and recovery limiter: it slows down guessing by counting failed
// logins per user name and origin and per client address, and failed
// recovery attempts per user, and by refusing further attempts for a while
// once a limit is reached. The counts live in acceso.db, so a restart does
// not reset them, and its time is the served clock, which resumes after a
// restart from the last value it stored and ignores the PC's clock.
//
// Every operation takes the limiter's lock and opens, uses and closes a
// connection of its own (autocommit, busy timeout 5000 ms), which first
// stores the served clock's reading. The connection comes from the pool of
// acceso.db's path (nucleo::conexion_de_reserva); a new one first makes sure
// of the tables.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acceso/origen.h"
#include "acceso/reloj.h"
#include "puro/resultado.h"

namespace acceso::freno {

inline constexpr std::int64_t kVentanaLoginMs = 60'000;
inline constexpr std::int64_t kLimiteLogin = 8;      // per name and origin in the window
inline constexpr std::int64_t kLimiteDireccion = 40;  // per client address in the window
inline constexpr std::int64_t kFallosHastaBloqueo = 5;
inline constexpr std::int64_t kBloqueoRecuperacionMs = 900'000;
// What the recovery half answers when it cannot use its database.
inline constexpr std::int64_t kMinutosSinBase = 15;

class Freno {
 public:
  Freno(std::filesystem::path ruta_acceso, reloj::RelojServido reloj)
      : ruta_(std::move(ruta_acceso)), reloj_(std::move(reloj)) {}
  Freno(const Freno&) = delete;
  Freno& operator=(const Freno&) = delete;

  const std::filesystem::path& ruta() const { return ruta_; }
  const reloj::RelojServido& reloj() const { return reloj_; }
  // Serialises every operation of this limiter within the process.
  std::mutex& candado() { return candado_; }

 private:
  std::filesystem::path ruta_;
  reloj::RelojServido reloj_;
  std::mutex candado_;
};

// Makes `carpeta` (and its parents) when missing, makes sure of the tables
// in its acceso.db and starts the served clock from the highest value stored
// there (0 without one). The file-system or SQLite error text otherwise.
puro::Resultado<std::unique_ptr<Freno>, std::string> abrir_freno(
    const std::filesystem::path& carpeta, std::shared_ptr<const reloj::Monotono> fuente = reloj::del_sistema());

// The limiter the server runs with when abrir_freno failed: the clock starts
// at 0 and nothing is touched now; every operation still tries the database
// and reports that it could not.
std::unique_ptr<Freno> freno_sin_base(const std::filesystem::path& carpeta,
                                      std::shared_ptr<const reloj::Monotono> fuente = reloj::del_sistema());

// "login:{origin}:{characters in the name}:{name}", the name as typed.
std::string clave_login(std::string_view nombre, const OrigenPedido& origen);

// The failure rows one login attempt counted (its name key, and its address
// key when the origin is an address), handed back when the attempt ends.
struct ReservaFallos {
  std::vector<std::int64_t> filas;
  friend bool operator==(const ReservaFallos&, const ReservaFallos&) = default;
};

// Before the password is checked: counts the attempt under each key, or
// refuses it with "Demasiados intentos fallidos. Esperá {n}s y probá de
// nuevo." when a key already holds its limit in the last minute (nothing is
// counted then). A database failure is the refusal "freno: {error}".
// Then exactly one of: freno_limpiar (the login succeeded), freno_liberar
// (the attempt ended for another reason than the credentials), or nothing
// (wrong name or password: the rows count as failures).
puro::Resultado<ReservaFallos, std::string> freno_reservar(Freno& f, std::string_view nombre,
                                                          const OrigenPedido& origen);

// Forgets every failure of the name key and the attempt's own rows. Never
// reports failures.
void freno_limpiar(Freno& f, std::string_view nombre, const OrigenPedido& origen, const ReservaFallos& reserva);

// Forgets the attempt's own rows. Never reports failures.
void freno_liberar(Freno& f, const ReservaFallos& reserva);

// A user locked out of recovery, and the whole minutes left (at least 1).
struct Bloqueo {
  std::int64_t minutos;
  friend bool operator==(const Bloqueo&, const Bloqueo&) = default;
};

// One recovery attempt counted: the user's row as it was before, and
// whether this attempt, if it fails, is the one that starts the lockout.
struct ReservaRecuperacion {
  std::int64_t id_usuario;
  std::int64_t seguidos;
  std::int64_t hasta_ms;
  bool bloquea;
  friend bool operator==(const ReservaRecuperacion&, const ReservaRecuperacion&) = default;
};

// Only looks. Fails closed: without its database, locked for 15 minutes; a
// row that cannot be read, locked without end.
std::optional<Bloqueo> freno_recuperacion_bloqueo(Freno& f, std::int64_t id_usuario);

// Before the code or answers are checked: counts the attempt (the 5th
// consecutive one starts a lockout of 15 minutes and the count starts again
// at 0), or refuses while a lockout lasts. Every database failure answers
// locked for 15 minutes. Then: freno_recuperacion_acierto when they were
// right, freno_recuperacion_deshacer when the check itself failed, nothing
// when they were wrong.
puro::Resultado<ReservaRecuperacion, Bloqueo> freno_recuperacion_reservar(Freno& f, std::int64_t id_usuario);

// The count restarts; a lockout this very attempt started is undone.
void freno_recuperacion_acierto(Freno& f, const ReservaRecuperacion& reserva);

// The user's row as before the attempt, as if it had not been made.
void freno_recuperacion_deshacer(Freno& f, const ReservaRecuperacion& reserva);

}  // namespace acceso::freno
