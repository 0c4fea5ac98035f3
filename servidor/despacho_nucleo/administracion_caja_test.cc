// The cash desk's printing, data and backup, accounts and expenses and
// report routes reached through the server: refusals answered before any
// work, the shapes the screens read, the streamed backup download and the
// count of copies in progress it keeps raised while the transfer lasts.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <regex>
#include <thread>
#include <tuple>

#include "caja/cola/trabajadores.h"
#include "caja/reloj.h"
#include "pruebas/impresora_falsa.h"
#include "servidor/acceso_http/apoyo_pruebas.h"
#include "transversal/impresora_envio/cola_windows.h"

namespace servidor::despacho_nucleo {
namespace {

using acceso_http::pruebas_acceso::Local;
using Par = std::pair<int, std::string>;
using namespace std::chrono_literals;

constexpr const char* kPc = "127.0.0.1";

// A server with its first administrator already created. The order of the members matters: admin
// is initialized by a call on l, so l has to be declared before it.
struct Oficina {
  Local l;
  std::string admin = l.primer_admin();

  // Sends a request with the given token and returns status and body as a pair, which lets a test
  // compare both with one EXPECT_EQ.
  Par como(const std::string& token, std::string_view metodo, std::string_view ruta, std::string cuerpo = "") {
    return l.como(token, metodo, ruta, std::move(cuerpo));
  }
  // The same request made with the administrator's token.
  Par pedir(std::string_view metodo, std::string_view ruta, std::string cuerpo = "") {
    return como(admin, metodo, ruta, std::move(cuerpo));
  }
  // A download's count comes down when the server's last write completes,
  // which may be a moment after the client has read the last byte.
  std::string estado_sin_descargas() {
    std::string estado;
    // Up to 100 tries 50 ms apart, about five seconds of waiting. When the time runs out the last
    // body is returned with "en_curso" still in it, so the caller has to check for that itself.
    for (int i = 0; i < 100; ++i) {
      estado = pedir("GET", "/api/backup/estado").second;
      if (estado.find("en_curso") == std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return estado;
  }
};

Par error(std::string m) { return {400, "{\"error\":\"" + m + "\"}"}; }

std::filesystem::path carpeta_de_backups(const Local& l) { return l.t / "data" / "backups"; }
std::size_t archivos_en(const std::filesystem::path& carpeta) {
  // directory_iterator throws on a folder that does not exist, and a missing backup folder has to
  // count as zero files here.
  if (!std::filesystem::exists(carpeta)) return 0;
  return std::distance(std::filesystem::directory_iterator(carpeta), std::filesystem::directory_iterator());
}

// The spooler as the test wants it: unavailable, failing to list, or two queues.
class SpoolerDoble : public transversal::impresora_envio::ColaWindows {
 public:
  // Public and changeable, so a test can switch the behaviour after the double has been installed,
  // without building another one.
  enum class Modo { SinServidor, FallaLaLista, DosColas } modo = Modo::DosColas;
  transversal::impresora_envio::Disponibilidad disponible() override {
    if (modo == Modo::SinServidor) return {false, "no hay un servidor de impresión CUPS en /tmp/nadie"};
    // The default value stands for an available spooler: the test below expects "disponible":true
    // and a null reason from it.
    return {};
  }
  puro::Resultado<std::vector<std::string>, std::string> listar_impresoras() override {
    // Here disponible() still answers that all is well, so the failure shows up only when the list
    // is asked for.
    if (modo == Modo::FallaLaLista) return puro::falla(std::string("acceso denegado"));
    return std::vector<std::string>{"POS-80", "Barra"};
  }
  puro::Resultado<transversal::impresora_envio::EstadoDeCola, std::string> estado_impresora(const std::string&) override {
    return transversal::impresora_envio::EstadoDeCola{};
  }
  puro::Resultado<uint32_t, transversal::impresora_envio::ErrorColaWindows> imprimir_raw(const std::string&,
                                                                                          std::string_view,
                                                                                          const std::string&) override {
    // The double never prints: each attempt fails at the "abrir" step.
    return puro::falla(transversal::impresora_envio::ErrorColaWindows{"abrir", "no"});
  }
  std::optional<uint32_t> estado_trabajo(const std::string&, uint32_t) override { return std::nullopt; }
};

class Impresion : public ::testing::Test {
 protected:
  // The body of a destructor runs before the members are destroyed, so the print workers are
  // waited for while the server and the fake printer are still alive. Without the wait a job still
  // under way could outlive both. A wait that does not end within 40 seconds fails the test.
  ~Impresion() override { EXPECT_TRUE(caja::cola::esperar_trabajadores(40s)); }
  Oficina o;
  pruebas::ImpresoraFalsa impresora;
};

TEST_F(Impresion, PruebaDeImpresoraAvisosYReimpresion) {
  // Bodies with the message each one must get. The refused value is echoed, in quotes when it was
  // text and as None when the key is missing. The twenty-digit number does not fit in 64 bits and
  // is refused for its range, while 99 is a good number that matches no station.
  const std::pair<std::string, std::string> malos[] = {
      {R"({"destino":"3"})", "La estaci\\u00f3n tiene que ser un n\\u00famero entero (recibido '3')"},
      {R"({})", "La estaci\\u00f3n tiene que ser un n\\u00famero entero (recibido None)"},
      {R"({"destino":"CAJA"})", "La estaci\\u00f3n tiene que ser un n\\u00famero entero (recibido 'CAJA')"},
      {R"({"destino":99999999999999999999})",
       "La estaci\\u00f3n est\\u00e1 fuera de rango (recibido 99999999999999999999)"},
      {R"({"destino":99})", "Esa estaci\\u00f3n no existe"},
  };
  for (const auto& [cuerpo, mensaje] : malos)
    EXPECT_EQ(o.pedir("POST", "/api/admin/impresora/prueba", cuerpo), error(mensaje)) << cuerpo;
  // The refusals came before any job was recorded.
  EXPECT_EQ(o.l.uno("SELECT count(*) FROM trabajos_impresion"), "0");

  // The cash desk's printer: nothing to set, then the fake printer.
  EXPECT_EQ(o.pedir("PUT", "/api/admin/impresora-caja", "{}"), error("Nada para configurar"));
  auto r = o.pedir("PUT", "/api/admin/impresora-caja",
                   R"({"ip":")" + impresora.ip() + R"(","puerto":)" + std::to_string(impresora.puerto()) + "}");
  ASSERT_EQ(r.first, 200) << r.second;
  const Par leida = o.pedir("GET", "/api/admin/impresora-caja");
  // Reading the settings back gives the very same status and body that the change answered with.
  EXPECT_EQ(leida, r);
  EXPECT_NE(leida.second.find("\"nombre_impresora\":null,"), std::string::npos) << leida.second;
  for (const char* clave : {"\"ip\":", "\"puerto\":", "\"tipo\":", "\"nombre_windows\":", "\"ancho_mm\":",
                            "\"sin_tildes\":", "\"mac\":"})
    EXPECT_NE(leida.second.find(clave), std::string::npos) << clave;

  r = o.pedir("POST", "/api/admin/impresora/prueba", R"({"destino":"caja"})");
  ASSERT_EQ(r.first, 200) << r.second;
  // The table was empty until now, so the highest id is that of the job just created.
  const std::string prueba = o.l.uno("SELECT max(id) FROM trabajos_impresion");
  // The answer already says "impresa": this route reports the outcome of the print, unlike the
  // reprint further down, which answers with the job still pending.
  EXPECT_EQ(r.second, "{\"estado\":\"impresa\",\"id_trabajo\":" + prueba +
                          R"(,"mensaje":"Imprimi\u00f3.","motivo":"Imprimi\u00f3"})");

  // A failed kitchen ticket of today: the cashier sees it without the
  // address, the administrator with it.
  o.l.ejecutar("INSERT INTO estaciones (id, nombre_interno) VALUES (3, 'Parrilla')");
  // SQLite's 'now' is UTC. Three hours are taken off to get the local day: in a run at 01:00 UTC
  // the plain date would be one day ahead, and the ticket would not be dated today.
  o.l.ejecutar("INSERT INTO trabajos_impresion (id, tipo, destino, id_estacion, fecha_local, numero, datos, dispositivo, "
               "estado, motivo) VALUES (20, 'comanda', 'estacion:3', 3, date('now', '-3 hours'), 12, '{\"mesa\": \"4\", "
               "\"lineas\": []}', 'red:10.0.0.1:9100', 'fallo', 'No responde la impresora en 10.0.0.1')");
  o.l.usuario("Caro", {"cajero"});
  const std::string caja = o.l.entrar("Caro");
  auto avisos = o.como(caja, "GET", "/api/impresion/avisos");
  ASSERT_EQ(avisos.first, 200) << avisos.second;
  EXPECT_NE(avisos.second.find("\"id\":20,"), std::string::npos) << avisos.second;
  // The closing quote right after "impresora" is what proves that the address was cut from the
  // cashier's text.
  EXPECT_NE(avisos.second.find("\"motivo\":\"No responde la impresora\""), std::string::npos) << avisos.second;
  EXPECT_NE(o.pedir("GET", "/api/impresion/avisos").second.find("en 10.0.0.1"), std::string::npos);
  EXPECT_EQ(o.pedir("GET", "/api/admin/impresora-caja").first, 200);
  EXPECT_EQ(o.como(caja, "GET", "/api/admin/impresora-caja").first, 403);

  // The cashier may settle a ticket as already printed, and only once: the second call finds no
  // such notice any more.
  EXPECT_EQ(o.como(caja, "POST", "/api/impresion/20/ya-salio"),
            (Par{200, R"({"id_trabajo":20,"resuelto":true})"}));
  EXPECT_EQ(o.como(caja, "POST", "/api/impresion/20/ya-salio"), error("Ese aviso ya no est\\u00e1"));
  EXPECT_EQ(o.como(caja, "POST", "/api/impresion/99999999999999999999/ya-salio"),
            error("El identificador est\\u00e1 fuera de rango"));

  // Another failed ticket, now on a printer that answers: reprinted once.
  o.l.ejecutar("UPDATE estaciones SET ip = '" + impresora.ip() + "', puerto = " +
               std::to_string(impresora.puerto()) + " WHERE id = 3");
  // Station 3 now points to a printer that answers, but ticket 20 was settled above, so there is
  // nothing left to reprint.
  EXPECT_EQ(o.como(caja, "POST", "/api/impresion/20/reimprimir"),
            error("Ese ticket ya se reimprimi\\u00f3 o no hace falta reimprimirlo"));
  // A job in state 'desconocido' with no reason can be reprinted just like a failed one.
  o.l.ejecutar("INSERT INTO trabajos_impresion (id, tipo, destino, id_estacion, fecha_local, numero, datos, dispositivo, "
               "estado, motivo) VALUES (21, 'comanda', 'estacion:3', 3, date('now', '-3 hours'), 13, '{\"mesa\": \"4\", "
               "\"lineas\": []}', 'red:10.0.0.1:9100', 'desconocido', NULL)");
  r = o.como(caja, "POST", "/api/impresion/21/reimprimir");
  // The reprint is a new job with its own id, and the answer ties it to the original through
  // reimpresion_de. It comes back as "pendiente", so the printing may still be going on when the
  // test ends; the fixture's destructor waits for it.
  ASSERT_EQ(r.first, 201) << r.second;
  const std::string copia = o.l.uno("SELECT max(id) FROM trabajos_impresion");
  EXPECT_EQ(r.second, "{\"estado\":\"pendiente\",\"id_trabajo\":" + copia + ",\"reimpresion_de\":21}");
  // Once reprinted, ticket 21 is no longer a notice, and its copy is not one either.
  EXPECT_EQ(o.como(caja, "GET", "/api/impresion/avisos"), (Par{200, "[]"}));
}

TEST(ImpresorasWindows, SiempreLasTresClaves) {
  Oficina o;
  // Held through a shared pointer so that the test can go on changing the mode of the double while
  // it sits in the slot.
  auto doble = std::make_shared<SpoolerDoble>();
  transversal::impresora_envio::EnRanura<transversal::impresora_envio::ColaWindows> ranura(
      transversal::impresora_envio::ranura_de_cola_windows(), doble);
  EXPECT_EQ(o.pedir("GET", "/api/admin/impresoras-windows"),
            (Par{200, R"({"disponible":true,"impresoras":["POS-80","Barra"],"motivo":null})"}));
  // A failure to list is answered with status 200, an empty list and the spooler's reason inside a
  // longer sentence. When the spooler is unavailable, its reason is passed on as it is, apart from
  // the JSON escapes.
  doble->modo = SpoolerDoble::Modo::FallaLaLista;
  EXPECT_EQ(o.pedir("GET", "/api/admin/impresoras-windows"),
            (Par{200, R"x({"disponible":false,"impresoras":[],"motivo":"no se pudo leer la lista de Windows (acceso denegado)"})x"}));
  doble->modo = SpoolerDoble::Modo::SinServidor;
  EXPECT_EQ(o.pedir("GET", "/api/admin/impresoras-windows"),
            (Par{200, R"({"disponible":false,"impresoras":[],"motivo":"no hay un servidor de impresi\u00f3n CUPS en /tmp/nadie"})"}));
}

TEST(DatosYBackups, EstadoDatosYDescarga) {
  Oficina o;
  auto estado = o.pedir("GET", "/api/backup/estado");
  EXPECT_EQ(estado.first, 200);
  // The first 20 characters are exactly this prefix, so it also fixes en_progreso as the first key
  // while no download is running.
  EXPECT_EQ(estado.second.substr(0, 20), R"({"en_progreso":null,)");
  EXPECT_NE(estado.second.find(R"(,"ultima_falla":null,"ultimo":null,"version_schema":115})"), std::string::npos)
      << estado.second;
  // With no download running the key is left out, not sent as false, so looking for its name is
  // enough here and in the later checks.
  EXPECT_EQ(estado.second.find("en_curso"), std::string::npos);

  auto datos = o.pedir("GET", "/api/admin/datos");
  ASSERT_EQ(datos.first, 200) << datos.second;
  // Counts the strings of a JSON array by halving the quotes between its "[" and the next "]". For
  // this to hold the key must be present and the strings must contain no quote and no "]". The sum
  // ends on the bracket itself: the searched text is the key's length plus 4, and 3 are added.
  const auto contar = [](const std::string& texto, const std::string& clave) {
    const auto desde = texto.find("\"" + clave + "\":[") + clave.size() + 3;
    const auto hasta = texto.find(']', desde);
    return std::count(texto.begin() + desde, texto.begin() + hasta, '"') / 2;
  };
  EXPECT_EQ(contar(datos.second, "desaparece"), 7) << datos.second;
  EXPECT_EQ(contar(datos.second, "avisos"), 1) << datos.second;
  // A taxpayer row turns invoicing on, which adds a second notice to the list.
  o.l.ejecutar("INSERT INTO configuracion_contribuyente (id, ruc_emisor, razon_social) VALUES (1, '80000000-1', 'X')");
  datos = o.pedir("GET", "/api/admin/datos");
  EXPECT_EQ(contar(datos.second, "avisos"), 2) << datos.second;
  EXPECT_NE(datos.second.find("\"facturacion_configurada\":true"), std::string::npos);

  // The download: a fresh archive, named in the header without quotes,
  // holding both databases and kept in the backup folder.
  auto r = o.l.pedir(kPc, "GET", "/api/admin/backup/descargar", {{"X-Auth-Token", o.admin}});
  ASSERT_EQ(r.result_int(), 200) << r.body();
  EXPECT_EQ(r[boost::beast::http::field::content_type], "application/x-tar");
  EXPECT_EQ(r[boost::beast::http::field::cache_control], "no-cache");
  const std::string disposicion(r[boost::beast::http::field::content_disposition]);
  // rfind with position 0 can match only at the start, so this is a prefix test. The prefix is 21
  // characters long, hence the substr below.
  ASSERT_EQ(disposicion.rfind("attachment; filename=", 0), 0u) << disposicion;
  const std::string nombre = disposicion.substr(21);
  EXPECT_EQ(nombre.find('"'), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(carpeta_de_backups(o.l) / nombre)) << nombre;
  const std::string cuerpo = r.body();
  std::vector<std::string> miembros;
  // Walks the tar by its 512-byte blocks. A header holds the member's name from its first byte and
  // its size as 11 octal digits at offset 124; the content follows, padded to whole blocks. For
  // 1000 bytes, (1000 + 511) / 512 is 2 blocks, so the step is 512 + 1024 = 1536. An empty member
  // moves on by its header alone. The zero block at the end of the archive stops the loop.
  for (std::size_t i = 0; i + 512 <= cuerpo.size() && cuerpo[i] != '\0';) {
    miembros.push_back(cuerpo.substr(i, cuerpo.find('\0', i) - i));
    const std::size_t largo = std::stoul(cuerpo.substr(i + 124, 11), nullptr, 8);
    i += 512 + (largo + 511) / 512 * 512;
  }
  EXPECT_NE(std::find(miembros.begin(), miembros.end(), "pos.db"), miembros.end()) << ::testing::PrintToString(miembros);
  EXPECT_NE(std::find(miembros.begin(), miembros.end(), "kelp.db"), miembros.end()) << ::testing::PrintToString(miembros);

  // Waits for the count to come down before looking at the state, since the assertion below
  // expects no "en_curso" in it.
  estado.second = o.estado_sin_descargas();
  EXPECT_NE(estado.second.find("\"ultimo\":{\"archivo\":\"" + nombre + "\",\"mtime\":1"), std::string::npos)
      << estado.second;
  EXPECT_EQ(estado.second.find("en_curso"), std::string::npos);
  o.l.usuario("Caro", {"cajero"});
  const std::string caja = o.l.entrar("Caro");
  // A cashier may see the state of the backups but not download one.
  EXPECT_EQ(o.como(caja, "GET", "/api/backup/estado").first, 200);
  EXPECT_EQ(o.como(caja, "GET", "/api/admin/backup/descargar").first, 403);

  // A name outside ASCII reaches the browser whole in filename*, the plain
  // filename= carrying an ASCII stand-in.
  o.l.ejecutar("UPDATE configuracion_local SET nombre_local = 'Copetín Don Ramón'");
  r = o.l.pedir(kPc, "GET", "/api/admin/backup/descargar", {{"X-Auth-Token", o.admin}});
  ASSERT_EQ(r.result_int(), 200) << r.body();
  const std::string con_acentos(r[boost::beast::http::field::content_disposition]);
  std::smatch m;
  // Each accented letter is two bytes in UTF-8 but one underscore in the plain name, and two
  // percent escapes in filename*: "í" gives "_" and "%C3%AD". Spaces become underscores in both.
  // With this name filename= comes in quotes, unlike the plain ASCII case above.
  ASSERT_TRUE(std::regex_match(con_acentos, m,
                               std::regex(R"(attachment; filename="Copet_n_Don_Ram_n_([0-9h_-]+)\.tar"; )"
                                          R"(filename\*=UTF-8''Copet%C3%ADn_Don_Ram%C3%B3n_([0-9h_-]+)\.tar)")))
      << con_acentos;
  // Both forms have to carry the same time part, or they would name two different files.
  EXPECT_EQ(m[1], m[2]);
  EXPECT_TRUE(std::filesystem::exists(carpeta_de_backups(o.l) / ("Copetín_Don_Ramón_" + m[1].str() + ".tar")))
      << con_acentos;
}

TEST(DatosYBackups, UnaDescargaEnCursoSeVeHastaQueTerminaOElClienteCorta) {
  Oficina o;
  // Enough data that the archive cannot sit in the sockets' buffers.
  o.l.ejecutar("CREATE TABLE relleno (b BLOB); INSERT INTO relleno SELECT randomblob(1048576) FROM "
               "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) SELECT i FROM n)");
  boost::asio::io_context io;
  // A bare connection in place of the client helper, because the test needs to stop reading in the
  // middle of the answer.
  auto lento = pruebas::conectar(io, o.l.principal);
  // A small receive buffer makes the server's writes stall soon, so that most of the 40 MiB is
  // still unsent when the state is asked for.
  lento.set_option(boost::asio::socket_base::receive_buffer_size(4096));
  const std::string pedido = "GET /api/admin/backup/descargar HTTP/1.1\r\nHost: localhost\r\nX-Auth-Token: " + o.admin +
                             "\r\n\r\n";
  boost::asio::write(lento, boost::asio::buffer(pedido));
  char poco[2048];
  // Reads 2048 bytes at most and then no more. The download is left hanging, while the next
  // request shows that the server goes on answering others.
  ASSERT_GT(lento.read_some(boost::asio::buffer(poco)), 0u);
  EXPECT_EQ(std::string(poco, 12), "HTTP/1.1 200");
  // The first 16 characters of the body: during a download en_curso is there and comes first.
  EXPECT_EQ(o.pedir("GET", "/api/backup/estado").second.substr(0, 16), R"({"en_curso":true)");
  // The client hangs up midway: the count comes down.
  lento.close();
  bool bajo = false;
  // The server has to notice that the connection is gone before it lowers the count, so the state
  // is polled up to 100 times, 100 ms apart. The loop ends as soon as the key disappears.
  for (int i = 0; i < 100 && !bajo; ++i) {
    bajo = o.pedir("GET", "/api/backup/estado").second.find("en_curso") == std::string::npos;
    if (!bajo) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(bajo);
  // A whole transfer leaves no count behind either.
  auto r = o.l.pedir(kPc, "GET", "/api/admin/backup/descargar", {{"X-Auth-Token", o.admin}});
  EXPECT_EQ(r.result_int(), 200);
  // 40u << 20 is 41943040, the exact size of the 40 random blobs of 1048576 bytes. The tar also
  // holds the rest of the database and its headers, so it must be larger.
  EXPECT_GT(r.body().size(), 40u << 20);
  EXPECT_EQ(o.estado_sin_descargas().find("en_curso"), std::string::npos);
}

TEST(DatosYBackups, UnBackupQueFallaContestaSuMotivo) {
  Oficina o;
  // The backup folder is a file: nothing can be written there.
  o.l.ejecutar("UPDATE configuracion_local SET backup_dir = '" + (o.l.t / "data" / "pos.db").string() + "'");
  auto r = o.pedir("GET", "/api/admin/backup/descargar");
  EXPECT_EQ(r.first, 500);
  EXPECT_EQ(r.second.rfind("{\"error\":\"", 0), 0u) << r.second;
  // An empty message would make the body exactly 12 characters: 10 for the opening {"error":" and
  // 2 for the closing "}. A longer body therefore carries a reason.
  EXPECT_GT(r.second.size(), 12u) << r.second;
  // The usual backup folder is empty too: the copy did not fall back to it when the configured
  // place failed.
  EXPECT_EQ(archivos_en(carpeta_de_backups(o.l)), 0u);
  EXPECT_EQ(o.pedir("GET", "/api/backup/estado").second.find("en_curso"), std::string::npos);
  // The copy's own trouble, not damaged data: the server goes on serving.
  EXPECT_FALSE(o.l.estado->en_recuperacion());
}

TEST(CuentasYGastos, AltasListadosYRechazos) {
  Oficina o;
  EXPECT_EQ(o.pedir("POST", "/api/admin/cuentas", R"({"nombre":"Caja"})"), error("nombre y tipo son obligatorios"));
  // A key sent as null is not a missing key, so this body must not get the same message.
  EXPECT_NE(o.pedir("POST", "/api/admin/cuentas", R"({"nombre":null,"tipo":null})").second,
            error("nombre y tipo son obligatorios").second);
  auto r = o.pedir("POST", "/api/admin/cuentas", R"({"nombre":"Banco Uno","tipo":"banco"})");
  ASSERT_EQ(r.first, 201) << r.second;
  const std::string banco = o.l.uno("SELECT id FROM cuentas_financieras WHERE nombre = 'Banco Uno'");
  EXPECT_EQ(r.second, "{\"id\":" + banco + "}");
  EXPECT_EQ(o.pedir("PUT", "/api/admin/cuentas/" + banco, "{}"), error("Nada para actualizar"));
  auto roto = o.pedir("PUT", "/api/admin/cuentas/" + banco, "{\"id_cuenta\":" + banco + ",\"nombre\":\"x\"}");
  EXPECT_EQ(roto.first, 500);
  EXPECT_EQ(roto.second.find("\"error\""), std::string::npos);
  r = o.pedir("PUT", "/api/admin/cuentas/" + banco, R"({"activo":false})");
  ASSERT_EQ(r.first, 200) << r.second;
  EXPECT_NE(r.second.find("\"activo\":0"), std::string::npos) << r.second;
  // Banco Uno has just been deactivated, so the two totals differ and the filter below has
  // something to leave out.
  const std::string activas = o.l.uno("SELECT count(*) FROM cuentas_financieras WHERE activo = 1");
  const std::string todas = o.l.uno("SELECT count(*) FROM cuentas_financieras");
  // Each account is one flat object, so the opening braces count the rows. The result is text
  // because l.uno gives the totals as text.
  const auto filas = [&](const std::string& consulta) {
    auto l = o.pedir("GET", "/api/admin/cuentas" + consulta).second;
    return std::to_string(std::count(l.begin(), l.end(), '{'));
  };
  EXPECT_EQ(filas(""), activas);
  // The capitalized "True" does not switch the filter off; "true" and "1" do.
  EXPECT_EQ(filas("?incluir_inactivas=True"), activas);
  EXPECT_EQ(filas("?incluir_inactivas=true"), todas);
  EXPECT_EQ(filas("?incluir_inactivas=1"), todas);

  // Text that is not a number and a number too big to hold get different messages. An empty dias
  // is refused here, not replaced by a default.
  const std::pair<std::string, Par> consultas[] = {
      {"?dias=abc", error("invalid literal for int() with base 10: 'abc'")},
      {"?dias=", error("invalid literal for int() with base 10: ''")},
      {"?dias=99999999999999999999", error("El identificador est\\u00e1 fuera de rango")},
      {"?dias=7", {200, "[]"}},
  };
  for (const auto& [consulta, esperado] : consultas)
    EXPECT_EQ(o.pedir("GET", "/api/admin/gastos" + consulta), esperado) << consulta;

  // Categories: the description as str() writes it, cut to 200 characters.
  const std::pair<std::string, std::string> descripciones[] = {
      {"0", ""}, {"12.5", "12.5"}, {"\"" + std::string(250, 'a') + "\"", std::string(200, 'a')}, {"[1]", "[1]"}};
  // Numbers the categories from 1 to 4 so that no name repeats. The checks below rely on it: Cat 1
  // is the duplicate, Cat 2 takes the expenses and Cat 4 must be in the listing.
  int k = 0;
  for (const auto& [dada, guardada] : descripciones) {
    r = o.pedir("POST", "/api/admin/categorias-gastos",
                "{\"nombre\":\"Cat " + std::to_string(++k) + "\",\"tipo\":\"fijo\",\"descripcion\":" + dada + "}");
    ASSERT_EQ(r.first, 201) << r.second;
    EXPECT_EQ(o.l.uno("SELECT descripcion FROM categorias_gastos WHERE nombre = 'Cat " + std::to_string(k) + "'"),
              guardada);
  }
  EXPECT_EQ(o.pedir("POST", "/api/admin/categorias-gastos", R"({"nombre":"Cat 1","tipo":"fijo"})"),
            error("Ya existe una categor\\u00eda de gasto llamada \\u00abCat 1\\u00bb"));
  EXPECT_NE(o.pedir("GET", "/api/admin/categorias-gastos").second.find(R"("nombre":"Cat 4","tipo":"fijo"})"),
            std::string::npos);

  const std::string cat = o.l.uno("SELECT id FROM categorias_gastos WHERE nombre = 'Cat 2'");
  // After the missing category, the other bodies have a good category and account and one wrong
  // value each. Decimals are refused instead of rounded, zero is not an amount, and "si" is not
  // taken for true.
  const std::pair<std::string, std::string> gastos_malos[] = {
      {R"({"monto":1500})", "La categor\\u00eda tiene que ser un n\\u00famero entero (recibido None)"},
      {"{\"id_categoria\":" + cat + ",\"id_cuenta_origen\":" + banco + ",\"monto\":1500.5}",
       "El monto tiene que ser un n\\u00famero entero de guaran\\u00edes (sin decimales)"},
      {"{\"id_categoria\":" + cat + ",\"id_cuenta_origen\":" + banco + ",\"monto\":0}",
       "El monto tiene que ser mayor a cero"},
      {"{\"id_categoria\":" + cat + ",\"id_cuenta_origen\":" + banco + ",\"monto\":1500,\"salio_del_cajon\":\"si\"}",
       "\\u00absalio_del_cajon\\u00bb tiene que ser true o false"},
  };
  for (const auto& [cuerpo, mensaje] : gastos_malos)
    EXPECT_EQ(o.pedir("POST", "/api/admin/gastos", cuerpo), error(mensaje)) << cuerpo;
  EXPECT_EQ(o.l.uno("SELECT count(*) FROM gastos"), "0");
  // A valid expense at last. The source account was deactivated earlier, which does not stop it.
  // The description comes back in the listing under the name "detalle".
  r = o.pedir("POST", "/api/admin/gastos",
              "{\"id_categoria\":" + cat + ",\"id_cuenta_origen\":" + banco + ",\"monto\":1500,\"descripcion\":\"Luz\"}");
  ASSERT_EQ(r.first, 201) << r.second;
  auto lista = o.pedir("GET", "/api/admin/gastos");
  EXPECT_NE(lista.second.find("\"puerta\":\"admin\""), std::string::npos) << lista.second;
  EXPECT_NE(lista.second.find("\"detalle\":\"Luz\""), std::string::npos) << lista.second;

  // The category is checked before the movement: with an empty body the complaint is about the
  // category, and only with a good one does the server say that movement 9 is not a cash expense.
  EXPECT_EQ(o.pedir("PUT", "/api/admin/gastos/caja/9/categoria", "{}"),
            error("La categor\\u00eda tiene que ser un n\\u00famero entero (recibido None)"));
  EXPECT_EQ(o.pedir("PUT", "/api/admin/gastos/caja/9/categoria", "{\"id_categoria\":" + cat + "}"),
            error("Ese movimiento no es un gasto desde caja"));
}

TEST(Informes, ResumenYVentasPorDia) {
  const std::string kLargo = "El per\\u00edodo es demasiado largo: ped\\u00ed como m\\u00e1ximo 10 a\\u00f1os.";
  Oficina o;
  const auto hoy = caja::reloj::hoy_local();
  ASSERT_TRUE(hoy);
  // Room for "dd/mm", five characters and the terminator.
  char etiqueta[8];
  std::snprintf(etiqueta, sizeof etiqueta, "%02d/%02d", hoy->dia, hoy->mes);

  auto r = o.pedir("GET", "/api/admin/ventas-por-dia");
  ASSERT_EQ(r.first, 200) << r.second;
  // With no parameters the answer covers 14 days, one object per day. Days without sales are
  // listed with a total of 0, and today is the last one.
  EXPECT_EQ(std::count(r.second.begin(), r.second.end(), '{'), 14);
  EXPECT_EQ(r.second.substr(r.second.rfind('{')), "{\"dia\":\"" + std::string(etiqueta) + "\",\"total\":0}]");
  // Empty dates count as not given, so the default period applies.
  EXPECT_EQ(o.pedir("GET", "/api/admin/ventas-por-dia?desde=&hasta="), r);
  // Zero days still gives one row, today's.
  EXPECT_EQ(o.pedir("GET", "/api/admin/ventas-por-dia?dias=0"),
            (Par{200, "[{\"dia\":\"" + std::string(etiqueta) + "\",\"total\":0}]"}));
  // The two date formats may be mixed, both ends are included and a valid dias gives way to the
  // dates: 5 to 10 March is 6 rows, not 3.
  r = o.pedir("GET", "/api/admin/ventas-por-dia?desde=05/03/2024&hasta=2024-03-10&dias=3");
  ASSERT_EQ(r.first, 200) << r.second;
  EXPECT_EQ(std::count(r.second.begin(), r.second.end(), '{'), 6);
  EXPECT_EQ(r.second.substr(0, 16), "[{\"dia\":\"05/03\",");

  // A day that does not exist is refused like text that is no date, and half a range is refused
  // whether the other half is missing or empty. A bad dias is refused even with a full range that
  // would make it irrelevant.
  const std::pair<std::string, std::string> malas[] = {
      {"?desde=31/02/2024&hasta=01/03/2024",
       "'desde' inv\\u00e1lida ('31/02/2024'): us\\u00e1 dd/mm/aaaa o aaaa-mm-dd"},
      {"?desde=xx", "'desde' inv\\u00e1lida ('xx'): us\\u00e1 dd/mm/aaaa o aaaa-mm-dd"},
      {"?desde=01/03/2024&hasta=2024-3-32", "'hasta' inv\\u00e1lida ('2024-3-32'): us\\u00e1 dd/mm/aaaa o aaaa-mm-dd"},
      {"?desde=01/03/2024", "desde y hasta van juntos"},
      {"?desde=01/03/2024&hasta=", "desde y hasta van juntos"},
      {"?dias=abc&desde=01/03/2024&hasta=05/03/2024", "invalid literal for int() with base 10: 'abc'"},
      // Ten years of days at most, refused before a single day is read.
      {"?desde=0001-01-01&hasta=9999-12-31", kLargo},
      {"?desde=2013-12-31&hasta=2024-01-01", kLargo},
      {"?dias=3654", kLargo},
      {"?dias=99999999999", kLargo},
  };
  for (const auto& [consulta, mensaje] : malas)
    EXPECT_EQ(o.pedir("GET", "/api/admin/ventas-por-dia" + consulta), error(mensaje)) << consulta;
  // The longest period accepted. Ten years with two leap days, 2016 and 2020, are 3652 days, and
  // counting both ends makes 3653. Starting one day earlier, or asking for dias=3654, is refused
  // in the table above.
  r = o.pedir("GET", "/api/admin/ventas-por-dia?desde=2014-01-01&hasta=2024-01-01");
  ASSERT_EQ(r.first, 200) << r.second.substr(0, 200);
  EXPECT_EQ(std::count(r.second.begin(), r.second.end(), '{'), 3653);

  // The summary: all seven figures for the administrator; without the
  // margins for gerencia unless the owner lets that role see costs.
  r = o.pedir("GET", "/api/admin/resumen");
  ASSERT_EQ(r.first, 200) << r.second;
  // The trailing comma is part of the fragment, so cutting it out of the administrator's body
  // leaves exactly the JSON expected for gerencia.
  const std::string margenes = "\"margenes_sospechosos\":0,";
  const auto en = r.second.find(margenes);
  ASSERT_NE(en, std::string::npos) << r.second;
  EXPECT_NE(r.second.find("\"ventas_hoy\":0}"), std::string::npos) << r.second;
  o.l.usuario("Gero", {"gerencia"});
  const std::string gerencia = o.l.entrar("Gero");
  auto sin = o.como(gerencia, "GET", "/api/admin/resumen");
  ASSERT_EQ(sin.first, 200) << sin.second;
  EXPECT_EQ(sin.second, r.second.substr(0, en) + r.second.substr(en + margenes.size()));
  // With the setting on, the role gets the administrator's body unchanged. The expenses stay
  // closed to it even so.
  o.l.ejecutar("UPDATE configuracion_local SET gerencia_ve_costos = 1");
  EXPECT_EQ(o.como(gerencia, "GET", "/api/admin/resumen"), r);
  EXPECT_EQ(o.como(gerencia, "GET", "/api/admin/ventas-por-dia").first, 200);
  EXPECT_EQ(o.como(gerencia, "GET", "/api/admin/gastos").first, 403);
}

TEST(Informes, CostoRealYEstadoDeResultados) {
  Oficina o;
  // The server made kelp.db at start with today as its cut-off date, and the
  // reports read it through the access subsystem's reader.
  const auto hoy = caja::reloj::hoy_local();
  ASSERT_TRUE(hoy);
  // Room for "dd/mm/aaaa", ten characters and the terminator.
  char corte[16];
  std::snprintf(corte, sizeof corte, "%02d/%02d/%04d", hoy->dia, hoy->mes, hoy->anio);
  // The costo_promedio of 1000.0 expected below is a thousandth of the costo_por_base stored here.
  o.l.ejecutar(
      "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base) "
      "VALUES (1, 'Harina', 'harina', 'kg', 100000, 1000000)");

  auto r = o.pedir("GET", "/api/admin/costo-real?desde=01/06/2024&hasta=2024-06-30");
  ASSERT_EQ(r.first, 200) << r.second;
  // The elements of a braced list in a range-for must share one type. The first is a std::string
  // from a concatenation, so the plain literals are wrapped to match. The upper end of the period
  // is expected at 04:00 on 1 July, past the requested 30 June, so that last day is included.
  for (const std::string parte :
       {"\"fecha_corte\":\"" + std::string(corte) + "\"", std::string("\"cobertura\":{\"con_dos_conteos\":0,"),
        std::string("\"costo_promedio\":1000.0,"), std::string("\"merma_declarada\":0.0,"),
        std::string("\"hasta\":\"2024-07-01 04:00:00\""), std::string("\"platos\":[]")})
    EXPECT_NE(r.second.find(parte), std::string::npos) << parte << " en " << r.second;
  EXPECT_EQ(o.pedir("GET", "/api/admin/costo-real?desde=&hasta=").first, 200);

  // An empty dias is accepted next to a full range. June with both ends counted gives the 30 days
  // expected, and cmv_real has to be null, not zero.
  r = o.pedir("GET", "/api/admin/estado-resultados?dias=&desde=01/06/2024&hasta=30/06/2024");
  ASSERT_EQ(r.first, 200) << r.second;
  for (const std::string parte : {std::string("\"periodo_dias\":30,"), std::string("\"ingresos_brutos\":0,"),
                                  std::string("\"cmv_real\":null,"), "\"fecha_corte\":\"" + std::string(corte) + "\""})
    EXPECT_NE(r.second.find(parte), std::string::npos) << parte << " en " << r.second;
  r = o.pedir("GET", "/api/admin/estado-resultados?dias=7");
  ASSERT_EQ(r.first, 200) << r.second;
  EXPECT_NE(r.second.find("\"periodo_dias\":7,"), std::string::npos) << r.second;

  // Route, query and expected answer. From 01/01/2024 to 02/01/2025 there are 368 days counting
  // both ends, over the limit of 366. Where a bad dias comes with only half a range, the
  // incomplete range is the one reported.
  const std::tuple<std::string, std::string, Par> malas[] = {
      {"costo-real", "?desde=xx", error("'desde' inv\\u00e1lida ('xx'): us\\u00e1 dd/mm/aaaa o aaaa-mm-dd")},
      {"costo-real", "?hasta=01/03/2024", error("desde y hasta van juntos")},
      {"costo-real", "?desde=05/03/2026&hasta=01/03/2026",
       error("la fecha 'desde' (05/03/2026) es posterior a 'hasta' (01/03/2026)")},
      {"costo-real", "?desde=01/01/2024&hasta=02/01/2025",
       error("el per\\u00edodo no puede superar 366 d\\u00edas")},
      {"estado-resultados", "?dias=abc", error("invalid literal for int() with base 10: 'abc'")},
      {"estado-resultados", "?dias=abc&desde=01/01/2024", error("desde y hasta van juntos")},
      {"estado-resultados", "?dias=99999999999999999999", error("El identificador est\\u00e1 fuera de rango")},
      {"estado-resultados", "?dias=3&desde=05/03/2026&hasta=01/03/2026",
       error("la fecha 'desde' (05/03/2026) es posterior a 'hasta' (01/03/2026)")},
  };
  for (const auto& [ruta, consulta, esperado] : malas)
    EXPECT_EQ(o.pedir("GET", "/api/admin/" + ruta + consulta), esperado) << ruta << consulta;

  // The administrator only.
  o.l.usuario("Gero", {"gerencia"});
  const std::string gerencia = o.l.entrar("Gero");
  EXPECT_EQ(o.como(gerencia, "GET", "/api/admin/costo-real").first, 403);
  EXPECT_EQ(o.como(gerencia, "GET", "/api/admin/estado-resultados").first, 403);
}

}  // namespace
}  // namespace servidor::despacho_nucleo
