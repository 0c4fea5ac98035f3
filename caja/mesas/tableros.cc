/*
 * Turns the rows of open sessions into cards and arranges them as boards for the cashier and the
 * waiter. Both boards take the same path: inside one session they read their list of tables, then
 * tarjetas_en closes the empty sessions, reads the rows and builds a card from each; the sorting
 * into groups happens in memory afterwards. The row travels beside its card because the grouping
 * looks at the raw columns. An absent table list means no list is set, and an empty one is reduced
 * to that, so later code only tests for presence. The pending summary feeds the cards, and also
 * the list of accounts that matter when a shift closes.
 */
#include "caja/mesas/tableros.h"

#include <algorithm>
#include <map>

#include "caja/configuracion/ajustes.h"
#include "caja/configuracion/sesion.h"
#include "caja/db/sesiones.h"
#include "caja/db/tableros.h"
#include "caja/mesas/listas.h"
#include "caja/mesas/pendientes.h"
#include "caja/mesas/titulos.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "puro/pytexto.h"

namespace caja::mesas {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

namespace {

using Tarjeta = std::pair<FilaPy, ValorRespuesta>;

ValorRespuesta ent(puro::i128 n) { return ValorRespuesta::entero(puro::desde_i128(n)); }

// Sets the key in place, or appends it.
void poner(ValorRespuesta::Dict& d, std::string_view clave, ValorRespuesta v) {
  // A replaced key keeps its position, so a card follows the row's column order and only new keys
  // go to the end.
  for (auto& e : d)
    if (e.clave == clave) {
      e.valor = std::move(v);
      return;
    }
  d.push_back({std::string(clave), std::move(v)});
}

// Python's round(total or 0, 2).
Res<ValorRespuesta> total_redondeado(const ValorSql& c) {
  if (const int64_t* n = c.si_entero()) return ValorRespuesta::entero(*n);
  // Python's "or" also replaces 0.0, so a real zero comes out as the integer 0, while 10.456 comes
  // out as 10.46.
  if (const double* x = c.si_real())
    return *x == 0.0 ? ValorRespuesta::entero(int64_t{0}) : ValorRespuesta::calculado(py::redondear_decimales(*x, 2));
  // Text that is not empty fails as Python's round would; null and empty text fall through to 0.
  if (const std::string* t = c.si_texto(); t && !t->empty())
    return puro::falla(ErrorNegocio::Interno("TypeError: type str doesn't define __round__ method"));
  return ValorRespuesta::entero(int64_t{0});
}

// int() of each comma-separated piece of the GROUP_CONCAT text.
Res<ValorRespuesta> lista_de_numeros(const ValorSql& c) {
  ValorRespuesta::Lista lista;
  // Null and empty text both give an empty list. Without the second test the loop would run once
  // on an empty piece and try to read it as a number.
  if (c.tipo() == ValorSql::Tipo::Null) return ValorRespuesta::lista({});
  const std::string texto = py::celda_a_str(c);
  if (texto.empty()) return ValorRespuesta::lista({});
  size_t i = 0;
  // The bound is inclusive so that a trailing comma still yields a last, empty piece, as Python's
  // split does. With "1, 12" the first pass takes "1" and sets i to 2; the second finds no comma,
  // uses the size 5 as the end, trims " 12" to "12" and sets i to 6, which stops the loop.
  while (i <= texto.size()) {
    const size_t coma = std::min(texto.find(',', i), texto.size());
    const std::string pieza = py::quitar_blancos_extremos(std::string_view(texto).substr(i, coma - i));
    auto n = py::int_desde_texto(pieza);
    if (!n) return puro::falla(ErrorNegocio::Interno("ValueError: " + py::error_int_base_10(pieza).mensaje));
    lista.push_back(ValorRespuesta::entero(std::move(*n)));
    i = coma + 1;
  }
  return ValorRespuesta::lista(std::move(lista));
}

bool es_mesa(const FilaPy& f) { return f.celda("tipo") == ValorSql::texto("mesa"); }

// Starts from the whole row as a dictionary, then overwrites or adds the computed keys. Columns
// not named here reach the card as they come from the query.
Res<ValorRespuesta> tarjeta(const FilaPy& fila, bool con_usuario, int64_t id_usuario) {
  const ResumenPendientes r = PROBAR(resumen_pendientes(fila));
  ValorRespuesta v = py::fila_a_valor_respuesta(quitar_canal_del_titulo(fila));
  // d refers into v, so each poner below changes the card that is returned.
  auto& d = std::get<ValorRespuesta::Dict>(v.dato);
  const ValorSql& minutos = fila.celda("minutos_abierta");
  poner(d, "minutos_abierta", minutos.tipo() == ValorSql::Tipo::Null ? ValorRespuesta::entero(int64_t{0})
                                                                      : py::celda_a_valor_respuesta(minutos));
  poner(d, "total", PROBAR(total_redondeado(fila.celda("total"))));
  poner(d, "falta_cobrar", ent(r.falta_cobrar));
  poner(d, "renglones_sin_cobrar", ent(r.renglones_sin_cobrar));
  poner(d, "falta_entregar", ent(r.falta_entregar));
  poner(d, "falta_atender", ent(r.falta_atender));
  poner(d, "pidio_cuenta", ValorRespuesta::booleano(r.pidio_cuenta));
  poner(d, "requiere_atencion", ValorRespuesta::booleano(nucleo::celda_verdadera(fila.celda("requiere_atencion"))));
  poner(d, "abierta", ValorRespuesta::booleano(true));
  poner(d, "numeros_cuenta", PROBAR(lista_de_numeros(fila.celda("numeros_cuenta"))));
  // Without a user the id is ignored and the flag is false. A session nobody holds has a null here
  // and does not match any id either.
  poner(d, "mia", ValorRespuesta::booleano(con_usuario && fila.celda("id_usuario") == ValorSql::entero(id_usuario)));
  // The title is computed from the original row, not from the copy that went through
  // quitar_canal_del_titulo.
  poner(d, "etiqueta", ValorRespuesta::texto(titulo_de_sesion(fila)));
  return v;
}

Res<std::optional<std::set<std::string>>> mesas_del_local(const nucleo::Conexion& conexion) {
  const auto config = PROBAR(configuracion::leer_configuracion(conexion));
  const std::string* texto = config.celda("mesas_del_local").si_texto();
  if (!texto) return std::optional<std::set<std::string>>();
  auto mesas = expandir_lista_mesas(std::string_view(*texto));
  // A text that expands to no tables counts as no list, so the cashier's board then shows just the
  // open sessions.
  if (mesas && mesas->empty()) mesas.reset();
  return mesas;
}

// The cards on one connection and in one transaction: the empty sessions
// closed first, then the rows.
Res<std::vector<Tarjeta>> tarjetas_en(nucleo::ConexionBd& s, bool con_usuario, int64_t id_usuario) {
  // Closing comes before the query so that the sessions it closes do not appear as cards.
  PROBAR(cerrar_mesas_vacias(s));
  auto filas = PROBAR(db::filas_de_tablero(s.conexion));
  std::vector<Tarjeta> tarjetas;
  tarjetas.reserve(filas.size());
  for (FilaPy& f : filas) {
    // The card must be built before the next line moves the row away.
    ValorRespuesta t = PROBAR(tarjeta(f, con_usuario, id_usuario));
    tarjetas.emplace_back(std::move(f), std::move(t));
  }
  return tarjetas;
}

}  // namespace

Res<ResumenPendientes> resumen_pendientes(const FilaPy& fila) {
  ResumenPendientes r;
  // The amount may arrive as an integer, taken as it is, or as a real, rounded to a whole number.
  // Any other kind of cell leaves the 0 the struct starts with.
  const ValorSql& cobrar = fila.celda("falta_cobrar");
  if (const int64_t* n = cobrar.si_entero()) r.falta_cobrar = *n;
  if (const double* x = cobrar.si_real())
    r.falta_cobrar = *PROBAR(py::redondear_a_entero(py::NumeroExacto::Float(*x))).como_int();
  r.renglones_sin_cobrar = PROBAR(py::columna_a_int_py(fila, "renglones_sin_cobrar"));
  r.falta_entregar = PROBAR(py::columna_a_int_py(fila, "falta_entregar"));
  r.falta_atender = PROBAR(py::columna_a_int_py(fila, "falta_atender"));
  r.pidio_cuenta = nucleo::celda_verdadera(fila.celda("pidio_cuenta"));
  return r;
}

Res<std::optional<ResumenPendientes>> resumen_pendientes_de_sesion(const nucleo::Conexion& conexion,
                                                                   int64_t id_sesion) {
  const ValorSql p[] = {ValorSql::entero(id_sesion)};
  // The summary columns are computed for the row's own s.id. There is no condition on the
  // session's state, and a session that does not exist gives no value rather than a summary full
  // of zeros.
  const auto fila = PROBAR(py::consultar_una_fila(
      conexion, "SELECT " + sql_resumen_pendientes("s.id") + " FROM sesiones_mesa s WHERE s.id = ?", p));
  if (!fila) return std::optional<ResumenPendientes>();
  return std::optional<ResumenPendientes>(PROBAR(resumen_pendientes(*fila)));
}

// The null id_sesion and the false abierta set this card apart from an open one. The float total
// differs from an open card with nothing on it, whose total is the integer 0.
ValorRespuesta tarjeta_mesa_libre(const std::string& mesa) {
  const auto no = ValorRespuesta::booleano(false);
  const auto cero = ValorRespuesta::entero(int64_t{0});
  return ValorRespuesta::dict({{"id_sesion", ValorRespuesta::nulo()},
                               {"mesa", ValorRespuesta::texto(mesa)},
                               {"tipo", ValorRespuesta::texto("mesa")},
                               {"numero_cuenta", ValorRespuesta::nulo()},
                               {"requiere_atencion", no},
                               {"motivo_atencion", ValorRespuesta::nulo()},
                               {"minutos_abierta", cero},
                               {"comensales", cero},
                               {"total", ValorRespuesta::calculado(0.0)},
                               {"etiqueta", ValorRespuesta::texto("Mesa " + mesa)},
                               {"abierta", no},
                               {"numeros_cuenta", ValorRespuesta::lista({})},
                               {"falta_cobrar", cero},
                               {"falta_entregar", cero},
                               {"falta_atender", cero},
                               {"pidio_cuenta", no},
                               {"renglones_sin_cobrar", cero}});
}

// Opens a session of its own. The boards call tarjetas_en directly instead, because they need one
// more read on the same connection.
Res<std::vector<Tarjeta>> tarjetas_sesiones_abiertas(const std::filesystem::path& ruta_bd, bool con_usuario,
                                                     int64_t id_usuario) {
  return configuracion::en_sesion(ruta_bd,
                                  [&](nucleo::ConexionBd& s) { return tarjetas_en(s, con_usuario, id_usuario); });
}

std::vector<std::string> ordenar_mesas(const std::set<std::string>& mesas) {
  std::vector<std::pair<puro::Entero, std::string>> con_valor;
  con_valor.reserve(mesas.size());
  // The digits become big integers, so a long table number cannot overflow.
  for (const std::string& m : mesas) con_valor.emplace_back(py::digitos_a_entero_grande(m), m);
  // The set delivers text order and the stable sort keeps it between equal values: "02", "10", "2"
  // becomes "02", "2", "10".
  std::stable_sort(con_valor.begin(), con_valor.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> orden;
  orden.reserve(con_valor.size());
  for (auto& [v, m] : con_valor) orden.push_back(std::move(m));
  return orden;
}

Res<std::vector<ValorRespuesta>> tablero_cajero(const std::filesystem::path& ruta_bd) {
  std::optional<std::set<std::string>> mesas;
  auto tarjetas = PROBAR(configuracion::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> Res<std::vector<Tarjeta>> {
    mesas = PROBAR(mesas_del_local(s.conexion));
    return tarjetas_en(s, false, 0);
  }));
  std::map<std::string, ValorRespuesta> de_mesa;
  std::vector<ValorRespuesta> resto;
  for (auto& [fila, t] : tarjetas) {
    const std::string clave = normalizar_numero_mesa(py::celda_a_str(fila.celda("mesa")));
    // The first session found for a listed table takes that table's place. A second one on the
    // same table, a session that is not a table, and a table outside the list go to resto, as
    // everything does when there is no list.
    if (mesas && es_mesa(fila) && mesas->count(clave) && !de_mesa.count(clave))
      de_mesa.emplace(clave, std::move(t));
    else
      resto.push_back(std::move(t));
  }
  std::vector<ValorRespuesta> tablero;
  if (mesas) {
    for (const std::string& m : ordenar_mesas(*mesas)) {
      auto it = de_mesa.find(m);
      // Moving the card out is fine because mesas is a set and m comes up only once.
      tablero.push_back(it != de_mesa.end() ? std::move(it->second) : tarjeta_mesa_libre(m));
    }
  }
  for (auto& t : resto) tablero.push_back(std::move(t));
  return tablero;
}

Res<ValorRespuesta> tablero_mozo(const std::filesystem::path& ruta_bd, bool con_usuario, int64_t id_usuario) {
  std::optional<std::string> mesas_asignadas;
  auto tarjetas = PROBAR(configuracion::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> Res<std::vector<Tarjeta>> {
    if (con_usuario) {
      const ValorSql p[] = {ValorSql::entero(id_usuario)};
      const ValorSql celda =
          PROBAR(py::consultar_escalar(s.conexion, "SELECT mesas_asignadas FROM usuarios WHERE id = ?", p));
      if (const std::string* t = celda.si_texto()) mesas_asignadas = *t;
    }
    return tarjetas_en(s, con_usuario, id_usuario);
  }));
  // The text was copied out of the session, so expanding it needs no connection. An empty zone is
  // dropped and reported as sin_zona.
  std::optional<std::set<std::string>> zona;
  if (mesas_asignadas) zona = expandir_lista_mesas(std::string_view(*mesas_asignadas));
  if (zona && zona->empty()) zona.reset();
  // These pointers aim into tarjetas, which must not grow or be reordered until the cards have
  // been copied into the answer.
  std::vector<Tarjeta*> mias, a_tomar, otras;
  for (Tarjeta& t : tarjetas) {
    const FilaPy& f = t.first;
    // The order of the tests decides the group. A session without a holder is to be taken even if
    // its table is in the waiter's zone, and a zone table held by a colleague still goes to mias,
    // though its card says mia false.
    const ValorSql& holder = f.celda("id_usuario");
    if (holder.tipo() == ValorSql::Tipo::Null)
      a_tomar.push_back(&t);
    else if (con_usuario && holder == ValorSql::entero(id_usuario))
      mias.push_back(&t);
    else if (zona && es_mesa(f) && zona->count(py::celda_a_str(f.celda("mesa"))))
      mias.push_back(&t);
    else
      otras.push_back(&t);
  }
  ValorRespuesta::Lista mis_mesas;
  if (zona) {
    // Tables already shown in one of the other two lists, which must not be drawn as free among
    // the waiter's own.
    std::set<std::string> ajenas;
    for (const auto* lista : {&a_tomar, &otras})
      for (const Tarjeta* t : *lista)
        if (es_mesa(t->first)) ajenas.insert(py::celda_a_str(t->first.celda("mesa")));
    std::map<std::string, const Tarjeta*> por_mesa;  // the last card of each table text
    for (const Tarjeta* t : mias)
      if (es_mesa(t->first)) por_mesa[py::celda_a_str(t->first.celda("mesa"))] = t;
    // With zone 1 to 3, an unheld session on table 1 and the waiter's own on table 2, this skips
    // 1, adds the open card of 2 and a free card for 3.
    for (const std::string& m : ordenar_mesas(*zona)) {
      if (ajenas.count(m)) continue;
      auto it = por_mesa.find(m);
      mis_mesas.push_back(it != por_mesa.end() ? it->second->second : tarjeta_mesa_libre(m));
    }
    // The waiter's sessions that have no place in the zone, because they are not tables or lie
    // outside it, follow after the zone's tables.
    for (const Tarjeta* t : mias)
      if (!es_mesa(t->first) || !zona->count(py::celda_a_str(t->first.celda("mesa")))) mis_mesas.push_back(t->second);
  } else {
    // Without a zone there are no free cards to add, just the sessions the user holds, in the
    // rows' order.
    for (const Tarjeta* t : mias) mis_mesas.push_back(t->second);
  }
  auto cartas = [](const std::vector<Tarjeta*>& l) {
    ValorRespuesta::Lista v;
    v.reserve(l.size());
    // The cards are copied, since the list holds only pointers to them.
    for (const Tarjeta* t : l) v.push_back(t->second);
    return ValorRespuesta::lista(std::move(v));
  };
  return ValorRespuesta::dict({{"mis_mesas", ValorRespuesta::lista(std::move(mis_mesas))},
                               {"a_tomar", cartas(a_tomar)},
                               {"otras_mesas", cartas(otras)},
                               {"sin_zona", ValorRespuesta::booleano(!zona)}});
}

Res<ValorRespuesta> cuentas_abiertas_para_cierre(const std::filesystem::path& ruta_bd) {
  const auto filas = PROBAR(db::sesiones_abiertas_para_cierre(ruta_bd));
  ValorRespuesta::Lista lista;
  for (const FilaPy& f : filas) {
    const ResumenPendientes r = PROBAR(resumen_pendientes(f));
    // The number of uncharged lines decides, not the amount: an account with falta_cobrar 0 and
    // one uncharged line stays in the list. pidio_cuenta is not considered.
    if (r.renglones_sin_cobrar == 0 && r.falta_entregar == 0 && r.falta_atender == 0) continue;
    lista.push_back(ValorRespuesta::dict({{"id_sesion", py::celda_a_valor_respuesta(f.celda("id_sesion"))},
                                          {"etiqueta", ValorRespuesta::texto(titulo_de_sesion(f))},
                                          {"falta_cobrar", ent(r.falta_cobrar)},
                                          {"renglones_sin_cobrar", ent(r.renglones_sin_cobrar)},
                                          {"falta_entregar", ent(r.falta_entregar)},
                                          {"falta_atender", ent(r.falta_atender)}}));
  }
  return ValorRespuesta::lista(std::move(lista));
}

}  // namespace caja::mesas
