/*
 * Applies a partial change to one user in two phases. The first turns the given fields into column
 * assignments and stops at the first bad one, before a transaction is opened. The second runs one
 * UPDATE, replaces the roles, checks the outcome and closes sessions, all inside one immediate
 * transaction. The checks follow the writes so that they judge the state the change would leave; a
 * return before confirmar leaves nothing committed.
 */
#include "acceso/auth/actualizar.h"

#include <string>
#include <vector>

#include "acceso/auth/claves.h"
#include "acceso/auth/usuarios.h"
#include "acceso/sentencias.h"
#include "nucleo/filas.h"

namespace acceso::auth {

using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::falla;
using puro::ValorPy;

namespace {

// The vectors run in parallel: valores[i] binds the placeholder in columnas[i], so both must grow
// together.
struct Asignaciones {
  std::vector<std::string> columnas;  // "nombre = ?", in the fixed order
  std::vector<ValorSql> valores;

  // The column name enters the SQL text unescaped, so callers pass literals; request data goes
  // through the bound value.
  void poner(const char* columna, ValorSql valor) {
    columnas.push_back(std::string(columna) + " = ?");
    valores.push_back(std::move(valor));
  }
};

// With nombre and activo set, the text is "UPDATE usuarios SET nombre = ?, activo = ? WHERE id =
// ?", with the id bound last. An empty list would give invalid SQL, so the caller checks columnas
// first.
sentencias::ResSqlite<int64_t> ejecutar_update(nucleo::Conexion& c, const Asignaciones& a, int64_t id_usuario) {
  std::string sql = "UPDATE usuarios SET ";
  for (std::size_t i = 0; i < a.columnas.size(); ++i) sql += (i ? ", " : "") + a.columnas[i];
  sql += " WHERE id = ?";
  std::vector<ValorSql> valores = a.valores;
  valores.push_back(ValorSql::entero(id_usuario));
  return sentencias::ejecutar(c, sql, valores);
}

}  // namespace

ResAuth<ValorRespuesta> actualizar_usuario(nucleo::Conexion& c, int64_t id_usuario, const CambiosUsuario& cambios) {
  std::optional<std::vector<std::string>> roles;
  if (cambios.roles) roles = PROBAR(leer_roles(*cambios.roles));
  Asignaciones a;
  if (cambios.pin) {
    const std::string* clave = cambios.pin->como_str();
    if (clave == nullptr) return falla(ErrorAuth::Interno(std::string("TypeError: pin ") + puro::nombre_tipo(*cambios.pin)));
    if (!validar_clave(*clave)) return falla(ErrorAuth::Valor(std::string(kMensajeClaveDebil)));
    ClaveGuardada g = PROBAR(guardar_clave(*clave));
    a.poner("pin_hash", ValorSql::blob(std::move(g.hash)));
    a.poner("pin_salt", ValorSql::blob(std::move(g.sal)));
  }
  // Declared outside the block because the duplicate-name message needs it after the UPDATE.
  std::optional<std::string> nombre;
  if (cambios.nombre) {
    if (!cambios.nombre->es(ValorPy::Tipo::Str))
      return falla(ErrorAuth::Interno(std::string("AttributeError: '") + puro::nombre_tipo(*cambios.nombre) +
                                      "' object has no attribute 'strip'"));
    nombre = PROBAR(leer_texto(*cambios.nombre));
    if (nombre->empty()) return falla(ErrorAuth::Valor("Falta el nombre"));
    a.poner("nombre", ValorSql::texto(*nombre));
  }
  if (cambios.cargo) {
    const std::string cargo = PROBAR(leer_texto(*cambios.cargo));
    a.poner("cargo", cargo.empty() ? ValorSql::nulo() : ValorSql::texto(cargo));
  }
  if (cambios.activo) a.poner("activo", ValorSql::entero(*cambios.activo ? 1 : 0));
  if (cambios.mesas_asignadas) {
    const std::optional<std::string> mesas = PROBAR(normalizar_mesas(*cambios.mesas_asignadas));
    a.poner("mesas_asignadas", mesas ? ValorSql::texto(*mesas) : ValorSql::nulo());
  }
  // Roles are saved apart from the assignments, so a change of roles alone is still work; an actor
  // alone is not.
  if (a.columnas.empty() && !roles) return falla(ErrorAuth::Valor("Nada para actualizar"));

  // The name read first decides what is written.
  sentencias::Transaccion t = PROBAR(sentencias::Transaccion::abrir(c, sentencias::Transaccion::Tipo::Inmediata));
  // An UPDATE that matches no row succeeds silently, so existence has to be checked here.
  const std::optional<std::string> actual = PROBAR(nombre_de_usuario(c, id_usuario));
  if (!actual) return falla(ErrorAuth::Valor("Usuario " + std::to_string(id_usuario) + " no existe"));
  if (!a.columnas.empty()) {
    auto hecho = ejecutar_update(c, a, id_usuario);
    if (!hecho) {
      // The unique index of active names: a taken new name, or a
      // reactivation while someone active holds this one.
      if (sentencias::es_restriccion(hecho.error()))
        return falla(ErrorAuth::Valor(mensaje_nombre_repetido(nombre ? *nombre : *actual)));
      return falla(ErrorAuth(hecho.error()));
    }
  }
  if (roles) PROBAR(guardar_roles(c, id_usuario, *roles));
  const bool retira = cambios.activo && !*cambios.activo;
  // Losing the role and being retired can both remove the last active administrator; this must run
  // after both writes.
  if (roles || retira) PROBAR(exigir_admin_activo(c));
  // An absent actor compares unequal to any id, so it never triggers this refusal.
  if (retira && cambios.actor == id_usuario)
    return falla(ErrorAuth::Valor("No podés darte de baja a vos mismo: pedíselo a otro administrador."));
  int64_t cerradas = 0;
  if (cambios.pin || retira) cerradas = PROBAR(cerrar_sesiones_de_usuario(c, id_usuario));
  PROBAR(t.confirmar());
  return ValorRespuesta::dict({
      {"actualizado", ValorRespuesta::booleano(true)},
      {"id_usuario", ValorRespuesta::entero(id_usuario)},
      {"sesiones_cerradas", ValorRespuesta::entero(cerradas)},
  });
}

}  // namespace acceso::auth
