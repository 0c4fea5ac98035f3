/*
 * Checks how a table's address is built from an origin and an identifier, and how the QR route
 * turns a JSON list of identifiers into entries with that address and its drawing. The first test
 * calls url_de_mesa alone. The fixture's tests write the origin straight into configuracion_local,
 * send a body and compare the answer. The route judges the origin before the body, so a test that
 * means to reach the body's own errors has to store an origin first.
 */
#include "servidor/gestion/qr_mesas.h"

#include <gtest/gtest.h>

#include "nucleo/rutas/apoyo_pruebas.h"
#include "servidor/qr_apoyo_pruebas.h"

namespace servidor::gestion {
namespace {

using nucleo::rutas::apoyo::BaseDePrueba;
using nucleo::rutas::apoyo::error;
using nucleo::rutas::apoyo::leer;
using nucleo::rutas::apoyo::Respondido;
using nucleo::rutas::apoyo::ServiciosDePrueba;

TEST(QrDeMesas, LaDireccionDeUnaMesa) {
  struct Caso {
    std::string_view origen, identificador, url;
  };
  // The origin loses its trailing slashes, then comes /mesa/ and the percent-encoded identifier;
  // "//" shrinks to nothing and leaves "/mesa/x". Encoding works on UTF-8 bytes, so ó becomes
  // %C3%B3, and a slash inside an identifier becomes %2F and cannot split the path.
  for (const Caso& c : std::vector<Caso>{
           {"http://192.168.0.10:8000", "7", "http://192.168.0.10:8000/mesa/7"},
           {"http://192.168.0.10:8000//", "Terraza 3", "http://192.168.0.10:8000/mesa/Terraza%203"},
           {"http://pc:8000/", "Salón a-b.c_d~e", "http://pc:8000/mesa/Sal%C3%B3n%20a-b.c_d~e"},
           {"http://pc", "1/2?#%+", "http://pc/mesa/1%2F2%3F%23%25%2B"},
           {"//", "x", "/mesa/x"},
       }) {
    EXPECT_EQ(url_de_mesa(c.origen, c.identificador), c.url) << c.identificador;
  }
}

class QrEndpoint : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, and the services take the database's path,
  // so the database has to come first.
  BaseDePrueba b;
  ServiciosDePrueba s{b.ruta(), "admin"};

  Respondido pedir(std::string cuerpo, std::string tipo = "application/json") {
    nucleo::PeticionHttp p;
    p.cuerpo = std::move(cuerpo);
    p.tipo_contenido = std::move(tipo);
    return leer(api_admin_qr_svg(s, p));
  }
};

TEST_F(QrEndpoint, SinOrigenGuardadoNiSeLeeElCuerpo) {
  const Respondido sin_origen =
      error(400, "Todavía no guardaste el origen del cliente. Guardalo arriba antes de generar el QR.");
  // A good body, a list and broken JSON all get the same answer, which shows that the missing
  // origin is reported before the body is parsed.
  EXPECT_EQ(pedir(R"({"identificadores": ["1"]})"), sin_origen);
  EXPECT_EQ(pedir("[1, 2]"), sin_origen);
  EXPECT_EQ(pedir("no es JSON{"), sin_origen);
  // x'41' stores a one-byte blob instead of text, and it counts as no origin.
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET origen_cliente = x'41'"), "");
  EXPECT_EQ(pedir("{}"), sin_origen);
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET origen_cliente = ''"), "");
  EXPECT_EQ(pedir("{}"), sin_origen);
}

TEST_F(QrEndpoint, UnaEntradaPorIdentificadorDistinto) {
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET origen_cliente = 'http://192.168.0.10:8000//'"), "");
  nucleo::PeticionHttp p;
  // Eight values give four entries: " 7" is trimmed to "7" and absorbs both the text and the
  // number 7, blank ones are dropped, and true and 7.5 take their Python text. The order of first
  // appearance is kept.
  p.cuerpo = R"({"identificadores": [" 7", "7", 7, "", "Terraza 3", "  ", true, 7.5]})";
  p.tipo_contenido = "application/json";
  auto r = api_admin_qr_svg(s, p);
  ASSERT_TRUE(r.si_json());
  ASSERT_EQ(r.estado(), 200);
  const auto* lista = r.si_json()->cuerpo.si_lista();
  ASSERT_TRUE(lista);
  std::vector<std::string> vistos;
  for (const auto& e : *lista) {
    const auto& d = *e.si_dict();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].clave, "identificador");
    EXPECT_EQ(d[1].clave, "url");
    EXPECT_EQ(d[2].clave, "svg");
    const std::string url = *d[1].valor.si_texto();
    vistos.push_back(*d[0].valor.si_texto() + " " + url);
    // The drawing is decoded back to text, so the code a phone would scan is compared with the url
    // beside it.
    EXPECT_EQ(qr_segno::pruebas_qr::leer_svg(*d[2].valor.si_texto()), url);
  }
  EXPECT_EQ(vistos, (std::vector<std::string>{"7 http://192.168.0.10:8000/mesa/7",
                                              "Terraza 3 http://192.168.0.10:8000/mesa/Terraza%203",
                                              "True http://192.168.0.10:8000/mesa/True",
                                              "7.5 http://192.168.0.10:8000/mesa/7.5"}));

  for (const std::string falso : {"{}", R"({"identificadores": null})", R"({"identificadores": []})",
                                  R"({"identificadores": ""})", R"({"identificadores": 0})",
                                  R"({"identificadores": {}})", ""}) {
    EXPECT_EQ(pedir(falso), (Respondido{200, "[]"})) << falso;
  }
  // These values are not falsy, so they are refused instead of read as an empty list; an object
  // with keys is not taken as a list either.
  for (const std::string no_lista : {R"({"identificadores": "1-30"})", R"({"identificadores": 30})",
                                     R"({"identificadores": {"a": 1}})"}) {
    EXPECT_EQ(pedir(no_lista), error(400, "identificadores tiene que ser una lista")) << no_lista;
  }
  EXPECT_EQ(pedir("[]"), (Respondido{200, "[]"}));  // a falsy body reads as {}
  EXPECT_EQ(pedir("[1]"), error(400, "El cuerpo del pedido tiene que ser un objeto JSON"));
}

TEST_F(QrEndpoint, UnaDireccionQueNoEntraTiraTodo) {
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET origen_cliente = 'http://pc'"), "");
  // The largest QR code holds 2953 bytes of lowercase text, so 3000 letters cannot fit whatever
  // size is chosen.
  const std::string larga(3000, 'a');
  EXPECT_EQ(pedir(R"({"identificadores": ["1", ")" + larga + R"("]})"), (Respondido{500, "<500>"}));
  // The route's 500 hides the cause, so the generator is called directly to see it. "1" would fit,
  // yet its entry is not returned: one failure discards the list.
  auto todo = generar_qr_mesas("http://pc", puro::ListaPy{puro::ValorPy::Str("1"), puro::ValorPy::Str(larga)});
  ASSERT_FALSE(todo);
  EXPECT_EQ(todo.error().mensaje, "DataOverflowError: el QR no entra");
}

}  // namespace
}  // namespace servidor::gestion
