/*
 * Searches sessions, their diners and the configured tables for a typed text, answering with dicts
 * of one shape. The text is normalized and classed by its prefix before the session opens, and the
 * class decides which comparisons each row goes through. The pass over the rows also collects the
 * tables in use, which the last step needs to offer a table that no session holds.
 */
#include "caja/mesas/busqueda.h"

#include <set>

#include "caja/configuracion/ajustes.h"
#include "caja/configuracion/sesion.h"
#include "caja/db/tableros.h"
#include "caja/mesas/listas.h"
#include "caja/mesas/titulos.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "nucleo/api.h"
#include "puro/pytexto.h"

namespace caja::mesas {

using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

namespace {

// Mesa looks for tables only, Cuenta for account numbers only, and Comun for both and for the term
// inside diners' labels.
enum class Clase { Mesa, Cuenta, Comun };

// Advances by whole decoded characters, not bytes, so a multi-byte character is judged once. An
// empty text is not a number.
bool todo_digitos(std::string_view t) {
  for (size_t i = 0; i < t.size();) {
    const auto c = puro::pytexto::decodificar(t, i);
    if (!puro::pytexto::valor_de_digito(c.punto)) return false;
    i += c.largo;
  }
  return !t.empty();
}

// The cell equals the integer exactly (a real only when it is that integer).
bool numero_igual(const ValorSql& c, const puro::Entero& n) {
  // Compared as big integers, so a typed number too long for 64 bits simply does not match instead
  // of wrapping round to another account.
  if (const int64_t* i = c.si_entero()) return puro::Entero(*i) == n;
  if (const double* x = c.si_real()) {
    // A number beyond 128 bits matches no real cell. For the rest the comparison is exact: 7
    // matches 7.0 but not 7.5.
    const auto v = puro::a_i128(n);
    return v && py::comparar_entero_con_float(*v, *x) == py::Orden::Igual;
  }
  return false;
}

ValorRespuesta celda(const FilaPy& f, std::string_view c) { return py::celda_a_valor_respuesta(f.celda(c)); }

// The keys are the same for each kind of hit. A table hit has null diner fields, and a free table
// has a null id_sesion too.
ValorRespuesta acierto(ValorRespuesta id_sesion, ValorRespuesta mesa, ValorRespuesta tipo, std::string etiqueta,
                       ValorRespuesta id_comensal, ValorRespuesta comensal, ValorRespuesta numero) {
  return ValorRespuesta::dict({{"id_sesion", std::move(id_sesion)},
                               {"mesa", std::move(mesa)},
                               {"tipo", std::move(tipo)},
                               {"etiqueta", ValorRespuesta::texto(std::move(etiqueta))},
                               {"id_comensal", std::move(id_comensal)},
                               {"comensal", std::move(comensal)},
                               {"numero_cuenta", std::move(numero)}});
}

}  // namespace

// Hits follow the row order, with at most one free table at the end. One row can give two: "5" may
// match a diner's account number and the table, and the account then comes first.
Res<std::vector<ValorRespuesta>> buscar_mesas_y_cuentas(const std::filesystem::path& ruta_bd, const std::string& q) {
  const std::string normal = nucleo::api::normalizar_texto(q);
  Clase clase = Clase::Comun;
  std::string termino;
  if (puro::pytexto::contar_caracteres(normal) > 4 && normal.starts_with("mesa ")) {
    clase = Clase::Mesa;
    termino = std::string(puro::pytexto::strip(std::string_view(normal).substr(5)));
  } else {
    if (normal.starts_with("#")) clase = Clase::Cuenta;
    // Skips the whole run of leading signs: "##12" leaves "12", and "#" alone leaves the term
    // empty.
    const size_t inicio = normal.find_first_not_of('#');
    if (inicio != std::string::npos)
      termino = std::string(puro::pytexto::strip(std::string_view(normal).substr(inicio)));
  }
  // An empty term must stop here, since find would succeed at position 0 of every label and return
  // every diner.
  if (termino.empty()) return std::vector<ValorRespuesta>{};
  const bool numerico = todo_digitos(termino);
  // The 0 is never compared: numero_igual is called only when numerico holds.
  const puro::Entero valor = numerico ? py::digitos_a_entero_grande(termino) : puro::Entero(0);
  // Both sides of the table comparison go through normalizar_numero_mesa, so different spellings
  // that it maps to one form match.
  const std::string mesa_buscada = normalizar_numero_mesa(termino);

  return configuracion::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> Res<std::vector<ValorRespuesta>> {
    const auto filas = PROBAR(db::filas_con_comensales(s.conexion));
    std::vector<ValorRespuesta> hits;
    std::set<int64_t> sesiones_dadas;
    std::set<std::string> mesas_abiertas;
    for (const FilaPy& f : filas) {
      const bool es_mesa = f.celda("tipo") != ValorSql::texto("llevar");
      const std::string mesa_canonica = normalizar_numero_mesa(py::celda_a_str(f.celda("mesa")));
      // Recorded before any filter, whatever the class, because the free-table step relies on the
      // set being complete. Rows of type "llevar" stay out, so they never make a table look taken.
      if (es_mesa) mesas_abiertas.insert(mesa_canonica);
      if (clase != Clase::Mesa && f.celda("id_comensal").tipo() != ValorSql::Tipo::Null) {
        bool coincide = numerico && numero_igual(f.celda("numero_cuenta"), valor);
        // Labels are tried only when the number did not match, and never after a "#".
        if (!coincide && clase != Clase::Cuenta)
          coincide = nucleo::api::normalizar_texto(py::celda_a_str(f.celda("etiqueta"))).find(termino) !=
                     std::string::npos;
        if (coincide)
          hits.push_back(acierto(celda(f, "id_sesion"), celda(f, "mesa"), celda(f, "tipo"), titulo_de_sesion(f),
                                 celda(f, "id_comensal"), celda(f, "etiqueta"), celda(f, "numero_cuenta")));
      }
      // The rows come per diner, so a session with three diners would give its table three times;
      // the set lets only the first through. The insert stands last in the condition so that a
      // session is marked only when its table really matched.
      if (clase != Clase::Cuenta && numerico && es_mesa && mesa_canonica == mesa_buscada &&
          sesiones_dadas.insert(py::fila_entero(f, "id_sesion")).second)
        hits.push_back(acierto(celda(f, "id_sesion"), celda(f, "mesa"), celda(f, "tipo"), titulo_de_sesion(f),
                               ValorRespuesta::nulo(), ValorRespuesta::nulo(), ValorRespuesta::nulo()));
    }
    if (numerico && clase != Clase::Cuenta) {
      const auto config = PROBAR(configuracion::leer_configuracion(s.conexion));
      const std::string* lista = config.celda("mesas_del_local").si_texto();
      const auto mesas = lista ? expandir_lista_mesas(std::string_view(*lista)) : std::nullopt;
      // A setting that is not text, or a list that cannot be expanded, gives no free table and no
      // error.
      if (mesas && mesas->count(mesa_buscada) && !mesas_abiertas.count(mesa_buscada))
        hits.push_back(acierto(ValorRespuesta::nulo(), ValorRespuesta::texto(mesa_buscada),
                               ValorRespuesta::texto("mesa"), "Mesa " + mesa_buscada, ValorRespuesta::nulo(),
                               ValorRespuesta::nulo(), ValorRespuesta::nulo()));
    }
    return hits;
  });
}

}  // namespace caja::mesas
