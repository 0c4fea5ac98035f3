// The catalogue's records around the products. Product categories: two
// levels (a top category and its subtypes), each with its position among
// its siblings; listed, created and ordered, never renamed, moved or
// deleted. Kitchen and bar stations with their printers, which receive the
// products' tickets. Tags (icon, colour) that products carry, and the
// products each product suggests, in order. Suppliers, whose names are
// unique once normalised. The archived records of every kind that retires
// by archiving, and the marks that keep a record out of the clean-up
// suggestions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/registros.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::catalogo {

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// Every category as {id, nombre, id_padre, orden, padre}: each top
// category followed by its subtypes, tops by their orden and then name,
// subtypes by theirs.
Res<ValorRespuesta> listar_categorias(const std::filesystem::path& ruta);

// The new category's id: "Falta el nombre de la categoría", "Categoría
// padre {} no existe", "Máximo dos niveles: el padre elegido ya es un
// subtipo"; a name in use breaks the table's UNIQUE (Interno).
Res<int64_t> crear_categoria(const std::filesystem::path& ruta, const puro::ValorPy& nombre,
                             const puro::ValorPy& id_padre);
Res<int64_t> insertar_categoria(const std::filesystem::path& ruta, const puro::ValorPy& id_padre,
                                const std::string& nombre);

// Numbers the given siblings 1, 2, ... and answers the whole listing:
// "Hay categorías repetidas", "Alguna categoría no existe", "Todas las
// categorías a reordenar tienen que ser hermanas (mismo padre)".
Res<ValorRespuesta> ordenar_categorias(const std::filesystem::path& ruta, const puro::ValorPy& ids);
Res<puro::Nada> guardar_orden_categorias(const std::filesystem::path& ruta, const std::vector<puro::Entero>& ids);

// --- Stations -------------------------------------------------------------

// A station's printer columns under the keys of a printer description, in
// its order: nombre_impresora, ip, puerto, tipo, nombre_windows, ancho_mm,
// sin_tildes, mac. Every answer that shows a station's printer reads it so.
inline constexpr std::string_view VISTA_IMPRESORA =
    "nombre_impresora, ip, puerto, impresora_tipo AS tipo, impresora_windows AS nombre_windows, "
    "impresora_ancho_mm AS ancho_mm, impresora_sin_tildes AS sin_tildes, impresora_mac AS mac";

enum class FiltroEstaciones {
  Todas,
  Activas,  // WHERE activo = 1
};
// {id, nombre_interno, the printer view, activo} rows by name (NOCASE).
Res<ValorRespuesta> listar_estaciones(const std::filesystem::path& ruta, FiltroEstaciones filtro);

// On the caller's connection: "Estación {id} no existe" / "Producto {id} no
// existe"; archived rows count as existing.
Res<puro::Nada> exigir_estacion(const Conexion& conexion, int64_t id);
Res<puro::Nada> exigir_producto(const Conexion& conexion, int64_t id);

// The name by (x or '').strip(): "Falta el nombre de la estación"; "Ya
// existe una estación «{nombre}»" for a name in use (ASCII case ignored).
Res<int64_t> crear_estacion(const std::filesystem::path& ruta, const puro::ValorPy& nombre);
Res<int64_t> insertar_estacion(const std::filesystem::path& ruta, const std::string& nombre);
// {"id", "nombre_interno"} after the change; a station may take its own
// name in another case.
Res<ValorRespuesta> renombrar_estacion(const std::filesystem::path& ruta, const puro::Entero& id_estacion,
                                       const puro::ValorPy& nombre);
Res<ValorRespuesta> guardar_nombre_estacion(const std::filesystem::path& ruta, int64_t id, const std::string& nombre);

// list(ids or []) with each element through a_entero under "El producto".
Res<std::vector<int64_t>> ids_de_productos(const puro::ValorPy& ids);
// Moves the products to the active station (none: off any station) and
// answers how many rows changed; unknown ids are passed over. "No hay
// productos para asignar", and comprobar_estacion's refusals, also for a
// station archived between the check and the write.
Res<int64_t> asignar_estacion(const std::filesystem::path& ruta, const puro::ValorPy& ids,
                              const puro::ValorPy& id_estacion);
Res<int64_t> guardar_estacion_de_productos(const std::filesystem::path& ruta, std::optional<int64_t> id_estacion,
                                           const std::vector<int64_t>& ids);

// None without the station; else {"id", "borrado": true}, or, when a row
// still names it, {"id", "archivado": true, "platos_sin_estacion": n}
// after archiving it and taking its n products off it, in one transaction.
Res<std::optional<ValorRespuesta>> retirar_estacion(const std::filesystem::path& ruta, int64_t id);
// None without the station; else its whole row, active again.
Res<std::optional<ValorRespuesta>> restaurar_estacion(const std::filesystem::path& ruta, int64_t id);

// The printer body (campos_de_impresora) written to the station's columns:
// {"id", "nombre_interno", the printer view}. A changed ip forgets the mac.
Res<ValorRespuesta> configurar_impresora_estacion(const std::filesystem::path& ruta, const puro::Entero& id_estacion,
                                                  const puro::DictPy& cuerpo);
// `campos` under the column names.
Res<ValorRespuesta> guardar_impresora_estacion(const std::filesystem::path& ruta, int64_t id, CamposCuerpo campos);

// The station the staff session chose at login, by the token's SHA-256 in
// hexadecimal (what sesiones_usuario.token holds, never the token itself);
// none without the session or a chosen station.
Res<std::optional<int64_t>> leer_mi_estacion(const std::filesystem::path& ruta, const std::string& resumen_token);

// --- Tags -----------------------------------------------------------------

// {id, clave, label, icono, color, activo} rows, archived ones too, by label.
Res<ValorRespuesta> listar_etiquetas(const std::filesystem::path& ruta);

// Rewrites in place every "label" (str() trimmed: "La etiqueta necesita un
// nombre") and "icono" (a name of the icon set, trimmed, empty as None),
// and checks the first "color" (any false value, or "#RRGGBB").
Res<puro::Nada> validar_campos_etiqueta(CamposCuerpo& campos);
// The key of a trimmed label: normalised, each run of other than a-z and
// 0-9 one "_", none at the ends; "La etiqueta necesita un nombre con
// letras o números" when nothing is left.
Res<std::string> clave_de_etiqueta(const std::string& label);

// The new row. "Ya existe una etiqueta «{label}»" for a key in use, also by
// an archived tag.
Res<ValorRespuesta> crear_etiqueta(const std::filesystem::path& ruta, const puro::ValorPy& label,
                                   const puro::ValorPy& icono, const puro::ValorPy& color);
// `campos` holds the validated "icono" and "color".
Res<ValorRespuesta> insertar_etiqueta(const std::filesystem::path& ruta, const std::string& clave,
                                      const std::string& label, const CamposCuerpo& campos);
// The row after the change; keys label, icono, color and activo; the key
// is never recomputed. "Etiqueta {id} no existe".
Res<ValorRespuesta> actualizar_etiqueta(const std::filesystem::path& ruta, const puro::Entero& id_etiqueta,
                                        CamposCuerpo campos);
Res<ValorRespuesta> guardar_etiqueta(const std::filesystem::path& ruta, int64_t id, const CamposCuerpo& campos);

Res<bool> existe_etiqueta(const std::filesystem::path& ruta, int64_t id);
// Deletes the tag; Valor when a product (archived or not) carries it or
// it is missing.
Res<puro::Nada> borrar_etiqueta_sin_uso(const std::filesystem::path& ruta, int64_t id);
// None without the tag; {"id", "borrado": true}, or {"id", "archivado":
// true} when a product carries it (the links stay).
Res<std::optional<ValorRespuesta>> retirar_etiqueta(const std::filesystem::path& ruta, int64_t id);

// --- Tags of a product and suggested products -------------------------------

// The product's tag ids, ascending; "Producto {id} no existe".
Res<ValorRespuesta> etiquetas_de_producto(const std::filesystem::path& ruta, int64_t id_producto);
// Replaces the product's tags with those of [int(x) for x in ids or []],
// sorted and each once: "Alguna etiqueta no existe" (archived ones count).
Res<ValorRespuesta> fijar_etiquetas_producto(const std::filesystem::path& ruta, const puro::Entero& id_producto,
                                             const puro::ValorPy& ids);
Res<ValorRespuesta> reemplazar_etiquetas_producto(const std::filesystem::path& ruta, int64_t id_producto,
                                                  const std::vector<puro::Entero>& ids);
// How many of the ids name a tag, on the caller's connection.
Res<int64_t> contar_etiquetas_por_ids(const Conexion& conexion, const std::vector<int64_t>& ids);

// {"id" (the suggested product), "nombre_plato", "orden"} rows by orden.
Res<ValorRespuesta> listar_sugeridos(const std::filesystem::path& ruta, int64_t id_producto);
// Replaces the suggestions with [int(x) for x in ids or []] in that order:
// "Hay sugeridos repetidos", "Un producto no puede sugerirse a sí mismo",
// "Producto {id} no existe" for the product or the first missing one.
Res<ValorRespuesta> fijar_sugeridos(const std::filesystem::path& ruta, const puro::Entero& id_producto,
                                    const puro::ValorPy& ids);
Res<puro::Nada> guardar_sugeridos(const std::filesystem::path& ruta, int64_t id_producto,
                                  const std::vector<puro::Entero>& ids);

// --- Names read by the name patterns ---------------------------------------

// Every product, active or not, by nombre_plato: {id, nombre_plato,
// id_estacion, estacion (its station's nombre_interno or null)}.
Res<std::vector<FilaPy>> productos_con_estacion(const std::filesystem::path& ruta);
// Every product's nombre_plato, by id.
Res<std::vector<FilaPy>> nombres_de_productos(const std::filesystem::path& ruta);
// On one connection: the categories {id, nombre} by id, then every
// product's {nombre_plato, id_categoria}.
struct CategoriasYProductos {
  std::vector<FilaPy> categorias;
  std::vector<FilaPy> productos;
};
Res<CategoriasYProductos> categorias_y_productos(const std::filesystem::path& ruta);

// --- Suppliers ---------------------------------------------------------------

// The active suppliers by nombre (bytes), each {id, nombre, telefono, contacto}.
Res<ValorRespuesta> listar_proveedores(const std::filesystem::path& ruta);

// On the caller's connection: the stored nombre of the first supplier (by
// id, archived ones too, `id_excluido` passed over) whose normalised name
// is `normalizado`.
Res<std::optional<std::string>> buscar_proveedor_parecido(const Conexion& conexion, std::string_view normalizado,
                                                          std::optional<int64_t> id_excluido);

// The new supplier's id. Each field is absent when the body lacks its key.
// The name by (x or '').strip(): "Falta el nombre del proveedor"; "Ya
// existe el proveedor '{}'" with the stored name of the one it matches;
// telefono and contacto stored trimmed, the empty text when absent, and
// Interno AttributeError when present but not texts.
Res<int64_t> crear_proveedor(const std::filesystem::path& ruta, const std::optional<puro::ValorPy>& nombre,
                             const std::optional<puro::ValorPy>& telefono, const std::optional<puro::ValorPy>& contacto);
Res<int64_t> insertar_proveedor(const std::filesystem::path& ruta, const std::string& nombre,
                                const std::string& normalizado, const std::optional<puro::ValorPy>& telefono,
                                const std::optional<puro::ValorPy>& contacto);

// The supplier {id, nombre, contacto, telefono, activo} after taking the
// body's nombre, telefono and contacto (each a text, trimmed: "El {}
// tiene que ser texto"); none without the supplier.
Res<std::optional<ValorRespuesta>> actualizar_proveedor(const std::filesystem::path& ruta,
                                                        const puro::Entero& id_proveedor, const puro::ValorPy& cuerpo);
// `campos` holds checked texts under the column names.
Res<std::optional<ValorRespuesta>> guardar_proveedor(const std::filesystem::path& ruta, int64_t id,
                                                     const CamposCuerpo& campos);

// None without the supplier; {"id", "borrado": true}, or {"id",
// "archivado": true} when a purchase or an ingredient names it.
Res<std::optional<ValorRespuesta>> retirar_proveedor(const std::filesystem::path& ruta, int64_t id);
// None without the supplier; else its row, active again.
Res<std::optional<ValorRespuesta>> restaurar_proveedor(const std::filesystem::path& ruta, int64_t id);

// --- Archived records and keep marks -----------------------------------------

// A kind of record that retires by archiving: its key, table and the
// column that names a record.
struct Archivable {
  std::string_view tipo;
  std::string_view tabla;
  std::string_view columna;
};

// The kind of that exact key (producto, estacion, etiqueta, preparado,
// proveedor, ingrediente), or none.
const Archivable* tabla_de_archivables(std::string_view tipo);

// The archived rows of the kind, {id, nombre} by the name column under its
// collation.
Res<ValorRespuesta> listar_archivados(const std::filesystem::path& ruta, const Archivable& tipo);

// Sets (mantener) or removes the keep mark of the record; "Tipo
// desconocido: {}" with str() of a tipo that is not one of the kinds' keys.
// The record itself is not looked for.
Res<puro::Nada> marcar_mantener(const std::filesystem::path& ruta, const puro::ValorPy& tipo, int64_t id_entidad,
                                bool mantener);
Res<puro::Nada> guardar_mantener(const std::filesystem::path& ruta, const Archivable& tipo, int64_t id_entidad,
                                 bool mantener);

}  // namespace nucleo::catalogo
