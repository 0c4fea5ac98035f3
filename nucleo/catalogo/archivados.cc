/*
 * Lists archived rows and sets or clears keep marks for a fixed table of record kinds. A caller's
 * key is first resolved to an entry of that table, and the entry then supplies the table and
 * column names for the listing, or the key stored in limpieza_mantenidos for a mark. Listing only
 * reads; marking opens a session and starts a write before its single statement.
 */
#include "nucleo/catalogo/archivados.h"

#include <algorithm>
#include <optional>
#include <string>

#include "nucleo/a_negocio.h"
#include "nucleo/catalogo/apoyo.h"
#include "nucleo/py.h"
#include "nucleo/py/respuesta.h"
#include "puro/pytexto.h"

namespace nucleo::catalogo {

namespace {

// Entries live as long as the program, so the pointers tabla_de_archivables hands out stay valid.
constexpr Archivable kArchivables[] = {
    {"producto", "productos", "nombre_plato"}, {"estacion", "estaciones", "nombre_interno"},
    {"etiqueta", "etiquetas", "label"},        {"preparado", "preparados", "nombre"},
    {"proveedor", "proveedores", "nombre"},    {"ingrediente", "ingredientes", "nombre"},
};

}  // namespace

const Archivable* tabla_de_archivables(std::string_view tipo) {
  for (const Archivable& a : kArchivables)
    if (a.tipo == tipo) return &a;
  return nullptr;
}

Res<ValorRespuesta> listar_archivados(const std::filesystem::path& ruta, const Archivable& tipo) {
  // Only the program's own table of kinds reaches the statement's text.
  const std::string sql = "SELECT id, " + std::string(tipo.columna) + " AS nombre FROM " + std::string(tipo.tabla) +
                          " WHERE activo = 0 ORDER BY " + std::string(tipo.columna);
  // For estacion the query selects nombre_interno from estaciones, yet the rows still expose it as
  // nombre, so callers read one shape for every kind.
  return py::filas_a_lista(PROBAR(consultar_filas(ruta, sql)));
}

Res<puro::Nada> marcar_mantener(const std::filesystem::path& ruta, const ValorPy& tipo, int64_t id_entidad,
                                bool mantener) {
  const std::string* clave = tipo.como_str();
  // A tipo without a string fails just like an unknown key, before the database is opened.
  const Archivable* a = clave ? tabla_de_archivables(*clave) : nullptr;
  if (!a) return falla(valor("Tipo desconocido: " + py::texto_de_valor(tipo)));
  return guardar_mantener(ruta, *a, id_entidad, mantener);
}

Res<puro::Nada> guardar_mantener(const std::filesystem::path& ruta, const Archivable& tipo, int64_t id_entidad,
                                 bool mantener) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<puro::Nada> {
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    // Both statements take tipo and id_entidad in the same order, so one parameter list serves
    // either. Removing a mark that isn't there deletes no row and still succeeds.
    PROBAR(ejecutar_sentencia(c,
                              mantener ? "INSERT OR IGNORE INTO limpieza_mantenidos (tipo, id_entidad) VALUES (?, ?)"
                                       : "DELETE FROM limpieza_mantenidos WHERE tipo = ? AND id_entidad = ?",
                              {ValorSql::texto(std::string(tipo.tipo)), ValorSql::entero(id_entidad)}));
    return puro::Nada{};
  });
}

}  // namespace nucleo::catalogo
