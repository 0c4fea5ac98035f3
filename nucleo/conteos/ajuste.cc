/*
 * Turns one stock correction into a one-line count and builds its answer. The entry checks the
 * fields that need no database, and a single session then resolves the key, converts both
 * quantities with the ingredient's stored unit and tests what the user saw against the movement
 * history. Only after that does it open the count, fill in its line, send it to review and, for an
 * admin, approve it. Fresh and replayed requests get their answer from the same query over the
 * stored rows, so both have the same shape.
 */
#include "nucleo/conteos/ajuste.h"

#include <utility>

#include "nucleo/cantidades.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/conteos/revision.h"
#include "nucleo/conteos/sesiones.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/filas.h"
#include "nucleo/inventario/movimientos.h"
#include "nucleo/py.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"
#include "puro/pytexto.h"

namespace nucleo::conteos {

namespace {

using puro::falla;
using puro::ValorPy;
using V = ValorRespuesta;

const char kSinInsumo[] = "Ese insumo no existe o está archivado";

// A stored quantity of the answer in its unit.
Res<V> cantidad_canonica(const ValorSql& celda, std::string_view unidad) {
  // A NULL or non-integer cell is an internal error here, so a caller with an optional quantity
  // has to test for NULL first.
  const int64_t* n = celda.si_entero();
  if (!n) return falla(ErrorNegocio::Interno("TypeError: la cantidad canónica es un int"));
  return inventario::valor_en_unidad(unidad, *n);
}

// The error carries no code for this case, so it is recognised by SQLite's message text. That text
// is shared by unique, check and foreign key failures, so a match alone doesn't prove that the key
// was taken.
bool falla_de_restriccion(const ErrorNegocio& e) {
  return e.clase == ErrorNegocio::Clase::Interno && e.mensaje.find("constraint failed") != std::string::npos;
}

}  // namespace

std::string_view texto_que_paso(std::string_view que_paso) {
  if (que_paso == "perdida") return "pérdida o merma";
  if (que_paso == "correccion_conteo") return "corrección de conteo";
  return "otro ajuste";
}

Res<int64_t> stock_en_version(Conexion& conexion, int64_t version, int64_t id_ingrediente) {
  // Works backwards from the current stock. With 700 now and later movements of -200 and -100, the
  // sum is -300 and the result 700 - (-300) = 1000. SUM over no rows is NULL, so COALESCE is what
  // keeps the current stock when nothing came later.
  auto filas = PROBAR(leer_cacheada(conexion,
                                    "SELECT i.stock_base - COALESCE((SELECT SUM(m.cantidad_base) FROM "
                                    "movimientos_inventario m WHERE m.id_ingrediente = i.id AND m.id > ?), 0) "
                                    "FROM ingredientes i WHERE i.id = ?",
                                    {ValorSql::entero(version), ValorSql::entero(id_ingrediente)}, 1));
  // The empty test must come first, because front() on an empty result is undefined. No row and a
  // non-integer value both end as the error below.
  const int64_t* stock = filas.empty() ? nullptr : filas.front().entradas.front().second.si_entero();
  if (!stock) return falla(ErrorNegocio::Interno("no rows: el stock de esa versión"));
  return *stock;
}

Res<ValorRespuesta> respuesta_ajuste(Conexion& conexion, int64_t id_sesion, bool reenviado) {
  // The LEFT JOIN keeps a line that has no movement, such as one still waiting for review; an
  // inner join would lose the whole answer.
  auto fila = PROBAR(leer_una_fila(
      conexion,
      "SELECT s.id AS id_sesion, s.estado, l.id AS id_linea, l.id_ingrediente, i.nombre AS ingrediente, "
      "i.unidad_medida AS unidad, l.que_paso, l.motivo_ajuste AS motivo, l.fecha_conteo, l.cantidad_observada_base, "
      "l.stock_teorico_base, l.version_visto, m.id AS id_movimiento, m.tipo AS tipo_movimiento, "
      "m.cantidad_base AS cantidad_movimiento, i.stock_base FROM conteos_sesion s "
      "JOIN conteos_linea l ON l.id_sesion = s.id JOIN ingredientes i ON i.id = l.id_ingrediente "
      "LEFT JOIN movimientos_inventario m ON m.id = l.id_movimiento WHERE s.id = ? ORDER BY l.id",
      {ValorSql::entero(id_sesion)}));
  if (!fila) return falla(ErrorNegocio::Interno("TypeError: 'NoneType' object is not subscriptable"));
  const std::string* u = fila->celda("unidad").si_texto();
  const std::string unidad = u ? *u : std::string();
  V::Dict d = proyectar_fila({"id_sesion", "estado", "id_linea", "id_ingrediente", "ingrediente", "unidad",
                              "que_paso", "motivo", "fecha_conteo"},
                             *fila);
  d.push_back({"cantidad_nueva", PROBAR(cantidad_canonica(fila->celda("cantidad_observada_base"), unidad))});
  d.push_back({"estimado_visto", PROBAR(cantidad_canonica(fila->celda("stock_teorico_base"), unidad))});
  d.push_back({"version_visto", valor_sql_a_py(fila->celda("version_visto"))});
  V movimiento = V::nulo();
  // Without a movement its quantity is NULL too and cantidad_canonica would fail on it, so the
  // entry stays null.
  if (fila->celda("id_movimiento").tipo() != ValorSql::Tipo::Null)
    movimiento = V::dict({{"id", valor_sql_a_py(fila->celda("id_movimiento"))},
                          {"tipo", valor_sql_a_py(fila->celda("tipo_movimiento"))},
                          {"cantidad", PROBAR(cantidad_canonica(fila->celda("cantidad_movimiento"), unidad))}});
  d.push_back({"movimiento", std::move(movimiento)});
  // This is the ingredient's stock at the time of reading, so a replay can show a different figure
  // from the first answer.
  d.push_back({"stock_actual", PROBAR(cantidad_canonica(fila->celda("stock_base"), unidad))});
  d.push_back({"reenviado", V::booleano(reenviado)});
  return V::dict(std::move(d));
}

Res<std::optional<ValorRespuesta>> ajuste_ya_registrado(Conexion& conexion, std::string_view clave,
                                                        int64_t id_ingrediente) {
  auto fila = PROBAR(leer_una_fila(conexion,
                                   "SELECT s.id, l.id_ingrediente FROM conteos_sesion s JOIN conteos_linea l "
                                   "ON l.id_sesion = s.id WHERE s.idempotency_key = ?",
                                   {ValorSql::texto(std::string(clave))}));
  if (!fila) return std::optional<ValorRespuesta>();
  const int64_t* sesion = fila->entradas[0].second.si_entero();
  const int64_t* ingrediente = fila->entradas[1].second.si_entero();
  // Only the ingredient is compared: a replay with another quantity or reason still gets the first
  // adjustment's answer.
  if (!sesion || !ingrediente || *ingrediente != id_ingrediente)
    return falla(ErrorNegocio::Valor(
        "Esa operación ya se registró sobre otro insumo: no se registró nada. Si querés otra, cargala de nuevo."));
  return std::optional<ValorRespuesta>(PROBAR(respuesta_ajuste(conexion, *sesion, true)));
}

Res<ValorRespuesta> registrar_ajuste_por_cantidad(const std::filesystem::path& ruta, const PedidoAjuste& p,
                                                  std::vector<int64_t>& lista_mermas) {
  // Filled inside the session and handed to the caller only on success, so a failed adjustment
  // leaves the caller's list as it was.
  std::vector<int64_t> mermas;
  auto r = en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    // Comes before the other checks so that a replay gets its stored answer even if the request
    // would no longer pass them.
    if (auto previo = PROBAR(ajuste_ya_registrado(s.conexion, p.idempotency_key, p.id_ingrediente)))
      return std::move(*previo);
    auto fila = PROBAR(leer_una_fila(s.conexion, "SELECT unidad_medida FROM ingredientes WHERE id = ?",
                                     {ValorSql::entero(p.id_ingrediente)}));
    if (!fila) return falla(ErrorNegocio::Valor(kSinInsumo));
    const std::string* u = fila->celda("unidad_medida").si_texto();
    const std::string unidad = u ? *u : std::string();
    auto nueva = cantidad_a_base_por_nombre(p.cantidad_nueva, unidad, OpcionesCantidad{"La cantidad nueva", false, true});
    if (!nueva) return falla(cantidades_plata::error_cantidad_a_negocio(std::move(nueva).error()));
    auto visto = cantidad_a_base_por_nombre(p.estimado_visto, unidad,
                                            OpcionesCantidad{"El stock que se veía", true, true, true});
    if (!visto) return falla(cantidades_plata::error_cantidad_a_negocio(std::move(visto).error()));
    // A loss must be strictly below the stock the user saw, not the current one: with 1000 seen,
    // 900 passes while 1000 and 1200 are refused. The other two reasons may go either way.
    if (p.que_paso == "perdida") {
      if (*nueva > *visto)
        return falla(ErrorNegocio::Valor(
            "Una pérdida no puede subir el stock. Si encontraste más, elegí \"corrección de conteo\"."));
      if (*nueva == *visto)
        return falla(ErrorNegocio::Valor(
            "Una pérdida tiene que bajar el stock: la cantidad nueva es igual a la que veías. Si no falta nada, no "
            "hay nada que ajustar."));
    }
    // Movement ids of all ingredients share one table, so the id must also belong to this one.
    // Version 0 names no movement and skips the lookup.
    if (p.version_visto != 0 &&
        !PROBAR(leer_una_fila(s.conexion, "SELECT 1 FROM movimientos_inventario WHERE id = ? AND id_ingrediente = ?",
                              {ValorSql::entero(p.version_visto), ValorSql::entero(p.id_ingrediente)})))
      return falla(ErrorNegocio::Valor(
          "La versión del stock que se veía no corresponde a este insumo: volvé a abrir la pantalla y cargalo de "
          "nuevo"));
    // The match is exact, in base units. If the stock is 700 after a later movement of -300, a
    // seen stock of 1000 passes and 700 is refused, which keeps the recorded difference tied to a
    // stock that existed at that version.
    if (PROBAR(stock_en_version(s.conexion, p.version_visto, p.id_ingrediente)) != *visto)
      return falla(ErrorNegocio::Valor(
          "El stock que se veía no es el de esa versión: volvé a abrir la pantalla y cargalo de nuevo"));

    auto abierta = crear_sesion_conteo(s, p.id_usuario, "Ajuste de stock: " + std::string(texto_que_paso(p.que_paso)),
                                       p.id_ingrediente, p.idempotency_key);
    if (!abierta) {
      // A request with the same key got in first: answer what it stored.
      if (!falla_de_restriccion(abierta.error())) return falla(std::move(abierta).error());
      // Reading the key again settles which constraint failed. If it is still unused, the cause
      // was something else and the original error goes back.
      if (auto previo = PROBAR(ajuste_ya_registrado(s.conexion, p.idempotency_key, p.id_ingrediente)))
        return std::move(*previo);
      return falla(std::move(abierta).error());
    }
    // Relies on the id being the first entry of the opened session's answer.
    const int64_t id_sesion = puro::a_i64(*abierta->si_dict()->front().valor.si_entero()).value_or(0);
    Conexion* c = PROBAR(iniciar_escritura(s));
    // The line gets its quantities before the count is sent on, so review and approval find them
    // in place. An empty reason can only come from a count correction, since the entry demands one
    // otherwise.
    PROBAR(ejecutar_cacheada(*c,
                             "UPDATE conteos_linea SET cantidad_observada_base = ?, stock_teorico_base = ?, "
                             "fecha_conteo = CURRENT_TIMESTAMP, que_paso = ?, motivo_ajuste = ?, version_visto = ? "
                             "WHERE id_sesion = ?",
                             {ValorSql::entero(*nueva), ValorSql::entero(*visto), ValorSql::texto(p.que_paso),
                              p.motivo.empty() ? ValorSql::nulo() : ValorSql::texto(p.motivo),
                              ValorSql::entero(p.version_visto), ValorSql::entero(id_sesion)}));
    PROBAR(enviar_a_revision(s, id_sesion, p.id_usuario));
    // A missing role counts as not admin and leaves the adjustment pending. The answer is read
    // after this step so that it shows the final state and any movement.
    if (p.rol && *p.rol == "admin")
      PROBAR(aplicar_revision(s, id_sesion, p.id_usuario, "aprobar", {}, p.rol, mermas));
    return respuesta_ajuste(*c, id_sesion, false);
  });
  if (r) lista_mermas.insert(lista_mermas.end(), mermas.begin(), mermas.end());
  return r;
}

Res<ValorRespuesta> ajustar_por_cantidad_nueva(const std::filesystem::path& ruta, const ValorPy& id_ingrediente,
                                               const ValorPy& cantidad_nueva, const ValorPy& estimado_visto,
                                               const ValorPy& version_visto, const ValorPy& que_paso,
                                               const ValorPy& motivo, const ValorPy& idempotency_key,
                                               std::optional<int64_t> id_usuario,
                                               const std::optional<std::string>& rol) {
  PedidoAjuste p;
  auto clave = entrada::clave_idempotencia(&idempotency_key, entrada::LargoDeClave::DespuesDeLimpiar);
  if (!clave) return falla(ErrorNegocio::Valor(std::move(clave).error()));
  p.idempotency_key = std::move(*clave);
  const std::string* qp = que_paso.como_str();
  if (!qp || (*qp != "perdida" && *qp != "correccion_conteo" && *qp != "otro"))
    return falla(ErrorNegocio::Valor(
        "«¿Qué pasó?» tiene que ser pérdida o merma, corrección de conteo u otro ajuste"));
  p.que_paso = *qp;
  // None, an empty text and one of only spaces all end as an empty reason; a value that isn't text
  // is refused.
  if (!motivo.es(ValorPy::Tipo::None)) {
    const std::string* m = motivo.como_str();
    if (!m) return falla(ErrorNegocio::Valor("El motivo tiene que ser texto"));
    p.motivo = std::string(puro::pytexto::strip(*m));
  }
  // Counted after stripping and in characters, not bytes, so an accented letter counts once: 200
  // pass, 201 don't.
  if (puro::pytexto::contar_caracteres(p.motivo) > 200)
    return falla(ErrorNegocio::Valor("El motivo es demasiado largo (máximo 200 caracteres)"));
  if (p.motivo.empty() && p.que_paso != "correccion_conteo")
    return falla(ErrorNegocio::Valor("Escribí el motivo: con «" + std::string(texto_que_paso(p.que_paso)) +
                                     "» es obligatorio"));
  if (version_visto.es(ValorPy::Tipo::None))
    return falla(ErrorNegocio::Valor("Falta la versión del stock que se veía"));
  auto version = a_entero(version_visto, "La versión del stock que se veía");
  if (!version) return falla(ErrorNegocio::Valor(std::move(version).error()));
  // Zero is allowed and stands for a stock seen before any movement.
  if (*version < 0) return falla(ErrorNegocio::Valor("La versión del stock que se veía no puede ser negativa"));
  p.version_visto = *version;
  id_usuario = usuario_dado(id_usuario);
  if (!id_usuario) return falla(ErrorNegocio::Valor("Falta el usuario que ajusta"));
  p.id_usuario = *id_usuario;
  p.id_ingrediente = PROBAR(id_ruta_a_entero(id_ingrediente));
  // The quantities travel unconverted because the unit they need is read only inside the session.
  p.cantidad_nueva = py::copiar_valor(cantidad_nueva);
  p.estimado_visto = py::copiar_valor(estimado_visto);
  p.rol = rol;
  std::vector<int64_t> mermas;
  ValorRespuesta r = PROBAR(registrar_ajuste_por_cantidad(ruta, p, mermas));
  // Reached only when the adjustment succeeded. A replay or a pending adjustment brings an empty
  // list, and the outcome of this check doesn't alter the answer.
  revisar_mermas_aplicadas(ruta, mermas);
  return r;
}

}  // namespace nucleo::conteos
