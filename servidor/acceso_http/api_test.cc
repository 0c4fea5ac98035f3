#include "servidor/acceso_http/api.h"

#include <gtest/gtest.h>

#include <future>
#include <set>

#include "acceso/auth/permisos.h"
#include "acceso/ritmo.h"
#include "acceso/sesiones.h"
#include "servidor/acceso_http/apoyo_pruebas.h"
#include "servidor/app/paginas.h"
#include "servidor/despacho_nucleo/rutas.h"

namespace servidor::acceso_http {
namespace {

using pruebas_acceso::Local;
using pruebas_acceso::Cabs;
using pruebas_acceso::Opciones;

const std::string kNoEncontrado = "{\"error\":\"no encontrado\"}\n";
const std::string kSinFirma =
    "{\"error\":\"Este aparato no est\\u00e1 vinculado. Pedile al admin que lo vincule desde "
    "Administraci\\u00f3n.\",\"firma\":\"sin_firma\"}\n";
const std::string kInvalidas = "{\"error\":\"Usuario o contrase\\u00f1a inv\\u00e1lidos\"}\n";

TEST(ReglaDeRutaAcceso, PropiasLuegoLasFilasDeAcceso) {
  const std::tuple<const char*, const char*, std::optional<std::string_view>> casos[] = {
      {"PUT", "/api/usuarios/15", "/api/usuarios/<int:id_usuario>"},
      {"PUT", "/api/usuarios/x", std::nullopt},
      {"GET", "/api/usuarios/15", std::nullopt},
      {"HEAD", "/recuperar", "/recuperar"},
      {"GET", "/api/admin/datos/descargar", "/api/admin/datos/descargar"},
      {"HEAD", "/", "/"},
      {"GET", "/api/login", std::nullopt},
      {"POST", "/api/mesa/3/ingresar", "/api/mesa/<mesa>/ingresar"},
      {"POST", "/api/mesa//ingresar", std::nullopt},
      {"POST", "/api/admin/aparatos/7/desvincular", "/api/admin/aparatos/<int:id_aparato>/desvincular"},
      {"GET", "/vincular", "/vincular"},
      {"POST", "/vincular", std::nullopt},
      {"GET", "/admin", std::nullopt},
  };
  for (const auto& [metodo, ruta, regla] : casos)
    EXPECT_EQ(regla_de_ruta_acceso(metodo, ruta), regla) << metodo << " " << ruta;
}

TEST(PermisosRutas, TodaRutaYPaginaTieneSuFila) {
  std::set<std::pair<std::string_view, std::string_view>> filas;
  for (const auto& f : acceso::auth::PERMISOS_RUTAS) filas.emplace(f.metodo, f.regla);
  for (const auto& tabla : despacho_nucleo::TABLAS_DE_RUTAS)
    for (const auto& r : tabla) EXPECT_TRUE(filas.contains({r.metodo, r.regla})) << r.metodo << " " << r.regla;
  for (const auto& p : app::PAGINAS) EXPECT_TRUE(filas.contains({"GET", p.ruta})) << p.ruta;
  // The paths the dispatch matches itself, and the access API's own rules.
  const std::pair<std::string_view, std::string_view> propias[] = {
      {"GET", "/static/<path:filename>"}, {"GET", "/api/salud"},           {"GET", "/recuperacion"},
      {"POST", "/recuperacion/volver"},   {"GET", "/probar/<nonce>"},      {"GET", "/"},
      {"GET", "/login"},                  {"GET", "/instalar"},            {"GET", "/api/yo"},
      {"GET", "/api/admin/usuarios"},     {"POST", "/api/login"},          {"POST", "/api/logout"},
      {"POST", "/api/usuarios"},          {"POST", "/api/bootstrap-admin"}, {"PUT", "/api/usuarios/<int:id_usuario>"},
      {"POST", "/api/mesa/<mesa>/ingresar"},
  };
  for (const auto& fila : propias) EXPECT_TRUE(filas.contains(fila)) << fila.first << " " << fila.second;
}

TEST(AccesoHttp, OtroAparatoSinFirma) {
  Local l;
  auto r = l.json("127.0.0.2", "POST", "/api/login", "{}");
  EXPECT_EQ(r.result_int(), 401);
  EXPECT_EQ(r.body(), kSinFirma);
  EXPECT_NE(l.pedir("127.0.0.2", "GET", "/mozo").result_int(), 401) << "a staff page loads unsigned";
  EXPECT_NE(l.pedir("127.0.0.2", "GET", "/login").result_int(), 401);
  for (auto [metodo, ruta] : {std::pair{"GET", "/api/mozo/mesas"}, {"POST", "/nada"}, {"GET", "/api/nada"}})
    EXPECT_EQ(l.pedir("127.0.0.2", metodo, ruta).body(), kSinFirma) << ruta;
  // A token always asks for a signature, even on a public route.
  EXPECT_EQ(l.pedir("127.0.0.2", "GET", "/api/menu", {{"X-Auth-Token", "t"}}).body(), kSinFirma);
  EXPECT_EQ(l.pedir("127.0.0.2", "GET", "/api/menu").body(), "[]\n");
  // A device that was never paired.
  pruebas_acceso::Aparato falso{9, acceso::azar::Bytes(32, 1)};
  r = l.pedir("127.0.0.2", "GET", "/api/yo", falso.firmar("GET", "/api/yo"));
  EXPECT_EQ(r.result_int(), 401);
  EXPECT_NE(r.body().find("\"firma\":\"aparato_desconocido\""), std::string::npos) << r.body();
}

TEST(AccesoHttp, LaPuertaPrincipalEscondeLoDelPersonal) {
  Local l(Opciones{.con_personal = true});
  ASSERT_NE(l.personal, 0);
  auto r = l.json("127.0.0.2", "POST", "/api/login", "{}");
  EXPECT_EQ(r.result_int(), 404);
  EXPECT_EQ(r.body(), kNoEncontrado);
  EXPECT_EQ(l.pedir("127.0.0.2", "GET", "/api/salud").result_int(), 200);
  EXPECT_EQ(::pruebas::pedir_desde("127.0.0.2", l.personal, "POST", "/api/login").body(), kSinFirma);
}

TEST(AccesoHttp, ElPrimerAdministrador) {
  Local l;
  auto r = l.pedir("127.0.0.1", "GET", "/");
  EXPECT_EQ(r.result_int(), 302);
  EXPECT_EQ(r["location"], "/instalar");
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/login").body(), "sin_usuarios=True");
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/instalar").body().rfind("direccion=", 0), 0u);

  const std::string cuerpo = "{\"nombre\":\"ana\",\"pin\":\"Clave1\"}";
  r = l.json("127.0.0.1", "POST", "/api/bootstrap-admin", cuerpo, {{"Host", "192.168.0.5:8080"}});
  EXPECT_EQ(r.result_int(), 403);
  EXPECT_EQ(r.body(), "{\"error\":\"El primer admin se crea desde la PC del local, no por WiFi\"}\n");
  r = l.json("127.0.0.1", "POST", "/api/bootstrap-admin", "{\"nombre\":5,\"pin\":\"Clave1\"}");
  EXPECT_EQ(r.result_int(), 400);
  EXPECT_EQ(r.body(), "{\"error\":\"El nombre y la contrase\\u00f1a tienen que ser texto\"}\n");
  r = l.pedir("127.0.0.1", "POST", "/api/bootstrap-admin");
  EXPECT_EQ(r.body(), "{\"error\":\"Falta el nombre\"}\n");
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM usuarios"), "0");

  r = l.json("127.0.0.1", "POST", "/api/bootstrap-admin", cuerpo);
  ASSERT_EQ(r.result_int(), 201) << r.body();
  const std::string token = Local::token_de(r);
  ASSERT_EQ(token.size(), 48u);
  const std::string id = l.uno("SELECT id FROM usuarios");
  EXPECT_EQ(r.body().rfind("{\"expira\":\"", 0), 0u) << r.body();
  EXPECT_NE(r.body().find("+00:00\",\"id_estacion_elegida\":null,\"id_usuario\":" + id +
                          ",\"rol\":\"admin\",\"roles\":[\"admin\"],\"token\":\"" + token + "\"}\n"),
            std::string::npos)
      << r.body();
  // 48 hours from now, give or take the time the request took.
  const std::string horas = l.uno(
      "SELECT round((julianday(substr(fecha_expiracion, 1, 19)) - julianday('now')) * 24) FROM sesiones_usuario");
  EXPECT_EQ(horas, "48.0");
  EXPECT_TRUE(l.estado->tabla_acceso->cuando(token));
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM cuentas_financieras"), "4");

  // Only the token's digest is kept, in the session and in its place.
  const std::string resumen = acceso::sesiones::resumen_de_token(token);
  EXPECT_EQ(l.uno("SELECT token FROM sesiones_usuario"), resumen);
  EXPECT_EQ(l.uno("SELECT token_sha || '|' || quote(id_aparato) FROM acceso.sesion_lugar"), resumen + "|NULL");

  r = l.json("127.0.0.1", "POST", "/api/bootstrap-admin", "{\"nombre\":\"beto\",\"pin\":\"Clave1\"}");
  EXPECT_EQ(r.result_int(), 409);
  EXPECT_EQ(r.body(), "{\"error\":\"Ya existen usuarios; us\\u00e1 un admin para crear m\\u00e1s\"}\n");
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/")["location"], "/login");
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/instalar")["location"], "/login");
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/login").body(), "sin_usuarios=False");
}

TEST(AccesoHttp, DosPrimerosAdministradoresALaVezDanUno) {
  Local l;
  auto uno = std::async(std::launch::async, [&] {
    return l.json("127.0.0.1", "POST", "/api/bootstrap-admin", "{\"nombre\":\"ana\",\"pin\":\"Clave1\"}");
  });
  auto otro = l.json("127.0.0.1", "POST", "/api/bootstrap-admin", "{\"nombre\":\"beto\",\"pin\":\"Clave1\"}");
  const std::multiset<unsigned> estados{uno.get().result_int(), otro.result_int()};
  EXPECT_EQ(estados, (std::multiset<unsigned>{201, 409}));
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM usuarios"), "1");
}

TEST(AccesoHttp, EntrarYSalir) {
  Local l;
  const std::string admin = l.primer_admin();
  l.usuario("cami", {"cajero", "mozo"});
  auto r = l.json("127.0.0.1", "POST", "/api/login", "{\"nombre\":\"cami\",\"pin\":\"Clave1\"}");
  EXPECT_EQ(r.result_int(), 400);
  EXPECT_EQ(r.body(), "{\"error\":\"Eleg\\u00ed con qu\\u00e9 rol entr\\u00e1s\",\"roles\":[\"cajero\",\"mozo\"]}\n");
  r = l.json("127.0.0.1", "POST", "/api/login", "{\"nombre\":\"cami\",\"pin\":\"Clave1\",\"rol\":\"admin\"}");
  EXPECT_EQ(r.body(), kInvalidas);
  EXPECT_EQ(l.json("127.0.0.1", "POST", "/api/login", "").body(), kInvalidas);
  testing::internal::CaptureStderr();
  r = l.json("127.0.0.1", "POST", "/api/login", "[1]");
  // The failure's text on the standard error stream, and the log's line of
  // the 500 answered (whose copy goes there too).
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "error interno: AttributeError: .get sobre un no-dict\n"
            "ERROR:servidor:500 en POST /api/login: AttributeError: .get sobre un no-dict\n");
  EXPECT_EQ(r.result_int(), 500);
  EXPECT_EQ(r["content-type"], "text/html; charset=utf-8");

  const std::string cajero = l.entrar("cami", ",\"rol\":\"cajero\"");
  r = l.pedir("127.0.0.1", "GET", "/api/yo", {{"X-Auth-Token", cajero}});
  EXPECT_EQ(r.result_int(), 403);
  EXPECT_EQ(r.body(), "{\"error\":\"requiere rol: admin\"}\n");
  r = l.pedir("127.0.0.1", "GET", "/api/yo", {{"X-Auth-Token", admin}});
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_EQ(r.body(), "{\"id_usuario\":1,\"nombre\":\"admin\"}\n");
  // The route handlers check the same sessions through Servicios::autorizar.
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/api/admin/qr/estado", {{"X-Auth-Token", admin}}).result_int(), 200);
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/api/admin/qr/estado", {{"X-Auth-Token", cajero}}).body(),
            "{\"error\":\"requiere rol: admin\"}\n");
  for (const char* token : {"", "desconocido"}) {
    r = l.pedir("127.0.0.1", "GET", "/api/yo", {{"X-Auth-Token", token}});
    EXPECT_EQ(r.result_int(), 401) << token;
    EXPECT_EQ(r.body(), "{\"error\":\"no autenticado\"}\n") << token;
  }

  // Logging out ends the session; the answer is the same whatever was sent.
  for (const std::string& token : {cajero, std::string("desconocido")}) {
    r = l.pedir("127.0.0.1", "POST", "/api/logout", {{"X-Auth-Token", token}});
    EXPECT_EQ(r.result_int(), 200);
    EXPECT_EQ(r.body(), "{\"ok\":true}\n");
  }
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/api/yo", {{"X-Auth-Token", cajero}}).result_int(), 401);
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM acceso.sesion_lugar WHERE token_sha = '" +
                  acceso::sesiones::resumen_de_token(cajero) + "'"),
            "0");
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/api/yo", {{"X-Auth-Token", admin}}).result_int(), 200);
}

TEST(AccesoHttp, ElPaseDeDesarrolloSoloDesdeEstaPc) {
  Local l(Opciones{.sin_auth = true});
  const std::string pase = "{\"id_usuario\":null,\"nombre\":null}\n";
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/api/yo", {{"Host", "localhost:8080"}}).body(), pase);
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/api/yo", {{"Host", "LOCALHOST:8080"}}).body(), pase);
  struct Caso {
    const char* desde;
    Cabs cabeceras;
  } negados[] = {
      {"127.0.0.1", {{"Host", "localhost:8080"}, {"Origin", "http://otro.example"}}},
      {"127.0.0.1", {{"Host", "192.168.0.5:8080"}}},
      {"127.0.0.1", {{"Host", "localhost:80a"}}},
  };
  for (const auto& caso : negados)
    EXPECT_EQ(l.pedir(caso.desde, "GET", "/api/yo", caso.cabeceras).result_int(), 401) << caso.cabeceras.back().second;
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/api/yo", {{"Host", "localhost:8080"}, {"Origin", "http://localhost:8080"}})
                .body(),
            pase);
}

TEST(AccesoHttp, CambiarYListarUsuarios) {
  Local l;
  const std::string admin = l.primer_admin();
  const Cabs sesion{{"X-Auth-Token", admin}};
  const std::int64_t beto = l.usuario("beto", {"mozo"});
  const std::string ruta = "/api/usuarios/" + std::to_string(beto);
  struct Caso {
    const char* cuerpo;
    unsigned estado;
    std::string respuesta;
  } casos[] = {
      {"{\"activo\":\"no\"}", 400, "{\"error\":\"'activo' tiene que ser true o false (recibido 'no')\"}\n"},
      {"{\"activo\":null}", 400, "{\"error\":\"'activo' tiene que ser true o false (recibido None)\"}\n"},
      {"[1]", 400, "{\"error\":\"El cuerpo del pedido tiene que ser un objeto JSON\"}\n"},
      {"{\"pin\":null,\"nombre\":null,\"roles\":null,\"rol\":\"cajero\"}", 200,
       "{\"actualizado\":true,\"id_usuario\":" + std::to_string(beto) + ",\"sesiones_cerradas\":0}\n"},
  };
  for (const auto& caso : casos) {
    auto r = l.json("127.0.0.1", "PUT", ruta, caso.cuerpo, sesion);
    EXPECT_EQ(r.result_int(), caso.estado) << caso.cuerpo;
    EXPECT_EQ(r.body(), caso.respuesta) << caso.cuerpo;
  }
  EXPECT_EQ(l.uno("SELECT rol FROM usuarios WHERE id = " + std::to_string(beto)), "cajero");
  l.entrar("beto");  // the null password changed nothing
  auto r = l.json("127.0.0.1", "PUT", "/api/usuarios/99999999999999999999", "{}", sesion);
  EXPECT_EQ(r.result_int(), 404);
  EXPECT_EQ(r.body(), kNoEncontrado);

  // Retiring someone takes them off every device's list.
  l.vincular(4, 1, {beto});
  r = l.json("127.0.0.1", "PUT", ruta, "{\"activo\":false}", sesion);
  EXPECT_EQ(r.result_int(), 200) << r.body();
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM acceso.aparato_personas"), "0");

  const auto nombres = [&](const std::string& consulta) {
    auto lista = l.pedir("127.0.0.1", "GET", "/api/admin/usuarios" + consulta, sesion);
    EXPECT_EQ(lista.result_int(), 200);
    return lista.body().find("\"nombre\":\"beto\"") != std::string::npos;
  };
  EXPECT_TRUE(nombres("?inactivos=0"));
  EXPECT_TRUE(nombres("?inactivos=x"));
  EXPECT_FALSE(nombres("?inactivos="));
  EXPECT_FALSE(nombres(""));
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/api/admin/usuarios").result_int(), 401);
}

TEST(AccesoHttp, ElIngresoALaMesaTieneRitmo) {
  Local l;
  l.primer_admin();
  l.usuario("moza", {"mozo"});
  const std::string moza = l.entrar("moza");
  const auto ingresar = [&](const std::string& desde, const std::string& cuerpo = "{\"nombre\":\"Ana\"}") {
    return l.json(desde, "POST", "/api/mesa/3/ingresar", cuerpo);
  };
  // A waiter's session from this PC is never counted, refused or not.
  const std::string sin_nombre = "{\"error\":\"Falta el nombre del comensal\"}\n";
  for (std::uint32_t i = 0; i < ::acceso::ritmo::kRechazosPorMinuto + 2; ++i)
    EXPECT_EQ(l.pedir("127.0.0.1", "POST", "/api/mesa/3/ingresar", {{"X-Auth-Token", moza}}).body(), sin_nombre) << i;
  // Five check-ins a minute from one phone; the sixth waits for the oldest.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ingresar("127.0.0.2").result_int(), 201) << i;
  const std::string seguidos = "{\"error\":\"Demasiados pedidos seguidos. Esper\\u00e1 un momento.\"}\n";
  auto r = ingresar("127.0.0.2");
  EXPECT_EQ(r.result_int(), 429);
  EXPECT_EQ(r.body(), seguidos);
  const std::string espera(r["retry-after"]);
  EXPECT_TRUE(espera == "60" || espera == "59") << espera;
  // A check-in its own checks refuse is counted apart, under a budget of
  // its own: it takes nothing from the phone's check-ins.
  for (std::uint32_t i = 0; i < ::acceso::ritmo::kRechazosPorMinuto; ++i)
    EXPECT_EQ(ingresar("127.0.0.3", "{}").body(), sin_nombre) << i;
  r = ingresar("127.0.0.3", "{}");
  EXPECT_EQ(r.result_int(), 429);
  EXPECT_EQ(r.body(), seguidos);
  EXPECT_EQ(ingresar("127.0.0.3").result_int(), 201);
}

}  // namespace
}  // namespace servidor::acceso_http
