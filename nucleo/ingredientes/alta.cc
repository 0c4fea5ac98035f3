/*
 * Looks up and creates ingredients and their categories in SQLite. obtener_o_crear_ingrediente is
 * the one place that matches a name, and both the plain search and crear_ingrediente go through
 * it. crear_ingrediente checks its input first, then inserts the ingredient and books the initial
 * stock on the same session, so the two stand or fall together when the caller commits or rolls
 * back. The functions that take a path open that session with en_sesion.
 */
#include "nucleo/ingredientes/alta.h"

#include <vector>

#include "nucleo/cantidades.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/compras/escritura.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/filas.h"
#include "nucleo/ingredientes/vista.h"
#include "nucleo/py.h"
#include "nucleo/py/filas.h"
#include "nucleo/registros.h"
#include "nucleo/texto.h"
#include "puro/pytexto.h"

namespace nucleo::ingredientes {

namespace {

using puro::ValorPy;

// Reads the cells by column name, so it serves both queries below although they select different
// columns. A cell of another type gives an empty unit or id 0 instead of an error.
IngredienteEncontrado encontrado(const FilaPy& f) {
  const int64_t* id = f.celda("id").si_entero();
  const std::string* unidad = f.celda("unidad_medida").si_texto();
  return {unidad ? *unidad : std::string(), id ? *id : 0, false};
}

}  // namespace

puro::Resultado<std::optional<IngredienteEncontrado>, ErrorNegocio> obtener_o_crear_ingrediente(
    ConexionBd& sesion, std::string_view nombre, const ValorPy& unidad_medida, bool crear) {
  using Respuesta = std::optional<IngredienteEncontrado>;
  const std::string n = texto::normalizar_texto(nombre);
  // One key serves both lookups and the INSERT, so what is stored is exactly what later searches
  // compare with.
  const ValorSql clave = ValorSql::texto(n);
  auto fila = PROBAR(
      leer_una_fila(sesion.conexion, "SELECT id, unidad_medida FROM ingredientes WHERE nombre_normalizado = ?", {clave}));
  if (fila) return Respuesta(encontrado(*fila));
  // Reached only when no ingredient bears the name, so a name wins over an equal alias: if "trigo"
  // is the name of 5 and an alias of 4, the answer is 5.
  fila = PROBAR(leer_una_fila(sesion.conexion,
                              "SELECT i.* FROM alias_ingredientes a JOIN ingredientes i ON i.id = a.id_ingrediente "
                              "WHERE a.texto_normalizado = ?",
                              {clave}));
  if (fila) return Respuesta(encontrado(*fila));
  if (!crear) return Respuesta();
  // Converted before the write lock is asked for, so a unit that cannot be bound fails without
  // starting a transaction.
  ValorSql unidad = PROBAR(py::valor_a_parametro_sql(unidad_medida));
  Conexion* c = PROBAR(iniciar_escritura(sesion));
  const int64_t id =
      PROBAR(ejecutar_sentencia(*c,
                                "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida) VALUES (?, ?, ?)",
                                {ValorSql::texto(std::string(puro::pytexto::strip(nombre))), clave, std::move(unidad)}))
          .ultimo_id;
  // The unit is answered as the caller gave it, not read back from the row; one that is not text
  // comes as its repr.
  const std::string* texto = unidad_medida.como_str();
  return Respuesta(IngredienteEncontrado{texto ? *texto : py::repr_o_error(unidad_medida), id, true});
}

puro::Resultado<std::optional<IngredienteEncontrado>, ErrorNegocio> buscar_ingrediente_por_nombre(
    const std::filesystem::path& ruta, std::string_view nombre) {
  return en_sesion(ruta, [&](ConexionBd& s) { return obtener_o_crear_ingrediente(s, nombre, ValorPy::None(), false); });
}

puro::Resultado<ValorRespuesta, ErrorNegocio> crear_ingrediente(ConexionBd& sesion, const ValorPy& nombre,
                                                               const ValorPy& unidad_medida, const ValorPy& cantidad,
                                                               const ValorPy& precio_unitario, bool sin_cargo) {
  // null, 0 and blanks all end as an empty text and get the message below, while a value such as 5
  // fails inside texto_limpio as Interno, as Python's strip would.
  const std::string limpio = PROBAR(py::texto_limpio(&nombre));
  if (limpio.empty()) return puro::falla(ErrorNegocio::Valor("Falta el nombre del ingrediente"));
  if (!es_unidad_valida(unidad_medida))
    return puro::falla(ErrorNegocio::Valor("unidad_medida inválida: " + py::texto_de_valor(unidad_medida)));
  // Relies on es_unidad_valida having refused whatever is not a text; without that check first,
  // the pointer could be null.
  const std::string& unidad = *unidad_medida.como_str();
  // The result counts base units: "2" in kg gives 2000000. The steps below work with this integer,
  // not with the text received.
  auto base = cantidad_a_base_por_nombre(cantidad, unidad, OpcionesCantidad{"La cantidad inicial", false, true});
  if (!base) return puro::falla(cantidades_plata::error_cantidad_a_negocio(std::move(base).error()));
  const int64_t inicial = *base;
  double precio = 0;
  if (inicial == 0) {
    // Read only to refuse it: without stock there is no purchase to price.
    auto x = entrada::a_numero_finito(precio_unitario, "El precio");
    if (!x) return puro::falla(ErrorNegocio::Valor(std::move(x).error()));
    if (*x < 0) return puro::falla(ErrorNegocio::Valor("El precio no puede ser negativo"));
  } else {
    precio = PROBAR(compras::validar_precio_item(precio_unitario, sin_cargo, "El stock inicial"));
  }
  // With `crear` true a success always holds a value, so the optional is dereferenced without a
  // test. Coming after the checks, a refused price or quantity inserts nothing.
  const IngredienteEncontrado ing = *PROBAR(obtener_o_crear_ingrediente(sesion, limpio, unidad_medida, true));
  if (!ing.creado) {
    // The stored name is read by id because the match may have come from an alias: asking for
    // "Flor" can answer that 'Harina' exists.
    auto fila = PROBAR(leer_una_fila(sesion.conexion, "SELECT nombre FROM ingredientes WHERE id = ?",
                                     {ValorSql::entero(ing.id)}));
    const std::string* existente = fila ? fila->celda("nombre").si_texto() : nullptr;
    return puro::falla(ErrorNegocio::Valor("Ya existe el ingrediente '" + (existente ? *existente : "") + "'"));
  }
  // A failure here comes after the INSERT, so the caller has to roll back or the ingredient stays
  // without its stock.
  if (inicial > 0)
    PROBAR(compras::insertar_compra(sesion, ValorPy::None(),
                                    {compras::LineaCompraValidada{unidad, ing.id, inicial, precio, ValorPy::None()}},
                                    std::nullopt, ValorPy::Str("Stock inicial (alta manual)"), std::nullopt));
  // Read only now, so that the view shows the stock and cost the purchase has just set.
  auto fila =
      PROBAR(leer_una_fila(sesion.conexion, "SELECT * FROM ingredientes WHERE id = ?", {ValorSql::entero(ing.id)}));
  if (!fila) return puro::falla(ErrorNegocio::Interno("el ingrediente creado no se pudo leer"));
  return vista_ingrediente(std::move(*fila));
}

puro::Resultado<ValorRespuesta, ErrorNegocio> alta_ingrediente(const std::filesystem::path& ruta, const ValorPy& nombre,
                                                              const ValorPy& unidad_medida, const ValorPy& cantidad,
                                                              const ValorPy& precio_unitario, bool sin_cargo) {
  return en_sesion(ruta, [&](ConexionBd& s) {
    return crear_ingrediente(s, nombre, unidad_medida, cantidad, precio_unitario, sin_cargo);
  });
}

puro::Resultado<int64_t, ErrorNegocio> crear_categoria_ingrediente(const std::filesystem::path& ruta,
                                                                  const ValorPy& nombre) {
  const std::string limpio = PROBAR(py::texto_limpio(&nombre));
  if (limpio.empty()) return puro::falla(ErrorNegocio::Valor("Falta el nombre de la categoría"));
  return insertar_categoria_ingrediente(ruta, texto::normalizar_texto(limpio), limpio);
}

puro::Resultado<int64_t, ErrorNegocio> insertar_categoria_ingrediente(const std::filesystem::path& ruta,
                                                                     std::string_view normalizado,
                                                                     std::string_view nombre) {
  return en_sesion(ruta, [&](ConexionBd& s) -> puro::Resultado<int64_t, ErrorNegocio> {
    Conexion* c = PROBAR(iniciar_escritura(s));
    // The names are normalised here one by one, as the query brings only the name as stored.
    // `normalizado` must already be in normal form or it matches nothing: "Lácteos" is found under
    // "lacteos", not under "Lacteos".
    for (const FilaPy& f : PROBAR(leer_filas(*c, "SELECT nombre FROM categorias_ingredientes ORDER BY id"))) {
      const std::string* celda = f.celda("nombre").si_texto();
      const std::string existente = celda ? *celda : "";
      if (texto::normalizar_texto(existente) == normalizado)
        return puro::falla(ErrorNegocio::Valor("Ya existe la categoría '" + existente + "'"));
    }
    return PROBAR(ejecutar_sentencia(*c, "INSERT INTO categorias_ingredientes (nombre) VALUES (?)",
                                     {ValorSql::texto(std::string(nombre))}))
        .ultimo_id;
  });
}

}  // namespace nucleo::ingredientes
