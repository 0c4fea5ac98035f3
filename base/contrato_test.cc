/*
 * Tests the contract reader against the document built into the program. One test pins what that
 * document contains; most others parse a fresh copy, spoil one or two members, write it back to
 * text and read that, comparing the outcome with the expected reason. The last two feed raw text,
 * malformed or deeply nested. The counts and positions used here depend on the built-in document,
 * so a change of schema may require changing them.
 */
#include "base/contrato.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

namespace base::nueva {
namespace {

using nlohmann::json;

// Parses anew at each call, so a case can alter its copy without touching the next one's.
json incorporado() { return json::parse(CONTRATO); }

// Reduces any outcome to one text, so a single comparison covers success and failure and a
// mismatch shows what really happened. The angle brackets keep the two special answers apart from
// the key names.
std::string razon(const puro::Resultado<ContratoBaseNueva, ErrorBase>& r) {
  if (r.ok()) return "<leído>";
  const auto* i = r.error().como<ErrorBase::ContratoIlegible>();
  return i ? i->texto : "<otro error: " + mostrar_error(r.error()) + ">";
}

TEST(LeerContrato, ElIncorporadoSeLeeEntero) {
  auto r = leer_contrato(CONTRATO);
  ASSERT_TRUE(r.ok()) << razon(r);
  const ContratoBaseNueva& c = *r;
  EXPECT_EQ(c.version, 115);
  EXPECT_EQ(c.journal_mode, "wal");
  EXPECT_EQ(c.encoding, "UTF-8");
  EXPECT_EQ(c.page_size, 4096);
  EXPECT_EQ(c.auto_vacuum, 0);
  EXPECT_EQ(c.user_version, 0);
  EXPECT_EQ(c.application_id, 0);
  EXPECT_EQ(c.esquema.size(), 206u);
  EXPECT_EQ(c.filas.size(), 8u);
  // `filas` adds up the seed rows of all the tables. `sentencias` counts objects that have SQL and
  // whose name does not begin with "sqlite_", a prefix SQLite reserves for its own objects. Of the
  // 206 objects, 180 qualify and 26 do not.
  size_t filas = 0, sentencias = 0;
  for (const auto& t : c.filas) filas += t.filas.size();
  for (const auto& o : c.esquema) sentencias += o.sql && o.name.rfind("sqlite_", 0) != 0;
  EXPECT_EQ(filas, 120u);
  EXPECT_EQ(sentencias, 180u);
  ASSERT_EQ(c.secuencia.size(), 26u);
  // The first entry has rowid 6: its place in the list does not give the rowid, which has to be
  // read from the entry.
  EXPECT_EQ(c.secuencia[0].rowid, 6);
  EXPECT_EQ(c.secuencia[0].name, "etiquetas");
  EXPECT_EQ(c.secuencia[0].seq, 3);
}

// Each case changes the built-in document and names the reason of the
// refusal, or "" when the document must still be read.
TEST(LeerContrato, RechazaConLaPrimeraClaveQueFalla) {
  // Each `cambio` edits a parsed copy. Several cases sit on the edge of a rule: 115.0 is refused
  // though it equals 115, since a fraction makes it a real; 9223372036854775808 is one too many
  // for a signed 64-bit integer, while the lowest such integer is accepted; two elements in a
  // sequence entry are too few, but four are read.
  const struct {
    const char* que;
    std::function<void(json&)> cambio;
    const char* razon;
  } casos[] = {
      {"formato en mayúsculas", [](json& d) { d["formato"] = "Base-nueva/1"; }, "formato"},
      {"formato de otra versión", [](json& d) { d["formato"] = "base-nueva/2"; }, "formato"},
      {"sin formato", [](json& d) { d.erase("formato"); }, "formato"},
      {"documento que es un arreglo", [](json& d) { d = json::array({d}); }, "formato"},
      {"sin pragmas", [](json& d) { d.erase("pragmas"); }, "pragmas"},
      {"sin esquema", [](json& d) { d.erase("esquema"); }, "esquema"},
      {"esquema que es un objeto", [](json& d) { d["esquema"] = json::object(); }, "esquema"},
      {"objeto sin type", [](json& d) { d["esquema"][3].erase("type"); }, "type"},
      {"objeto con name numérico", [](json& d) { d["esquema"][3]["name"] = 3; }, "name"},
      {"objeto sin tbl_name", [](json& d) { d["esquema"][3].erase("tbl_name"); }, "tbl_name"},
      {"objeto que no es objeto", [](json& d) { d["esquema"][3] = "tabla"; }, "type"},
      {"filas que no es arreglo", [](json& d) { d["filas"] = 1; }, "filas"},
      {"tabla sin columnas", [](json& d) { d["filas"][0].erase("columnas"); }, "columnas"},
      {"columna numérica", [](json& d) { d["filas"][0]["columnas"][1] = 7; }, "columna"},
      {"tabla sin filas", [](json& d) { d["filas"][0].erase("filas"); }, "filas"},
      {"fila sin valores", [](json& d) { d["filas"][0]["filas"][0].erase("valores"); }, "valores"},
      {"valor sin sql", [](json& d) { d["filas"][0]["filas"][0]["valores"][0].erase("sql"); }, "sql"},
      {"valor con sql numérico", [](json& d) { d["filas"][0]["filas"][0]["valores"][0]["sql"] = 1; }, "sql"},
      {"fila con un valor de menos",
       [](json& d) { d["filas"][0]["filas"][0]["valores"].erase(0); },
       "una fila con otra cantidad de valores que columnas"},
      {"tabla sin nombre", [](json& d) { d["filas"][0].erase("tabla"); }, "tabla"},
      {"sin_rowid que no es booleano", [](json& d) { d["filas"][0]["sin_rowid"] = 0; }, "sin_rowid"},
      {"secuencia que no es arreglo", [](json& d) { d["secuencia"] = json::object(); }, "secuencia"},
      {"entrada de dos elementos", [](json& d) { d["secuencia"][0] = json::array({6, "etiquetas"}); }, "secuencia"},
      {"rowid real", [](json& d) { d["secuencia"][0] = json::array({6.0, "etiquetas", 3}); }, "secuencia"},
      {"nombre numérico", [](json& d) { d["secuencia"][0] = json::array({6, 7, 3}); }, "secuencia"},
      {"sin version", [](json& d) { d.erase("version"); }, "version"},
      {"version real", [](json& d) { d["version"] = 115.0; }, "version"},
      {"version fuera de 64 bits", [](json& d) { d["version"] = 9223372036854775808ull; }, "version"},
      {"pragmas que es un texto", [](json& d) { d["pragmas"] = "wal"; }, "journal_mode"},
      {"journal_mode numérico", [](json& d) { d["pragmas"]["journal_mode"] = 1; }, "journal_mode"},
      {"user_version real", [](json& d) { d["pragmas"]["user_version"] = 0.5; }, "user_version"},
      {"sin application_id", [](json& d) { d["pragmas"].erase("application_id"); }, "application_id"},
      {"page_size en texto", [](json& d) { d["pragmas"]["page_size"] = "4096"; }, "page_size"},
      {"auto_vacuum nulo", [](json& d) { d["pragmas"]["auto_vacuum"] = nullptr; }, "auto_vacuum"},
      {"encoding numérico", [](json& d) { d["pragmas"]["encoding"] = 8; }, "encoding"},
      // The reader checks shapes, not values: these are the builder's to judge.
      {"version 116", [](json& d) { d["version"] = 116; }, ""},
      {"encoding en minúsculas", [](json& d) { d["pragmas"]["encoding"] = "utf-8"; }, ""},
      {"sin reloj ni procedencia",
       [](json& d) {
         // The reader never asks for these three keys, so a document without them is complete for
         // it.
         d.erase("reloj");
         d.erase("generado_por");
         d.erase("fechas_quietas");
       },
       ""},
      {"miembros de más", [](json& d) { d["otro"] = {1, 2}; d["esquema"][0]["extra"] = true; }, ""},
      {"listas vacías",
       [](json& d) {
         // An empty array is still an array: the three lists must be present, but none needs an
         // element.
         d["esquema"] = json::array();
         d["filas"] = json::array();
         d["secuencia"] = json::array();
       },
       ""},
      {"entrada de secuencia de cuatro", [](json& d) { d["secuencia"][0].push_back("x"); }, ""},
      {"version negativa", [](json& d) { d["version"] = -9223372036854775807ll - 1; }, ""},
  };
  for (const auto& c : casos) {
    json d = incorporado();
    c.cambio(d);
    // Going through text matters: the reader sees numbers as the parser classifies them, not as
    // the C++ assignment stored them. The 115.0 of a case is written with its fraction and comes
    // back as a real.
    auto r = leer_contrato(d.dump());
    // An empty expected reason stands for a successful reading.
    EXPECT_EQ(razon(r), *c.razon ? c.razon : "<leído>") << c.que;
  }
}

TEST(LeerContrato, SqlQueNoEsTextoSeLeeComoAusente) {
  // Three values of the wrong type go into object 0, while object 1 loses the key altogether; both
  // must read as absent. Object 2 is left alone and shows that a proper text is still kept.
  for (json sql : {json(nullptr), json(5), json::array()}) {
    json d = incorporado();
    d["esquema"][0]["sql"] = sql;
    d["esquema"][1].erase("sql");
    auto r = leer_contrato(d.dump());
    ASSERT_TRUE(r.ok()) << razon(r);
    EXPECT_FALSE(r->esquema[0].sql.has_value());
    EXPECT_FALSE(r->esquema[1].sql.has_value());
    EXPECT_TRUE(r->esquema[2].sql.has_value());
  }
}

TEST(LeerContrato, RowidQueNoEsEnteroSeLeeComoAusente) {
  // Neither 1.0 nor the text "1" is converted to the integer 1. Row 1 has no rowid at all, and row
  // 2, unchanged, must keep its own.
  for (json rowid : {json(1.0), json(nullptr), json("1")}) {
    json d = incorporado();
    d["filas"][0]["filas"][0]["rowid"] = rowid;
    d["filas"][0]["filas"][1].erase("rowid");
    auto r = leer_contrato(d.dump());
    ASSERT_TRUE(r.ok()) << razon(r);
    EXPECT_FALSE(r->filas[0].filas[0].rowid.has_value());
    EXPECT_FALSE(r->filas[0].filas[1].rowid.has_value());
    EXPECT_TRUE(r->filas[0].filas[2].rowid.has_value());
  }
}

TEST(LeerContrato, TextoQueNoEsJsonDaElErrorDelLector) {
  // Covers a text that ends too soon, a comma before the closing brace, a byte that is not UTF-8
  // and extra text after a whole value.
  for (std::string texto : {"", "{", "{\"formato\": \"base-nueva/1\",}", "\xff", "{} x"}) {
    auto r = leer_contrato(texto);
    ASSERT_FALSE(r.ok()) << texto;
    const auto* i = r.error().como<ErrorBase::ContratoIlegible>();
    ASSERT_NE(i, nullptr);
    // Looks only for the words that the library puts in such messages, not for its full wording,
    // which also gives positions and details.
    EXPECT_NE(i->texto.find("parse error"), std::string::npos) << i->texto;
  }
}

// Hostile nesting must not exhaust the stack.
TEST(LeerContrato, AnidamientoProfundoNoRevienta) {
  // The brackets balance, so this is valid JSON: 200000 arrays one inside another. It must be
  // parsed, refused and destroyed without recursion running out of stack.
  const std::string texto = std::string(200000, '[') + std::string(200000, ']');
  // The outermost value is an array, so the reader stops at its first key and never descends.
  EXPECT_EQ(razon(leer_contrato(texto)), "formato");
}

}  // namespace
}  // namespace base::nueva
