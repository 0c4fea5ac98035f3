/*
 * Exercises the recovery paths against a database: normalising answers, grouping codes, the life
 * of a code, the three questions and the password reset. One fixture gives each test its own
 * database place, a connection and an active admin; a second one derives from it and adds a
 * confirmed code, saved questions and two sessions. A code has to be generated, then confirmed
 * with its last four characters, before it verifies, and the helpers follow that order. Direct SQL
 * runs beside the module's functions to read what was stored and to set up states they would not
 * produce, such as a trigger that makes a statement fail halfway.
 */
#include "acceso/recuperacion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "acceso/apoyo_pruebas.h"
#include "acceso/auth/claves.h"
#include "acceso/auth/usuarios.h"
#include "acceso/azar.h"

namespace acceso::recuperacion {
namespace {

using auth::ErrorAuth;
using pruebas_acceso::Lugar;
using pruebas_acceso::persona;

TEST(NormalizarRespuesta, MinusculasSinEspaciosNiTildesDeVocal) {
  // Each pair is the typed text and its expected form. The literal "\xff" "A" is split because a
  // hex escape takes every hex digit after it, so "\xffA" would be read as one escape.
  const std::pair<std::string, std::string> casos[] = {
      {" María José ", "mariajose"},
      {"MARÍA", "maria"},
      {"JOSE\u0301 PE\u0301REZ", "joseperez"},       // accents as combining marks
      {"Muñoz", "muñoz"},                             // ñ is a letter of its own
      {"MUN\u0303OZ", "muñoz"},                       // a combining tilde after n makes ñ
      {"Munoz", "munoz"},
      {"Çàèìòù ÂÊÎÔÛ ãõ ëïü", "çaeiouaeiouaoeiu"},
      {"Ÿý", "ÿý"},                                   // not vowels of the rule
      {"a\t\n\v\f\r\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000b", "ab"},
      {"\u0301a", "\u0301a"},                         // a mark at the start stays
      {"a\u0327 o\u0304 n\u0301", "a\u0327o\u0304n\u0301"},  // other marks, or after n, stay
      {"a\u0301\u0301", "a"},                         // the text still ends in the vowel
      {"İ", "i\u0307"},                               // full mapping, context-free
      {"ΟΔΟΣ", "οδοσ"},                               // no final sigma
      {"\xff" "A", "\xff" "a"},                       // bytes that are not UTF-8 pass
      {" \u3000 ", ""},
  };
  for (const auto& [entrada, esperado] : casos) EXPECT_EQ(normalizar_respuesta(entrada), esperado) << entrada;
}

TEST(AgruparCodigo, DeACuatro) {
  // 32 characters make eight full groups and seven dashes, 39 characters in all; that is why the
  // tests below find the last group at offset 35.
  EXPECT_EQ(agrupar_codigo("ABCDEFGHJKMNPQRSTVWXYZ0123456789"), "ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-6789");
  // Six characters leave a short last group, with no padding and no trailing dash.
  EXPECT_EQ(agrupar_codigo("ABCDEF"), "ABCD-EF");
  EXPECT_EQ(agrupar_codigo(""), "");
}

class Recuperacion : public testing::Test {
 protected:
  // Declaration order matters: the connection is opened from l, c refers into s, and ana is
  // created in l. Destruction runs in reverse, so the connection goes before the place it came
  // from.
  Lugar l;
  nucleo::ConexionBd s = l.abrir();
  nucleo::Conexion& c = s.conexion;
  std::int64_t ana = persona(l, "Ana", "admin,cajero");

  // Uses EXPECT because ASSERT only compiles in functions returning void; the empty string lets
  // the caller go on after the failure is recorded.
  std::string generar() {
    auto g = generar_codigo(c, ana);
    EXPECT_TRUE(g) << g.error();
    return g ? *g : "";
  }
  // A code generated and confirmed; without "-".
  std::string activo() {
    // The grouped text ends in a full group, so its last four characters hold no dash.
    std::string codigo = generar();
    EXPECT_TRUE(confirmar_codigo(c, ana, codigo.substr(codigo.size() - 4)));
    codigo.erase(std::remove(codigo.begin(), codigo.end(), '-'), codigo.end());
    return codigo;
  }
  // A database error is recorded as a test failure here, so it can't pass for a plain "wrong code"
  // in the tests that expect false.
  bool verifica(std::string_view tecleado) {
    auto v = verificar_codigo(c, ana, tecleado);
    EXPECT_TRUE(v) << v.error();
    return v && *v;
  }
  // Blanks around the first pair, an accented vowel and an ñ, so that trimming and normalising
  // both have something to do.
  std::vector<ParPregunta> tres() const {
    return {{" ¿Dónde nací? ", " María José "}, {"¿Mi primer perro?", "Toby"}, {"¿Calle?", "Peña"}};
  }
  bool responde(std::vector<std::string> respuestas) {
    auto v = verificar_respuestas(c, ana, respuestas);
    EXPECT_TRUE(v) << v.error();
    return v && *v;
  }
};

TEST_F(Recuperacion, BuscarAdminSoloActivosConElRol) {
  // The last argument makes this admin inactive: the name and role match, and only the state keeps
  // the search from finding him.
  const std::int64_t retirado = persona(l, "Viejo", "admin", 0);
  persona(l, "Caja", "cajero");
  (void)retirado;
  // Blanks around the name are dropped, the ideographic space U+3000 included, but case counts:
  // "ana" does not find "Ana".
  const std::pair<std::string, std::optional<std::int64_t>> casos[] = {
      {"Ana", ana}, {" \tAna\u3000", ana}, {"ana", std::nullopt}, {"Viejo", std::nullopt}, {"Caja", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [nombre, id] : casos) EXPECT_EQ(*buscar_admin(c, nombre), id) << nombre;
}

TEST_F(Recuperacion, UnCodigoDesdeQueSeGeneraHastaQueSeReemplaza) {
  EXPECT_EQ(*opciones_de(c, ana), (Opciones{false, false}));
  const std::string codigo = generar();
  // Eight groups from an alphabet of 32 characters: the digits and the capitals without I, L, O
  // and U.
  EXPECT_TRUE(std::regex_match(codigo, std::regex("([0-9A-HJKMNP-TV-Z]{4}-){7}[0-9A-HJKMNP-TV-Z]{4}"))) << codigo;
  // The row holds the last four characters in clear, which the confirmation compares, beside a
  // 32-byte key and a 16-byte salt.
  EXPECT_EQ(l.uno("SELECT ultimos4 || '|' || length(hash) || '|' || length(sal) FROM "
                  "acceso.recuperacion_codigo_pendiente"),
            codigo.substr(35) + "|32|16");
  // Pending is not active yet.
  EXPECT_FALSE(verifica(codigo));
  EXPECT_EQ(*opciones_de(c, ana), (Opciones{false, false}));

  // The whole code is not its last four characters; the pending code stays.
  EXPECT_EQ(confirmar_codigo(c, ana, codigo).error(), ErrorAuth::Valor(std::string(kUltimosNoCoinciden)));
  // The last four typed as "ab - cd" in lower case: the confirmation has to normalise before it
  // compares.
  std::string ultimos = codigo.substr(35, 2) + " - " + codigo.substr(37);
  for (char& x : ultimos) x = static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
  ASSERT_TRUE(confirmar_codigo(c, ana, ultimos));
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM acceso.recuperacion_codigo_pendiente"), "0");
  EXPECT_EQ(*opciones_de(c, ana), (Opciones{true, false}));
  // The confirmation used up the pending row, so the same four characters are now refused for want
  // of a code, not for a mismatch.
  EXPECT_EQ(confirmar_codigo(c, ana, codigo.substr(35)).error(), ErrorAuth::Valor(std::string(kSinCodigoPendiente)));

  // Typed loosely it still checks; a typed O is not the digit 0.
  std::string suelto;
  for (char x : codigo) suelto += x == '-' ? std::string("\t-") : std::string(1, static_cast<char>(std::tolower(x)));
  EXPECT_TRUE(verifica("  " + suelto + " "));
  std::string otro = codigo;
  // Swaps the first character for another of the alphabet, so the code stays well formed and
  // differs in one place only.
  otro[0] = otro[0] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(verifica(otro));

  // A new code replaces the old one only once confirmed; a second generation
  // replaces the first pending one.
  const std::string primero = generar();
  const std::string segundo = generar();
  EXPECT_TRUE(verifica(codigo));
  EXPECT_FALSE(verifica(segundo));
  // Two random codes can end in the same four characters, one time in 32^4 = 1,048,576. The first
  // code's ending would then confirm the second, so the refusal is only expected when they differ.
  if (primero.substr(35) != segundo.substr(35)) {
    EXPECT_EQ(confirmar_codigo(c, ana, primero.substr(35)).error(), ErrorAuth::Valor(std::string(kUltimosNoCoinciden)));
  }
  ASSERT_TRUE(confirmar_codigo(c, ana, segundo.substr(35)));
  EXPECT_FALSE(verifica(codigo));
  EXPECT_TRUE(verifica(segundo));
  // Confirming twice leaves one active row, not one per code.
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM acceso.recuperacion_codigo"), "1");
}

TEST_F(Recuperacion, LaConfirmacionEsperaAQuienEstaEscribiendo) {
  const std::string codigo = generar();
  // The confirmation is passed as a callable so that it runs while another write to the access
  // database is in play; it must still succeed and not come back with an error.
  auto r = pruebas_acceso::cuando_espere_al_otro(c, l.acceso, "INSERT INTO avisos (texto) VALUES ('otro')",
                                                 [&] { return confirmar_codigo(c, ana, codigo.substr(35)); });
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*opciones_de(c, ana), (Opciones{true, false}));
}

TEST_F(Recuperacion, LaLetraONoEsElCero) {
  // A stored code with digits, written as the generator writes it.
  const std::string codigo = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  // A fixed salt is enough here, since the row is written by hand and has to be repeatable.
  const azar::Bytes sal(16, 7);
  // The key is taken over the 32 characters in capitals without dashes, the form a typed code is
  // brought to before it is checked.
  const auto clave = auth::derivar_clave(cripto::bytes_de(codigo), sal);
  // Copying fecha_creacion into alta is what makes the row count for Ana; with another value the
  // first check below would fail.
  l.ejecutar("INSERT INTO acceso.recuperacion_codigo (id_usuario, hash, sal, alta) SELECT id, x'" + azar::a_hex(clave) +
             "', x'" + azar::a_hex(sal) + "', fecha_creacion FROM usuarios WHERE id = " + std::to_string(ana));
  EXPECT_TRUE(verifica("0123-4567-89ab-cdef-ghjk-mnpq-rstv-wxyz"));
  EXPECT_FALSE(verifica("O123-4567-89AB-CDEF-GHJK-MNPQ-RSTV-WXYZ"));
  EXPECT_FALSE(verifica("0I23-4567-89AB-CDEF-GHJK-MNPQ-RSTV-WXYZ"));
}

TEST_F(Recuperacion, PreguntasSeGuardanYSeVerifican) {
  ASSERT_TRUE(guardar_preguntas(c, ana, tres()));
  EXPECT_EQ(*opciones_de(c, ana), (Opciones{false, true}));
  EXPECT_EQ(*preguntas_de(c, ana), (std::vector<std::string>{"¿Dónde nací?", "¿Mi primer perro?", "¿Calle?"}));
  // Three different salts show that each answer gets its own, so equal answers would not share a
  // key.
  EXPECT_EQ(l.uno("SELECT COUNT(DISTINCT sal) || '|' || MIN(length(hash)) FROM acceso.recuperacion_preguntas"), "3|32");

  EXPECT_TRUE(responde({"mariajose", "TOBY", " peña"}));
  EXPECT_TRUE(responde({"MARI\u0301A JOSE", "toby", "PEN\u0303A"}));
  // Only the ñ of the third answer differs, and that is enough to fail the whole set.
  EXPECT_FALSE(responde({"mariajose", "toby", "pena"}));
  // Two right answers, then four with the first three right: the count has to be exactly three.
  EXPECT_FALSE(responde({"mariajose", "toby"}));
  EXPECT_FALSE(responde({"mariajose", "toby", "peña", "peña"}));
  // An id with no questions gives false, not an error.
  EXPECT_FALSE(*verificar_respuestas(c, ana + 1, std::vector<std::string>{"mariajose", "toby", "peña"}));

  // Saving again replaces all three.
  ASSERT_TRUE(guardar_preguntas(c, ana, std::vector<ParPregunta>{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
  EXPECT_EQ(*preguntas_de(c, ana), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(responde({"1", "2", "3"}));
}

TEST_F(Recuperacion, PreguntasRechazadasNoTocanLasGuardadas) {
  ASSERT_TRUE(guardar_preguntas(c, ana, tres()));
  const std::string largo200(200, 'x');
  std::string enies;
  for (int i = 0; i < 200; ++i) enies += "ñ";  // 200 characters, 400 bytes
  // The question is 204 characters as sent and 200 once trimmed, and the answer is 200 characters
  // in 400 bytes. Both pass, so the limit applies after trimming and counts characters, not bytes.
  ASSERT_TRUE(guardar_preguntas(c, ana, std::vector<ParPregunta>{{"  " + largo200 + "  ", enies}, {"b", "2"}, {"c", "3"}}));
  EXPECT_EQ(preguntas_de(c, ana)->front(), largo200);

  // Three valid pairs with the one at index k replaced, so each refusal can only come from that
  // pair. Messages count from 1: index 1 is reported as "pregunta 2".
  auto con = [](std::size_t k, ParPregunta par) {
    std::vector<ParPregunta> pares{{"a", "1"}, {"b", "2"}, {"c", "3"}};
    pares[k] = std::move(par);
    return pares;
  };
  const std::pair<std::vector<ParPregunta>, std::string> casos[] = {
      {{{"a", "1"}, {"b", "2"}}, std::string(kTresPreguntas)},
      {{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}, std::string(kTresPreguntas)},
      {{}, std::string(kTresPreguntas)},
      {con(1, {" \t ", "2"}), "Escribí la pregunta 2."},
      {con(0, {largo200 + "x", "1"}), "La pregunta 1 o su respuesta tiene más de 200 caracteres."},
      {con(2, {"c", enies + "n"}), "La pregunta 3 o su respuesta tiene más de 200 caracteres."},
      {con(2, {"c", "   "}), std::string(kFaltaRespuesta)},
      {con(0, {"a", ""}), std::string(kFaltaRespuesta)},
  };
  for (const auto& [pares, mensaje] : casos)
    EXPECT_EQ(guardar_preguntas(c, ana, pares).error(), ErrorAuth::Valor(mensaje)) << mensaje;
  // The long question is still first, so none of the refused calls replaced the saved set.
  EXPECT_EQ(preguntas_de(c, ana)->front(), largo200);

  // A database failure in the middle leaves the earlier questions.
  l.ejecutar("CREATE TRIGGER acceso.no_tercera BEFORE INSERT ON recuperacion_preguntas WHEN NEW.n = 3 "
             "BEGIN SELECT RAISE(ABORT, 'lleno'); END");
  // The trigger aborts only the row with n = 3, so the failure comes after the replacement has
  // begun and the old questions survive only if the transaction is rolled back.
  auto r = guardar_preguntas(c, ana, std::vector<ParPregunta>{{"x", "1"}, {"y", "2"}, {"z", "3"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, ErrorAuth::Clase::Interno);
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // database's own wording open.
  EXPECT_EQ(r.error().mensaje.rfind("sqlite: ", 0), 0u) << r.error().mensaje;
  EXPECT_EQ(preguntas_de(c, ana)->front(), largo200);
}

TEST_F(Recuperacion, LasFilasDeOtraPersonaNoCuentan) {
  const std::string codigo = activo();
  ASSERT_TRUE(guardar_preguntas(c, ana, tres()));
  // With this pending code Ana has a row of each kind: active code, questions and pending code.
  // The change of creation time must disable all three.
  ASSERT_TRUE(generar_codigo(c, ana));
  // A restore brought back a pos.db in which this id was created at another time.
  l.ejecutar("UPDATE usuarios SET fecha_creacion = '2020-01-01 00:00:00' WHERE id = " + std::to_string(ana));
  EXPECT_EQ(*opciones_de(c, ana), (Opciones{false, false}));
  EXPECT_FALSE(verifica(codigo));
  EXPECT_TRUE(preguntas_de(c, ana)->empty());
  EXPECT_FALSE(responde({"mariajose", "toby", "peña"}));
  // "xxxx" would be a mismatch if the pending row still counted; the answer that there is no code
  // shows the row is ignored.
  EXPECT_EQ(confirmar_codigo(c, ana, "xxxx").error(), ErrorAuth::Valor(std::string(kSinCodigoPendiente)));
  // Rows written for an id nobody has never count.
  ASSERT_TRUE(guardar_preguntas(c, 999, tres()));
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM acceso.recuperacion_preguntas WHERE id_usuario = 999 AND alta IS NULL"), "3");
  EXPECT_EQ(*opciones_de(c, 999), (Opciones{false, false}));
}

class Restablecer : public Recuperacion {
 protected:
  // Base members are built before this one, so activo() already has its connection and user.
  std::string codigo = activo();
  // A fatal failure here keeps the test body from running on a half-prepared state.
  void SetUp() override {
    ASSERT_TRUE(guardar_preguntas(c, ana, tres()));
    l.ejecutar("INSERT INTO sesiones_usuario (id_usuario, token, fecha_expiracion) VALUES (" + std::to_string(ana) +
               ", 't1', '2999-01-01T00:00:00+00:00'), (" + std::to_string(ana) +
               ", 't2', '2999-01-01T00:00:00+00:00')");
  }
  std::string sesiones() const {
    return l.uno("SELECT COUNT(*) FROM sesiones_usuario WHERE id_usuario = " + std::to_string(ana));
  }
  // Checks the password through the login module, so a reset is judged by what logging in would
  // accept and not by the stored bytes.
  bool clave(std::string_view texto) { return *auth::comprobar_clave_de_usuario(c, ana, texto); }
};

TEST_F(Restablecer, ConElCodigoLoGasta) {
  auto r = restablecer_clave(c, ana, "Nueva12", false);
  ASSERT_TRUE(r) << r.error();
  // The code went with the reset and the questions stayed, so one way back in remains.
  EXPECT_EQ(*r, (Opciones{false, true}));
  EXPECT_TRUE(clave("Nueva12"));
  EXPECT_EQ(sesiones(), "0");
  EXPECT_FALSE(verifica(codigo));
}

TEST_F(Restablecer, ConLasPreguntasConservaElCodigo) {
  auto r = restablecer_clave(c, ana, "Nueva12", true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, (Opciones{true, true}));
  EXPECT_TRUE(verifica(codigo));
  EXPECT_EQ(sesiones(), "0");
}

TEST_F(Restablecer, RechazosYFallasNoCambianNada) {
  // The stored hash is kept to show later that a failed reset left exactly the same bytes.
  const std::string antes = l.uno("SELECT hex(pin_hash) FROM usuarios WHERE id = " + std::to_string(ana));
  // "nueva12" differs from the accepted "Nueva12" only in the capital, so the strength rule alone
  // refuses it.
  EXPECT_EQ(restablecer_clave(c, ana, "nueva12", false).error(), ErrorAuth::Valor(std::string(auth::kMensajeClaveDebil)));
  l.ejecutar("UPDATE usuarios SET activo = 0 WHERE id = " + std::to_string(ana));
  EXPECT_EQ(restablecer_clave(c, ana, "Nueva12", false).error(), ErrorAuth::Valor(std::string(kCuentaInactiva)));
  EXPECT_EQ(restablecer_clave(c, 999, "Nueva12", false).error(), ErrorAuth::Valor(std::string(kCuentaInactiva)));
  // Active again, so the checks that follow test the failing delete and not the inactive account.
  l.ejecutar("UPDATE usuarios SET activo = 1 WHERE id = " + std::to_string(ana));
  EXPECT_EQ(sesiones(), "2");
  EXPECT_TRUE(verifica(codigo));

  // acceso.db refuses to let the code go: the whole reset goes back.
  l.ejecutar("CREATE TRIGGER acceso.guardar_codigo BEFORE DELETE ON recuperacion_codigo "
             "BEGIN SELECT RAISE(ABORT, 'solo lectura'); END");
  auto r = restablecer_clave(c, ana, "Nueva12", false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, ErrorAuth::Clase::Interno);
  // Password, sessions and code are checked one by one, because all three must come back when only
  // the delete of the code failed.
  EXPECT_EQ(l.uno("SELECT hex(pin_hash) FROM usuarios WHERE id = " + std::to_string(ana)), antes);
  EXPECT_EQ(sesiones(), "2");
  EXPECT_TRUE(verifica(codigo));
  // With the questions the code is not touched, so the same reset succeeds.
  EXPECT_TRUE(restablecer_clave(c, ana, "Nueva12", true));
  EXPECT_TRUE(clave("Nueva12"));
}

}  // namespace
}  // namespace acceso::recuperacion
