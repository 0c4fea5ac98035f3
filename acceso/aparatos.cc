/*
 * Pairs devices with the business: an invitation is kept in memory under a random code, redeemed
 * with a signed proof, and turned into a device row plus one row per person who may use it.
 * Creating, redeeming and forgetting invitations share the store's map under its lock, while the
 * writes run on the caller's connection after that lock is released. The people written for a
 * device carry the creation date of their user, and later queries compare it so that a re-created
 * user does not inherit access. Results that carry a refusal hold the text shown to the user.
 */
#include "acceso/aparatos.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_set>

#include "acceso/auth/lectores.h"
#include "acceso/cripto.h"
#include "acceso/sentencias.h"
#include "nucleo/celda_texto.h"

namespace acceso::aparatos {

using nucleo::Conexion;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::falla;
using sentencias::Transaccion;

namespace {

// Also the answer for an invitation that expired and was since purged by the creation of another
// one, which is why the text names three causes.
constexpr std::string_view kNoExiste = "Ese código de vínculo no existe, ya se usó o venció. Pedí uno nuevo.";
constexpr std::string_view kVencido = "Ese código de vínculo venció. Pedí uno nuevo.";
constexpr std::string_view kPruebaErrada = "No se pudo vincular este aparato. Pedí un código nuevo.";
constexpr std::string_view kNadieActivo =
    "Las personas elegidas para este aparato ya no están activas. Pedí un código nuevo.";
constexpr std::string_view kSinPersonas = "Elegí al menos una persona que va a entrar en este aparato.";
constexpr std::string_view kPersonaNoValida = "Elegí personas de la lista.";
constexpr std::string_view kPersonaInactiva =
    "Una de las personas elegidas no existe o está dada de baja. Recargá la lista.";

// The creation date is copied from the user row as `alta`, never taken from the caller. An id that
// is missing or inactive selects no row, so nothing is inserted and no error is raised; OR IGNORE
// likewise passes over a person already listed.
constexpr std::string_view kAgregarPersona =
    "INSERT OR IGNORE INTO acceso.aparato_personas (id_aparato, id_usuario, alta) "
    "SELECT ?2, id, fecha_creacion FROM main.usuarios WHERE id = ?1 AND activo = 1";

// The rows written for the people that still count; inactive ones skipped.
ResSqlite<std::int64_t> agregar_personas(Conexion& c, std::int64_t id_aparato,
                                         const std::vector<std::int64_t>& personas) {
  std::int64_t escritas = 0;
  // Sums the rows changed by each insert: for three ids of which one is inactive the result is 2.
  // Callers hold a transaction open, so an error midway leaves no partial list.
  for (std::int64_t persona : personas)
    escritas += PROBAR(sentencias::ejecutar(c, kAgregarPersona, {ValorSql::entero(persona), ValorSql::entero(id_aparato)}));
  return escritas;
}

// Steps 5 to 7 of a redemption: the device, its people, and the commit.
ResSqlite<std::optional<std::int64_t>> guardar_aparato(Conexion& c, const InvitacionVinculo& inv) {
  Transaccion t = PROBAR(Transaccion::abrir(c));
  // Without a creator ?3 is null, `id = NULL` matches no user, and both vinculado_por and
  // vinculado_por_alta are stored as null.
  PROBAR(sentencias::ejecutar(
      c,
      "INSERT INTO acceso.aparatos (nombre, clave, vinculado_por, vinculado_por_alta, para_admin) "
      "VALUES (?1, ?2, ?3, (SELECT fecha_creacion FROM main.usuarios WHERE id = ?3), ?4)",
      {ValorSql::texto(inv.nombre), ValorSql::blob(nucleo::Bytes(inv.clave.begin(), inv.clave.end())),
       inv.vinculado_por ? ValorSql::entero(*inv.vinculado_por) : ValorSql::nulo(),
       ValorSql::entero(inv.para_admin ? 1 : 0)}));
  // Must be read before the people are inserted, since those inserts on the same connection can
  // change the last rowid.
  const std::int64_t id = sqlite3_last_insert_rowid(c.db());
  // Nobody left to use it: the transaction goes back with the device row.
  if (PROBAR(agregar_personas(c, id, inv.personas)) == 0) return std::optional<std::int64_t>();
  PROBAR(t.confirmar());
  return std::optional<std::int64_t>(id);
}

// Shared by the two public checks. `condicion` is pasted into the SQL, so it must be a fixed
// fragment that refers to ?2, as both callers pass; the value that identifies the person is bound
// through `quien`.
ResSqlite<Admision> admite(Conexion& c, std::string_view condicion, ValorSql quien, std::int64_t id_aparato,
                           std::string_view nombre_a_mostrar) {
  // IS instead of = lets a null creation date match a null `alta`. One subquery decides whether
  // any of the person's roles is admin or gerencia, so somebody who is both cajero and gerencia
  // counts as a boss.
  const std::string sql =
      "SELECT EXISTS (SELECT 1 FROM main.usuario_roles r WHERE r.id_usuario = u.id AND r.rol IN ('admin', "
      "'gerencia')) AS jefe, a.para_admin AS para_admin FROM acceso.aparato_personas p JOIN acceso.aparatos a ON "
      "a.id = p.id_aparato JOIN main.usuarios u ON u.id = p.id_usuario AND u.fecha_creacion IS p.alta WHERE "
      "p.id_aparato = ?1 AND " +
      std::string(condicion) + " AND u.activo = 1";
  const auto filas = PROBAR(sentencias::filas(c, sql, {ValorSql::entero(id_aparato), std::move(quien)}));
  // No row covers several cases with one answer: an unknown device, a person not listed on it, an
  // inactive one, or one whose creation date differs from the one written.
  if (filas.empty())
    return Admision("Este aparato no está habilitado para " + std::string(nombre_a_mostrar) +
                    ". Pedile al admin que lo agregue en Administración › Aparatos.");
  const std::int64_t* jefe = filas.front().celda("jefe").si_entero();
  const std::int64_t* para_admin = filas.front().celda("para_admin").si_entero();
  // A null para_admin counts as not allowed, so a boss gets in only where the flag is a nonzero
  // integer.
  if (jefe != nullptr && *jefe != 0 && (para_admin == nullptr || *para_admin == 0))
    return Admision(
        "Este aparato no está habilitado para entrar como admin o gerencia. Pedile al admin que lo marque «para "
        "admin o gerencia» en Administración › Aparatos, o entrá desde la PC del local.");
  return Admision();
}

}  // namespace

std::unique_ptr<CodigosVinculo> crear_codigos_vinculo(reloj::RelojServido reloj) {
  return std::make_unique<CodigosVinculo>(std::move(reloj));
}

puro::Resultado<CodigoVinculo, azar::SinAzar> crear_codigo_vinculo(CodigosVinculo& store, std::string nombre,
                                                                  std::optional<std::int64_t> creador,
                                                                  std::vector<std::int64_t> personas,
                                                                  bool para_admin) {
  // The random bytes are drawn before the lock is taken, and a failure there returns with the
  // store untouched. The fragment has 76 characters: 32 for the code, the dot, and 43 for the key.
  std::string codigo = azar::a_hex(PROBAR(azar::bytes_aleatorios(kLargoCodigo)));
  azar::Bytes clave = PROBAR(azar::bytes_aleatorios(kLargoClave));
  const std::int64_t ahora = store.reloj()();
  // Has to be built before the key is moved into the invitation below.
  std::string fragmento = codigo + "." + azar::a_base64url(clave);
  {
    std::lock_guard lock(store.candado());
    // An invitation is already expired at the exact millisecond of expira_ms, the same limit that
    // redemption applies. Purging here keeps abandoned invitations from piling up, as no timer
    // removes them.
    std::erase_if(store.pendientes(), [&](const auto& par) { return par.second.expira_ms <= ahora; });
    store.pendientes().insert_or_assign(
        codigo, InvitacionVinculo{creador, std::move(clave), std::move(nombre), std::move(personas),
                                  reloj::sumar_acotado(ahora, kValidezInvitacionMs), para_admin});
  }
  return CodigoVinculo{std::move(codigo), std::move(fragmento), kValidezInvitacionMs / 1000};
}

puro::Resultado<AparatoVinculado, std::string> vincular_aparato(CodigosVinculo& store, Conexion& c,
                                                                std::string_view codigo, std::string_view prueba) {
  std::optional<InvitacionVinculo> inv;
  {
    // Finding and erasing happen under one lock, so of two simultaneous attempts with the same
    // code just one obtains the invitation. The lock ends before the proof is checked and the
    // database written, so slow writes do not hold up other users of the store.
    std::lock_guard lock(store.candado());
    auto it = store.pendientes().find(codigo);
    if (it != store.pendientes().end()) {
      inv = std::move(it->second);
      store.pendientes().erase(it);
    }
  }
  if (!inv) return falla(std::string(kNoExiste));
  // Made at 0, an invitation is good at 299,999 ms and refused at 300,000. This message appears
  // when the expired entry was still in the map.
  if (store.reloj()() >= inv->expira_ms) return falla(std::string(kVencido));
  // The signed text must match the device's byte for byte: label, one line feed, then the code as
  // received, with nothing after it.
  const std::string texto = std::string(kEtiquetaVinculo) + "\n" + std::string(codigo);
  if (!azar::verificar_hmac_hex(inv->clave, cripto::bytes_de(texto), prueba)) return falla(std::string(kPruebaErrada));

  // From here on a failure also leaves the invitation spent, because it left the map before the
  // write began; the user needs a new code.
  auto id = guardar_aparato(c, *inv);
  if (!id) return falla("No se pudo guardar el aparato: " + id.error().texto);
  if (!*id) return falla(std::string(kNadieActivo));
  return AparatoVinculado{**id, std::move(inv->nombre)};
}

void olvidar_codigos_vinculo(CodigosVinculo& store) {
  // Declared before the lock, so it is destroyed after the lock is released: the swap is the only
  // work done while holding it, and the old keys and names are freed outside.
  std::map<std::string, InvitacionVinculo, std::less<>> viejas;
  std::lock_guard lock(store.candado());
  std::swap(viejas, store.pendientes());
}

puro::Resultado<std::vector<std::int64_t>, std::string> leer_personas_elegidas(Conexion& c,
                                                                               const puro::ValorPy& personas) {
  const puro::ListaPy* lista = personas.como_lista();
  if (lista == nullptr) return falla(std::string(kSinPersonas));
  std::vector<std::int64_t> ids;
  std::unordered_set<std::int64_t> vistos;
  // The types are checked for the whole list before any query. Something that is not an integer,
  // or an integer that does not fit in 64 bits, refuses the entire request.
  for (const puro::ValorPy& v : *lista) {
    const puro::Entero* n = v.como_int();
    const std::optional<std::int64_t> id = n ? puro::a_i64(*n) : std::nullopt;
    if (!id) return falla(std::string(kPersonaNoValida));
    if (vistos.insert(*id).second) ids.push_back(*id);
  }
  if (ids.empty()) return falla(std::string(kSinPersonas));
  for (std::int64_t id : ids) {
    // This check serves the message to the user. The people are filtered again when written, since
    // someone may be deactivated between the invitation and its redemption.
    auto activo =
        sentencias::existe(c, "SELECT EXISTS (SELECT 1 FROM main.usuarios WHERE id = ?1 AND activo = 1)",
                           {ValorSql::entero(id)});
    if (!activo) return falla("No se pudo leer la lista de personas: " + activo.error().texto);
    if (!*activo) return falla(std::string(kPersonaInactiva));
  }
  return ids;
}

ResSqlite<bool> actualizar_aparato(Conexion& c, std::int64_t id_aparato, const std::vector<std::int64_t>& personas,
                                   bool para_admin) {
  Transaccion t = PROBAR(Transaccion::abrir(c));
  // Goes first because it doubles as the test that the device exists and is active. SQLite counts
  // the rows matched, so setting the flag to the value it already had still gives 1.
  const std::int64_t cambiados =
      PROBAR(sentencias::ejecutar(c, "UPDATE acceso.aparatos SET para_admin = ?2 WHERE id = ?1 AND activo = 1",
                                  {ValorSql::entero(id_aparato), ValorSql::entero(para_admin ? 1 : 0)}));
  if (cambiados == 0) return false;
  PROBAR(sentencias::ejecutar(c, "DELETE FROM acceso.aparato_personas WHERE id_aparato = ?1",
                              {ValorSql::entero(id_aparato)}));
  // The count is not looked at here: if none of the people is active, the device is left with an
  // empty list and the result is still true.
  PROBAR(agregar_personas(c, id_aparato, personas));
  PROBAR(t.confirmar());
  return true;
}

ResSqlite<bool> desvincular_aparato(Conexion& c, std::int64_t id_aparato, std::string_view motivo) {
  // The condition on `activo` keeps the first date and reason: a second call changes no row and
  // returns false.
  const std::int64_t cambiados = PROBAR(sentencias::ejecutar(
      c,
      "UPDATE acceso.aparatos SET activo = 0, desvinculado_el = CURRENT_TIMESTAMP, motivo_baja = ?2 "
      "WHERE id = ?1 AND activo = 1",
      {ValorSql::entero(id_aparato), ValorSql::texto(std::string(motivo))}));
  return cambiados == 1;
}

ResSqlite<std::int64_t> quitar_persona_de_aparatos(Conexion& c, std::int64_t id_usuario) {
  // Goes by id alone, without comparing `alta`, so rows written for an earlier holder of the same
  // id go too, as do those of unlinked devices.
  return sentencias::ejecutar(c, "DELETE FROM acceso.aparato_personas WHERE id_usuario = ?1",
                              {ValorSql::entero(id_usuario)});
}

ResSqlite<std::vector<PersonaAparato>> personas_del_aparato(Conexion& c, std::int64_t id_aparato) {
  const auto filas = PROBAR(sentencias::filas(
      c,
      "SELECT u.id AS id, u.nombre AS nombre FROM acceso.aparato_personas p JOIN main.usuarios u ON u.id = "
      "p.id_usuario AND u.fecha_creacion IS p.alta WHERE p.id_aparato = ?1 AND u.activo = 1 ORDER BY u.nombre",
      {ValorSql::entero(id_aparato)}));
  std::vector<PersonaAparato> r;
  r.reserve(filas.size());
  for (const auto& f : filas) {
    const std::int64_t* id = f.celda("id").si_entero();
    r.push_back({id ? *id : 0, nucleo::texto_de_celda(f.celda("nombre"))});
  }
  return r;
}

ResSqlite<ValorRespuesta> listar_aparatos(Conexion& c) {
  const auto filas = PROBAR(sentencias::filas(
      c,
      "SELECT id, nombre, vinculado_el, ultimo_uso, activo, desvinculado_el, motivo_baja, para_admin "
      "FROM acceso.aparatos ORDER BY activo DESC, id"));
  ValorRespuesta::Lista lista;
  lista.reserve(filas.size());
  for (const auto& f : filas) {
    const std::int64_t* id = f.celda("id").si_entero();
    ValorRespuesta::Lista personas;
    // One more query per device; an error in any of them fails the whole listing. Unlinked devices
    // keep their people in the answer.
    if (id != nullptr)
      for (auto& p : PROBAR(personas_del_aparato(c, *id)))
        personas.push_back(ValorRespuesta::dict({{"id", ValorRespuesta::entero(p.id)},
                                                 {"nombre", ValorRespuesta::texto(std::move(p.nombre))}}));
    const std::int64_t* para_admin = f.celda("para_admin").si_entero();
    // The keys in byte order, as the answers write them.
    lista.push_back(ValorRespuesta::dict({
        {"activo", auth::celda_a_json(f.celda("activo"))},
        {"desvinculado_el", auth::celda_a_json(f.celda("desvinculado_el"))},
        {"id", auth::celda_a_json(f.celda("id"))},
        {"motivo_baja", auth::celda_a_json(f.celda("motivo_baja"))},
        {"nombre", auth::celda_a_json(f.celda("nombre"))},
        {"para_admin", ValorRespuesta::booleano(para_admin != nullptr && *para_admin != 0)},
        {"personas", ValorRespuesta::lista(std::move(personas))},
        {"ultimo_uso", auth::celda_a_json(f.celda("ultimo_uso"))},
        {"vinculado_el", auth::celda_a_json(f.celda("vinculado_el"))},
    }));
  }
  return ValorRespuesta::lista(std::move(lista));
}

ResSqlite<Admision> aparato_admite_usuario(Conexion& c, std::int64_t id_aparato, std::string_view nombre,
                                           std::string_view nombre_a_mostrar) {
  return admite(c, "u.nombre = ?2", ValorSql::texto(std::string(nombre)), id_aparato, nombre_a_mostrar);
}

ResSqlite<Admision> aparato_admite_id_usuario(Conexion& c, std::int64_t id_aparato, std::int64_t id_usuario,
                                              std::string_view nombre_a_mostrar) {
  return admite(c, "u.id = ?2", ValorSql::entero(id_usuario), id_aparato, nombre_a_mostrar);
}

}  // namespace acceso::aparatos
