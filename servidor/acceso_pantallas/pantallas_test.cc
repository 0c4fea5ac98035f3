#include "servidor/acceso_pantallas/pantallas.h"

#include <gtest/gtest.h>

#include <regex>

#include "acceso/reloj.h"
#include "servidor/acceso_http/apoyo_pruebas.h"
#include "servidor/acceso_pantallas/apoyo_pruebas.h"

namespace servidor::acceso_pantallas {
namespace {

using acceso_http::pruebas_acceso::Local;
using acceso_http::pruebas_acceso::Opciones;
using pruebas_pantallas::acceso_de;
using pruebas_pantallas::pagina_de;
using pruebas_pantallas::ConAdmin;
using pruebas_pantallas::kPc;

// The full answer to a missing or wrong current password; the ñ is expected as a JSON escape, not
// as UTF-8 bytes.
const std::string kClaveErrada = "{\"campo\":\"pin_actual\",\"error\":\"La contrase\\u00f1a actual no es correcta.\"}\n";


// Each case gives a path, the number read from the page and the `acceso` object it must carry. The
// number alone does not tell the two flows apart: 02 serves both the assistant and the
// administration, and only `origen` differs.
TEST(Pantallas, LasDelAsistenteYDeLaAdministracionSonCascarasSinCache) {
  Local l;
  // `sigue` arrives percent-decoded, so codigo%2Cpreguntas becomes "codigo,preguntas". The
  // assistant's questions page carries it as an empty text when the query lacks it, whereas the
  // other pages without a query have no such key.
  const std::tuple<const char*, const char*, const char*> casos[] = {
      {"/asistente/acceso", "01", R"({"origen": "asistente"})"},
      {"/asistente/acceso/codigo?sigue=codigo%2Cpreguntas", "02",
       R"({"origen": "asistente", "sigue": "codigo,preguntas"})"},
      {"/asistente/acceso/preguntas", "03", R"({"origen": "asistente", "sigue": ""})"},
      {"/asistente/acceso/listo", "17", R"({"origen": "asistente"})"},
      {"/admin/seguridad", "14", R"({"origen": "admin"})"},
      {"/admin/seguridad/codigo", "15", R"({"origen": "admin"})"},
      {"/admin/seguridad/codigo/nuevo", "02", R"({"origen": "admin"})"},
      {"/admin/seguridad/preguntas", "16", R"({"origen": "admin"})"},
  };
  for (const auto& [ruta, numero, acceso] : casos) {
    auto r = l.pedir(kPc, "GET", ruta);
    EXPECT_EQ(r.result_int(), 200) << ruta;
    EXPECT_EQ(r["cache-control"], "no-store") << ruta;
    EXPECT_EQ(pagina_de(r), numero) << ruta;
    EXPECT_EQ(acceso_de(r), acceso) << ruta;
  }
}

// Pins both conditions of the privilege: the address used and the age of the session.
TEST_F(ConAdmin, LaHoraDeInstalacionNoPideLaClaveSoloEnEstaPc) {
  auto r = estado();
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_EQ(r["cache-control"], "no-store");
  EXPECT_EQ(r.body(), "{\"aviso_pc\":null,\"avisos\":[],\"codigo\":false,\"pide_clave\":false,\"preguntas\":false}\n");
  // The same session through the network's address asks it.
  EXPECT_NE(estado("192.168.0.5:8080").body().find("\"pide_clave\":true"), std::string::npos);
  // The hour is exclusive at its end: at 3599 s no password is asked, and one second later, at
  // exactly 3600 s, it is.
  reloj->avanzar(std::chrono::seconds(3599));
  EXPECT_NE(estado().body().find("\"pide_clave\":false"), std::string::npos);
  reloj->avanzar(std::chrono::seconds(1));
  EXPECT_NE(estado().body().find("\"pide_clave\":true"), std::string::npos);
}

// Ending the assistant closes the privilege at once, with no clock advance, and the rest of the
// test relies on the password being asked from here on.
TEST_F(ConAdmin, TerminarElAsistenteAcabaElPrivilegio) {
  auto r = post("/api/acceso/asistente/terminar", "{}");
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_EQ(r["cache-control"], "no-store");
  EXPECT_EQ(r.body(), "{\"ok\":true}\n");
  EXPECT_NE(estado().body().find("\"pide_clave\":true"), std::string::npos);

  // A generation without the current password is a failed login: a row for
  // the name and origin, one for the address.
  r = post("/api/acceso/codigo/generar", "{}");
  EXPECT_EQ(r.result_int(), 400);
  EXPECT_EQ(r.body(), kClaveErrada);
  EXPECT_EQ(fallos(), "2");
  // Differs from the right password only in the case of its first letter, so the comparison is
  // case-sensitive. It adds another two rows, from 2 to 4.
  EXPECT_EQ(post("/api/acceso/codigo/generar", "{\"pin_actual\":\"clave1\"}").body(), kClaveErrada);
  EXPECT_EQ(fallos(), "4");
  r = post("/api/acceso/codigo/generar", "{\"pin_actual\":\"Clave1\"}");
  EXPECT_EQ(r.result_int(), 200) << r.body();
  // Of the four rows, the two for the name go and the two for the address stay.
  EXPECT_EQ(fallos(), "2") << "a right password clears the name's failures";

  // Saving the questions asks it too; confirming a code never does.
  const std::string tres =
      R"({"preguntas":[{"pregunta":"a","respuesta":"1"},{"pregunta":"b","respuesta":"2"},{"pregunta":"c","respuesta":"3"}])";
  EXPECT_EQ(post("/api/acceso/preguntas", tres + "}").body(), kClaveErrada);
  EXPECT_EQ(post("/api/acceso/preguntas", tres + ",\"pin_actual\":\"Clave1\"}").body(), "{\"ok\":true}\n");
  // The body has no "pin_actual", yet the refusal names "ultimos4": the request got past the point
  // where a password would have been asked.
  r = post("/api/acceso/codigo/confirmar", "{\"ultimos4\":\"\"}");
  EXPECT_EQ(r.result_int(), 400);
  EXPECT_NE(r.body().find("\"campo\":\"ultimos4\""), std::string::npos) << r.body();
}

// Follows one code from generation to confirmation. It counts as configured only once confirmed,
// and a failed confirmation leaves it pending, so the later right one still succeeds.
TEST_F(ConAdmin, ElCodigoSeConfirmaConSusUltimosCuatro) {
  auto r = post("/api/acceso/codigo/generar", "{}");
  ASSERT_EQ(r.result_int(), 200) << r.body();
  EXPECT_EQ(r["cache-control"], "no-store");
  std::smatch m;
  const std::string cuerpo = r.body();
  // Eight groups of four joined by hyphens, 39 characters in all, from digits and capitals without
  // I, L, O and U.
  ASSERT_TRUE(std::regex_match(cuerpo, m, std::regex(R"re(\{"codigo":"((?:[0-9A-HJKMNP-TV-Z]{4}-){7}[0-9A-HJKMNP-TV-Z]{4})"\}\n)re")))
      << cuerpo;
  const std::string codigo = m[1];
  // Sends the whole code, which does end in the right four characters, to show that the field must
  // hold just those four and is not cut down to its tail.
  r = post("/api/acceso/codigo/confirmar", "{\"ultimos4\":\"" + codigo + "\"}");
  EXPECT_EQ(r.result_int(), 400);
  EXPECT_EQ(r.body(),
            "{\"campo\":\"ultimos4\",\"error\":\"Los cuatro caracteres no coinciden. Revis\\u00e1 tu copia.\"}\n");
  EXPECT_NE(estado().body().find("\"codigo\":false"), std::string::npos);

  std::string ultimos = codigo.substr(codigo.size() - 4);
  // Lower-cased on purpose: the confirmation must accept the four characters in either case.
  for (char& ch : ultimos) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // Form-encoded, as a plain form would send it.
  r = l.pedir(kPc, "POST", "/api/acceso/codigo/confirmar",
              {{"X-Auth-Token", token}, {"Content-Type", "application/x-www-form-urlencoded"}}, "ultimos4=" + ultimos);
  EXPECT_EQ(r.result_int(), 200) << r.body();
  EXPECT_EQ(r.body(), "{\"ok\":true}\n");
  EXPECT_NE(estado().body().find("\"codigo\":true"), std::string::npos);
  // Nothing is pending any more.
  r = post("/api/acceso/codigo/confirmar", "{\"ultimos4\":\"" + ultimos + "\"}");
  EXPECT_EQ(r.body(),
            "{\"campo\":\"ultimos4\",\"error\":\"No hay un c\\u00f3digo nuevo para confirmar. Gener\\u00e1 uno de "
            "nuevo.\"}\n");

  // The same with a JSON body.
  const std::string otro = post("/api/acceso/codigo/generar", "{}").body();
  // The body ends with the four characters, then a quote, a brace and a newline, so they start 7
  // from the end.
  const std::string cuatro = otro.substr(otro.size() - 7, 4);
  EXPECT_EQ(post("/api/acceso/codigo/confirmar", "{\"ultimos4\":\"" + cuatro + "\"}").body(), "{\"ok\":true}\n");
}

// Every refused body leaves the questions unconfigured, and these errors carry no "campo" key,
// unlike those of the password and the code.
TEST_F(ConAdmin, LasPreguntasRechazadasNoSeGuardan) {
  // One character over the limit of 200 that the message states.
  const std::string largo(201, 'x');
  // The cases are too few questions, an overlong one, an element that is not an object and a value
  // that is not a list. The stray "b" is reported as question 2 left blank, so positions in the
  // message count from 1.
  const std::pair<std::string, std::string> casos[] = {
      {R"({"preguntas":[{"pregunta":"a","respuesta":"1"},{"pregunta":"b","respuesta":"2"}]})",
       "Tienen que ser tres preguntas, cada una con su respuesta."},
      {R"({"preguntas":[{"pregunta":")" + largo +
           R"(","respuesta":"1"},{"pregunta":"b","respuesta":"2"},{"pregunta":"c","respuesta":"3"}]})",
       "La pregunta 1 o su respuesta tiene m\\u00e1s de 200 caracteres."},
      {R"({"preguntas":[{"pregunta":"a","respuesta":"1"},"b",{"pregunta":"c","respuesta":"3"}]})",
       "Escrib\\u00ed la pregunta 2."},
      {R"({"preguntas":"no"})", "Tienen que ser tres preguntas, cada una con su respuesta."},
  };
  for (const auto& [cuerpo, mensaje] : casos) {
    auto r = post("/api/acceso/preguntas", cuerpo);
    EXPECT_EQ(r.result_int(), 400) << cuerpo;
    EXPECT_EQ(r.body(), "{\"error\":\"" + mensaje + "\"}\n") << cuerpo;
  }
  EXPECT_NE(estado().body().find("\"preguntas\":false"), std::string::npos);
}

// Both kinds of notice stay in the state until they are marked as seen, each through its own
// route.
TEST_F(ConAdmin, LosAvisosYLaMudanzaHastaQueSeVen) {
  l.ejecutar("INSERT INTO acceso.avisos (texto) VALUES ('uno'), ('dos')");
  l.ejecutar("UPDATE acceso.instalacion SET mudanza = 1");
  EXPECT_EQ(estado().body(),
            "{\"aviso_pc\":\"Los aparatos y la recuperaci\\u00f3n son de esta PC: volv\\u00e9 a vincular los aparatos "
            "y a configurar la recuperaci\\u00f3n.\",\"avisos\":[{\"id\":1,\"texto\":\"uno\"},{\"id\":2,\"texto\":"
            "\"dos\"}],\"codigo\":false,\"pide_clave\":false,\"preguntas\":false}\n");
  // Only a JSON integer names a notice.
  for (const char* cuerpo : {"{\"id\":\"1\"}", "{\"id\":1.0}", "{\"id\":99999999999999999999}", "{}", "[1]"}) {
    // A body that names no notice is still answered with ok; the count after the loop is what
    // proves that nothing was marked.
    auto r = post("/api/acceso/avisos/visto", cuerpo);
    EXPECT_EQ(r.body(), "{\"ok\":true}\n") << cuerpo;
  }
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM acceso.avisos WHERE leido = 0"), "2");
  EXPECT_EQ(post("/api/acceso/avisos/visto", "{\"id\":1}").body(), "{\"ok\":true}\n");
  // This route takes an empty body.
  EXPECT_EQ(post("/api/acceso/mudanza/vista", "").body(), "{\"ok\":true}\n");
  EXPECT_EQ(estado().body(),
            "{\"aviso_pc\":null,\"avisos\":[{\"id\":2,\"texto\":\"dos\"}],\"codigo\":false,\"pide_clave\":false,"
            "\"preguntas\":false}\n");
}

// Recovery settings are refused with 403 to a signed-in user without the admin role and with 401
// to a caller without a session. The count question is open to other roles but answers only about
// the caller's own counts.
TEST_F(ConAdmin, QuienPuedeConfigurarYQuienPreguntaPorElConteo) {
  l.usuario("gere", {"gerencia"});
  l.usuario("mozo", {"mozo"});
  const std::string gere = l.entrar("gere");
  const std::string mozo = l.entrar("mozo");
  EXPECT_EQ(l.pedir(kPc, "GET", "/api/acceso/estado", {{"X-Auth-Token", gere}}).result_int(), 403);
  EXPECT_EQ(l.pedir(kPc, "GET", "/api/acceso/estado").result_int(), 401);
  auto conteo = [&](const std::string& t) { return l.pedir(kPc, "GET", "/api/conteo/en-curso", {{"X-Auth-Token", t}}); };
  auto r = conteo(gere);
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_EQ(r["cache-control"], "no-store");
  EXPECT_EQ(r.body(), "{\"id_sesion\":null}\n");

  const std::string id = l.uno("SELECT id FROM usuarios WHERE nombre = 'mozo'");
  l.ejecutar("INSERT INTO conteos_sesion (id, id_usuario_conteo) VALUES (1, " + id + ")");
  EXPECT_EQ(conteo(mozo).body(), "{\"id_sesion\":null}\n") << "a count without lines is not offered";
  l.ejecutar("INSERT INTO conteos_sesion (id, id_usuario_conteo) VALUES (2, " + id + "), (3, " + id + ")");
  l.ejecutar("INSERT INTO conteos_sesion (id, id_usuario_conteo, estado) VALUES (4, " + id + ", 'aprobada')");
  l.ejecutar("INSERT INTO conteos_linea (id_sesion, id_ingrediente) VALUES (2, 1), (3, 1), (4, 1)");
  // Counts 2, 3 and 4 have a line, but 4 is already approved and 1 has none. Of the two that
  // qualify, the answer is 3, the one with the higher id.
  EXPECT_EQ(conteo(mozo).body(), "{\"id_sesion\":3}\n");
  EXPECT_EQ(conteo(gere).body(), "{\"id_sesion\":null}\n");
}

// With authentication switched off there is no named administrator: the recovery state is refused,
// while ending the assistant and asking for a count still answer normally.
TEST(Pantallas, SinUsuarioNoHayOpcionesDeRecuperacion) {
  Local l(Opciones{.sin_auth = true});
  auto r = l.pedir(kPc, "GET", "/api/acceso/estado");
  EXPECT_EQ(r.result_int(), 400);
  EXPECT_EQ(r.body(),
            "{\"error\":\"Entr\\u00e1 con tu usuario de administrador para configurar la recuperaci\\u00f3n.\"}\n");
  EXPECT_EQ(l.json(kPc, "POST", "/api/acceso/asistente/terminar", "{}").body(), "{\"ok\":true}\n");
  EXPECT_EQ(l.pedir(kPc, "GET", "/api/conteo/en-curso").body(), "{\"id_sesion\":null}\n");
}

}  // namespace
}  // namespace servidor::acceso_pantallas
