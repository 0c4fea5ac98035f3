/*
 * Builds the replenishment proposal from a single query and writes the Spanish order texts. Each
 * row becomes an Item that carries its finished reply dictionary beside the raw amounts; rows
 * without a supplier give up the dictionary at once, and the others gather in one Grupo per
 * supplier. A second pass over the groups computes the amounts, writes message and link, and moves
 * the group's contents into the reply, so whatever is needed from a group must be read before its
 * move. The message and link writers take plain texts and hold no state, so they also serve
 * quantities that come from elsewhere.
 */
#include "nucleo/reportes_inventario/reposicion.h"

#include <algorithm>
#include <optional>

#include "nucleo/a_negocio.h"
#include "nucleo/cantidades.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/filas.h"
#include "nucleo/py/enlace.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"
#include "nucleo/texto.h"
#include "puro/cantidades.h"
#include "puro/pytexto.h"

namespace nucleo::reportes_inventario {

namespace {

using puro::Entero;

// One low-stock ingredient of the proposal.
struct Item {
  // Ready for the reply and moved out whole; the fields below repeat what the later steps still
  // need to compute with.
  ValorRespuesta dict;
  std::string nombre;
  std::string unidad;
  // In base units, as stored, like minimo; the dictionary also has both converted to unidad.
  int64_t stock;
  int64_t minimo;
};

// The supplier's cells as the query gave them, with id as the key of the group.
struct Grupo {
  ValorSql id, nombre, telefono;
  std::vector<Item> items;
};

// The pointers reach into the row's cells, while the returned Item holds copies and does not
// depend on the row.
puro::Resultado<Item, ErrorNegocio> leer_item(const FilaPy& f) {
  const int64_t* stock = f.celda("stock_base").si_entero();
  const int64_t* minimo = f.celda("stock_minimo_base").si_entero();
  const std::string* unidad = f.celda("unidad_medida").si_texto();
  if (!stock || !minimo || !unidad) return puro::falla(ErrorNegocio::Interno("TypeError: la fila del ingrediente"));
  const std::string* nombre = f.celda("nombre").si_texto();
  if (!nombre) return puro::falla(ErrorNegocio::Interno("el nombre no es texto"));
  // Dereferences unidad, so it can only be used after the null check above.
  auto en_unidad = [&](const Entero& n) -> puro::Resultado<ValorRespuesta, ErrorNegocio> {
    return ValorRespuesta::calculado(PROBAR(de_cantidad(base_a_float_en_unidad(n, *unidad))));
  };
  ValorRespuesta::Dict d;
  d.push_back({"id_ingrediente", valor_sql_a_py(f.celda("id"))});
  d.push_back({"ingrediente", ValorRespuesta::texto(*nombre)});
  d.push_back({"stock_actual", PROBAR(en_unidad(*stock))});
  d.push_back({"stock_minimo", PROBAR(en_unidad(*minimo))});
  // Unlike the quantity to order, a negative stock is not raised to 0 here.
  d.push_back({"faltante", PROBAR(en_unidad(Entero(*minimo) - Entero(*stock)))});
  d.push_back({"unidad", ValorRespuesta::texto(*unidad)});
  d.push_back({"stock_base", ValorRespuesta::entero(*stock)});
  d.push_back({"stock_minimo_base", ValorRespuesta::entero(*minimo)});
  return Item{ValorRespuesta::dict(std::move(d)), *nombre, *unidad, *stock, *minimo};
}

// The missing amount up to the minimum (a negative stock counting as 0),
// rounded up to a quantity the unit can be ordered in: whole units for
// unidad, any base amount for the others.
puro::Resultado<std::string, ErrorNegocio> cantidad_a_pedir(const Item& item) {
  const puro::cantidades::UnidadMedida* u = PROBAR(de_cantidad(puro::cantidades::buscar_unidad(item.unidad)));
  // The step is the smallest amount the unit can express, in base units: a factor of 1000 with 3
  // decimals gives 1000 / 10 / 10 / 10 = 1, and with 0 decimals the step stays 1000.
  Entero paso = u->factor;
  for (uint32_t i = 0; i < u->decimales; ++i) paso /= 10;
  // With a minimum of 5000, a stock of -200 asks for 5000, not 5200.
  const Entero falta = Entero(item.minimo) - Entero(std::max<int64_t>(item.stock, 0));
  Entero cociente, resto;
  // With a step of 1000, a lack of 2500 gives quotient 2 and remainder 500, so 3 steps, or 3000,
  // are ordered.
  puro::dividir_truncando(falta, paso, cociente, resto);
  if (resto > 0) cociente += 1;  // the ceiling: `falta` is never negative here
  return de_cantidad(cantidad_con_unidad_texto(cociente * paso, item.unidad));
}

}  // namespace

void renglones_de_mensaje(const std::vector<RenglonPedido>& renglones, std::vector<std::string>& salida) {
  for (const auto& [nombre, cantidad] : renglones) salida.push_back(texto::a_minusculas(nombre) + " (" + cantidad + ")");
}

std::string redactar_mensaje(const std::vector<RenglonPedido>& renglones, const std::vector<std::string>& revisar) {
  std::vector<std::string> partes;
  if (!renglones.empty()) {
    std::vector<std::string> textos;
    renglones_de_mensaje(renglones, textos);
    partes.push_back("Hola, me está faltando " + puro::pytexto::unir(textos, ", ") +
                     ". ¿Podrías acercarme un pedido lo antes posible?");
  }
  if (!revisar.empty()) {
    std::vector<std::string> nombres;
    for (const std::string& n : revisar) nombres.push_back(texto::a_minusculas(n));
    // An empty partes means that nothing has greeted the supplier yet, so this block has to come
    // after the one for the order lines.
    partes.push_back(std::string(partes.empty() ? "Hola, tengo" : "Aparte, tengo") + " que revisar el stock de " +
                     puro::pytexto::unir(nombres, ", ") + ": te paso la cantidad en cuanto lo confirme.");
  }
  // Added in every case; with both lists empty it is the whole message.
  partes.push_back("¡Gracias!");
  return puro::pytexto::unir(partes, " ");
}

std::string enlace_whatsapp(std::string_view digitos, std::string_view mensaje) {
  // Only the message is encoded. The digits are inserted as they come, so they must already be
  // normalized.
  return std::string(kChatWhatsapp) + std::string(digitos) + "?text=" + py::codificar_porciento(mensaje);
}

puro::Resultado<ValorRespuesta, ErrorNegocio> propuesta_reposicion(const std::filesystem::path& ruta,
                                                                  const puro::tiempo::Reloj& reloj) {
  // A negative stock is listed whatever its minimum; otherwise the minimum must be above 0, so a
  // stock of 0 with a minimum of 0 stays out. The left join keeps ingredients without a supplier,
  // with null supplier cells.
  const std::vector<FilaPy> filas = PROBAR(consultar_filas(
      ruta,
      "SELECT i.id, i.nombre, i.stock_base, i.stock_minimo_base, i.unidad_medida, p.id AS id_proveedor, p.nombre AS "
      "proveedor, p.telefono FROM ingredientes i LEFT JOIN proveedores p ON p.id = i.id_proveedor_preferido WHERE "
      "i.activo = 1 AND (i.stock_base < 0 OR (i.stock_base <= i.stock_minimo_base AND i.stock_minimo_base > 0)) "
      "ORDER BY p.nombre, i.nombre"));
  std::vector<Grupo> grupos;
  ValorRespuesta::Lista sin_proveedor;
  for (const FilaPy& f : filas) {
    // One row that cannot be read fails the whole proposal; it is not skipped.
    Item item = PROBAR(leer_item(f));
    const ValorSql& id = f.celda("id_proveedor");
    if (id.tipo() == ValorSql::Tipo::Null) {
      // These items go out with their dictionary alone: no amount to order and no message is
      // worked out for them.
      sin_proveedor.push_back(std::move(item.dict));
      continue;
    }
    // The query orders by supplier name, so a supplier's items are
    // together; the search keeps them so even if two names tied.
    auto g = std::find_if(grupos.begin(), grupos.end(), [&](const Grupo& x) { return x.id == id; });
    // Growing the vector can invalidate older iterators, so g is taken again from insert and none
    // is kept from one row to the next.
    if (g == grupos.end()) g = grupos.insert(grupos.end(), Grupo{id, f.celda("proveedor"), f.celda("telefono"), {}});
    g->items.push_back(std::move(item));
  }
  ValorRespuesta::Lista proveedores;
  for (Grupo& g : grupos) {
    std::vector<RenglonPedido> renglones;
    std::vector<std::string> revisar;
    ValorRespuesta::Lista items;
    for (Item& i : g.items) {
      // Without a minimum there is nothing to compute an amount from.
      if (i.minimo <= 0)
        revisar.push_back(i.nombre);
      else
        renglones.emplace_back(i.nombre, PROBAR(cantidad_a_pedir(i)));
      // Comes last for the item, once its name and amounts have been used; the list keeps the
      // order of the query.
      items.push_back(std::move(i.dict));
    }
    const std::string mensaje = redactar_mensaje(renglones, revisar);
    // Has to read the phone before the cell is moved into the dictionary below. A phone that fails
    // to normalize ends the whole proposal.
    const std::string digitos = PROBAR(py::normalizar_telefono(g.telefono));
    ValorRespuesta::Dict d;
    d.push_back({"id_proveedor", valor_sql_a_py(std::move(g.id))});
    d.push_back({"proveedor", valor_sql_a_py(std::move(g.nombre))});
    d.push_back({"telefono", valor_sql_a_py(std::move(g.telefono))});
    d.push_back({"items", ValorRespuesta::lista(std::move(items))});
    d.push_back({"whatsapp", digitos.empty() ? ValorRespuesta::nulo() : ValorRespuesta::texto(digitos)});
    d.push_back({"sin_telefono", ValorRespuesta::booleano(digitos.empty())});
    d.push_back({"mensaje", ValorRespuesta::texto(mensaje)});
    d.push_back({"link_whatsapp",
                 digitos.empty() ? ValorRespuesta::nulo() : ValorRespuesta::texto(enlace_whatsapp(digitos, mensaje))});
    proveedores.push_back(ValorRespuesta::dict(std::move(d)));
  }
  std::string generado = puro::tiempo::texto_almacenado(PROBAR(de_cantidad(puro::tiempo::ahora_paraguay(reloj))));
  // The date fills the first ten characters, as in 2024-05-01, so index 10 is the separator before
  // the time.
  generado[10] = 'T';
  return ValorRespuesta::dict({{"generado", ValorRespuesta::texto(std::move(generado))},
                               {"proveedores", ValorRespuesta::lista(std::move(proveedores))},
                               {"sin_proveedor", ValorRespuesta::lista(std::move(sin_proveedor))}});
}

}  // namespace nucleo::reportes_inventario
