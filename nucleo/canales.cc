/*
 * Reads and writes the sales channels and their prices in SQLite and turns the rows into response
 * values. The functions that take a path work in sessions of their own: they check their
 * arguments, call iniciar_escritura before the first change, and answer with rows read back from
 * the database. leer_canal and precio_en_canal run instead on a connection the caller already
 * holds. PROBAR hands an error on to the caller at once, so the steps after a failed one do not
 * run. Channel 1 is a case apart: it cannot be switched off, and its price is the product's normal
 * price.
 */
#include "nucleo/canales.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <vector>

#include "nucleo/a_negocio.h"
#include "nucleo/entrada.h"
#include "nucleo/py.h"
#include "nucleo/py/filas.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"
#include "nucleo/texto.h"
#include "puro/pytexto.h"

namespace nucleo::canales {
namespace {

using puro::falla;
using puro::ValorPy;

// Suggestions are offered in this order, less the names already in use.
constexpr std::array<std::string_view, 4> kSugeridos = {"Instagram", "WhatsApp", "PedidosYa", "Teléfono"};
// Selects the same columns as the listings, so a created or edited channel is answered in the
// shape of a list entry.
constexpr std::string_view kFila = "SELECT id, nombre, activo, orden, fijo FROM canales_venta WHERE id = ?";
// 2^53 - 1: the largest integer every JSON reader keeps exact.
constexpr int64_t kPrecioMaximo = 9007199254740991;

std::string repr(const ValorPy& v) { return py::repr_o_error(v); }

// Rewraps the error of a_entero as this module's value error; campo opens the message, as in "El
// canal tiene que ser un número entero (recibido '3')".
Res<int64_t> entero(const ValorPy& v, std::string_view campo) {
  auto r = a_entero(v, campo);
  if (!r) return falla(valor(std::move(r).error()));
  return *r;
}

// Both statements are whole literals, so no request text enters the SQL. The final id settles
// equal values of orden, which keeps the listing stable between calls.
std::string_view sql_listado(FiltroCanales filtro) {
  return filtro == FiltroCanales::Activos
             ? "SELECT id, nombre, activo, orden, fijo FROM canales_venta WHERE activo = 1 ORDER BY fijo DESC, orden, id"
             : "SELECT id, nombre, activo, orden, fijo FROM canales_venta ORDER BY fijo DESC, orden, id";
}

ErrorNegocio nombre_repetido(std::string_view nombre) {
  return valor("Ya hay un canal llamado «" + std::string(nombre) + "». Poné otro nombre.");
}

// Must run on the connection that did the write: there it sees the row just inserted or updated,
// even inside a transaction still open.
Res<ValorRespuesta> fila_de_canal(const Conexion& c, int64_t id) {
  auto fila = PROBAR(leer_una_fila(c, kFila, {ValorSql::entero(id)}));
  if (!fila) return falla(valor("El canal " + std::to_string(id) + " no existe"));
  return py::fila_a_respuesta(std::move(*fila));
}

// Only the presence of a row counts, not its content. A failed read stays an error and is not
// taken for "absent".
Res<bool> existe(const Conexion& c, std::string_view sql, int64_t id) {
  auto fila = PROBAR(leer_una_fila(c, sql, {ValorSql::entero(id)}));
  return fila.has_value();
}

}  // namespace

Res<ValorRespuesta> listar_canales(const std::filesystem::path& ruta, FiltroCanales filtro) {
  return py::filas_a_lista(PROBAR(consultar_filas(ruta, sql_listado(filtro))));
}

Res<ValorRespuesta> listar_canales_admin(const std::filesystem::path& ruta) {
  ValorRespuesta canales = PROBAR(listar_canales(ruta, FiltroCanales::Todos));
  std::vector<std::string> usados;
  for (const auto& canal : *canales.si_lista())
    for (const auto& e : *canal.si_dict())
      if (e.clave == "nombre" && e.valor.si_texto()) usados.push_back(texto::plegar_caso(*e.valor.si_texto()));
  ValorRespuesta::Lista sugerencias;
  // Whole names are compared with both sides folded: a channel "whatsapp" removes the suggestion
  // "WhatsApp", but "WhatsApp 2" does not.
  for (std::string_view s : kSugeridos)
    if (std::find(usados.begin(), usados.end(), texto::plegar_caso(s)) == usados.end())
      sugerencias.push_back(ValorRespuesta::texto(std::string(s)));
  // canales is moved only here, after the loop above has finished reading the names out of it.
  return ValorRespuesta::dict(
      {{"canales", std::move(canales)}, {"sugerencias", ValorRespuesta::lista(std::move(sugerencias))}});
}

Res<std::string> validar_nombre_canal(const ValorPy& v) {
  const std::string* s = v.como_str();
  if (!s) return falla(valor("El nombre del canal tiene que ser texto (recibido " + repr(v) + ")"));
  // Collapsing comes before the other checks, so a name made only of blanks is refused as empty
  // and surplus blanks do not count towards the 40.
  std::string nombre = texto::colapsar_espacios(*s);
  if (nombre.empty()) return falla(valor("El canal necesita un nombre"));
  // Counts characters and not bytes: "Teléfono" is 8 characters but takes 9 bytes in UTF-8.
  if (puro::pytexto::contar_caracteres(nombre) > 40)
    return falla(valor("El nombre del canal es muy largo (hasta 40 letras)"));
  return nombre;
}

// Stores the name as given; the rules of validar_nombre_canal are not applied here, so call that
// first and pass its result.
Res<ValorRespuesta> crear_canal(const std::filesystem::path& ruta, const std::string& nombre) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    // An aggregate without GROUP BY yields one row even on an empty table, where MAX is NULL and
    // COALESCE makes the new orden 1; after a highest orden of 4 it is 5. Computing it inside the
    // INSERT leaves no gap between reading the maximum and using it.
    auto hecho = ejecutar_sentencia(
        c, "INSERT INTO canales_venta (nombre, orden) SELECT ?, COALESCE(MAX(orden), 0) + 1 FROM canales_venta",
        {ValorSql::texto(nombre)});
    if (!hecho) {
      // Duplicates are not looked up beforehand: the table's constraint refuses them, and only
      // that kind of failure becomes the repeated-name message.
      if (es_restriccion(hecho.error())) return falla(nombre_repetido(nombre));
      return falla(ErrorNegocio(std::move(hecho).error()));
    }
    return fila_de_canal(c, hecho->ultimo_id);
  });
}

Res<ValorRespuesta> editar_canal(const std::filesystem::path& ruta, const ValorPy& id_canal, const ValorPy& nombre,
                                 const ValorPy& activo) {
  const int64_t id = PROBAR(entero(id_canal, "El canal"));
  // The SET text and the parameters grow in step, one placeholder for each value, and the id is
  // added last because its placeholder stands in the WHERE. Only fixed column names go into the
  // text; the values are bound.
  std::string asignaciones;
  std::vector<ValorSql> parametros;
  if (!nombre.es(ValorPy::Tipo::None)) {
    parametros.push_back(ValorSql::texto(PROBAR(validar_nombre_canal(nombre))));
    asignaciones = "nombre = ?";
  }
  if (!activo.es(ValorPy::Tipo::None)) {
    // Only values that compare equal to 0 or 1 are admitted, so nothing else reaches the column.
    if (!py::igual_a_entero(activo, 0) && !py::igual_a_entero(activo, 1))
      return falla(valor("`activo` tiene que ser verdadero o falso (recibido " + repr(activo) + ")"));
    // Only switching channel 1 off is refused; sending activo = 1 for it is accepted and changes
    // nothing in practice, and its name may be edited.
    if (id == 1 && py::igual_a_entero(activo, 0))
      return falla(valor("«Salón» es el canal de las mesas y del QR: no se desactiva"));
    parametros.push_back(PROBAR(py::valor_a_parametro_sql(activo)));
    // The comma is needed only when a name came too: both fields together give "nombre = ?, activo
    // = ?".
    asignaciones += asignaciones.empty() ? "activo = ?" : ", activo = ?";
  }
  if (parametros.empty()) return falla(valor("Nada para cambiar"));
  parametros.push_back(ValorSql::entero(id));
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    auto hecho = ejecutar_sentencia(c, "UPDATE canales_venta SET " + asignaciones + " WHERE id = ?", parametros);
    if (!hecho) {
      // The name as the request wrote it, blanks and all.
      if (es_restriccion(hecho.error())) return falla(nombre_repetido(py::texto_de_valor(nombre)));
      return falla(ErrorNegocio(std::move(hecho).error()));
    }
    // SQLite counts a matched row as changed even if its values stay the same, so zero means that
    // no row has this id.
    if (hecho->cambiadas == 0) return falla(valor("El canal " + std::to_string(id) + " no existe"));
    return fila_de_canal(c, id);
  });
}

Res<ValorRespuesta> ordenar_canales(const std::filesystem::path& ruta, const ValorPy& ids) {
  const puro::ListaPy* lista = ids.como_lista();
  if (!lista) return falla(valor("El orden es la lista de canales"));
  std::vector<int64_t> pedidos;
  for (const ValorPy& v : *lista) pedidos.push_back(PROBAR(entero(v, "El canal")));
  PROBAR(en_sesion(ruta, [&](ConexionBd& s) -> Res<puro::Nada> {
    auto filas = PROBAR(leer_filas(s.conexion, "SELECT id FROM canales_venta WHERE fijo = 0"));
    std::vector<int64_t> existentes;
    for (const auto& f : filas) existentes.push_back(py::fila_buscar(f, "id").value_or(0));
    // The check sorts a copy because the positions in pedidos become the new orden. With channels
    // 2, 3 and 5, the request [5, 2, 3] passes and gives channel 5 orden 1, channel 2 orden 2 and
    // channel 3 orden 3.
    std::vector<int64_t> a = pedidos;
    std::sort(a.begin(), a.end());
    std::sort(existentes.begin(), existentes.end());
    // std::unique leaves the tail of a unspecified when it finds duplicates; the condition below
    // tests repetidos first, so a is compared only when it is intact.
    const bool repetidos = std::unique(a.begin(), a.end()) != a.end();
    if (pedidos.size() != existentes.size() || repetidos || a != existentes)
      return falla(valor("El orden tiene que nombrar a todos los canales una vez (sin «Salón», que va primero)"));
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    for (std::size_t i = 0; i < pedidos.size(); ++i)
      PROBAR(ejecutar_sentencia(c, "UPDATE canales_venta SET orden = ? WHERE id = ?",
                                {ValorSql::entero(static_cast<int64_t>(i) + 1), ValorSql::entero(pedidos[i])}));
    return puro::Nada{};
  }));
  // Runs after the writing session has ended, in a read of its own, and so shows the stored order.
  return listar_canales(ruta, FiltroCanales::Todos);
}

Res<ValorRespuesta> precios_de_producto(const std::filesystem::path& ruta, int64_t id_producto) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    const Conexion& c = s.conexion;
    auto producto =
        PROBAR(leer_una_fila(c, "SELECT precio_venta FROM productos WHERE id = ?", {ValorSql::entero(id_producto)}));
    if (!producto) return falla(valor("El producto " + std::to_string(id_producto) + " no existe"));
    auto precios = PROBAR(leer_filas(c, "SELECT id_canal, precio FROM precios_canal WHERE id_producto = ?",
                                     {ValorSql::entero(id_producto)}));
    auto canales = PROBAR(leer_filas(c, "SELECT id, nombre, activo FROM canales_venta WHERE fijo = 0 ORDER BY orden, id"));
    ValorRespuesta::Lista lista;
    for (const FilaPy& canal : canales) {
      // Stays null when the product has no price in this channel, which keeps "not set" apart from
      // a price of 0.
      ValorRespuesta precio = ValorRespuesta::nulo();
      // The product's prices were read once, before the loop, and are matched here in memory
      // instead of with a query for each channel.
      for (const FilaPy& p : precios)
        if (p.celda("id_canal") == canal.celda("id")) precio = valor_sql_a_py(p.celda("precio"));
      lista.push_back(ValorRespuesta::dict({{"id_canal", valor_sql_a_py(canal.celda("id"))},
                                            {"canal", valor_sql_a_py(canal.celda("nombre"))},
                                            {"activo", valor_sql_a_py(canal.celda("activo"))},
                                            {"precio", std::move(precio)}}));
    }
    return ValorRespuesta::dict({{"id_producto", ValorRespuesta::entero(id_producto)},
                                 {"precio_normal", valor_sql_a_py(producto->celda("precio_venta"))},
                                 {"canales", ValorRespuesta::lista(std::move(lista))}});
  });
}

Res<ValorRespuesta> fijar_precio_canal(const std::filesystem::path& ruta, const ValorPy& id_producto,
                                       const ValorPy& id_canal, const ValorPy& precio) {
  const int64_t producto = PROBAR(entero(id_producto, "El producto"));
  const int64_t canal = PROBAR(entero(id_canal, "El canal"));
  // precio_en_canal answers the normal price for channel 1 without reading the table, so a price
  // stored for it would have no effect.
  if (canal == 1) return falla(valor("El precio de «Salón» es el precio normal del plato: cambialo ahí"));
  std::optional<int64_t> monto;
  if (!precio.es(ValorPy::Tipo::None)) {
    const puro::Entero* n = precio.como_int();
    if (!n) return falla(valor("El precio del canal va en guaraníes enteros (recibido " + repr(precio) + ")"));
    // The range is checked on the big integer, before narrowing. a_i64 gives nothing for a value
    // beyond 64 bits, and an empty monto means "remove the price" further down.
    if (*n < 0 || *n > kPrecioMaximo)
      return falla(valor("El precio del canal está fuera de rango (recibido " + repr(precio) + ")"));
    monto = puro::a_i64(*n);
  }
  PROBAR(en_sesion(ruta, [&](ConexionBd& s) -> Res<puro::Nada> {
    // Without these two lookups, removing a price for an unknown product or channel would match no
    // row and look like a success.
    if (!PROBAR(existe(s.conexion, "SELECT 1 FROM productos WHERE id = ?", producto)))
      return falla(valor("El producto " + std::to_string(producto) + " no existe"));
    if (!PROBAR(existe(s.conexion, "SELECT 1 FROM canales_venta WHERE id = ?", canal)))
      return falla(valor("El canal " + std::to_string(canal) + " no existe"));
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    // The upsert covers both a first price and a change of price. Removing a price that is not set
    // deletes nothing and still succeeds.
    if (monto)
      PROBAR(ejecutar_sentencia(c,
                                "INSERT INTO precios_canal (id_producto, id_canal, precio) VALUES (?, ?, ?) "
                                "ON CONFLICT (id_producto, id_canal) DO UPDATE SET precio = excluded.precio",
                                {ValorSql::entero(producto), ValorSql::entero(canal), ValorSql::entero(*monto)}));
    else
      PROBAR(ejecutar_sentencia(c, "DELETE FROM precios_canal WHERE id_producto = ? AND id_canal = ?",
                                {ValorSql::entero(producto), ValorSql::entero(canal)}));
    return puro::Nada{};
  }));
  return precios_de_producto(ruta, producto);
}

Res<CanalLeido> leer_canal(const Conexion& conexion, const ValorPy& id_canal) {
  const int64_t id = PROBAR(entero(id_canal, "El canal"));
  auto fila = PROBAR(leer_una_fila(conexion, "SELECT id, nombre, activo FROM canales_venta WHERE id = ?",
                                   {ValorSql::entero(id)}));
  if (!fila) return falla(valor("El canal " + std::to_string(id) + " no existe"));
  CanalLeido canal{py::fila_buscar(*fila, "id").value_or(id), py::fila_texto(*fila, "nombre").value_or(""),
                   py::fila_buscar(*fila, "activo").value_or(0)};
  if (canal.activo == 0) return falla(valor("El canal «" + canal.nombre + "» está desactivado"));
  return canal;
}

// Falls back to precio_normal for channel 1, for a missing row and for a price cell that yields no
// integer; a stored 0 is a real price and is returned. It does not look at whether the channel
// exists or is active: leer_canal does that.
Res<int64_t> precio_en_canal(const Conexion& conexion, int64_t id_producto, int64_t id_canal, int64_t precio_normal) {
  if (id_canal == 1) return precio_normal;
  auto fila = PROBAR(leer_una_fila(conexion, "SELECT precio FROM precios_canal WHERE id_producto = ? AND id_canal = ?",
                                   {ValorSql::entero(id_producto), ValorSql::entero(id_canal)}));
  if (!fila) return precio_normal;
  return py::fila_buscar(*fila, "precio").value_or(precio_normal);
}

}  // namespace nucleo::canales
