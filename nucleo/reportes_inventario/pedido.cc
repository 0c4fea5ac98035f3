/*
 * Turns the supplier id and the list of lines of a request into an order message and, if there is
 * a phone, its chat link. The shape of the whole list is checked before the database is touched;
 * then the supplier and the ingredients are read in one session, and each row is matched back to
 * its line to find the quantity. ids, ids64 and cantidades run in parallel, one index being one
 * line in all three. The first failure ends the work, so the order of the checks decides which
 * message the user sees.
 */
#include "nucleo/reportes_inventario/pedido.h"

#include <set>
#include <string>

#include "nucleo/a_negocio.h"
#include "nucleo/cantidades.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/py.h"
#include "nucleo/py/enlace.h"
#include "nucleo/py/filas.h"
#include "nucleo/registros.h"
#include "nucleo/reportes_inventario/reposicion.h"

namespace nucleo::reportes_inventario {

namespace {

using puro::Entero;
using puro::ValorPy;

// The refusal text below spells out 500, so both must change together. Each line also becomes one
// bound parameter of the IN list.
constexpr std::size_t kTopeRenglones = 500;

}  // namespace

puro::Resultado<std::vector<int64_t>, ErrorNegocio> recoger_renglones_pedido(const std::vector<Entero>& ids) {
  std::vector<int64_t> r;
  r.reserve(ids.size());
  for (const Entero& id : ids) r.push_back(PROBAR(py::entero_a_i64(id)));
  return r;
}

puro::Resultado<DatosPedido, ErrorNegocio> datos_pedido_proveedor(const std::filesystem::path& ruta,
                                                                  int64_t id_proveedor,
                                                                  const std::vector<int64_t>& ids) {
  return en_sesion(ruta, [&](ConexionBd& s) -> puro::Resultado<DatosPedido, ErrorNegocio> {
    DatosPedido d;
    auto fila = PROBAR(leer_una_fila(s.conexion, "SELECT nombre, telefono FROM proveedores WHERE id = ?",
                                     {ValorSql::entero(id_proveedor)}));
    // Still a success: the caller recognises an unknown supplier by the empty optional and words
    // the refusal itself.
    if (!fila) return d;
    d.proveedor.emplace(fila->celda("nombre"), fila->celda("telefono"));
    std::vector<ValorSql> parametros;
    parametros.reserve(ids.size());
    for (int64_t id : ids) parametros.push_back(ValorSql::entero(id));
    // Only the number of ids shapes the SQL text; the ids themselves are bound. A repeated id
    // would still give a single row.
    d.ingredientes = PROBAR(leer_filas(s.conexion,
                                       "SELECT id, nombre, unidad_medida, id_proveedor_preferido, activo FROM "
                                       "ingredientes WHERE id IN (" +
                                           marcadores_de_parametros(ids.size()) + ") ORDER BY nombre",
                                       parametros));
    return d;
  });
}

puro::Resultado<ValorRespuesta, ErrorNegocio> armar_pedido_proveedor(const std::filesystem::path& ruta,
                                                                    const ValorPy& id_proveedor, const ValorPy& items) {
  const Entero* proveedor = id_proveedor.como_int();
  // Only an integer value passes: true, 3.0 and "3" all end here.
  if (!proveedor) return puro::falla(valor("Elegí un proveedor."));
  const puro::ListaPy* lista = items.como_lista();
  if (!lista || lista->empty())
    return puro::falla(valor("Escribí la cantidad de al menos un ingrediente para armar el mensaje."));
  if (lista->size() > kTopeRenglones)
    return puro::falla(valor("El pedido tiene demasiados renglones: hasta 500 por mensaje."));
  std::vector<Entero> ids;
  std::vector<ValorPy> cantidades;
  std::set<Entero> vistos;
  for (const ValorPy& e : *lista) {
    const puro::DictPy* d = e.como_dict();
    // An entry that is not an object leaves d null and gets the same refusal as one without the
    // key.
    const ValorPy* id = d ? puro::buscar_en_dict(*d, "id_ingrediente") : nullptr;
    if (!id || !id->como_int()) return puro::falla(valor("Falta el ingrediente de un renglón del pedido."));
    // Repeats must be stopped before the row count is compared below: ids 1 and 1 would find one
    // row and be reported as a missing ingredient.
    if (!vistos.insert(*id->como_int()).second)
      return puro::falla(valor("Un ingrediente aparece dos veces en el pedido."));
    ids.push_back(*id->como_int());
    const ValorPy* cantidad = puro::buscar_en_dict(*d, "cantidad");
    // A missing quantity is kept as None so that the indexes stay aligned; the quantity reader
    // refuses it later, when the ingredient's name is known.
    cantidades.push_back(cantidad ? py::copiar_valor(*cantidad) : ValorPy::None());
  }
  const int64_t id_prov = PROBAR(py::entero_a_i64(*proveedor));
  const std::vector<int64_t> ids64 = PROBAR(recoger_renglones_pedido(ids));
  DatosPedido datos = PROBAR(datos_pedido_proveedor(ruta, id_prov, ids64));
  if (!datos.proveedor) return puro::falla(valor("Ese proveedor no existe."));
  const std::string digitos = PROBAR(py::normalizar_telefono(datos.proveedor->second));
  // The ids are distinct, so fewer rows than ids means that some id matched nothing: 1 and 99 with
  // only 1 stored gives 1 < 2.
  if (datos.ingredientes.size() < ids64.size())
    return puro::falla(valor("Uno de los ingredientes del pedido no existe."));
  const std::string nombre_proveedor = py::valor_sql_a_texto(datos.proveedor->first);
  std::vector<RenglonPedido> renglones;
  for (const FilaPy& f : datos.ingredientes) {
    const std::string nombre = py::valor_sql_a_texto(f.celda("nombre"));
    const ValorSql& activo = f.celda("activo");
    // An ingredient without a preferred supplier holds a null, which differs from any integer and
    // is refused too. A null activo counts as 0.
    if (f.celda("id_proveedor_preferido") != ValorSql::entero(id_prov) || activo.tipo() == ValorSql::Tipo::Null ||
        activo == ValorSql::entero(0))
      return puro::falla(ErrorNegocio::Valor(nombre + " no es un ingrediente de " + nombre_proveedor + "."));
    const int64_t* id = f.celda("id").si_entero();
    // The rows come by name, so the position in the request has to be searched for. With ids64 {1,
    // 2, 6}, the row with id 2 stops at i = 1 and takes the second quantity.
    std::size_t i = 0;
    while (i < ids64.size() && (!id || ids64[i] != *id)) ++i;
    if (i == ids64.size()) return puro::falla(ErrorNegocio::Interno("el ingrediente " + nombre + " no se pidió"));
    const std::string unidad = py::valor_sql_a_texto(f.celda("unidad_medida"));
    // The quantity is converted to base units and then written back as text, so the message does
    // not echo what was typed: "2.5" in kg reads "2,5 kg".
    auto base = cantidad_a_base_por_nombre(cantidades[i], unidad, OpcionesCantidad{"La cantidad de " + nombre});
    if (!base) return puro::falla(cantidades_plata::error_cantidad_a_negocio(std::move(base).error()));
    auto texto = cantidad_con_unidad_texto(Entero(*base), unidad);
    if (!texto) return puro::falla(cantidades_plata::error_cantidad_a_negocio(std::move(texto).error()));
    renglones.emplace_back(nombre, std::move(*texto));
  }
  const std::string mensaje = redactar_mensaje(renglones, {});
  // Without phone digits the message is still returned, with a null link.
  return ValorRespuesta::dict(
      {{"mensaje", ValorRespuesta::texto(mensaje)},
       {"url_whatsapp", digitos.empty() ? ValorRespuesta::nulo() : ValorRespuesta::texto(enlace_whatsapp(digitos, mensaje))}});
}

}  // namespace nucleo::reportes_inventario
