/*
 * Checks the path rules with tables that mix Windows and POSIX rows, each row giving the style,
 * the input and the exact text expected. Most of it is pure text work that needs no machine. Only
 * the last test uses a simulated one, whose table of final names decides which paths exist and
 * whose list of questions shows the order of the climb.
 */
#include "transversal/pos_paths/rutas.h"

#include <gtest/gtest.h>

namespace transversal::pos_paths {
namespace {

constexpr bool W = false;  // Windows rules
constexpr bool P = true;   // POSIX rules

TEST(Rutas, SepararRaiz) {
  // The Windows rows include forms that are easy to confuse: C:Windows has a drive but no root, \x
  // has a root but no drive, and a server with or without a share is all drive. The rows with "/"
  // expect it back unchanged, because splitting does not normalise.
  struct Caso {
    bool posix;
    std::string_view ruta, unidad, raiz, cola;
  } casos[] = {
      {W, R"(C:\Windows)", "C:", R"(\)", "Windows"},
      {W, R"(C:Windows)", "C:", "", "Windows"},
      {W, R"(C:)", "C:", "", ""},
      {W, R"(\\srv\share\x)", R"(\\srv\share)", R"(\)", "x"},
      {W, R"(\\srv\share)", R"(\\srv\share)", "", ""},
      {W, R"(\\srv)", R"(\\srv)", "", ""},
      {W, R"(\\?\UNC\srv\share\x)", R"(\\?\UNC\srv\share)", R"(\)", "x"},
      {W, R"(\\?\unc\srv\share\x)", R"(\\?\unc\srv\share)", R"(\)", "x"},
      {W, R"(\\?\C:\x)", R"(\\?\C:)", R"(\)", "x"},
      {W, R"(//srv/share/x)", R"(//srv/share)", "/", "x"},
      {W, R"(\x)", "", R"(\)", "x"},
      {W, "/x/y", "", "/", "x/y"},
      {W, "datos", "", "", "datos"},
      {W, "", "", "", ""},
      {W, "\xC3\xB1:\\x", "\xC3\xB1:", R"(\)", "x"},  // the first character is ñ, two bytes
      {P, "//a", "", "//", "a"},
      {P, "///a", "", "/", "//a"},
      {P, "/a/b", "", "/", "a/b"},
      {P, "a/b", "", "", "a/b"},
      {P, "", "", "", ""},
      {P, R"(C:\x)", "", "", R"(C:\x)"},
  };
  for (const auto& c : casos) {
    const PartesRuta r = separar_raiz(c.posix, c.ruta);
    EXPECT_EQ(r, (PartesRuta{std::string(c.unidad), std::string(c.raiz), std::string(c.cola)})) << c.ruta;
    // The second split must agree with the first, with root and tail glued together.
    EXPECT_EQ(separar_unidad(c.posix, c.ruta),
              (UnidadYResto{std::string(c.unidad), std::string(c.raiz) + std::string(c.cola)}));
  }
}

TEST(Rutas, EsAbsoluta) {
  // Two leading separators are enough on Windows, even mixed as in \/ and without a share; a
  // single one is not. C:\x is tried under both styles and is a plain relative name under POSIX.
  struct Caso {
    bool posix;
    std::string_view ruta;
    bool absoluta;
  } casos[] = {
      {W, R"(C:\x)", true},    {W, "C:/x", true},        {W, R"(\\srv\x)", true},
      {W, "//srv", true},      {W, R"(\/)", true},       {W, "\xC3\xB1:\\x", true},
      {W, "C:x", false},       {W, "C:", false},         {W, R"(\x)", false},
      {W, "x", false},         {W, "", false},           {W, R"(\)", false},
      {P, "/x", true},         {P, "//x", true},         {P, "x/y", false},
      {P, "", false},          {P, R"(C:\x)", false},
  };
  for (const auto& c : casos) EXPECT_EQ(es_absoluta(c.posix, c.ruta), c.absoluta) << c.posix << " " << c.ruta;
}

TEST(Rutas, Unir) {
  // Nothing is normalised here: C:/a/ keeps its slashes, and an empty second path leaves a
  // trailing separator in both styles.
  struct Caso {
    bool posix;
    std::string_view a, b, unidas;
  } casos[] = {
      {W, R"(C:\a)", "b", R"(C:\a\b)"},
      {W, R"(C:\a\)", "b", R"(C:\a\b)"},
      {W, "C:/a/", "b", "C:/a/b"},
      {W, R"(C:\a)", R"(\b)", R"(C:\b)"},
      {W, R"(C:\a)", R"(D:\b)", R"(D:\b)"},
      {W, R"(C:\a)", "D:b", "D:b"},
      {W, R"(C:\a)", "c:b", R"(c:\a\b)"},
      {W, R"(\\s\h)", "x", R"(\\s\h\x)"},
      {W, R"(\\s\h\)", "x", R"(\\s\h\x)"},
      {W, "C:", "x", "C:x"},
      {W, R"(C:\a)", "", R"(C:\a\)"},
      {W, "", "x", "x"},
      {W, "a", R"(\\s\h\x)", R"(\\s\h\x)"},
      {W, R"(\a)", R"(C:b)", R"(C:b)"},
      {W, R"(C:\proy)", ".git", R"(C:\proy\.git)"},
      {P, "a", "/b", "/b"},
      {P, "a", "", "a/"},
      {P, "a/", "b", "a/b"},
      {P, "", "b", "b"},
      {P, "/x", "y", "/x/y"},
  };
  for (const auto& c : casos) EXPECT_EQ(unir_rutas(c.posix, c.a, c.b), c.unidas) << c.a << " + " << c.b;
}

TEST(Rutas, Normalizar) {
  // Leading ".." pieces survive in a relative path but vanish under a root, so a\..\..\b gives
  // ..\b while C:\a\..\..\b gives C:\b. "." stands in only when neither a prefix nor a piece is
  // left.
  struct Caso {
    bool posix;
    std::string_view ruta, normal;
  } casos[] = {
      {W, R"(C:\a\..\..\b)", R"(C:\b)"},
      {W, R"(a\..\..\b)", R"(..\b)"},
      {W, "", "."},
      {W, R"(C:a\..)", "C:"},
      {W, R"(C:\..)", R"(C:\)"},
      {W, R"(\..\x)", R"(\x)"},
      {W, "//srv/sh/x/../y", R"(\\srv\sh\y)"},
      {W, R"(C:\a\.\b\)", R"(C:\a\b)"},
      {W, "C:/a//b", R"(C:\a\b)"},
      {W, R"(..\..\a)", R"(..\..\a)"},
      {W, R"(x\..\.)", "."},
      {P, "/a/../..", "/"},
      {P, "a/../../b", "../b"},
      {P, "//a/b", "//a/b"},
      {P, "///a/./b/", "/a/b"},
      {P, "a/..", "."},
      {P, "", "."},
      {P, "../../a", "../../a"},
      {P, "/static/../../etc/passwd", "/etc/passwd"},
  };
  for (const auto& c : casos) EXPECT_EQ(normalizar_ruta(c.posix, c.ruta), c.normal) << c.ruta;
}

TEST(Rutas, MayusculasYAbsoluta) {
  // Lower-casing reaches beyond ASCII: C3 91 (Ñ) becomes C3 B1 (ñ). The literals are split before
  // "and" because its "a" would extend the hexadecimal escape.
  EXPECT_EQ(normalizar_mayusculas(W, "C:/Datos/\xC3\x91" "and\xC3\xBA"), "c:\\datos\\\xC3\xB1" "and\xC3\xBA");
  EXPECT_EQ(normalizar_mayusculas(P, "/Datos/X"), "/Datos/X");

  // \y takes only the drive of the base, D:y takes nothing from a base on C:, and an empty base
  // leaves "datos" relative.
  struct Caso {
    bool posix;
    std::string_view ruta, base, absoluta;
  } casos[] = {
      {W, "datos", R"(C:\x)", R"(C:\x\datos)"},
      {W, R"(..\y)", R"(C:\x)", R"(C:\y)"},
      {W, R"(\y)", R"(C:\x)", R"(C:\y)"},
      {W, "D:y", R"(C:\x)", "D:y"},
      {W, "D:/a/./b", R"(C:\x)", R"(D:\a\b)"},
      {W, "datos", "", "datos"},
      {P, "datos/../y", "/srv/x", "/srv/x/y"},
      {P, "/a//b", "/srv", "/a/b"},
  };
  for (const auto& c : casos) EXPECT_EQ(hacer_absoluta(c.posix, c.ruta, c.base), c.absoluta) << c.ruta;
}

TEST(Rutas, RutaRealResuelveLoQueExisteYConservaElResto) {
  plataforma::carpetas::CarpetasSimuladas m;
  m.finales[R"(C:\existe)"] = R"(\\?\D:\real)";
  m.finales[R"(C:\compartida)"] = R"(\\?\UNC\srv\datos)";
  m.finales["/srv/enlace"] = "/mnt/real";

  // The first call on this machine, so the recorded questions can be compared in full before later
  // calls add theirs.
  EXPECT_EQ(ruta_real(W, R"(C:\existe\falta1\falta2)", R"(C:\x)", m), R"(D:\real\falta1\falta2)");
  // The machine was asked from the whole path up to the part that exists.
  EXPECT_EQ(m.preguntas, (std::vector<std::string>{R"(nombre_final C:\existe\falta1\falta2)",
                                                   R"(nombre_final C:\existe\falta1)",
                                                   R"(nombre_final C:\existe)"}));
  EXPECT_EQ(ruta_real(W, R"(C:\compartida\a)", "", m), R"(\\srv\datos\a)");
  // A relative path is placed under the base before the first question, and the base's own
  // trailing separator is not doubled.
  EXPECT_EQ(ruta_real(W, R"(existe\b)", "C:\\", m), R"(D:\real\b)");
  // Nothing of it exists: the absolute, normalised path.
  EXPECT_EQ(ruta_real(W, R"(Q:\a\.\b)", "", m), R"(Q:\a\b)");
  // The base is folded too: C:\x\..\y counts as C:\y even though nothing there resolves.
  EXPECT_EQ(ruta_real(W, "falta", R"(C:\x\..\y)", m), R"(C:\y\falta)");
  // The path is all drive with nothing after it, so the search stops after one question and gives
  // the path back.
  EXPECT_EQ(ruta_real(W, R"(\\srv\sh)", "", m), R"(\\srv\sh)");

  // The POSIX answer is used as it comes, with no prefix to strip, and the names a and b are put
  // back behind it in their order.
  EXPECT_EQ(ruta_real(P, "enlace/a/b", "/srv", m), "/mnt/real/a/b");
  EXPECT_EQ(ruta_real(P, "/nada/a", "/", m), "/nada/a");
}

}  // namespace
}  // namespace transversal::pos_paths
