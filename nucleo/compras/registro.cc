/*
 * Turns a list of typed items into one stored purchase, then learns aliases from it. The date is
 * read first; after that a single write transaction resolves, checks and converts each item and
 * hands the finished lines to the purchase writer, while filling a `ResolucionCompra` that the
 * caller owns. That record is used only once the transaction has succeeded, to drive the alias
 * writes and to build the answer. Each alias gets its own later session, so a failure there can no
 * longer undo the purchase. The listing of purchases is a separate read.
 */
#include "nucleo/compras/registro.h"

#include <limits>
#include <unordered_set>
#include <utility>

#include "nucleo/binario.h"
#include "nucleo/cantidades.h"
#include "nucleo/compras/escritura.h"
#include "nucleo/ingredientes/alta.h"
#include "nucleo/ingredientes/vista.h"
#include "nucleo/py.h"
#include "nucleo/py/filas.h"
#include "nucleo/registros.h"
#include "nucleo/texto.h"
#include "puro/cantidades.h"
#include "puro/numeros.h"
#include "puro/tiempo_periodos.h"

namespace nucleo::compras {

namespace {

using puro::ValorPy;

// An item names its ingredient by id unless the id is absent or 0.
bool por_id(const ItemCompraNuevo& item) { return item.id_ingrediente && !item.id_ingrediente->is_zero(); }

// The item's ingredient: by id when it names one, else by name (created
// when new). Its unit is the one the stock is kept in.
puro::Resultado<ingredientes::IngredienteEncontrado, ErrorNegocio> ingrediente_del_item(ConexionBd& s,
                                                                                      const ItemCompraNuevo& item) {
  // By name, the unit is checked before the lookup because it may become the unit of a new
  // ingredient. By id nothing is created, and a unit that does not fit is left to the
  // compatibility check in `resolver_y_guardar`.
  if (!por_id(item)) {
    if (!ingredientes::es_unidad_valida(item.unidad))
      return puro::falla(ErrorNegocio::Valor("unidad_medida inválida: " + py::texto_de_valor(item.unidad)));
    return *PROBAR(ingredientes::obtener_o_crear_ingrediente(s, item.nombre, item.unidad, true));
  }
  // The id arrives as an integer of unbounded size, so it must be narrowed before it can be bound:
  // 2^64, for instance, is refused here instead of being cut down to some other id.
  const std::optional<int64_t> id = puro::a_i64(*item.id_ingrediente);
  if (!id) return puro::falla(ErrorNegocio::FueraDeRango());
  const std::vector<FilaPy> filas = PROBAR(leer_cacheada(
      s.conexion, "SELECT unidad_medida FROM ingredientes WHERE id = ?", {ValorSql::entero(*id)}, 1));
  if (filas.empty())
    return puro::falla(
        ErrorNegocio::Valor("El ingrediente elegido (id=" + std::to_string(*id) + ") no existe"));
  // `creado` is false, so the caller counts the ingredient among the updated ones.
  return ingredientes::IngredienteEncontrado{py::valor_sql_a_texto(filas.front().celda("unidad_medida")), *id, false};
}

}  // namespace

puro::Resultado<ValorRespuesta, ErrorNegocio> registrar_compra(const std::filesystem::path& ruta,
                                                              const ValorPy& id_proveedor,
                                                              const std::vector<ItemCompraNuevo>& items,
                                                              std::optional<int64_t> id_cuenta_origen,
                                                              const ValorPy& nota, const ValorPy& fecha_compra,
                                                              const puro::tiempo::Reloj& reloj) {
  if (items.empty()) return puro::falla(ErrorNegocio::Valor("La compra no tiene items"));
  std::optional<std::string> fecha;
  // `como_str` gives null for a value that is not a string, hence the test before `empty()`. None
  // and "" leave `fecha` unset, and a value of some other type still goes to the date reader,
  // which decides on it.
  const std::string* texto_fecha = fecha_compra.como_str();
  if (!fecha_compra.es(ValorPy::Tipo::None) && !(texto_fecha && texto_fecha->empty()))
    fecha = PROBAR(puro::tiempo::leer_fecha_no_futura(fecha_compra, reloj));
  ResolucionCompra resolucion;
  // A failure returns from here, so no alias is learned from a purchase that was not stored, and
  // the half-filled `resolucion` is dropped.
  const int64_t id_compra =
      PROBAR(resolver_y_guardar(ruta, items, resolucion, id_proveedor, id_cuenta_origen, nota, std::move(fecha)));
  ValorRespuesta::Lista no_aprendidos;
  // The reference is not const because a failed alias gives its text away to the answer. An error
  // of class Valor is skipped, since that is how `aprender_alias` refuses the name of an existing
  // ingredient.
  for (AliasPorAprender& a : resolucion.alias) {
    auto hecho = aprender_alias(ruta, texto::normalizar_texto(a.texto), a.texto, a.id_ingrediente);
    if (hecho || hecho.error().clase == ErrorNegocio::Clase::Valor) continue;
    no_aprendidos.push_back(ValorRespuesta::dict({
        {"texto", ValorRespuesta::texto(std::move(a.texto))},
        {"motivo", ValorRespuesta::texto(mostrar_error_negocio(hecho.error()))},
    }));
  }
  return ValorRespuesta::dict({
      {"id_compra", ValorRespuesta::entero(id_compra)},
      {"ingredientes_creados", lista_de_textos(std::move(resolucion.creados))},
      {"ingredientes_actualizados", lista_de_textos(std::move(resolucion.actualizados))},
      {"alias_no_aprendidos", ValorRespuesta::lista(std::move(no_aprendidos))},
  });
}

puro::Resultado<int64_t, ErrorNegocio> resolver_y_guardar(const std::filesystem::path& ruta,
                                                         const std::vector<ItemCompraNuevo>& items,
                                                         ResolucionCompra& resolucion, const ValorPy& id_proveedor,
                                                         std::optional<int64_t> id_cuenta_origen, const ValorPy& nota,
                                                         std::optional<std::string> fecha) {
  return en_sesion(ruta, [&](ConexionBd& s) -> puro::Resultado<int64_t, ErrorNegocio> {
    // The lookups by name decide what gets created, so they run under the
    // write lock: an ingredient another request creates meanwhile is then
    // found and bought, not inserted a second time.
    PROBAR(iniciar_escritura(s));
    std::vector<LineaCompraValidada> lineas;
    lineas.reserve(items.size());
    // Ids already listed under either heading. It is keyed by id and not by name, because two
    // spellings, or a name and an id, can lead to the same ingredient.
    std::unordered_set<int64_t> vistos;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const ItemCompraNuevo& item = items[i];
      // Counted from 1 for the user: index 2 named Sal gives "Ítem 3 (Sal)".
      const std::string etiqueta = "Ítem " + std::to_string(i + 1) + " (" + item.nombre + ")";
      const double precio = PROBAR(validar_precio_item(item.precio_unitario, item.sin_cargo, etiqueta));
      ingredientes::IngredienteEncontrado ing = PROBAR(ingrediente_del_item(s, item));
      // This must pass before the factors below are used, since a ratio between, say, ml and kg
      // would give a number without meaning.
      if (!ingredientes::unidades_compatibles(item.unidad, ing.unidad_medida))
        return puro::falla(ErrorNegocio::Valor("'" + item.nombre + "' ya está registrado con unidad '" +
                                               ing.unidad_medida + "', no '" + py::texto_de_valor(item.unidad) +
                                               "' (sin conversión disponible entre esas unidades)."));
      // One dimension: the base quantity is the same in either unit.
      const int64_t cantidad_base =
          PROBAR(cantidad_a_base(item.cantidad, item.unidad, OpcionesCantidad{etiqueta + ": la cantidad"}));
      const auto* de_item = PROBAR(puro::cantidades::unidad_de_valor(item.unidad));
      const auto* de_ingrediente = PROBAR(puro::cantidades::buscar_unidad(ing.unidad_medida));
      // The price moves the opposite way to the quantity. With kg at 1,000,000 and g at 1000 base
      // units, 500 g at 50 per g for an ingredient kept in kg become 500,000 base units at 50 x
      // 1,000,000 / 1000 = 50,000 per kg.
      const double precio_ingrediente = convertir_precio_unidad(precio, de_ingrediente->factor, de_item->factor);
      // A created id goes into `vistos` too. When "SAL FINA" follows a new "Sal fina", the lookup
      // finds the row just inserted and reports it as existing; without this entry it would be
      // listed as both created and updated.
      if (ing.creado) {
        vistos.insert(ing.id);
        resolucion.creados.push_back(item.nombre);
      } else if (vistos.insert(ing.id).second) {
        resolucion.actualizados.push_back(item.nombre);
      }
      // An item resolved by name teaches nothing, as its name already leads to the ingredient.
      // Texts are not deduplicated here, so the same one on two items is confirmed twice.
      if (por_id(item) && item.texto_original && !item.texto_original->empty())
        resolucion.alias.push_back({*item.texto_original, ing.id});
      // The unit is moved out of `ing` here, so code that reads `ing.unidad_medida` has to stay
      // above this line. The original text is kept with the line even when it is not learned as an
      // alias.
      lineas.push_back({std::move(ing.unidad_medida), ing.id, cantidad_base, precio_ingrediente,
                        item.texto_original ? ValorPy::Str(*item.texto_original) : ValorPy::None()});
    }
    // Runs on the same session, so ingredients created in the loop and the purchase itself are
    // committed or rolled back together.
    return insertar_compra(s, id_proveedor, lineas, id_cuenta_origen, nota, std::move(fecha));
  });
}

// `precio` must be finite, as infinity and NaN have no integer ratio; `validar_precio_item` has
// already refused both for the caller above.
double convertir_precio_unidad(double precio, int64_t factor_ingrediente, int64_t factor_item) {
  if (factor_ingrediente == factor_item) return precio;
  const auto [numerador, denominador] = float_a_fraccion(precio);
  // Scaling the integers is exact, so the division is the single place where rounding occurs.
  // 1e306 per g would be 1e309 per kg, past the largest double, and comes back as infinity.
  return puro::numeros::dividir_enteros_a_float(numerador * factor_ingrediente, denominador * factor_item)
      .value_or(std::numeric_limits<double>::infinity());
}

puro::Resultado<puro::Nada, ErrorNegocio> aprender_alias(const std::filesystem::path& ruta,
                                                        std::string_view normalizado, std::string_view texto,
                                                        int64_t id_ingrediente) {
  return en_sesion(ruta, [&](ConexionBd& s) -> puro::Resultado<puro::Nada, ErrorNegocio> {
    // The name check decides the write: it runs under the write lock.
    Conexion* c = PROBAR(iniciar_escritura(s));
    // The same key serves the check and the insert, so it must be normalised the way ingredient
    // names are. `texto` appears only in the message.
    const ValorSql clave = ValorSql::texto(std::string(normalizado));
    // The match is refused whichever ingredient owns the name, even the one the alias would point
    // to.
    if (PROBAR(leer_una_fila(*c, "SELECT 1 FROM ingredientes WHERE nombre_normalizado = ?", {clave})))
      return puro::falla(ErrorNegocio::Valor("'" + std::string(texto) +
                                             "' ya es el nombre real de un ingrediente -- no puede ser alias de otro "
                                             "(N1 siempre gana sobre N2)."));
    // One statement covers both a new and a known text. On a conflict the latest choice wins, and
    // the counter goes on from its old value even when the alias changes ingredient.
    PROBAR(ejecutar_sentencia(*c,
                              "INSERT INTO alias_ingredientes (texto_normalizado, id_ingrediente) VALUES (?, ?) ON "
                              "CONFLICT(texto_normalizado) DO UPDATE SET id_ingrediente = excluded.id_ingrediente, "
                              "veces_confirmado = veces_confirmado + 1, fecha_actualizacion = CURRENT_TIMESTAMP",
                              {clave, ValorSql::entero(id_ingrediente)}));
    return puro::Nada{};
  });
}

puro::Resultado<std::vector<FilaPy>, ErrorNegocio> listar_compras(const std::filesystem::path& ruta, int64_t limite) {
  return en_sesion(ruta, [&](ConexionBd& s) {
    // The outer joins keep purchases that have no supplier or account. The lines are counted in a
    // subquery because joining them would repeat a purchase once per line. The order is by id, so
    // a purchase entered today with an older date still comes first.
    return leer_filas(s.conexion,
                      "SELECT co.id, co.fecha_compra, co.total, co.nota, p.nombre AS proveedor, cf.nombre AS cuenta, "
                      "(SELECT COUNT(*) FROM detalle_compras dc WHERE dc.id_compra = co.id) AS items FROM compras co "
                      "LEFT JOIN proveedores p ON p.id = co.id_proveedor LEFT JOIN cuentas_financieras cf ON cf.id = "
                      "co.id_cuenta_origen ORDER BY co.id DESC LIMIT ?",
                      {ValorSql::entero(limite)});
  });
}

}  // namespace nucleo::compras
