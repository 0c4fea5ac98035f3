/*
 * Runs leer_argumentos against a simulated environment and checks the record it returns, the
 * refusal texts and the notes printed on standard error. The environments come from one helper
 * that sets two absolute homes, and a case overrides just the variables it is about. The calls
 * that succeed pass "--raiz", so no expected value depends on the folder the tests run in.
 */
#include "servidor/main/argumentos.h"

#include <gtest/gtest.h>

#include "pruebas/apoyo.h"

namespace servidor::main {
namespace {

namespace pp = transversal::pos_paths;
using Args = std::vector<std::string>;

// Given variables replace the defaults of the same name, so an empty string takes the place of
// "/datos" instead of leaving it. The folder "/actual" is not what carpeta_actual returns, since
// that asks the system itself.
pp::EntornoSimulado entorno(std::map<std::string, std::string> variables) {
  pp::EntornoSimulado e;
  e.posix = true;
  e.actual = "/actual";
  e.variables = {{"POS_DATA_ROOT", "/datos"}, {"POS_HOST_ROOT", "/maquina"}};
  for (auto& [k, v] : variables) e.variables[k] = v;
  return e;
}

// Pins the strict pairing: the token after an option is its value whatever it says, the last
// repeat wins, and an empty "--db" is kept as an empty path with no fallback. A token in option
// position is checked for its name before its value is looked for, so a lone "x.db" is unknown,
// not incomplete.
TEST(Argumentos, OpcionesEnPares) {
  struct Caso {
    Args argumentos;
    std::string ruta_base;  // or the error
    bool error = false;
  };
  const Caso casos[] = {
      {{"--raiz", "/r"}, "/datos/pos.db"},
      {{"--raiz", "/r", "--db", "x.db"}, "x.db"},
      {{"--raiz", "/r", "--db", "--puerto"}, "--puerto"},
      {{"--raiz", "/r", "--db", "a.db", "--db", "b.db"}, "b.db"},
      {{"--raiz", "/r", "--db", ""}, ""},
      {{"--db"}, "falta el valor de --db", true},
      {{"--raiz", "/r", "--puerto"}, "falta el valor de --puerto", true},
      {{"--DB", "x"}, "argumento desconocido: --DB", true},
      {{"x.db"}, "argumento desconocido: x.db", true},
      {{"--raiz", "/r", "x.db", "--db"}, "argumento desconocido: x.db", true},
      {{"--db", "x.db", "--con-icono"}, "argumento desconocido: --con-icono", true},
  };
  for (const auto& c : casos) {
    auto e = entorno({});
    auto r = leer_argumentos(c.argumentos, e);
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.ruta_base;
      EXPECT_EQ(r.error(), c.ruta_base);
    } else {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(r->ruta_base, c.ruta_base);
      EXPECT_EQ(r->carpeta_arranque, "/r");
    }
  }
}

TEST(Argumentos, CarpetasYVariables) {
  auto e = entorno({});
  auto r = leer_argumentos({"--raiz", "/r"}, e);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->casa_negocio, "/datos");
  EXPECT_EQ(r->casa_host, "/maquina");
  EXPECT_FALSE(r->error_casa_negocio);
  EXPECT_EQ(r->puerto, 8080);
  EXPECT_EQ(r->direccion_escucha, "0.0.0.0");
  EXPECT_FALSE(r->sin_auth);
  EXPECT_EQ(r->red, redes::ConfigRed{});

  struct Caso {
    std::map<std::string, std::string> variables;
    std::string ruta_base, direccion;
    bool sin_auth;
  };
  // An empty POS_DB falls back to pos.db in the business home, while "rel.db" stays relative. For
  // the two switches just emptiness counts, so POS_SIN_AUTH=no still sets sin_auth.
  const Caso casos[] = {
      {{{"POS_DB", ""}}, "/datos/pos.db", "0.0.0.0", false},
      {{{"POS_DB", "rel.db"}}, "rel.db", "0.0.0.0", false},
      {{{"POS_ESCUCHA_SOLO_LOCAL", ""}, {"POS_SIN_AUTH", ""}}, "/datos/pos.db", "0.0.0.0", false},
      {{{"POS_ESCUCHA_SOLO_LOCAL", "1"}, {"POS_SIN_AUTH", "no"}}, "/datos/pos.db", "127.0.0.1", true},
  };
  for (const auto& c : casos) {
    auto ec = entorno(c.variables);
    auto rc = leer_argumentos({"--raiz", "/r"}, ec);
    ASSERT_TRUE(rc.ok()) << rc.error();
    EXPECT_EQ(rc->ruta_base, c.ruta_base);
    EXPECT_EQ(rc->direccion_escucha, c.direccion);
    EXPECT_EQ(rc->sin_auth, c.sin_auth);
  }
}

// A relative POS_DATA_ROOT is refused, but the refusal is fatal only when the database path
// depends on it: naming the file by "--db" or POS_DB lets the start go on.
TEST(Argumentos, CasaDelNegocioQueNoSeResuelve) {
  const std::string aviso =
      "POS_DATA_ROOT tiene que ser una ruta ABSOLUTA, y vino 'datos'. Una relativa hace que la casa del negocio "
      "dependa de desde dónde se arrancó el proceso.";
  auto e = entorno({{"POS_DATA_ROOT", "datos"}});
  // With the database named, the start goes on and the problem waits in the record.
  auto con_db = leer_argumentos({"--raiz", "/r", "--db", "/x/pos.db"}, e);
  ASSERT_TRUE(con_db.ok()) << con_db.error();
  EXPECT_FALSE(con_db->casa_negocio);
  EXPECT_EQ(con_db->error_casa_negocio, aviso);
  auto por_entorno = entorno({{"POS_DATA_ROOT", "datos"}, {"POS_DB", "/y/pos.db"}});
  EXPECT_TRUE(leer_argumentos({"--raiz", "/r"}, por_entorno).ok());
  auto sin_db = leer_argumentos({"--raiz", "/r"}, e);
  ASSERT_FALSE(sin_db.ok());
  EXPECT_EQ(sin_db.error(), aviso);

  // The record has no error field for the host home: a relative one is simply absent and the call
  // succeeds.
  auto host_relativo = entorno({{"POS_HOST_ROOT", "maquina"}, {"POS_DATA_ROOT", ""}});
  auto r = leer_argumentos({"--raiz", "/r", "--db", "/x/pos.db"}, host_relativo);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(r->casa_host);
}

// With both roots empty, the .git under the "--raiz" folder selects the development homes there.
// The simulated current folder is "/actual", so the "/proy" paths prove which folder is searched.
TEST(Argumentos, DesarrolloSeBuscaEnLaCarpetaDeArranque) {
  auto e = entorno({{"POS_DATA_ROOT", ""}, {"POS_HOST_ROOT", ""}});
  e.existentes = {"/proy/.git"};
  auto r = leer_argumentos({"--raiz", "/proy"}, e);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->ruta_base, "/proy/.velmo-dev/data/pos.db");
  EXPECT_EQ(r->casa_host, "/proy/.velmo-dev/host");
}

// Pins the order of the port's sources: "--puerto", then POS_PUERTO, then red.json, then 8080.
TEST(Argumentos, PuertoYRedJson) {
  pruebas::CarpetaTemporal t;
  pruebas::escribir_archivo(t / "red.json", R"({"puerto": 9000, "puerto_personal": 9001})");
  struct Caso {
    Args extra;
    std::map<std::string, std::string> variables;
    std::uint16_t puerto;
    std::string notas;
  };
  // An empty or non-numeric value does not fall through to the next source: with 9000 in the file,
  // an empty POS_PUERTO still gives 8080 and a note. Surrounding spaces are accepted, as " 8081 "
  // shows.
  const Caso casos[] = {
      {{}, {}, 9000, ""},
      {{}, {{"POS_PUERTO", " 8081 "}}, 8081, ""},
      {{"--puerto", "7000"}, {{"POS_PUERTO", "8081"}}, 7000, ""},
      {{}, {{"POS_PUERTO", ""}}, 8080, "POS_PUERTO= no es un número. Se usa 8080.\n"},
      {{"--puerto", "abc"}, {}, 8080, "POS_PUERTO=abc no es un número. Se usa 8080.\n"},
  };
  for (const auto& c : casos) {
    auto e = entorno(c.variables);
    e.variables["POS_HOST_ROOT"] = t.ruta().string();
    Args args = {"--raiz", "/r"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    // The capture must open before the call and be read before the assertions, since an ASSERT
    // that returns early would leave it open.
    testing::internal::CaptureStderr();
    auto r = leer_argumentos(args, e);
    std::string notas = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->puerto, c.puerto);
    EXPECT_EQ(notas, c.notas);
    // The file's values are recorded whatever port was chosen; the empty middle field is the key
    // this file does not give.
    EXPECT_EQ(r->red, (redes::ConfigRed{9000, {}, 9001}));
  }

  // One unknown key discards the whole file: 9000 is valid by itself, yet the port is 8080 and red
  // stays empty.
  pruebas::escribir_archivo(t / "red.json", R"({"puerto": 9000, "otro": 1})");
  auto e = entorno({});
  e.variables["POS_HOST_ROOT"] = t.ruta().string();
  testing::internal::CaptureStderr();
  auto r = leer_argumentos({"--raiz", "/r"}, e);
  std::string notas = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->puerto, 8080);
  EXPECT_EQ(r->red, redes::ConfigRed{});
  EXPECT_EQ(notas, (t / "red.json").string() +
                       " no es una configuración válida: la clave \"otro\" no es de este archivo (valen \"puerto\", "
                       "\"puerto_https\" y \"puerto_personal\"). Se ignora el archivo.\n");
}

}  // namespace
}  // namespace servidor::main
