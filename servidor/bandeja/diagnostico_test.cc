/*
 * Checks the diagnostics at three levels: the exact text built from hand-filled data, the
 * conversion of file times, and the gathering itself against a temporary installation with a real
 * database. The firewall is replaced by a scripted checker, so the answers do not depend on the
 * machine. The gathering test runs as one sequence on the same folder and state, each step
 * building on what the previous one left, so its order matters.
 */
#include "servidor/bandeja/diagnostico.h"

#include <gtest/gtest.h>

#include "base/nueva.h"
#include "caja/configuracion/copias.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"
#include "servidor/main/estado.h"

namespace servidor::bandeja {
namespace {

namespace fs = std::filesystem;
using redes::firewall::EstadoRegla;
using redes::firewall::RedConectada;

// A photo with a detected address and no flag set; the cases below switch on one condition at a
// time over it.
FotoBandeja foto_normal() {
  FotoBandeja f;
  f.ip_local = "192.168.1.20";
  f.puerto = 8080;
  return f;
}

TEST(Diagnostico, ElTextoConNadaSabidoYConTodo) {
  FotoBandeja nada;
  nada.puerto = 8080;
  // With default data every optional is empty and the rule is Indeterminado, so each fallback
  // phrase shows, and the backup warning leaves no line at all: eight lines, the last without a
  // line break.
  EXPECT_EQ(texto_diagnostico(nada, DatosDiagnostico{}),
            "Estado: ● Operativo\n"
            "Dirección de esta PC: localhost:8080 (no se detectó la red)\n"
            "Dirección guardada para los QR: (ninguna todavía)\n"
            "Versión: (sin dato)\n"
            "Última copia de seguridad: ninguna todavía (no cuentan las copias que Velmora guarda solo al actualizar)\n"
            "Regla de firewall «Velmora — acceso LAN»: no se pudo comprobar\n"
            "Red de esta PC: no se pudo leer\n"
            "Registros: (sin dato)");

  FotoBandeja f = foto_normal();
  f.host_qr = "192.168.1.20";
  DatosDiagnostico d;
  d.version = "1.4.2";
  d.ruta_log = "C:\\datos\\pos.log";
  d.regla = EstadoRegla::Ausente;
  d.red_de_esta_pc = std::vector<RedConectada>{{"Casa", "privado"}, {"Wifi Bar", "publico"}};
  d.ultima_copia = "10/01/2026 12:30";
  d.aviso_respaldo = "¿Está enchufado el pendrive?";
  // The ninth line, the warning, sits right below the last copy. Networks keep the order of the
  // vector, joined by a comma.
  EXPECT_EQ(texto_diagnostico(f, d),
            "Estado: ● Operativo\n"
            "Dirección de esta PC: 192.168.1.20:8080\n"
            "Dirección guardada para los QR: 192.168.1.20\n"
            "Versión: 1.4.2\n"
            "Última copia de seguridad: 10/01/2026 12:30\n"
            "Atención con el respaldo: ¿Está enchufado el pendrive?\n"
            "Regla de firewall «Velmora — acceso LAN»: NO está (los celulares no van a poder entrar)\n"
            "Red de esta PC: Casa (privado), Wifi Bar (publico)\n"
            "Registros: C:\\datos\\pos.log");

  // The state line follows the menu's; empty texts read as missing.
  struct Caso {
    FotoBandeja f;
    EstadoRegla regla;
    std::optional<std::vector<RedConectada>> redes;
    std::string estado, regla_texto, red;
  };
  FotoBandeja cerrando = foto_normal(), recuperacion = foto_normal(), red = foto_normal();
  cerrando.cerrando = true;
  recuperacion.en_recuperacion = true;
  red.red_ok = false;
  // The second and third columns cover the two other rule texts and the difference between an
  // empty network list and no list. A network with an empty name still prints its category, which
  // leaves the leading space in " (desconocido)".
  const std::vector<Caso> casos = {
      {cerrando, EstadoRegla::Presente, std::vector<RedConectada>{}, "· Cerrando", "instalada", "sin red conectada"},
      {recuperacion, EstadoRegla::Indeterminado, std::nullopt, "⚠ En recuperación", "no se pudo comprobar",
       "no se pudo leer"},
      {red, EstadoRegla::Presente, std::vector<RedConectada>{{"", "desconocido"}}, "⚠ Problema de red", "instalada",
       " (desconocido)"},
  };
  for (const auto& c : casos) {
    DatosDiagnostico v;
    v.regla = c.regla;
    v.red_de_esta_pc = c.redes;
    // Present but empty, unlike the absent values of the first check: the version must fall back
    // to its phrase and the warning must drop its line.
    v.version = "";
    v.aviso_respaldo = "";
    const auto t = texto_diagnostico(c.f, v);
    EXPECT_TRUE(t.starts_with("Estado: " + c.estado + "\n")) << t;
    EXPECT_NE(t.find("\nVersión: (sin dato)\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("Atención"), std::string::npos) << t;
    // Searching for both lines as one string also proves that the network line directly follows
    // the firewall line.
    EXPECT_NE(t.find("«Velmora — acceso LAN»: " + c.regla_texto + "\nRed de esta PC: " + c.red + "\n"),
              std::string::npos)
        << t;
  }
}

// 100-ns units since 1601 of a UTC date and time.
std::int64_t en_100ns(int anio, unsigned mes, unsigned dia, int hora, int minuto) {
  // sys_days counts from 1970 in UTC, so the machine's own time zone does not enter the result.
  const auto d = std::chrono::sys_days(std::chrono::year(anio) / mes / dia) + std::chrono::hours(hora) +
                 std::chrono::minutes(minuto);
  // The added constant is the span from 1601 to 1970 in 100-ns units, the one
  // fecha_local_de_archivo takes away again. It is written out here so that the test does not lean
  // on the constant of the code under test.
  return std::chrono::duration_cast<std::chrono::seconds>(d.time_since_epoch()).count() * 10'000'000 +
         116444736000000000;
}

TEST(Diagnostico, LaFechaDeUnaCopiaEnLaHoraDeParaguay) {
  // 15:30 UTC less three hours. The July case below uses the same three hours, so the pair covers
  // both halves of the year.
  EXPECT_EQ(fecha_local_de_archivo(en_100ns(2026, 1, 10, 15, 30)), "10/01/2026 12:30");
  // Past midnight in UTC is still the evening before in Paraguay.
  EXPECT_EQ(fecha_local_de_archivo(en_100ns(2026, 7, 1, 2, 5)), "30/06/2026 23:05");
  // The largest value is about 922 thousand million seconds after 1601, some 29 thousand years,
  // which the calendar conversion refuses; the result is no date rather than a wrong one.
  EXPECT_EQ(fecha_local_de_archivo(INT64_MAX), std::nullopt);
}

// The firewall's answers, as the test sets them.
class ProbadorGuionado final : public redes::firewall::ProbadorFirewall {
 public:
  // The base class wants a port; the two overrides below answer from the public fields and ignore
  // it.
  ProbadorGuionado() : ProbadorFirewall(8080) {}
  EstadoRegla regla = EstadoRegla::Presente;
  std::optional<std::vector<RedConectada>> redes = std::vector<RedConectada>{{"Local", "privado"}};
  EstadoRegla comprobar_regla() override { return regla; }
  std::optional<std::vector<RedConectada>> redes_conectadas() override { return redes; }
};

TEST(Diagnostico, JuntaVersionReglaRedesYRespaldos) {
  pruebas::CarpetaTemporal t;
  // An installed layout: the program runs from v1.4.2 beside activa/.
  fs::create_directories(t / "instalacion" / "v1.4.2");
  fs::create_directories(t / "instalacion" / "activa");
  // The file ends in a line break while the version expected below has none.
  pruebas::escribir_archivo(t / "instalacion" / "activa" / "version_activa.txt", "1.4.2\n");
  main::EstadoServidor estado;
  estado.carpeta_arranque = t / "instalacion" / "v1.4.2";
  estado.casa_negocio = t / "casa";
  // The database lies directly in the business folder, and the backups folder created later is its
  // sibling.
  estado.ruta_base = t / "casa" / "pos.db";
  fs::create_directories(*estado.casa_negocio);
  ASSERT_TRUE(base::nueva::crear_desde_contrato(estado.ruta_base).ok());
  pruebas::ejecutar_en_base(estado.ruta_base, "UPDATE configuracion_local SET nombre_local = 'Prueba'");
  ProbadorGuionado p;

  // No backup exists yet: the listing succeeds with nothing in it, so there is neither a date nor
  // a warning about a failed check.
  auto d = juntar_diagnostico(estado, p);
  EXPECT_EQ(d.version, "1.4.2");
  EXPECT_EQ(d.regla, EstadoRegla::Presente);
  EXPECT_EQ(d.red_de_esta_pc, p.redes);
  EXPECT_EQ(d.ultima_copia, std::nullopt);
  EXPECT_EQ(d.aviso_respaldo, std::nullopt);

  // The newest archive of the backup folder, and a failure's reason.
  fs::create_directories(t / "casa" / "backups");
  const fs::path archivo = t / "casa" / "backups" / "Prueba_2026-01-10_12h30.tar";
  pruebas::escribir_archivo(archivo, "x");
  // The reported time comes from the file's modification time, so it is set explicitly: 15:30 UTC
  // must read as 12:30. Without this the archive would carry the moment of the test run.
  const std::chrono::sys_seconds sello =
      std::chrono::sys_days(std::chrono::year(2026) / 1 / 10) + std::chrono::hours(15) + std::chrono::minutes(30);
  fs::last_write_time(archivo, std::chrono::file_clock::from_sys(sello));
  // The result noted here is what salud_del_backup later explains; its reason must reach
  // aviso_respaldo unchanged.
  caja::configuracion::anotar_resultado_backup(estado.casa_negocio->string(), false, true, 3, "");
  p.regla = EstadoRegla::Ausente;
  p.redes = std::nullopt;
  d = juntar_diagnostico(estado, p);
  EXPECT_EQ(d.ultima_copia, "10/01/2026 12:30");
  EXPECT_EQ(d.aviso_respaldo, "¿Está enchufado el pendrive?");
  EXPECT_EQ(d.regla, EstadoRegla::Ausente);
  EXPECT_EQ(d.red_de_esta_pc, std::nullopt);
  // Compares positions: the warning has to begin exactly where the copy line ends. The second
  // length leaves out the final line break because that same character opens the warning's search
  // text.
  EXPECT_EQ(texto_diagnostico(foto_normal(), d).find("\nAtención con el respaldo: ¿Está enchufado el pendrive?\n"),
            texto_diagnostico(foto_normal(), d).find("\nÚltima copia de seguridad: 10/01/2026 12:30\n") +
                std::string("\nÚltima copia de seguridad: 10/01/2026 12:30").size());

  // Settings that cannot be read: the listing fails, no health check.
  pruebas::ejecutar_en_base(estado.ruta_base, "DROP TABLE configuracion_local");
  // The archive is still in its folder, yet no date may appear: a failed listing returns before
  // either the date or the health check.
  d = juntar_diagnostico(estado, p);
  EXPECT_EQ(d.ultima_copia, std::nullopt);
  EXPECT_EQ(d.aviso_respaldo, "no se pudo comprobar el estado del respaldo");

  // Recovery mode looks at no backup.
  estado.fijar_problema(main::ProblemaArranque{main::ClaseProblema::Base, "x", std::nullopt});
  // The settings table is still missing, so any look at the backups would bring the previous
  // warning back. Its absence shows the early return, while version and rule are still gathered.
  d = juntar_diagnostico(estado, p);
  EXPECT_EQ(d.aviso_respaldo, std::nullopt);
  EXPECT_EQ(d.version, "1.4.2");
  EXPECT_EQ(d.regla, EstadoRegla::Ausente);
}

}  // namespace
}  // namespace servidor::bandeja
