#include "nucleo/catalogo/proveedores.h"

#include <algorithm>
#include <optional>
#include <string>

#include "nucleo/a_negocio.h"
#include "nucleo/catalogo/apoyo.h"
#include "nucleo/py.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/texto.h"
#include "puro/pytexto.h"

namespace nucleo::catalogo {

namespace {

constexpr std::string_view kFilaProveedor = "SELECT id, nombre, contacto, telefono, activo FROM proveedores WHERE id = ?";

Res<bool> hay_proveedor(const Conexion& c, int64_t id) {
  return PROBAR(leer_una_fila(c, "SELECT 1 FROM proveedores WHERE id = ?", {ValorSql::entero(id)})).has_value();
}

Res<std::optional<ValorRespuesta>> leer_proveedor(const Conexion& c, int64_t id) {
  auto fila = PROBAR(leer_una_fila(c, kFilaProveedor, {ValorSql::entero(id)}));
  if (!fila) return std::optional<ValorRespuesta>();
  return std::optional<ValorRespuesta>(py::fila_a_respuesta(std::move(*fila)));
}

// The duplicate rule, under the write lock so that two names equal once
// normalised cannot both pass it in a race.
Res<puro::Nada> exigir_nombre_libre(ConexionBd& s, const std::string& normalizado, std::optional<int64_t> id_excluido) {
  const Conexion& c = *PROBAR(iniciar_escritura(s));
  if (auto otro = PROBAR(buscar_proveedor_parecido(c, normalizado, id_excluido)))
    return falla(valor("Ya existe el proveedor '" + *otro + "'"));
  return puro::Nada{};
}

}  // namespace

Res<ValorRespuesta> listar_proveedores(const std::filesystem::path& ruta) {
  return py::filas_a_lista(PROBAR(
      consultar_filas(ruta, "SELECT id, nombre, telefono, contacto FROM proveedores WHERE activo = 1 ORDER BY nombre")));
}

Res<std::optional<std::string>> buscar_proveedor_parecido(const Conexion& c, std::string_view normalizado,
                                                          std::optional<int64_t> id_excluido) {
  auto filas = PROBAR(id_excluido ? leer_filas(c, "SELECT id, nombre FROM proveedores WHERE id != ? ORDER BY id",
                                               {ValorSql::entero(*id_excluido)})
                                  : leer_filas(c, "SELECT id, nombre FROM proveedores ORDER BY id"));
  for (const FilaPy& f : filas) {
    const std::string nombre = py::fila_texto(f, "nombre").value_or("");
    if (texto::normalizar_texto(nombre) == normalizado) return std::optional<std::string>(nombre);
  }
  return std::optional<std::string>();
}

Res<int64_t> crear_proveedor(const std::filesystem::path& ruta, const std::optional<ValorPy>& nombre,
                             const std::optional<ValorPy>& telefono, const std::optional<ValorPy>& contacto) {
  const std::string limpio = PROBAR(py::texto_limpio(nombre ? &*nombre : nullptr));
  if (limpio.empty()) return falla(valor("Falta el nombre del proveedor"));
  return insertar_proveedor(ruta, limpio, texto::normalizar_texto(limpio), telefono, contacto);
}

Res<int64_t> insertar_proveedor(const std::filesystem::path& ruta, const std::string& nombre,
                                const std::string& normalizado, const std::optional<ValorPy>& telefono,
                                const std::optional<ValorPy>& contacto) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<int64_t> {
    PROBAR(exigir_nombre_libre(s, normalizado, std::nullopt));
    const std::string tel = telefono ? PROBAR(py::strip_texto(*telefono)) : std::string();
    const std::string con = contacto ? PROBAR(py::strip_texto(*contacto)) : std::string();
    return PROBAR(ejecutar_sentencia(s.conexion, "INSERT INTO proveedores (nombre, telefono, contacto) VALUES (?, ?, ?)",
                                     {ValorSql::texto(nombre), ValorSql::texto(tel), ValorSql::texto(con)}))
        .ultimo_id;
  });
}

Res<std::optional<ValorRespuesta>> actualizar_proveedor(const std::filesystem::path& ruta,
                                                        const puro::Entero& id_proveedor, const ValorPy& cuerpo) {
  static constexpr std::pair<std::string_view, std::string_view> kCampos[] = {
      {"nombre", "nombre"}, {"telefono", "teléfono"}, {"contacto", "contacto"}};
  CamposCuerpo campos;
  for (const auto& [clave, etiqueta] : kCampos) {
    const ValorPy* v = py::obtener(cuerpo, clave);
    if (!v) continue;
    const std::string* t = v->como_str();
    if (!t) return falla(valor("El " + std::string(etiqueta) + " tiene que ser texto"));
    campos.emplace_back(std::string(clave), ValorPy::Str(std::string(puro::pytexto::strip(*t))));
  }
  if (const ValorPy* nombre = buscar_campo(campos, "nombre"); nombre && nombre->como_str()->empty())
    return falla(valor("Falta el nombre del proveedor"));
  return guardar_proveedor(ruta, PROBAR(id_de(id_proveedor)), campos);
}

Res<std::optional<ValorRespuesta>> guardar_proveedor(const std::filesystem::path& ruta, int64_t id,
                                                     const CamposCuerpo& campos) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<std::optional<ValorRespuesta>> {
    if (!PROBAR(hay_proveedor(s.conexion, id))) return std::optional<ValorRespuesta>();
    if (!campos.empty()) {
      for (const auto& [k, v] : campos)
        if (k == "nombre") PROBAR(exigir_nombre_libre(s, texto::normalizar_texto(*v.como_str()), id));
      std::vector<ValorSql> parametros = PROBAR(parametros_de(campos));
      parametros.push_back(ValorSql::entero(id));
      const Conexion& c = *PROBAR(iniciar_escritura(s));
      PROBAR(ejecutar_sentencia(c, "UPDATE proveedores SET " + unir_asignaciones(campos) + " WHERE id = ?", parametros));
    }
    return leer_proveedor(s.conexion, id);
  });
}

Res<std::optional<ValorRespuesta>> retirar_proveedor(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) {
    return retirar_registro(s, "SELECT 1 FROM proveedores WHERE id = ?", "DELETE FROM proveedores WHERE id = ?",
                            "UPDATE proveedores SET activo = 0 WHERE id = ?", id);
  });
}

Res<std::optional<ValorRespuesta>> restaurar_proveedor(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<std::optional<ValorRespuesta>> {
    if (!PROBAR(hay_proveedor(s.conexion, id))) return std::optional<ValorRespuesta>();
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    PROBAR(ejecutar_sentencia(c, "UPDATE proveedores SET activo = 1 WHERE id = ?", {ValorSql::entero(id)}));
    return leer_proveedor(c, id);
  });
}

}  // namespace nucleo::catalogo
