/*
 * Stores, lists and marks the comments users leave, kept in the sugerencias_usuarios table. The
 * api_ functions take values from the body or the query, pass them to the function that does the
 * work and turn its result or its ErrorNegocio into a response. Those functions check their values
 * before opening a database session, so a refused request touches no data. Who wrote a comment and
 * from which screen is packed by contexto_de_sugerencia and stored as JSON text beside it.
 */
#include "servidor/gestion/sugerencias.h"

#include <algorithm>
#include <array>

#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/rutas/marco.h"
#include "caja/valor_json.h"
#include "nucleo/conexion.h"
#include "nucleo/registros.h"
#include "nucleo/respuesta_error.h"
#include "puro/pytexto.h"

namespace servidor::gestion {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

// The states a comment can be moved to. "nueva" is left out, so a comment once marked cannot be
// made new again through marcar_sugerencia.
constexpr std::array<std::string_view, 3> kMarcas = {"vista", "implementada", "descartada"};
// What a listing may ask for: the marks, "nueva", and "todas", which is not matched against the
// column but drops the condition.
constexpr std::array<std::string_view, 5> kFiltros = {"nueva", "vista", "implementada", "descartada", "todas"};

template <class L>
bool en_lista(const L& lista, std::string_view v) {
  return std::find(lista.begin(), lista.end(), v) != lista.end();
}

}  // namespace

// The four keys are present in every case: without an identity the first three are null, and
// without a usable pantalla the last is an empty text. A pantalla of another type is turned into
// text, and the cut at kLargoPantalla counts characters, not bytes, so an accented letter is not
// split.
ValorRespuesta contexto_de_sugerencia(const std::optional<nucleo::IdentidadSesion>& quien,
                                      const puro::ValorPy* pantalla) {
  std::string donde;
  if (pantalla && caja::py::valor_py_verdadero(*pantalla)) {
    donde = std::string(puro::pytexto::prefijo_caracteres(caja::py::str_o_marcador(*pantalla), kLargoPantalla));
  }
  return ValorRespuesta::dict({
      {"id_usuario", quien ? ValorRespuesta::entero(quien->id_usuario) : ValorRespuesta::nulo()},
      {"nombre", quien ? ValorRespuesta::texto(quien->nombre) : ValorRespuesta::nulo()},
      {"rol", quien ? ValorRespuesta::texto(quien->rol) : ValorRespuesta::nulo()},
      {"pantalla", ValorRespuesta::texto(std::move(donde))},
  });
}

puro::Resultado<int64_t, ErrorNegocio> registrar_sugerencia(const std::filesystem::path& ruta_bd,
                                                           const puro::ValorPy* texto,
                                                           const ValorRespuesta& contexto) {
  // A missing text and one of another type both leave a null pointer here and share one error.
  const std::string* crudo = texto ? texto->como_str() : nullptr;
  if (!crudo) return puro::falla(ErrorNegocio::Valor("El comentario tiene que ser texto"));
  const std::string limpio(puro::pytexto::strip(*crudo));
  if (limpio.empty()) return puro::falla(ErrorNegocio::Valor("El comentario no puede estar vacío"));
  // The length is measured after trimming, so surrounding spaces do not count towards the limit,
  // and in characters, so an ñ counts once.
  if (puro::pytexto::contar_caracteres(limpio) > kLargoComentario) {
    return puro::falla(ErrorNegocio::Valor("El comentario no puede pasar de " + std::to_string(kLargoComentario) +
                                           " caracteres"));
  }
  const std::array<ValorSql, 2> valores = {ValorSql::texto(limpio), ValorSql::texto(caja::valor_a_json(contexto))};
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> puro::Resultado<int64_t, ErrorNegocio> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    // estado and fecha are not given, so the table's defaults fill them; the listing relies on
    // both.
    const auto hecha = PROBAR(caja::py::ejecutar_escritura(
        *c, "INSERT INTO sugerencias_usuarios (texto, contexto) VALUES (?, ?)", valores));
    return hecha.ultimo_id;
  });
}

puro::Resultado<std::vector<nucleo::FilaPy>, ErrorNegocio> listar_sugerencias(const std::filesystem::path& ruta_bd,
                                                                             std::string_view estado,
                                                                             const puro::Entero& limite) {
  // An unknown state is an error, not an empty list.
  if (!en_lista(kFiltros, estado)) return puro::falla(ErrorNegocio::Valor("estado inválido"));
  // The limit may be an integer of any size, so it is clamped to 1..200 before being narrowed to
  // 64 bits, and the conversion then has a value to dereference. 0 becomes 1 and 5000 becomes 200.
  const ValorSql tope = ValorSql::entero(*puro::a_i64(std::clamp(limite, puro::Entero(1), puro::Entero(200))));
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) {
    if (estado == "todas") {
      return caja::py::consultar_todas_las_filas(
          s.conexion, "SELECT * FROM sugerencias_usuarios ORDER BY fecha DESC LIMIT ?", std::array{tope});
    }
    return caja::py::consultar_todas_las_filas(
        s.conexion, "SELECT * FROM sugerencias_usuarios WHERE estado = ? ORDER BY fecha DESC LIMIT ?",
        std::array{ValorSql::texto(std::string(estado)), tope});
  });
}

puro::Resultado<std::optional<std::string>, ErrorNegocio> marcar_sugerencia(const std::filesystem::path& ruta_bd,
                                                                           const puro::Entero& id,
                                                                           const puro::ValorPy* estado,
                                                                           const puro::ValorPy* respuesta) {
  const std::string* marca = estado ? estado->como_str() : nullptr;
  if (!marca || !en_lista(kMarcas, *marca)) {
    return puro::falla(ErrorNegocio::Valor("Solo se puede marcar como vista/implementada/descartada"));
  }
  // A reply that was not sent becomes NULL, and COALESCE in the update then keeps the stored one.
  // Marking a comment that has the reply "Gracias" as vista without a new reply leaves "Gracias"
  // in place.
  const ValorSql nueva = respuesta ? PROBAR(caja::py::valor_py_a_parametro(*respuesta)) : ValorSql::nulo();
  // The range is checked after the state and the reply, so an id too large is reported when those
  // two are acceptable.
  const std::optional<int64_t> n = puro::a_i64(id);
  if (!n) return puro::falla(ErrorNegocio::FueraDeRango());
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> puro::Resultado<std::optional<std::string>, ErrorNegocio> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    PROBAR(caja::py::ejecutar_escritura(
        *c, "UPDATE sugerencias_usuarios SET estado = ?, respuesta = COALESCE(?, respuesta) WHERE id = ?",
        std::array{ValorSql::texto(*marca), nueva, ValorSql::entero(*n)}));
    // Read back on the same connection after the update, so the caller gets the reply as it now
    // stands, whether new or kept.
    const ValorSql guardada = PROBAR(caja::py::consultar_escalar(
        *c, "SELECT respuesta FROM sugerencias_usuarios WHERE id = ?", std::array{ValorSql::entero(*n)}));
    // A null or empty reply is returned as no value; the route sends it as an empty text.
    if (!nucleo::celda_verdadera(guardada)) return std::optional<std::string>();
    return std::optional<std::string>(caja::py::celda_a_str(guardada));
  });
}

nucleo::RespuestaApi api_registrar_sugerencia(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion,
                                              const std::optional<nucleo::IdentidadSesion>& quien) {
  auto cuerpo = nucleo::cuerpo_del_pedido(peticion);
  if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
  // The identity comes from the caller and not from the body, so a client cannot sign a comment as
  // someone else by adding keys.
  const ValorRespuesta contexto = contexto_de_sugerencia(quien, caja::rutas::obtener_clave(*cuerpo, "pantalla"));
  auto id = registrar_sugerencia(servicios.ruta_base(), caja::rutas::obtener_clave(*cuerpo, "texto"), contexto);
  if (!id) return nucleo::respuesta_error(id.error());
  return caja::rutas::respuesta_creado("id", *id);
}

nucleo::RespuestaApi api_listar_sugerencias(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion) {
  const std::string_view consulta = peticion.consulta ? std::string_view(*peticion.consulta) : std::string_view();
  puro::Entero limite = 50;
  // Without limite the listing takes 50. A value that is not an integer is an error, but one out
  // of range is not: listar_sugerencias brings it within bounds.
  if (auto texto = caja::rutas::buscar_en_consulta(consulta, "limite")) {
    auto leido = caja::py::int_desde_texto(*texto);
    if (!leido) return nucleo::respuesta_error(ErrorNegocio::Valor("El límite tiene que ser un número entero"));
    limite = std::move(*leido);
  }
  // Without estado the new comments are listed.
  const std::string estado = caja::rutas::buscar_en_consulta(consulta, "estado").value_or("nueva");
  auto filas = listar_sugerencias(servicios.ruta_base(), estado, limite);
  if (!filas) return nucleo::respuesta_error(filas.error());
  ValorRespuesta::Lista lista;
  lista.reserve(filas->size());
  // The rows are moved out, so filas must not be read after this loop.
  for (nucleo::FilaPy& f : *filas) lista.push_back(caja::py::fila_a_valor_respuesta(std::move(f)));
  return nucleo::RespuestaApi::json(200, ValorRespuesta::lista(std::move(lista)));
}

nucleo::RespuestaApi api_marcar_sugerencia(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion) {
  auto cuerpo = nucleo::cuerpo_del_pedido(peticion);
  if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
  const puro::ValorPy* estado = caja::rutas::obtener_clave(*cuerpo, "estado");
  // A missing estado has its own message; a wrong one is refused by marcar_sugerencia.
  if (!estado) return nucleo::respuesta_error(ErrorNegocio::Valor("Falta 'estado'"));
  // The id is read without a size limit here, and marcar_sugerencia judges whether it fits in 64
  // bits.
  const puro::Entero id = caja::py::digitos_a_entero_grande(nucleo::arg_texto(peticion, "id_sugerencia").value_or(""));
  auto guardada = marcar_sugerencia(servicios.ruta_base(), id, estado, caja::rutas::obtener_clave(*cuerpo, "respuesta"));
  if (!guardada) return nucleo::respuesta_error(guardada.error());
  // estado can be dereferenced as text because marcar_sugerencia succeeds for none but the three
  // texts in kMarcas. This answer must therefore stay after the check of guardada.
  return nucleo::RespuestaApi::json(200, ValorRespuesta::dict({
                                             {"id", ValorRespuesta::entero(id)},
                                             {"estado", ValorRespuesta::texto(*estado->como_str())},
                                             {"respuesta", ValorRespuesta::texto(guardada->value_or(""))},
                                         }));
}

}  // namespace servidor::gestion
