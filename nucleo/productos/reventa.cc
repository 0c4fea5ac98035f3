/*
 * Turns one request into a product sold by the unit, tied by a one-unit recipe to an ingredient
 * counted in units. crear_producto_de_reventa checks the name and cost, settles which ingredient
 * is meant, and either stops with the similar names or fills a ProductoDeReventa.
 * ingrediente_de_reventa then does the writing in one session: it takes the write lock, checks the
 * product name, reuses or creates the ingredient, inserts the product and finally its recipe line.
 * That order matters, since the recipe needs both ids, and the first step that fails ends the
 * sequence through PROBAR.
 */
#include "nucleo/productos/reventa.h"

#include <utility>
#include <vector>

#include "nucleo/cantidades.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/claves.h"
#include "nucleo/conexion.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/filas.h"
#include "nucleo/ingredientes/alta.h"
#include "nucleo/ingredientes/resolucion.h"
#include "nucleo/productos.h"
#include "nucleo/py.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/recetas.h"
#include "nucleo/registros.h"
#include "nucleo/texto.h"

namespace nucleo::productos {

namespace {

using puro::falla;
using puro::ValorPy;

std::string texto_de_celda_o_vacio(const ValorSql& c) { return c.si_texto() ? *c.si_texto() : std::string(); }

// "Ya existe el producto '{stored}'" for the first product, archived ones
// too, whose name is the same once normalised.
Res<puro::Nada> exigir_nombre_libre(const Conexion& c, const std::string& normalizado) {
  // The stored names are normalised in this loop rather than in SQL, so all rows are fetched and
  // compared in id order until one matches; the refusal quotes the stored spelling, for example
  // 'Chicle' when 'chiclé' was typed.
  for (const FilaPy& f : PROBAR(leer_filas(c, "SELECT nombre_plato FROM productos ORDER BY id"))) {
    const std::string nombre = texto_de_celda_o_vacio(f.celda("nombre_plato"));
    if (texto::normalizar_texto(nombre) == normalizado)
      return falla(ErrorNegocio::Valor("Ya existe el producto '" + nombre + "'"));
  }
  return puro::Nada{};
}

struct Ingrediente {
  int64_t id;
  ValorRespuesta nombre;
};

// Reuse changes nothing but activo: the typed cost and quantity are not passed in, so the
// ingredient's stock and cost stay as they were.
Res<Ingrediente> reusar(ConexionBd& sesion, int64_t id) {
  auto fila = PROBAR(leer_una_fila(sesion.conexion, "SELECT id, nombre, unidad_medida FROM ingredientes WHERE id = ?",
                                   {ValorSql::entero(id)}));
  if (!fila) return falla(ErrorNegocio::Valor("El ingrediente " + std::to_string(id) + " no existe"));
  const std::string unidad = texto_de_celda_o_vacio(fila->celda("unidad_medida"));
  // The recipe written afterwards asks for a quantity of 1 and sets no unit, so an ingredient kept
  // in kg, for instance, is refused before anything is changed.
  if (unidad != "unidad")
    return falla(ErrorNegocio::Valor("'" + texto_de_celda_o_vacio(fila->celda("nombre")) + "' ya existe y se mide en " +
                                     unidad + ", no en unidades: no se puede vender de a una sin cambiarle la unidad"));
  const Conexion& c = *PROBAR(iniciar_escritura(sesion));
  if (auto hecho = ejecutar_sentencia(c, "UPDATE ingredientes SET activo = 1 WHERE id = ?", {ValorSql::entero(id)});
      !hecho)
    return falla(ErrorNegocio(std::move(hecho).error()));
  return Ingrediente{id, valor_sql_a_py(fila->celda("nombre"))};
}

Res<Ingrediente> crear(ConexionBd& sesion, const ProductoDeReventa& p) {
  const ValorRespuesta vista = PROBAR(ingredientes::crear_ingrediente(
      sesion, ValorPy::Str(p.nombre), ValorPy::Str("unidad"), p.cantidad, ValorPy::Float(p.costo), p.sin_cargo));
  const ValorRespuesta id = nucleo::valor_de_clave(&vista, "id");
  const puro::Entero* n = id.si_entero();
  const std::optional<int64_t> id64 = n ? puro::a_i64(*n) : std::nullopt;
  if (!id64) return falla(ErrorNegocio::Interno("el ingrediente creado no trae su id"));
  // Without an opening stock no purchase set the cost: it is stored here.
  if (PROBAR(cantidad_inicial_en_unidades(p.cantidad)) == 0) {
    // The cost is kept as two integers, a value over a base, so both columns are written together.
    // A cost of 2500.5 with quantity "0" comes through here, while 3500 with "24" does not.
    const auto [valor, por_base] = PROBAR(cantidades_plata::a_costo_por_base(p.costo, "unidad", "El costo"));
    const Conexion& c = *PROBAR(iniciar_escritura(sesion));
    if (auto hecho = ejecutar_sentencia(c, "UPDATE ingredientes SET costo_valor = ?, costo_por_base = ? WHERE id = ?",
                                        {ValorSql::entero(valor), ValorSql::entero(por_base), ValorSql::entero(*id64)});
        !hecho)
      return falla(ErrorNegocio(std::move(hecho).error()));
  }
  return Ingrediente{*id64, nucleo::valor_de_clave(&vista, "nombre")};
}

}  // namespace

Res<int64_t> cantidad_inicial_en_unidades(const ValorPy& cantidad) {
  // The result is in thousandths, so "24" gives 24000, "0" gives 0 and "1.5" is refused because a
  // unit is not split.
  auto base = cantidad_a_base_por_nombre(cantidad, "unidad", {.campo = "La cantidad inicial", .admite_cero = true});
  if (!base) return falla(cantidades_plata::error_cantidad_a_negocio(std::move(base).error()));
  return *base;
}

Res<ValorRespuesta> ingrediente_de_reventa(const std::filesystem::path& ruta, const ProductoDeReventa& p) {
  return en_sesion(ruta, [&](ConexionBd& sesion) -> Res<ValorRespuesta> {
    // The write lock is taken before the name is looked up, so two requests
    // for names equal once normalised cannot both pass the check.
    PROBAR(iniciar_escritura(sesion));
    PROBAR(exigir_nombre_libre(sesion.conexion, texto::normalizar_texto(p.nombre)));
    const bool creado = !p.id_ingrediente;
    // An empty id_ingrediente is the sole sign that a new ingredient is wanted; only the chosen
    // branch runs, and both return the id and name used below.
    const Ingrediente ingrediente = creado ? PROBAR(crear(sesion, p)) : PROBAR(reusar(sesion, *p.id_ingrediente));

    CamposNuevos campos;
    campos.nombre_plato = ValorPy::Str(p.nombre);
    campos.precio = p.precio_venta;
    campos.id_categoria = py::copiar_valor(p.id_categoria);
    campos.vendido_por = ValorPy::Str("unidad");
    campos.descripcion = py::copiar_valor(p.descripcion);
    campos.se_prepara = ValorPy::Bool(false);
    const int64_t id_producto = PROBAR(insertar_producto(sesion, campos));

    LineaRecetaLeida linea;
    linea.id_ingrediente = ingrediente.id;
    // One whole unit of the ingredient for each product sold: the text "1" ends up as 1000 in
    // cantidad_base, in thousandths.
    linea.cantidad_necesaria = ValorPy::Str("1");
    linea.notas = ValorPy::Str("");
    PROBAR(guardar_linea_receta(sesion, DuenoReceta{id_producto, std::nullopt}, linea));

    // For a reused ingredient the && stops before the quantity is parsed, so a request with "7"
    // still answers false.
    const bool con_stock = creado && PROBAR(cantidad_inicial_en_unidades(p.cantidad)) > 0;
    return ValorRespuesta::dict({{"id_producto", ValorRespuesta::entero(id_producto)},
                                 {"id_ingrediente", ValorRespuesta::entero(ingrediente.id)},
                                 {"nombre_ingrediente", ingrediente.nombre},
                                 {"ingrediente_creado", ValorRespuesta::booleano(creado)},
                                 {"stock_inicial_aplicado", ValorRespuesta::booleano(con_stock)},
                                 {"costo_registrado", ValorRespuesta::booleano(creado)}});
  });
}

Res<ResultadoReventa> crear_producto_de_reventa(const std::filesystem::path& ruta, const ValorPy& nombre,
                                                double precio_venta, const ValorPy& costo, const ValorPy& cantidad,
                                                std::optional<int64_t> id_ingrediente, bool crear_igual,
                                                bool sin_cargo, const ValorPy& id_categoria,
                                                const ValorPy& descripcion) {
  ProductoDeReventa p;
  p.nombre = PROBAR(py::texto_limpio(&nombre));
  if (p.nombre.empty()) return falla(ErrorNegocio::Valor("Falta el nombre del producto"));
  // Only null and the empty string count as a missing cost; a text of blanks goes on to the number
  // parser and is refused there, quoted as received.
  const std::string* costo_texto = costo.como_str();
  if (costo.es(ValorPy::Tipo::None) || (costo_texto && costo_texto->empty()))
    return falla(ErrorNegocio::Valor("Falta cuánto te cuesta"));
  auto x = entrada::a_numero_finito(costo, "El costo");
  if (!x) return falla(ErrorNegocio::Valor(std::move(x).error()));
  if (*x < 0) return falla(error_costo_negativo());
  p.costo = *x;

  // Resolved even when the request named its ingredient, which then wins.
  const ValorRespuesta r = PROBAR(ingredientes::resolver_ingrediente(ruta, p.nombre, "unidad"));
  if (!id_ingrediente) {
    const ValorRespuesta estado = nucleo::valor_de_clave(&r, "estado");
    const std::string e = estado.si_texto() ? *estado.si_texto() : std::string();
    // Both states carry an id. The match may be in another unit, as with 'harina de TRIGO' kept in
    // kg, and reusar then refuses it. crear_igual is not consulted here, so it does not force a
    // second ingredient of the same name.
    if (e == "alias" || e == "exacto") {
      const ValorRespuesta id = nucleo::valor_de_clave(&r, "id_ingrediente");
      if (!id.si_entero()) return falla(ErrorNegocio::Interno("resolver sin id"));
      id_ingrediente = PROBAR(py::entero_a_i64(*id.si_entero()));
    } else if (e == "sugerencias" && !crear_igual) {
      ValorRespuesta candidatos = nucleo::valor_de_clave(&r, "candidatos");
      if (!candidatos.si_lista()) candidatos = ValorRespuesta::lista({});
      std::string nombres;
      for (const ValorRespuesta& c : *candidatos.si_lista()) {
        const ValorRespuesta n = nucleo::valor_de_clave(&c, "nombre");
        if (!nombres.empty()) nombres += ", ";
        if (n.si_texto()) nombres += *n.si_texto();
      }
      // The question is returned as a value, not as a failure, and before ingrediente_de_reventa
      // is called, so no product or ingredient has been written.
      return ResultadoReventa(Parecidos{"'" + p.nombre + "' se parece a " + nombres + ", que ya existe",
                                        std::move(candidatos)});
    }
  }
  // Still empty here means that no match was found, or only similar names with crear_igual set,
  // and makes ingrediente_de_reventa create the ingredient.
  p.id_ingrediente = id_ingrediente;
  p.cantidad = py::copiar_valor(cantidad);
  p.sin_cargo = sin_cargo;
  p.precio_venta = precio_venta;
  p.id_categoria = py::copiar_valor(id_categoria);
  p.descripcion = py::copiar_valor(descripcion);
  return ResultadoReventa(PROBAR(ingrediente_de_reventa(ruta, p)));
}

}  // namespace nucleo::productos
