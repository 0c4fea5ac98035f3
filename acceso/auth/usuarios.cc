/*
 * Creates people with a salted password hash and their roles, lists them, checks their passwords
 * and closes their sessions; it also seeds the first financial accounts. A person's roles live in
 * usuario_roles, while usuarios.rol repeats the first of them, so guardar_roles writes both. Input
 * is read and the password derived before a transaction opens, and confirmar comes after the last
 * write. Failures travel back as ErrorAuth through PROBAR. Functions that open no transaction work
 * inside whatever the caller has open on the connection.
 */
#include "acceso/auth/usuarios.h"

#include <sqlite3.h>

#include <map>

#include "acceso/auth/claves.h"
#include "acceso/azar.h"
#include "acceso/cripto.h"
#include "acceso/sentencias.h"

namespace acceso::auth {

using nucleo::Conexion;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::falla;
using puro::ValorPy;
using sentencias::Transaccion;

namespace {

// Only a missing value becomes NULL; an empty text that is present stays an empty text.
ValorSql texto_o_nulo(const std::optional<std::string>& t) { return t ? ValorSql::texto(*t) : ValorSql::nulo(); }

// The password of a new user: a false value counts as missing, a string is
// taken exactly as typed.
ResAuth<std::string> leer_clave_nueva(const ValorPy& pin) {
  // This test comes before the type check, so null and "" get the weak password message, while 5
  // gets "TypeError: pin int".
  if (!es_verdadero(pin)) return falla(ErrorAuth::Valor(std::string(kMensajeClaveDebil)));
  const std::string* s = pin.como_str();
  if (s == nullptr) return falla(ErrorAuth::Interno(std::string("TypeError: pin ") + puro::nombre_tipo(pin)));
  if (!validar_clave(*s)) return falla(ErrorAuth::Valor(std::string(kMensajeClaveDebil)));
  return *s;
}

}  // namespace

std::string mensaje_nombre_repetido(std::string_view nombre) {
  return "Ya hay alguien activo que se llama '" + std::string(nombre) +
         "'. Si es la misma persona, reactivala; si es otra, usá un nombre distinto (nunca reuses la ficha de "
         "alguien: su historial quedaría a nombre del nuevo).";
}

ResAuth<ClaveGuardada> guardar_clave(std::string_view clave) {
  // Each call draws a new salt, so equal passwords give different hashes. Hash and salt must be
  // stored together, because verification derives again with the stored salt.
  azar::Bytes sal = PROBAR(azar::bytes_aleatorios(kLargoSal));
  const cripto::Digesto hash = derivar_clave(cripto::bytes_de(clave), sal);
  return ClaveGuardada{nucleo::Bytes(hash.begin(), hash.end()), nucleo::Bytes(sal.begin(), sal.end())};
}

ResAuth<int64_t> crear_usuario(Conexion& c, const DatosUsuarioNuevo& datos) {
  // The order of these checks decides which refusal is seen when several values are wrong: roles,
  // name, password, tables, cargo.
  const std::vector<std::string> roles = PROBAR(leer_roles(datos.roles));
  const std::string nombre = PROBAR(leer_texto(datos.nombre));
  if (nombre.empty()) return falla(ErrorAuth::Valor("Falta el nombre"));
  const std::string clave = PROBAR(leer_clave_nueva(datos.pin));
  const std::optional<std::string> mesas = PROBAR(normalizar_mesas(datos.mesas_asignadas));
  const std::string cargo = PROBAR(leer_texto(datos.cargo));
  // Derived before the transaction opens, so no lock is held during the slow step.
  ClaveGuardada guardada = PROBAR(guardar_clave(clave));

  Transaccion t = PROBAR(Transaccion::abrir(c));
  // The name is not searched for beforehand: the insert itself reports a clash, which leaves no
  // gap for another writer. front() needs at least one role.
  auto insertado = sentencias::ejecutar(
      c, "INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt, mesas_asignadas, cargo) VALUES (?, ?, ?, ?, ?, ?)",
      {ValorSql::texto(nombre), ValorSql::texto(roles.front()), ValorSql::blob(std::move(guardada.hash)),
       ValorSql::blob(std::move(guardada.sal)), texto_o_nulo(mesas),
       cargo.empty() ? ValorSql::nulo() : ValorSql::texto(cargo)});
  if (!insertado) {
    if (sentencias::es_restriccion(insertado.error())) return falla(ErrorAuth::Valor(mensaje_nombre_repetido(nombre)));
    return falla(ErrorAuth(insertado.error()));
  }
  // Must be read before guardar_roles, whose own inserts on this connection can change the last
  // rowid.
  const int64_t id = sqlite3_last_insert_rowid(c.db());
  PROBAR(guardar_roles(c, id, roles));
  PROBAR(t.confirmar());
  return id;
}

// Replaces the whole set. With {"cajero", "mozo"} it leaves two rows and usuarios.rol = "cajero".
// The list must not be empty, and the writes are atomic only inside a caller's transaction, as in
// crear_usuario.
ResAuth<puro::Nada> guardar_roles(Conexion& c, int64_t id_usuario, const std::vector<std::string>& roles) {
  PROBAR(sentencias::ejecutar(c, "DELETE FROM usuario_roles WHERE id_usuario = ?", {ValorSql::entero(id_usuario)}));
  for (const std::string& rol : roles)
    PROBAR(sentencias::ejecutar(c, "INSERT INTO usuario_roles (id_usuario, rol) VALUES (?, ?)",
                                {ValorSql::entero(id_usuario), ValorSql::texto(rol)}));
  PROBAR(sentencias::ejecutar(c, "UPDATE usuarios SET rol = ? WHERE id = ?",
                              {ValorSql::texto(roles.front()), ValorSql::entero(id_usuario)}));
  return puro::Nada{};
}

ResAuth<ValorRespuesta> listar_usuarios(Conexion& c, bool con_retirados) {
  const std::string sql = std::string("SELECT id, nombre, activo, mesas_asignadas, cargo, fecha_creacion FROM usuarios ") +
                          (con_retirados ? "" : "WHERE activo = 1") + " ORDER BY activo DESC, rol, nombre";
  const auto usuarios = PROBAR(sentencias::filas(c, sql));
  // One query fetches everybody's roles, grouped here by id, instead of one query per person.
  // Roles of retired people left out of the list are simply not used.
  std::map<int64_t, ValorRespuesta::Lista> roles;
  for (const auto& f : PROBAR(sentencias::filas(c, "SELECT id_usuario, rol FROM usuario_roles ORDER BY id_usuario, rol"))) {
    const int64_t* id = f.celda("id_usuario").si_entero();
    if (id != nullptr) roles[*id].push_back(celda_a_json(f.celda("rol")));
  }
  ValorRespuesta::Lista lista;
  lista.reserve(usuarios.size());
  for (const auto& f : usuarios) {
    const int64_t* id = f.celda("id").si_entero();
    // A person without roles gets an empty list. Moving the roles out is fine because each person
    // appears in one row.
    auto suyos = id ? roles.find(*id) : roles.end();
    // The keys in byte order, as the answers write them.
    lista.push_back(ValorRespuesta::dict({
        {"activo", celda_a_json(f.celda("activo"))},
        {"cargo", celda_a_json(f.celda("cargo"))},
        {"fecha_creacion", celda_a_json(f.celda("fecha_creacion"))},
        {"id", celda_a_json(f.celda("id"))},
        {"mesas_asignadas", celda_a_json(f.celda("mesas_asignadas"))},
        {"nombre", celda_a_json(f.celda("nombre"))},
        {"roles", ValorRespuesta::lista(suyos == roles.end() ? ValorRespuesta::Lista{} : std::move(suyos->second))},
    }));
  }
  return ValorRespuesta::lista(std::move(lista));
}

// Retired people count too: there is no filter on activo.
ResAuth<bool> hay_usuarios(Conexion& c) { return PROBAR(sentencias::existe(c, "SELECT EXISTS(SELECT 1 FROM usuarios) AS c")); }

// None means there is no such person; a name that is not text comes back as an empty string.
// Retired people are found as well.
ResAuth<std::optional<std::string>> nombre_de_usuario(Conexion& c, int64_t id_usuario) {
  const auto f = PROBAR(sentencias::filas(c, "SELECT nombre FROM usuarios WHERE id = ?", {ValorSql::entero(id_usuario)}));
  if (f.empty()) return std::optional<std::string>();
  const std::string* nombre = f.front().celda("nombre").si_texto();
  return std::optional<std::string>(nombre ? *nombre : std::string());
}

// Sees this connection's own unconfirmed changes, so a caller can make its change first and ask
// before confirming.
ResAuth<puro::Nada> exigir_admin_activo(Conexion& c) {
  const bool hay = PROBAR(sentencias::existe(
      c,
      "SELECT EXISTS(SELECT 1 FROM usuario_roles ur JOIN usuarios u ON u.id = ur.id_usuario WHERE ur.rol = 'admin' "
      "AND u.activo = 1) AS c"));
  if (!hay) return falla(ErrorAuth::Valor(std::string(kMensajeUltimoAdmin)));
  return puro::Nada{};
}

ResAuth<int64_t> cerrar_sesiones_de_usuario(Conexion& c, int64_t id_usuario) {
  return PROBAR(
      sentencias::ejecutar(c, "DELETE FROM sesiones_usuario WHERE id_usuario = ?", {ValorSql::entero(id_usuario)}));
}

// An unknown id, a retired person and a wrong password all give false; an error means the query
// failed.
ResAuth<bool> comprobar_clave_de_usuario(Conexion& c, int64_t id_usuario, std::string_view clave) {
  const auto f = PROBAR(sentencias::filas(c, "SELECT pin_hash, pin_salt FROM usuarios WHERE id = ? AND activo = 1",
                                          {ValorSql::entero(id_usuario)}));
  if (f.empty()) return false;
  const nucleo::Bytes* hash = f.front().celda("pin_hash").si_blob();
  const nucleo::Bytes* sal = f.front().celda("pin_salt").si_blob();
  // A damaged row (not blobs) never verifies, like a hash of the wrong length.
  if (hash == nullptr || sal == nullptr) return false;
  return verificar_clave(cripto::bytes_de(clave), *sal, *hash);
}

ResAuth<int64_t> sembrar_cuentas_financieras(Conexion& c) {
  // Immediate takes the write lock before the check, so two connections cannot both find the table
  // empty and seed it twice.
  Transaccion t = PROBAR(Transaccion::abrir(c, Transaccion::Tipo::Inmediata));
  // A single existing account is enough to skip the seeding and answer 0.
  if (PROBAR(sentencias::existe(c, "SELECT EXISTS(SELECT 1 FROM cuentas_financieras)"))) return int64_t{0};
  // The card accounts name no commission or settlement days, so those columns take the table's
  // defaults.
  static constexpr const char* kCuentas[] = {
      "INSERT INTO cuentas_financieras (nombre, tipo, comision_porcentaje, dias_liquidacion, saldo_actual, "
      "metodo_pago, configuracion_confirmada) VALUES ('Efectivo', 'efectivo', 0.0, 0, 0.0, 'efectivo', 0)",
      "INSERT INTO cuentas_financieras (nombre, tipo, comision_porcentaje, dias_liquidacion, saldo_actual, "
      "metodo_pago, configuracion_confirmada) VALUES ('Transferencia', 'banco', 0.0, 0, 0.0, 'transferencia', 0)",
      "INSERT INTO cuentas_financieras (nombre, tipo, saldo_actual, metodo_pago, configuracion_confirmada) VALUES "
      "('Tarjeta de débito', 'tarjeta', 0.0, 'debito', 0)",
      "INSERT INTO cuentas_financieras (nombre, tipo, saldo_actual, metodo_pago, configuracion_confirmada) VALUES "
      "('Tarjeta de crédito', 'tarjeta', 0.0, 'credito', 0)",
  };
  for (const char* sql : kCuentas) PROBAR(sentencias::ejecutar(c, sql));
  PROBAR(t.confirmar());
  // The number of entries in kCuentas; the two must change together.
  return int64_t{4};
}

}  // namespace acceso::auth
