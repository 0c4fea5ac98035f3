/*
 * Checks the network settings stage by stage: parsing text, validating ports, choosing the main
 * port, and reading a real file from a temporary folder. Most tests walk a table of cases and
 * compare results or complete Spanish messages, so rewording an error in the code means changing
 * it here as well. The last file case feeds a read error into the port choice, to show that
 * start-up goes on with the default.
 */
#include "redes/config_red.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pruebas/apoyo.h"

namespace redes {
namespace {

using Opt = std::optional<std::uint16_t>;

TEST(ConfigRed, ContenidosAceptados) {
  struct Caso {
    const char* contenido;
    ConfigRed esperado;
  };
  // Expected values follow the field order of ConfigRed: main, HTTPS, staff. Port 0 is accepted
  // here because refusing it is the validator's work, and -0 covers the callback for signed
  // numbers. Keys may come in any order in the text.
  const Caso casos[] = {
      {"{}", {}},
      {" \r\n{ }\n", {}},
      {R"({"puerto": 9000})", {9000, {}, {}}},
      {R"({"puerto": null})", {}},
      {R"({"puerto_personal": 8090, "puerto_https": 9443, "puerto": 8081})", {8081, 9443, 8090}},
      {R"({"puerto": 0, "puerto_https": 65535})", {0, 65535, {}}},
      {R"({"puerto": -0})", {0, {}, {}}},
  };
  for (const auto& c : casos) {
    auto r = interpretar_config_red(c.contenido);
    // Has to be an ASSERT: a failed result holds no ConfigRed for the next line to read.
    ASSERT_TRUE(r.ok()) << c.contenido << ": " << r.error();
    EXPECT_EQ(*r, c.esperado) << c.contenido;
  }
}

TEST(ConfigRed, ContenidosRechazados) {
  struct Caso {
    const char* contenido;
    const char* error;
  };
  // Among these, 8080 alone is a valid port but not an object, and a key repeated after null still
  // counts as repeated. The columns count bytes from 1: in the last case the byte 0xFF comes after
  // a brace, a quote and two letters, hence column 5.
  const Caso casos[] = {
      {R"({"puerto": 9000, "puerto": 9001})", "la clave \"puerto\" está repetida"},
      {R"({"puerto": null, "puerto": 9001})", "la clave \"puerto\" está repetida"},
      {R"({"puerto": 9000, "otro": 1})",
       "la clave \"otro\" no es de este archivo (valen \"puerto\", \"puerto_https\" y \"puerto_personal\")"},
      {R"({"Puerto": 9000})",
       "la clave \"Puerto\" no es de este archivo (valen \"puerto\", \"puerto_https\" y \"puerto_personal\")"},
      {R"({"puerto": -1})", "\"puerto\" tiene que ser un número entero entre 0 y 65535, o null"},
      {R"({"puerto_https": 65536})", "\"puerto_https\" tiene que ser un número entero entre 0 y 65535, o null"},
      {R"({"puerto": 8080.0})", "\"puerto\" tiene que ser un número entero entre 0 y 65535, o null"},
      {R"({"puerto": 1e3})", "\"puerto\" tiene que ser un número entero entre 0 y 65535, o null"},
      {R"({"puerto": "8080"})", "\"puerto\" tiene que ser un número entero entre 0 y 65535, o null"},
      {R"({"puerto": true})", "\"puerto\" tiene que ser un número entero entre 0 y 65535, o null"},
      {R"({"puerto_personal": [1]})",
       "\"puerto_personal\" tiene que ser un número entero entre 0 y 65535, o null"},
      {R"({"puerto": {}})", "\"puerto\" tiene que ser un número entero entre 0 y 65535, o null"},
      {"[]", "tiene que ser un objeto JSON, entre llaves"},
      {"null", "tiene que ser un objeto JSON, entre llaves"},
      {"8080", "tiene que ser un objeto JSON, entre llaves"},
      {"", "el archivo está vacío"},
      {" \n ", "el archivo está vacío"},
      {"{\"puerto\": 1,}", "no es JSON válido (línea 1, columna 14)"},
      {"{\n  \"puerto\": 1\n  \"puerto_https\": 2\n}", "no es JSON válido (línea 3, columna 16)"},
      {"{} {}", "no es JSON válido (línea 1, columna 4)"},
      {"{\"puerto\": NaN}", "no es JSON válido (línea 1, columna 12)"},
      {"\xEF\xBB\xBF{}", "no es JSON válido (empieza con una marca de orden de bytes)"},
      {"{\"pu\xFFrto\": 1}", "no es JSON válido (línea 1, columna 5)"},
  };
  for (const auto& c : casos) {
    auto r = interpretar_config_red(c.contenido);
    ASSERT_FALSE(r.ok()) << c.contenido;
    EXPECT_EQ(r.error(), c.error) << c.contenido;
  }
}

TEST(ConfigRed, Validacion) {
  struct Caso {
    ConfigRed config;
    const char* error;  // nullptr: valid
  };
  // Absent ports are judged by their defaults: HTTPS on 8080 clashes with a main port that is not
  // given. In the third case the staff may take 8443 because HTTPS has moved to 9443.
  const Caso casos[] = {
      {{}, nullptr},
      {{9000, 9443, 9001}, nullptr},
      {{{}, 9443, 8443}, nullptr},
      {{0, {}, {}}, "el puerto tiene que ser un número entre 1 y 65535"},
      {{{}, {}, 0}, "el puerto tiene que ser un número entre 1 y 65535"},
      {{{}, 8080, {}}, "el puerto HTTPS no puede ser el mismo que el de siempre (8080)"},
      {{9000, 9000, {}}, "el puerto HTTPS no puede ser el mismo que el de siempre (9000)"},
      {{{}, {}, 8080}, "el puerto del personal no puede ser el mismo que el de siempre (8080)"},
      {{{}, {}, 8443}, "el puerto del personal no puede ser el mismo que el de HTTPS (8443)"},
      {{{}, 9443, 9443}, "el puerto del personal no puede ser el mismo que el de HTTPS (9443)"},
  };
  for (const auto& c : casos) {
    auto r = validar_config_red(c.config);
    // A null error marks a valid configuration, and must be tested first because it cannot be
    // compared as text.
    if (c.error == nullptr) {
      EXPECT_TRUE(r.ok()) << r.error();
    } else {
      ASSERT_FALSE(r.ok()) << c.error;
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(ConfigRed, EleccionDelPuerto) {
  using Red = puro::Resultado<ConfigRed, std::string>;
  const Red sin_archivo = ConfigRed{};
  const Red con_9000 = ConfigRed{9000, {}, {}};
  const Red roto = puro::falla(std::string("/h/red.json no es una configuración válida: x"));
  const std::string nota_roto = "/h/red.json no es una configuración válida: x. Se ignora el archivo.";
  // Builds the expected note from the raw text, blanks included, since the code quotes what it was
  // given before trimming.
  auto nota = [](std::string t) { return "POS_PUERTO=" + t + " no es un número. Se usa 8080."; };

  struct Caso {
    std::optional<std::string> argumento, entorno;
    // Points at one of the three results above, which outlive the table.
    const Red* red;
    std::uint16_t puerto;
    std::vector<std::string> notas;
  };
  // Literals such as "\x1c" "8081" are split because a hex escape would otherwise take in the
  // digits after it. U+3000 and U+00A0 are trimmed as white space, while U+001C is not and spoils
  // the number. An empty variable counts as set, so it gives 8080 and a note instead of the file's
  // 9000. A text of "0" is accepted as port 0, unlike a 0 in the file. With a broken file and a
  // bad argument, the file's note comes first.
  const Caso casos[] = {
      {{}, {}, &sin_archivo, 8080, {}},
      {{}, {}, &con_9000, 9000, {}},
      {{}, {}, &roto, 8080, {nota_roto}},
      {{}, " 8081 ", &con_9000, 8081, {}},
      {{}, "\t+8081\n", &sin_archivo, 8081, {}},
      {{}, "\xE3\x80\x80" "8081\xC2\xA0", &sin_archivo, 8081, {}},
      {{}, "008081", &sin_archivo, 8081, {}},
      {{}, "\x1c" "8081", &sin_archivo, 8080, {nota("\x1c" "8081")}},
      {{}, "8081\xFF", &sin_archivo, 8080, {nota("8081\xFF")}},
      {{}, "0", &con_9000, 0, {}},
      {{}, "65535", &sin_archivo, 65535, {}},
      {{}, "", &con_9000, 8080, {nota("")}},
      {{}, "-1", &con_9000, 8080, {nota("-1")}},
      {{}, "8081a", &sin_archivo, 8080, {nota("8081a")}},
      {{}, "70000", &sin_archivo, 8080, {nota("70000")}},
      {{}, "99999999999999999999", &sin_archivo, 8080, {nota("99999999999999999999")}},
      {{}, "+", &sin_archivo, 8080, {nota("+")}},
      {{}, " 80 81 ", &sin_archivo, 8080, {nota(" 80 81 ")}},
      {"7000", "8081", &con_9000, 7000, {}},
      {"x", "8081", &sin_archivo, 8080, {nota("x")}},
      {"x", {}, &roto, 8080, {nota_roto, nota("x")}},
  };
  for (const auto& c : casos) {
    // Views into the strings of c, which stay alive through the call; an absent text stays
    // nullopt, which is not the same as an empty one.
    std::optional<std::string_view> a, e;
    if (c.argumento) a = *c.argumento;
    if (c.entorno) e = *c.entorno;
    auto r = elegir_puerto(a, e, *c.red);
    EXPECT_EQ(r.puerto, c.puerto) << c.argumento.value_or("-") << " / " << c.entorno.value_or("-");
    EXPECT_EQ(r.notas, c.notas) << c.argumento.value_or("-") << " / " << c.entorno.value_or("-");
  }
}

TEST(ConfigRed, ArchivoEnLaCasaDelHost) {
  pruebas::CarpetaTemporal t;
  const std::string ruta = (t / "red.json").string();
  auto sin_archivo = leer_config_red(t.ruta().string());
  ASSERT_TRUE(sin_archivo.ok());
  EXPECT_EQ(*sin_archivo, ConfigRed{});
  // A missing folder gives ENOENT just as a missing file does, so it also counts as having no
  // settings.
  EXPECT_TRUE(leer_config_red((t / "no-existe").string()).ok());

  struct Caso {
    const char* contenido;
    std::string error;  // empty: accepted
  };
  // The messages show which stage refused the file: the parser's carry "no es una configuración
  // válida", while the validator's follow the path directly.
  const Caso casos[] = {
      {R"({"puerto": 9000, "puerto_personal": 9001})", ""},
      {R"({"puerto": 9000, "puerto": 9001})", ruta + " no es una configuración válida: la clave \"puerto\" está repetida"},
      {R"({"puerto": 9000, "puerto_https": 9000})",
       ruta + ": el puerto HTTPS no puede ser el mismo que el de siempre (9000)"},
      {R"({"puerto_personal": 8443})", ruta + ": el puerto del personal no puede ser el mismo que el de HTTPS (8443)"},
      {R"({"puerto": 0})", ruta + ": el puerto tiene que ser un número entre 1 y 65535"},
  };
  for (const auto& c : casos) {
    pruebas::escribir_archivo(t / "red.json", c.contenido);
    auto r = leer_config_red(t.ruta().string());
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << r.error();
      // The expected value is fixed for the one accepted case; another accepted case would need
      // its own.
      EXPECT_EQ(*r, (ConfigRed{9000, {}, 9001}));
    } else {
      ASSERT_FALSE(r.ok()) << c.contenido;
      EXPECT_EQ(r.error(), c.error);
    }
  }

  // The file has to go before a folder can take its name.
  std::filesystem::remove(t / "red.json");
  std::filesystem::create_directory(t / "red.json");
  // On Linux a folder can be opened for reading and it is the read that fails, so this reaches the
  // error branch inside leer_todo's loop.
  auto carpeta = leer_config_red(t.ruta().string());
  ASSERT_FALSE(carpeta.ok());
  EXPECT_EQ(carpeta.error(), "no se pudo leer " + ruta + ": Acceso denegado. (os error 5)");
  // The start-up prints the note and serves as if there were no file.
  auto e = elegir_puerto({}, {}, carpeta);
  // The failed result carries no port, so the default applies.
  EXPECT_EQ(e.puerto, 8080);
  EXPECT_EQ(e.notas, std::vector<std::string>{"no se pudo leer " + ruta + ": Acceso denegado. (os error 5). Se ignora el archivo."});
}

TEST(ConfigRed, UrlHttp) {
  EXPECT_EQ(armar_url_http("192.168.1.20", 8080), "http://192.168.1.20:8080");
  EXPECT_EQ(armar_url_http("", 8080), "");
}

}  // namespace
}  // namespace redes
