/*
 * Checks how the homes are chosen, compared and created. Path choices run on an EntornoSimulado
 * filled by pc_windows, so Windows rules are tested without reading this machine's variables or
 * disk, and tables of cases pass through resolver, which flattens results and refusals into
 * comparable text. The tests that create folders do so under a temporary one, while
 * CarpetasSimuladas records and answers the icacls calls. The last test sets real process
 * variables, so it unsets the POS_ ones that would move the homes for whatever runs after it.
 */
#include "transversal/pos_paths/casas.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "pruebas/apoyo.h"

namespace transversal::pos_paths {
namespace {

namespace fs = std::filesystem;
using plataforma::carpetas::CarpetasSimuladas;

// A Windows PC with C:\ProgramData and no development mode.
EntornoSimulado pc_windows(std::map<std::string, std::string> variables = {}) {
  EntornoSimulado e;
  e.variables = {{"ProgramData", R"(C:\ProgramData)"}};
  // The map itself tells "programdata" from "ProgramData", but the simulated lookup ignores case.
  // Without this erase both entries would match one name and the default could win over the case's
  // value.
  if (variables.count("programdata")) e.variables.erase("ProgramData");
  // Assigning by key lets a case replace a default: {"ProgramData", ""} leaves the variable set
  // but empty.
  for (auto& [k, v] : variables) e.variables[k] = v;
  e.actual = R"(C:\Users\caja)";
  // Development mode stays off although there is a start folder, because existentes is empty and
  // so no ".git" is found.
  e.arranque = R"(C:\Users\caja)";
  return e;
}

struct Casas {
  std::string datos, host, base;  // a refusal shows as the message
};

// Asks the three questions of one environment. None of them stops the others, so a case can expect
// a refused business home beside a valid host home.
Casas resolver(EntornoRutas& e) {
  // The "!" keeps a refusal from ever being taken for a path, and the tables of refusals write it
  // in front of the expected message.
  const auto texto = [](const puro::Resultado<std::string, std::string>& r) { return r ? *r : "!" + r.error(); };
  return {texto(resolver_carpeta_datos(e)), texto(resolver_casa_host(e)),
          texto(ruta_de_entorno_o_datos(e, "POS_DB", "pos.db"))};
}

// Values that are set come back exactly as written, and only the join adds a separator: "D:/datos"
// gives "D:/datos\pos.db". C:\POS and C:\POS2 share their first letters but must not count as
// nested, so comparing bare text prefixes would fail here.
TEST(Casas, PorDefectoYPorVariables) {
  struct Caso {
    const char* que;
    std::map<std::string, std::string> variables;
    std::string datos, host, base;
  } casos[] = {
      {"por defecto", {}, R"(C:\ProgramData\Velmora\data)", R"(C:\ProgramData\Velmora\host)",
       R"(C:\ProgramData\Velmora\data\pos.db)"},
      {"ProgramData vacía", {{"ProgramData", ""}}, R"(C:\ProgramData\Velmora\data)",
       R"(C:\ProgramData\Velmora\host)", R"(C:\ProgramData\Velmora\data\pos.db)"},
      {"otra ProgramData, nombre en minúsculas", {{"programdata", R"(D:\Comun)"}}, R"(D:\Comun\Velmora\data)",
       R"(D:\Comun\Velmora\host)", R"(D:\Comun\Velmora\data\pos.db)"},
      {"raíces con barras, sin tocar", {{"POS_DATA_ROOT", "D:/datos"}, {"POS_HOST_ROOT", "E:/maquina"}}, "D:/datos",
       "E:/maquina", R"(D:/datos\pos.db)"},
      {"POS_DB relativa, sin tocar", {{"POS_DB", "pos.db"}}, R"(C:\ProgramData\Velmora\data)",
       R"(C:\ProgramData\Velmora\host)", "pos.db"},
      {"variables vacías", {{"POS_DATA_ROOT", ""}, {"POS_HOST_ROOT", ""}, {"POS_DB", ""}},
       R"(C:\ProgramData\Velmora\data)", R"(C:\ProgramData\Velmora\host)", R"(C:\ProgramData\Velmora\data\pos.db)"},
      {"sin modo desarrollo POS_DATA_ROOT no mueve al host", {{"POS_DATA_ROOT", R"(D:\datos)"}}, R"(D:\datos)",
       R"(C:\ProgramData\Velmora\host)", R"(D:\datos\pos.db)"},
      {"raíces separadas que empiezan igual", {{"POS_DATA_ROOT", R"(C:\POS)"}, {"POS_HOST_ROOT", R"(C:\POS2)"}},
       R"(C:\POS)", R"(C:\POS2)", R"(C:\POS\pos.db)"},
      {"el host en la raíz de la unidad", {{"POS_DATA_ROOT", R"(C:\datos)"}, {"POS_HOST_ROOT", "C:\\"}},
       R"(C:\datos)", "C:\\", R"(C:\datos\pos.db)"},
  };
  for (const auto& c : casos) {
    // A new environment for each row keeps one row's variables out of the next.
    EntornoSimulado e = pc_windows(c.variables);
    const Casas r = resolver(e);
    EXPECT_EQ(r.datos, c.datos) << c.que;
    EXPECT_EQ(r.host, c.host) << c.que;
    EXPECT_EQ(r.base, c.base) << c.que;
  }
}

// Joins the two quoted paths when the host home is inside the business home or equal to it. Paths
// appear in repr form, so C:\POS is expected as 'C:\\POS' even inside raw strings.
const std::string kContiene =
    ") contiene a la casa del host (";
const std::string kContieneResto =
    "). El host root guarda la identidad de ESTA computadora y tiene que quedar FUERA del conjunto portable del "
    "negocio: si viaja con una copia, el POS deja de poder distinguir una instalación de otra y las dos pueden "
    "emitir la misma serie contra el mismo timbrado. Poné el data root en otra carpeta, o apuntá POS_HOST_ROOT "
    "afuera.";
// Ending for the opposite nesting, business home inside host home. The middle part is written out
// in each case because it differs from kContiene.
const std::string kAdentroResto =
    "). Son dos ciclos de vida distintos: el negocio se copia y se migra, la identidad de la máquina no. "
    "Anidarlos hace que cualquier copia del negocio se lleve la identidad.";

// A relative POS_HOST_ROOT refuses both homes, since the business home cannot be checked for
// nesting without the host home. When the two nest, only the business home is refused and the host
// home still resolves to its path.
TEST(Casas, Negativas) {
  struct Caso {
    const char* que;
    std::map<std::string, std::string> variables;
    std::string datos, host;  // "!" + the message
  } casos[] = {
      {"datos relativa", {{"POS_DATA_ROOT", "datos"}},
       "!POS_DATA_ROOT tiene que ser una ruta ABSOLUTA, y vino 'datos'. Una relativa hace que la casa del negocio "
       "dependa de desde dónde se arrancó el proceso.",
       R"(C:\ProgramData\Velmora\host)"},
      {"una raíz sin unidad no es absoluta", {{"POS_DATA_ROOT", R"(\datos)"}},
       R"(!POS_DATA_ROOT tiene que ser una ruta ABSOLUTA, y vino '\\datos'. Una relativa hace que la casa del )"
       "negocio dependa de desde dónde se arrancó el proceso.",
       R"(C:\ProgramData\Velmora\host)"},
      {"host relativo, también a través de los datos", {{"POS_HOST_ROOT", "C:host"}},
       "!POS_HOST_ROOT tiene que ser una ruta ABSOLUTA, y vino 'C:host'.",
       "!POS_HOST_ROOT tiene que ser una ruta ABSOLUTA, y vino 'C:host'."},
      {"el host dentro de los datos, sin mirar mayúsculas",
       {{"POS_DATA_ROOT", R"(C:\POS)"}, {"POS_HOST_ROOT", R"(c:\pos\host)"}},
       R"(!POS_DATA_ROOT ('C:\\POS')" + kContiene + R"('c:\\pos\\host')" + kContieneResto, R"(c:\pos\host)"},
      {"el host igual a los datos", {{"POS_DATA_ROOT", R"(C:\POS)"}, {"POS_HOST_ROOT", R"(C:\POS\.)"}},
       R"(!POS_DATA_ROOT ('C:\\POS')" + kContiene + R"('C:\\POS\\.')" + kContieneResto, R"(C:\POS\.)"},
      {"los datos dentro del host", {{"POS_DATA_ROOT", R"(C:\maquina\datos)"}, {"POS_HOST_ROOT", R"(C:\maquina)"}},
       R"(!POS_DATA_ROOT ('C:\\maquina\\datos') está ADENTRO de la casa del host ('C:\\maquina')" + kAdentroResto,
       R"(C:\maquina)"},
      {"la carpeta por defecto dentro del host", {{"POS_HOST_ROOT", R"(C:\ProgramData)"}},
       R"(!POS_DATA_ROOT ('C:\\ProgramData\\Velmora\\data') está ADENTRO de la casa del host ('C:\\ProgramData')" +
           kAdentroResto,
       R"(C:\ProgramData)"},
  };
  for (const auto& c : casos) {
    EntornoSimulado e = pc_windows(c.variables);
    const Casas r = resolver(e);
    EXPECT_EQ(r.datos, c.datos) << c.que;
    EXPECT_EQ(r.host, c.host) << c.que;
    // No row sets POS_DB, so the database path is derived from the business home and must hand on
    // its refusal word for word. rfind with position 0 only tests whether the text starts with
    // "!".
    EXPECT_EQ(r.base, c.datos.rfind('!', 0) == 0 ? c.datos : r.base) << c.que;
  }
}

// As text, D:\enlace and C:\Maquina have nothing in common; the nesting shows only once the link
// is followed and case is folded.
TEST(Casas, LaComparacionVaPorLaRutaReal) {
  EntornoSimulado e = pc_windows({{"POS_DATA_ROOT", R"(D:\enlace)"}, {"POS_HOST_ROOT", R"(C:\Maquina)"}});
  e.reales[R"(D:\enlace)"] = R"(C:\maquina\Datos)";
  EXPECT_EQ(clave_de_comparacion(e, R"(D:\enlace)", false), R"(c:\maquina\datos)");
  // This path has no entry in reales, so the key falls back to the normalised text: slashes
  // turned, ".." resolved, the last separator dropped, then lower case.
  EXPECT_EQ(clave_de_comparacion(e, R"(C:/X/../Maquina/)", false), R"(c:\maquina)");
  const auto r = resolver_carpeta_datos(e);
  ASSERT_FALSE(r);
  // The message quotes the paths as configured, not the real path or the folded key used to
  // compare them.
  EXPECT_EQ(r.error(), R"(POS_DATA_ROOT ('D:\\enlace') está ADENTRO de la casa del host ('C:\\Maquina')" + kAdentroResto);
}

TEST(Casas, ModoDesarrollo) {
  EntornoSimulado e = pc_windows();
  e.actual = R"(C:\proy)";
  e.arranque = R"(C:\proy)";
  e.existentes = {R"(C:\.git)"};  // in a parent folder: not development mode
  EXPECT_FALSE(es_modo_desarrollo(e));
  EXPECT_EQ(carpeta_base(e), R"(C:\ProgramData\Velmora)");

  e.existentes = {R"(C:\proy\.git)"};
  EXPECT_TRUE(es_modo_desarrollo(e));
  EXPECT_EQ(carpeta_base(e), R"(C:\proy\.velmo-dev)");
  EXPECT_EQ(*resolver_casa_host(e), R"(C:\proy\.velmo-dev\host)");
  // A database path moves the default base of both homes: "pos.db" becomes C:\proy\pos.db, then
  // the suffix is appended to the file name rather than joined as a subfolder. The database path
  // itself stays relative, as the last check here shows.
  e.variables["POS_DB"] = "pos.db";
  EXPECT_EQ(carpeta_base(e), R"(C:\proy\pos.db.velmo-dev)");
  EXPECT_EQ(*resolver_carpeta_datos(e), R"(C:\proy\pos.db.velmo-dev\data)");
  EXPECT_EQ(*ruta_de_entorno_o_datos(e, "POS_DB", "pos.db"), "pos.db");

  e.variables.erase("POS_DB");
  // The host home follows POS_DATA_ROOT only in development mode. C:\x\..\datos is normalised to
  // C:\datos before ".host" is appended, giving a sibling folder, so the two homes do not nest.
  // The business home keeps the unnormalised text.
  e.variables["POS_DATA_ROOT"] = R"(C:\x\..\datos)";
  EXPECT_EQ(*resolver_casa_host(e), R"(C:\datos.host)");
  EXPECT_EQ(*resolver_carpeta_datos(e), R"(C:\x\..\datos)");

  // Without a start folder (the system's environment alone) it is never on.
  e.arranque.reset();
  // existentes still holds C:\proy\.git, so the lack of a start folder alone turns the mode off.
  EXPECT_FALSE(es_modo_desarrollo(e));
  EXPECT_EQ(carpeta_base(e), R"(C:\ProgramData\Velmora)");
}

TEST(Casas, RutasDeRed) {
  EntornoSimulado e = pc_windows();
  // Type 4 marks a network drive. Q: is left out on purpose: a drive whose type is unknown counts
  // as local.
  e.tipos = {{"Z:\\", 4}, {"C:\\", 3}};
  struct Caso {
    std::string_view ruta;
    bool red;
  } casos[] = {
      {"//servidor/datos", true}, {R"(\\servidor\datos)", true}, {R"(\/x)", true}, {R"(Z:\datos)", true},
      {"z:datos", false},  // the type is asked of "z:\", unknown here
      {R"(C:\datos)", false},     {"\\", false},                 {"datos", false}, {R"(Q:\x)", false},
  };
  for (const auto& c : casos) EXPECT_EQ(es_ruta_de_red(e, c.ruta), c.red) << c.ruta;
  // The same "datos" was local in the table, when the current folder was on C:. A relative path
  // takes its answer from the folder it would resolve against.
  e.actual = R"(Z:\trabajo)";
  EXPECT_TRUE(es_ruta_de_red(e, "datos"));  // relative to a folder on the network drive
}

TEST(Casas, PrepararLaCasaDelNegocio) {
  pruebas::CarpetaTemporal tmp;
  CarpetasSimuladas m;
  PermisosWindows permisos(m);
  // The real environment is needed here because the folders are really created; only the icacls
  // call is simulated.
  EntornoSistema sistema;

  // Neither "a" nor "b" exists yet, so the parents have to be created too.
  const std::string ruta = (tmp / "a" / "b" / "data").string();
  EXPECT_EQ(preparar_casa_negocio(sistema, permisos, ruta), std::nullopt);
  EXPECT_TRUE(fs::is_directory(ruta));
  // Comparing the whole list also proves that the grant is asked once, for the final folder and
  // not for its parents. The group is given by its SID because its name changes with the language
  // of Windows.
  EXPECT_EQ(m.preguntas, std::vector<std::string>{"icacls " + ruta + " /grant *S-1-5-32-545:(OI)(CI)M"});
  // Again on the folder that now exists: still ready.
  EXPECT_EQ(preparar_casa_negocio(sistema, permisos, ruta), std::nullopt);

  // The permission step's message is the answer.
  m.al_ejecutar_icacls = [](const std::vector<std::string>&, std::chrono::milliseconds) {
    plataforma::procesos::Desenlace d;
    // Simulates an icacls that runs out of time. The folder already exists by now, so the failure
    // can come only from the permission step.
    d.estado = plataforma::procesos::Desenlace::Estado::Vencido;
    return d;
  };
  EXPECT_EQ(preparar_casa_negocio(sistema, permisos, ruta), "icacls no terminó en 60 s (" + ruta + ")");

  // A folder that cannot be created: the system's text alone, no grant asked.
  pruebas::escribir_archivo(tmp / "archivo", "x");
  // Drops the questions of the earlier calls, so that an empty list below speaks for the next call
  // alone. The simulated icacls still times out, so reaching it would also change the message.
  m.preguntas.clear();
  // "archivo" is a regular file, so nothing can be created beneath it.
  EXPECT_EQ(preparar_casa_negocio(sistema, permisos, (tmp / "archivo" / "data").string()),
            "El nombre del directorio no es válido. (os error 267)");
  EXPECT_TRUE(m.preguntas.empty());
}

TEST(Casas, LaCasaDelNegocioNoViveEnLaRed) {
  CarpetasSimuladas m;
  PermisosWindows permisos(m);
  EntornoSimulado e = pc_windows();
  // The two leading backslashes are enough to refuse the path, as this environment knows no drive
  // types. Unlike the nesting messages, this one shows the path as it is, without quotes or
  // doubled backslashes.
  EXPECT_EQ(preparar_casa_negocio(e, permisos, R"(\\servidor\datos)"),
            "La casa del negocio no puede vivir en una ruta de red, y el root resuelto es \\\\servidor\\datos: en "
            "Windows lo que empieza con \\\\ es un recurso compartido (un share SMB o una unidad mapeada).\n"
            "La base del POS es SQLite en modo WAL —lo que deja que el mozo, el cajero y la cocina escriban a la "
            "vez— y WAL necesita memoria compartida entre los procesos, que un recurso de red no da: la "
            "documentación de SQLite es categórica. Y los permisos que Velmora le fija a su carpeta tampoco "
            "aplican ahí.\n"
            "Apuntá POS_DATA_ROOT a una carpeta del disco interno de esta PC. Sacar los datos de la máquina es "
            "trabajo del backup —que se lleva un archivo cerrado— y no de la base viva.");
  EXPECT_TRUE(m.preguntas.empty());  // refused before anything was created
}

TEST(Casas, PrepararLaCasaDelHost) {
  pruebas::CarpetaTemporal tmp;
  CarpetasSimuladas m;
  PermisosWindows permisos(m);
  const std::string ruta = (tmp / "host").string();
  EXPECT_EQ(preparar_casa_host(permisos, ruta), std::nullopt);
  EXPECT_TRUE(fs::is_directory(ruta));

  pruebas::escribir_archivo(tmp / "archivo", "x");
  const std::string mala = (tmp / "archivo" / "host").string();
  // The host home's failure is a warning for the log, so it names the home and its path, where the
  // business home returns the system's text alone.
  EXPECT_EQ(preparar_casa_host(permisos, mala),
            "No se pudo crear la casa del host '" + mala + "': El nombre del directorio no es válido. (os error 267)");
}

TEST(Casas, EntornoDelSistemaYDeArranque) {
  pruebas::CarpetaTemporal tmp;
  ::setenv("VELMORA_PRUEBA_VARIABLE", "valor", 1);
  ::setenv("VELMORA_PRUEBA_MALA", "\xFF", 1);
  ::unsetenv("VELMORA_PRUEBA_AUSENTE");
  EntornoSistema s;
  EXPECT_EQ(s.leer_variable_entorno("VELMORA_PRUEBA_VARIABLE"), "valor");
  // A lone 0xFF byte is not valid UTF-8, so the variable reads the same as one that is not set.
  EXPECT_EQ(s.leer_variable_entorno("VELMORA_PRUEBA_MALA"), std::nullopt);
  EXPECT_EQ(s.leer_variable_entorno("VELMORA_PRUEBA_AUSENTE"), std::nullopt);
  EXPECT_EQ(s.usa_rutas_posix(), plataforma::carpetas::kRutasPosix);
  EXPECT_EQ(s.directorio_actual(), fs::current_path().string());
  EXPECT_EQ(s.carpeta_de_arranque(), std::nullopt);
  EXPECT_TRUE(s.existe(tmp.ruta().string()));
  EXPECT_FALSE(s.existe((tmp / "falta").string()));

  fs::create_directory(tmp / "real");
  fs::create_directory_symlink(tmp / "real", tmp / "enlace");
  // "falta" does not exist, yet the path still resolves: the link is followed and ".." cancels the
  // missing part. The expected side is canonical because the temporary folder may itself lie
  // behind a link.
  EXPECT_EQ(s.ruta_real((tmp / "enlace" / "falta" / "..").string()),
            (fs::canonical(tmp / "real")).string());

  // Development mode is found only through the start folder.
  fs::create_directory(tmp / ".git");
  EntornoDeArranque arranque(tmp.ruta().string(), std::make_unique<EntornoSistema>());
  EXPECT_TRUE(es_modo_desarrollo(arranque));
  // The ".git" folder is there for both environments, but s has no start folder in which to look
  // for it.
  EXPECT_FALSE(es_modo_desarrollo(s));
  EXPECT_EQ(arranque.leer_variable_entorno("VELMORA_PRUEBA_VARIABLE"), "valor");
  ::setenv("POS_DATA_ROOT", (tmp / "datos").c_str(), 1);
  ::unsetenv("POS_HOST_ROOT");
  // With POS_HOST_ROOT unset and development mode on, the host home comes from the real
  // POS_DATA_ROOT, read through the inner environment.
  EXPECT_EQ(*resolver_casa_host(arranque), (tmp / "datos").string() + ".host");
  ::unsetenv("POS_DATA_ROOT");
}

}  // namespace
}  // namespace transversal::pos_paths
