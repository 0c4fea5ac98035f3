/*
 * Drives the permission step against a simulated machine and compares the resulting messages word
 * for word. Each scripted case fixes how icacls ends and what the access list holds;
 * PermisosWindows turns that into a state, and the asegurar functions into a message or none. The
 * simulated machine also records the questions it was asked, which shows when the list or the
 * owner was left alone. The last test uses the default machine and a temporary folder instead, so
 * it changes real permissions.
 */
#include "transversal/pos_paths/permisos.h"

#include <gtest/gtest.h>

#include "pruebas/apoyo.h"

namespace transversal::pos_paths {
namespace {

using namespace std::chrono_literals;
using plataforma::carpetas::CarpetasSimuladas;
using plataforma::procesos::Desenlace;

// Leaves estado at its default, which the tests count on being the finished state. Error output
// comes before standard output in the parameters, as in SalidaIcacls.
Desenlace termina(int32_t codigo, std::string error = "", std::string salida = "") {
  Desenlace d;
  d.codigo = codigo;
  d.error = std::move(error);
  d.salida = std::move(salida);
  return d;
}

// For runs without a usable end. Vencido needs no texto, since dar_permiso_usuarios writes its own
// message for it.
Desenlace falla(Desenlace::Estado estado, std::string texto = "") {
  Desenlace d;
  d.estado = estado;
  d.texto = std::move(texto);
  return d;
}

// Raw strings with single backslashes. Business messages show the path like this, while host
// messages show it in quoted form with each backslash doubled.
const std::string kNegocio = R"(C:\ProgramData\Velmora\data)";
const std::string kHost = R"(C:\ProgramData\Velmora\host)";

// One scripted icacls run, the folder's access list (none: unreadable) and the answer.
struct CasoIcacls {
  // Printed when the case fails, to tell the rows of a table apart.
  const char* que;
  Desenlace icacls;
  std::optional<std::string> sddl;
  std::optional<std::string> esperado;
};

// The lambda keeps its own copy of the outcome and ignores its arguments, so each call gets the
// same answer. Without an sddl no entry is made for the path, and comprobar_permiso_usuarios then
// answers Ilegible.
void simular(CarpetasSimuladas& m, const CasoIcacls& c, const std::string& ruta) {
  m.al_ejecutar_icacls = [d = c.icacls](const std::vector<std::string>&, std::chrono::milliseconds) { return d; };
  if (c.sddl) m.descriptores[ruta] = *c.sddl;
}

TEST(Permisos, PideAIcaclsLaConcesionConSuLimite) {
  CarpetasSimuladas m;
  // The limit reaches the machine in milliseconds, converted from the constant in seconds; the
  // comparison below holds because 60000 ms equals 60 s.
  std::chrono::milliseconds limite{};
  m.al_ejecutar_icacls = [&](const std::vector<std::string>&, std::chrono::milliseconds l) {
    limite = l;
    return termina(0);
  };
  PermisosWindows permisos(m);
  EXPECT_EQ(asegurar_permiso_negocio(permisos, kNegocio), std::nullopt);
  EXPECT_EQ(limite, 60s);
  // A run that ends with 0 needs neither the access list nor the owner.
  EXPECT_EQ(m.preguntas, std::vector<std::string>{"icacls " + kNegocio + " /grant *S-1-5-32-545:(OI)(CI)M"});
}

TEST(Permisos, LecturaDeLaListaYDelDueno) {
  CarpetasSimuladas m;
  // The wanted entry comes second, after one for another account, so the search must not depend on
  // its place in the list.
  m.descriptores["propia"] = "O:BAG:SYD:(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;BU)";
  m.descriptores["otras-letras"] = "O:BAD:(a;oici;0x1301BF;;;bu)";
  // The extra ID flag turns OICI into OICIID, so the text no longer matches and the state is Falta
  // although the mask is the same.
  m.descriptores["heredada"] = "O:BAD:(A;OICIID;0x1301bf;;;BU)";
  // Same group and inheritance flags with another mask: all the fields of the entry count.
  m.descriptores["lectura"] = "O:BAD:(A;OICI;0x1200a9;;;BU)";
  m.duenos["con-dominio"] = {"PC-CAJA", "ana"};
  m.duenos["sin-dominio"] = {"", "ana"};
  m.duenos["sin-nombre"] = {"PC-CAJA", ""};
  PermisosWindows p(m);
  EXPECT_EQ(p.comprobar_permiso_usuarios("propia"), EstadoPermiso::Puesto);
  EXPECT_EQ(p.comprobar_permiso_usuarios("otras-letras"), EstadoPermiso::Puesto);
  EXPECT_EQ(p.comprobar_permiso_usuarios("heredada"), EstadoPermiso::Falta);
  EXPECT_EQ(p.comprobar_permiso_usuarios("lectura"), EstadoPermiso::Falta);
  // No descriptor was stored under this name, which is how the simulated machine stands for a list
  // that cannot be read.
  EXPECT_EQ(p.comprobar_permiso_usuarios("ilegible"), EstadoPermiso::Ilegible);
  EXPECT_EQ(p.dueno_de_carpeta("con-dominio"), "PC-CAJA\\ana");
  EXPECT_EQ(p.dueno_de_carpeta("sin-dominio"), "ana");
  EXPECT_EQ(p.dueno_de_carpeta("sin-nombre"), "no se pudo averiguar");
  EXPECT_EQ(p.dueno_de_carpeta("nadie"), "no se pudo averiguar");
}

// Walks one failed grant through both long messages by changing only what the machine knows about
// the folder. PermisosWindows keeps no answers between calls, so the same object sees each change.
TEST(Permisos, MensajesLargosDeLaCasaDelNegocio) {
  CarpetasSimuladas m;
  m.al_ejecutar_icacls = [](const std::vector<std::string>&, std::chrono::milliseconds) {
    // Covers three text steps at once: the two leading spaces and the final line break are
    // trimmed, the line break between the two streams stays, and the invalid byte FF becomes EF BF
    // BD, the UTF-8 form of U+FFFD.
    return termina(5, "  C:\\ProgramData\\Velmora\\data: Acceso denegado.\r\n", "Se procesaron 0 archivos\xFF\r\n");
  };
  // Only an inherited entry is present, so the list counts as read with the right missing and the
  // message for Falta is expected.
  m.descriptores[kNegocio] = "O:S-1-5-21-1D:(A;OICIID;0x1301bf;;;BU)";
  m.duenos[kNegocio] = {"PC-CAJA", "ana"};
  PermisosWindows permisos(m);
  EXPECT_EQ(asegurar_permiso_negocio(permisos, kNegocio),
            "No se pudo dejar lista la casa del negocio en C:\\ProgramData\\Velmora\\data.\n"
            "La carpeta ya existe, pero le FALTA el permiso 'Modificar' para el grupo Usuarios (se revisó: no "
            "está puesto) y este Velmora no pudo agregárselo. Sin ese permiso, otra cuenta de Windows de esta PC "
            "abre el POS y falla al escribir en medio de un cobro.\n"
            "La carpeta figura creada por: PC-CAJA\\ana\n"
            "Windows contestó: C:\\ProgramData\\Velmora\\data: Acceso denegado.\r\nSe procesaron 0 archivos\xEF\xBF\xBD\n"
            "Dos causas posibles, y cada una tiene SU acción (volver a abrir el POS con esta misma cuenta da lo "
            "mismo):\n"
            "  * la carpeta es de otra cuenta de Windows y ésta no puede cambiarle los permisos: abrí Velmora UNA "
            "vez desde PC-CAJA\\ana —esa cuenta sí puede, por ser la dueña de la carpeta— y queda arreglado para "
            "todas. Si esa cuenta ya no existe o no se puede usar, un administrador de la PC le da 'Modificar' al "
            "grupo Usuarios sobre esa carpeta;\n"
            "  * el volumen no guarda permisos de Windows (un pendrive FAT32/exFAT): elegí una carpeta del disco "
            "interno.\n"
            "También podés apuntar POS_DATA_ROOT a otra carpeta: los datos son tuyos y elegís dónde viven.");

  // The list cannot be read and the owner is unknown.
  m.descriptores.clear();
  m.duenos.clear();
  // The icacls answer is still the scripted one, so the Windows line is the same as before. The
  // owner line shows the placeholder.
  EXPECT_EQ(asegurar_permiso_negocio(permisos, kNegocio),
            "No se pudo comprobar el permiso de la casa del negocio en C:\\ProgramData\\Velmora\\data.\n"
            "Este Velmora no pudo LEER la lista de permisos de esa ruta -- no sabemos si el grupo Usuarios ya "
            "tiene 'Modificar' o le falta, ni si la carpeta llegó a existir. Decir cualquiera de esas cosas sería "
            "inventar.\n"
            "La carpeta figura creada por: no se pudo averiguar\n"
            "Windows contestó: C:\\ProgramData\\Velmora\\data: Acceso denegado.\r\nSe procesaron 0 archivos\xEF\xBF\xBD\n"
            "Volvé a abrir el POS: si la lectura falló por algo pasajero (el disco ocupado un instante), la "
            "próxima puede salir bien sola. Si se repite, un administrador de la PC revisa a mano los permisos de "
            "esa carpeta.");

  // Read and missing, owner unknown: the advice names the account that created it.
  m.descriptores[kNegocio] = "D:";
  // "D:" is a list that can be read and holds no entries, which gives Falta and not Ilegible. The
  // owner map is still empty from the step before.
  const auto msg = asegurar_permiso_negocio(permisos, kNegocio);
  ASSERT_TRUE(msg);
  // The fragment reaches past both ends of the advice, so it also checks how the advice is joined
  // to the sentence around it.
  EXPECT_NE(msg->find("los permisos: abrí Velmora UNA vez desde la cuenta de Windows que creó esa carpeta —esa"),
            std::string::npos);
}

TEST(Permisos, CasaDelNegocioListaOFallaCorta) {
  // The last three rows have no access list. If a run that did not finish went on to the check,
  // they would give the long unreadable message instead of the short text expected here.
  const CasoIcacls casos[] = {
      {"el derecho ya estaba", termina(5, "Acceso denegado."), "D:(A;OICI;0x1301bf;;;BU)", std::nullopt},
      {"no arrancó", falla(Desenlace::Estado::NoArranco, "El sistema no puede encontrar el archivo especificado. (os error 2)"),
       std::nullopt, "El sistema no puede encontrar el archivo especificado. (os error 2)"},
      {"no se supo si terminó", falla(Desenlace::Estado::SinRespuesta, "Controlador no válido. (os error 6)"),
       std::nullopt, "Controlador no válido. (os error 6)"},
      {"no terminó", falla(Desenlace::Estado::Vencido), std::nullopt,
       "icacls no terminó en 60 s (C:\\ProgramData\\Velmora\\data)"},
  };
  for (const auto& c : casos) {
    // A new machine for each row keeps descriptors and recorded questions from leaking into the
    // next one.
    CarpetasSimuladas m;
    simular(m, c, kNegocio);
    PermisosWindows permisos(m);
    EXPECT_EQ(asegurar_permiso_negocio(permisos, kNegocio), c.esperado) << c.que;
  }
}

TEST(Permisos, CasaDelHost) {
  // Where both streams have text, only the error output is quoted, so "ignorada" must not appear.
  // The timeout row holds the path twice: quoted by the host message with doubled backslashes, and
  // plain inside the icacls text. The literals with \x1C are split before "falta" because "fa"
  // would be read as more hexadecimal digits.
  const CasoIcacls casos[] = {
      {"listo", termina(0), std::nullopt, std::nullopt},
      {"el derecho ya estaba", termina(5, "x"), "D:(A;OICI;0x1301BF;;;BU)", std::nullopt},
      {"no arrancó", falla(Desenlace::Estado::NoArranco, "Acceso denegado. (os error 5)"), std::nullopt,
       "No se pudo permisionar la casa del host 'C:\\\\ProgramData\\\\Velmora\\\\host': Acceso denegado. (os error 5)"},
      {"no terminó", falla(Desenlace::Estado::Vencido), std::nullopt,
       "No se pudo permisionar la casa del host 'C:\\\\ProgramData\\\\Velmora\\\\host': icacls no terminó en 60 s "
       "(C:\\ProgramData\\Velmora\\host)"},
      {"falta", termina(5, " Acceso denegado.\r\n", "ignorada"), "D:",
       "El permiso de la casa del host 'C:\\\\ProgramData\\\\Velmora\\\\host' no se pudo fijar (rc=5: Acceso denegado.)"},
      {"ilegible, sin error: la salida", termina(-1, "", "  1 archivo fallido \n"), std::nullopt,
       "El permiso de la casa del host 'C:\\\\ProgramData\\\\Velmora\\\\host' no se pudo fijar (rc=-1: 1 archivo fallido)"},
      {"espacio Unicode: U+3000 y U+2028 se recortan, U+001C no",
       termina(2, "\xE3\x80\x80\x1C" "falta\xE2\x80\xA8"), "D:",
       "El permiso de la casa del host 'C:\\\\ProgramData\\\\Velmora\\\\host' no se pudo fijar (rc=2: \x1C" "falta)"},
      {"error de puro espacio: elegido antes de recortar", termina(1332, " \r\n", "salida"), std::nullopt,
       "El permiso de la casa del host 'C:\\\\ProgramData\\\\Velmora\\\\host' no se pudo fijar (rc=1332: )"},
  };
  for (const auto& c : casos) {
    CarpetasSimuladas m;
    simular(m, c, kHost);
    PermisosWindows permisos(m);
    EXPECT_EQ(asegurar_permiso_host(permisos, kHost), c.esperado) << c.que;
    // The owner is only named in the business home's messages.
    for (const auto& p : m.preguntas) EXPECT_EQ(p.find("cuenta_duena"), std::string::npos) << c.que;
  }
}

TEST(Permisos, EnEstaMaquina) {
  pruebas::CarpetaTemporal tmp;
  // With no argument the object asks the real system.
  PermisosWindows permisos;
  EXPECT_EQ(asegurar_permiso_negocio(permisos, tmp.ruta().string()), std::nullopt);
  // Grants the same right on the same folder again; a repeated grant must succeed as well.
  EXPECT_EQ(asegurar_permiso_host(permisos, tmp.ruta().string()), std::nullopt);
  // Depends on the grants above: the entry that icacls writes must read back as exactly the text
  // in kEntradaUsuarios.
  EXPECT_EQ(permisos.comprobar_permiso_usuarios(tmp.ruta().string()), EstadoPermiso::Puesto);
  // This folder was never created, so there is no list to read and the answer is Ilegible, not
  // Falta.
  EXPECT_EQ(permisos.comprobar_permiso_usuarios((tmp / "falta").string()), EstadoPermiso::Ilegible);
}

}  // namespace
}  // namespace transversal::pos_paths
