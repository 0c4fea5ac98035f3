#include "servidor/acceso_http/firma.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "acceso/sesiones.h"
#include "servidor/acceso_http/apoyo_pruebas.h"
#include "servidor/app/cupos.h"

namespace servidor::acceso_http {
namespace {

using pruebas_acceso::Aparato;
using pruebas_acceso::Local;

TEST(ExigeFirma, CuandoOtroAparatoTieneQueFirmar) {
  // Rows differ in as little as possible, so that each pair isolates one rule: /api/menu with and
  // without a token, /nada by POST and by GET. The IPv4-mapped form of the loopback address is
  // expected to count as another device.
  struct Caso {
    const char* ip;
    const char* metodo;
    const char* ruta;
    bool token;
    bool exige;
  } casos[] = {
      {"127.0.0.1", "POST", "/api/login", true, false},
      {"::1", "POST", "/nada", false, false},
      {"::ffff:127.0.0.1", "POST", "/nada", false, true},
      {"192.168.0.7", "POST", "/api/login", false, true},
      {"192.168.0.7", "GET", "/mozo", false, false},
      {"192.168.0.7", "HEAD", "/login", false, false},
      {"192.168.0.7", "GET", "/api/mozo/mesas", false, true},
      {"192.168.0.7", "GET", "/api/menu", false, false},
      {"192.168.0.7", "GET", "/api/menu", true, true},
      {"192.168.0.7", "POST", "/api/sesion/4/pedido", false, false},
      {"192.168.0.7", "POST", "/nada", false, true},
      {"192.168.0.7", "GET", "/nada", false, false},
      {"192.168.0.7", "GET", "/api/", false, true},
  };
  for (const auto& c : casos) {
    app::PedidoEntrante p;
    p.ip_cliente = c.ip;
    p.metodo = c.metodo;
    p.ruta = c.ruta;
    // The value is left empty on purpose: the header's presence alone must require the signature.
    if (c.token) p.cabeceras.poner("x-auth-token", "");
    EXPECT_EQ(exige_firma(p), c.exige) << c.ip << " " << c.metodo << " " << c.ruta;
  }
}

// A phone paired by the administrator, which lists the waiter.
struct ConTelefono : testing::Test {
  // Members are initialized in this order and depend on it: the server comes first, then the
  // administrator, then the waiter, whose id goes into both phones' lists. beto is on neither
  // list.
  Local l;
  std::string admin = l.primer_admin();
  std::int64_t moza = l.usuario("moza", {"mozo"});
  std::int64_t beto = l.usuario("beto", {"mozo"});
  Aparato tel = l.vincular(3, 1, {moza});
  Aparato otro = l.vincular(4, 1, {moza});

  // Signs method, target and body, then sends exactly those from the other device's address. The
  // body must be signed before it is moved into the request. The token is added after signing, and
  // an empty one sends no header.
  pruebas_acceso::RespuestaHttp firmado(Aparato& a, std::string_view metodo, const std::string& objetivo,
                                        const std::string& token, std::string cuerpo = "") {
    auto cabs = a.firmar(metodo, objetivo, cuerpo);
    if (!token.empty()) cabs.emplace_back("X-Auth-Token", token);
    return l.pedir("127.0.0.2", metodo, objetivo, cabs, std::move(cuerpo));
  }
};

TEST_F(ConTelefono, LaSesionQuedaAtadaAlAparato) {
  // Logging in through the phone ties the session to device 3. The row is looked up by the token's
  // digest, not by the token itself.
  const std::string token = l.entrar("moza", "", &tel);
  EXPECT_EQ(l.uno("SELECT id_aparato FROM acceso.sesion_lugar WHERE token_sha = '" +
                  acceso::sesiones::resumen_de_token(token) + "'"),
            "3");
  // The session works from its phone, where the device's people are checked.
  auto r = firmado(tel, "POST", "/api/mesa/5/ingresar?x=1", token);
  EXPECT_EQ(r.result_int(), 400) << r.body();  // reached the check-in, which wants a name
  // The stored counter has caught up with the phone's own, which shows that the accepted signature
  // was spent.
  EXPECT_EQ(l.uno("SELECT contador FROM acceso.aparatos WHERE id = 3"), std::to_string(tel.contador));

  const std::string otro_aparato =
      "{\"error\":\"Esta sesi\\u00f3n se abri\\u00f3 en otro aparato. Ingres\\u00e1 de nuevo en este.\","
      "\"sesion\":\"otro_aparato\"}\n";
  // The other phone's signature is good, so the request gets as far as the logout. It is answered
  // with ok, yet the session's row is still there.
  r = firmado(otro, "POST", "/api/logout", token);
  EXPECT_EQ(r.body(), "{\"ok\":true}\n");
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM sesiones_usuario WHERE token = '" + acceso::sesiones::resumen_de_token(token) +
                  "'"),
            "1")
      << "a logout from elsewhere deletes nothing";
  // Copied to this PC, or to the other phone, the token is refused.
  EXPECT_EQ(l.pedir("127.0.0.1", "POST", "/api/usuarios", {{"X-Auth-Token", token}}).body(), otro_aparato);
  const std::string en_la_pc =
      "{\"error\":\"Esta sesi\\u00f3n se abri\\u00f3 en la PC del local y s\\u00f3lo vale ah\\u00ed. Ingres\\u00e1 de "
      "nuevo en este aparato.\",\"sesion\":\"otro_aparato\"}\n";
  // The reverse case: a session opened on the PC and used from a phone. The message differs, but
  // the "sesion" code is the same.
  EXPECT_EQ(firmado(tel, "GET", "/api/yo", admin).body(), en_la_pc);

  // A replayed signature is refused, and so is a body changed on the way.
  auto cabs = tel.firmar("GET", "/api/yo");
  cabs.emplace_back("X-Auth-Token", token);
  // A 403 is not one of the signature refusals, which are 401 or 503, so the first use passed that
  // check. Sending the same headers again then fails on the counter.
  EXPECT_EQ(l.pedir("127.0.0.2", "GET", "/api/yo", cabs).result_int(), 403);
  r = l.pedir("127.0.0.2", "GET", "/api/yo", cabs);
  EXPECT_EQ(r.result_int(), 401);
  EXPECT_NE(r.body().find("\"firma\":\"contador_repetido\""), std::string::npos) << r.body();
  // The signature is made over "{}" while another body is sent, so the mismatch shows only once
  // the body has been read.
  cabs = tel.firmar("POST", "/api/logout", "{}");
  r = l.pedir("127.0.0.2", "POST", "/api/logout", cabs, "{\"a\":1}");
  EXPECT_NE(r.body().find("\"firma\":\"firma_invalida\""), std::string::npos) << r.body();
}

TEST_F(ConTelefono, ElAparatoSoloAdmiteASuGente) {
  // The token is obtained while the waiter is still on the list. The later refusal therefore shows
  // that the list is checked when the session is used, and not just at login.
  const std::string token = l.entrar("moza", "", &tel);
  // Taken off the phone's list: the session stops there.
  l.ejecutar("DELETE FROM acceso.aparato_personas WHERE id_aparato = 3");
  auto r = firmado(tel, "GET", "/api/yo", token);
  EXPECT_EQ(r.result_int(), 401);
  EXPECT_EQ(r.body(),
            "{\"error\":\"Este aparato no est\\u00e1 habilitado para moza. Pedile al admin que lo agregue en "
            "Administraci\\u00f3n \\u203a Aparatos.\",\"sesion\":\"aparato_sin_permiso\"}\n");
  // And nobody it does not list can log in on it.
  const std::string cuerpo = "{\"nombre\":\"beto\",\"pin\":\"Clave1\"}";
  // The same `cuerpo` is signed and sent, so the signature holds and the refusal comes from the
  // login itself: a 400 that names the person.
  r = l.json("127.0.0.2", "POST", "/api/login", cuerpo, tel.firmar("POST", "/api/login", cuerpo));
  EXPECT_EQ(r.result_int(), 400);
  EXPECT_NE(r.body().find("no est\\u00e1 habilitado para beto"), std::string::npos) << r.body();
}

TEST_F(ConTelefono, UnAparatoFirmadoManda64MiB) {
  const std::string token = l.entrar("moza", "", &tel);
  // 70000 bytes is too much for the unsigned request below, which gets a 413, while the signed one
  // is read and reaches the handler.
  const std::string grande(70000, 'x');
  auto r = firmado(tel, "POST", "/api/mesa/5/ingresar", token, grande);
  EXPECT_EQ(r.result_int(), 400) << "read and dispatched: " << r.body();
  EXPECT_EQ(l.pedir("127.0.0.2", "POST", "/api/mesa/5/ingresar", {}, grande).result_int(), 413);
}

TEST_F(ConTelefono, UnCuerpoGrandeALaVezPorAparatoNombrado) {
  // Anyone can name a paired device: the signature is only checked once
  // the body is in. While one large body naming device 3 arrives, a second
  // one naming it is not read; one naming device 4 is.
  const std::string mitad(100000, 'x');
  // Builds well-formed headers with a signature of 64 zeros. They pass the early check, since the
  // device exists, and fail only when the whole body is in.
  auto inventado = [](std::int64_t id, std::uint64_t contador) {
    return "X-Aparato: " + std::to_string(id) + "\r\nX-Contador: " + std::to_string(contador) +
           "\r\nX-Firma: " + std::string(64, '0') + "\r\n";
  };
  boost::asio::io_context io;
  // A bare socket is used because this request has to stay half sent, which l.pedir cannot do.
  boost::asio::ip::tcp::socket primero(io);
  primero.open(boost::asio::ip::tcp::v4());
  // Binding before connecting sets the source address to that of another device; port 0 lets the
  // system choose a free one.
  primero.bind({boost::asio::ip::make_address("127.0.0.2"), 0});
  primero.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(l.principal)});
  ::pruebas::con_plazo(primero);
  // Announces 200000 bytes and sends 100000, so the server keeps waiting for the rest and the
  // request keeps its place.
  boost::asio::write(primero, boost::asio::buffer("POST /api/config HTTP/1.1\r\nHost: x\r\n" + inventado(3, 1) +
                                                  "Content-Length: 200000\r\n\r\n" + mitad));
  // A finished write does not mean that the server has begun to read. This waits up to 200 × 10
  // ms, or 2 seconds, for the first body to take its place; otherwise the second request could get
  // in ahead of it.
  for (int i = 0; i < 200 && app::cupos_de_cuerpo().ocupados() != 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Runs on its own thread because it blocks until the first request ends. Both announce the same
  // length, but this one sends its body whole.
  auto mismo = std::async(std::launch::async, [&] {
    return l.pedir("127.0.0.2", "POST", "/api/config",
                   {{"X-Aparato", "3"}, {"X-Contador", "2"}, {"X-Firma", std::string(64, '0')}}, mitad + mitad);
  });
  auto otro_aparato = l.pedir("127.0.0.2", "POST", "/api/config",
                              {{"X-Aparato", "4"}, {"X-Contador", "1"}, {"X-Firma", std::string(64, '0')}},
                              mitad + mitad);
  // Device 4 gets its full answer while the first body is still pending, so a body held for one
  // device does not hold back another.
  EXPECT_EQ(otro_aparato.result_int(), 401);
  EXPECT_NE(otro_aparato.body().find("\"firma\":\"firma_invalida\""), std::string::npos) << otro_aparato.body();
  // A timeout is the wanted result: after 300 ms the second request naming device 3 still has no
  // answer.
  EXPECT_EQ(mismo.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  // Each refused as before, in turn.
  boost::asio::write(primero, boost::asio::buffer(mitad));
  boost::beast::flat_buffer buffer;
  pruebas_acceso::RespuestaHttp r;
  boost::beast::http::read(primero, buffer, r);
  EXPECT_NE(r.body().find("\"firma\":\"firma_invalida\""), std::string::npos) << r.body();
  // This can finish only after the first request has been completed and has given up its place, so
  // it must come after the read above.
  r = mismo.get();
  EXPECT_NE(r.body().find("\"firma\":\"firma_invalida\""), std::string::npos) << r.body();
}

TEST_F(ConTelefono, UnAparatoDeQuienYaNoEsLaMismaPersonaQuedaFuera) {
  // User 1 keeps the same id but gets another creation date, which makes it a different person
  // from the one who paired the phone.
  l.ejecutar("UPDATE usuarios SET fecha_creacion = '2020-01-01 00:00:00' WHERE id = 1");
  // No token is sent, so the refusal can come only from the device check. The phone's own
  // signature is correct, and the code says that it is unlinked.
  auto r = firmado(tel, "GET", "/api/yo", "");
  EXPECT_EQ(r.result_int(), 401);
  EXPECT_NE(r.body().find("\"firma\":\"aparato_desvinculado\""), std::string::npos) << r.body();
}

}  // namespace
}  // namespace servidor::acceso_http
