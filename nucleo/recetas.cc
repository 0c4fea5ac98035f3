/*
 * Turns a recipe line from a request body into a stored row, and stored rows back into a listing.
 * A body passes through leer_linea_receta, which needs no database, and then guardar_linea_receta,
 * which looks up the owner and the component, converts the quantity to an integer ratio of base
 * units, and inserts or replaces the row. Failures travel as ErrorNegocio results through PROBAR,
 * so the first failing step decides the message. The functions that take a path wrap their work in
 * en_sesion, which commits on success and rolls back on an error; guardar_linea_receta leaves that
 * to its caller.
 */
#include "nucleo/recetas.h"

#include <string_view>

#include "nucleo/a_negocio.h"
#include "nucleo/cantidades.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/entrada.h"
#include "nucleo/filas.h"
#include "nucleo/inventario/recetas.h"
#include "nucleo/py.h"
#include "nucleo/py/filas.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"
#include "puro/cantidades.h"
#include "puro/numeros.h"

namespace nucleo {
namespace {

using puro::falla;
using puro::ValorPy;

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// A key's value, absent for a null when `nulo_ausente`.
std::optional<ValorPy> tomar(const puro::DictPy& d, std::string_view clave, bool nulo_ausente) {
  // With `nulo_ausente` false a null comes back as a None value, so the caller can tell a key sent
  // as null from a key that was not sent.
  auto v = py::dict_get_clon(d, clave);
  if (v && nulo_ausente && v->es(ValorPy::Tipo::None)) return std::nullopt;
  return v;
}

// `campo` is the subject of the sentence a_entero writes on failure, as in "La subreceta tiene que
// ser un número entero (recibido 2.5)".
Res<int64_t> id_de_campo(const ValorPy& v, std::string_view campo) {
  auto r = a_entero(v, campo);
  if (!r) return falla(valor(std::move(r).error()));
  return *r;
}

std::string texto_o_vacio(const FilaPy& fila, std::string_view columna) {
  return py::fila_texto(fila, columna).value_or("");
}

// The component's name and unit; "El ingrediente {} no existe" / "El
// preparado {} no existe".
Res<std::pair<std::string, std::string>> leer_componente(const Conexion& c, const LineaRecetaLeida& linea) {
  // REQUIRES: one of the two ids is set. With no ingredient, id_subreceta is dereferenced
  // unchecked; guardar_linea_receta has tested the pair before it calls here.
  const bool es_ingrediente = linea.id_ingrediente.has_value();
  const int64_t id = es_ingrediente ? *linea.id_ingrediente : *linea.id_subreceta;
  auto fila = PROBAR(leer_una_fila(c,
                                   es_ingrediente ? "SELECT nombre, unidad_medida FROM ingredientes WHERE id = ?"
                                                  : "SELECT nombre, unidad_medida FROM preparados WHERE id = ?",
                                   {ValorSql::entero(id)}));
  if (!fila)
    return falla(valor((es_ingrediente ? "El ingrediente " : "El preparado ") + std::to_string(id) + " no existe"));
  return std::pair{texto_o_vacio(*fila, "nombre"), texto_o_vacio(*fila, "unidad_medida")};
}

// The unit a quantity was written in (the given one when truthy, else the
// component's), which must be of the component's dimension.
Res<ValorPy> unidad_de_la_misma_dimension(const std::optional<ValorPy>& dada, const std::string& nombre,
                                          const std::string& unidad_componente, std::string_view que) {
  // A null or empty unit is falsy, so it falls back to the component's unit just as a missing key
  // does.
  ValorPy unidad = dada && py::es_verdadero(*dada) ? py::copiar_valor(*dada) : ValorPy::Str(unidad_componente);
  // A given unit that is not known fails here, with the quantity rules' own message, before
  // dimensions are compared.
  const auto* u = PROBAR(de_cantidad(puro::cantidades::unidad_de_valor(unidad)));
  const auto* propia = PROBAR(de_cantidad(puro::cantidades::buscar_unidad(unidad_componente)));
  // Only the dimension has to agree: g is accepted for a component kept in kg, while ml is
  // refused.
  if (u->dimension != propia->dimension)
    return falla(valor("\"" + nombre + "\" se mide en " + unidad_componente + ": " + std::string(que) +
                       " no puede ir en " + py::texto_de_valor(unidad) + ", que es de otra dimensión"));
  return unidad;
}

}  // namespace

// A body that is not a dict is read as an empty one, so it ends in "cantidad_necesaria es
// obligatorio" and the later lookups on `cuerpo` see only dicts.
Res<LineaRecetaLeida> leer_linea_receta(const ValorPy& cuerpo) {
  // Static so that `d` can refer to it without copying and without outliving it.
  static const puro::DictPy vacio;
  const puro::DictPy& d = cuerpo.como_dict() ? *cuerpo.como_dict() : vacio;
  LineaRecetaLeida l;
  l.cantidad_necesaria = tomar(d, "cantidad_necesaria", true);
  if (!l.cantidad_necesaria) return falla(valor("cantidad_necesaria es obligatorio"));
  // The ids are chosen by truthiness, not by presence: {"id_ingrediente": 0, "id_subreceta": 3}
  // selects the sub-preparation 3. When both are truthy the ingredient is taken and id_subreceta
  // stays unset, which keeps the line at exactly one component.
  const ValorPy ing = py::obtener_copia(cuerpo, "id_ingrediente");
  const ValorPy sub = py::obtener_copia(cuerpo, "id_subreceta");
  if (py::es_verdadero(ing)) {
    l.id_ingrediente = PROBAR(id_de_campo(ing, "El ingrediente"));
  } else if (py::es_verdadero(sub)) {
    l.id_subreceta = PROBAR(id_de_campo(sub, "La subreceta"));
  } else {
    return falla(valor("Falta id_ingrediente o id_subreceta"));
  }
  // A null percentage or weight counts as not sent, so it cannot trigger the "una sola forma"
  // refusal in guardar_linea_receta.
  l.merma_porcentaje = tomar(d, "merma_porcentaje", true);
  // A null note is kept apart from a missing one: null is stored as SQL NULL, a missing key as the
  // empty text.
  l.notas = tomar(d, "notas", false).value_or(ValorPy::Str(""));
  l.unidad = tomar(d, "unidad", false);
  l.merma_bruto = tomar(d, "merma_bruto", true);
  l.merma_neto = tomar(d, "merma_neto", true);
  l.merma_unidad = tomar(d, "merma_unidad", false);
  return l;
}

// When both ids are set the prepared item is the one read; listar_receta picks its query by the
// same precedence.
Res<std::pair<std::string, std::string>> leer_componente_receta(Conexion& conexion, const DuenoReceta& dueno) {
  if (!dueno.id_preparado && dueno.id_producto)
    return inventario::producto_y_vendido_por(conexion, *dueno.id_producto);
  const int64_t id = dueno.id_preparado.value_or(0);
  auto fila = PROBAR(
      leer_una_fila(conexion, "SELECT nombre, unidad_medida FROM preparados WHERE id = ?", {ValorSql::entero(id)}));
  if (!fila) return falla(valor("El preparado " + std::to_string(id) + " no existe"));
  return std::pair{texto_o_vacio(*fila, "nombre"), texto_o_vacio(*fila, "unidad_medida")};
}

// The starting id is not part of the result unless a stored cycle leads back to it. With 1 using 2
// and 2 using 3, asking for 1 gives 2 and 3; if 3 also used 1, the result would hold 1 as well.
// The query sets no order, so callers must not rely on one.
Res<std::vector<int64_t>> dependencias_de_preparado(const Conexion& conexion, int64_t id_preparado) {
  // UNION (not UNION ALL) keeps each id once, which is what ends the
  // recursion on a stored cycle.
  auto filas = PROBAR(leer_filas(conexion,
                                 "WITH RECURSIVE deps(id) AS ("
                                 " SELECT id_subreceta FROM recetas WHERE id_preparado = ? AND id_subreceta IS NOT NULL"
                                 " UNION"
                                 " SELECT r.id_subreceta FROM recetas r JOIN deps d ON r.id_preparado = d.id"
                                 " WHERE r.id_subreceta IS NOT NULL"
                                 ") SELECT id FROM deps",
                                 {ValorSql::entero(id_preparado)}));
  std::vector<int64_t> r;
  r.reserve(filas.size());
  for (const auto& f : filas)
    if (auto id = py::fila_buscar(f, "id")) r.push_back(*id);
  return r;
}

// The work runs from cheap to costly: the shape of the line, then reads and unit conversions, then
// the write lock, the nesting check and the INSERT. A line refused by its shape or units therefore
// does not take the lock.
Res<puro::Nada> guardar_linea_receta(ConexionBd& sesion, const DuenoReceta& dueno, const LineaRecetaLeida& linea) {
  // Equal has_value() on a pair means both ids or neither, so one comparison rejects both wrong
  // shapes.
  if (dueno.id_producto.has_value() == dueno.id_preparado.has_value() ||
      linea.id_ingrediente.has_value() == linea.id_subreceta.has_value())
    return falla(valor(
        "Línea de receta inválida: una línea de receta tiene exactamente un dueño (id_producto XOR id_preparado) y "
        "exactamente un componente (id_ingrediente XOR id_subreceta)"));
  // The struct can be filled without leer_linea_receta, so the quantity is tested again before it
  // is dereferenced below.
  if (!linea.cantidad_necesaria) return falla(valor("cantidad_necesaria es obligatorio"));

  // One weight is enough to count as waste by weight. A percentage sent with only merma_neto is
  // thus refused for mixing the two forms, not for the missing gross weight.
  const bool por_peso = linea.merma_bruto || linea.merma_neto;
  if (linea.merma_porcentaje && por_peso)
    return falla(valor(
        "La merma se carga de una sola forma: el porcentaje, o lo comprado y lo que queda (peso bruto y neto), no las "
        "dos"));
  if (por_peso && !(linea.merma_bruto && linea.merma_neto))
    return falla(valor("La merma por peso pide los dos: lo comprado (bruto) y lo que queda (neto)"));
  // Basis points: "12.5" percent becomes 1250, and a line without any waste stores 0.
  int64_t merma = 0;
  if (!por_peso)
    merma = PROBAR(de_cantidad(puro::cantidades::leer_centesimos(
        "El porcentaje de merma", linea.merma_porcentaje ? *linea.merma_porcentaje : ValorPy::Int(0))));

  Conexion& c = sesion.conexion;
  // The owner is looked up before the component, so when both are missing the error names the
  // owner. Only the owner's unit is needed here, as the divisor of the ratio.
  const auto [nombre_dueno, unidad_dueno] = PROBAR(leer_componente_receta(c, dueno));
  (void)nombre_dueno;
  const auto [nombre, unidad_componente] = PROBAR(leer_componente(c, linea));

  ValorPy unidad = PROBAR(unidad_de_la_misma_dimension(linea.unidad, nombre, unidad_componente, "la cantidad"));
  // The ratio is component base units over the base units in one display unit of the owner. 0.2 kg
  // per "unidad" gives 200000/1000, and 0.2 kg per kg gives 200000/1000000. A fraction of a base
  // unit scales both sides: 0.0005 g is half a base unit, stored as 5/10000 instead of being
  // rounded.
  const auto [cantidad_base, por_base] = PROBAR(de_cantidad(cantidad_receta_a_base(
      *linea.cantidad_necesaria, unidad, unidad_dueno,
      nombre.empty() ? std::nullopt : std::optional<std::string_view>(nombre))));

  if (por_peso) {
    // Both weights share one unit, which may differ from the quantity's but must be of the
    // component's dimension.
    ValorPy unidad_merma =
        PROBAR(unidad_de_la_misma_dimension(linea.merma_unidad, nombre, unidad_componente, "la merma"));
    // The loss is measured against what remains: 1 bought and 0.8 left gives 0.2 / 0.8, or 2500
    // basis points.
    merma = PROBAR(de_cantidad(
        merma_desde_bruto_neto(*linea.merma_bruto, *linea.merma_neto, unidad_merma, "La merma de \"" + nombre + "\"")));
  }

  // The lock comes before the nesting check: a check and a write of two
  // requests never interleave, so no pair of them stores a cycle.
  Conexion* w = PROBAR(iniciar_escritura(sesion));
  // Only a prepared item that receives a sub-preparation can close a cycle, because a product is
  // not a possible component.
  if (dueno.id_preparado && linea.id_subreceta) {
    // This needs its own test because dependencias_de_preparado does not list the starting item.
    if (*dueno.id_preparado == *linea.id_subreceta)
      return falla(valor("Un preparado no puede contenerse a sí mismo"));
    // If 1 uses 2 and 2 uses 3, adding 1 to 3 is refused: the dependencies of 1 include 3, the
    // owner.
    for (int64_t d : PROBAR(dependencias_de_preparado(*w, *linea.id_subreceta)))
      if (d == *dueno.id_preparado)
        return falla(valor("Anidación cíclica: el subpreparado ya depende de este preparado"));
  }
  // A note that cannot become an SQL parameter, such as a list, fails here, before the INSERT; the
  // lock is already held, so the caller has to roll back.
  ValorSql notas = PROBAR(py::valor_a_parametro_sql(linea.notas ? *linea.notas : ValorPy::Str("")));

  // The XOR checks above make one test per pair enough. The names are constants of this function,
  // so no request text enters the SQL.
  const std::string_view col_dueno = dueno.id_producto ? "id_producto" : "id_preparado";
  const std::string_view col_comp = linea.id_ingrediente ? "id_ingrediente" : "id_subreceta";
  // The conflict target is the owner and component pair in use, for example (id_producto,
  // id_ingrediente), and its WHERE lets it match a partial unique index on that pair. DO UPDATE
  // keeps the row and its id, so a replaced line also keeps its place in the listing.
  const std::string sql =
      "INSERT INTO recetas (id_producto, id_preparado, id_ingrediente, id_subreceta, cantidad_base, por_base, "
      "merma_puntos_basicos, notas) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(" +
      std::string(col_dueno) + ", " + std::string(col_comp) + ") WHERE " + std::string(col_dueno) +
      " IS NOT NULL AND " + std::string(col_comp) +
      " IS NOT NULL DO UPDATE SET cantidad_base = excluded.cantidad_base, por_base = excluded.por_base, "
      "merma_puntos_basicos = excluded.merma_puntos_basicos, notas = excluded.notas";
  // The unused owner and component columns are bound as NULL.
  auto opcional = [](const std::optional<int64_t>& v) { return v ? ValorSql::entero(*v) : ValorSql::nulo(); };
  auto hecho = ejecutar_sentencia(*w, sql,
                                  {opcional(dueno.id_producto), opcional(dueno.id_preparado),
                                   opcional(linea.id_ingrediente), opcional(linea.id_subreceta),
                                   ValorSql::entero(cantidad_base), ValorSql::entero(por_base),
                                   ValorSql::entero(merma), std::move(notas)});
  if (!hecho) return falla(ErrorNegocio::Interno(hecho.error().texto));
  return puro::Nada{};
}

Res<puro::Nada> agregar_linea_receta(const std::filesystem::path& ruta, const DuenoReceta& dueno,
                                     const LineaRecetaLeida& linea) {
  return en_sesion(ruta, [&](ConexionBd& s) { return guardar_linea_receta(s, dueno, linea); });
}

// The owner is read first, so an unknown owner is an error while an owner without lines gives an
// empty list.
Res<ValorRespuesta> listar_receta(const std::filesystem::path& ruta, const DuenoReceta& dueno) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    Conexion& c = s.conexion;
    const auto [nombre_dueno, unidad_dueno] = PROBAR(leer_componente_receta(c, dueno));
    (void)nombre_dueno;
    const int64_t factor_dueno = PROBAR(de_cantidad(puro::cantidades::buscar_unidad(unidad_dueno)))->factor;
    const bool es_producto = !dueno.id_preparado;
    // The two queries differ only in the owner column of the WHERE. Each line has one kind of
    // component, so LEFT JOINs are needed: an inner join on both tables would drop every line.
    auto filas = PROBAR(leer_filas(
        c,
        es_producto
            ? "SELECT r.id, r.id_ingrediente, r.id_subreceta, r.cantidad_base, r.por_base, r.merma_puntos_basicos, "
              "r.notas, i.nombre AS nombre_ingrediente, i.unidad_medida AS unidad_ing, p.nombre AS nombre_preparado, "
              "p.unidad_medida AS unidad_prep FROM recetas r LEFT JOIN ingredientes i ON i.id = r.id_ingrediente "
              "LEFT JOIN preparados p ON p.id = r.id_subreceta WHERE r.id_producto = ? ORDER BY r.id"
            : "SELECT r.id, r.id_ingrediente, r.id_subreceta, r.cantidad_base, r.por_base, r.merma_puntos_basicos, "
              "r.notas, i.nombre AS nombre_ingrediente, i.unidad_medida AS unidad_ing, p.nombre AS nombre_preparado, "
              "p.unidad_medida AS unidad_prep FROM recetas r LEFT JOIN ingredientes i ON i.id = r.id_ingrediente "
              "LEFT JOIN preparados p ON p.id = r.id_subreceta WHERE r.id_preparado = ? ORDER BY r.id",
        {ValorSql::entero(es_producto ? *dueno.id_producto : *dueno.id_preparado)}));
    ValorRespuesta::Lista lista;
    lista.reserve(filas.size());
    for (const auto& f : filas) {
      // A null id_ingrediente marks a sub-preparation and decides which joined name and unit are
      // shown.
      const bool es_sub = f.celda("id_ingrediente").tipo() == ValorSql::Tipo::Null;
      const ValorSql& nombre = f.celda(es_sub ? "nombre_preparado" : "nombre_ingrediente");
      const ValorSql& unidad = f.celda(es_sub ? "unidad_prep" : "unidad_ing");
      // Cells that yield no integer read as 0/1, which keeps the denominator from becoming zero.
      const int64_t cantidad_base = py::fila_buscar(f, "cantidad_base").value_or(0);
      const int64_t por_base = py::fila_buscar(f, "por_base").value_or(1);
      // The stored ratio is scaled to one display unit of the owner. The line's waste is reported
      // in its own field and not added to the quantity: 7 g with 1.5 percent waste lists as 7.0.
      const auto exacta =
          PROBAR(inventario::cantidad_linea_receta(puro::fraccion::desde_entero(factor_dueno), cantidad_base, por_base, 0));
      const ValorPy unidad_py = unidad.si_texto() ? ValorPy::Str(*unidad.si_texto()) : ValorPy::None();
      const int64_t g = PROBAR(de_cantidad(puro::cantidades::unidad_de_valor(unidad_py)))->factor;
      // Dividing by the component's factor through the denominator leaves one single conversion to
      // float, at the end. For 0.2 kg per kg, 200000 base units over a factor of 1000000 gives
      // 0.2.
      auto cantidad = puro::numeros::dividir_enteros_a_float(exacta.numerador, exacta.denominador * g);
      if (!cantidad) return falla(ErrorNegocio::FueraDeRango());
      const auto merma = py::fila_buscar(f, "merma_puntos_basicos");
      lista.push_back(ValorRespuesta::dict({
          {"id_linea", valor_sql_a_py(f.celda("id"))},
          {"tipo", ValorRespuesta::texto(es_sub ? "preparado" : "ingrediente")},
          {"nombre", valor_sql_a_py(nombre)},
          {"unidad", valor_sql_a_py(unidad)},
          {"cantidad_necesaria", ValorRespuesta::calculado(*cantidad)},
          {"merma_porcentaje", ValorRespuesta::racional(merma.value_or(0), 100)},
          {"notas", valor_sql_a_py(f.celda("notas"))},
      }));
    }
    return ValorRespuesta::lista(std::move(lista));
  });
}

Res<puro::Nada> quitar_linea_receta(const std::filesystem::path& ruta, int64_t id_linea) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<puro::Nada> {
    Conexion* w = PROBAR(iniciar_escritura(s));
    auto hecho = ejecutar_sentencia(*w, "DELETE FROM recetas WHERE id = ?", {ValorSql::entero(id_linea)});
    if (!hecho) return falla(ErrorNegocio::Interno(hecho.error().texto));
    // A DELETE that matches nothing is not an SQL error, so the row count is what reveals an
    // unknown id.
    if (hecho->cambiadas == 0) return falla(valor("Línea de receta " + std::to_string(id_linea) + " no existe"));
    return puro::Nada{};
  });
}

}  // namespace nucleo
