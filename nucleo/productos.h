// Products: creation and update field by field, the listing with its photo
// addresses, the tax authority's units, menu visibility, order inside a
// category and retirement; and the checks other catalogue operations share
// (next display order, station, recipe required, description, tax fields).
//
// Every operation that takes the database path opens its own session and
// ends it with COMMIT on success and ROLLBACK on any failure; those that
// take a ConexionBd work on the caller's. Refusals are ErrorNegocio::Valor
// unless said otherwise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/registros.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::productos {

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// The sibling sets that have a display order. Each names its table and its
// parent column, the only texts siguiente_orden puts into SQL.
enum class Hermanos {
  ProductosDeCategoria,  // productos by id_categoria
  CategoriasDePadre,     // categorias_productos by id_padre
};

// One more than the largest `orden` among the siblings under `padre` (none:
// the parent column IS NULL), 1 for the first. Takes the write lock first,
// so the caller's INSERT in the same transaction cannot race another.
Res<int64_t> siguiente_orden(ConexionBd& conexion, Hermanos hermanos, std::optional<int64_t> padre);

// The trimmed description (maybe empty): "La descripción tiene que ser
// texto"; "La descripción no puede pasar de 300 caracteres (tiene {n}).
// Acortala: es lo que el comensal lee en el menú".
Res<std::string> validar_descripcion(const puro::ValorPy& valor);

// Checks the first pair of each of gravado, iva_porcentaje,
// unidad_medida_set and codigo_interno, in that order, rewriting the value
// in place (an integer, a trimmed text or null); other pairs are left
// alone.
Res<puro::Nada> validar_campos_fiscales(CamposCuerpo& campos);

// Nothing when the station exists and is active: "Estación {id} no
// existe", "La estación «{nombre}» está archivada: restaurala antes de
// asignarle platos".
Res<puro::Nada> comprobar_estacion(const Conexion& conexion, int64_t id_estacion);

// Nothing when the product has a recipe line: "El producto '{nombre}' no
// tiene receta cargada — no se puede vender (el sistema no podría calcular
// su costo). Cargá al menos un ingrediente." ("id=" + id without product).
Res<puro::Nada> exigir_receta(const Conexion& conexion, int64_t id_producto);
// exigir_receta for a caller that already read the product's lines and
// counted them.
Res<puro::Nada> exigir_receta(const Conexion& conexion, int64_t id_producto, int64_t lineas);

// False exactly for the 13 columns an update may write.
bool campo_no_actualizable(std::string_view clave);

// What creation receives, as the route reads the body.
struct CamposNuevos {
  puro::ValorPy nombre_plato;
  double precio = 0;  // already a finite number
  puro::ValorPy id_categoria;
  puro::ValorPy vendido_por = puro::ValorPy::Str("unidad");
  puro::ValorPy descripcion;
  puro::ValorPy se_prepara;
  CamposCuerpo fiscales;  // those present, in the order gravado, iva_porcentaje, codigo_interno, unidad_medida_set
};

// Validates and inserts on the caller's session (taking its write lock):
// the new id. "Ya existe el producto '{nombre}'" for a name in use; any
// other refusal of the table (a negative price, a null name) is Interno.
Res<int64_t> insertar_producto(ConexionBd& conexion, const CamposNuevos& campos);
// insertar_producto on a session of its own.
Res<int64_t> crear_producto(const std::filesystem::path& ruta, const CamposNuevos& campos);

// Validates the body's pairs and writes them: the stored row, its 17
// columns in table order. `id_producto` is checked for 64 bits after the
// fields.
Res<ValorRespuesta> actualizar_producto(const std::filesystem::path& ruta, const puro::Entero& id_producto,
                                        CamposCuerpo campos);
// The database side of the update, with the pairs already validated and
// their SET list.
Res<ValorRespuesta> guardar_producto(const std::filesystem::path& ruta, int64_t id_producto,
                                     const CamposCuerpo& campos, const std::string& asignaciones);

// Every product, archived ones too, with category, station, photo and tax
// data, by category name and then name (without category first).
Res<ValorRespuesta> listar_productos(const std::filesystem::path& ruta);
// The tax authority's units, by codigo.
Res<std::vector<FilaPy>> listar_unidades_set(const std::filesystem::path& ruta);

// The answer value of a row's imagen_url: the photo's address when the
// version cell is non-empty text, else the typed address (or null).
ValorRespuesta url_imagen(const ValorSql& id, const ValorSql& foto_version, const ValorSql& imagen_url);
// The thumbnail's address, or null.
ValorRespuesta url_miniatura(const ValorSql& id, const ValorSql& mini_version);
// An INTEGER cell in decimal, a TEXT cell itself, others in display form.
std::string texto_de_celda(const ValorSql& celda);

// {"id", "visible"}, or none when no product has the id. "visible tiene
// que ser true o false (recibido {repr})".
Res<std::optional<ValorRespuesta>> cambiar_visible_menu(const std::filesystem::path& ruta,
                                                        const puro::Entero& id_producto, const puro::ValorPy& visible);
// The changed rows.
Res<int64_t> fijar_visible_menu(const std::filesystem::path& ruta, int64_t id_producto, bool visible);

// Numbers the listed products of the category 1, 2, ... and answers the
// category's {id, nombre_plato, orden} rows by orden.
Res<ValorRespuesta> ordenar_productos(const std::filesystem::path& ruta, const puro::ValorPy& id_categoria,
                                      const puro::ValorPy& ids);
Res<ValorRespuesta> fijar_orden_productos(const std::filesystem::path& ruta, const puro::Entero& id_categoria,
                                          const std::vector<puro::Entero>& ids);

// Deletes the product (with its tags, photo, recipe lines, channel prices)
// or archives it while order lines, sale lines or sold-out notices name it:
// {"id", "borrado"} or {"id", "archivado"}; none when it does not exist.
Res<std::optional<ValorRespuesta>> retirar_producto(const std::filesystem::path& ruta, int64_t id_producto);

}  // namespace nucleo::productos
