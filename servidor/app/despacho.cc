/*
 * Turns a labelled request into its answer in two passes, one before the body is read and one with
 * the request complete. The label, found from method and path, decides whether the read lock is
 * held, whether the recovery gate may stop the request and which handler answers. The first pass
 * ends in a final answer or in the device named as signer, if there is one; the second takes that
 * device to check the signature before it calls a handler. In both, damage met on the way can
 * replace the answer once the lock has been let go.
 */
#include "servidor/app/despacho.h"

#include "nucleo/cerrojos.h"
#include "nucleo/error_sqlite.h"
#include "nucleo/notas_del_hilo.h"
#include "servidor/acceso_http/api.h"
#include "servidor/app/estaticos.h"
#include "servidor/app/fallas.h"
#include "servidor/app/paginas.h"
#include "servidor/app/respuestas.h"
#include "servidor/datos/rutas.h"
#include "servidor/despacho_nucleo/despacho.h"
#include "servidor/main/estado.h"
#include "servidor/recuperacion/acciones.h"
#include "servidor/recuperacion/danada.h"

namespace servidor::app {
namespace {

// Compared whole and whatever the method, so a GET of one of these still gets the action's label
// and is refused with a 405 at dispatch.
constexpr std::string_view kAcciones[] = {
    "/recuperacion/volver",
    "/recuperacion/restaurar",
    "/recuperacion/restaurar-y-volver",
    "/recuperacion/volver-a-actualizar",
};

// Sent for the OtroMetodo label; the other wrong methods get the plain text of
// metodo_no_permitido.
constexpr std::string_view kPaginaOtroMetodo =
    "<!doctype html>\n<html lang=en>\n<title>405 Method Not Allowed</title>\n<h1>Method Not Allowed</h1>\n"
    "<p>The method is not allowed for the requested URL.</p>\n";
// Pins the page's length in bytes: an edit that changes it stops the build until this number is
// changed too.
static_assert(kPaginaOtroMetodo.size() == 153);

// Whether the gate may stop the label: not the static files, the recovery
// screen or its actions.
bool se_desvia(const EtiquetaRuta& e) {
  // Health is not exempt: while there is a problem, /api/salud answers the recovery 503 instead of
  // its ok.
  return e.tipo != TipoEtiqueta::Estatico && e.tipo != TipoEtiqueta::Recuperacion &&
         e.tipo != TipoEtiqueta::AccionRecuperacion;
}

Respuesta metodo_no_permitido() { return respuesta_texto(405, "405 Method Not Allowed"); }

Respuesta otro_metodo() {
  Respuesta r;
  r.estado = 405;
  r.cabeceras.poner("content-type", "text/html; charset=utf-8");
  r.cuerpo = kPaginaOtroMetodo;
  return r;
}

// The recovery JSON's body for a sentence.
std::string cuerpo_de_recuperacion(std::string_view error) {
  return plantillas::json_compacto(
      json_objeto({{"error", json_texto(std::string(error))}, {"recuperacion", json_texto("/recuperacion")}}));
}

// The folder's trouble as its screen tells it, in a few words: nothing was
// being updated there.
const std::string& cuerpo_de_casa(main::TrabaDeCasa traba) {
  // Built once, on the first call, which the language guards across threads; later requests just
  // read the same strings.
  static const std::string kCarpeta = cuerpo_de_recuperacion(
      "No se pudo preparar la carpeta de los datos de esta PC, y no se tocó nada. El POS no atiende hasta "
      "resolverlo.");
  static const std::string kEscritura = cuerpo_de_recuperacion(
      "La computadora no deja que Velmora escriba en sus datos: dejá que escriba en ellos y volvé a abrir Velmora; "
      "el POS no atiende hasta entonces.");
  static const std::string kAparte = cuerpo_de_recuperacion(
      "El POS no pudo guardar aparte un archivo antes de abrir los datos, porque la computadora no dejó escribir "
      "(falta lugar en el disco, o una carpeta no lo permite). Liberá espacio y volvé a abrir Velmora; el POS no "
      "atiende hasta entonces.");
  // Without a default, a compiler that warns about unhandled enumerators can point here when a new
  // trouble is added. Carpeta leaves the switch for the final return.
  switch (traba) {
    case main::TrabaDeCasa::Escritura:
      return kEscritura;
    case main::TrabaDeCasa::Aparte:
      return kAparte;
    case main::TrabaDeCasa::Carpeta:
      break;
  }
  return kCarpeta;
}

// Every staff screen open shows its sentence, what stopped the POS: for
// damaged data the damage, for a file another program may hold, a restore
// a write stopped or a folder the way out, never an update that never took
// place.
Respuesta recuperacion_json(const std::optional<main::ProblemaArranque>& problema) {
  static const std::string kActualizacion =
      cuerpo_de_recuperacion("La base de datos no se pudo actualizar. El POS no atiende hasta resolverlo.");
  static const std::string kDanados =
      cuerpo_de_recuperacion("Los datos de esta PC están dañados. El POS no atiende hasta resolverlo.");
  static const std::string kRegistro = cuerpo_de_recuperacion(
      "Los datos de esta PC están dañados: hay que cerrar Velmora y volver a abrirlo. El POS no atiende hasta "
      "entonces.");
  static const std::string kAcceso = cuerpo_de_recuperacion(
      "Se dañó el archivo de los aparatos y del acceso de esta PC: hay que cerrar Velmora y volver a abrirlo. El POS "
      "no atiende hasta entonces.");
  static const std::string kTomado = cuerpo_de_recuperacion(
      "El POS no pudo leer sus datos: puede que otro programa los tenga abiertos. Cerralo y volvé a abrir Velmora; "
      "el POS no atiende hasta entonces.");
  static const std::string kEscritura = cuerpo_de_recuperacion(
      "Quedó a medias una restauración de los datos porque la computadora no dejó escribir (falta lugar en el disco, "
      "o una carpeta no lo permite). Liberá espacio y volvé a abrir Velmora; el POS no atiende hasta entonces.");
  static const std::string kTomadoAlRestaurar = cuerpo_de_recuperacion(
      "Quedó a medias una restauración de los datos: puede que otro programa tenga abiertos los datos y no deje "
      "escribirlos. No se tocó nada. Cerralo y volvé a abrir Velmora; el POS no atiende hasta entonces.");
  static const std::string kTomadoTrasEscribir = cuerpo_de_recuperacion(
      "Quedó a medias una restauración de los datos: la copia ya se escribió, pero puede que otro programa tenga "
      "abiertos los datos y no deje terminarla. Cerralo y volvé a abrir Velmora; el POS no atiende hasta entonces.");
  // With no problem this stays empty, and the comparisons with a kind of damage below are then
  // false.
  const auto danado = problema ? problema->danado : std::nullopt;
  const std::string* cuerpo = &kActualizacion;
  // The first match wins, so the order is the priority: a file held elsewhere, a write still
  // pending, the folder, then damage. For example, a problem of class Restauracion with `tomado`
  // set and `escrito` true gets kTomadoTrasEscribir, even if `danado` is set as well. Damage to
  // Acceso is tested before `solo_del_registro`, so it keeps its own sentence when both hold.
  if (problema && problema->tomado)
    cuerpo = problema->clase != main::ClaseProblema::Restauracion ? &kTomado
             : problema->tomado->escrito                          ? &kTomadoTrasEscribir
                                                                  : &kTomadoAlRestaurar;
  else if (problema && problema->escritura_pendiente)
    cuerpo = &kEscritura;
  else if (problema && problema->clase == main::ClaseProblema::Casa)
    cuerpo = &cuerpo_de_casa(problema->traba);
  else if (danado == main::ArchivoDanado::Acceso)
    cuerpo = &kAcceso;
  else if (danado && problema->solo_del_registro)
    cuerpo = &kRegistro;
  else if (danado)
    cuerpo = &kDanados;
  Respuesta r;
  r.estado = 503;
  r.cabeceras.poner("content-type", "application/json");
  // The sentences are static, so the view stays valid for as long as the answer may need it.
  r.cuerpo = std::string_view(*cuerpo);
  return r;
}

// The page below repeats this sentence word for word; change both together.
constexpr std::string_view kDatosEliminados =
    "Se eliminaron los datos de esta instalación. Cerrá Velmora y volvé a abrirlo.";

constexpr std::string_view kPaginaDatosEliminados =
    "<!doctype html>\n<html lang=\"es\">\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>Se eliminaron los datos — Velmo-lab</title>\n"
    "<body style=\"font-family: system-ui, sans-serif; max-width: 36rem; margin: 3rem auto; padding: 0 1rem; "
    "color: #292524\">\n"
    "<h1 style=\"font-size: 1.5rem\">Se eliminaron los datos de esta instalación</h1>\n"
    "<p id=\"datosEliminados\">Se eliminaron los datos de esta instalación. Cerrá Velmora y volvé a abrirlo.</p>\n"
    "<p>Al abrirlo empieza vacío: ahí podés crear tu usuario de nuevo o restaurar una copia que hayas "
    "guardado.</p>\n";

// After a deletion of the local data, until the program is closed: the
// files are gone, and a handler would only fail on them (or make a new
// empty database in their place).
Respuesta datos_eliminados(std::string_view ruta) {
  Respuesta r;
  r.estado = 503;
  // Decided by the path and not by the label, so an unknown path under /api/ gets JSON too.
  if (ruta.starts_with("/api/")) {
    static const std::string kCuerpo =
        plantillas::json_compacto(json_objeto({{"error", json_texto(std::string(kDatosEliminados))}}));
    r.cabeceras.poner("content-type", "application/json");
    r.cuerpo = std::string_view(kCuerpo);
  } else {
    r.cabeceras.poner("content-type", "text/html; charset=utf-8");
    r.cuerpo = kPaginaDatosEliminados;
  }
  return r;
}

// A fixed body that reads no data. By itself it tells no more than that the process answers; the
// gate run before it is what reports trouble.
Respuesta salud() {
  static const std::string kCuerpo = plantillas::json_compacto(json_objeto({{"ok", json_booleano(true)}}));
  Respuesta r;
  r.estado = 200;
  r.cabeceras.poner("content-type", "application/json");
  r.cuerpo = std::string_view(kCuerpo);
  return r;
}

// The read lock when the label takes it.
struct CerrojoSiToca {
  // The lock lives as long as this object. Callers keep it as a local, so it covers the handler's
  // work and is released when their function returns.
  explicit CerrojoSiToca(const EtiquetaRuta& e) {
    if (toma_cerrojo(e)) lectura.emplace(nucleo::cerrojo_de_datos());
  }
  // Empty means that no lock was taken and nothing was asked, which is not the same as intact
  // data; the gate then goes by the server's state alone.
  std::optional<bool> datos_rotos() const {
    if (!lectura) return std::nullopt;
    return lectura->datos_fuera_de_uso();
  }
  std::optional<nucleo::CerrojoDeDatos::Lectura> lectura;
};

}  // namespace

// The first match wins, so the order of the tests is part of the rules: an access rule goes before
// a route of the same path, and the other-method label is tried once no route fits the method.
EtiquetaRuta clasificar_ruta(std::string_view metodo, std::string_view ruta) {
  using T = TipoEtiqueta;
  // The prefix has 8 characters, so at least one more is required: "/static/a" (9) is a static
  // file, while "/static/" alone goes on to the later tests. Dispatch relies on this when it cuts
  // the first 8 off.
  if (ruta.size() > 8 && ruta.starts_with("/static/")) return {T::Estatico, "/static/<path:filename>"};
  if (ruta == "/api/salud") return {T::Salud, "/api/salud"};
  if (ruta == "/recuperacion") return {T::Recuperacion, "/recuperacion"};
  for (std::string_view accion : kAcciones)
    if (ruta == accion) return {T::AccionRecuperacion, accion};
  if (auto regla = acceso_http::regla_de_ruta_acceso(metodo, ruta)) return {T::ReglaAcceso, *regla};
  if (auto h = despacho_nucleo::buscar_ruta(metodo, ruta)) return {T::Ruta, h->ruta->regla, h->ruta};
  if (despacho_nucleo::ruta_de_otro_metodo(metodo, ruta)) return {T::OtroMetodo, ""};
  // One non-empty segment after the 8 characters of the prefix: "/probar/ab" fits, "/probar/" is
  // too short and "/probar/a/b" has a second slash.
  if (ruta.size() >= 9 && ruta.starts_with("/probar/") && ruta.find('/', 8) == std::string_view::npos)
    return {T::ProbarCelular, "/probar/<nonce>"};
  if (const PaginaRegistrada* p = pagina_por_ruta(ruta)) return {T::Pagina, p->ruta, nullptr, p};
  return {T::Ninguna, ""};
}

// Labels not listed take the lock, so a new kind reads under it by default. Answering false also
// skips the gate's look under the lock, since both passes do that just when they hold one. The
// rules are compared by the label's text, not by the path asked for.
bool toma_cerrojo(const EtiquetaRuta& e) {
  switch (e.tipo) {
    case TipoEtiqueta::Estatico:
    case TipoEtiqueta::Salud:
    case TipoEtiqueta::AccionRecuperacion:
      return false;
    case TipoEtiqueta::ReglaAcceso:
      return e.texto != "/api/admin/datos/eliminar";
    case TipoEtiqueta::Ruta:
      return e.texto != "/api/backup/estado" && e.texto != "/api/admin/backup/restaurar";
    default:
      return true;
  }
}

std::optional<Respuesta> desviar_a_recuperacion(const main::EstadoServidor& estado, std::string_view ruta,
                                                const EtiquetaRuta& etiqueta, std::optional<bool> datos_rotos) {
  // Goes before the exemptions: after a deletion even the recovery screen and its actions get this
  // answer, and static files alone pass.
  if (etiqueta.tipo != TipoEtiqueta::Estatico && estado.datos_eliminados()) return datos_eliminados(ruta);
  if (!se_desvia(etiqueta)) return std::nullopt;
  const auto problema = estado.problema();
  // Either source is enough: the problem recorded in the state, or damage seen through the lock
  // before the state tells of it.
  if (!problema && !datos_rotos.value_or(false)) return std::nullopt;
  if (ruta.starts_with("/api/")) return recuperacion_json(problema);
  return redirigir("/recuperacion");
}

namespace {

// The plain 500 page (an internal failure), not an answer in JSON.
bool es_pagina_500(const Respuesta& r) {
  if (r.estado != 500) return false;
  const auto tipo = r.cabeceras.valor("content-type");
  // A missing type counts as the page. The prefix test lets "application/json; charset=utf-8"
  // count as JSON.
  return !tipo || !tipo->starts_with("application/json");
}

// What a request answers instead of its own, by the verdict on the data:
// one that met damage (nucleo::tomar_dano_visto: a failure, a write the
// protection refused, a read of a file protected already) once the whole
// check confirms it; one that would answer the 500 page, in recovery mode
// or once the check that runs puts the server into it. A download says why
// it sent no copy; everything else answers as the gate.
std::optional<Respuesta> segun_el_veredicto(const main::EstadoServidor& estado, const PedidoEntrante& pedido,
                                            const Respuesta* propia) {
  // Damage met on the thread takes precedence over the look at the answer: if the check does not
  // confirm it, a 500 page stays as it is. `propia` is null when the first pass let the request go
  // on.
  bool recuperacion = false;
  if (nucleo::tomar_dano_visto())
    recuperacion = recuperacion::revisar_base_danada(estado);
  else if (propia && es_pagina_500(*propia))
    recuperacion = recuperacion::en_recuperacion_tras_la_revision(estado);
  if (!recuperacion) return std::nullopt;
  if (auto copia = datos::respuesta_de_copia_danada(pedido.etiqueta.texto)) return copia;
  // This can still be empty, as for a label the gate exempts, and the caller then keeps its own
  // answer. The lock is gone by now, so there is nothing to pass for the broken data.
  return desviar_a_recuperacion(estado, pedido.ruta, pedido.etiqueta, std::nullopt);
}

// The gate once a file protected for damage has its verdict: a request
// that comes meanwhile waits for it rather than read that file.
std::optional<Respuesta> desviar_tras_el_veredicto(const main::EstadoServidor& estado, const PedidoEntrante& pedido) {
  // Static files, the recovery screen and its actions do not wait, so they stay reachable while
  // the check runs.
  if (se_desvia(pedido.etiqueta)) recuperacion::esperar_veredicto_de_lo_protegido();
  return desviar_a_recuperacion(estado, pedido.ruta, pedido.etiqueta, std::nullopt);
}

ResultadoRevision revisar_sin_anotar(const main::EstadoServidor& estado, const PedidoEntrante& pedido) {
  if (auto r = desviar_tras_el_veredicto(estado, pedido)) return std::move(*r);
  CerrojoSiToca cerrojo(pedido.etiqueta);
  // Looked at again because the state may have changed between the first gate and the moment the
  // lock was obtained.
  if (cerrojo.lectura)
    if (auto r = desviar_a_recuperacion(estado, pedido.ruta, pedido.etiqueta, cerrojo.datos_rotos()))
      return std::move(*r);
  auto temprano = acceso_http::comprobar_aparato_del_pedido(estado, pedido);
  if (auto* r = std::get_if<Respuesta>(&temprano)) return std::move(*r);
  if (auto r = despacho_nucleo::responder_antes_del_cuerpo(estado, pedido)) return std::move(*r);
  if (auto* a = std::get_if<acceso_http::AparatoFirmante>(&temprano))
    return std::optional<acceso_http::AparatoFirmante>(std::move(*a));
  // An empty device is not a refusal: the request goes on with no signer named. The type is
  // spelled out so that the result holds the optional and not an answer.
  return std::optional<acceso_http::AparatoFirmante>();
}

}  // namespace

ResultadoRevision revisar_antes_del_cuerpo(const main::EstadoServidor& estado, const PedidoEntrante& pedido) {
  // Nothing of an earlier request on this thread.
  (void)nucleo::tomar_notas_del_hilo();
  // The work is in a function of its own so that its lock is released before the verdict is asked
  // for below.
  ResultadoRevision r = revisar_sin_anotar(estado, pedido);
  // The device check reads acceso.db, which may be what is damaged.
  if (auto desvio = segun_el_veredicto(estado, pedido, std::get_if<Respuesta>(&r))) return std::move(*desvio);
  return r;
}

namespace {

Respuesta despachar_sin_anotar(const main::EstadoServidor& estado, PedidoEntrante& pedido,
                               const std::optional<acceso_http::AparatoFirmante>& firmante) {
  // Asked again in this pass: the first one let its lock go, and the state may have changed while
  // the body came in. The wait comes before the lock, so the lock is not held during it.
  if (se_desvia(pedido.etiqueta)) recuperacion::esperar_veredicto_de_lo_protegido();
  CerrojoSiToca cerrojo(pedido.etiqueta);
  if (cerrojo.lectura)
    if (auto r = desviar_a_recuperacion(estado, pedido.ruta, pedido.etiqueta, cerrojo.datos_rotos()))
      return std::move(*r);
  // Goes before the dispatch, so no handler runs for a request whose signature check ended in an
  // answer.
  auto firma = acceso_http::comprobar_firma_pedido(estado, pedido, firmante);
  if (auto* r = std::get_if<Respuesta>(&firma)) return std::move(*r);
  const auto& origen = std::get<acceso_http::OrigenPedido>(firma);
  // Set just for a request that came from a device; for other origins the field is left as it was.
  if (const auto* a = std::get_if<acceso_http::OrigenAparato>(&origen)) pedido.aparato_verificado = a->id;
  const bool get_o_head = pedido.metodo == "GET" || pedido.metodo == "HEAD";

  using T = TipoEtiqueta;
  // Two switches with the method check between them: the labels here deal with the method
  // themselves or ignore it, so a POST to an unknown path gets the not-found answer and not a 405.
  switch (pedido.etiqueta.tipo) {
    case T::Ninguna:
      return responder_no_encontrado(estado, pedido.ruta);
    case T::AccionRecuperacion:
      if (pedido.metodo != "POST") return metodo_no_permitido();
      return recuperacion::atender_accion_recuperacion(estado, pedido, origen, pedido.ruta);
    case T::ReglaAcceso:
      return acceso_http::atender_acceso(estado, pedido, pedido.etiqueta.texto, origen);
    case T::Ruta: {
      // The label keeps the route but not the values taken from the path, so the search is
      // repeated for them. The endpoint called is still the label's.
      auto h = despacho_nucleo::buscar_ruta(pedido.metodo, pedido.ruta);
      despacho_nucleo::Parametros parametros = h ? std::move(h->parametros) : despacho_nucleo::Parametros{};
      auto r = despacho_nucleo::despachar_endpoint(estado, pedido, origen, *pedido.etiqueta.ruta,
                                                   std::move(parametros));
      if (r) return std::move(*r);
      return responder_no_encontrado(estado, pedido.ruta);
    }
    case T::OtroMetodo:
      return otro_metodo();
    default:
      break;
  }
  // The labels left are read-only: a POST to a page or a static file ends here.
  if (!get_o_head) return metodo_no_permitido();
  switch (pedido.etiqueta.tipo) {
    case T::Estatico:
      // Cuts "/static/" off: "/static/a.css" asks for "a.css". The label guarantees more than 8
      // characters, so the cut is within range.
      if (auto r = servir_estatico(std::string_view(pedido.ruta).substr(8))) return std::move(*r);
      return responder_no_encontrado(estado, pedido.ruta);
    case T::Salud:
      return salud();
    case T::Recuperacion:
      return recuperacion::mostrar_pantalla_recuperacion(estado, pedido, origen);
    case T::Pagina:
      return responder_plantilla(estado, pedido.etiqueta.pagina->plantilla, pedido.etiqueta.pagina->contexto(), 200);
    case T::ProbarCelular:
      // "/probar/ab" passes "ab", again after a prefix of 8 characters.
      return responder_prueba_celular(estado, std::string_view(pedido.ruta).substr(8), pedido.ip_cliente);
    default:
      return responder_no_encontrado(estado, pedido.ruta);
  }
}

}  // namespace

// The request is not const because the dispatch writes the verified device into it.
Respuesta despachar_pedido(const main::EstadoServidor& estado, PedidoEntrante& pedido,
                           const std::optional<acceso_http::AparatoFirmante>& firmante) {
  // Nothing of an earlier request on this thread.
  (void)nucleo::tomar_notas_del_hilo();
  Respuesta r = despachar_sin_anotar(estado, pedido, firmante);
  // A damaged database answers as the recovery mode it leads to, already
  // for the request that found it.
  if (auto desvio = segun_el_veredicto(estado, pedido, &r)) r = std::move(*desvio);
  // Looks at the answer after the verdict has had its chance to replace it. A full disk returns
  // here, before the failure is noted below.
  if (auto lleno = responder_disco_lleno(pedido, r)) return std::move(*lleno);
  anotar_falla_del_pedido(pedido, r);
  return r;
}

}  // namespace servidor::app
