/*
 * Exercises ingredient and category creation and the search by name against a BaseDePrueba
 * database, looking at both the answer and the rows left behind. The helper alta squeezes an
 * answer or a refusal into one string, so that a table of cases can compare them directly. The
 * last test adds a second session and a thread to make a creation wait for the write lock.
 */
#include "nucleo/ingredientes/alta.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "nucleo/entrada.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::ingredientes {
namespace {

using puro::ValorPy;
using rutas::apoyo::BaseDePrueba;

// Takes JSON source, so a text needs its own inner quotes: "\"5\"" is the text 5 and "5" the
// number. The source must parse, as the result is dereferenced.
ValorPy json(const std::string& t) { return *leer_json(t); }

// The answer's name, stock and whether it carries costo_promedio, or the
// refusal ("500 " in front of an Interno).
std::string alta(const BaseDePrueba& base, const std::string& nombre, const std::string& unidad,
                 const std::string& cantidad = "0", const std::string& precio = "0", bool sin_cargo = false) {
  auto r = alta_ingrediente(base.ruta(), json(nombre), json(unidad), json(cantidad), json(precio), sin_cargo);
  if (!r) return (r.error().clase == ErrorNegocio::Clase::Interno ? "500 " : "") + r.error().mensaje;
  std::string s;
  bool costo = false, par = false;
  for (const auto& e : *r->si_dict()) {
    if (e.clave == "nombre") s += *e.valor.si_texto();
    // The last character of the serialised number is cut off, which leaves 0.0 in the expected
    // strings.
    if (e.clave == "stock_actual") s += " " + serializar_json(e.valor).value_or("?").substr(0, serializar_json(e.valor)->size() - 1);
    costo |= e.clave == "costo_promedio";
    // No expected string contains " con par", so each successful case also proves that the raw
    // cost pair stays out of the answer.
    par |= e.clave == "costo_valor" || e.clave == "costo_por_base";
  }
  return s + (costo ? " con costo" : "") + (par ? " con par" : "");
}

TEST(AltaIngrediente, ComprobacionesEnOrden) {
  BaseDePrueba base;
  // Becomes ingredient 1, which the alias "flor" then points to; the blanks around the name must
  // be gone from the answer.
  ASSERT_EQ(alta(base, "\"  Harina  \"", "\"kg\""), "Harina 0.0 con costo");
  ASSERT_EQ(base.ejecutar("INSERT INTO alias_ingredientes (texto_normalizado, id_ingrediente) VALUES ('flor', 1)"), "");
  // The rows follow the order of the checks, and each one satisfies the checks before the one it
  // is meant to fail. The two duplicates therefore carry a valid unit, quantity and price, or
  // another message would come first.
  struct Caso {
    std::string nombre, unidad, cantidad, precio;
    bool sin_cargo;
    std::string esperado;
  } casos[] = {
      {"\"   \"", "\"kg\"", "0", "0", false, "Falta el nombre del ingrediente"},
      {"null", "\"kg\"", "0", "0", false, "Falta el nombre del ingrediente"},
      {"0", "\"kg\"", "0", "0", false, "Falta el nombre del ingrediente"},
      {"5", "\"kg\"", "0", "0", false, "500 AttributeError: 'int' object has no attribute 'strip'"},
      {"\"Sal\"", "\"KG\"", "0", "0", false, "unidad_medida inválida: KG"},
      {"\"Sal\"", "5", "0", "0", false, "unidad_medida inválida: 5"},
      {"\"Sal\"", "\"\"", "0", "0", false, "unidad_medida inválida: "},
      {"\"Sal\"", "\"kg \"", "0", "0", false, "unidad_medida inválida: kg "},
      {"\"Sal\"", "\"kg\"", "2.5", "0", false,
       "La cantidad inicial viaja como texto decimal, no como número JSON (recibido 2.5)"},
      {"\"Sal\"", "\"kg\"", "\"-1\"", "0", false, "La cantidad inicial no puede ser negativa (recibido '-1')"},
      {"\"Sal\"", "\"unidad\"", "\"1.5\"", "0", false, "La cantidad inicial en unidad va entera (recibido '1.5')"},
      {"\"Sal\"", "\"kg\"", "0", "-1", false, "El precio no puede ser negativo"},
      {"\"Sal\"", "\"kg\"", "0", "\"5\"", false, "El precio tiene que ser un número (recibido '5')"},
      {"\"Sal\"", "\"kg\"", "0", "NaN", false, "El precio tiene que ser un número finito"},
      {"\"Sal\"", "\"kg\"", "\"2\"", "0", false,
       "El stock inicial: el precio es 0. Si vino sin cargo, marcalo como sin cargo; si no, poné el precio"},
      {"\"Sal\"", "\"kg\"", "\"2\"", "null", true, "El stock inicial: falta el precio unitario"},
      {"\"Sal\"", "\"kg\"", "\"2\"", "\"\"", true, "El stock inicial: falta el precio unitario"},
      {"\"Sal\"", "\"kg\"", "\"2\"", "-1.5", true, "El stock inicial: el precio no puede ser negativo (recibido -1.5)"},
      {"\"Sal\"", "\"kg\"", "\"2\"", "true", true, "El stock inicial: el precio unitario tiene que ser un número (recibido True)"},
      {"\"HARINA\"", "\"g\"", "0", "0", false, "Ya existe el ingrediente 'Harina'"},
      {"\"Flor\"", "\"g\"", "0", "0", false, "Ya existe el ingrediente 'Harina'"},  // a learned alias
  };
  for (const auto& c : casos)
    EXPECT_EQ(alta(base, c.nombre, c.unidad, c.cantidad, c.precio, c.sin_cargo), c.esperado) << c.nombre << c.cantidad;
  // The one row is the Harina created above: no refusal left an ingredient. It came with quantity
  // 0, so there is no purchase either.
  EXPECT_EQ(base.celda("SELECT count(*) FROM ingredientes"), "1");
  EXPECT_EQ(base.celda("SELECT count(*) FROM compras"), "0");
  EXPECT_EQ(alta(base, "\"Sal\"", "\"kg\"", "0", "-0.0"), "Sal 0.0 con costo");  // -0.0 is not below zero
}

TEST(AltaIngrediente, StockInicialComoCompra) {
  BaseDePrueba base;
  // A price of 0 passes here because sin_cargo is true; the same price without it is refused in
  // the table above.
  EXPECT_EQ(alta(base, "\"Azúcar\"", "\"kg\"", "\"2\"", "0", true), "Azúcar 2.0 con costo");
  // The quantity may be a JSON integer, unlike 2.5, which has to travel as text. 3 at 5000.5 is
  // 15001.5, and the purchase is expected with the whole total 15002.
  EXPECT_EQ(alta(base, "\"Leche\"", "\"litro\"", "3", "5000.5"), "Leche 3.0 con costo");
  EXPECT_EQ(base.celda("SELECT group_concat(id || '|' || quote(id_proveedor) || '|' || quote(id_cuenta_origen) || '|' "
                       "|| total || '|' || nota, ' / ') FROM compras"),
            "1|NULL|NULL|0|Stock inicial (alta manual) / 2|NULL|NULL|15002|Stock inicial (alta manual)");
  // Ties each movement to its purchase through the reference, and shows that the cost is kept as a
  // pair of integers: 0/1 for the free sugar, 10001/20000 for the milk, with no rounding like that
  // of the total.
  EXPECT_EQ(base.celda("SELECT group_concat(id_ingrediente || '|' || tipo || '|' || cantidad_base || '|' || costo_valor "
                       "|| '/' || costo_por_base || '|' || tipo_referencia || id_referencia || '|' || nota, ' / ') FROM "
                       "movimientos_inventario"),
            "1|compra|2000000|0/1|compras1|Compra #1 / 2|compra|3000000|10001/20000|compras2|Compra #2");
  EXPECT_EQ(base.celda("SELECT group_concat(stock_base || ' ' || costo_valor || '/' || costo_por_base, ', ') FROM "
                       "ingredientes"),
            "2000000 0/1, 3000000 10001/20000");
  // A refusal after the insert (the purchase's price pair) leaves nothing.
  EXPECT_EQ(alta(base, "\"Miel\"", "\"g\"", "\"1\"", "1e-300"),
            "El precio unitario (1e-300) no se puede guardar exacto: tiene demasiados dígitos");
  EXPECT_EQ(base.celda("SELECT count(*) FROM ingredientes"), "2");
}

TEST(AltaIngrediente, BuscarYCategorias) {
  BaseDePrueba base;
  // Ingredient 4 is inactive, to show that the search still finds it, and "trigo" is both the name
  // of 5 and an alias of 4, to show which one wins.
  ASSERT_EQ(base.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, activo) VALUES "
                          "(4, 'Harina de trigo', 'harina de trigo', 'kg', 0), (5, 'Trigo', 'trigo', 'g', 1);"
                          "INSERT INTO alias_ingredientes (texto_normalizado, id_ingrediente) VALUES ('harina 000', 4), "
                          "('trigo', 4)"),
            "");
  using E = std::optional<IngredienteEncontrado>;
  // Differs from the stored name in case, accent, outer blanks and inner runs of blanks; the
  // normal form removes all four differences.
  EXPECT_EQ(buscar_ingrediente_por_nombre(base.ruta(), " HARINA   DE TRIGÓ ").valor_o(E()), E({"kg", 4, false}));
  EXPECT_EQ(buscar_ingrediente_por_nombre(base.ruta(), "Harina 000").valor_o(E()), E({"kg", 4, false}));
  // The name wins over an alias of the same text.
  EXPECT_EQ(buscar_ingrediente_por_nombre(base.ruta(), "trigo").valor_o(E()), E({"g", 5, false}));
  // The fallback differs from the expected empty answer on purpose: with E() as fallback, a search
  // that failed would look the same as one that found nothing.
  EXPECT_EQ(buscar_ingrediente_por_nombre(base.ruta(), "maíz").valor_o(E({"x", 0, true})), E());
  // The search for "maíz" must not have created it.
  EXPECT_EQ(base.celda("SELECT count(*) FROM ingredientes"), "2");

  // The fallback 0 cannot be mistaken for the expected id 1, so a refusal would show.
  EXPECT_EQ(crear_categoria_ingrediente(base.ruta(), ValorPy::Str("  Lácteos ")).valor_o(0), 1);
  EXPECT_EQ(crear_categoria_ingrediente(base.ruta(), ValorPy::Str("lacteos")).error(),
            ErrorNegocio::Valor("Ya existe la categoría 'Lácteos'"));
  EXPECT_EQ(crear_categoria_ingrediente(base.ruta(), ValorPy::Str(" \t")).error(),
            ErrorNegocio::Valor("Falta el nombre de la categoría"));
  // true is not empty in Python's sense, so it reaches strip and fails there, unlike null or 0,
  // which count as a missing name.
  EXPECT_EQ(crear_categoria_ingrediente(base.ruta(), ValorPy::Bool(true)).error(),
            ErrorNegocio::Interno("AttributeError: 'bool' object has no attribute 'strip'"));
  EXPECT_EQ(crear_categoria_ingrediente(base.ruta(), ValorPy::Str("Secos")).valor_o(0), 2);
  // The normal form serves only to compare: the stored name keeps its capital and its accent and
  // loses just the outer blanks.
  EXPECT_EQ(base.celda("SELECT group_concat(nombre, '|') FROM categorias_ingredientes"), "Lácteos|Secos");
}

// A category committed while a creation waits for the write lock is seen
// by that creation's duplicate scan: the scan runs under the lock.
TEST(AltaIngrediente, CategoriaQueEsperaElCerrojoVeLaOtra) {
  BaseDePrueba base;
  // This session takes the write lock before the thread starts, so the creation cannot get ahead
  // of it.
  auto otra = abrir_conexion(base.ruta());
  ASSERT_TRUE(otra && iniciar_escritura(*otra));
  // Filled by the thread and read only after join, which is why it needs no mutex; the optional
  // allows it to start without a result.
  std::optional<puro::Resultado<int64_t, ErrorNegocio>> resultado;
  std::thread creacion([&] { resultado.emplace(crear_categoria_ingrediente(base.ruta(), ValorPy::Str("lacteos"))); });
  // Gives the creation time to reach the lock. Should the thread be slower than that, it finds the
  // category already there and the expected result is the same, only without the wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(otra->conexion.ejecutar_lote("INSERT INTO categorias_ingredientes (nombre) VALUES ('Lácteos')"));
  // Ends the transaction with the new row kept and frees the lock the creation is waiting for; the
  // join has to come after it, or both sides would wait for each other.
  ASSERT_TRUE(cerrar_conexion(std::move(otra).valor(), true));
  creacion.join();
  ASSERT_TRUE(resultado);
  // The message quotes the accented name, which only the other session wrote, so the scan must
  // have read that row.
  EXPECT_EQ(resultado->error(), ErrorNegocio::Valor("Ya existe la categoría 'Lácteos'"));
  EXPECT_EQ(base.celda("SELECT group_concat(nombre) FROM categorias_ingredientes"), "Lácteos");
}

}  // namespace
}  // namespace nucleo::ingredientes
