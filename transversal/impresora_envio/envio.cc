/*
 * Sends a finished job to a printer and judges how far it got. enviar_trabajo checks the
 * description and picks a path: the Windows one hands the bytes to the queue and follows the job's
 * status, the network one asks the printer for its status, writes the bytes, then asks again or
 * waits for TCP to acknowledge them. Known problems before the hand-over give "fallo"; trouble
 * from then on gives "desconocido", because part of the job may be on paper. Both waits take their
 * time from reloj(), which an installed clock can control.
 */
#include "transversal/impresora_envio/envio.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "transversal/impresora_envio/cola_windows.h"
#include "puro/pytexto.h"
#include "transversal/impresora_envio/descripcion.h"

namespace transversal::impresora_envio {
namespace {

using impresora::obtener;
using puro::pytexto::unir;

constexpr Milisegundos kTimeoutDeEstado{400};
constexpr Milisegundos kTimeoutDeEscritura{5000};
constexpr Milisegundos kSeguimiento{2000};
constexpr Milisegundos kPasoDeSeguimiento{200};
// How long a network printer has to acknowledge the last byte of a job once
// it is written: a printer that reads while it prints takes in a long
// ticket within it; one that stopped reading never does.
constexpr Milisegundos kEsperaDeConfirmacion{10000};
constexpr Milisegundos kPasoDeConfirmacion{50};

void agregar_unico(std::vector<std::string>& lista, const char* texto) {
  if (std::find(lista.begin(), lista.end(), texto) == lista.end()) lista.emplace_back(texto);
}

// The first character upper-cased (the problems are ASCII words).
std::string con_mayuscula(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

class RelojDelSistema final : public RelojDeSeguimiento {
 public:
  std::chrono::steady_clock::time_point ahora() override { return std::chrono::steady_clock::now(); }
  void esperar(Milisegundos t) override { std::this_thread::sleep_for(t); }
};

std::shared_ptr<RelojDeSeguimiento> reloj() {
  // An installed clock wins; each waiting function fetches it once, so its deadline and its checks
  // use the same clock.
  if (auto r = ranura_de_reloj_de_seguimiento().leer()) return r;
  static auto* propio = new std::shared_ptr<RelojDeSeguimiento>(std::make_shared<RelojDelSistema>());
  return *propio;
}

ResultadoEnvio resultado(std::string estado, std::string motivo) {
  ResultadoEnvio r;
  r.estado = std::move(estado);
  r.motivo = std::move(motivo);
  return r;
}

std::optional<std::string> problema_del_trabajo(uint32_t status) {
  // The first match in table order wins, so a job with both kJobSinPapel and kJobError reports
  // "sin papel".
  static constexpr std::pair<uint32_t, const char*> kProblemas[] = {
      {kJobDesconectado, "la impresora está desconectada"},
      {kJobSinPapel, "sin papel"},
      {kJobError, "error en el trabajo"},
      {kJobColaTrabada, "la cola de Windows está trabada"},
      {kJobAtencion, "la impresora necesita atención"},
      {kJobPausado, "el trabajo está en pausa"},
  };
  for (const auto& [bit, texto] : kProblemas)
    if (status & bit) return std::string(texto);
  return std::nullopt;
}

ResultadoEnvio enviar_a_windows(const ValorJson& d, std::string_view bytes) {
  const std::shared_ptr<ColaWindows> cola = cola_windows();
  const std::string nombre = texto_de(&d, "nombre_windows");
  if (auto disp = cola->disponible(); !disp.disponible) return resultado("fallo", disp.motivo.value_or(""));
  auto estado = cola->estado_impresora(nombre);
  if (!estado) return resultado("fallo", "Windows no encuentra la impresora \"" + nombre + "\"");
  // Taken before the job goes in: a printer already in trouble still gets the job, but the result
  // is then "desconocido" and the job is not followed.
  const std::optional<std::string> antes = texto_estado_impresora(estado->status, estado->attributes);
  const ValorJson* documento = impresora::obtener_verdadero(d, "documento");
  auto id = cola->imprimir_raw(nombre, bytes, documento ? impresora::valor_a_texto(*documento) : "Velmora");
  if (!id) {
    // Only a failure at the "abrir" stage counts as nothing sent; at other stages part may have
    // gone out.
    if (id.error().etapa == "abrir") return resultado("fallo", id.error().detalle);
    return resultado("desconocido", "Windows cortó el trabajo a la mitad: " + id.error().detalle);
  }
  if (antes) return resultado("desconocido", "Windows lo tiene en la cola, pero dice: " + *antes +
                                                 ". Puede salir solo cuando vuelva.");
  const auto r = reloj();
  const auto fin = r->ahora() + kSeguimiento;
  for (;;) {
    const std::optional<uint32_t> st = cola->estado_trabajo(nombre, *id);
    // A job with no status any more ends the wait just as a printed or completed one does.
    if (!st || (*st & (kJobImpreso | kJobCompleto))) break;
    if (auto problema = problema_del_trabajo(*st))
      return resultado("desconocido", "Windows lo tiene en la cola, pero dice: " + *problema + ".");
    // Checked after the status, so it is read at least once; with exact 200 ms steps over 2000 ms
    // there are up to 11 reads.
    if (r->ahora() >= fin) break;
    r->esperar(kPasoDeSeguimiento);
  }
  // The printer itself may show a problem that the job's status did not, so it is asked again
  // before claiming delivery.
  if (auto despues = cola->estado_impresora(nombre)) {
    if (auto problema = texto_estado_impresora(despues->status, despues->attributes))
      return resultado("desconocido", "Windows lo tiene en la cola, pero dice: " + *problema + ".");
  }
  return resultado("entregada", "Entregada a Windows");
}

// Whether the printer acknowledged every byte written within the wait. A
// system that cannot tell, or a failure to ask, is no acknowledgement.
bool confirmo_todo(ConexionImpresora& c) {
  const auto r = reloj();
  const auto fin = r->ahora() + kEsperaDeConfirmacion;
  for (;;) {
    auto pendientes = c.bytes_sin_confirmar();
    if (!pendientes || !*pendientes) return false;
    if (**pendientes == 0) return true;
    if (r->ahora() >= fin) return false;
    r->esperar(kPasoDeConfirmacion);
  }
}

ResultadoEnvio enviar_a_red(const ValorJson& d, std::string_view bytes) {
  const std::string ip = texto_de(&d, "ip");
  auto conexion = conectar(ip, puerto_de(&d));
  if (!conexion) {
    ResultadoEnvio r = resultado("fallo", "No responde la impresora en " + ip);
    r.sin_respuesta = true;
    return r;
  }
  ConexionImpresora& c = **conexion;
  const ValorJson* consultar = obtener(d, "consultar_estado");
  // A missing key counts as yes; a falsy value skips both status queries and leaves the verdict to
  // confirmo_todo.
  const bool con_estado = !consultar || impresora::es_verdadero(*consultar);
  bool respondio = false;
  if (con_estado) {
    // A failed or unintelligible reply does not stop the job: respondio stays false, which also
    // skips the query after the job.
    if (auto estado = consultar_estado_escpos(c)) {
      respondio = estado->respondio;
      if (!estado->problemas.empty()) {
        ProblemasResumidos p = resumir_problemas(estado->problemas);
        ResultadoEnvio r = resultado("fallo", con_mayuscula(unir(p.lista, ", ")));
        r.problemas = std::move(p.lista);
        r.retenible = p.retenible;
        return r;
      }
    }
  }
  const auto cortada = [&ip](const std::string& error) {
    return resultado("desconocido", "Se cortó la conexión con la impresora en " + ip + " mientras imprimía (" + error + ")");
  };
  // Replaces the connection's own timeouts, which the status query put back: a printer with a full
  // buffer can stall the write while it prints.
  if (auto t = c.fijar_timeouts(kTimeoutDeEscritura); !t) return cortada(t.error());
  if (auto escrito = c.escribir_todo(bytes); !escrito) return cortada(escrito.error().texto);
  bool respondio_despues = false;
  if (respondio) {
    // The bytes of a small job always fit the socket's buffers, so the write
    // succeeds even when the printer is gone: a printer that answered before
    // the job and now resets or closes the connection did not finish it.
    // A reply that does not come in time says nothing.
    auto despues = consultar_estado_escpos(c);
    if (!despues && !despues.error().tiempo_agotado) return cortada(despues.error().texto);
    if (despues && despues->respondio) {
      respondio_despues = true;
      ProblemasResumidos p = resumir_problemas(despues->problemas);
      if (p.retenible) {
        // A retenible summary holds exactly one entry, so front() exists.
        if (p.lista.front() == "sin papel")
          return resultado("desconocido",
                           "Se cortó por falta de papel. Al cargar el rollo la impresora lo termina sola: "
                           "reimprimí sólo si no salió.");
        return resultado("desconocido", "Se cortó: la impresora dice " + unir(p.lista, ", "));
      }
    }
  }
  // Without a printer's word after the job, only its acknowledgement of
  // every byte says the job reached it: a printer that hung, or that never
  // answers, would otherwise count every ticket it dropped as printed.
  if (!respondio_despues && !confirmo_todo(c))
    return resultado("desconocido", "La impresora en " + ip + " no confirmó que recibió todo el trabajo");
  return resultado("impresa", "Imprimió");
}

}  // namespace

puro::Resultado<EstadoImpresoraRed, FallaDeRed> consultar_estado_escpos(ConexionImpresora& c) {
  const auto sin_tiempos = [](std::string texto) { return FallaDeRed{std::move(texto), false}; };
  // The caller's timeout is saved so that the short one covers only this query. Both directions
  // get the saved read timeout back.
  auto timeout = c.timeout_de_lectura();
  if (!timeout) return puro::falla(sin_tiempos(timeout.error()));
  const std::optional<Milisegundos> anterior = *timeout;
  if (auto t = c.fijar_timeouts(kTimeoutDeEstado); !t) return puro::falla(sin_tiempos(t.error()));
  EstadoImpresoraRed r;
  std::optional<FallaDeRed> error;
  bool valido = true;
  // Each query is DLE EOT n, the ESC/POS real-time status request, answered with one byte. Errors
  // leave the loop by break, not return, so that the timeouts are restored below.
  for (const char n : {'\x02', '\x04'}) {
    const char consulta[] = {'\x10', '\x04', n};
    if (auto e = c.escribir_todo(std::string_view(consulta, 3)); !e) {
      error = std::move(e).error();
      break;
    }
    auto leido = c.leer(1);
    if (!leido && !leido.error().tiempo_agotado) {
      error = std::move(leido).error();
      break;
    }
    if (leido && leido->empty()) {
      error = FallaDeRed{"la impresora cerró la conexión", false};
      break;
    }
    const auto b = leido && leido->size() == 1 ? static_cast<unsigned char>((*leido)[0]) : 0u;
    // A status byte has bits 1 and 4 set and bits 0 and 7 clear; anything else, or silence, counts
    // as no usable answer. Leaving at the first miss costs a silent printer one 400 ms read, not
    // two.
    if (!leido || leido->size() != 1 || (b & 0x93) != 0x12) {
      valido = false;
      break;
    }
    if (n == '\x02') {
      // A first reply of 0x36 passes the mask (0x36 & 0x93 is 0x12) and has 0x04 and 0x20 set, so
      // it adds "tapa abierta" and "sin papel".
      if (b & 0x04) agregar_unico(r.problemas, "tapa abierta");
      if (b & 0x20) agregar_unico(r.problemas, "sin papel");
      if (b & 0x40) agregar_unico(r.problemas, "error");
    } else if (b & 0x60) {
      agregar_unico(r.problemas, "sin papel");
    }
  }
  (void)c.fijar_timeouts(anterior);
  if (error) return puro::falla(std::move(*error));
  // Returns a fresh value, dropping problems gathered from a valid first reply when the second was
  // not.
  if (!valido) return EstadoImpresoraRed{};
  r.respondio = true;
  if (!r.problemas.empty()) r.resumen = unir(r.problemas, ", ");
  return r;
}

ProblemasResumidos resumir_problemas(const std::vector<std::string>& problemas) {
  std::vector<std::string> conjunto = problemas;
  // Sorted and without duplicates, the list can be compared whole; the lists passed to es must
  // therefore be in alphabetical order.
  std::sort(conjunto.begin(), conjunto.end());
  conjunto.erase(std::unique(conjunto.begin(), conjunto.end()), conjunto.end());
  const auto es = [&](std::initializer_list<const char*> v) {
    return std::equal(conjunto.begin(), conjunto.end(), v.begin(), v.end());
  };
  // An open cover outranks the rest: "sin papel" and "tapa abierta" together give just "tapa
  // abierta", retenible.
  if (es({"tapa abierta"}) || es({"error", "tapa abierta"}) || es({"sin papel", "tapa abierta"}) ||
      es({"error", "sin papel", "tapa abierta"}))
    return {true, {"tapa abierta"}};
  if (es({"sin papel"}) || es({"error", "sin papel"})) return {true, {"sin papel"}};
  if (es({"error"})) return {false, {"error"}};
  return {false, problemas};
}

EstadoImpresoraRed consultar_impresora_red(const ValorJson& d) {
  auto conexion = conectar(texto_de(&d, "ip"), puerto_de(&d));
  if (!conexion) return {};
  auto estado = consultar_estado_escpos(**conexion);
  EstadoImpresoraRed r = estado ? std::move(*estado) : EstadoImpresoraRed{};
  // Set even when the status query failed, so an open connection and a valid answer can be told
  // apart.
  r.conectada = true;
  return r;
}

ResultadoEnvio enviar_trabajo(const ValorJson* descripcion, std::string_view bytes) {
  try {
    if (!descripcion || !esta_configurada(descripcion)) return resultado("fallo", "impresora no configurada");
    if (es_usb(descripcion)) return enviar_a_windows(*descripcion, bytes);
    return enviar_a_red(*descripcion, bytes);
  } catch (const std::exception& e) {
    // The exception may come after bytes went out, so it cannot be called "fallo".
    return resultado("desconocido", std::string("error inesperado al imprimir: ") + e.what());
  } catch (...) {
    return resultado("desconocido", "error inesperado al imprimir: ");
  }
}

Ranura<RelojDeSeguimiento>& ranura_de_reloj_de_seguimiento() {
  static auto* r = new Ranura<RelojDeSeguimiento>();
  return *r;
}

}  // namespace transversal::impresora_envio
