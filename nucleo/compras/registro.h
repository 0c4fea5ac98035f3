// Recording a supplier's purchase from the lines a user typed or pasted:
// each line's ingredient found by id or by name (created on the spot when
// the name is new), its quantity and price brought to the ingredient's
// unit, the whole written by the purchase writer in one transaction; then
// the texts typed for a chosen ingredient learned as its aliases, so that
// the next resolution by name finds it. Also the list of the latest
// purchases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"
#include "puro/valor_py.h"

namespace nucleo::compras {

// The most lines one purchase may bring: a supplier's longest invoice is far
// below it, and a longer list is refused before anything is written, so that
// no purchase holds the write lock for seconds.
inline constexpr std::size_t kLineasPorCompra = 500;

// One line as the route hands it over.
struct ItemCompraNuevo {
  std::string nombre;                          // stripped, never empty
  std::optional<puro::Entero> id_ingrediente;  // none or 0: resolved by name
  std::optional<std::string> texto_original;   // none when empty
  puro::ValorPy unidad;                        // of cantidad and precio_unitario
  puro::ValorPy cantidad;                      // an Int or decimal text
  puro::ValorPy precio_unitario;               // a number, guaraníes per unidad
  bool sin_cargo = false;
};

struct AliasPorAprender {
  std::string texto;  // as typed
  int64_t id_ingrediente;
};

// What the recording tells about its ingredients: the items' names (as
// typed) of those it created and of the existing ones it bought, each
// ingredient once under its first item; the aliases to learn, in item order.
struct ResolucionCompra {
  std::vector<std::string> creados;
  std::vector<std::string> actualizados;
  std::vector<AliasPorAprender> alias;
};

// "La compra no tiene items" without items; a fecha_compra that is neither
// None nor "" read by leer_fecha_no_futura against `reloj`; then
// resolver_y_guardar and, after its commit, aprender_alias per alias. An
// alias refused as an ingredient's name is dropped silently; any other
// failure to learn it is listed, the purchase standing. Answers
// {id_compra, ingredientes_creados, ingredientes_actualizados,
// alias_no_aprendidos: [{texto, motivo}]}.
puro::Resultado<ValorRespuesta, ErrorNegocio> registrar_compra(const std::filesystem::path& ruta,
                                                              const puro::ValorPy& id_proveedor,
                                                              const std::vector<ItemCompraNuevo>& items,
                                                              std::optional<int64_t> id_cuenta_origen,
                                                              const puro::ValorPy& nota,
                                                              const puro::ValorPy& fecha_compra,
                                                              const puro::tiempo::Reloj& reloj);

// On a session of its own, the items in order, each refusal naming "Ítem
// {n} ({nombre})": the price (validar_precio_item); the ingredient, by id
// ("El ingrediente elegido (id={id}) no existe", FueraDeRango beyond 64
// bits, archived ones accepted) or by name ("unidad_medida inválida: ..."
// for an unknown unit, created when no name or alias matches); the units
// of one dimension ("'{nombre}' ya está registrado con unidad '{u}', no
// '{v}' (sin conversión disponible entre esas unidades)."); the quantity
// ("{etiqueta}: la cantidad ..."); the price per unit of the ingredient.
// Then insertar_compra. The first failure rolls everything back, ingredients
// created for earlier items too.
puro::Resultado<int64_t, ErrorNegocio> resolver_y_guardar(const std::filesystem::path& ruta,
                                                         const std::vector<ItemCompraNuevo>& items,
                                                         ResolucionCompra& resolucion,
                                                         const puro::ValorPy& id_proveedor,
                                                         std::optional<int64_t> id_cuenta_origen,
                                                         const puro::ValorPy& nota, std::optional<std::string> fecha);

// A price per item unit as the price per ingredient unit: the float's exact
// ratio times factor_ingrediente / factor_item, rounded once; +inf when
// the quotient is beyond a float.
double convertir_precio_unidad(double precio, int64_t factor_ingrediente, int64_t factor_item);

// On a session of its own: Valor "'{texto}' ya es el nombre real de un
// ingrediente -- no puede ser alias de otro (N1 siempre gana sobre N2)."
// when an ingredient has that normalised name; else the alias is stored
// (veces_confirmado 1) or, when known, pointed at the ingredient and
// confirmed once more.
puro::Resultado<puro::Nada, ErrorNegocio> aprender_alias(const std::filesystem::path& ruta,
                                                        std::string_view normalizado, std::string_view texto,
                                                        int64_t id_ingrediente);

// The newest purchases first, at most `limite` (a negative one lists all):
// id, fecha_compra, total, nota, proveedor, cuenta and items (its lines).
puro::Resultado<std::vector<FilaPy>, ErrorNegocio> listar_compras(const std::filesystem::path& ruta,
                                                                  int64_t limite);

}  // namespace nucleo::compras
