#include "transversal/impresora_envio/cola_windows.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <thread>

#include "nucleo/json_respuesta.h"
#include "pruebas/apoyo.h"
#include "pruebas/impresora_falsa.h"
#include "transversal/impresora/apoyo_pruebas.h"
#include "transversal/impresora_envio/cola_win32.h"
#include "transversal/impresora_envio/envio.h"

namespace transversal::impresora_envio {
namespace {

using impresora::pruebas::json;
using plataforma::spooler::Manija;

std::string texto_json(const nucleo::ValorRespuesta& v) { return nucleo::serializar_json(v).value_or("<no se escribe>"); }

// Most cases set two conditions at once so that the order of the rules decides: 0x80 | 0x10 must
// read as offline, not as out of paper. The last one sets a status bit and an attribute bit that
// no rule reads, and gives no text.
TEST(TextoEstadoImpresora, LaPrimeraReglaQueCalza) {
  const struct {
    uint32_t status, attributes;
    std::optional<std::string> texto;
  } casos[] = {
      {0, 0, std::nullopt},
      {0x1, kAtributoTrabajarDesconectada, "la impresora está desconectada"},
      {0x80 | 0x10, 0, "la impresora está desconectada"},
      {0x10 | 0x1, 0, "sin papel"},
      {0x8 | 0x400000, 0, "papel atascado"},
      {0x400000 | 0x2, 0, "tapa abierta"},
      {0x1000 | 0x2, 0, "la impresora no está disponible"},
      {0x2 | 0x1, 0, "error en la impresora"},
      {0x1 | 0x100000, 0, "la impresora está en pausa"},
      {0x100000, 0, "la impresora necesita atención"},
      {0x4, 0x200, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(texto_estado_impresora(c.status, c.attributes), c.texto) << c.status;
}

// The spooler calls as a script: the queues that exist, the failure each
// call should give, and the journal of the calls made.
class SpoolerSimulado final : public plataforma::spooler::ApiSpooler {
 public:
  // Only feeds the enumeration. Whether a queue can be opened depends on estados, so a test can
  // list names that do not open.
  std::vector<std::optional<std::u16string>> colas;
  // The queues that exist for abrir_impresora, each with its status and attribute bits.
  std::map<std::u16string, std::pair<uint32_t, uint32_t>> estados;
  std::map<uint32_t, uint32_t> trabajos;
  uint32_t error = 0;  // GetLastError after a call that fails
  bool falla_documento = false, falla_pagina = false;
  std::optional<uint32_t> escribe;  // bytes WritePrinter takes (all when none)
  bool falla_escritura = false;
  std::vector<std::string> diario;

  std::vector<std::optional<std::u16string>> enumerar_impresoras() override { return colas; }
  bool abrir_impresora(const std::u16string& nombre, Manija* m) override {
    diario.push_back("OpenPrinter " + desde_utf16(nombre));
    // An unknown name fails as in Windows, with code 1801, and leaves the handle untouched.
    if (!estados.count(nombre)) {
      ultimo_ = 1801;
      return false;
    }
    *m = 42;
    return true;
  }
  // Ignores the handle and answers for the first queue. It needs estados not to be empty, which
  // holds because no queue could have been opened otherwise.
  std::optional<std::pair<uint32_t, uint32_t>> info_de_impresora(Manija) override { return estados.begin()->second; }
  uint32_t empezar_documento(Manija, const std::u16string& nombre, const std::u16string& tipo) override {
    diario.push_back("StartDocPrinter " + desde_utf16(nombre) + " " + desde_utf16(tipo));
    // The code is set even when the call succeeds; it matters only if the caller takes the result
    // for a failure, as it does with a short write.
    ultimo_ = error;
    return falla_documento ? 0 : 77;
  }
  bool empezar_pagina(Manija) override {
    diario.push_back("StartPagePrinter");
    ultimo_ = error;
    return !falla_pagina;
  }
  bool escribir(Manija, std::string_view bytes, uint32_t* escritos) override {
    diario.push_back("WritePrinter " + std::to_string(bytes.size()));
    *escritos = escribe.value_or(static_cast<uint32_t>(bytes.size()));
    ultimo_ = error;
    return !falla_escritura;
  }
  bool terminar_pagina(Manija) override {
    diario.push_back("EndPagePrinter");
    // Clears the last error on purpose: a caller that asked for the code only after ending the
    // page would report 0 instead of the code of the write.
    ultimo_ = 0;
    return true;
  }
  bool terminar_documento(Manija) override {
    diario.push_back("EndDocPrinter");
    return true;
  }
  std::optional<uint32_t> estado_de_trabajo(Manija, uint32_t id) override {
    auto it = trabajos.find(id);
    if (it == trabajos.end()) return std::nullopt;
    return it->second;
  }
  void cerrar_impresora(Manija) override { diario.push_back("ClosePrinter"); }
  uint32_t ultimo_error() override { return ultimo_; }

 private:
  uint32_t ultimo_ = 0;
};

// Each case gives the expected result and the exact journal. The journals show the nesting:
// whatever was started is ended in reverse order, and whatever failed to start is not ended.
TEST(ColaWin32, ImprimirRawAbreEscribeYSiempreCierra) {
  const std::string bytes(200, 'x');
  const struct {
    const char* caso;
    std::function<void(SpoolerSimulado&)> preparar;
    puro::Resultado<uint32_t, ErrorColaWindows> esperado;
    std::vector<std::string> diario;
  } casos[] = {
      {"bien", [](SpoolerSimulado&) {}, uint32_t{77},
       {"OpenPrinter POS-80 ñ", "StartDocPrinter Velmora RAW", "StartPagePrinter", "WritePrinter 200", "EndPagePrinter",
        "EndDocPrinter", "ClosePrinter"}},
      {"a la mitad",
       [](SpoolerSimulado& s) {
         // The write itself reports success and only the count is short, so the failure has to be
         // noticed by comparing 10 with 200.
         s.escribe = 10;
         s.error = 5;
       },
       puro::falla(ErrorColaWindows{"escribir", "Windows recibió 10 de 200 bytes (error de Windows 5)"}),
       {"OpenPrinter POS-80 ñ", "StartDocPrinter Velmora RAW", "StartPagePrinter", "WritePrinter 200", "EndPagePrinter",
        "EndDocPrinter", "ClosePrinter"}},
      {"escritura que falla",
       [](SpoolerSimulado& s) {
         // Here the write reports the failure itself; the page and the document are still ended
         // and the queue closed.
         s.escribe = 0;
         s.falla_escritura = true;
         s.error = 6;
       },
       puro::falla(ErrorColaWindows{"escribir", "Windows recibió 0 de 200 bytes (error de Windows 6)"}),
       {"OpenPrinter POS-80 ñ", "StartDocPrinter Velmora RAW", "StartPagePrinter", "WritePrinter 200", "EndPagePrinter",
        "EndDocPrinter", "ClosePrinter"}},
      {"sin página",
       [](SpoolerSimulado& s) {
         // With no page begun, "EndPagePrinter" is missing from the journal, but the document had
         // started and must be ended.
         s.falla_pagina = true;
         s.error = 1;
       },
       puro::falla(ErrorColaWindows{"escribir", "Windows no abrió la página (error de Windows 1)"}),
       {"OpenPrinter POS-80 ñ", "StartDocPrinter Velmora RAW", "StartPagePrinter", "EndDocPrinter", "ClosePrinter"}},
      {"sin documento",
       [](SpoolerSimulado& s) {
         // The document was refused, so nothing but the handle is left to release. The stage is
         // "abrir" because nothing can have been printed.
         s.falla_documento = true;
         s.error = 5;
       },
       puro::falla(ErrorColaWindows{"abrir", "Windows no aceptó el trabajo (error de Windows 5)"}),
       {"OpenPrinter POS-80 ñ", "StartDocPrinter Velmora RAW", "ClosePrinter"}},
      {"no existe", [](SpoolerSimulado& s) { s.estados.clear(); },
       puro::falla(ErrorColaWindows{"abrir", "Windows no encuentra la impresora \"POS-80 ñ\" (error de Windows 1801)"}),
       {"OpenPrinter POS-80 ñ"}},
  };
  for (const auto& c : casos) {
    auto api = std::make_shared<SpoolerSimulado>();
    // Every case begins with the queue in place; preparar runs afterwards and may remove it, as
    // "no existe" does.
    api->estados[u"POS-80 ñ"] = {0, 0};
    c.preparar(*api);
    auto r = cola_win32(api)->imprimir_raw("POS-80 ñ", bytes, "Velmora");
    // Checked before the values, because the next lines read the value or the error of both
    // results and need them to agree on which one is there.
    ASSERT_EQ(r.ok(), c.esperado.ok()) << c.caso;
    if (r.ok()) EXPECT_EQ(*r, *c.esperado) << c.caso;
    else EXPECT_EQ(r.error(), c.esperado.error()) << c.caso;
    EXPECT_EQ(api->diario, c.diario) << c.caso;
  }
}

TEST(ColaWin32, EstadosYLista) {
  auto api = std::make_shared<SpoolerSimulado>();
  const auto cola = cola_win32(api);
  api->estados[u"Caja"] = {0x10, 0x400};
  api->trabajos[77] = 0x80;
  ASSERT_TRUE(cola->estado_impresora("Caja"));
  EXPECT_EQ(cola->estado_impresora("Caja")->status, 0x10u);
  EXPECT_EQ(cola->estado_impresora("Otra").error(), "Windows no encuentra la impresora \"Otra\" (error de Windows 1801)");
  EXPECT_EQ(cola->estado_trabajo("Caja", 77), 0x80u);
  EXPECT_EQ(cola->estado_trabajo("Caja", 78), std::nullopt);
  EXPECT_EQ(cola->estado_trabajo("Otra", 77), std::nullopt);
  // Four handles were opened and closed: two status queries and two job queries on "Caja". The two
  // attempts on "Otra" never opened one, so they must not close any.
  EXPECT_EQ(std::count(api->diario.begin(), api->diario.end(), "ClosePrinter"), 4);
  // Entries without a name are left out; a lone surrogate reads as U+FFFD.
  api->colas = {u"Caja", std::nullopt, u"", std::u16string(u"Barra ") + char16_t(0xD800)};
  EXPECT_EQ(*cola->listar_impresoras(), (std::vector<std::string>{"Caja", "Barra \xEF\xBF\xBD"}));
}

TEST(ListarImpresorasWindows, LaRespuestaDeLaPaginaDeAjustes) {
  auto api = std::make_shared<SpoolerSimulado>();
  // With the scripted spooler in the slot, cola_windows() returns it instead of the CUPS fallback.
  EnRanura<ColaWindows> ranura(ranura_de_cola_windows(), cola_win32(api));
  EXPECT_EQ(texto_json(listar_impresoras_windows()), "{\"disponible\":true,\"impresoras\":[],\"motivo\":null}\n");
  api->colas = {u"POS-80"};
  EXPECT_EQ(texto_json(listar_impresoras_windows()),
            "{\"disponible\":true,\"impresoras\":[\"POS-80\"],\"motivo\":null}\n");
}

// --- CUPS, the spooler of this platform --------------------------------------

// A cupsd of the test's own, listening on a Unix socket in its folder, with a
// raw queue "Cocina" to the recording printer and a stopped queue "Pausada".
class CupsPrivado {
 public:
  // Writes the whole configuration, starts the daemon and waits for its socket. The port is that
  // of the fake printer, to which the queue "Cocina" sends its jobs.
  explicit CupsPrivado(uint16_t puerto) {
    // The backends run as the lp user, who must reach the spool folder.
    ::chmod(t_.ruta().c_str(), 0755);
    // These are the folders that cups-files.conf names below, made before the daemon starts.
    for (const char* d : {"spool", "cache", "state", "tmp", "log"}) std::filesystem::create_directories(t_ / d);
    const std::string r = t_.ruta().string();
    // The Unix socket is the only address listened on, so the test needs no free port and does not
    // meet a cupsd of the system.
    pruebas::escribir_archivo(t_ / "cupsd.conf", "Listen " + r + "/cups.sock\nLogLevel warn\nBrowsing No\n"
                                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
    pruebas::escribir_archivo(t_ / "cups-files.conf", "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nCacheDir " +
                                                          r + "/cache\nStateDir " + r + "/state\nTempDir " + r +
                                                          "/tmp\nErrorLog " + r + "/log/error_log\nAccessLog " + r +
                                                          "/log/access_log\nPageLog " + r + "/log/page_log\n");
    // No Make-and-Model or PPD is given, so the queues are raw and pass the bytes on unfiltered.
    // "Pausada" starts stopped: it accepts jobs but holds them, so its device is not contacted.
    pruebas::escribir_archivo(t_ / "printers.conf",
                              "<Printer Cocina>\nDeviceURI socket://127.0.0.1:" + std::to_string(puerto) +
                                  "\nState Idle\nAccepting Yes\nShared No\n</Printer>\n"
                                  "<Printer Pausada>\nDeviceURI socket://127.0.0.1:9\nState Stopped\nAccepting "
                                  "Yes\nShared No\n</Printer>\n");
    pid_ = ::fork();
    // The option -f keeps cupsd in the foreground, so pid_ is the daemon itself and the destructor
    // can stop it. If it cannot be run, _exit ends the child without running the destructors and
    // exit handlers copied from the test process.
    if (pid_ == 0) {
      ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (r + "/cupsd.conf").c_str(), "-s",
              (r + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The socket appearing is the sign that cupsd is up. The wait is at most 200 × 25 ms = 5 s;
    // after that the test goes on and its checks fail with the daemon's log as the message.
    for (int i = 0; i < 200 && !std::filesystem::exists(t_ / "cups.sock"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ~CupsPrivado() {
    // The check matters: pid_ is -1 when fork fails, and kill(-1) would signal every process the
    // user may signal. Waiting for the child also means the daemon has ended before t_, destroyed
    // after this body, goes away.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  std::string socket() const { return (t_ / "cups.sock").string(); }
  // The daemon's own log, added to the failure messages because the cause of a lost job is usually
  // only visible there.
  std::string errores() const { return pruebas::leer_archivo(t_ / "log" / "error_log"); }

 private:
  pruebas::CarpetaTemporal t_;
  pid_t pid_ = -1;
};

// libcups keeps the server it first read per thread: each case talks to
// CUPS from a thread of its own.
template <class F>
void en_hilo_nuevo(F&& f) {
  // Joins before returning, so the function may capture the caller's locals by reference.
  std::thread(std::forward<F>(f)).join();
}

TEST(ColaCups, UnTrabajoCrudoLlegaALaImpresora) {
  pruebas::ImpresoraFalsa p;
  CupsPrivado cups(p.puerto());
  // The environment belongs to the whole process, and libcups reads this variable when a thread
  // first asks for the server, so it is set before the new thread starts.
  ASSERT_EQ(::setenv("CUPS_SERVER", cups.socket().c_str(), 1), 0);
  // Contains escape sequences and a control byte that a text filter would alter; they must reach
  // the printer exactly as they are.
  const std::string bytes = "\x1B@\x1Bt\x02Mesa 3\n";
  en_hilo_nuevo([&] {
    // The slot is empty here, so the listing goes through the CUPS fallback of cola_windows().
    EXPECT_EQ(texto_json(listar_impresoras_windows()),
              "{\"disponible\":true,\"impresoras\":[\"Cocina\",\"Pausada\"],\"motivo\":null}\n")
        << cups.errores();
    const auto d = json(R"({"tipo": "usb", "nombre_windows": "Cocina"})");
    EXPECT_EQ(enviar_trabajo(&d, bytes), (ResultadoEnvio{"Entregada a Windows", {}, "entregada", false, false}))
        << cups.errores();
    // The stopped queue accepts the job, so this is no refusal: the reason comes from the
    // printer's paused bit and says that the job is waiting.
    const auto pausada = json(R"({"tipo": "usb", "nombre_windows": "Pausada"})");
    EXPECT_EQ(enviar_trabajo(&pausada, bytes).motivo,
              "Windows lo tiene en la cola, pero dice: la impresora está en pausa. Puede salir solo cuando vuelva.");
    // A queue that cupsd does not have fails with the message of the Windows edition, but without
    // an error code in it.
    const auto otra = json(R"({"tipo": "usb", "nombre_windows": "Otra"})");
    EXPECT_EQ(enviar_trabajo(&otra, bytes), (ResultadoEnvio{"Windows no encuentra la impresora \"Otra\"", {}, "fallo",
                                                            false, false}));
    // A job id the server never gave out reads as no value, not as a state of 0.
    EXPECT_FALSE(cola_windows()->estado_trabajo("Cocina", 9999));
  });
  // CUPS delivers in the background, so the test waits instead of reading once. Comparing the
  // whole list also proves that only the job for "Cocina" arrived, and only once.
  EXPECT_TRUE(p.esperar([&](const auto& f) { return f.trabajos() == std::vector<std::string>{bytes}; }))
      << cups.errores();
}

TEST(ColaCups, SinServidorNoHayCola) {
  pruebas::CarpetaTemporal t;
  // The folder exists but nothing listens at this path, so the connection fails without depending
  // on any CUPS server of the machine.
  ASSERT_EQ(::setenv("CUPS_SERVER", (t / "nadie.sock").c_str(), 1), 0);
  en_hilo_nuevo([&] {
    const auto r = listar_impresoras_windows();
    EXPECT_EQ(texto_json(r), "{\"disponible\":false,\"impresoras\":[],\"motivo\":\"no hay un servidor de "
                                     "impresi\\u00f3n CUPS en " + (t / "nadie.sock").string() + "\"}\n");
    const auto d = json(R"({"tipo": "usb", "nombre_windows": "Cocina"})");
    // Without a server the sender reports a failed job and does not leave it as pending or
    // delivered.
    EXPECT_EQ(enviar_trabajo(&d, "x").estado, "fallo");
  });
}

}  // namespace
}  // namespace transversal::impresora_envio
