/*
 * Drives the device routes over HTTP as the administrator on this PC, and as a phone by sending
 * from 127.0.0.2. The fixture asks for a QR code, takes the link out of the JSON answer and
 * rebuilds from its fragment the proof a phone sends, so one test can follow a pairing from QR
 * code to redemption, listing and unlinking. The other tests cover refused names, marks and
 * people, who may ask for a QR code and from where, the choice of the link's port, editing a
 * device's people, and the two HTML pages. Some results are read back from the database rather
 * than from the answer.
 */
#include "servidor/acceso_pantallas/aparatos.h"

#include <gtest/gtest.h>

#include <regex>

#include "acceso/aparatos.h"
#include "acceso/cripto.h"
#include "nucleo/entrada.h"
#include "servidor/acceso_http/apoyo_pruebas.h"
#include "servidor/acceso_pantallas/apoyo_pruebas.h"
#include "servidor/main/ip_local.h"
#include "servidor/qr_apoyo_pruebas.h"

namespace servidor::acceso_pantallas {
namespace {

using pruebas_pantallas::ConAdmin;
using pruebas_pantallas::kPc;

const std::string kPedido = R"({"nombre":"Celular de la caja","personas":[1],"para_admin":false})";

// Decodes unpadded base64url, six bits per character, and emits a byte whenever eight have
// gathered. Bits left at the end are dropped: the 43 characters of a link's key hold 258 bits,
// which give 32 bytes and 2 spare bits. Old high bits shift out of the unsigned accumulator
// harmlessly. The text must hold only characters of the alphabet.
acceso::azar::Bytes de_base64url(std::string_view t) {
  static const std::string kAlfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  acceso::azar::Bytes b;
  unsigned acumulado = 0;
  int bits = 0;
  for (char c : t) {
    acumulado = (acumulado << 6) | static_cast<unsigned>(kAlfabeto.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      b.push_back(static_cast<unsigned char>((acumulado >> bits) & 0xFF));
    }
  }
  return b;
}

std::string campo(const std::string& json, std::string_view nombre) {
  auto v = nucleo::leer_json(json);
  const puro::ValorPy* c = v && v->como_dict() ? puro::buscar_en_dict(*v->como_dict(), nombre) : nullptr;
  return c && c->como_str() ? *c->como_str() : "";
}

// Asks the same lookup for the address, so the expectations hold on a PC with a LAN address and on
// one without.
std::string host_esperado() { return main::averiguar_ip_local().value_or("127.0.0.1"); }

struct ConAparatos : ConAdmin {
  ::pruebas::RespuestaHttp qr(std::string cuerpo = kPedido) { return post("/api/admin/aparatos/qr", std::move(cuerpo)); }
  ::pruebas::RespuestaHttp lista() {
    return l.pedir(kPc, "GET", "/api/admin/aparatos", {{"X-Auth-Token", token}, {"Host", "localhost:8080"}});
  }
  // What the pairing page sends for a link: the code and its proof.
  static std::string vinculo_de(const std::string& url) {
    // The fragment is the code, a dot and the key in base64url; neither part can contain a dot, so
    // the first one splits them.
    const std::string fragmento = url.substr(url.find('#') + 1);
    const std::string codigo = fragmento.substr(0, fragmento.find('.'));
    const auto clave = de_base64url(fragmento.substr(fragmento.find('.') + 1));
    // The HMAC is keyed with the decoded bytes, not with their text, and covers the label, a
    // newline and the code. The key itself is never part of the body.
    const std::string prueba = acceso::azar::a_hex(acceso::cripto::hmac_sha256(
        clave, acceso::cripto::bytes_de(std::string(acceso::aparatos::kEtiquetaVinculo) + "\n" + codigo)));
    return R"({"id":")" + codigo + R"(","prueba":")" + prueba + R"("})";
  }
};

// One pairing from start to end; the steps depend on each other, since the redeemed device gets id
// 1 and is then unlinked by that id.
TEST_F(ConAparatos, ElQrDeLaPcLoCanjeaOtroAparatoUnaSolaVez) {
  const auto r = qr();
  ASSERT_EQ(r.result_int(), 200) << r.body();
  EXPECT_EQ(r["cache-control"], "no-store");
  const std::string url = campo(r.body(), "url");
  // The dots of the host are escaped so they match only themselves. The code is 32 hexadecimal
  // digits and the key 43 characters, the length of 32 bytes in base64url.
  EXPECT_TRUE(std::regex_match(url, std::regex("http://" + std::regex_replace(host_esperado(), std::regex("\\."), "\\.") +
                                               ":8080/vincular#[0-9a-f]{32}\\.[A-Za-z0-9_-]{43}")))
      << url;
  EXPECT_NE(r.body().find("\"vence_en_s\":300"), std::string::npos);
  const std::string svg = campo(r.body(), "svg");
  EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"")) << svg.substr(0, 80);
  EXPECT_NE(svg.find("stroke=\"#000\""), std::string::npos);
  // At least 280 pixels with the smallest whole module size, a quiet zone of 4.
  const auto matriz = qr_segno::pruebas_qr::matriz_del_svg(svg);
  ASSERT_TRUE(matriz);
  // The side counts the quiet zone twice, 4 + 4 modules, and the scale is 280 divided by it,
  // rounded up. A 37-module code has a side of 45, so a scale of (280 + 44) / 45 = 7 and a width
  // of 315 pixels.
  const int lado = static_cast<int>(matriz->size()) + 8;
  const int escala = (280 + lado - 1) / lado;
  EXPECT_NE(svg.find("width=\"" + std::to_string(lado * escala) + "\""), std::string::npos);
  EXPECT_NE(svg.find("scale(" + std::to_string(escala) + ")"), std::string::npos);
  // Decoding the picture proves that it carries the very link the JSON gives.
  EXPECT_EQ(qr_segno::pruebas_qr::leer_svg(svg), url);

  const std::string canje = vinculo_de(url);
  auto v = l.json("127.0.0.2", "POST", "/api/aparatos/vincular", canje);
  EXPECT_EQ(v.result_int(), 200);
  EXPECT_EQ(v.body(), "{\"id_aparato\":1,\"nombre\":\"Celular de la caja\"}\n");
  v = l.json("127.0.0.2", "POST", "/api/aparatos/vincular", canje);
  EXPECT_EQ(v.result_int(), 400) << "the invitation is spent";
  EXPECT_NE(lista().body().find("\"nombre\":\"Celular de la caja\""), std::string::npos);

  // The first unlinking works and the second is refused, but the row stays in the table with the
  // reason it was ended.
  const auto d1 = post("/api/admin/aparatos/1/desvincular", "{}");
  EXPECT_EQ(d1.result_int(), 200);
  EXPECT_EQ(d1.body(), "{\"ok\":true}\n");
  const auto d2 = post("/api/admin/aparatos/1/desvincular", "{}");
  EXPECT_EQ(d2.result_int(), 400);
  EXPECT_EQ(d2.body(), "{\"error\":\"Ese aparato no existe o ya estaba desvinculado.\"}\n");
  EXPECT_EQ(l.uno("SELECT motivo_baja FROM acceso.aparatos WHERE id = 1"), "desde Administración");
}

TEST_F(ConAparatos, ElNombreLaMarcaYLasPersonasDelQr) {
  // Sixty letters of two bytes each in UTF-8: accepting them shows that the limit of 60 counts
  // characters, not 120 bytes.
  const std::string acentos = [] {
    std::string t;
    for (int i = 0; i < 60; ++i) t += "á";
    return t;
  }();
  const std::string kNombre = "{\"error\":\"Pon\\u00e9 un nombre al aparato (hasta 60 caracteres).\"}\n";
  const std::string kMarca =
      "{\"campo\":\"para_admin\",\"error\":\"\\u00abPara admin o gerencia\\u00bb tiene que ser s\\u00ed o no.\"}\n";
  // Each body goes with the error it must get, "" meaning accepted. The second shows that outer
  // spaces are trimmed before counting and that a null mark is allowed; a mark of 1 is refused
  // because only a JSON boolean will do.
  const std::pair<std::string, std::string> casos[] = {
      {R"({"nombre":")" + acentos + R"(","personas":[1]})", ""},
      {R"({"nombre":"  )" + acentos + R"(  ","personas":[1],"para_admin":null})", ""},
      {R"({"nombre":")" + acentos + R"(a","personas":[1]})", kNombre},
      {R"({"nombre":" \t ","personas":[1]})", kNombre},
      {R"({"nombre":5,"personas":[1]})", kNombre},
      {R"({"nombre":"Tel","personas":[1],"para_admin":"sí"})", kMarca},
      {R"({"nombre":"Tel","personas":[1],"para_admin":1})", kMarca},
  };
  for (const auto& [cuerpo, error] : casos) {
    const auto r = qr(cuerpo);
    if (error.empty()) {
      EXPECT_EQ(r.result_int(), 200) << cuerpo << r.body();
    } else {
      EXPECT_EQ(r.result_int(), 400) << cuerpo;
      EXPECT_EQ(r.body(), error) << cuerpo;
    }
  }
  // People refused carry their field; the form post reads the same fields.
  for (const std::string cuerpo : {R"({"nombre":"Tel","personas":[]})", R"({"nombre":"Tel","personas":[99]})",
                                   R"({"nombre":"Tel"})"}) {
    const auto r = qr(cuerpo);
    EXPECT_EQ(r.result_int(), 400) << cuerpo;
    EXPECT_EQ(campo(r.body(), "campo"), "personas") << cuerpo << r.body();
  }
  // In a form the plus sign stands for a space, so this name is blank once decoded and gets the
  // same error as the JSON one.
  const auto f = l.pedir(kPc, "POST", "/api/admin/aparatos/qr",
                         {{"X-Auth-Token", token}, {"Host", "localhost:8080"},
                          {"Content-Type", "application/x-www-form-urlencoded"}},
                         "nombre=+&personas=1");
  EXPECT_EQ(f.body(), kNombre);
}

// The session and the device are both good and the role is admin, so the 403 can come only from
// the place the request is made from.
TEST_F(ConAparatos, DesdeUnAparatoNoSeDaElQrAunqueSeaAdmin) {
  auto tel = l.vincular(7, 1, {1}, true);
  const std::string suyo = l.entrar("admin", "", &tel);
  // An empty name: the place is refused before the name is read.
  const std::string cuerpo = R"({"nombre":""})";
  // The signature is made over the same method, route and body that are sent below; changing one
  // of them means signing again.
  auto cabs = tel.firmar("POST", "/api/admin/aparatos/qr", cuerpo);
  cabs.emplace_back("X-Auth-Token", suyo);
  const auto r = l.json("127.0.0.2", "POST", "/api/admin/aparatos/qr", cuerpo, cabs);
  EXPECT_EQ(r.result_int(), 403);
  EXPECT_EQ(campo(r.body(), "error"),
            "Los aparatos se vinculan desde la PC donde corre Velmo-lab: el código del QR no puede viajar por la red.");
  // Without a session, or with a session of another role, not even that.
  l.usuario("caja", {"cajero"});
  const std::string cajero = l.entrar("caja");
  EXPECT_EQ(l.json(kPc, "POST", "/api/admin/aparatos/qr", kPedido).result_int(), 401);
  EXPECT_EQ(l.json(kPc, "POST", "/api/admin/aparatos/qr", kPedido, {{"X-Auth-Token", cajero}}).result_int(), 403);
  EXPECT_EQ(l.pedir(kPc, "GET", "/api/admin/aparatos", {{"X-Auth-Token", cajero}}).result_int(), 403);
}

TEST_F(ConAparatos, ElEnlaceUsaLaPuertaDelPersonalLuegoHttpsLuegoLaPrincipal) {
  const std::string host = host_esperado();
  // Asks for a new QR code at each call, so it sees the ports as they are at that moment.
  auto url = [&] { return campo(qr().body(), "url"); };
  EXPECT_TRUE(url().starts_with("http://" + host + ":8080/vincular#"));
  l.estado->fijar_https_activo(main::HttpsActivo{{}, 8443});
  // A certificate that names nothing usable: the LAN address itself.
  EXPECT_TRUE(url().starts_with("https://" + host + ":8443/vincular#")) << url();
  // HTTPS is still active here, so this also shows that the staff port wins over it.
  l.estado->puerto_personal = 8090;
  EXPECT_TRUE(url().starts_with("http://" + host + ":8090/vincular#")) << url();
}

TEST_F(ConAparatos, CambiarLasPersonasDeUnAparato) {
  l.vincular(3, 1, {1});
  const std::int64_t caja = l.usuario("caja", {"cajero"});
  auto put = [&](const std::string& id, const std::string& cuerpo) {
    return l.json(kPc, "PUT", "/api/admin/aparatos/" + id + "/personas", cuerpo,
                  {{"X-Auth-Token", token}, {"Host", "localhost:8080"}});
  };
  auto r = put("3", R"({"personas":[1],"para_admin":"sí"})");
  EXPECT_EQ(campo(r.body(), "campo"), "para_admin");
  r = put("3", R"({"personas":[]})");
  EXPECT_EQ(campo(r.body(), "campo"), "personas");
  // An id that was never paired and one too large for 64 bits get the same answer.
  for (const char* id : {"4", "99999999999999999999"}) {
    r = put(id, R"({"personas":[1]})");
    EXPECT_EQ(r.result_int(), 400) << id;
    EXPECT_EQ(campo(r.body(), "error"), "Ese aparato no existe o ya estaba desvinculado.") << id;
  }
  // The new list replaces the old one: person 1 is gone and only the cashier remains, next to the
  // mark stored as 1.
  r = put("3", "{\"personas\":[" + std::to_string(caja) + "],\"para_admin\":true}");
  EXPECT_EQ(r.result_int(), 200) << r.body();
  EXPECT_EQ(r["cache-control"], "no-store");
  EXPECT_EQ(l.uno("SELECT para_admin || ':' || (SELECT group_concat(id_usuario) FROM acceso.aparato_personas "
                  "WHERE id_aparato = 3) FROM acceso.aparatos WHERE id = 3"),
            "1:" + std::to_string(caja));
  EXPECT_NE(lista().body().find("\"nombre\":\"caja\""), std::string::npos);
}

TEST_F(ConAparatos, LasDosPaginas) {
  const auto admin = l.pedir(kPc, "GET", "/admin/aparatos");
  EXPECT_EQ(admin.result_int(), 200);
  EXPECT_EQ(admin.count("cache-control"), 0u);
  EXPECT_NE(admin.body().find("Aparatos vinculados"), std::string::npos);
  // The phone opens this page with no session and no device signature, since it has neither before
  // pairing.
  const auto tel = l.pedir("127.0.0.2", "GET", "/vincular");
  EXPECT_EQ(tel.result_int(), 200);
  EXPECT_EQ(tel["referrer-policy"], "no-referrer");
  EXPECT_EQ(tel["cache-control"], "no-store");
  EXPECT_NE(tel.body().find("Vinculando"), std::string::npos);
}

}  // namespace
}  // namespace servidor::acceso_pantallas
