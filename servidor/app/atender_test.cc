/*
 * Drives the request middleware over real loopback sockets and checks what a client sees: status,
 * headers, exact body, and the metrics row left behind. Most tests build a Servidor, which creates
 * a database and a host folder, starts the listeners on free ports and stops them when it is
 * destroyed. Answers and bookkeeping finish at different moments, so the tests poll for metrics
 * rows, upload counts and body places with a time limit instead of reading them once. The data
 * lock, the upload counts and the body places belong to the whole process, so a test that changes
 * them must leave them as it found them before the next one runs.
 */
#include "servidor/app/atender.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <boost/asio/strand.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

#include "acceso/paquete.h"
#include "base/nueva.h"
#include "nucleo/cerrojos.h"
#include "plataforma/archivos.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"
#include "pruebas/cliente_http.h"
#include "pruebas/entorno.h"
#include "servidor/app/cupos.h"
#include "servidor/bandeja/apagado.h"
#include "servidor/main/escucha.h"
#include "servidor/main/estado.h"
#include "servidor/plantillas.h"
#include "servidor/recursos.h"

namespace servidor::app {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using asio::ip::tcp;
using namespace std::chrono_literals;
using Cabs = std::vector<std::pair<std::string, std::string>>;

// The general recovery body, trailing newline included. It is expected for problems that have no
// sentence of their own, and also when the data lock's out-of-use flag is up without any problem
// set in the state.
const std::string kRecuperacion =
    "{\"error\":\"La base de datos no se pudo actualizar. El POS no atiende hasta resolverlo.\","
    "\"recuperacion\":\"/recuperacion\"}\n";
// The HTML form of a 405, expected where the request gets no route label. A 405 on a labelled
// route, such as POST to /api/salud, has the short plain text body instead.
const std::string kOtroMetodo =
    "<!doctype html>\n<html lang=en>\n<title>405 Method Not Allowed</title>\n<h1>Method Not Allowed</h1>\n"
    "<p>The method is not allowed for the requested URL.</p>\n";

// The parameters are taken by value so that the coroutine frame holds its own references: the
// acceptor and the service live until the accept loop ends, even after escuchar has returned.
asio::awaitable<void> servir(std::shared_ptr<tcp::acceptor> escucha, std::shared_ptr<const http::Servicio> servicio,
                             bandeja::SenalApagado senal) {
  auto tarea = bandeja::servir_hasta_apagado(escucha, servicio, senal);
  co_await std::move(tarea);
}

// The real middleware over a new business database, a host folder with its
// meter and the built-in templates, on loopback.
struct Servidor {
  // Declared first and so destroyed last: the database and the metrics files stay on disk while
  // the tasks, the runtime and the state are being torn down.
  pruebas::CarpetaTemporal t;
  std::shared_ptr<main::EstadoServidor> estado = std::make_shared<main::EstadoServidor>();
  ejecucion::Runtime runtime{2};
  bandeja::SenalApagado senal;
  // One handle per listener, kept so that the destructor can wait for the accept loops to end
  // before the runtime goes.
  std::vector<ejecucion::ManijaTarea> tareas;
  // personal stays 0 when no staff service was built, which is how a test can tell that the second
  // door is really there.
  int principal = 0, personal = 0;

  // The order matters: the state is filled in completely before armar_servicios reads it and
  // before a listener starts, because a request may arrive as soon as the first port is open. With
  // sin_auth the tests reach the restore and the metrics download without a real session.
  explicit Servidor(bool con_personal = false, bool sin_auth = false) {
    fs::create_directories(t / "data");
    fs::create_directories(t / "host");
    estado->ruta_base = t / "data" / "pos.db";
    EXPECT_TRUE(base::nueva::crear_desde_contrato(estado->ruta_base));
    estado->casa_host = t / "host";
    estado->carpeta_acceso = t / "host";
    estado->plantillas = plantillas::entorno();
    estado->registro_metricas = std::make_shared<metricas::MedidorRespuesta>(t / "host");
    estado->sin_auth = sin_auth;
    // The value has to be present for the staff door to exist, but it is not the port the tests
    // connect to; escuchar lets the system choose that one and stores it in personal.
    if (con_personal) estado->puerto_personal = 1;
    auto servicios = main::armar_servicios(manejador_de_pedidos(estado, runtime.bloqueo()), runtime.bloqueo(), *estado);
    principal = escuchar(servicios.principal);
    if (servicios.personal) personal = escuchar(servicios.personal);
  }
  // The shutdown signal comes first, since the accept loops end on it and the waits would
  // otherwise run to their limit. Each task gets its own 5 s deadline, so with both doors open the
  // teardown takes at most about 10 s.
  ~Servidor() {
    senal.dar();
    for (auto& tarea : tareas) tarea.esperar_hasta(std::chrono::steady_clock::now() + 5s);
  }
  int escuchar(std::shared_ptr<const http::Servicio> servicio) {
    // Port 0 asks the system for any free port, so servers in the same or in parallel runs do not
    // collide. The number is read back from the acceptor below.
    auto escucha = *main::escuchar(runtime.contexto(), {asio::ip::make_address_v4("127.0.0.1"), 0});
    tareas.push_back(ejecucion::lanzar(asio::make_strand(runtime.contexto()), servir(escucha, servicio, senal)));
    return escucha->local_endpoint().port();
  }

  // The rows of every metrics file, split into columns.
  std::vector<std::vector<std::string>> filas() const {
    std::vector<std::vector<std::string>> r;
    std::error_code ec;
    // The error code overload turns a missing folder into an empty loop: before the first row is
    // written the result is no rows, not an exception.
    for (const auto& e : fs::directory_iterator(t / "host" / "metricas", ec)) {
      std::istringstream in(pruebas::leer_archivo(e.path()));
      std::string linea;
      // The heading is taken off here, so the result holds data rows alone. It also fixes the
      // column numbers the tests use: 1 is the method, 2 the route label, 5 the status, 6 the
      // device tag and 8 the write time.
      std::getline(in, linea);
      EXPECT_EQ(linea, "hora,metodo,ruta,lado,ms,codigo,aparato,espera_ms,escritura_ms,descartadas");
      while (std::getline(in, linea)) {
        // Starting with one empty column and opening another at each comma keeps empty fields in
        // place: "a,,b" gives "a", "" and "b". A row without a route label therefore still has its
        // ten columns.
        std::vector<std::string> c(1);
        for (char ch : linea) {
          if (ch == ',') c.emplace_back();
          else c.back().push_back(ch);
        }
        r.push_back(std::move(c));
      }
    }
    return r;
  }
  // The rows once at least `n` are there (or after 5 s): a row is written
  // as its answer goes out, so the client can read the answer first.
  std::vector<std::vector<std::string>> filas(std::size_t n) const {
    auto r = filas();
    for (int i = 0; i < 500 && r.size() < n; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      r = filas();
    }
    // After the time limit this returns whatever was found, and it may also hold more than n rows,
    // so callers check the size before they index.
    return r;
  }
};

// origen is the address the client connects from, and it decides who is asking: the loopback
// address ending in .1 is this PC, while the one ending in .2 stands for another device such as a
// phone.
pruebas::RespuestaHttp pedir(const std::string& origen, int puerto, std::string_view metodo, std::string_view objetivo,
                             const Cabs& cabeceras = {}, std::string cuerpo = "") {
  return pruebas::pedir_desde(origen, puerto, metodo, objetivo, cabeceras, std::move(cuerpo));
}

// que goes into the failure message alone, to tell which request of a table or test lacked the
// headers.
void con_cabeceras_de_seguridad(const pruebas::RespuestaHttp& r, const std::string& que) {
  EXPECT_EQ(r["x-content-type-options"], "nosniff") << que;
  EXPECT_EQ(r["content-security-policy"], "frame-ancestors 'self'") << que;
}

// Besides plain decoding, the cases cover a sequence cut short ("%4", "%"), digits that are not
// hexadecimal, and bytes that are not UTF-8. "%C3%B1" is one valid character, but "%C3" alone
// becomes one U+FFFD and "%FF%FE" becomes two, one per bad byte. A raw ill-formed byte is replaced
// just like an encoded one.
TEST(DecodificarPorCiento, BytesYUtf8) {
  const std::pair<std::string_view, std::string_view> casos[] = {
      {"/api/admin/datos%2Feliminar", "/api/admin/datos/eliminar"},
      {"/%41%62", "/Ab"},
      {"/a%4", "/a%4"},
      {"/a%", "/a%"},
      {"/%zz%4g", "/%zz%4g"},
      {"/%C3%B1", "/\xc3\xb1"},
      {"/%C3", "/\xef\xbf\xbd"},
      {"/%FF%FEx", "/\xef\xbf\xbd\xef\xbf\xbdx"},
      {"/\xc3", "/\xef\xbf\xbd"},
      {"", ""},
  };
  for (const auto& [crudo, decodificado] : casos) EXPECT_EQ(decodificar_por_ciento(crudo), decodificado) << crudo;
}

TEST(AtenderPedido, ElScriptDeFirmaYSuBibliotecaSeSirvenTalCual) {
  Servidor s;
  for (std::string_view nombre : {"firma/firma.js", "vendor/noble-hashes-1.0.0/esm/_sha2.js",
                                  "vendor/noble-hashes-1.0.0/esm/cryptoBrowser.js",
                                  "vendor/noble-hashes-1.0.0/esm/hmac.js", "vendor/noble-hashes-1.0.0/esm/sha256.js",
                                  "vendor/noble-hashes-1.0.0/esm/utils.js"}) {
    auto r = pedir("127.0.0.1", s.principal, "GET", "/static/" + std::string(nombre));
    EXPECT_EQ(r.result_int(), 200) << nombre;
    // Module scripts load only with a JavaScript media type.
    EXPECT_EQ(r["content-type"], "text/javascript; charset=utf-8") << nombre;
    // Compared with the embedded resource byte for byte, so any rendering or newline change on the
    // way out would show here.
    EXPECT_EQ(r.body(), *recursos::buscar("static", nombre)) << nombre;
  }
}

// Sends a table of requests one after another from this PC, then matches the metrics rows to them
// by position. Sending them in sequence is what lets row i be compared with the i-th request that
// leaves a row.
TEST(AtenderPedido, CadenaDeRespuestasYSusFilas) {
  Servidor s;
  struct Caso {
    const char* metodo;
    const char* objetivo;
    unsigned estado;
    std::string tipo;
    std::string cuerpo;  // exact, or a piece of it after "~"
    const char* ruta;    // the metrics label; nullptr: no row
  };
  // The first case shows that the label comes from the decoded path without its query:
  // "/api/sal%75d?x=1" is counted as "/api/salud". An unknown path under /api/ gets a JSON 404 and
  // any other an HTML page; the match is case-sensitive, so "/API/menu" gets the page. An empty
  // label still means a row is expected, unlike nullptr.
  const Caso casos[] = {
      {"GET", "/api/sal%75d?x=1", 200, "application/json", "{\"ok\":true}\n", "/api/salud"},
      {"HEAD", "/api/salud", 200, "application/json", "", "/api/salud"},
      {"POST", "/api/salud", 405, "text/plain; charset=utf-8", "405 Method Not Allowed", "/api/salud"},
      {"GET", "/api/admin/ingredientes/7", 405, "text/html; charset=utf-8", kOtroMetodo, ""},
      {"OPTIONS", "/api/menu", 405, "text/html; charset=utf-8", kOtroMetodo, ""},
      {"PROPFIND", "/api/menu", 405, "text/html; charset=utf-8", kOtroMetodo, ""},
      {"GET", "/api/menu/", 404, "application/json", "{\"error\":\"no encontrado\"}\n", ""},
      {"GET", "/api/sesion/-1/cuenta", 404, "application/json", "{\"error\":\"no encontrado\"}\n", ""},
      {"GET", "/api/menu", 200, "application/json", "[]\n", "/api/menu"},
      {"GET", "/API/menu", 404, "text/html; charset=utf-8", "~Esa página no existe", ""},
      {"GET", "/mozo/", 404, "text/html; charset=utf-8", "~Esa página no existe", ""},
      {"POST", "/cajero", 405, "text/plain; charset=utf-8", "405 Method Not Allowed", "/cajero"},
      {"GET", "/puesta-en-marcha", 200, "text/html; charset=utf-8", "~<title>Ya podés vender — Velmo-lab</title>",
       "/puesta-en-marcha"},
      {"GET", "/asistente/producto/menu", 200, "text/html; charset=utf-8", "~<title>Cargar mi carta — Velmo-lab</title>",
       "/asistente/producto/menu"},
      {"GET", "/static/", 404, "text/html; charset=utf-8", "~Esa página no existe", ""},
      {"GET", "/static/img/../src/tailwind.css", 200, "text/css; charset=utf-8", "~@tailwind utilities;", nullptr},
      {"GET", "/static/no-existe.css", 404, "text/html; charset=utf-8", "~Esa página no existe", nullptr},
      {"GET", "/probar/abc", 404, "text/html; charset=utf-8", "~Este código ya no sirve", "/probar/<nonce>"},
      {"GET", "/probar/abc/def", 404, "text/html; charset=utf-8", "~Esa página no existe", ""},
      {"GET", "/api/admin/qr/estado", 401, "application/json", "{\"error\":\"no autenticado\"}\n",
       "/api/admin/qr/estado"},
      {"GET", "/recuperacion/volver", 405, "text/plain; charset=utf-8", "405 Method Not Allowed",
       "/recuperacion/volver"},
  };
  std::vector<const Caso*> con_fila;
  for (const auto& c : casos) {
    const std::string que = std::string(c.metodo) + " " + c.objetivo;
    auto r = pedir("127.0.0.1", s.principal, c.metodo, c.objetivo);
    EXPECT_EQ(r.result_int(), c.estado) << que;
    EXPECT_EQ(r["content-type"], c.tipo) << que;
    // The "~" is a mark of the table and not part of the text, so it is cut off before the search.
    // Whole pages are too long to compare, and their titles or messages are enough to tell them
    // apart.
    if (c.cuerpo.starts_with("~")) {
      EXPECT_NE(r.body().find(c.cuerpo.substr(1)), std::string::npos) << que;
    } else {
      EXPECT_EQ(r.body(), c.cuerpo) << que;
    }
    con_cabeceras_de_seguridad(r, que);
    // Stores pointers into casos, which stays alive to the end of the test. The requests for
    // static files under a real or missing name are skipped here because they leave no row.
    if (c.ruta) con_fila.push_back(&c);
  }
  auto r = pedir("127.0.0.1", s.principal, "GET", "/static/src/tailwind.css");
  EXPECT_EQ(r["cache-control"], "no-cache");
  // HEAD reports the length of the body that GET would send: {"ok":true} and its newline are 12
  // bytes. This request leaves the one row beyond those of the table.
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "HEAD", "/api/salud")["content-length"], "12");

  // Waits for the table's rows plus the HEAD just above. The stylesheet request adds none, so an
  // extra row here would mean that static files are being measured.
  const auto filas = s.filas(con_fila.size() + 1);
  ASSERT_EQ(filas.size(), con_fila.size() + 1) << "una fila por respuesta, ninguna de los estáticos";
  for (std::size_t i = 0; i < con_fila.size(); ++i) {
    const auto& f = filas[i];
    ASSERT_EQ(f.size(), 10u);
    const std::string_view m = con_fila[i]->metodo;
    // A method outside the known ones is recorded as "otro", so clients cannot fill the metrics
    // with invented names. OPTIONS keeps its own name although it is refused just like PROPFIND.
    EXPECT_EQ(f[1], m == "PROPFIND" ? "otro" : m) << con_fila[i]->objetivo;
    EXPECT_EQ(f[2], con_fila[i]->ruta) << con_fila[i]->objetivo;
    EXPECT_EQ(f[5], std::to_string(con_fila[i]->estado)) << con_fila[i]->objetivo;
    EXPECT_EQ(f[6], filas[0][6]) << "one device, one tag";
  }
  // Column 8 is the write time: it is empty in the first row and filled in from the second.
  EXPECT_EQ(filas[0][8], "");
  EXPECT_NE(filas[1][8], "");
}

// Every API call in recovery mode gets 503 and the recovery JSON, whose
// sentence tells what stopped the server: damaged data as damage (and a
// damaged log alone, with the reopening that mends it), a folder's trouble
// as its screen tells it, anything else as the update the data could not
// take.
TEST(AtenderPedido, ModoRecuperacion) {
  using main::ArchivoDanado;
  using main::ClaseProblema;
  const auto cuerpo = [](const std::string& error) {
    return "{\"error\":\"" + error + "\",\"recuperacion\":\"/recuperacion\"}\n";
  };
  // Shared by the damaged pos.db and kelp.db cases: the sentence does not depend on which of the
  // two is damaged. A damaged acceso.db has its own.
  const std::string danados =
      cuerpo("Los datos de esta PC est\\u00e1n da\\u00f1ados. El POS no atiende hasta resolverlo.");
  // The class of the problem alone does not choose the sentence; the optional fields refine it. A
  // half-finished restore gives the general text by itself, another one with escritura_pendiente,
  // and with tomado one of two, depending on whether the copy had already been written.
  const struct {
    const char* nombre;
    main::ProblemaArranque problema;
    std::string cuerpo;
  } casos[] = {
      {"una base que no es de este programa", {ClaseProblema::Base, "no es una base", std::nullopt}, kRecuperacion},
      {"una base de otra versión", {ClaseProblema::Base, "versión 116", 116}, kRecuperacion},
      {"la carpeta de los datos", {ClaseProblema::Casa, "sin permiso", std::nullopt},
       cuerpo("No se pudo preparar la carpeta de los datos de esta PC, y no se toc\\u00f3 nada. El POS no atiende "
              "hasta resolverlo.")},
      {"una carpeta o un archivo que no dejan escribir",
       {.clase = ClaseProblema::Casa, .texto = "sin escritura", .version = std::nullopt,
        .traba = main::TrabaDeCasa::Escritura},
       cuerpo("La computadora no deja que Velmora escriba en sus datos: dej\\u00e1 que escriba en ellos y volv\\u00e9 "
              "a abrir Velmora; el POS no atiende hasta entonces.")},
      {"algo que no se pudo guardar aparte",
       {.clase = ClaseProblema::Casa, .texto = "sin lugar", .version = std::nullopt,
        .traba = main::TrabaDeCasa::Aparte},
       cuerpo("El POS no pudo guardar aparte un archivo antes de abrir los datos, porque la computadora no dej\\u00f3 "
              "escribir (falta lugar en el disco, o una carpeta no lo permite). Liber\\u00e1 espacio y volv\\u00e9 a "
              "abrir Velmora; el POS no atiende hasta entonces.")},
      {"una restauración sin terminar", {ClaseProblema::Restauracion, "a medias", std::nullopt}, kRecuperacion},
      {"pos.db dañado", {ClaseProblema::Base, "dañada", std::nullopt, ArchivoDanado::Pos}, danados},
      {"kelp.db dañado", {ClaseProblema::Base, "dañada", std::nullopt, ArchivoDanado::Kelp}, danados},
      {"sólo su registro de escritura",
       {.clase = ClaseProblema::Base, .texto = "dañada", .version = std::nullopt, .danado = ArchivoDanado::Pos,
        .registro = main::RegistroDanado{"pos.db", {}}, .solo_del_registro = true},
       cuerpo("Los datos de esta PC est\\u00e1n da\\u00f1ados: hay que cerrar Velmora y volver a abrirlo. El POS "
              "no atiende hasta entonces.")},
      {"un archivo que otro programa tiene",
       {.clase = ClaseProblema::Base, .texto = "no se pudo leer", .version = std::nullopt,
        .tomado = respaldo::ArchivoTomado{"kelp.db", "database is locked"}},
       cuerpo("El POS no pudo leer sus datos: puede que otro programa los tenga abiertos. Cerralo y volv\\u00e9 a "
              "abrir Velmora; el POS no atiende hasta entonces.")},
      {"acceso.db dañado",
       {ClaseProblema::Base, "dañado", std::nullopt, ArchivoDanado::Acceso, main::RegistroDanado{"acceso.db", {}}},
       cuerpo("Se da\\u00f1\\u00f3 el archivo de los aparatos y del acceso de esta PC: hay que cerrar Velmora y volver "
              "a abrirlo. El POS no atiende hasta entonces.")},
      {"una restauración que una escritura dejó a medias",
       {.clase = ClaseProblema::Restauracion, .texto = "a medias", .version = std::nullopt,
        .escritura_pendiente = "[WinError 112] No hay espacio suficiente en el disco: 'pos.db'"},
       cuerpo("Qued\\u00f3 a medias una restauraci\\u00f3n de los datos porque la computadora no dej\\u00f3 escribir "
              "(falta lugar en el disco, o una carpeta no lo permite). Liber\\u00e1 espacio y volv\\u00e9 a abrir "
              "Velmora; el POS no atiende hasta entonces.")},
      {"una restauración que otro programa dejó a medias",
       {.clase = ClaseProblema::Restauracion, .texto = "a medias", .version = std::nullopt,
        .tomado = respaldo::ArchivoTomado{"pos.db", "database is locked"}},
       cuerpo("Qued\\u00f3 a medias una restauraci\\u00f3n de los datos: puede que otro programa tenga abiertos los "
              "datos y no deje escribirlos. No se toc\\u00f3 nada. Cerralo y volv\\u00e9 a abrir Velmora; el POS no "
              "atiende hasta entonces.")},
      {"una restauración que otro programa dejó a medias, ya escrita",
       {.clase = ClaseProblema::Restauracion, .texto = "a medias", .version = std::nullopt,
        .tomado = respaldo::ArchivoTomado{"pos.db", "database is locked", /*escrito=*/true}},
       cuerpo("Qued\\u00f3 a medias una restauraci\\u00f3n de los datos: la copia ya se escribi\\u00f3, pero puede "
              "que otro programa tenga abiertos los datos y no deje terminarla. Cerralo y volv\\u00e9 a abrir "
              "Velmora; el POS no atiende hasta entonces.")},
  };
  // A new server for each case keeps one problem from leaking into the next. The problem is set
  // while the listener is already running, so the gate must look at the state on every request and
  // not just at startup.
  for (const auto& c : casos) {
    Servidor s;
    s.estado->fijar_problema(c.problema);
    auto r = pedir("127.0.0.1", s.principal, "GET", "/api/salud");
    EXPECT_EQ(r.result_int(), 503) << c.nombre;
    EXPECT_EQ(r.body(), c.cuerpo) << c.nombre;
    EXPECT_EQ(pedir("127.0.0.1", s.principal, "GET", "/api/menu").body(), c.cuerpo) << c.nombre;
    // This route does not exist, yet the answer is the 503 and not a 404: the recovery gate acts
    // before the route is looked up.
    EXPECT_EQ(pedir("127.0.0.1", s.principal, "POST", "/api/nada").body(), c.cuerpo) << c.nombre;
    // Pages are redirected to the recovery screen where API calls get the JSON.
    EXPECT_EQ(pedir("127.0.0.1", s.principal, "GET", "/mozo")["location"], "/recuperacion") << c.nombre;
  }

  Servidor s;
  s.estado->fijar_problema(main::ProblemaArranque{main::ClaseProblema::Base, "no es una base", std::nullopt});
  auto r = pedir("127.0.0.1", s.principal, "GET", "/mozo");
  EXPECT_EQ(r.result_int(), 302);
  EXPECT_EQ(r["location"], "/recuperacion");
  con_cabeceras_de_seguridad(r, "GET /mozo");
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "GET", "/nada")["location"], "/recuperacion");
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "GET", "/static/src/tailwind.css").result_int(), 200);
  // The recovery screen and its actions pass the gate (their own code is not here yet).
  EXPECT_NE(pedir("127.0.0.1", s.principal, "GET", "/recuperacion").result_int(), 302);
  // The exact status is left open; what counts is that these paths are not redirected. A redirect
  // from the recovery screen to itself would leave the browser in a loop.
  EXPECT_NE(pedir("127.0.0.1", s.principal, "POST", "/recuperacion/volver").result_int(), 302);
}

// Starts both doors and asks for the same routes from this PC and from another device. The status
// tells how far a request got: 404 means it was hidden, 401 that it passed the hiding and reached
// the session check.
TEST(AtenderPedido, PuertaPrincipalConPuertaDelPersonal) {
  Servidor s(true);
  ASSERT_NE(s.personal, 0);
  // Another device on the main door reaches only the public routes.
  auto r = pedir("127.0.0.2", s.principal, "GET", "/api/admin/qr/estado");
  EXPECT_EQ(r.result_int(), 404);
  // The same body as for an API route that does not exist, so the answer does not reveal that
  // there is a staff route here.
  EXPECT_EQ(r.body(), "{\"error\":\"no encontrado\"}\n");
  con_cabeceras_de_seguridad(r, "oculto");
  EXPECT_NE(pedir("127.0.0.2", s.principal, "GET", "/admin").body().find("Esa página no existe"), std::string::npos);
  EXPECT_EQ(pedir("127.0.0.2", s.principal, "GET", "/api/salud").result_int(), 200);
  EXPECT_EQ(pedir("127.0.0.2", s.principal, "GET", "/static/src/tailwind.css").result_int(), 200);
  EXPECT_EQ(pedir("127.0.0.2", s.principal, "GET", "/llevar").result_int(), 200);
  // The staff door serves everything; this PC is served on both.
  EXPECT_EQ(pedir("127.0.0.2", s.personal, "GET", "/api/admin/qr/estado").result_int(), 401);
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "GET", "/api/admin/qr/estado").result_int(), 401);
  // The Host header is part of the decision: the same address asking for the same page is served
  // under a local name and hidden under a network one, as the next request shows.
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "GET", "/admin", {{"Host", "localhost:8080"}}).result_int(), 200);
  // Another Host makes it a request like any other device's.
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "GET", "/admin", {{"Host", "192.168.0.10:8080"}}).result_int(), 404);

  // The hidden request was the first one sent, so waiting for a single row is enough. Later
  // requests may already have added theirs, hence the check for at least one.
  const auto filas = s.filas(1);
  ASSERT_GE(filas.size(), 1u);
  EXPECT_EQ(filas[0][2], "") << "a hidden request has no route label";
  EXPECT_EQ(filas[0][5], "404");
}

// The two sizes bracket the small limit: a body of 65536 bytes passes and one of 70000 is refused.
// Which refusal comes back, 401, 403 or 413, shows whether the caller or the body was judged
// first.
TEST(AtenderPedido, LimitesDelCuerpo) {
  Servidor s;
  const std::string grande(70000, 'x');
  // A phone's order on a public route: the body is read under the small limit.
  auto r = pedir("127.0.0.2", s.principal, "POST", "/api/sesion/1/pedido", {}, grande);
  EXPECT_EQ(r.result_int(), 413);
  EXPECT_EQ(r.body(), "413 Request Entity Too Large");
  con_cabeceras_de_seguridad(r, "413");
  // One within the limit reaches the route, which refuses a phone without its token.
  EXPECT_EQ(pedir("127.0.0.2", s.principal, "POST", "/api/sesion/1/pedido", {}, std::string(65536, 'x')).result_int(),
            403);
  // A staff route from a phone that does not sign is refused before its body.
  EXPECT_EQ(pedir("127.0.0.2", s.principal, "POST", "/api/config", {}, grande).result_int(), 401);
  // The same request from this PC without a token is not refused before its body, so the small
  // limit is what stops it: 413 where the phone got 401.
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "POST", "/api/config", {}, grande).result_int(), 413);
  // From this PC with a session token, whatever it says, the body is read and the dispatch decides.
  r = pedir("127.0.0.1", s.principal, "POST", "/api/config", {{"X-Auth-Token", "cualquiera"}}, grande);
  EXPECT_EQ(r.result_int(), 401);
  EXPECT_EQ(r.body(), "{\"error\":\"no autenticado\"}\n");
  // Five requests were sent above, and each leaves one row, the refused ones too. The label is the
  // route's pattern and not the path asked for, so different session ids fall under one label.
  const auto filas = s.filas(5);
  ASSERT_EQ(filas.size(), 5u);
  EXPECT_EQ(filas[0][2], "/api/sesion/<int:id_sesion>/pedido");
  EXPECT_EQ(filas[0][5], "413");
}

using pruebas::TemporalPropio;

// The uploads' temporary files left behind.
std::size_t subidas_que_quedan(const TemporalPropio& tmp) { return tmp.que_quedan("restaurar_subido_"); }

// Writes the request by hand so that a test can declare a length that does not match what it
// sends. Each extra header must end in its own line break, because this adds just the blank line
// that closes the headers.
std::string subida(std::string_view cabeceras_extra, std::string_view cuerpo) {
  return "POST /api/admin/backup/restaurar HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(cabeceras_extra) + "\r\n" +
         std::string(cuerpo);
}

TEST(AtenderPedido, SubidaDeRespaldo) {
  // Created before the server and so destroyed after it: the server's own folder and the uploads
  // all land inside this temporary folder, where leftovers can be counted.
  TemporalPropio tmp;
  Servidor s(false, true);
  // Declared larger than the cap: refused before a byte of the body is read,
  // even from an administrator on this PC.
  std::string todo = pruebas::intercambiar(s.principal, subida("Content-Length: 2147483648\r\n", ""));
  EXPECT_EQ(todo.rfind("HTTP/1.1 413", 0), 0u) << todo;
  EXPECT_NE(todo.find("413 Request Entity Too Large"), std::string::npos);

  // A raw body (not a form) is hashed whole, and the restore says which file is missing.
  todo = pruebas::intercambiar(s.principal, subida("Content-Length: 5\r\nConnection: close\r\n", "hola!"));
  EXPECT_EQ(todo.rfind("HTTP/1.1 400", 0), 0u) << todo;
  EXPECT_NE(todo.find("{\"error\":\"Falta el archivo .db a restaurar\"}"), std::string::npos) << todo;
  EXPECT_EQ(subidas_que_quedan(tmp), 0u) << "the uploaded bytes are never kept";
  EXPECT_EQ(contar_copias_y_subidas().copias, 0);
  EXPECT_EQ(contar_copias_y_subidas().subidas, 0);

  // Without a session token this PC has the small cap, also while the body arrives in chunks.
  asio::io_context io;
  tcp::socket c(io);
  c.open(tcp::v4());
  // Binding the client end fixes the source address, which makes the server see this PC.
  c.bind({asio::ip::make_address("127.0.0.1"), 0});
  c.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(s.principal)});
  pruebas::con_plazo(c);
  const std::string inicio = subida("Transfer-Encoding: chunked\r\n", "");
  asio::write(c, asio::buffer(inicio));
  // 8000 is hexadecimal, so each chunk carries 32768 bytes. Two chunks make 65536, which still
  // fits the small cap, and the third brings the total to 98304 and over it. The closing zero
  // chunk is not sent, so the refusal must come while the body is still open.
  const std::string trozo = "8000\r\n" + std::string(0x8000, 'a') + "\r\n";
  asio::write(c, asio::buffer(trozo));
  // While the body arrives it counts as an upload and as a copy in progress.
  bool vista = false;
  // Looks for up to 2 s, since the server takes the headers and the first chunk in its own time.
  // Both counts come from one call, so they must be seen at 1 together.
  for (int i = 0; i < 200 && !vista; ++i) {
    auto cuentas = contar_copias_y_subidas();
    vista = cuentas.subidas == 1 && cuentas.copias == 1;
    if (!vista) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(vista);
  asio::write(c, asio::buffer(trozo));
  asio::write(c, asio::buffer(trozo));
  std::string respuesta(512, '\0');
  // A single read is enough because just the status line is checked. Reading on to the end could
  // fail, as the server may close the connection with part of the body unread.
  const ssize_t n = ::recv(c.native_handle(), respuesta.data(), respuesta.size(), 0);
  ASSERT_GT(n, 0);
  respuesta.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(respuesta.rfind("HTTP/1.1 413", 0), 0u) << respuesta;
  // The client can read the refusal a moment before the request ends and drops its guard, so the
  // count is given time to return to zero.
  for (int i = 0; i < 200 && contar_copias_y_subidas().copias != 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(contar_copias_y_subidas().copias, 0);
  EXPECT_EQ(contar_copias_y_subidas().subidas, 0);
  EXPECT_EQ(subidas_que_quedan(tmp), 0u);
}

// A form of the restore page holding the file `bytes`, split by the
// boundary "LimiteDeVelmora".
std::string formulario_de_restauracion(std::string_view bytes) {
  // The line break before the closing boundary belongs to the boundary and not to the file, so the
  // bytes arrive unchanged. The boundary must match the one named in the Content-Type header of
  // the callers. The file name and type stay the same whatever bytes are sent.
  return "--LimiteDeVelmora\r\nContent-Disposition: form-data; name=\"archivo\"; filename=\"copia.tar\"\r\n"
         "Content-Type: application/x-tar\r\n\r\n" +
         std::string(bytes) + "\r\n--LimiteDeVelmora--\r\n";
}

// Restores the same package twice: first to the end, then with a failure placed after the commit,
// to check that the second leaves the server in recovery and that neither leaves temporary files.
TEST(AtenderPedido, SubidaDeRespaldoQueSeRestaura) {
  TemporalPropio tmp;
  Servidor s(false, true);
  // A copy of this installation's own data, with one mark more.
  const fs::path copia = s.t / "copia" / "pos.db";
  fs::create_directories(copia.parent_path());
  fs::copy_file(s.estado->ruta_base, copia);
  // The extra table makes the copy differ from the data in use while keeping its schema version.
  pruebas::ejecutar_en_base(copia, "CREATE TABLE de_la_copia (x); INSERT INTO de_la_copia VALUES ('si');");
  ASSERT_TRUE(acceso::paquete::armar_paquete(copia, s.t / "copia.tar"));
  const std::string cuerpo = formulario_de_restauracion(pruebas::leer_archivo(s.t / "copia.tar"));
  const auto enviar = [&] {
    return pruebas::intercambiar(
        // From this PC with a session token: the large cap.
        s.principal, subida("X-Auth-Token: x\r\nContent-Type: multipart/form-data; boundary=LimiteDeVelmora\r\n"
                            "Content-Length: " +
                                std::to_string(cuerpo.size()) + "\r\nConnection: close\r\n",
                            cuerpo));
  };

  std::string todo = enviar();
  EXPECT_EQ(todo.rfind("HTTP/1.1 200", 0), 0u) << todo;
  // The copy has the same schema version as the installation, so the restore goes from 115 to 115
  // and the list of applied migrations is empty.
  EXPECT_NE(todo.find("\"integridad\":\"ok\",\"migraciones\":{\"aplicadas\":[],\"desde\":115,\"hasta\":115}"),
            std::string::npos)
      << todo;
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "GET", "/api/menu").result_int(), 200);
  EXPECT_EQ(subidas_que_quedan(tmp), 0u) << "the uploaded file goes after the restore";
  EXPECT_EQ(contar_copias_y_subidas().copias, 0);

  // Stopped after its commit: the server is in recovery from then on.
  {
    plataforma::archivos::ArchivosConFallas fallas;
    // Makes the removal of the pending-restore mark fail with system error 5, whose message then
    // appears in the answer. The mark goes after the commit, so by then the new data is already in
    // place.
    fallas.fallar(plataforma::archivos::Operacion::Borrar,
                  (s.estado->ruta_base.parent_path() / "restaurar-pendiente.json").string(),
                  plataforma::archivos::ErrorSo::de_codigo(5));
    // Swaps the file operations just for this block; the real ones are back when it closes, before
    // the checks and the cleanup that follow.
    plataforma::archivos::UsarArchivos usar(fallas);
    todo = enviar();
  }
  EXPECT_EQ(todo.rfind("HTTP/1.1 500", 0), 0u) << todo;
  EXPECT_NE(todo.find("{\"error\":\"Acceso denegado. (os error 5)\",\"recuperacion\":\"/recuperacion\"}"),
            std::string::npos)
      << todo;
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "GET", "/mozo")["location"], "/recuperacion");
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "GET", "/api/menu").result_int(), 503);
  EXPECT_EQ(subidas_que_quedan(tmp), 0u);
  // The failed restore raised the flag on the process-wide data lock, which outlives this server.
  // Left up, it would put the servers of later tests in recovery too.
  nucleo::CerrojoDeDatos::Escritura(nucleo::cerrojo_de_datos()).datos_fuera_de_uso() = false;
}

// What a request left in the temporary folder, the test server's own folder
// left out.
std::vector<std::string> temporales(const TemporalPropio& tmp, const fs::path& del_servidor) {
  // Collects names and not a count, so that a failed check prints what was left behind.
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(tmp.ruta()))
    if (e.path() != del_servidor) r.push_back(e.path().filename().string());
  return r;
}

TEST(AtenderPedido, CadaSubidaRechazadaSeLlevaSusTemporalesAntesDeContestar) {
  TemporalPropio tmp;
  Servidor s(false, true);
  // The prepared copies sit inside the server's own folder, which temporales leaves out, so they
  // are not mistaken for leftovers of a request.
  const fs::path copias = s.t / "copias";
  fs::create_directories(copias);
  const fs::path buena = copias / "buena.db";
  fs::copy_file(s.estado->ruta_base, buena);
  // Makes a copy that differs from the good one by one SQL change and returns its bytes, ready to
  // be put in a form.
  const auto variante = [&](const char* nombre, const std::string& sql) {
    fs::copy_file(buena, copias / nombre);
    pruebas::ejecutar_en_base(copias / nombre, sql);
    return pruebas::leer_archivo(copias / nombre);
  };
  ASSERT_TRUE(acceso::paquete::armar_paquete(buena, copias / "paquete.tar"));
  const std::string paquete = pruebas::leer_archivo(copias / "paquete.tar");
  fs::copy_file(buena, copias / "danada.db");
  pruebas::danar_base(copias / "danada.db", pruebas::Dano::UnaPagina);
  pruebas::ejecutar_en_base(copias / "otro.db", "CREATE TABLE notas (x); INSERT INTO notas VALUES ('hola');");
  // The contents with 400 are refused for what they are. The versions 114 and 116 lie one step to
  // each side of the accepted 115. The last case sends a valid package and fails with 500 because
  // of an earlier restore still pending.
  const struct {
    const char* que;
    std::string bytes;
    int estado;
  } casos[] = {
      {"vacío", "", 400},
      {"texto", "cuentas de la semana\n", 400},
      {"SQLite de otro programa", pruebas::leer_archivo(copias / "otro.db"), 400},
      {"versión 114", variante("v114.db", "DELETE FROM schema_version WHERE version = 115;"), 400},
      {"versión 116", variante("v116.db", "INSERT INTO schema_version (version, descripcion) VALUES (116, 'x')"),
       400},
      {"paquete cortado", paquete.substr(0, paquete.size() / 2), 400},
      {"base dañada", pruebas::leer_archivo(copias / "danada.db"), 400},
      {"con un restaurar pendiente", paquete, 500},
  };
  const fs::path marca = s.estado->ruta_base.parent_path() / "restaurar-pendiente.json";
  // Many times over: a folder removed a moment after the answer would be
  // seen in one of them.
  for (int vuelta = 0; vuelta < 5; ++vuelta)
    for (const auto& c : casos) {
      // The mark has to be written again in each round because the end of the loop removes it. For
      // the other cases that removal finds no file, which is not an error.
      if (c.estado == 500) pruebas::escribir_archivo(marca, "{}");
      const std::string cuerpo = formulario_de_restauracion(c.bytes);
      const std::string todo = pruebas::intercambiar(
          s.principal, subida("X-Auth-Token: x\r\nContent-Type: multipart/form-data; boundary=LimiteDeVelmora\r\n"
                              "Content-Length: " + std::to_string(cuerpo.size()) + "\r\nConnection: close\r\n",
                              cuerpo));
      EXPECT_EQ(todo.rfind("HTTP/1.1 " + std::to_string(c.estado), 0), 0u) << c.que << ": " << todo;
      // Checked straight after the answer and without polling, unlike the upload counts elsewhere:
      // the cleanup has to be over before the server replies.
      EXPECT_EQ(temporales(tmp, s.t.ruta()), std::vector<std::string>{}) << c.que << ", vuelta " << vuelta;
      fs::remove(marca);
    }
  // None of the 40 refused uploads (8 cases in 5 rounds) may have got as far as creating the
  // backups folder beside the database.
  EXPECT_FALSE(fs::exists(s.estado->ruta_base.parent_path() / "backups"));
}

TEST(AtenderPedido, SubidaSinSesionEsNoAutenticado) {
  TemporalPropio tmp;
  // Built without sin_auth, unlike the other upload tests, so the missing session is what refuses
  // the request once its three bytes are in.
  Servidor s;
  const std::string todo =
      pruebas::intercambiar(s.principal, subida("Content-Length: 3\r\nConnection: close\r\n", "abc"));
  EXPECT_EQ(todo.rfind("HTTP/1.1 401", 0), 0u) << todo;
  EXPECT_NE(todo.find("{\"error\":\"no autenticado\"}"), std::string::npos);
  EXPECT_EQ(subidas_que_quedan(tmp), 0u);
}

TEST(AtenderPedido, DescargaDeMetricas) {
  TemporalPropio tmp;
  Servidor s(false, true);
  const std::string ruta = "/api/admin/metricas-respuesta/descargar";
  // Nothing measured yet; the answer itself is the first row.
  auto nada = pedir("127.0.0.1", s.principal, "GET", ruta);
  EXPECT_EQ(nada.result_int(), 404);
  EXPECT_EQ(nada.body(), "{\"error\":\"Todav\\u00eda no hay mediciones.\"}\n");

  auto r = pedir("127.0.0.1", s.principal, "GET", ruta);
  ASSERT_EQ(r.result_int(), 200) << r.body();
  EXPECT_EQ(r["content-type"], "application/zip");
  EXPECT_EQ(r["content-disposition"], "attachment; filename=metricas-respuesta.zip");
  EXPECT_EQ(r["cache-control"], "no-cache");
  EXPECT_EQ(r["content-length"], std::to_string(r.body().size()));
  con_cabeceras_de_seguridad(r, ruta);
  const std::string& zip = r.body();
  ASSERT_GT(zip.size(), 30u);
  EXPECT_EQ(zip.substr(0, 4), std::string("PK\x03\x04"));
  // In a zip the first entry starts with a header of 30 fixed bytes followed by its name, so these
  // 9 characters show that LEEME.txt comes first.
  EXPECT_EQ(zip.substr(30, 9), "LEEME.txt");
  EXPECT_NE(zip.find("respuesta-"), std::string::npos);
  // The temporary folder goes once the last byte is out.
  EXPECT_EQ(tmp.que_quedan("velmo-metricas-", 3s), 0u);

  // While something else holds the meter past 5 s, the download gives up.
  s.estado->registro_metricas->candado.lock();
  asio::io_context io;
  auto conexion = pruebas::conectar(io, s.principal);
  // The client's limit is set above the 5 s the download waits for the meter; with a shorter one
  // the client would give up before the 500 arrives.
  pruebas::con_plazo(conexion, 15);
  boost::beast::flat_buffer buffer;
  auto ocupado = pruebas::pedir_en(conexion, buffer, "GET", ruta);
  s.estado->registro_metricas->candado.unlock();
  EXPECT_EQ(ocupado.result_int(), 500);
  EXPECT_EQ(ocupado.body(), "{\"error\":\"No se pudieron descargar las mediciones.\"}\n");
  EXPECT_EQ(tmp.que_quedan("velmo-metricas-"), 0u);
}

// Sends the whole request and closes at once, before any answer.
void pedir_y_cerrar(int puerto, const std::string& pedido, bool con_reset) {
  asio::io_context io;
  auto c = pruebas::conectar(io, puerto);
  asio::write(c, asio::buffer(pedido));
  if (con_reset) {
    // Lingering turned on with a time of zero makes close drop the connection with a reset.
    // Without it the close is orderly, so the two calls give the server two different ways of
    // losing its client.
    const linger sin_espera{1, 0};
    ::setsockopt(c.native_handle(), SOL_SOCKET, SO_LINGER, &sin_espera, sizeof sin_espera);
  }
  c.close();
}

TEST(AtenderPedido, UnaRespuestaQueNadieEsperaNoDejaFila) {
  TemporalPropio tmp;
  Servidor s(false, true);
  // tomado tells the test that the lock is held, and soltar tells the thread to let it go. Without
  // the first, a request could be answered before the lock was taken.
  std::promise<void> tomado, soltar;
  std::thread restauracion([&] {
    nucleo::CerrojoDeDatos::Escritura e(nucleo::cerrojo_de_datos());
    tomado.set_value();
    soltar.get_future().wait();
  });
  tomado.get_future().wait();
  // Two clients that leave while their request waits for the data, and an
  // upload cut halfway through its body.
  pedir_y_cerrar(s.principal, "GET /api/menu HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", false);
  pedir_y_cerrar(s.principal, "GET /mozo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true);
  // Declares 100000 bytes and sends 70000. The token gives it the large cap, so it is not refused
  // for its size and is still waiting for the rest when the client leaves.
  pedir_y_cerrar(s.principal, subida("X-Auth-Token: x\r\nContent-Length: 100000\r\n", std::string(70000, 'x')),
                 false);
  // The abandoned upload must let go of its copy while the data lock is still held: its end cannot
  // depend on the restore being over.
  for (int i = 0; i < 200 && contar_copias_y_subidas().copias != 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(contar_copias_y_subidas().copias, 0);
  soltar.set_value();
  restauracion.join();
  // One that stays for its answer leaves its row (and the others none, even
  // once their answers were made).
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "GET", "/api/salud").result_int(), 200);
  // Gives late rows time to appear. Waiting for one row would return as soon as the good one was
  // there and could miss a row from the clients that left.
  std::this_thread::sleep_for(200ms);
  const auto filas = s.filas();
  ASSERT_EQ(filas.size(), 1u);
  EXPECT_EQ(filas[0][2], "/api/salud");
}

TEST(AtenderPedido, LaFotoDemasiadoGrandeSeRechazaAntesDeSuCuerpo) {
  Servidor s;
  // A large-class request (this PC with a token, valid or not): the
  // declared length is enough, and no byte of the body is waited for.
  for (const auto& [ruta, refusal] :
       {std::pair{"/api/admin/productos/1/foto", "La imagen pesa m\\u00e1s de 3072 KB"},
        std::pair{"/api/admin/productos/1/foto/mini", "La miniatura pesa m\\u00e1s de 512 KB"}}) {
    // The declared 4000000 bytes exceed both limits, 3145728 for the photo and 524288 for the
    // miniature, and no body is sent. A server that waited for the body would not answer here.
    const std::string todo = pruebas::intercambiar(
        s.principal, "POST " + std::string(ruta) +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Auth-Token: x\r\nContent-Length: 4000000\r\n\r\n");
    EXPECT_EQ(todo.rfind("HTTP/1.1 400", 0), 0u) << todo;
    // Starting the comparison at the blank line that ends the headers makes it cover the whole
    // body and not just its tail.
    EXPECT_TRUE(todo.ends_with("\r\n\r\n{\"error\":\"" + std::string(refusal) + "\"}\n")) << todo;
  }
  // Within the limit the body is read and the route's checks follow.
  auto r = pedir("127.0.0.1", s.principal, "POST", "/api/admin/productos/1/foto", {{"X-Auth-Token", "x"}},
                 std::string(100000, 'x'));
  // The token is not a valid one, so 401 shows that the size was accepted and that the session
  // check came after the body.
  EXPECT_EQ(r.result_int(), 401);
}

TEST(AtenderPedido, LosCuerposGrandesEsperanSuLugar) {
  Servidor s;
  // Two large bodies of this PC, in the middle of arriving, hold the
  // process's places.
  asio::io_context io;
  // Declares 200000 bytes, of which the first half is sent now. That is above the small limit, so
  // each of these requests takes a place and keeps it until the second half arrives or the socket
  // closes.
  const std::string cabeza = "POST /api/config HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Auth-Token: x\r\n"
                             "Content-Type: application/json\r\nContent-Length: 200000\r\n\r\n";
  const std::string mitad(100000, ' ');
  std::vector<tcp::socket> lentos;
  for (int i = 0; i < 2; ++i) {
    lentos.push_back(pruebas::conectar(io, s.principal));
    asio::write(lentos.back(), asio::buffer(cabeza + mitad));
  }
  // The places are counted for the whole process, so this also relies on earlier tests having
  // given theirs back. The third request must not start before both are taken, or it could get one
  // itself.
  for (int i = 0; i < 200 && cupos_de_cuerpo().ocupados() != 2; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(cupos_de_cuerpo().ocupados(), 2u);
  // A third waits without its body being read; small bodies pass meanwhile.
  auto tercero = std::async(std::launch::async, [&] {
    // Runs in its own thread because pedir blocks until the answer, which is not due until a place
    // is free.
    return pedir("127.0.0.1", s.principal, "POST", "/api/config",
                 {{"X-Auth-Token", "x"}, {"Content-Type", "application/json"}}, std::string(200000, ' '));
  });
  EXPECT_EQ(tercero.wait_for(300ms), std::future_status::timeout);
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "POST", "/api/config", {{"X-Auth-Token", "x"}}, "{}").result_int(), 401);
  // Once one of them is in and answered, the third gets its place.
  asio::write(lentos.front(), asio::buffer(mitad));
  boost::beast::flat_buffer buffer;
  pruebas::RespuestaHttp primero;
  boost::beast::http::read(lentos.front(), buffer, primero);
  EXPECT_EQ(primero.result_int(), 401);
  EXPECT_EQ(tercero.get().result_int(), 401);
  // The second upload is still halfway, so closing its socket is what ends it. The wait below
  // checks that a lost client gives its place back, and leaves the count at zero for the tests
  // that follow.
  lentos.clear();
  for (int i = 0; i < 200 && cupos_de_cuerpo().ocupados() != 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(cupos_de_cuerpo().ocupados(), 0u);
}

TEST(AtenderPedido, CerrojoDeDatosDuranteUnaRestauracion) {
  Servidor s;
  std::promise<void> tomado, soltar;
  std::thread restauracion([&] {
    nucleo::CerrojoDeDatos::Escritura e(nucleo::cerrojo_de_datos());
    // Set before tomado is fulfilled and while the write lock is held, so a request that has to
    // wait for the lock will find the flag up when it gets it.
    e.datos_fuera_de_uso() = true;  // the restore failed half way
    tomado.set_value();
    soltar.get_future().wait();
  });
  tomado.get_future().wait();
  // The backup state and the health probe do not wait for the restore.
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "GET", "/api/backup/estado").result_int(), 401);
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "GET", "/api/salud").result_int(), 200);
  // The two requests run in their own threads, because they cannot be answered until this one
  // releases the lock.
  auto menu = std::async(std::launch::async, [&] { return pedir("127.0.0.1", s.principal, "GET", "/api/menu"); });
  auto mozo = std::async(std::launch::async, [&] { return pedir("127.0.0.1", s.principal, "GET", "/mozo"); });
  EXPECT_EQ(menu.wait_for(300ms), std::future_status::timeout) << "everything else waits for the restore";
  soltar.set_value();
  restauracion.join();
  // The state of this server has no problem set, so the recovery answers come from the flag alone,
  // read once the lock was obtained and not when the requests arrived.
  EXPECT_EQ(menu.get().body(), kRecuperacion);
  EXPECT_EQ(mozo.get()["location"], "/recuperacion");
  // Lowering the flag brings the same server back without a restart, as the next request shows,
  // and keeps later tests in this process out of recovery.
  nucleo::CerrojoDeDatos::Escritura(nucleo::cerrojo_de_datos()).datos_fuera_de_uso() = false;
  EXPECT_EQ(pedir("127.0.0.1", s.principal, "GET", "/api/menu").result_int(), 200);
}

}  // namespace
}  // namespace servidor::app
