/*
 * Takes an order for an open session: checks and prices its items, writes the order with its
 * lines, consumes the stock, queues the station tickets and answers with the comanda. The checks
 * run before the write lock, and escribir repeats them under it only when the data may have
 * changed in between. The idempotency key is looked up before the checks, again under the lock,
 * and once more if the INSERT hits a constraint; a key already used in the same session answers
 * with the stored order and writes nothing. Ticket previews are drawn last, after the database
 * work is over.
 */
#include "caja/db/pedidos.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "caja/cola/comandas.h"
#include "caja/configuracion/sesion.h"
#include "caja/mesas/cocina.h"
#include "caja/mesas/titulos.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "nucleo/a_negocio.h"
#include "nucleo/api.h"
#include "nucleo/cantidades.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/lote.h"
#include "transversal/log.h"

namespace caja::db {
namespace {

using nucleo::ConexionBd;
using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::ValorPy;

// RETURNING gives the note as the TEXT column keeps it (7 becomes '7'), the
// form a replay reads back.
constexpr std::string_view kInsertarPedido =
    "INSERT INTO pedidos (id_sesion, nota, idempotency_key) SELECT ?, ?, ? WHERE EXISTS (SELECT 1 FROM sesiones_mesa "
    "WHERE id = ? AND estado = 'abierta') RETURNING id, nota";
// The ten values are bound by position in escribir. precio_cobrado and precio_lista both receive
// the channel price there, so a new line starts with the two equal.
constexpr std::string_view kInsertarLinea =
    "INSERT INTO detalle_pedido (id_pedido, id_comensal, id_producto, cantidad_base, vendido_por, precio_cobrado, "
    "costo_total_linea, notas, precio_lista, modo_preparacion) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// A key is tied to the session of its first order. Replaying it for another session would show one
// table's order to a different one, so that is refused.
constexpr std::string_view kOtraCuenta = "Esa clave de operación (idempotency_key) ya se usó en otra cuenta";

using nucleo::valor;
std::string n(int64_t x) { return std::to_string(x); }

// What an order line takes of its product.
struct Producto {
  int64_t id = 0;
  std::string nombre;
  int64_t precio = 0;  // in the session's channel
  bool activo = false;
  std::string vendido_por;
  // Kept as the raw cell, so a product without a station passes its NULL on to the comanda.
  ValorSql id_estacion;
  // A NULL se_prepara counts as 1, so a product goes to the kitchen unless told otherwise. Lines
  // for which this is false are marked 'terminado' as soon as the order is written.
  bool va_a_cocina = true;
};

// One item checked and priced, ready to be written.
struct LineaNueva {
  // Borrowed from the product vector filled by leer_items; it holds only while that vector keeps
  // its elements in place.
  const Producto* producto = nullptr;
  int64_t cantidad_base = 0;
  std::optional<int64_t> id_comensal;
  ValorSql comensal;  // the diner's label
  ValorSql notas;
  std::string modo;
  // Stays 0 until escribir inserts the line; stock consumption, the comanda and the line's state
  // all need the real id.
  int64_t id_detalle = 0;
};

// The order the key names, if any: (id, id_sesion).
Res<std::optional<std::pair<int64_t, int64_t>>> pedido_de_la_clave(nucleo::Conexion& c, const std::string& clave) {
  const auto filas = PROBAR(
      nucleo::leer_cacheada(c, "SELECT id, id_sesion FROM pedidos WHERE idempotency_key = ?", {ValorSql::texto(clave)}, 1));
  if (filas.empty()) return std::optional<std::pair<int64_t, int64_t>>();
  return std::optional(std::pair{py::fila_entero(filas.front(), "id"), py::fila_entero(filas.front(), "id_sesion")});
}

// The head of a comanda, from the session's mesa, tipo and id_canal: the
// title is read only for an account without table or another channel.
Res<ValorRespuesta::Dict> cabecera(const nucleo::Conexion& c, int64_t id_pedido, int64_t id_sesion,
                                   const FilaPy& sesion) {
  const auto mesa = mesas::mesa_de_fila(sesion);
  // A session without a channel counts as channel 1, the one whose name is never looked up.
  const int64_t id_canal = py::fila_entero_opcional(sesion, "id_canal").value_or(1);
  const bool sin_mesa = !mesa;
  ValorRespuesta::Dict d;
  d.push_back({"id_pedido", ValorRespuesta::entero(id_pedido)});
  d.push_back({"id_sesion", ValorRespuesta::entero(id_sesion)});
  d.push_back({"mesa", mesa ? ValorRespuesta::texto(*mesa) : ValorRespuesta::nulo()});
  ValorRespuesta canal;
  // For example, a table in channel 1 needs no query here; a table in channel 3 gets its canal
  // filled but no cabecera key; an account without table in channel 1 gets the cabecera and leaves
  // canal at its default. The canal key itself is present in all cases.
  if (sin_mesa || id_canal != 1) {
    const FilaPy titulo = PROBAR(mesas::datos_de_titulo(c, id_sesion));
    if (sin_mesa) d.push_back({"cabecera", ValorRespuesta::texto(mesas::titulo_de_sesion(titulo))});
    if (id_canal != 1) canal = py::celda_a_valor_respuesta(titulo.celda("canal_del_titulo"));
  }
  d.push_back({"canal", std::move(canal)});
  return d;
}

ValorRespuesta opcional(const std::optional<int64_t>& x) {
  return x ? ValorRespuesta::entero(*x) : ValorRespuesta::nulo();
}

// New and rebuilt comandas both build their lines here, so a replay has the same keys in the same
// order as the first answer.
ValorRespuesta linea_de_comanda(int64_t id_detalle, ValorRespuesta producto, int64_t cantidad_base,
                                ValorRespuesta vendido_por, ValorRespuesta id_comensal, ValorRespuesta comensal,
                                ValorRespuesta precio, ValorRespuesta notas, ValorRespuesta modo,
                                ValorRespuesta id_estacion, bool va_a_cocina) {
  ValorRespuesta::Dict d;
  d.reserve(11);
  d.push_back({"id_detalle", ValorRespuesta::entero(id_detalle)});
  d.push_back({"producto", std::move(producto)});
  d.push_back({"cantidad_base", ValorRespuesta::entero(cantidad_base)});
  d.push_back({"vendido_por", std::move(vendido_por)});
  d.push_back({"id_comensal", std::move(id_comensal)});
  d.push_back({"comensal", std::move(comensal)});
  d.push_back({"precio_cobrado", std::move(precio)});
  d.push_back({"notas", std::move(notas)});
  d.push_back({"modo_preparacion", std::move(modo)});
  d.push_back({"id_estacion", std::move(id_estacion)});
  d.push_back({"va_a_cocina", ValorRespuesta::booleano(va_a_cocina)});
  return ValorRespuesta::dict(std::move(d));
}

ValorRespuesta comanda(ValorRespuesta::Dict cabeza, bool reenviado, const ValorSql& nota, ValorRespuesta::Lista lineas) {
  cabeza.push_back({"reenviado", ValorRespuesta::booleano(reenviado)});
  cabeza.push_back({"nota", py::celda_a_valor_respuesta(nota)});
  cabeza.push_back({"lineas", ValorRespuesta::lista(std::move(lineas))});
  return ValorRespuesta::dict(std::move(cabeza));
}

// An order already taken, rebuilt from its rows for a repeated key.
Res<ValorRespuesta> comanda_guardada(nucleo::Conexion& c, int64_t id_pedido) {
  const ValorSql p[] = {ValorSql::entero(id_pedido)};
  const auto pedido = PROBAR(py::consultar_una_fila(c,
                                                    "SELECT pe.id_sesion, pe.nota, s.mesa, s.tipo, s.id_canal FROM "
                                                    "pedidos pe JOIN sesiones_mesa s ON s.id = pe.id_sesion WHERE "
                                                    "pe.id = ?",
                                                    p));
  // The id came from the key's own row a moment ago, so finding nothing means that the order or
  // its session is gone. That is an internal error, not something the caller did wrong.
  if (!pedido) return puro::falla(ErrorNegocio::Interno("el pedido " + n(id_pedido) + " ya no está"));
  // Quantity, price, unit of sale, notes and mode come from the stored line, but the dish name,
  // station and va_a_cocina come from the product as it is now, so a replay after a rename shows
  // the new name. Ordering by dp.id gives back the order in which the lines were inserted.
  const auto filas = PROBAR(py::consultar_todas_las_filas(
      c,
      "SELECT dp.id, p.nombre_plato, dp.cantidad_base, dp.vendido_por, dp.id_comensal, c.etiqueta, dp.precio_cobrado, "
      "dp.notas, dp.modo_preparacion, p.id_estacion, (COALESCE(p.se_prepara, 1) = 1) AS va_a_cocina FROM "
      "detalle_pedido dp JOIN productos p ON p.id = dp.id_producto LEFT JOIN comensales c ON c.id = dp.id_comensal "
      "WHERE dp.id_pedido = ? ORDER BY dp.id",
      p));
  ValorRespuesta::Lista lineas;
  lineas.reserve(filas.size());
  for (const FilaPy& f : filas) {
    const auto celda = [&](std::string_view k) { return py::celda_a_valor_respuesta(f.celda(k)); };
    lineas.push_back(linea_de_comanda(py::fila_entero(f, "id"), celda("nombre_plato"),
                                      py::fila_entero(f, "cantidad_base"), celda("vendido_por"), celda("id_comensal"),
                                      celda("etiqueta"), celda("precio_cobrado"), celda("notas"),
                                      celda("modo_preparacion"), celda("id_estacion"),
                                      nucleo::celda_verdadera(f.celda("va_a_cocina"))));
  }
  const int64_t id_sesion = py::fila_entero(*pedido, "id_sesion");
  auto cabeza = PROBAR(cabecera(c, id_pedido, id_sesion, *pedido));
  return comanda(std::move(cabeza), true, pedido->celda("nota"), std::move(lineas));
}

// The key's order when it is this session's (a replay); Valor when it is
// another's; none when the key is new.
Res<std::optional<ValorRespuesta>> repeticion(nucleo::Conexion& c, const std::string& clave, int64_t id_sesion) {
  const auto previo = PROBAR(pedido_de_la_clave(c, clave));
  if (!previo) return std::optional<ValorRespuesta>();
  if (previo->second != id_sesion) return puro::falla(valor(std::string(kOtraCuenta)));
  return std::optional(PROBAR(comanda_guardada(c, previo->first)));
}

// The products the items name, read at once, each priced in the channel.
Res<std::vector<Producto>> leer_productos(nucleo::Conexion& c, const std::vector<int64_t>& ids, int64_t id_canal) {
  // The ids travel as one JSON text, so the statement stays the same, and cacheable, for any
  // number of items. Ids 4 and 9 become "[4,9]"; no ids give "[]", which matches no product. A
  // repeated id does no harm, since IN returns each product once.
  std::string lista = "[";
  for (int64_t id : ids) lista += (lista.size() > 1 ? "," : "") + n(id);
  lista += "]";
  const auto filas = PROBAR(nucleo::leer_cacheada(
      c,
      "SELECT id, nombre_plato, precio_venta, activo, vendido_por, id_estacion, (COALESCE(se_prepara, 1) = 1) AS "
      "va_a_cocina FROM productos WHERE id IN (SELECT value FROM json_each(?))",
      {ValorSql::texto(std::move(lista))}));
  std::vector<Producto> productos;
  productos.reserve(filas.size());
  for (const FilaPy& f : filas) {
    Producto p;
    p.id = py::fila_entero(f, "id");
    p.nombre = py::celda_a_str(f.celda("nombre_plato"));
    // Only the integer 1 counts as on sale; a NULL or any other value makes the product
    // unavailable.
    p.activo = f.celda("activo") == ValorSql::entero(1);
    p.vendido_por = py::celda_a_str(f.celda("vendido_por"));
    p.id_estacion = f.celda("id_estacion");
    p.va_a_cocina = nucleo::celda_verdadera(f.celda("va_a_cocina"));
    p.precio = PROBAR(nucleo::api::precio_en_canal(c, p.id, id_canal, py::fila_entero(f, "precio_venta")));
    productos.push_back(std::move(p));
  }
  return productos;
}

const ValorPy& clave_de(const ValorPy& item, std::string_view k) {
  // Stands in for a missing key or an item that is not a dict. It is static because the function
  // returns a reference, which must outlive the call.
  static const ValorPy ninguno;
  const auto* d = item.como_dict();
  const ValorPy* v = d ? puro::buscar_en_dict(*d, k) : nullptr;
  return v ? *v : ninguno;
}
// Tells an absent key from one present with an empty value, which clave_de alone can't do.
bool tiene(const ValorPy& item, std::string_view k) {
  const auto* d = item.como_dict();
  return d && puro::buscar_en_dict(*d, k);
}

// The items checked in order, each on its own keys, against the products
// and diners read once for the whole order.
Res<std::vector<LineaNueva>> leer_items(nucleo::Conexion& c, const FilaPy& sesion, int64_t id_sesion,
                                        const std::vector<ValorPy>& items, std::vector<Producto>& productos) {
  // This first pass only gathers ids for the single product query and skips unreadable ones in
  // silence. The loop below converts each id again and reports the failure there, so the first
  // faulty item in the order decides the message: an unknown product in item 1 is reported before
  // an unreadable id in item 2.
  std::vector<int64_t> ids;
  ids.reserve(items.size());
  for (const ValorPy& item : items)
    if (auto id = nucleo::a_entero(clave_de(item, "id_producto"), "El producto")) ids.push_back(*id);
  const int64_t id_canal = py::fila_entero_opcional(sesion, "id_canal").value_or(1);
  // The vector must be complete before the loop starts, because every line keeps a pointer to one
  // of its elements. Adding products later could move them and leave those pointers dangling.
  productos = PROBAR(leer_productos(c, ids, id_canal));
  const std::string modo_por_defecto = sesion.celda("tipo") == ValorSql::texto("llevar") ? "llevar" : "local";

  // Read at the first item that names a diner and reused for the rest; an order without diners
  // never runs that query.
  std::optional<std::vector<FilaPy>> comensales;
  std::vector<LineaNueva> lineas;
  lineas.reserve(items.size());
  for (const ValorPy& item : items) {
    LineaNueva l;
    auto id = nucleo::a_entero(clave_de(item, "id_producto"), "El producto");
    if (!id) return puro::falla(valor(std::move(id).error()));
    const auto p = std::find_if(productos.begin(), productos.end(), [&](const Producto& x) { return x.id == *id; });
    if (p == productos.end()) return puro::falla(valor("El producto " + n(*id) + " no existe"));
    if (!p->activo) return puro::falla(valor("El producto «" + p->nombre + "» no está a la venta ahora"));
    l.producto = &*p;

    nucleo::OpcionesCantidad opciones;
    opciones.campo = "La cantidad de " + p->nombre;
    auto cantidad = nucleo::cantidad_a_base_por_nombre(clave_de(item, "cantidad"), p->vendido_por, opciones);
    if (!cantidad) return puro::falla(ErrorNegocio(std::move(cantidad).error()));
    l.cantidad_base = *cantidad;

    if (const ValorPy& v = clave_de(item, "id_comensal"); !v.es(ValorPy::Tipo::None)) {
      auto id_comensal = nucleo::a_entero(v, "El comensal");
      if (!id_comensal) return puro::falla(valor(std::move(id_comensal).error()));
      if (!comensales) {
        const ValorSql q[] = {ValorSql::entero(id_sesion)};
        comensales = PROBAR(
            py::consultar_todas_las_filas(c, "SELECT id, etiqueta FROM comensales WHERE id_sesion = ?", q));
      }
      // The search covers only this session's diners, so an id that doesn't exist and one from
      // another table get the same answer.
      const auto de_la_sesion = std::find_if(comensales->begin(), comensales->end(), [&](const FilaPy& f) {
        return f.celda("id") == ValorSql::entero(*id_comensal);
      });
      if (de_la_sesion == comensales->end())
        return puro::falla(valor("El comensal " + n(*id_comensal) + " no es de la sesión " + n(id_sesion)));
      l.id_comensal = *id_comensal;
      l.comensal = de_la_sesion->celda("etiqueta");
    }

    // Only an absent key takes the session's default. A key that is present must hold one of the
    // two texts, so an explicit None is refused, not replaced by the default.
    if (!tiene(item, "modo_preparacion")) {
      l.modo = modo_por_defecto;
    } else {
      const ValorPy& m = clave_de(item, "modo_preparacion");
      const std::string* t = m.como_str();
      if (!t || (*t != "local" && *t != "llevar"))
        return puro::falla(
            valor("El modo de preparación es «local» o «llevar» (recibido " + py::repr_o_marcador(m) + ")"));
      l.modo = *t;
    }

    // A value that counts as false means no notes, whatever its type; one that counts as true must
    // be text. A note of blanks only passes this test, is trimmed to nothing and leaves the line
    // without notes.
    if (const ValorPy& notas = clave_de(item, "notas"); py::valor_py_verdadero(notas)) {
      const std::string* t = notas.como_str();
      if (!t) return puro::falla(valor("Las notas del ítem tienen que ser texto"));
      std::string limpias = py::quitar_blancos_extremos(*t);
      if (!limpias.empty()) l.notas = ValorSql::texto(std::move(limpias));
    }
    lineas.push_back(std::move(l));
  }
  return lineas;
}

// The hundredths of the material cost of each line, its product costed
// once per order.
Res<std::vector<int64_t>> costos_de_lineas(nucleo::Conexion& c, const std::vector<LineaNueva>& lineas) {
  // A short list of product id and unit cost, searched in order. Lines with products 5, 8 and 5
  // cost the recipes of 5 and 8 once each, and the third line reuses the first result. The unit
  // cost stays a double; the integer amount is taken per line, after the quantity is applied.
  std::vector<std::pair<int64_t, double>> unitarios;
  std::vector<int64_t> costos;
  costos.reserve(lineas.size());
  for (const LineaNueva& l : lineas) {
    const int64_t id = l.producto->id;
    auto u = std::find_if(unitarios.begin(), unitarios.end(), [&](const auto& x) { return x.first == id; });
    if (u == unitarios.end()) {
      unitarios.emplace_back(id, PROBAR(nucleo::api::costo_receta_producto(c, id)).costo);
      u = unitarios.end() - 1;
    }
    const auto costo = PROBAR(nucleo::api::costo_de_linea(u->second, l.cantidad_base, l.producto->vendido_por,
                                                          "El costo de la línea del producto " + n(id)));
    costos.push_back(costo.second);
  }
  return costos;
}

// The station tickets inside their savepoint: a failure undoes only what
// the step wrote, is logged, and answers the one failed entry.
Res<cola::ComandasEncoladas> tickets(ConexionBd& s, int64_t id_pedido, const ValorRespuesta& doc,
                                     const EncolarComandas& encolar) {
  nucleo::Conexion& c = s.conexion;
  PROBAR(c.ejecutar_lote("SAVEPOINT encolar_impresion"));
  auto r = encolar(s, doc);
  cola::ComandasEncoladas comandas;
  if (r) {
    comandas = std::move(r).valor();
  } else {
    // ROLLBACK TO undoes the writes but leaves the savepoint open, so the RELEASE below has to run
    // on this path as well as on the successful one.
    PROBAR(c.ejecutar_lote("ROLLBACK TO encolar_impresion"));
    const std::string error = nucleo::mostrar_error_negocio(r.error());
    transversal::log_error("mesas", "pedido " + n(id_pedido) + ": no se pudo encolar la impresión: " + error);
    // The failure is put into the result, not returned, so the order goes on without its tickets
    // and the caller learns it from this entry. Only a failing savepoint statement stops the order
    // from here.
    comandas.entradas.push_back(ValorRespuesta::dict(
        {{"impreso", ValorRespuesta::booleano(false)},
         {"estado", ValorRespuesta::nulo()},
         {"motivo", ValorRespuesta::texto("no se pudo encolar la impresión: " + error)}}));
  }
  PROBAR(c.ejecutar_lote("RELEASE encolar_impresion"));
  return comandas;
}

// How many times other connections committed to the file, as this
// connection last saw it: equal readings bracket a stretch in which the
// file did not change under it.
Res<int64_t> version_de_datos(nucleo::Conexion& c) {
  const auto filas = PROBAR(nucleo::leer_cacheada(c, "PRAGMA data_version", {}, 1));
  if (filas.empty()) return puro::falla(ErrorNegocio::Interno("PRAGMA data_version no devolvió nada"));
  return py::fila_entero(filas.front(), "data_version");
}

// What was checked before the lock: the session, the items with their
// products priced and their diners, and the data version they were read at.
struct Revisado {
  int64_t version = 0;
  FilaPy sesion;
  // Must stay in place for as long as `lineas` is used. Copying a Revisado would leave the copied
  // lines pointing into the products of the source, so it is passed by reference.
  std::vector<Producto> productos;
  std::vector<LineaNueva> lineas;  // pointing into `productos`
};

// May run twice on the same Revisado. The second run replaces the products before the lines, so
// the old lines must not be read in between; if it fails, the error goes up and neither is used
// again.
Res<puro::Nada> revisar(nucleo::Conexion& c, const PedidoNuevo& pedido, Revisado& r) {
  r.sesion = PROBAR(mesas::leer_sesion(c, pedido.id_sesion));
  r.lineas = PROBAR(leer_items(c, r.sesion, pedido.id_sesion, pedido.items, r.productos));
  return puro::Nada{};
}

// What the write gives the order: its comanda, and for a new one the
// tickets whose previews are drawn after the COMMIT.
struct Escrito {
  ValorRespuesta comanda;
  // Empty for a replay, which queues no tickets and gets no "impresion" key in its answer.
  std::optional<cola::ComandasEncoladas> comandas;
};

// Everything the order writes, under the write lock, in the order a fully
// locked run takes. The checks made before the lock are made again unless
// they were made on this connection and nothing was committed since (a dish
// marked sold out, a price changed while the order waited for the lock).
Res<Escrito> escribir(ConexionBd& s, bool propia, const PedidoNuevo& pedido, const std::string& clave,
                      Revisado& revisado, const ValorSql& nota, const EncolarComandas& encolar) {
  nucleo::Conexion& c = *PROBAR(nucleo::iniciar_escritura(s));
  // Another request with the same key may have committed between the first lookup and the lock. It
  // is looked up before the checks are repeated, so a replay doesn't fail over a dish that sold
  // out after the order was taken.
  if (auto previa = PROBAR(repeticion(c, clave, pedido.id_sesion))) return Escrito{std::move(*previa), {}};
  // data_version readings can be compared only within one connection, so `propia` is tested first
  // and a foreign connection goes straight to the repeated checks. On the own connection, a
  // reading of 7 before the lock and 8 now means that another connection committed, and products,
  // prices and diners are read again.
  if (!propia || PROBAR(version_de_datos(c)) != revisado.version) PROBAR(revisar(c, pedido, revisado));
  const FilaPy& sesion = revisado.sesion;
  std::vector<LineaNueva>& lineas = revisado.lineas;

  auto insertado = nucleo::leer_cacheada(c, kInsertarPedido,
                                         {ValorSql::entero(pedido.id_sesion), nota, ValorSql::texto(clave),
                                          ValorSql::entero(pedido.id_sesion)});
  if (!insertado) {
    // A constraint failure may mean that the key is already taken. If the key now names an order,
    // that order is the answer, or the refusal if it belongs to another session; if it names none,
    // some other constraint failed and the original error is returned.
    if (nucleo::es_restriccion(insertado.error()))
      if (auto previa = PROBAR(repeticion(c, clave, pedido.id_sesion))) return Escrito{std::move(*previa), {}};
    return puro::falla(ErrorNegocio(std::move(insertado).error()));
  }
  if (insertado->empty()) {
    // No row came back because no open session has this id. leer_sesion is called only for its own
    // error, which takes precedence over the general message below.
    PROBAR(mesas::leer_sesion(c, pedido.id_sesion));
    return puro::falla(valor("La sesión " + n(pedido.id_sesion) + " está cerrada"));
  }
  const int64_t id_pedido = py::fila_entero(insertado->front(), "id");

  // The costs run parallel to the lines: costos[i] belongs to lineas[i], so neither may be
  // reordered before the loop ends.
  const std::vector<int64_t> costos = PROBAR(costos_de_lineas(c, lineas));
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    LineaNueva& l = lineas[i];
    const Producto& p = *l.producto;
    l.id_detalle = PROBAR(nucleo::ejecutar_cacheada(
                              c, kInsertarLinea,
                              {ValorSql::entero(id_pedido), py::entero_o_nulo(l.id_comensal), ValorSql::entero(p.id),
                               ValorSql::entero(l.cantidad_base), ValorSql::texto(p.vendido_por),
                               ValorSql::entero(p.precio), ValorSql::entero(costos[i]), l.notas,
                               ValorSql::entero(p.precio), ValorSql::texto(l.modo)}))
                       .ultimo_id;
  }

  // Each consumption carries the id of its order line, so it can be built only after the lines are
  // inserted. Two lines of the same product stay two entries.
  std::vector<nucleo::inventario::LineaAConsumir> consumo;
  consumo.reserve(lineas.size());
  for (const LineaNueva& l : lineas) consumo.push_back({l.producto->id, l.cantidad_base, l.id_detalle});
  PROBAR(nucleo::api::consumir_insumos_venta(s, consumo, "Pedido #" + n(id_pedido), true));

  ValorRespuesta::Lista de_comanda;
  de_comanda.reserve(lineas.size());
  for (const LineaNueva& l : lineas) {
    const Producto& p = *l.producto;
    de_comanda.push_back(linea_de_comanda(
        l.id_detalle, ValorRespuesta::texto(p.nombre), l.cantidad_base, ValorRespuesta::texto(p.vendido_por),
        opcional(l.id_comensal), py::celda_a_valor_respuesta(l.comensal), ValorRespuesta::entero(p.precio),
        py::celda_a_valor_respuesta(l.notas), ValorRespuesta::texto(l.modo),
        py::celda_a_valor_respuesta(p.id_estacion), p.va_a_cocina));
  }
  auto cabeza = PROBAR(cabecera(c, id_pedido, pedido.id_sesion, sesion));
  Escrito escrito{comanda(std::move(cabeza), false, insertado->front().celda("nota"), std::move(de_comanda)), {}};
  escrito.comandas = PROBAR(tickets(s, id_pedido, escrito.comanda, encolar));

  // Runs after the lines exist and their tickets are queued. Unlike a ticket failure, a failure
  // here is returned and makes the whole order fail.
  for (const LineaNueva& l : lineas)
    if (!l.producto->va_a_cocina)
      PROBAR(mesas::cocina::aplicar_estado_linea(s, l.id_detalle, "terminado", pedido.quien.id_usuario,
                                                 pedido.quien.rol, false));
  return escrito;
}

}  // namespace

// Uses the queueing step that leaves the previews out; the overload below draws them once the
// write is done.
Res<ValorRespuesta> crear_pedido(const Ruta& ruta_bd, const PedidoNuevo& pedido) {
  return crear_pedido(ruta_bd, pedido, cola::encolar_comandas_sin_vistas);
}

Res<ValorRespuesta> crear_pedido(const Ruta& ruta_bd, const PedidoNuevo& pedido, const EncolarComandas& encolar) {
  Escrito escrito = PROBAR(configuracion::en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<Escrito> {
    auto clave = nucleo::entrada::clave_idempotencia(&pedido.idempotency_key);
    if (!clave) return puro::falla(valor(std::move(clave).error()));
    Revisado revisado;
    // Must be read before anything the checks rely on. Taken after them, it would already include
    // a commit made during the checks, and escribir would accept outdated prices as current.
    revisado.version = PROBAR(version_de_datos(s.conexion));
    // A repeated key is answered here without taking the write lock and before the items are
    // checked.
    if (auto previa = PROBAR(repeticion(s.conexion, *clave, pedido.id_sesion))) return Escrito{std::move(*previa), {}};
    PROBAR(revisar(s.conexion, pedido, revisado));
    const ValorSql nota = PROBAR(mesas::nota_a_parametro(pedido.nota));
    // Prepared before the lock: parsing them is no work for a lock holder.
    for (std::string_view sql : {kInsertarPedido, kInsertarLinea}) PROBAR(s.conexion.preparar_cacheada(sql));
    // The batch callback can only report success or failure, so the result leaves through this
    // variable. It is filled when escribir succeeds; on failure PROBAR returns before it is read.
    std::optional<Escrito> hecho;
    // The callback must write through `w`, which need not be the connection the checks were made
    // on; `propia` tells escribir whether it is.
    PROBAR(nucleo::escribir_en_lote(s, [&](ConexionBd& w, bool propia) -> Res<puro::Nada> {
      hecho = PROBAR(escribir(w, propia, pedido, *clave, revisado, nota, encolar));
      return puro::Nada{};
    }));
    return std::move(*hecho);
  }));
  // By now en_sesion has returned, so drawing the previews holds up no other writer. Their result
  // is appended to the finished comanda as its last key.
  if (escrito.comandas)
    escrito.comanda.si_dict()->push_back({"impresion", cola::dibujar_vistas(std::move(*escrito.comandas))});
  return std::move(escrito.comanda);
}

}  // namespace caja::db
