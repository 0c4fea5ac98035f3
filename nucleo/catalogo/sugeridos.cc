#include "nucleo/catalogo/sugeridos.h"

#include <algorithm>
#include <optional>
#include <string>

#include "nucleo/a_negocio.h"
#include "nucleo/catalogo/apoyo.h"
#include "nucleo/catalogo/estaciones.h"
#include "nucleo/py.h"
#include "nucleo/py/respuesta.h"
#include "puro/pytexto.h"

namespace nucleo::catalogo {
namespace {

Res<std::vector<int64_t>> ids_de_64(const std::vector<puro::Entero>& ids) {
  std::vector<int64_t> r;
  r.reserve(ids.size());
  for (const auto& n : ids) r.push_back(PROBAR(id_de(n)));
  return r;
}

}  // namespace

Res<ValorRespuesta> etiquetas_de_producto(const std::filesystem::path& ruta, int64_t id_producto) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    PROBAR(exigir_producto(s.conexion, id_producto));
    auto filas = PROBAR(leer_filas(s.conexion,
                                   "SELECT id_etiqueta FROM producto_etiquetas WHERE id_producto = ? ORDER BY id_etiqueta",
                                   {ValorSql::entero(id_producto)}));
    ValorRespuesta::Lista r;
    for (auto& f : filas) r.push_back(valor_sql_a_py(f.celda("id_etiqueta")));
    return ValorRespuesta::lista(std::move(r));
  });
}

Res<ValorRespuesta> fijar_etiquetas_producto(const std::filesystem::path& ruta, const puro::Entero& id_producto,
                                             const ValorPy& ids) {
  std::vector<puro::Entero> lista = PROBAR(py::lista_de(ids));
  std::sort(lista.begin(), lista.end());
  lista.erase(std::unique(lista.begin(), lista.end()), lista.end());
  return reemplazar_etiquetas_producto(ruta, PROBAR(id_de(id_producto)), lista);
}

Res<int64_t> contar_etiquetas_por_ids(const Conexion& c, const std::vector<int64_t>& ids) {
  std::vector<ValorSql> parametros;
  for (int64_t id : ids) parametros.push_back(ValorSql::entero(id));
  auto fila = PROBAR(leer_una_fila(c, "SELECT COUNT(*) AS n FROM etiquetas WHERE id IN (" + marcas_de(ids.size(), ", ") + ")",
                                   parametros));
  return fila ? py::fila_buscar(*fila, "n").value_or(0) : 0;
}

Res<ValorRespuesta> reemplazar_etiquetas_producto(const std::filesystem::path& ruta, int64_t id_producto,
                                                  const std::vector<puro::Entero>& ids) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    PROBAR(exigir_producto(s.conexion, id_producto));
    const std::vector<int64_t> lista = PROBAR(ids_de_64(ids));
    if (!lista.empty() && PROBAR(contar_etiquetas_por_ids(s.conexion, lista)) != static_cast<int64_t>(lista.size()))
      return falla(valor("Alguna etiqueta no existe"));
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    PROBAR(ejecutar_sentencia(c, "DELETE FROM producto_etiquetas WHERE id_producto = ?", {ValorSql::entero(id_producto)}));
    ValorRespuesta::Lista r;
    for (int64_t id : lista) {
      PROBAR(ejecutar_sentencia(c, "INSERT INTO producto_etiquetas (id_producto, id_etiqueta) VALUES (?, ?)",
                                {ValorSql::entero(id_producto), ValorSql::entero(id)}));
      r.push_back(ValorRespuesta::entero(id));
    }
    return ValorRespuesta::lista(std::move(r));
  });
}

Res<ValorRespuesta> listar_sugeridos(const std::filesystem::path& ruta, int64_t id_producto) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    PROBAR(exigir_producto(s.conexion, id_producto));
    return py::filas_a_lista(PROBAR(leer_filas(
        s.conexion,
        "SELECT s.id_producto_sugerido AS id, p.nombre_plato, s.orden FROM sugeridos s JOIN productos p ON p.id = "
        "s.id_producto_sugerido WHERE s.id_producto = ? AND s.activo = 1 ORDER BY s.orden",
        {ValorSql::entero(id_producto)})));
  });
}

Res<ValorRespuesta> fijar_sugeridos(const std::filesystem::path& ruta, const puro::Entero& id_producto,
                                    const ValorPy& ids) {
  const std::vector<puro::Entero> lista = PROBAR(py::lista_de(ids));
  std::vector<puro::Entero> unicos = lista;
  std::sort(unicos.begin(), unicos.end());
  if (std::unique(unicos.begin(), unicos.end()) != unicos.end()) return falla(valor("Hay sugeridos repetidos"));
  if (std::find(lista.begin(), lista.end(), id_producto) != lista.end())
    return falla(valor("Un producto no puede sugerirse a sí mismo"));
  const int64_t id = PROBAR(id_de(id_producto));
  PROBAR(guardar_sugeridos(ruta, id, lista));
  return listar_sugeridos(ruta, id);
}

Res<puro::Nada> guardar_sugeridos(const std::filesystem::path& ruta, int64_t id_producto,
                                  const std::vector<puro::Entero>& ids) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<puro::Nada> {
    PROBAR(exigir_producto(s.conexion, id_producto));
    std::vector<int64_t> lista;
    for (const auto& n : ids) {
      lista.push_back(PROBAR(id_de(n)));
      PROBAR(exigir_producto(s.conexion, lista.back()));
    }
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    PROBAR(ejecutar_sentencia(c, "DELETE FROM sugeridos WHERE id_producto = ?", {ValorSql::entero(id_producto)}));
    for (std::size_t i = 0; i < lista.size(); ++i)
      PROBAR(ejecutar_sentencia(c, "INSERT INTO sugeridos (id_producto, id_producto_sugerido, orden) VALUES (?, ?, ?)",
                                {ValorSql::entero(id_producto), ValorSql::entero(lista[i]),
                                 ValorSql::entero(static_cast<int64_t>(i) + 1)}));
    return puro::Nada{};
  });
}

}  // namespace nucleo::catalogo
