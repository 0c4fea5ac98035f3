/*
 * Splits an order into one document per station, queues a numbered job for each station whose
 * printer can print, and draws the previews. Queueing and drawing are separate steps joined by
 * ComandasEncoloadas: the first fills the entries with null tickets and records what each preview
 * needs, the second puts the drawn text into the entry at the recorded index. Numbers are read and
 * jobs inserted under the same write lock, on the caller's connection.
 */
#include "caja/cola/comandas.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "caja/cola/impresoras.h"
#include "caja/cola/trabajos.h"
#include "caja/py/sentencias.h"
#include "caja/rutas/valores.h"
#include "caja/valor_json.h"
#include "nucleo/claves.h"
#include "transversal/impresora/comanda.h"
#include "transversal/impresora/escpos.h"
#include "transversal/impresora/textos.h"

namespace caja {

using nucleo::ValorRespuesta;

// Only an explicit false takes a line out; a missing key leaves it in, so a line is sent to its
// station unless it says otherwise.
ValorRespuesta::Lista quitar_lineas_fuera_de_cocina(ValorRespuesta::Lista lineas) {
  std::erase_if(lineas, [](const ValorRespuesta& l) {
    const auto* d = l.si_dict();
    const ValorRespuesta* va = d ? nucleo::valor_en(*d, "va_a_cocina") : nullptr;
    return va && va->si_bool() && !*va->si_bool();
  });
  return lineas;
}

}  // namespace caja

namespace caja::cola {

using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using transversal::impresora::ValorJson;

namespace {

// With no earlier ticket MAX is null and the number is 1. Gaps are not filled: after 1, 2 and 5
// comes 6. Reprints are left out, so they do not move the count.
constexpr std::string_view kNumeroDelTurno =
    "SELECT COALESCE(MAX(numero), 0) + 1 FROM trabajos_impresion WHERE destino = ? AND id_turno = ? AND numero IS "
    "NOT NULL AND reimpresion_de IS NULL";
constexpr std::string_view kNumeroDelDia =
    "SELECT COALESCE(MAX(numero), 0) + 1 FROM trabajos_impresion WHERE destino = ? AND id_turno IS NULL AND "
    "fecha_local = ? AND numero IS NOT NULL AND reimpresion_de IS NULL";

struct Grupo {
  ValorRespuesta estacion;
  ValorRespuesta::Lista lineas;
};

// Lines for stations 3, 1, 3 give two groups: 3 with the first and third line, then 1 with the
// second. No lines give no groups.
std::vector<Grupo> agrupar_por_estacion(ValorRespuesta::Lista lineas) {
  std::vector<Grupo> grupos;
  for (ValorRespuesta& l : lineas) {
    const auto* d = l.si_dict();
    const ValorRespuesta* e = d ? nucleo::valor_en(*d, "id_estacion") : nullptr;
    // Copied out of the line, because the line itself is moved into its group further down while e
    // points inside it.
    const ValorRespuesta estacion = e ? *e : ValorRespuesta::nulo();
    auto g = std::find_if(grupos.begin(), grupos.end(), [&](const Grupo& x) { return x.estacion == estacion; });
    if (g == grupos.end()) {
      grupos.push_back({estacion, {}});
      // push_back may have moved the groups, so g is taken again.
      g = grupos.end() - 1;
    }
    g->lineas.push_back(std::move(l));
  }
  return grupos;
}

// Draws from the document as read back from its JSON text, so that the preview starts from the
// same data as the worker's ticket. A failed drawing gives null and not an error, so the job
// stands without its preview.
ValorRespuesta vista_previa(const ValorRespuesta& documento, const ValorJson* titulo, int ancho,
                            const ValorJson* numero) {
  auto texto = transversal::impresora::vista_previa_comanda(documento_de_la_cola(documento), titulo, ancho, numero,
                                                            false);
  return texto ? ValorRespuesta::texto(std::move(texto).valor()) : ValorRespuesta::nulo();
}

}  // namespace

ValorJson documento_de_la_cola(const ValorRespuesta& documento) {
  auto leido = transversal::impresora::leer_documento(valor_a_json(documento));
  return leido ? std::move(leido).valor() : ValorJson::Null();
}

ValorRespuesta::Dict dict_con_clave(const ValorRespuesta::Dict& entradas, std::string_view clave,
                                    ValorRespuesta valor) {
  // The value replaced is never copied: for a comanda it is the whole list
  // of lines, copied while the write lock is held.
  ValorRespuesta::Dict copia;
  copia.reserve(entradas.size() + 1);
  // Set once the value has been moved into the copy; without it a repeated key would receive a
  // value already moved from.
  bool puesta = false;
  for (const auto& x : entradas) {
    if (!puesta && x.clave == clave) {
      copia.push_back({x.clave, std::move(valor)});
      puesta = true;
    } else {
      copia.push_back(x);
    }
  }
  if (!puesta) copia.push_back({std::string(clave), std::move(valor)});
  return copia;
}

puro::Resultado<ComandasEncoladas, nucleo::ErrorNegocio> encolar_comandas_sin_vistas(nucleo::ConexionBd& sesion,
                                                                                    const ValorRespuesta& orden) {
  ComandasEncoladas r;
  const auto* doc = orden.si_dict();
  // Returns before the first database call, with no entries and no previews.
  if (!doc) return r;
  const ValorRespuesta* lineas = nucleo::valor_en(*doc, "lineas");
  ValorRespuesta::Lista de_cocina;
  if (lineas && lineas->si_lista()) de_cocina = quitar_lineas_fuera_de_cocina(*lineas->si_lista());
  // Each station's document is this one with its own lines in their place.
  const ValorRespuesta::Dict base = dict_con_clave(*doc, "lineas", ValorRespuesta::lista({}));
  // Read once for the whole order, so that all its tickets carry one date even when midnight
  // passes during the loop.
  const std::string fecha_local = PROBAR(hoy_texto());
  ValorSql id_pedido = ValorSql::nulo();
  // An id that is not an integer, or does not fit in 64 bits, leaves the job without an order id;
  // the ticket is still queued.
  if (const ValorRespuesta* p = nucleo::valor_en(*doc, "id_pedido"); p && p->si_entero())
    if (auto n = puro::a_i64(*p->si_entero())) id_pedido = ValorSql::entero(*n);

  // The outer optional tells whether the shift was read, the inner one whether there is any. An
  // order with no printable station never reads it.
  std::optional<std::optional<int64_t>> turno;  // read on the first queued ticket
  for (Grupo& g : agrupar_por_estacion(std::move(de_cocina))) {
    ValorRespuesta documento =
        ValorRespuesta::dict(dict_con_clave(base, "lineas", ValorRespuesta::lista(std::move(g.lineas))));
    std::optional<std::string> destino;
    std::optional<ImpresoraConfigurada> impresora;
    // Only an integer station forms a destination: 3 becomes "estacion:3". Null, a text or true
    // leaves destino empty, and the group falls into the branch without a printer.
    if (const puro::Entero* n = g.estacion.si_entero()) {
      destino = "estacion:" + n->str();
      impresora = PROBAR(impresora_del_destino(sesion, *destino));
    }
    std::optional<ValorJson> descripcion;
    if (impresora) descripcion = descripcion_de_impresora(*impresora);

    if (!destino || !impresora_configurada(impresora ? &*impresora : nullptr)) {
      // The index is taken before the entry is appended, so it is the position that entry is about
      // to get.
      r.vistas.push_back({r.entradas.size(), std::move(documento), std::move(descripcion), std::nullopt});
      r.entradas.push_back(ValorRespuesta::dict({{"id_estacion", std::move(g.estacion)},
                                                 {"impreso", ValorRespuesta::booleano(false)},
                                                 {"estado", ValorRespuesta::nulo()},
                                                 {"motivo", ValorRespuesta::texto("impresora no configurada")},
                                                 {"ticket", ValorRespuesta::nulo()}}));
      continue;
    }
    if (!turno) turno = PROBAR(turno_actual(sesion));
    // The lock must come before MAX(numero) is read; otherwise two orders at the same moment could
    // read the same maximum and give out one number twice.
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(sesion));
    ValorSql numero_leido;
    if (*turno) {
      const ValorSql p[] = {ValorSql::texto(*destino), ValorSql::entero(**turno)};
      numero_leido = PROBAR(py::consultar_escalar(*c, kNumeroDelTurno, p));
    } else {
      const ValorSql p[] = {ValorSql::texto(*destino), ValorSql::texto(fecha_local)};
      numero_leido = PROBAR(py::consultar_escalar(*c, kNumeroDelDia, p));
    }
    const int64_t numero = numero_leido.si_entero() ? *numero_leido.si_entero() : 1;

    NuevoTrabajo t;
    t.tipo = "comanda";
    t.destino = *destino;
    // A copy, since the preview takes the document itself after the job is queued.
    t.datos = documento;
    t.id_pedido = id_pedido;
    t.fecha_local = fecha_local;
    t.numero = numero;
    // The job must be stored under the shift its number was counted in, or under none when it was
    // counted by date. Stored elsewhere, the next count would miss it and repeat the number.
    if (*turno) t.turno = TurnoDado{**turno};
    else t.turno = TurnoNinguno{};
    const int64_t id = PROBAR(encolar_trabajo(sesion, *impresora, t));

    r.vistas.push_back({r.entradas.size(), std::move(documento), std::move(descripcion), numero});
    r.entradas.push_back(ValorRespuesta::dict({{"id_estacion", std::move(g.estacion)},
                                               {"id_trabajo", rutas::valor_entero(id)},
                                               {"numero", rutas::valor_entero(numero)},
                                               {"estado", ValorRespuesta::texto("pendiente")},
                                               {"impreso", ValorRespuesta::booleano(false)},
                                               {"motivo", ValorRespuesta::texto("en la fila de la impresora")},
                                               {"ticket", ValorRespuesta::nulo()}}));
  }
  return r;
}

// Reads nothing from the database, so it can run after the commit. It relies on each recorded
// index still pointing at its own entry, so entries must not be removed or reordered between the
// two steps.
ValorRespuesta dibujar_vistas(ComandasEncoladas comandas) {
  for (ComandasEncoladas::Vista& v : comandas.vistas) {
    const ValorJson* descripcion = v.impresora ? &*v.impresora : nullptr;
    const ValorJson* titulo = descripcion ? transversal::impresora::nombre_de_impresora(descripcion) : nullptr;
    ValorRespuesta ticket;
    if (v.numero) {
      const ValorJson numero = ValorJson::Entero(*v.numero);
      const ValorJson sin_impresora = ValorJson::Null();
      ticket = vista_previa(v.documento, titulo,
                            transversal::impresora::ancho_en_caracteres(descripcion ? descripcion : &sin_impresora),
                            &numero);
    } else {
      // A group that was not queued has no number and a fixed width, even when its station has a
      // printer row that supplies the title.
      ticket = vista_previa(v.documento, titulo, 32, nullptr);
    }
    auto* entrada = comandas.entradas[v.entrada].si_dict();
    // Written over the null placeholder, which keeps the key's place in the entry. Each entry is
    // built with a single "ticket", so the text is moved once.
    for (auto& e : *entrada)
      if (e.clave == "ticket") e.valor = std::move(ticket);
  }
  return ValorRespuesta::lista(std::move(comandas.entradas));
}

// Draws straight away, so a caller inside a transaction keeps its write lock during the drawing;
// the two separate steps avoid that.
puro::Resultado<ValorRespuesta, nucleo::ErrorNegocio> encolar_comandas(nucleo::ConexionBd& sesion,
                                                                      const ValorRespuesta& orden) {
  return dibujar_vistas(PROBAR(encolar_comandas_sin_vistas(sesion, orden)));
}

}  // namespace caja::cola
