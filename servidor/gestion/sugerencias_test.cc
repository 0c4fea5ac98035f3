#include "servidor/gestion/sugerencias.h"

#include <gtest/gtest.h>

#include "nucleo/rutas/apoyo_pruebas.h"

namespace servidor::gestion {
namespace {

using nucleo::rutas::apoyo::BaseDePrueba;
using nucleo::rutas::apoyo::error;
using nucleo::rutas::apoyo::leer;
using nucleo::rutas::apoyo::Respondido;
using nucleo::rutas::apoyo::ServiciosDePrueba;

const std::optional<nucleo::IdentidadSesion> kBeto = nucleo::IdentidadSesion{2, "Beto", "mozo"};

nucleo::PeticionHttp pedido(std::string cuerpo, std::optional<std::string> consulta = std::nullopt,
                            std::string id = "") {
  nucleo::PeticionHttp p;
  p.cuerpo = std::move(cuerpo);
  p.tipo_contenido = "application/json";
  p.consulta = std::move(consulta);
  if (!id.empty()) p.parametros = {{"id_sugerencia", std::move(id)}};
  return p;
}

class Sugerencias : public ::testing::Test {
 protected:
  BaseDePrueba b;
  ServiciosDePrueba s{b.ruta(), "admin"};

  Respondido registrar(const std::string& cuerpo, const std::optional<nucleo::IdentidadSesion>& quien = kBeto) {
    return leer(api_registrar_sugerencia(s, pedido(cuerpo), quien));
  }
  Respondido listar(std::optional<std::string> consulta = std::nullopt) {
    return leer(api_listar_sugerencias(s, pedido("", std::move(consulta))));
  }
  Respondido marcar(const std::string& id, const std::string& cuerpo) {
    return leer(api_marcar_sugerencia(s, pedido(cuerpo, std::nullopt, id)));
  }
};

TEST_F(Sugerencias, SeGuardaRecortadaConQuienYDesdeDonde) {
  EXPECT_EQ(registrar(R"({"texto": "  hola  ", "pantalla": "/mozo"})"), (Respondido{201, "{\"id\":1}"}));
  EXPECT_EQ(b.celda("SELECT texto || '|' || contexto || '|' || estado || '|' || (respuesta IS NULL) FROM "
                    "sugerencias_usuarios"),
            "hola|{\"id_usuario\": 2, \"nombre\": \"Beto\", \"rol\": \"mozo\", \"pantalla\": \"/mozo\"}|nueva|1");
  EXPECT_EQ(b.celda("SELECT fecha GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]' "
                    "FROM sugerencias_usuarios"),
            "1");

  // Without a user, with the screen's name past 80 characters and written
  // as is (accents and quotes included).
  EXPECT_EQ(registrar("{\"texto\": \"a\", \"pantalla\": \"/pantalla-ñ\\\"" + std::string(100, 'x') + "\"}",
                      std::nullopt),
            (Respondido{201, "{\"id\":2}"}));
  EXPECT_EQ(b.celda("SELECT contexto FROM sugerencias_usuarios WHERE id = 2"),
            "{\"id_usuario\": null, \"nombre\": null, \"rol\": null, \"pantalla\": \"/pantalla-ñ\\\"" +
                std::string(68, 'x') + "\"}");

  // str() of a truthy value that is not a text; a falsy one is "".
  for (const auto& [pantalla, guardada] : std::vector<std::pair<std::string, std::string>>{
           {"false", ""}, {"0", ""}, {"null", ""}, {"\"\"", ""}, {"7", "7"}, {"true", "True"}, {"[1, 2]", "[1, 2]"}}) {
    ASSERT_EQ(registrar("{\"texto\": \"a\", \"pantalla\": " + pantalla + "}").estado, 201) << pantalla;
    EXPECT_EQ(b.celda("SELECT json_extract(contexto, '$.pantalla') FROM sugerencias_usuarios ORDER BY id DESC LIMIT 1"),
              guardada)
        << pantalla;
  }
}

TEST_F(Sugerencias, ElTextoTieneQueSerTextoNoVacioYDeHastaMilCaracteres) {
  const std::string mil(1000, 'a');
  std::string mil_enes;
  for (int i = 0; i < 1000; ++i) mil_enes += "ñ";
  EXPECT_EQ(registrar("{\"texto\": \"\\n " + mil + " \"}").estado, 201);
  EXPECT_EQ(registrar("{\"texto\": \"" + mil_enes + "\"}").estado, 201);
  EXPECT_EQ(b.celda("SELECT group_concat(length(texto)) FROM sugerencias_usuarios"), "1000,1000");

  const Respondido largo = error(400, "El comentario no puede pasar de 1000 caracteres");
  const Respondido vacio = error(400, "El comentario no puede estar vacío");
  const Respondido no_texto = error(400, "El comentario tiene que ser texto");
  for (const auto& [cuerpo, esperado] : std::vector<std::pair<std::string, Respondido>>{
           {"{\"texto\": \"" + mil + "a\"}", largo},
           {"{\"texto\": \"" + mil_enes + "ñ\"}", largo},
           {R"({"texto": "   "})", vacio},
           {R"({"texto": ""})", vacio},
           {R"({"texto": 5})", no_texto},
           {R"({"texto": null})", no_texto},
           {R"({"pantalla": "/mozo"})", no_texto},
           {"[1]", error(400, "El cuerpo del pedido tiene que ser un objeto JSON")},
       }) {
    EXPECT_EQ(registrar(cuerpo), esperado) << cuerpo.substr(0, 40);
  }
  EXPECT_EQ(b.celda("SELECT COUNT(*) FROM sugerencias_usuarios"), "2");
}

TEST_F(Sugerencias, SeListanLasMasNuevasPrimeroPorEstado) {
  ASSERT_EQ(b.ejecutar("INSERT INTO sugerencias_usuarios (texto, contexto, fecha, estado, respuesta) VALUES "
                       "('vieja', '{}', '2026-01-01 10:00:00', 'nueva', NULL), "
                       "('vista', NULL, '2026-01-02 10:00:00', 'vista', 'ok'), "
                       "('nueva', '{\"a\": 1}', '2026-01-03 10:00:00', 'nueva', NULL)"),
            "");
  EXPECT_EQ(listar(),
            (Respondido{200,
                        "[{\"contexto\":\"{\\\"a\\\": 1}\",\"estado\":\"nueva\",\"fecha\":\"2026-01-03 10:00:00\","
                        "\"id\":3,\"respuesta\":null,\"texto\":\"nueva\"},{\"contexto\":\"{}\",\"estado\":\"nueva\","
                        "\"fecha\":\"2026-01-01 10:00:00\",\"id\":1,\"respuesta\":null,\"texto\":\"vieja\"}]"}));
  const auto ids = [&](std::string consulta) {
    Respondido r = listar(std::move(consulta));
    std::string ids;
    for (std::size_t i = 0; (i = r.cuerpo.find("\"id\":", i)) != std::string::npos; i += 5)
      ids += r.cuerpo[i + 5];
    return std::to_string(r.estado) + " " + ids;
  };
  EXPECT_EQ(ids("estado=todas"), "200 321");
  EXPECT_EQ(ids("estado=vista"), "200 2");
  EXPECT_EQ(ids("estado=descartada"), "200 ");
  EXPECT_EQ(ids("estado=todas&limite=2"), "200 32");
  EXPECT_EQ(ids("estado=todas&limite=0"), "200 3");
  EXPECT_EQ(ids("estado=todas&limite=-5"), "200 3");
  EXPECT_EQ(ids("estado=todas&limite=+1_0"), "200 321");
  EXPECT_EQ(ids("estado=todas&limite=%201%20"), "200 3");
  EXPECT_EQ(ids("estado=todas&limite=99999999999999999999999"), "200 321");
  EXPECT_EQ(ids("limite=1&limite=abc"), "200 3");  // the first pair counts

  const Respondido no_entero = error(400, "El límite tiene que ser un número entero");
  EXPECT_EQ(listar("limite=abc"), no_entero);
  EXPECT_EQ(listar("limite="), no_entero);
  EXPECT_EQ(listar("limite=1.5&estado=otra"), no_entero);  // the limit is read first
  EXPECT_EQ(listar("estado=otra"), error(400, "estado inválido"));
  EXPECT_EQ(listar("estado=Nueva"), error(400, "estado inválido"));
}

TEST_F(Sugerencias, MarcarCambiaElEstadoYGuardaLaRespuesta) {
  ASSERT_EQ(registrar(R"({"texto": "una"})").estado, 201);
  EXPECT_EQ(marcar("1", R"({"estado": "vista", "respuesta": "Lo vemos"})"),
            (Respondido{200, "{\"estado\":\"vista\",\"id\":1,\"respuesta\":\"Lo vemos\"}"}));
  // Without an answer the stored one stays, and comes back.
  EXPECT_EQ(marcar("1", R"({"estado": "implementada"})"),
            (Respondido{200, "{\"estado\":\"implementada\",\"id\":1,\"respuesta\":\"Lo vemos\"}"}));
  EXPECT_EQ(marcar("1", R"({"estado": "descartada", "respuesta": null})").cuerpo,
            "{\"estado\":\"descartada\",\"id\":1,\"respuesta\":\"Lo vemos\"}");
  EXPECT_EQ(marcar("1", R"({"estado": "vista", "respuesta": 7})").cuerpo,
            "{\"estado\":\"vista\",\"id\":1,\"respuesta\":\"7\"}");
  EXPECT_EQ(marcar("1", R"({"estado": "vista", "respuesta": ""})").cuerpo,
            "{\"estado\":\"vista\",\"id\":1,\"respuesta\":\"\"}");
  EXPECT_EQ(b.celda("SELECT estado || '|' || quote(respuesta) FROM sugerencias_usuarios"), "vista|''");
  // An id that names no comment answers all the same.
  EXPECT_EQ(marcar("0041", R"({"estado": "vista", "respuesta": "x"})"),
            (Respondido{200, "{\"estado\":\"vista\",\"id\":41,\"respuesta\":\"\"}"}));

  const Respondido solo = error(400, "Solo se puede marcar como vista/implementada/descartada");
  for (const auto& [id, cuerpo, esperado] : std::vector<std::tuple<std::string, std::string, Respondido>>{
           {"1", R"({"estado": "nueva"})", solo},
           {"1", R"({"estado": null})", solo},
           {"1", R"({"estado": ["vista"]})", solo},
           {"1", "{}", error(400, "Falta 'estado'")},
           {"1", R"({"respuesta": "x"})", error(400, "Falta 'estado'")},
           {"99999999999999999999", R"({"estado": "nueva"})", solo},
           {"99999999999999999999", R"({"estado": "vista"})", error(400, "El identificador está fuera de rango")},
           {"1", R"({"estado": "vista", "respuesta": 99999999999999999999})",
            error(400, "El identificador está fuera de rango")},
           {"1", R"({"estado": "vista", "respuesta": ["no"]})", Respondido{500, "<500>"}},
       }) {
    EXPECT_EQ(marcar(id, cuerpo), esperado) << id << " " << cuerpo;
  }
  EXPECT_EQ(b.celda("SELECT estado || '|' || quote(respuesta) FROM sugerencias_usuarios"), "vista|''");
}

TEST_F(Sugerencias, EscribirEsperaAlQueTieneLaBase) {
  // Another connection that writes first: the comment waits for its lock
  // and is stored after it.
  const auto r = nucleo::rutas::apoyo::mientras_otro_escribe(
      b.ruta(), "INSERT INTO sugerencias_usuarios (texto) VALUES ('antes')",
      [&] { return registrar(R"({"texto": "después"})"); });
  EXPECT_EQ(r, (Respondido{201, "{\"id\":2}"}));
  EXPECT_EQ(b.celda("SELECT group_concat(texto) FROM sugerencias_usuarios"), "antes,después");
}

}  // namespace
}  // namespace servidor::gestion
