/*
 * Validates tag fields, derives each new tag's clave from its label and stores the result in
 * etiquetas. Fields travel as an ordered list of name and value pairs that validar_campos_etiqueta
 * rewrites in place, so it has to run before the pairs are turned into SQL. Creating and updating
 * both end in leer_etiqueta, which reads the row back on the writing connection. Retiring tries a
 * real delete first and falls back on the update path to archive.
 */
#include "nucleo/catalogo/etiquetas.h"

#include <algorithm>
#include <optional>
#include <string>

#include "nucleo/a_negocio.h"
#include "nucleo/catalogo/apoyo.h"
#include "nucleo/iconos.h"
#include "nucleo/py.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/texto.h"
#include "puro/pytexto.h"

namespace nucleo::catalogo {
namespace {

constexpr std::string_view kFilaEtiqueta = "SELECT id, clave, label, icono, color, activo FROM etiquetas WHERE id = ?";
// These names become part of the UPDATE text, so comprobar_claves must hold the body to them
// first. clave is absent, which keeps it fixed after creation.
constexpr std::string_view kCamposEtiqueta[] = {"label", "icono", "color", "activo"};

bool es_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

Res<ValorRespuesta> leer_etiqueta(const Conexion& c, int64_t id) {
  auto fila = PROBAR(leer_una_fila(c, kFilaEtiqueta, {ValorSql::entero(id)}));
  if (!fila) return falla(valor("Etiqueta " + std::to_string(id) + " no existe"));
  return py::fila_a_respuesta(std::move(*fila));
}

Res<bool> hay_etiqueta(const Conexion& c, int64_t id) {
  auto fila = PROBAR(leer_una_fila(c, "SELECT 1 FROM etiquetas WHERE id = ?", {ValorSql::entero(id)}));
  return fila.has_value();
}

}  // namespace

Res<ValorRespuesta> listar_etiquetas(const std::filesystem::path& ruta) {
  return py::filas_a_lista(
      PROBAR(consultar_filas(ruta, "SELECT id, clave, label, icono, color, activo FROM etiquetas ORDER BY label")));
}

Res<puro::Nada> validar_campos_etiqueta(CamposCuerpo& campos) {
  for (auto& [k, v] : campos) {
    if (k != "label") continue;
    // None, 0 and "" all count as no name, while a number such as 12 becomes "12". A body without
    // label never reaches this point, so an update may omit it.
    const std::string texto = py::es_verdadero(v) ? py::texto_de_valor(v) : std::string();
    const std::string limpio(puro::pytexto::strip(texto));
    if (limpio.empty()) return falla(valor("La etiqueta necesita un nombre"));
    v = ValorPy::Str(limpio);
  }
  for (auto& [k, v] : campos) {
    if (k != "icono" || v.es(ValorPy::Tipo::None)) continue;
    const std::string* t = v.como_str();
    if (!t) return falla(valor("El ícono de la etiqueta se elige de la lista de íconos del POS"));
    const std::string limpio(puro::pytexto::strip(*t));
    // Blank text means no icon, so it becomes None instead of being looked up.
    if (limpio.empty()) {
      v = ValorPy::None();
    } else if (iconos::existe_icono(limpio)) {
      v = ValorPy::Str(limpio);
    } else {
      return falla(valor("«" + limpio +
                         "» no es un ícono del POS: elegilo de la lista de íconos (o «Sin ícono»). Los emoji ya no se "
                         "usan en las etiquetas."));
    }
  }
  if (const ValorPy* color = buscar_campo(campos, "color"); color && py::es_verdadero(*color)) {
    const std::string t = py::texto_de_valor(*color);
    // The length is tested first, so t[0] exists. The colour is not trimmed: "#3B6D11" has 7
    // characters and passes, "#FFF" has 4 and is refused.
    if (t.size() != 7 || t[0] != '#' || !std::all_of(t.begin() + 1, t.end(), es_hex))
      return falla(valor("El color va en formato #RRGGBB (ej: #3B6D11)"));
  }
  return puro::Nada{};
}

Res<std::string> clave_de_etiqueta(const std::string& label) {
  const std::string normal = texto::normalizar_texto(label);
  std::string clave;
  bool en_hueco = false;
  for (char ch : normal) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
      // The underscore waits for the next letter or digit, so a run gives just one and none is
      // left at the end. Normalised text "sin gluten (2)" becomes "sin_gluten_2": the space and
      // the opening bracket share one underscore, and the closing bracket adds nothing.
      if (en_hueco && !clave.empty()) clave += '_';
      en_hueco = false;
      clave += ch;
    } else {
      en_hueco = true;
    }
  }
  if (clave.empty()) return falla(valor("La etiqueta necesita un nombre con letras o números"));
  return clave;
}

Res<ValorRespuesta> crear_etiqueta(const std::filesystem::path& ruta, const ValorPy& label, const ValorPy& icono,
                                   const ValorPy& color) {
  CamposCuerpo campos{{"label", label}, {"icono", icono}, {"color", color}};
  PROBAR(validar_campos_etiqueta(campos));
  // label was placed first and validation left it as text, so the pointer is not null here. The
  // copy outlives the erase below, which is needed because insertar_etiqueta takes the label apart
  // from campos.
  const std::string limpio = *campos[0].second.como_str();
  const std::string clave = PROBAR(clave_de_etiqueta(limpio));
  campos.erase(campos.begin());
  return insertar_etiqueta(ruta, clave, limpio, campos);
}

Res<ValorRespuesta> insertar_etiqueta(const std::filesystem::path& ruta, const std::string& clave,
                                      const std::string& label, const CamposCuerpo& campos) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    // The clash is on clave, not label: labels that differ only in punctuation can give the same
    // key, and the message names the one already stored.
    if (auto fila = PROBAR(leer_una_fila(s.conexion, "SELECT label FROM etiquetas WHERE clave = ?", {ValorSql::texto(clave)})))
      return falla(valor("Ya existe una etiqueta «" + py::fila_texto(*fila, "label").value_or("") + "»"));
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    std::vector<ValorSql> parametros{ValorSql::texto(clave), ValorSql::texto(label)};
    // Walks the names in the order of the INSERT's columns, whatever their order in campos. A
    // missing field is stored as NULL, and the last of a repeated one wins.
    for (const char* k : {"icono", "color"}) {
      const ValorPy* v = nullptr;
      for (const auto& [clave_campo, valor_campo] : campos)
        if (clave_campo == k) v = &valor_campo;
      parametros.push_back(v ? PROBAR(py::valor_a_parametro_sql(*v)) : ValorSql::nulo());
    }
    const Ejecutada hecho = PROBAR(ejecutar_sentencia(
        c, "INSERT INTO etiquetas (clave, label, icono, color) VALUES (?, ?, ?, ?)", parametros));
    return leer_etiqueta(c, hecho.ultimo_id);
  });
}

Res<ValorRespuesta> actualizar_etiqueta(const std::filesystem::path& ruta, const puro::Entero& id_etiqueta,
                                        CamposCuerpo campos) {
  PROBAR(comprobar_claves(campos, kCamposEtiqueta));
  PROBAR(validar_campos_etiqueta(campos));
  for (auto& [k, v] : campos)
    if (k == "activo") {
      // Only "1" or a value equal to 1 makes the tag active; 2, "0" and None all give 0.
      const bool uno = (v.como_str() && *v.como_str() == "1") || py::igual_a_entero(v, 1);
      v = ValorPy::Int(uno ? 1 : 0);
    }
  return guardar_etiqueta(ruta, PROBAR(id_de(id_etiqueta)), campos);
}

Res<ValorRespuesta> guardar_etiqueta(const std::filesystem::path& ruta, int64_t id, const CamposCuerpo& campos) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    if (!PROBAR(hay_etiqueta(s.conexion, id))) return falla(valor("Etiqueta " + std::to_string(id) + " no existe"));
    // Values in the order of the assignments, then the id for the WHERE; both lists come from the
    // same campos.
    std::vector<ValorSql> parametros = PROBAR(parametros_de(campos));
    parametros.push_back(ValorSql::entero(id));
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    PROBAR(ejecutar_sentencia(c, "UPDATE etiquetas SET " + unir_asignaciones(campos) + " WHERE id = ?", parametros));
    return leer_etiqueta(c, id);
  });
}

Res<bool> existe_etiqueta(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) { return hay_etiqueta(s.conexion, id); });
}

Res<puro::Nada> borrar_etiqueta_sin_uso(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<puro::Nada> {
    if (!PROBAR(hay_etiqueta(s.conexion, id))) return falla(valor("Etiqueta " + std::to_string(id) + " no existe"));
    // The use is read under the write lock: a product given the tag after an
    // earlier look would lose it silently to the links' cascade.
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    auto usos = PROBAR(leer_filas(c,
                                  "SELECT p.nombre_plato FROM producto_etiquetas pe JOIN productos p ON p.id = "
                                  "pe.id_producto WHERE pe.id_etiqueta = ? ORDER BY p.nombre_plato",
                                  {ValorSql::entero(id)}));
    if (!usos.empty()) return falla(valor("La etiqueta está en uso"));
    PROBAR(ejecutar_sentencia(c, "DELETE FROM etiquetas WHERE id = ?", {ValorSql::entero(id)}));
    return puro::Nada{};
  });
}

// The check, the delete and the archiving each run in a session of their own, so another caller
// can act between them.
Res<std::optional<ValorRespuesta>> retirar_etiqueta(const std::filesystem::path& ruta, int64_t id) {
  if (!PROBAR(existe_etiqueta(ruta, id))) return std::optional<ValorRespuesta>();
  auto borrado = borrar_etiqueta_sin_uso(ruta, id);
  if (borrado)
    return std::optional<ValorRespuesta>(
        ValorRespuesta::dict({{"id", ValorRespuesta::entero(id)}, {"borrado", ValorRespuesta::booleano(true)}}));
  // A Valor refusal means the tag is in use, or vanished since the check above; failures of
  // another class go up as they are. In the vanished case the update below fails too, with its own
  // message, so nothing is reported as archived.
  if (borrado.error().clase != ErrorNegocio::Clase::Valor) return falla(std::move(borrado).error());
  PROBAR(actualizar_etiqueta(ruta, puro::Entero(id), {{"activo", ValorPy::Int(0)}}));
  return std::optional<ValorRespuesta>(
      ValorRespuesta::dict({{"id", ValorRespuesta::entero(id)}, {"archivado", ValorRespuesta::booleano(true)}}));
}

}  // namespace nucleo::catalogo
