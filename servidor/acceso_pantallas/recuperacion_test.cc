/*
 * Drives the recovery of a forgotten administrator password over HTTP and checks status codes,
 * JSON bodies, redirects and the pages that come out. The fixture prepares a code or three
 * questions with the administrator's session, then plays the user who has none: a right code or
 * right answers earn a permission, the permission sets the new password, and afterwards it opens
 * the closing pages. The order matters, because the wrong attempts and the stage of a permission
 * carry over from one request to the next within a test. Expiry is tested by moving the clock by
 * hand, and some tests read or alter the database directly. The last test skips HTTP and hands the
 * patterns straight to the dispatcher.
 */
#include "servidor/acceso_pantallas/recuperacion.h"

#include <gtest/gtest.h>

#include <regex>

#include "acceso/auth/claves.h"
#include "acceso/ritmo.h"
#include "servidor/acceso_pantallas/apoyo_pruebas.h"
#include "servidor/acceso_pantallas/pantallas.h"
#include "servidor/respaldo/memoria.h"

namespace servidor::acceso_pantallas {
namespace {

using pruebas_pantallas::acceso_de;
using pruebas_pantallas::kPc;
using pruebas_pantallas::pagina_de;
using ::pruebas::RespuestaHttp;

// The bodies are compared byte for byte. The server writes non-ASCII letters as JSON escapes, so
// the doubled backslash here stands for one real backslash in the body, and the final newline is
// part of the answer.
const std::string kNoCoincideCodigo = "{\"error\":\"El c\\u00f3digo no es correcto o ya se us\\u00f3.\"}\n";
const std::string kNoCoincidenRespuestas = "{\"error\":\"Las respuestas no coinciden.\"}\n";
const std::string kEspera15 =
    "{\"error\":\"Hubo varios intentos que no coincidieron. Esper\\u00e1 15 minutos.\",\"espera_minutos\":15}\n";
const std::string kVencida =
    "{\"error\":\"La verificaci\\u00f3n venci\\u00f3. Volv\\u00e9 a empezar desde \\u00ab\\u00bfOlvidaste tu "
    "contrase\\u00f1a?\\u00bb.\"}\n";
const std::string kSoloEnLaPc =
    "{\"error\":\"La contrase\\u00f1a del administrador s\\u00f3lo se puede recuperar en la computadora donde corre "
    "Velmo-lab.\"}\n";

TEST(ConsultaUsuario, CadaByteFueraDeLoSeguroVaEnPorCiento) {
  // Encoding goes by byte, not by letter: "é" is the two UTF-8 bytes C3 A9 and gives "%C3%A9". A
  // space becomes "%20", not "+", and a real "+" becomes "%2B", so the two cannot be confused. An
  // empty name gives no "?usuario=" at all.
  const std::pair<const char*, const char*> casos[] = {
      {"", ""},
      {"José Pérez", "?usuario=Jos%C3%A9%20P%C3%A9rez"},
      {"a-_.!~*'()Z9", "?usuario=a-_.!~*'()Z9"},
      {"a+b&c=d/e?#%", "?usuario=a%2Bb%26c%3Dd%2Fe%3F%23%25"},
  };
  for (const auto& [nombre, q] : casos) EXPECT_EQ(consulta_usuario(nombre), q) << nombre;
}

struct Recuperar : pruebas_pantallas::ConAdmin {
  // A confirmed code of the administrator; the code as shown.
  std::string codigo_activo() {
    const std::string cuerpo = post("/api/acceso/codigo/generar", "{}").body();
    // The code starts after an 11-character JSON prefix and is 39 characters long, so substr(35)
    // below is its last four, positions 35 to 38. A change of the key or of the code's format
    // breaks these offsets.
    const std::string codigo = cuerpo.substr(11, 39);
    EXPECT_EQ(post("/api/acceso/codigo/confirmar", "{\"ultimos4\":\"" + codigo.substr(35) + "\"}").body(),
              "{\"ok\":true}\n");
    return codigo;
  }
  // The data is chosen for later checks: the tags in the first question test the escaping on the
  // page, and the outer spaces, inner space, accents and "ñ" of the answers test how answers are
  // compared.
  void tres_preguntas() {
    EXPECT_EQ(post("/api/acceso/preguntas",
                   R"({"preguntas":[{"pregunta":"¿Nombre de <b>mamá</b>?","respuesta":" María José "},)"
                   R"({"pregunta":"¿Apellido?","respuesta":"Muñoz"},{"pregunta":"¿Sí?","respuesta":"Sí"}]})")
                  .body(),
              "{\"ok\":true}\n");
  }
  // A recovery request without a session.
  RespuestaHttp api(std::string_view ruta, std::string cuerpo, std::string host = "localhost:8080") {
    // Both the client address and the Host header decide whether a request counts as made on the
    // server's PC, so a test can spoil just one of them through the last parameter.
    return l.json(kPc, "POST", ruta, std::move(cuerpo), {{"Host", host}});
  }
  RespuestaHttp con_codigo(const std::string& codigo) {
    return api("/api/recuperacion/codigo", "{\"usuario\":\"admin\",\"codigo\":\"" + codigo + "\"}");
  }
  RespuestaHttp formulario(std::string_view ruta, const std::string& permiso) {
    // The permission is 48 hexadecimal digits, so it goes into the form body without
    // percent-encoding.
    return l.pedir(kPc, "POST", ruta, {{"Content-Type", "application/x-www-form-urlencoded"}}, "permiso=" + permiso);
  }
  RespuestaHttp ver(std::string_view ruta, const char* desde = kPc) { return l.pedir(desde, "GET", ruta); }
  static std::string permiso_de(const RespuestaHttp& r) {
    std::smatch m;
    // The match results point into the string they were made from, so the body needs a named copy
    // that outlives them. The whole body must match; an error answer gives an empty string.
    const std::string b = r.body();
    return std::regex_match(b, m, std::regex(R"re(\{"permiso":"([0-9a-f]{48})"\}\n)re")) ? std::string(m[1]) : "";
  }
  std::string entrar_con(std::string_view clave) {
    return std::to_string(
        l.json(kPc, "POST", "/api/login", "{\"nombre\":\"admin\",\"pin\":\"" + std::string(clave) + "\"}").result_int());
  }
};

TEST_F(Recuperar, SoloDesdeLaPcDelLocal) {
  codigo_activo();
  auto r = ver("/recuperar?usuario=admin", "127.0.0.2");
  EXPECT_EQ(pagina_de(r), "11");
  EXPECT_EQ(acceso_de(r), "{}");
  EXPECT_EQ(ver("/recuperar/listo", "127.0.0.2").result_int(), 200) << "not even the redirect";
  // A paired phone of the administrator's passes the signature check only.
  const std::int64_t admin = std::stoll(l.uno("SELECT id FROM usuarios WHERE nombre = 'admin'"));
  auto telefono = l.vincular(1, admin, {admin}, true);
  const std::string cuerpo = "{\"usuario\":\"admin\",\"codigo\":\"x\"}";
  // The signature is made over the same method, path and body that are sent, so the 403 comes from
  // the place rule and not from a bad signature.
  r = l.json("127.0.0.2", "POST", "/api/recuperacion/codigo", cuerpo, telefono.firmar("POST", "/api/recuperacion/codigo", cuerpo));
  EXPECT_EQ(r.result_int(), 403);
  EXPECT_EQ(r.body(), kSoloEnLaPc);
  r = api("/api/recuperacion/codigo", "{\"usuario\":\"admin\",\"codigo\":\"x\"}", "192.168.0.5:8080");
  EXPECT_EQ(r.result_int(), 403);
  EXPECT_EQ(r.body(), kSoloEnLaPc);
  // The place is checked before an attempt is counted. Otherwise requests from other devices could
  // pause the recovery for the person at the PC.
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM acceso.recuperacion_intentos"), "0") << "the limiter is not touched";
}

TEST_F(Recuperar, LaEntradaLlevaALoQueElAdministradorPreparo) {
  l.usuario("caja", {"cajero"});
  l.usuario("José Pérez", {"admin"});
  auto r = ver("/recuperar");
  EXPECT_EQ(r.result_int(), 302);
  EXPECT_EQ(r["location"], "/login");
  // A user who is not an administrator, an unknown name and an administrator with nothing prepared
  // get the same page, so it does not reveal which names exist.
  for (const char* ruta : {"/recuperar?usuario=caja", "/recuperar/codigo?usuario=nadie", "/recuperar?usuario=admin"})
    EXPECT_EQ(pagina_de(ver(ruta)), "12") << ruta;
  r = ver("/recuperar?usuario=Jos%C3%A9%20P%C3%A9rez");
  EXPECT_EQ(pagina_de(r), "12");
  EXPECT_NE(r.body().find("href=\"/recuperar/sin-recuperacion?usuario=Jos%C3%A9%20P%C3%A9rez\""), std::string::npos);

  // What the request carries reaches the script only as JSON text.
  r = ver("/recuperar?usuario=%3C/script%3E%3Cb%3E");
  // The raw string keeps its backslashes: "<" must arrive as the six characters of its JSON
  // escape, since a literal closing script tag would end the page's script block early.
  EXPECT_EQ(acceso_de(r),
            R"({"opciones": {"codigo": false, "preguntas": false}, "origen": "recuperacion", )"
            R"("usuario": "\u003c/script\u003e\u003cb\u003e"})");

  tres_preguntas();
  r = ver("/recuperar/codigo?usuario=admin");
  EXPECT_EQ(r["cache-control"], "no-store");
  EXPECT_EQ(pagina_de(r), "05") << "a method not prepared lands on the choice";
  EXPECT_EQ(acceso_de(r),
            R"({"opciones": {"codigo": false, "preguntas": true}, "origen": "recuperacion", "usuario": "admin"})");
  // The spaces around the name are dropped before the user is looked up.
  r = ver("/recuperar/preguntas?usuario=%20admin%20");
  EXPECT_EQ(pagina_de(r), "07");
  EXPECT_NE(r.body().find("\">¿Nombre de &lt;b&gt;mamá&lt;"), std::string::npos) << "escaped";
  EXPECT_NE(r.body().find("¿Apellido?</label>"), std::string::npos);
  EXPECT_EQ(pagina_de(ver("/recuperar/espera?usuario=admin&via=codigo")), "10");
  // The waiting page can be opened with no pause running; it then reports 0 minutes.
  EXPECT_EQ(acceso_de(ver("/recuperar/espera?usuario=admin&via=codigo")),
            R"({"minutos": 0, "opciones": {"codigo": false, "preguntas": true}, "origen": "recuperacion", )"
            R"("usuario": "admin", "via": "codigo"})");
  EXPECT_EQ(pagina_de(ver("/recuperar/sin-recuperacion?usuario=admin")), "13");
  EXPECT_EQ(pagina_de(ver("/recuperar/empezar-de-cero?usuario=admin")), "18");
  // A plain GET has no body to carry a permission, so these two pages send the visitor to the
  // login.
  for (const char* ruta : {"/recuperar/nueva", "/recuperar/listo"}) EXPECT_EQ(ver(ruta)["location"], "/login");
}

TEST_F(Recuperar, CincoCodigosErradosSeguidosPausanLaRecuperacion) {
  const std::string codigo = codigo_activo();
  // A wrong name is answered like a wrong code, and counts nothing.
  EXPECT_EQ(api("/api/recuperacion/codigo", "{\"usuario\":\"nadie\",\"codigo\":\"x\"}").body(), kNoCoincideCodigo);
  // Only the first character changes, so the attempt keeps the right length. Four failures stay
  // one below the limit of five, which is why the right code still works next.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(con_codigo("O" + codigo.substr(1)).body(), kNoCoincideCodigo) << i;
  auto r = con_codigo(codigo);
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_EQ(r["cache-control"], "no-store");
  EXPECT_EQ(permiso_de(r).size(), 48u) << r.body();
  // The right code started the count again.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(con_codigo("x").body(), kNoCoincideCodigo) << i;
  // The fifth failure in a row is itself answered with 429, not just the request after it. Had the
  // right code not cleared the earlier four, the first "x" above would already have been the
  // fifth.
  r = con_codigo("x");
  EXPECT_EQ(r.result_int(), 429);
  EXPECT_EQ(r.body(), kEspera15);
  EXPECT_EQ(con_codigo(codigo).result_int(), 429) << "not even the right code while paused";
  r = ver("/recuperar?usuario=admin");
  EXPECT_EQ(pagina_de(r), "10");
  EXPECT_NE(acceso_de(r).find("\"minutos\": 15"), std::string::npos) << acceso_de(r);
}

TEST_F(Recuperar, ElPermisoAbreLaClaveNuevaYDespuesElCodigoNuevo) {
  const std::string codigo = codigo_activo();
  tres_preguntas();
  const std::string viejo = con_codigo(codigo).body().substr(12, 48);
  // One second past the ten minutes. The page then redirects to the login, while the JSON route
  // answers 403 with a message.
  reloj->avanzar(std::chrono::seconds(601));
  EXPECT_EQ(formulario("/recuperar/nueva", viejo)["location"], "/login");
  auto r = api("/api/recuperacion/nueva", "{\"permiso\":\"" + viejo + "\",\"pin\":\"Nueva12\"}");
  EXPECT_EQ(r.result_int(), 403);
  EXPECT_EQ(r.body(), kVencida);

  // The same code earns a second permission: checking a code does not spend it, only a completed
  // password change does.
  const std::string permiso = permiso_de(con_codigo(codigo));
  ASSERT_FALSE(permiso.empty());
  r = formulario("/recuperar/nueva", permiso);
  EXPECT_EQ(pagina_de(r), "08");
  EXPECT_EQ(acceso_de(r), R"({"opciones": {"codigo": true, "preguntas": true}, "origen": "recuperacion", "permiso": ")" +
                              permiso + R"(", "usuario": "admin", "via": "codigo"})");
  // This password lacks only the upper-case letter. The refusal leaves the permission usable, as
  // the next request shows.
  r = api("/api/recuperacion/nueva", "{\"permiso\":\"" + permiso + "\",\"pin\":\"nueva12\"}");
  EXPECT_EQ(r.result_int(), 400);
  EXPECT_EQ(r.body(), "{\"campo\":\"pin\",\"error\":\"La contrase\\u00f1a debe tener al menos 6 caracteres, con al "
                      "menos una letra, un n\\u00famero y una may\\u00fascula.\"}\n");
  r = api("/api/recuperacion/nueva", "{\"permiso\":\"" + permiso + "\",\"pin\":\"Nueva12\"}");
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_EQ(r["cache-control"], "no-store");
  // The options are those left after the change: the code just used is gone, the questions remain.
  EXPECT_EQ(r.body(), "{\"opciones\":{\"codigo\":false,\"preguntas\":true},\"via\":\"codigo\"}\n");
  EXPECT_EQ(con_codigo(codigo).body(), kNoCoincideCodigo) << "the code that served is spent";
  EXPECT_EQ(l.pedir(kPc, "GET", "/api/yo", {{"X-Auth-Token", token}}).result_int(), 401) << "sessions end";
  EXPECT_EQ(entrar_con("Clave1"), "400");
  EXPECT_EQ(entrar_con("Nueva12"), "200");

  // The same permission now opens only the pages after the change.
  EXPECT_EQ(formulario("/recuperar/nueva", permiso)["location"], "/login");
  // The change moved the permission to its next stage, so a second change with it is refused just
  // like an expired one.
  EXPECT_EQ(api("/api/recuperacion/nueva", "{\"permiso\":\"" + permiso + "\",\"pin\":\"Otra123\"}").body(), kVencida);
  r = formulario("/recuperar/listo", permiso);
  EXPECT_EQ(pagina_de(r), "09");
  EXPECT_NE(acceso_de(r).find(R"("opciones": {"codigo": false, "preguntas": true})"), std::string::npos);
  EXPECT_EQ(pagina_de(formulario("/recuperar/codigo-nuevo", permiso)), "02");

  // With it, a new code from this PC only, confirmed without a session.
  r = api("/api/acceso/codigo/generar", "{\"permiso\":\"" + permiso + "\"}", "192.168.0.5:8080");
  EXPECT_EQ(r.result_int(), 403);
  EXPECT_EQ(r.body(), "{\"error\":\"S\\u00f3lo desde la PC del local.\"}\n");
  r = api("/api/acceso/codigo/generar", "{\"permiso\":\"" + permiso + "\"}");
  ASSERT_EQ(r.result_int(), 200) << r.body();
  const std::string nuevo = r.body().substr(11, 39);
  EXPECT_EQ(api("/api/acceso/codigo/confirmar", "{\"permiso\":\"" + permiso + "\",\"ultimos4\":\"" + nuevo.substr(35) + "\"}")
                .body(),
            "{\"ok\":true}\n");
  EXPECT_EQ(permiso_de(con_codigo(nuevo)).size(), 48u);

  // The clock has not moved since this permission was issued at second 601, so it is now exactly
  // 600 seconds old and already expired. The password change in between did not extend it.
  reloj->avanzar(std::chrono::seconds(600));
  r = api("/api/acceso/codigo/generar", "{\"permiso\":\"" + permiso + "\"}");
  EXPECT_EQ(r.result_int(), 403);
  EXPECT_EQ(r.body(), "{\"error\":\"La verificaci\\u00f3n venci\\u00f3.\"}\n");
  EXPECT_EQ(formulario("/recuperar/listo", permiso)["location"], "/login");
}

TEST_F(Recuperar, LasRespuestasSeComparanSinMayusculasTildesNiEspacios) {
  const std::string codigo = codigo_activo();
  tres_preguntas();
  // Takes the answers as raw JSON, so that a list that is too short or a value that is not a list
  // can be sent too.
  auto con = [&](const char* respuestas) {
    return api("/api/recuperacion/preguntas", std::string("{\"usuario\":\"admin\",\"respuestas\":") + respuestas + "}");
  };
  // At most three failures come before the right answers, so the limit of five is not reached.
  EXPECT_EQ(con(R"(["mariajose","Munoz","si"])").body(), kNoCoincidenRespuestas) << "ñ is not n";
  EXPECT_EQ(con(R"(["mariajose","muñoz"])").body(), kNoCoincidenRespuestas);
  EXPECT_EQ(con(R"("mariajose")").body(), kNoCoincidenRespuestas);
  // "MARIAJOSE" matches the stored " María José ": case, accents and spaces are ignored, the inner
  // one included. "ñ" still has to be "ñ".
  const std::string permiso = permiso_de(con(R"(["MARIAJOSE"," muñoz","SI"])"));
  ASSERT_FALSE(permiso.empty());
  auto r = api("/api/recuperacion/nueva", "{\"permiso\":\"" + permiso + "\",\"pin\":\"Nueva12\"}");
  EXPECT_EQ(r.body(), "{\"opciones\":{\"codigo\":true,\"preguntas\":true},\"via\":\"preguntas\"}\n");
  EXPECT_EQ(permiso_de(con_codigo(codigo)).size(), 48u) << "a reset by the answers keeps the code";
}

TEST_F(Recuperar, SiNoSePuedeGastarElCodigoLaClaveViejaSigue) {
  const std::string codigo = codigo_activo();
  const std::string permiso = permiso_de(con_codigo(codigo));
  // The trigger makes SQLite abort the deletion of the code, a step the password change needs. The
  // new password must not remain when that step fails, or the code could be used again after
  // serving once.
  l.ejecutar("CREATE TRIGGER acceso.guardar_codigo BEFORE DELETE ON recuperacion_codigo "
             "BEGIN SELECT RAISE(ABORT, 'solo lectura'); END");
  auto r = api("/api/recuperacion/nueva", "{\"permiso\":\"" + permiso + "\",\"pin\":\"Nueva12\"}");
  EXPECT_EQ(r.result_int(), 500);
  EXPECT_NE(r["content-type"].find("text/html"), std::string_view::npos);
  EXPECT_EQ(entrar_con("Nueva12"), "400");
  EXPECT_EQ(entrar_con("Clave1"), "200");
  l.ejecutar("DROP TRIGGER acceso.guardar_codigo");
  // This earns a second permission, and the first one still opens its page below: a new permission
  // does not cancel an earlier one.
  EXPECT_EQ(permiso_de(con_codigo(codigo)).size(), 48u) << "the code is still there";
  // The permission is still in its first stage: the user can try again.
  EXPECT_EQ(pagina_de(formulario("/recuperar/nueva", permiso)), "08");
}

TEST_F(Recuperar, UnCambioDeLosDatosOlvidaPermisosPrivilegiosYRitmos) {
  const std::string permiso = permiso_de(con_codigo(codigo_activo()));
  // Both budgets of the customers used up: the check-ins of one phone, the
  // refused requests of another.
  const std::string con_nombre = "{\"nombre\":\"Ana\"}";
  // Five check-ins fit the budget and the sixth gets 429. The refused requests come from another
  // address, so that each budget is used up on its own.
  for (int i = 0; i < 5; ++i) l.json("127.0.0.2", "POST", "/api/mesa/3/ingresar", con_nombre);
  ASSERT_EQ(l.json("127.0.0.2", "POST", "/api/mesa/3/ingresar", con_nombre).result_int(), 429);
  for (std::uint32_t i = 0; i < ::acceso::ritmo::kRechazosPorMinuto; ++i)
    l.json("127.0.0.3", "POST", "/api/mesa/3/ingresar", "{}");
  ASSERT_EQ(l.json("127.0.0.3", "POST", "/api/mesa/3/ingresar", "{}").result_int(), 429);

  // The clock stays still, so the answers that follow can change only because the memory was
  // emptied, not because a minute passed.
  respaldo::vaciar_estado_en_memoria(*l.estado);
  EXPECT_EQ(formulario("/recuperar/nueva", permiso)["location"], "/login");
  EXPECT_NE(estado().body().find("\"pide_clave\":true"), std::string::npos);
  EXPECT_EQ(l.json("127.0.0.2", "POST", "/api/mesa/3/ingresar", con_nombre).result_int(), 201);
  // 400 is the ordinary refusal of a check-in without a name; 429 here would mean that the old
  // count survived.
  EXPECT_EQ(l.json("127.0.0.3", "POST", "/api/mesa/3/ingresar", "{}").result_int(), 400);
}

TEST_F(Recuperar, UnPatronQueNingunaPantallaAtiendeEsNoEncontrado) {
  app::PedidoEntrante p;
  p.metodo = "GET";
  p.ip_cliente = kPc;
  // With the PC's address and a local Host the request passes for one made on the server's PC, so
  // the 404 is about the pattern and not the place.
  p.cabeceras.poner("host", "localhost:8080");
  // "/recuperarx" shares the prefix of the recovery pages without being one of them, so matching
  // the beginning alone must not be enough. The last pattern checks the same for the access
  // routes.
  for (const char* regla : {"/recuperarx", "/recuperar/otra", "/api/recuperacion/x", "/api/acceso/nada"}) {
    p.ruta = p.ruta_cruda = regla;
    const app::Respuesta r = atender_pantallas(*l.estado, p, {}, regla);
    EXPECT_EQ(r.estado, 404) << regla;
  }
}

}  // namespace
}  // namespace servidor::acceso_pantallas
