/*
 * Ties each session token to the place it was opened and answers whether a request comes from that
 * place. Recording, checking and forgetting hash the presented token first, so they agree on the
 * key and the token itself never enters these statements; the cleanup compares digests that both
 * databases already hold. Apart from the database, a map guarded by one mutex keeps instants by
 * the plain token, in memory only.
 */
#include "acceso/sesiones.h"

#include "acceso/azar.h"
#include "acceso/cripto.h"
#include "acceso/sentencias.h"

namespace acceso::sesiones {

using nucleo::Conexion;
using nucleo::ValorSql;

std::string resumen_de_token(std::string_view token) { return azar::a_hex(cripto::sha256(cripto::bytes_de(token))); }

// No device id is stored as NULL, which comprobar_lugar later reads as this PC. The upsert keeps
// one row per digest, so the last place recorded wins.
ResSqlite<puro::Nada> anotar_lugar(Conexion& c, std::string_view token, std::optional<std::int64_t> id_aparato) {
  PROBAR(sentencias::ejecutar(c,
                              "INSERT INTO acceso.sesion_lugar (token_sha, id_aparato) VALUES (?1, ?2) "
                              "ON CONFLICT(token_sha) DO UPDATE SET id_aparato = excluded.id_aparato",
                              {ValorSql::texto(resumen_de_token(token)),
                               id_aparato ? ValorSql::entero(*id_aparato) : ValorSql::nulo()}));
  return puro::Nada{};
}

ResSqlite<std::optional<std::string_view>> comprobar_lugar(Conexion& c, std::string_view token,
                                                          const LugarPedido& lugar) {
  const auto filas = PROBAR(sentencias::filas(c, "SELECT id_aparato FROM acceso.sesion_lugar WHERE token_sha = ?1",
                                              {ValorSql::texto(resumen_de_token(token))}));
  // A session without a row and a row holding NULL both end as a null pointer here.
  const std::int64_t* guardado = filas.empty() ? nullptr : filas.front().celda("id_aparato").si_entero();
  using T = LugarPedido::Tipo;
  // With 3 stored, only Aparato with id 3 agrees; Aparato with id 4, Pc and Otro do not. Otro fits
  // neither branch.
  const bool coinciden = guardado == nullptr ? lugar.tipo == T::Pc
                                             : lugar.tipo == T::Aparato && lugar.id_aparato == *guardado;
  // A refusal is a successful result with text inside; the error side is kept for SQLite failures.
  if (coinciden) return std::optional<std::string_view>();
  return std::optional<std::string_view>(guardado == nullptr ? kAbiertaEnLaPc : kAbiertaEnOtroAparato);
}

// Once its row is gone, the token reads as opened on the PC. Deleting an absent row also succeeds.
ResSqlite<puro::Nada> olvidar_lugar(Conexion& c, std::string_view token) {
  PROBAR(sentencias::ejecutar(c, "DELETE FROM acceso.sesion_lugar WHERE token_sha = ?1",
                              {ValorSql::texto(resumen_de_token(token))}));
  return puro::Nada{};
}

ResSqlite<std::int64_t> limpiar_lugares(Conexion& c) {
  // SQLite cannot prepare a statement that names an absent table, so the check must come before
  // the DELETE.
  if (!PROBAR(sentencias::existe(
          c, "SELECT EXISTS (SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'sesiones_usuario')")))
    return std::int64_t{0};
  // The token column already holds each token's digest. One statement, so
  // one commit however many places are stale (a commit per row made a start
  // after many restores take tens of seconds). A NULL token must not make
  // NOT IN keep every row.
  return sentencias::ejecutar(c,
                              "DELETE FROM acceso.sesion_lugar WHERE token_sha NOT IN "
                              "(SELECT token FROM main.sesiones_usuario WHERE token IS NOT NULL)");
}

void SesionesDeInstalacion::anotar(std::string token, reloj::Instante cuando) {
  std::lock_guard l(candado_);
  // Entering the same token again replaces its instant.
  entradas_.insert_or_assign(std::move(token), cuando);
}

std::optional<reloj::Instante> SesionesDeInstalacion::cuando(std::string_view token) const {
  std::lock_guard l(candado_);
  auto it = entradas_.find(token);
  if (it == entradas_.end()) return std::nullopt;
  return it->second;
}

void SesionesDeInstalacion::quitar(std::string_view token) {
  std::lock_guard l(candado_);
  // The transparent comparator lets find take a string_view without building a string; erasing by
  // iterator then needs no second lookup.
  if (auto it = entradas_.find(token); it != entradas_.end()) entradas_.erase(it);
}

void SesionesDeInstalacion::vaciar() {
  std::lock_guard l(candado_);
  entradas_.clear();
}

}  // namespace acceso::sesiones
