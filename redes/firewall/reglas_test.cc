/*
 * Checks the rule scan from its small text steps up to the whole path through registry, judgement
 * and networks. The parsing and matching tests run tables of texts against expected results. The
 * registry and name tests use a simulated firewall whose diary records the calls, so they pin down
 * which calls are made and in what order as well as what comes back. Rule data for the simulator
 * is encoded by utf16le, and the two key constants both fill it and spell the expected diary
 * lines.
 */
#include "redes/firewall/reglas.h"

#include <gtest/gtest.h>

#include <map>

#include "plataforma/escritorio.h"
#include "pruebas/entorno.h"
#include "puro/utf16.h"

namespace redes::firewall {
namespace {

using Lista = std::vector<std::string>;
namespace fw = plataforma::firewall;

TEST(PuertoCubierto, ValoresYRangos) {
  const struct {
    Lista valores;
    std::uint16_t puerto;
    bool cubre;
  } casos[] = {
      {{"8080"}, 8080, true},
      {{"8080-"}, 8080, true},     // a missing high bound is the low one
      {{"8080-"}, 8081, false},
      {{"-8080"}, 8080, false},    // no low bound: nothing
      {{"80", "8080"}, 8080, true},
      {{"8000-8100"}, 8080, true},
      {{"8000-8100"}, 8101, false},
      {{"8100-8000"}, 8080, false},
      {{"8080-x"}, 8080, true},
      {{"8080-8080-9000"}, 8080, true},  // "8080-9000" is no number: the high bound is the low one
      {{"8080-8080-9000"}, 8081, false},
      {{"RPC"}, 135, false},
      {{"RPC-EPMap"}, 135, false},
      {{"+8080"}, 8080, false},
      {{" 8080"}, 8080, false},
      {{"0-99999999999999999999999"}, 65535, true},  // beyond 64 bits reads as the largest
      {{}, 8080, false},
  };
  // The values are joined in brackets only for the failure message, where a leading space or an
  // empty list would otherwise be hard to see.
  for (const auto& c : casos) {
    std::string t;
    for (const auto& v : c.valores) t += "[" + v + "]";
    EXPECT_EQ(puerto_cubierto(c.valores, c.puerto), c.cubre) << t << " " << c.puerto;
  }
}

TEST(LeerNumero, SoloCifrasAscii) {
  EXPECT_EQ(leer_numero("0"), 0u);
  EXPECT_EQ(leer_numero("0008080"), 8080u);
  // The largest 64-bit value is reached here without overflow; the next line is one more and is
  // held at the same result by the overflow flag.
  EXPECT_EQ(leer_numero("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(leer_numero("18446744073709551616"), UINT64_MAX);
  EXPECT_EQ(leer_numero("99999999999999999999999999"), UINT64_MAX);
  // The fourth from the end is a digit outside ASCII: its UTF-8 bytes lie outside '0' to '9', so
  // it is refused like a letter.
  for (const char* no : {"", "-1", "+1", "1 ", "٣", "1.0", "x"}) EXPECT_EQ(leer_numero(no), std::nullopt) << no;
}

TEST(ExpandirVariables, ReferenciasConValorYSinEl) {
  // OTRA holds a reference to PF as its value, which shows whether an inserted value is expanded a
  // second time.
  const std::map<std::string, std::string> entorno = {{"PF", "C:\\Program Files"}, {"OTRA", "%PF%"}};
  const BuscarVariable buscar = [&](std::string_view n) -> std::optional<std::string> {
    auto it = entorno.find(std::string(n));
    if (it == entorno.end()) return std::nullopt;
    return it->second;
  };
  const std::pair<const char*, const char*> casos[] = {
      {"%PF%\\Velmora\\velmo-rs.exe", "C:\\Program Files\\Velmora\\velmo-rs.exe"},
      {"%NADA%\\x", "%NADA%\\x"},
      {"a%%b", "a%%b"},
      {"100%", "100%"},
      {"%PF", "%PF"},
      {"%PF%%PF%", "C:\\Program FilesC:\\Program Files"},
      {"%OTRA%", "%PF%"},  // a value put in is not scanned again
      {"%NADA%PF%", "%NADA%PF%"},  // the scan goes on after the second "%"
      {"", ""},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(expandir_variables(texto, buscar), esperado) << texto;
}

TEST(DesarmarRegla, ClavesEnMinusculaYValoresComoVienen) {
  // Each piece tries one rule of the split: "v2.31", "sin igual" and the empty piece between two
  // bars leave no entry, "Name=" leaves an empty value, and "App=C:\a=b" is cut at its first "="
  // only. LPort and lport share one list, where the trailing space of "8080 " survives.
  const ReglaFirewall r = desarmar_regla("v2.31|Action=Block|LPort=80|lport=8080 |App=C:\\a=b||Name=|sin igual");
  const std::map<std::string, Lista> esperado = {
      {"action", {"Block"}}, {"lport", {"80", "8080 "}}, {"app", {"C:\\a=b"}}, {"name", {""}}};
  EXPECT_EQ(r.campos, esperado);
  EXPECT_EQ(campo_regla(r, "action"), "block");
  EXPECT_EQ(campo_regla(r, "protocol"), "");
  EXPECT_EQ(campo_regla(desarmar_regla("ÁCTION=ÑANDÚ"), "áction"), "ñandú");  // Unicode lower-casing
}

TEST(PerfilesDeCategorias, UnaPalabraPorRed) {
  // The repeated "privado" gives its word twice, and the two categories without a profile leave no
  // gap.
  EXPECT_EQ(perfiles_de_categorias({"privado", "desconocido", "publico", "dominio", "privado", "otra"}),
            (Lista{"private", "public", "domain", "private"}));
}

// The judgement over one rule text at a time, on port 8080, for a program
// at C:\Program Files\Velmora\velmo-rs.exe.
TEST(ReglasQueBloquean, CadaPrueba) {
  // The judgement compares this path as it is and normalises only the rule's side, so the test has
  // to normalise it first.
  const std::string kPropia = normalizar_ruta("C:\\Program Files\\Velmora\\velmo-rs.exe");
  const BuscarVariable buscar = [](std::string_view n) -> std::optional<std::string> {
    if (n == "ProgramFiles") return "C:\\Program Files";
    return std::nullopt;
  };
  // The resolver changes one known reference and returns other names as they came, so the expected
  // lists show that names pass through it.
  const ResolverNombre resolver = [](std::string_view n) {
    return n == "@FirewallAPI.dll,-28502" ? std::string("Compartir archivos") : std::string(n);
  };
  // A rule that passes every test: the port range 8000-8100 includes 8080, and there is no app,
  // service or profile to narrow it.
  const std::string kBase = "v2.31|Action=Block|Active=TRUE|Dir=In|Protocol=6|LPort=8000-8100|Name=X";
  const Lista kPrivada = {"privado"};
  // The rows vary one condition of a blocking rule at a time, and an empty list of names means
  // that the rule did not count. The Profile=Domain rows show the difference between networks
  // known to have other profiles, which rule it out, and no known profile at all ({} or only
  // "desconocido"), which lets it through. The row with %SinValor% fails because the unset
  // reference stays in the path, which then cannot equal the program's.
  const struct {
    std::string texto;
    Lista categorias;
    Lista nombres;
  } casos[] = {
      {kBase, kPrivada, {"X"}},
      {"Action=Allow|Active=TRUE|Dir=In|Name=X", kPrivada, {}},
      {"Action=Block|Active=FALSE|Dir=In|Name=X", kPrivada, {}},
      {"Action=Block|Active=TRUE|Dir=Out|Name=X", kPrivada, {}},
      {"Action=Block|Dir=In|Name=X", kPrivada, {}},  // no active field
      {"Action=Block|Active=TRUE|Dir=In|sVc=Dnscache|Name=X", kPrivada, {}},
      {"Action=Block|Active=TRUE|Dir=In|App=%ProgramFiles%/VELMORA/velmo-rs.EXE|Name=X", kPrivada, {"X"}},
      {"Action=Block|Active=TRUE|Dir=In|App=%SinValor%\\Velmora\\velmo-rs.exe|Name=X", kPrivada, {}},
      {"Action=Block|Active=TRUE|Dir=In|App=C:\\otro.exe|App=" + kPropia + "|Name=X", kPrivada, {}},  // the first app
      {"Action=Block|Active=TRUE|Dir=In|Protocol=17|Name=X", kPrivada, {}},
      {"Action=Block|Active=TRUE|Dir=In|Name=X", kPrivada, {"X"}},  // every protocol, port and profile
      {"Action=Block|Active=TRUE|Dir=In|LPort=RPC|LPort=RPC-EPMap|Name=X", kPrivada, {}},
      {"Action=Block|Active=TRUE|Dir=In|LPort=RPC|LPort=8080|Name=X", kPrivada, {"X"}},
      {"Action=Block|Active=TRUE|Dir=In|Profile=Domain|Name=X", {"privado", "publico"}, {}},
      {"Action=Block|Active=TRUE|Dir=In|Profile=Domain|Name=X", {}, {"X"}},
      {"Action=Block|Active=TRUE|Dir=In|Profile=Domain|Name=X", {"desconocido", "desconocido"}, {"X"}},
      {"Action=Block|Active=TRUE|Dir=In|Profile=Domain|Profile=PRIVATE|Name=X", kPrivada, {"X"}},
      {"Action=Block|Active=TRUE|Dir=In", kPrivada, {"(sin nombre)"}},
      {"Action=Block|Active=TRUE|Dir=In|Name=@FirewallAPI.dll,-28502|Name=Y", kPrivada, {"Compartir archivos"}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(reglas_que_bloquean({c.texto}, kPropia, c.categorias, 8080, buscar, resolver), c.nombres) << c.texto;
  }
  // Several texts keep their order; odd texts never fail.
  EXPECT_EQ(reglas_que_bloquean({kBase, "", "|||", "Name=Z", kBase + "|Name=W"}, kPropia, {}, 8080, buscar, resolver),
            (Lista{"X", "X"}));
}

// The registry's data: little-endian UTF-16 as Windows stores REG_SZ.
std::string utf16le(std::u16string_view texto, bool con_cero = true) {
  std::string r;
  for (char16_t u : texto) {
    // The low byte goes first, matching the order in which texto_de_dato puts the units together:
    // U+00D1 becomes D1 00.
    r += static_cast<char>(u & 0xFF);
    r += static_cast<char>(u >> 8);
  }
  // Data without the closing zero is a case of its own: the reader must then stop at the end of
  // the bytes.
  if (con_cero) r.append(2, '\0');
  return r;
}

// These must match the keys the reader opens letter for letter, since the simulator finds its keys
// by this text.
const std::string kPropias =
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules";
const std::string kDePolitica = "SOFTWARE\\Policies\\Microsoft\\WindowsFirewall\\FirewallRules";

TEST(LeerReglasRegistro, AmbasClavesEnOrdenYLosDatosComoUtf16) {
  fw::FirewallSimulado vacio;
  EXPECT_EQ(leer_reglas_registro(vacio), Lista{});  // both missing: the empty list, not nothing
  // A missing key leaves only its "abrir" line: there is nothing to query or to close.
  EXPECT_EQ(vacio.diario.lineas(), (Lista{"abrir " + kPropias, "abrir " + kDePolitica}));

  fw::FirewallSimulado sim;
  // Every value gives one text, even the single byte that decodes to an empty one, so the four
  // values here yield four entries. In the third, the zero after "A" hides "B".
  sim.claves[kPropias].valores = {
      utf16le(u"Action=Block"),
      utf16le(u"Name=Ñu\xD800", false) + "x",    // an odd last byte is dropped; a lone half is U+FFFD
      utf16le(u"A") + utf16le(u"B"),             // up to the first zero
      "x",                                        // shorter than one unit
  };
  sim.claves[kDePolitica].valores = {utf16le(u"Name=P")};
  EXPECT_EQ(leer_reglas_registro(sim), (Lista{"Action=Block", "Name=Ñu\uFFFD", "A", "", "Name=P"}));
  const std::string mayor = "28";  // the longest data, "Action=Block" and its zero, and two bytes more
  // A "valor" line carries the key, the index and the room for name and data. The room follows the
  // longest entry of its own key and is the same for each of its values. The first key is closed
  // before the second is opened.
  EXPECT_EQ(sim.diario.lineas(),
            (Lista{"abrir " + kPropias, "consultar 1", "valor 1 0 9 " + mayor, "valor 1 1 9 " + mayor,
                   "valor 1 2 9 " + mayor, "valor 1 3 9 " + mayor, "cerrar 1", "abrir " + kDePolitica, "consultar 2",
                   "valor 2 0 9 " + std::to_string(utf16le(u"Name=P").size() + 2), "cerrar 2"}));
}

TEST(LeerReglasRegistro, UnaClaveQueFallaNoDaNadaYSeCierra) {
  // The expected diary shows where the reading stops. After a failure in the first key the second
  // is not opened, and a key that was opened is closed even when its query or a value fails. In
  // the last row the third value is never asked for: the second ends the loop. The 6 there is "a"
  // and its zero, 4 bytes, plus 2.
  const struct {
    const char* que;
    std::function<void(fw::FirewallSimulado&)> preparar;
    Lista diario;
  } casos[] = {
      {"no se abre", [](auto& s) { s.claves[kPropias].apertura = fw::Apertura::Estado::Fallo; }, {"abrir " + kPropias}},
      {"la segunda no se abre", [](auto& s) { s.claves[kDePolitica].apertura = fw::Apertura::Estado::Fallo; },
       {"abrir " + kPropias, "abrir " + kDePolitica}},
      {"no se consulta", [](auto& s) { s.claves[kPropias].falla_consulta = true; },
       {"abrir " + kPropias, "consultar 1", "cerrar 1"}},
      {"un valor no se lee",
       [](auto& s) { s.claves[kPropias].valores = {utf16le(u"a"), std::nullopt, utf16le(u"c")}; },
       {"abrir " + kPropias, "consultar 1", "valor 1 0 9 6", "valor 1 1 9 6", "cerrar 1"}},
  };
  for (const auto& c : casos) {
    fw::FirewallSimulado sim;
    c.preparar(sim);
    EXPECT_EQ(leer_reglas_registro(sim), std::nullopt) << c.que;
    EXPECT_EQ(sim.diario.lineas(), c.diario) << c.que;
  }
}

TEST(ResolverNombreIndirecto, SoloLasReferenciasYHasta1024Unidades) {
  fw::FirewallSimulado sim;
  sim.indirectos["@FirewallAPI.dll,-28502"] = "Compartir archivos e impresoras";
  // Longer than the limit of 1024 units, so the cut made by the resolver itself is visible in the
  // result.
  sim.indirectos["@largo.dll,-1"] = std::string(1500, 'n');
  EXPECT_EQ(resolver_nombre_indirecto("@FirewallAPI.dll,-28502", sim), "Compartir archivos e impresoras");
  EXPECT_EQ(resolver_nombre_indirecto("@largo.dll,-1", sim), std::string(1024, 'n'));
  // The simulator has no text for this reference, so the name comes back as written, although the
  // call is still made and recorded.
  EXPECT_EQ(resolver_nombre_indirecto("@otra.dll,-7", sim), "@otra.dll,-7");
  EXPECT_EQ(sim.diario.lineas().size(), 3u);
  // The "@" counts only as the first character; here it stands further on, so no call is added to
  // the diary.
  EXPECT_EQ(resolver_nombre_indirecto("Regla @uno", sim), "Regla @uno");
  EXPECT_EQ(resolver_nombre_indirecto("", sim), "");
  EXPECT_EQ(sim.diario.lineas().size(), 3u);  // the shell is asked only for references
}

// The whole scan: the registry's rules, this test program as the own
// program, and the categories asked of the networks when none are given.
TEST(ReglasBloqueantes, OrdenDeLasClavesYPerfilesDeLasRedes) {
  const std::string programa = plataforma::escritorio::ruta_del_programa().string();
  // Without a path the scan would give nullopt, and the comparisons below would fail for a reason
  // that has nothing to do with the rules.
  ASSERT_FALSE(programa.empty());
  // The path is written in capitals in the rule, so it can match only through the normalising of
  // both sides. Only ASCII letters are changed, as the step of 32 holds just for them ('a' is 97,
  // 'A' is 65).
  std::string app_mayusculas;
  for (char c : programa) app_mayusculas += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;

  fw::FirewallSimulado sim;
  // Filled first but expected last: the order of the results comes from the order in which the
  // keys are read.
  sim.claves[kDePolitica].valores = {utf16le(u"Action=Block|Active=TRUE|Dir=In|Name=De la política")};
  sim.claves[kPropias].valores = {
      utf16le(u"Action=Block|Active=TRUE|Dir=In|Profile=Domain|Name=Solo dominio"),
      utf16le(puro::utf16::a_utf16("Action=Block|Active=TRUE|Dir=In|App=" + app_mayusculas + "|Name=Este programa")),
      utf16le(u"Action=Block|Active=TRUE|Dir=In|App=C:\\otro.exe|Name=Otro programa"),
      utf16le(u"Action=Block|Active=TRUE|Dir=In|Name=@FirewallAPI.dll,-1"),
  };
  sim.indirectos["@FirewallAPI.dll,-1"] = "Resuelta";
  plataforma::redes::RedesSimuladas redes;
  redes.redes = {{std::u16string(u"Casa"), 1}};

  // The domain rule is absent because the one simulated network gives a different profile, and the
  // rule for another program fails on its path.
  EXPECT_EQ(reglas_bloqueantes(8080, std::nullopt, sim, redes),
            (Lista{"Este programa", "Resuelta", "De la política"}));
  EXPECT_FALSE(redes.diario.lineas().empty());

  // Given categories: the networks are not asked.
  plataforma::redes::RedesSimuladas sin_usar;
  // The given category admits the domain rule too, and it comes first because it is the first
  // value of the first key.
  EXPECT_EQ(reglas_bloqueantes(8080, Lista{"dominio"}, sim, sin_usar),
            (Lista{"Solo dominio", "Este programa", "Resuelta", "De la política"}));
  EXPECT_TRUE(sin_usar.diario.lineas().empty());

  // A failed network query leaves every profile open.
  plataforma::redes::RedesSimuladas fallan;
  fallan.crea = false;
  // Four of the five rules: with no profile known the domain rule counts as well, and only the one
  // for another program is left out.
  EXPECT_EQ(reglas_bloqueantes(8080, std::nullopt, sim, fallan)->size(), 4u);

  // The first key still reads well, but a failure in the second makes the whole answer nothing
  // rather than a shorter list.
  sim.claves[kDePolitica].falla_consulta = true;
  EXPECT_EQ(reglas_bloqueantes(8080, Lista{}, sim, sin_usar), std::nullopt);
}

// Run with the default system interfaces. The expected value is an empty list and not nullopt, so
// the absence of rules must read there as missing keys, not as a failure.
TEST(ReglasBloqueantes, EnLinuxNoHayReglas) { EXPECT_EQ(reglas_bloqueantes(8080, std::nullopt), Lista{}); }

TEST(LeerVariableEntorno, SinValorOSinUtf8NoEsta) {
  pruebas::VariableDeEntorno buena("VELMORA_PRUEBA_FW", "C:\\ñ");
  EXPECT_EQ(leer_variable_entorno("VELMORA_PRUEBA_FW"), "C:\\ñ");
  // The byte 0xFF occurs nowhere in valid UTF-8, so the variable is set and yet reads as unset.
  pruebas::VariableDeEntorno mala("VELMORA_PRUEBA_FW_MALA", "C:\xff");
  EXPECT_EQ(leer_variable_entorno("VELMORA_PRUEBA_FW_MALA"), std::nullopt);
  EXPECT_EQ(leer_variable_entorno("VELMORA_PRUEBA_FW_NO_ESTA"), std::nullopt);
}

}  // namespace
}  // namespace redes::firewall
