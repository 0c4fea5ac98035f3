/*
 * Pins down what a print job is reported as when printers and queues follow a script. Network
 * cases run against a fake printer on a real socket or a scripted connection handed out by the
 * connector slot; Windows cases put a scripted spooler in its own slot. Table rows pair a script
 * with the expected result, and the tests then look at the other end: the conversation, the bytes
 * received, the timeouts set or the number of polls. The slots are process-wide, so a scoped
 * holder fills and empties them, and a replaced clock shortens or removes the waits.
 */
#include "transversal/impresora_envio/envio.h"

#include <gtest/gtest.h>

#include <thread>

#include "pruebas/apoyo.h"
#include "pruebas/impresora_falsa.h"
#include "transversal/impresora/apoyo_pruebas.h"
#include "transversal/impresora_envio/cola_windows.h"

namespace transversal::impresora_envio {
namespace {

using impresora::pruebas::json;
using Conversacion = std::vector<std::string>;

// The literal is split before "d" because a hex escape takes every hex digit that follows: "\x1Bd"
// would be read as one character, not as ESC and d.
const std::string kBytes = "\x1B@\x1Bt\x02Mesa 3\n\x1B" "d\x04";
// The full exchange of a job that got its answers: both queries, the bytes, both queries again. A
// shorter conversation in a row shows where the sender stopped asking.
const Conversacion kAntesYDespues = {"DLE EOT 2", "DLE EOT 4", "datos", "DLE EOT 2", "DLE EOT 4"};

// `resto` goes in as raw JSON before the closing brace, so it must begin with a comma when it is
// not empty.
ValorJson en(const pruebas::ImpresoraFalsa& p, const std::string& resto = "") {
  return json("{\"ip\": \"" + p.ip() + "\", \"puerto\": " + std::to_string(p.puerto()) + resto + "}");
}

// The arguments come in the order that reads well in the tables, while the braces must follow the
// order of the struct's fields; note that the two flags change places.
ResultadoEnvio resultado(std::string estado, std::string motivo, std::vector<std::string> problemas = {},
                         bool retenible = false, bool sin_respuesta = false) {
  return {std::move(motivo), std::move(problemas), std::move(estado), sin_respuesta, retenible};
}

// The scripted bytes are 0x12, the healthy answer, with bits added. In the first query 0x04 more
// (0x16) is a cover open, 0x20 more (0x32) is no paper and 0x40 more (0x52) is an error; in the
// second, 0x72 is no paper. 0x76 then 0x72 carries all of them, and the cover wins. A problem
// found before the bytes is a "fallo" with nothing printed; the same paper or cover problem found
// afterwards is "desconocido", since part of the job may be out.
TEST(EnviarTrabajo, LaImpresoraDeRedSegunSuEstado) {
  const struct {
    // One entry per status query, in order; nullopt leaves that query without an answer.
    std::vector<std::optional<uint8_t>> guion;
    ResultadoEnvio esperado;
    Conversacion conversacion;
  } casos[] = {
      {{0x12, 0x12, 0x12, 0x12}, resultado("impresa", "Imprimió"), kAntesYDespues},
      {{0x32, 0x12}, resultado("fallo", "Sin papel", {"sin papel"}, true), {"DLE EOT 2", "DLE EOT 4"}},
      {{0x12, 0x72}, resultado("fallo", "Sin papel", {"sin papel"}, true), {"DLE EOT 2", "DLE EOT 4"}},
      {{0x52, 0x12}, resultado("fallo", "Error", {"error"}), {"DLE EOT 2", "DLE EOT 4"}},
      {{0x16, 0x12}, resultado("fallo", "Tapa abierta", {"tapa abierta"}, true), {"DLE EOT 2", "DLE EOT 4"}},
      {{0x76, 0x72}, resultado("fallo", "Tapa abierta", {"tapa abierta"}, true), {"DLE EOT 2", "DLE EOT 4"}},
      // Bit 0 set: not a status byte, so no answer at all, and no question afterwards.
      {{0x13}, resultado("impresa", "Imprimió"), {"DLE EOT 2", "datos"}},
      // A valid first answer with a problem does not count without the second.
      {{0x32, std::nullopt}, resultado("impresa", "Imprimió"), {"DLE EOT 2", "DLE EOT 4", "datos"}},
      {{std::nullopt}, resultado("impresa", "Imprimió"), {"DLE EOT 2", "datos"}},
      {{0x12, 0x12, 0x12, 0x72},
       resultado("desconocido",
                 "Se cortó por falta de papel. Al cargar el rollo la impresora lo termina sola: reimprimí sólo si "
                 "no salió."),
       kAntesYDespues},
      {{0x12, 0x12, 0x16, 0x12}, resultado("desconocido", "Se cortó: la impresora dice tapa abierta"), kAntesYDespues},
      // An error alone after printing is not something the paper waits for.
      {{0x12, 0x12, 0x52, 0x12}, resultado("impresa", "Imprimió"), kAntesYDespues},
      // Silence after the job, but every byte taken in: printed.
      {{0x12, 0x12, std::nullopt}, resultado("impresa", "Imprimió"), {"DLE EOT 2", "DLE EOT 4", "datos", "DLE EOT 2"}},
  };
  // A new printer per row, so that the count of one connection and the first conversation belong
  // to that row alone.
  for (const auto& c : casos) {
    pruebas::ImpresoraFalsa p;
    p.guion(c.guion);
    const auto d = en(p);
    EXPECT_EQ(enviar_trabajo(&d, kBytes), c.esperado);
    // The far end is waited for, since enviar_trabajo can return before the printer has noted the
    // last of what it received.
    ASSERT_TRUE(p.esperar([&](const auto& f) { return f.conexiones() == 1 && f.conversaciones()[0] == c.conversacion; }))
        << testing::PrintToString(p.conversaciones());
    // A row without "datos" must leave the printer with no job at all; the others must deliver the
    // bytes once and unchanged.
    const bool enviado = std::find(c.conversacion.begin(), c.conversacion.end(), "datos") != c.conversacion.end();
    EXPECT_EQ(p.trabajos(), enviado ? std::vector<std::string>{kBytes} : std::vector<std::string>{});
  }
}

// A job the printer takes in and then drops, in the middle or once it has it
// all: the write succeeded (the bytes fit the buffers), but nobody knows
// what came out.
// The waits of a send at ten times their speed: a printer's socket still
// gets real time to be acknowledged, a printer that never acknowledges
// costs a tenth of the wait.
class RelojAcelerado final : public RelojDeSeguimiento {
 public:
  // Time here moves by what esperar is asked for, not by the real clock: a wait of 200 ms sleeps
  // 20 ms and adds 200 ms, so a 10 s limit runs out after about 1 s.
  std::chrono::steady_clock::time_point ahora() override { return t_; }
  void esperar(Milisegundos d) override {
    std::this_thread::sleep_for(d / 10);
    t_ += d;
  }

 private:
  // The starting point has no meaning of its own; what counts is the difference between two
  // readings.
  std::chrono::steady_clock::time_point t_ = std::chrono::steady_clock::now();
};

// Without the printer's word after the job, the job is printed only when
// the printer acknowledged every byte of it: a printer that stopped reading
// (hung) or never answers the status query (mute) is not recorded as having
// printed what it never took. The job is larger than what the stand-in's
// window and buffers hold unread.
TEST(EnviarTrabajo, SinRespuestaDespuesCuentaLoQueLaImpresoraRecibio) {
  // 5 bytes of header, 16384 of filler and 4 of ending: 16393 bytes in all.
  const std::string trabajo = "\x1B@\x1Bt\x02" + std::string(16 * 1024, 'x') + "\n\x1B" "d\x04";
  const ResultadoEnvio incierta =
      resultado("desconocido", "La impresora en 127.0.0.1 no confirmó que recibió todo el trabajo");
  // `guion` is used up first and `fija` answers the queries after it, so {0x12, 0x12} with a fixed
  // nullopt is a printer that talks before the job and is mute after it. In the expected results
  // `trabada` alone decides: whether the printer answered earlier, or was asked at all, does not
  // change the outcome.
  const struct {
    const char* que;
    std::vector<std::optional<uint8_t>> guion;
    std::optional<uint8_t> fija;
    bool trabada;
    std::string extra;
    ResultadoEnvio esperado;
  } casos[] = {
      {"contesta y lee todo", {}, 0x12, false, "", resultado("impresa", "Imprimió")},
      {"contesta antes y se traba", {}, 0x12, true, "", incierta},
      {"muda, lee todo", {}, std::nullopt, false, "", resultado("impresa", "Imprimió")},
      {"muda y trabada", {}, std::nullopt, true, "", incierta},
      {"contesta antes, muda después", {0x12, 0x12}, std::nullopt, false, "", resultado("impresa", "Imprimió")},
      {"sin consulta, lee todo", {}, 0x12, false, R"(, "consultar_estado": false)", resultado("impresa", "Imprimió")},
      {"sin consulta, trabada", {}, 0x12, true, R"(, "consultar_estado": false)", incierta},
  };
  // Needed for the hung rows, which wait out the whole acknowledgement limit. The holder empties
  // the slot at the end of the test, so later tests do not inherit this clock.
  EnRanura<RelojDeSeguimiento> reloj(ranura_de_reloj_de_seguimiento(), std::make_shared<RelojAcelerado>());
  for (const auto& c : casos) {
    pruebas::ImpresoraFalsa p;
    p.guion(c.guion);
    p.respuesta_fija(c.fija);
    if (c.trabada) p.trabar_trabajo(1);
    const auto d = en(p, c.extra);
    EXPECT_EQ(enviar_trabajo(&d, trabajo), c.esperado) << c.que;
    // A hung printer never has the whole job, so waiting for it there could not succeed.
    if (!c.trabada)
      EXPECT_TRUE(p.esperar([&](const auto& f) { return f.trabajos() == std::vector<std::string>{trabajo}; })) << c.que;
  }
}

TEST(EnviarTrabajo, LaImpresoraSeCortaDuranteOTrasElTrabajo) {
  const std::string trabajo = "\x1B@\x1Bt\x02" + std::string(600, 'x') + "\n\x1B" "d\x04";
  // The job has 609 bytes (5 + 600 + 4). One cut comes after 40 of them and the other after the
  // last, and both must be "desconocido": having received everything does not prove it was
  // printed.
  for (const size_t tras : {size_t{40}, trabajo.size()}) {
    pruebas::ImpresoraFalsa p;
    p.cortar_trabajo_tras(tras);
    const auto d = en(p);
    const ResultadoEnvio r = enviar_trabajo(&d, trabajo);
    EXPECT_EQ(r.estado, "desconocido") << tras;
    // The text in brackets is the cause as the system words it, and depends on how the cut is
    // noticed, so just the fixed beginning and end are compared.
    EXPECT_TRUE(r.motivo.starts_with("Se cortó la conexión con la impresora en 127.0.0.1 mientras imprimía (") &&
                r.motivo.ends_with(")"))
        << r.motivo;
    // `problemas` is for what the printer reported before printing; a lost connection goes in the
    // motivo alone.
    EXPECT_TRUE(r.problemas.empty());
    ASSERT_TRUE(p.esperar([&](const auto& f) { return f.trabajos().size() == 1 && f.trabajos()[0].size() == tras; }))
        << tras;
  }
}

TEST(EnviarTrabajo, SinConsultarElEstado) {
  pruebas::ImpresoraFalsa p;
  // Both answers say there is no paper, so the job would be stopped if the printer were asked.
  // That it prints shows the query was skipped, before and after the bytes.
  p.guion({0x32, 0x32});
  // A number 0 turns the query off just as false does in the table above.
  const auto d = en(p, R"(, "consultar_estado": 0)");
  EXPECT_EQ(enviar_trabajo(&d, kBytes), resultado("impresa", "Imprimió"));
  ASSERT_TRUE(p.esperar([](const auto& f) { return f.trabajos().size() == 1; }));
  EXPECT_EQ(p.conversaciones(), std::vector<Conversacion>{{"datos"}});
}

TEST(EnviarTrabajo, NadieEnElPuertoOSinDescripcion) {
  // Nobody listens on this port, so the connection is refused. That sets sin_respuesta, which
  // tells this "fallo" from the ones of a printer that answered with a problem.
  const int puerto = pruebas::puerto_libre();
  const auto d = json(R"({"ip": "127.0.0.1", "puerto": )" + std::to_string(puerto) + "}");
  EXPECT_EQ(enviar_trabajo(&d, kBytes), resultado("fallo", "No responde la impresora en 127.0.0.1", {}, false, true));
  // The port comes as text and is zero. It still counts as a printer that does not respond, not as
  // one that is not configured.
  const auto puerto_cero = json(R"({"ip": "127.0.0.1", "puerto": "0"})");
  EXPECT_TRUE(enviar_trabajo(&puerto_cero, kBytes).sin_respuesta);
  // Four ways of lacking a destination: no fields, an empty ip, a "usb" printer without its
  // Windows name (its ip does not count) and a value that is not an object. sin_respuesta stays
  // false, because no connection was tried.
  for (const char* t : {R"({})", R"({"tipo": "red", "ip": ""})", R"({"tipo": "usb", "ip": "127.0.0.1"})", "[]"}) {
    const auto v = json(t);
    EXPECT_EQ(enviar_trabajo(&v, kBytes), resultado("fallo", "impresora no configurada")) << t;
  }
  EXPECT_EQ(enviar_trabajo(nullptr, kBytes), resultado("fallo", "impresora no configurada"));
}

// A connection that does what its script says and notes every timeout set.
class ConexionGuionada final : public ConexionImpresora {
 public:
  // Kept outside the connection and shared with the test: the sender owns the connection and may
  // destroy it, while the test still has to read what was written and which timeouts were set.
  struct Estado {
    std::vector<std::optional<Milisegundos>> timeouts;
    std::string escrito;
    // Applies to the job's bytes and not to the status queries; see escribir_todo.
    std::optional<FallaDeRed> falla_al_escribir_datos;
    std::string respuestas;  // one byte per read
    // What a read gives once the replies are used up.
    puro::Resultado<std::string, FallaDeRed> al_agotarse = puro::falla(FallaDeRed{"timed out", true});
    // What the printer has not acknowledged of what was written.
    puro::Resultado<std::optional<size_t>, std::string> sin_confirmar = std::optional<size_t>(0);
  };
  explicit ConexionGuionada(std::shared_ptr<Estado> e) : e_(std::move(e)) {}
  // The last timeout set is the current one, and 2000 ms stands for the connection's own before
  // any change. The status query reads it here so as to put it back.
  puro::Resultado<std::optional<Milisegundos>, std::string> timeout_de_lectura() override {
    return e_->timeouts.empty() ? std::optional<Milisegundos>(Milisegundos(2000)) : e_->timeouts.back();
  }
  puro::ResultadoNada<std::string> fijar_timeouts(std::optional<Milisegundos> t) override {
    e_->timeouts.push_back(t);
    return {};
  }
  puro::ResultadoNada<FallaDeRed> escribir_todo(std::string_view b) override {
    // A status query is exactly 3 bytes (DLE, EOT and a number), so a longer write is the job. A
    // write that fails leaves nothing in `escrito`.
    if (b.size() > 3 && e_->falla_al_escribir_datos) return puro::falla(*e_->falla_al_escribir_datos);
    e_->escrito += b;
    return {};
  }
  puro::Resultado<std::optional<size_t>, std::string> bytes_sin_confirmar() override { return e_->sin_confirmar; }
  puro::Resultado<std::string, FallaDeRed> leer(size_t) override {
    // The scripted replies come out one byte at a time, whatever size is asked for. After them
    // `al_agotarse` repeats without end: a failure, or an empty string for a connection closed by
    // the printer.
    if (e_->respuestas.empty()) return e_->al_agotarse;
    std::string b = e_->respuestas.substr(0, 1);
    e_->respuestas.erase(0, 1);
    return b;
  }

 private:
  std::shared_ptr<Estado> e_;
};

TEST(EnviarTrabajo, LaConexionSeCortaAlEscribirYLosTiemposVuelven) {
  auto estado = std::make_shared<ConexionGuionada::Estado>();
  // Two healthy answers let the sender get past the first status query, so that the failure falls
  // on the job itself.
  estado->respuestas = "\x12\x12";
  estado->falla_al_escribir_datos = FallaDeRed{"Se ha forzado la interrupción (os error 10054)", false};
  // The description below gives no port, so the check on 9100 pins the default one. The name
  // reaches the connector as written, unresolved.
  EnRanura<Conector> ranura(ranura_de_conector(), std::make_shared<Conector>([&](const std::string& host, uint16_t p) {
                              EXPECT_EQ(host, "impresora.local");
                              EXPECT_EQ(p, 9100);
                              return ResultadoConexion(std::make_unique<ConexionGuionada>(estado));
                            }));
  const auto d = json(R"({"ip": "impresora.local"})");
  EXPECT_EQ(enviar_trabajo(&d, kBytes),
            resultado("desconocido", "Se cortó la conexión con la impresora en impresora.local mientras imprimía (Se "
                                     "ha forzado la interrupción (os error 10054))"));
  // The status query's 400 ms, the connection's 2 s put back, then 5 s for the bytes.
  EXPECT_EQ(estado->timeouts, (std::vector<std::optional<Milisegundos>>{Milisegundos(400), Milisegundos(2000),
                                                                        Milisegundos(5000)}));
  // Both queries went out and nothing after them: once the write has failed, the printer is not
  // asked again.
  EXPECT_EQ(estado->escrito, "\x10\x04\x02\x10\x04\x04");
}

TEST(EnviarTrabajo, LoQueLaConsultaDeDespuesEncuentra) {
  const std::string cortada = "Se cortó la conexión con la impresora en impresora.local mientras imprimía (";
  // The flag marks a timeout. Silence leaves the decision to the acknowledgement, while a failure
  // with the flag false means the connection was lost.
  const auto tiempo = puro::falla(FallaDeRed{"timed out", true});
  using Pendientes = puro::Resultado<std::optional<size_t>, std::string>;
  // Zero bytes pending means all was acknowledged, a number above zero that some are still
  // missing, and nullopt that the system cannot say.
  const Pendientes todo_confirmado = std::optional<size_t>(0);
  const ResultadoEnvio incierta =
      resultado("desconocido", "La impresora en impresora.local no confirmó que recibió todo el trabajo");
  const struct {
    puro::Resultado<std::string, FallaDeRed> al_agotarse;
    Pendientes sin_confirmar;
    ResultadoEnvio esperado;
  } casos[] = {
      {std::string(), todo_confirmado, resultado("desconocido", cortada + "la impresora cerró la conexión)")},
      {puro::falla(FallaDeRed{"Se ha forzado la interrupción (os error 10054)", false}), todo_confirmado,
       resultado("desconocido", cortada + "Se ha forzado la interrupción (os error 10054))")},
      // Silence after the job: the acknowledgement decides.
      {tiempo, todo_confirmado, resultado("impresa", "Imprimió")},
      {tiempo, std::optional<size_t>(12), incierta},
      {tiempo, puro::falla(std::string("Bad file descriptor")), incierta},
      // Where the system cannot tell (Windows), nothing says the job arrived.
      {tiempo, std::optional<size_t>(), incierta},
  };
  // The rows that never get a full acknowledgement run to the end of the wait, which this clock
  // cuts to a tenth.
  EnRanura<RelojDeSeguimiento> reloj(ranura_de_reloj_de_seguimiento(), std::make_shared<RelojAcelerado>());
  for (const auto& c : casos) {
    auto estado = std::make_shared<ConexionGuionada::Estado>();
    // These two bytes serve the query before the job, so the first read after the job already
    // meets `al_agotarse`.
    estado->respuestas = "\x12\x12";
    estado->al_agotarse = c.al_agotarse;
    estado->sin_confirmar = c.sin_confirmar;
    EnRanura<Conector> ranura(ranura_de_conector(), std::make_shared<Conector>([&](const std::string&, uint16_t) {
                                return ResultadoConexion(std::make_unique<ConexionGuionada>(estado));
                              }));
    const auto d = json(R"({"ip": "impresora.local"})");
    EXPECT_EQ(enviar_trabajo(&d, kBytes), c.esperado);
    // After the job comes DLE EOT 2 alone: without its answer, DLE EOT 4 is not sent.
    EXPECT_EQ(estado->escrito, "\x10\x04\x02\x10\x04\x04" + kBytes + "\x10\x04\x02");
  }
}

TEST(ConsultarImpresoraRed, EstadoPorSuCuenta) {
  pruebas::ImpresoraFalsa p;
  // 0x16 in the first answer gives the cover and 0x72 in the second gives the paper. Unlike a
  // job's result, the state keeps both problems, in the order found.
  p.guion({0x16, 0x72});
  EXPECT_EQ(consultar_impresora_red(en(p)),
            (EstadoImpresoraRed{{"tapa abierta", "sin papel"}, "tapa abierta, sin papel", true, true}));
  // One printer serves three connections, with a new script before each. Silence here means
  // connected but without an answer, which must not be confused with the healthy state two lines
  // below.
  p.guion({std::nullopt});
  EXPECT_EQ(consultar_impresora_red(en(p)), (EstadoImpresoraRed{{}, std::nullopt, true, false}));
  p.guion({0x12, 0x12});
  EXPECT_EQ(consultar_impresora_red(en(p)), (EstadoImpresoraRed{{}, std::nullopt, true, true}));
  // With no connection every field keeps its default, `conectada` included.
  const auto nadie = json(R"({"ip": "127.0.0.1", "puerto": )" + std::to_string(pruebas::puerto_libre()) + "}");
  EXPECT_EQ(consultar_impresora_red(nadie), EstadoImpresoraRed{});
}

TEST(ResumirProblemas, LoQueUnaPersonaArreglaPrimero) {
  // Where cover or paper wins, the lesser problems disappear from the list and a repetition does
  // no harm. An unknown problem breaks that rule: "sin papel" with "otra cosa" returns the whole
  // list and is not retenible, since fixing the paper may not be enough.
  const struct {
    std::vector<std::string> problemas;
    ProblemasResumidos resumen;
  } casos[] = {
      {{"sin papel"}, {true, {"sin papel"}}},
      {{"error", "sin papel"}, {true, {"sin papel"}}},
      {{"tapa abierta"}, {true, {"tapa abierta"}}},
      {{"tapa abierta", "error"}, {true, {"tapa abierta"}}},
      {{"sin papel", "tapa abierta"}, {true, {"tapa abierta"}}},
      {{"tapa abierta", "sin papel", "error", "sin papel"}, {true, {"tapa abierta"}}},
      {{"error"}, {false, {"error"}}},
      {{}, {false, {}}},
      {{"sin papel", "otra cosa"}, {false, {"sin papel", "otra cosa"}}},
  };
  for (const auto& c : casos) EXPECT_EQ(resumir_problemas(c.problemas), c.resumen) << testing::PrintToString(c.problemas);
}

// --- The Windows queue, through a scripted spooler ---------------------------

class RelojFalso final : public RelojDeSeguimiento {
 public:
  // Time stands still except in esperar, which does not sleep, so the 2 s follow takes no real
  // time and has an exact number of polls.
  std::chrono::steady_clock::time_point ahora() override { return t_; }
  void esperar(Milisegundos d) override { t_ += d; }

 private:
  std::chrono::steady_clock::time_point t_{};
};

// A spooler that answers from lists. `estados` and `trabajo` give out their first element and drop
// it while another remains, so the last one repeats for as long as it is asked; both need at least
// one element before they are consulted, because front() on an empty vector is undefined.
class ColaGuionada final : public ColaWindows {
 public:
  Disponibilidad disp;
  std::vector<puro::Resultado<EstadoDeCola, std::string>> estados;  // one per call; the last repeats
  // The job number handed out, which estado_trabajo expects back on each poll.
  puro::Resultado<uint32_t, ErrorColaWindows> impresion = uint32_t{7};
  std::vector<std::optional<uint32_t>> trabajo;  // one per poll; the last repeats
  int consultas_de_trabajo = 0;
  std::string documento;

  Disponibilidad disponible() override { return disp; }
  puro::Resultado<std::vector<std::string>, std::string> listar_impresoras() override {
    return std::vector<std::string>{};
  }
  puro::Resultado<EstadoDeCola, std::string> estado_impresora(const std::string& nombre) override {
    EXPECT_EQ(nombre, "POS-80");
    auto r = estados.front();
    if (estados.size() > 1) estados.erase(estados.begin());
    return r;
  }
  puro::Resultado<uint32_t, ErrorColaWindows> imprimir_raw(const std::string&, std::string_view bytes,
                                                           const std::string& doc) override {
    // Ties this queue to tests that send kBytes; another job would fail here.
    EXPECT_EQ(bytes, kBytes);
    documento = doc;
    return impresion;
  }
  std::optional<uint32_t> estado_trabajo(const std::string&, uint32_t id) override {
    EXPECT_EQ(id, 7u);
    ++consultas_de_trabajo;
    auto r = trabajo.front();
    if (trabajo.size() > 1) trabajo.erase(trabajo.begin());
    return r;
  }
};

TEST(EnviarTrabajo, LaColaDeWindows) {
  using R = puro::Resultado<EstadoDeCola, std::string>;
  const EstadoDeCola bien{};
  // `estados` holds the readings of the printer and `trabajo` those of the job, where nullopt is a
  // job no longer in the queue. A job gone or printed counts as "entregada", unless a later
  // reading of the printer finds it offline; if that reading fails, the job still counts as
  // delivered. Paused alone is never the reason given when another flag comes with it.
  const struct {
    Disponibilidad disp;
    std::vector<R> estados;
    // The stage of the error decides: failing at "abrir" means Windows took nothing, a "fallo",
    // while failing at "escribir" may have left part of the job on paper, so it is "desconocido".
    puro::Resultado<uint32_t, ErrorColaWindows> impresion;
    std::vector<std::optional<uint32_t>> trabajo;
    ResultadoEnvio esperado;
    // How often the job was looked up: 0 when the outcome was settled without following it, 3 when
    // the third answer says printed, and 11 when nothing changes in 2000 ms (2000 / 200 + 1).
    int consultas;
  } casos[] = {
      {{false, "sin cola"}, {bien}, uint32_t{7}, {std::nullopt}, resultado("fallo", "sin cola"), 0},
      {{false, std::nullopt}, {bien}, uint32_t{7}, {std::nullopt}, resultado("fallo", ""), 0},
      {{}, {R(puro::falla(std::string("x")))}, uint32_t{7}, {std::nullopt},
       resultado("fallo", "Windows no encuentra la impresora \"POS-80\""), 0},
      {{}, {bien}, puro::falla(ErrorColaWindows{"abrir", "Windows no aceptó el trabajo (error de Windows 5)"}),
       {std::nullopt}, resultado("fallo", "Windows no aceptó el trabajo (error de Windows 5)"), 0},
      {{}, {bien}, puro::falla(ErrorColaWindows{"escribir", "Windows recibió 10 de 200 bytes (error de Windows 5)"}),
       {std::nullopt},
       resultado("desconocido", "Windows cortó el trabajo a la mitad: Windows recibió 10 de 200 bytes (error de Windows 5)"),
       0},
      {{}, {EstadoDeCola{kImpresoraSinPapel | kImpresoraPausada, 0}}, uint32_t{7}, {std::nullopt},
       resultado("desconocido", "Windows lo tiene en la cola, pero dice: sin papel. Puede salir solo cuando vuelva."), 0},
      {{}, {bien}, uint32_t{7}, {std::nullopt}, resultado("entregada", "Entregada a Windows"), 1},
      {{}, {bien}, uint32_t{7}, {0u, 0u, kJobImpreso}, resultado("entregada", "Entregada a Windows"), 3},
      {{}, {bien}, uint32_t{7}, {0u, kJobCompleto | kJobError}, resultado("entregada", "Entregada a Windows"), 2},
      // Polls at 0, 200, ... 2000 ms, then the follow ends.
      {{}, {bien}, uint32_t{7}, {0u}, resultado("entregada", "Entregada a Windows"), 11},
      {{}, {bien}, uint32_t{7}, {0u, kJobSinPapel | kJobPausado},
       resultado("desconocido", "Windows lo tiene en la cola, pero dice: sin papel."), 2},
      {{}, {bien}, uint32_t{7}, {kJobPausado | kJobAtencion},
       resultado("desconocido", "Windows lo tiene en la cola, pero dice: la impresora necesita atención."), 1},
      {{}, {bien}, uint32_t{7}, {kJobColaTrabada | kJobError},
       resultado("desconocido", "Windows lo tiene en la cola, pero dice: error en el trabajo."), 1},
      {{}, {bien, EstadoDeCola{0, kAtributoTrabajarDesconectada}}, uint32_t{7}, {std::nullopt},
       resultado("desconocido", "Windows lo tiene en la cola, pero dice: la impresora está desconectada."), 1},
      {{}, {bien, R(puro::falla(std::string("x")))}, uint32_t{7}, {std::nullopt},
       resultado("entregada", "Entregada a Windows"), 1},
  };
  for (const auto& c : casos) {
    // The slot shares ownership with this pointer, which the test keeps to read the count of polls
    // afterwards.
    auto cola = std::make_shared<ColaGuionada>();
    cola->disp = c.disp;
    cola->estados = c.estados;
    cola->impresion = c.impresion;
    cola->trabajo = c.trabajo;
    EnRanura<ColaWindows> ranura(ranura_de_cola_windows(), cola);
    EnRanura<RelojDeSeguimiento> reloj(ranura_de_reloj_de_seguimiento(), std::make_shared<RelojFalso>());
    const auto d = json(R"({"tipo": "usb", "nombre_windows": "POS-80"})");
    EXPECT_EQ(enviar_trabajo(&d, kBytes), c.esperado) << c.esperado.motivo;
    EXPECT_EQ(cola->consultas_de_trabajo, c.consultas) << c.esperado.motivo;
  }
}

// A missing name and an empty one both give the default; a number is turned into its text, so 12
// arrives as "12".
TEST(EnviarTrabajo, ElNombreDelDocumento) {
  for (const auto& [extra, documento] : {std::pair{"", "Velmora"}, std::pair{R"(, "documento": "")", "Velmora"},
                                         std::pair{R"(, "documento": "Cuenta 12")", "Cuenta 12"},
                                         std::pair{R"(, "documento": 12)", "12"}}) {
    auto cola = std::make_shared<ColaGuionada>();
    cola->estados = {EstadoDeCola{}};
    // The job is gone at the first poll, so the follow ends there and no clock has to be replaced.
    cola->trabajo = {std::nullopt};
    EnRanura<ColaWindows> ranura(ranura_de_cola_windows(), cola);
    const auto d = json(std::string(R"({"tipo": "usb", "nombre_windows": "POS-80")") + extra + "}");
    EXPECT_EQ(enviar_trabajo(&d, kBytes).estado, "entregada");
    EXPECT_EQ(cola->documento, documento);
  }
}

// An exception from the connector must not leave enviar_trabajo. It becomes "desconocido" and not
// "fallo", even though here nothing was sent, and its text is kept in the motivo.
TEST(EnviarTrabajo, UnaFallaInesperadaEsDeSuerteDesconocida) {
  EnRanura<Conector> ranura(ranura_de_conector(), std::make_shared<Conector>([](const std::string&, uint16_t) -> ResultadoConexion {
                              throw std::runtime_error("se rompió");
                            }));
  const auto d = json(R"({"ip": "10.0.0.1"})");
  EXPECT_EQ(enviar_trabajo(&d, kBytes), resultado("desconocido", "error inesperado al imprimir: se rompió"));
}

}  // namespace
}  // namespace transversal::impresora_envio
