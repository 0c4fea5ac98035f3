#include "acceso/freno.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/apoyo_pruebas.h"
#include "pruebas/apoyo.h"

namespace acceso::freno {
namespace {

namespace fs = std::filesystem;

const OrigenPedido kDesde7 = OrigenIp{"192.168.0.7"};
const OrigenPedido kDesde8 = OrigenIp{"192.168.0.8"};
const std::string kEspera = "Demasiados intentos fallidos. Esperá ";

struct Lugar {
  pruebas::CarpetaTemporal t;
  fs::path carpeta = t / "host";
  std::shared_ptr<reloj::MonotonoDePrueba> reloj = std::make_shared<reloj::MonotonoDePrueba>();
  std::unique_ptr<Freno> freno = abrir();

  std::unique_ptr<Freno> abrir() {
    auto f = abrir_freno(carpeta, reloj);
    EXPECT_TRUE(f) << (f ? "" : f.error());
    return f ? std::move(f).valor() : nullptr;
  }
  std::string uno(const std::string& sql) const { return base::pruebas::Conexion(carpeta / "acceso.db").uno(sql); }
  void ejecutar(const std::string& sql) const {
    EXPECT_EQ(base::pruebas::Conexion(carpeta / "acceso.db").ejecutar(sql), "");
  }
  int fallos() const { return std::stoi(uno("SELECT COUNT(*) FROM fallos_login")); }
  void fallar(std::string_view nombre, const OrigenPedido& o, int veces) {
    for (int i = 0; i < veces; ++i) ASSERT_TRUE(freno_reservar(*freno, nombre, o)) << nombre << " " << i;
  }
};

int segundos_de(const std::string& negativa) {
  EXPECT_TRUE(negativa.starts_with(kEspera)) << negativa;
  return std::stoi(negativa.substr(kEspera.size()));
}

TEST(FrenoLogin, OchoFallosFrenanAlNombreDesdeEsaDireccion) {
  Lugar l;
  l.fallar("ana", kDesde7, 8);
  // Login key first, then the address key, for every attempt.
  EXPECT_EQ(l.uno("SELECT group_concat(clave, ' ') FROM (SELECT clave FROM fallos_login ORDER BY rowid LIMIT 4)"),
            "login:ip:192.168.0.7:3:ana ip:192.168.0.7 login:ip:192.168.0.7:3:ana ip:192.168.0.7");

  l.reloj->avanzar_ms(1500);
  auto novena = freno_reservar(*l.freno, "ana", kDesde7);
  ASSERT_FALSE(novena);
  EXPECT_EQ(novena.error(), "Demasiados intentos fallidos. Esperá 59s y probá de nuevo.");
  EXPECT_EQ(l.fallos(), 16);  // nothing counted for the refused one

  // Another name from the same address, and the same name from another, pass.
  EXPECT_TRUE(freno_reservar(*l.freno, "beto", kDesde7));
  EXPECT_TRUE(freno_reservar(*l.freno, "ana", kDesde8));
  // The count of characters is of the text, not its bytes; case is kept.
  EXPECT_EQ(clave_login("Ñandú", kDesde7), "login:ip:192.168.0.7:5:Ñandú");
}

TEST(FrenoLogin, LaEsperaCuentaDesdeElFalloMasViejo) {
  struct Caso {
    std::int64_t despues_ms;
    int segundos;  // 0: passes
  } casos[] = {{0, 61}, {1, 60}, {59'001, 1}, {59'999, 1}, {60'000, 0}};
  for (const auto& caso : casos) {
    Lugar l;
    l.fallar("ana", kDesde7, 8);
    l.reloj->avanzar_ms(caso.despues_ms);
    auto r = freno_reservar(*l.freno, "ana", kDesde7);
    if (caso.segundos == 0) {
      EXPECT_TRUE(r) << caso.despues_ms;
      // Rows that left the window are gone, of every key.
      EXPECT_EQ(l.fallos(), 2);
    } else {
      ASSERT_FALSE(r) << caso.despues_ms;
      EXPECT_EQ(segundos_de(r.error()), caso.segundos) << caso.despues_ms;
    }
  }
}

TEST(FrenoLogin, CuarentaFallosDeUnaDireccionLaFrenanConCualquierNombre) {
  Lugar l;
  for (int i = 0; i < 40; ++i) l.fallar("u" + std::to_string(i), kDesde7, 1);
  auto r = freno_reservar(*l.freno, "nunca-probado", kDesde7);
  ASSERT_FALSE(r);
  EXPECT_EQ(segundos_de(r.error()), 61);
  EXPECT_TRUE(freno_reservar(*l.freno, "nunca-probado", kDesde8));

  // Logins that succeed leave nothing behind that counts against the address.
  Lugar ok;
  for (int i = 0; i < 60; ++i) {
    auto r = freno_reservar(*ok.freno, "ana", kDesde7);
    ASSERT_TRUE(r) << i;
    freno_limpiar(*ok.freno, "ana", kDesde7, *r);
  }
  EXPECT_EQ(ok.fallos(), 0);
}

TEST(FrenoLogin, UnAparatoSoloTieneSuClaveDeNombre) {
  Lugar l;
  const OrigenPedido aparato = OrigenAparato{12};
  l.fallar("ana", aparato, 8);
  EXPECT_EQ(l.uno("SELECT group_concat(DISTINCT clave) FROM fallos_login"), "login:aparato:12:3:ana");
  EXPECT_FALSE(freno_reservar(*l.freno, "ana", aparato));
  EXPECT_TRUE(freno_reservar(*l.freno, "ana", OrigenAparato{13}));
}

TEST(FrenoLogin, LimpiarYLiberarBorranLoQueCorresponde) {
  Lugar l;
  l.fallar("ana", kDesde7, 3);
  l.fallar("beto", kDesde7, 2);
  auto exito = freno_reservar(*l.freno, "ana", kDesde7);
  ASSERT_TRUE(exito);
  ASSERT_EQ(exito->filas.size(), 2u);
  freno_limpiar(*l.freno, "ana", kDesde7, *exito);
  // Every row of ana's key goes; the address keeps its five older rows.
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM fallos_login WHERE clave LIKE 'login:%:ana'"), "0");
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM fallos_login WHERE clave = 'ip:192.168.0.7'"), "5");

  // An attempt that ended through another failure leaves no rows.
  const int antes = l.fallos();
  auto otra = freno_reservar(*l.freno, "carla", kDesde7);
  ASSERT_TRUE(otra);
  freno_liberar(*l.freno, *otra);
  EXPECT_EQ(l.fallos(), antes);
}

TEST(FrenoRecuperacion, CincoFallosBloqueanQuinceMinutos) {
  Lugar l;
  // Four wrong and a right one: the count starts again, no lockout.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(freno_recuperacion_reservar(*l.freno, 3));
  auto acierto = freno_recuperacion_reservar(*l.freno, 3);
  ASSERT_TRUE(acierto);
  EXPECT_EQ(*acierto, (ReservaRecuperacion{3, 4, 0, true}));
  freno_recuperacion_acierto(*l.freno, *acierto);
  EXPECT_EQ(l.uno("SELECT seguidos || ',' || hasta_ms FROM recuperacion_intentos WHERE id_usuario = 3"), "0,0");
  EXPECT_EQ(freno_recuperacion_bloqueo(*l.freno, 3), std::nullopt);

  for (int i = 0; i < 4; ++i) ASSERT_TRUE(freno_recuperacion_reservar(*l.freno, 3));
  auto quinta = freno_recuperacion_reservar(*l.freno, 3);
  ASSERT_TRUE(quinta);
  EXPECT_TRUE(quinta->bloquea);
  auto sexta = freno_recuperacion_reservar(*l.freno, 3);
  ASSERT_FALSE(sexta);
  EXPECT_EQ(sexta.error().minutos, 15);
  EXPECT_EQ(freno_recuperacion_bloqueo(*l.freno, 3), (Bloqueo{15}));
  EXPECT_EQ(freno_recuperacion_bloqueo(*l.freno, 4), std::nullopt);  // others are not locked

  struct Caso {
    std::int64_t quedan_ms;
    std::optional<Bloqueo> bloqueo;
  } casos[] = {{60'001, Bloqueo{2}}, {60'000, Bloqueo{1}}, {1, Bloqueo{1}}, {0, std::nullopt}};
  for (const auto& caso : casos) {
    Lugar m;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(freno_recuperacion_reservar(*m.freno, 3));
    m.reloj->avanzar_ms(kBloqueoRecuperacionMs - caso.quedan_ms);
    EXPECT_EQ(freno_recuperacion_bloqueo(*m.freno, 3), caso.bloqueo) << caso.quedan_ms;
  }

  // After the lockout the count goes on from 0.
  l.reloj->avanzar_ms(kBloqueoRecuperacionMs);
  auto despues = freno_recuperacion_reservar(*l.freno, 3);
  ASSERT_TRUE(despues);
  EXPECT_EQ(despues->seguidos, 0);
  EXPECT_FALSE(despues->bloquea);
}

TEST(FrenoRecuperacion, AciertoYDeshacerVuelvenALaFilaDeAntes) {
  Lugar l;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(freno_recuperacion_reservar(*l.freno, 9));
  // The attempt that would lock, undone because the check itself failed.
  auto quinta = freno_recuperacion_reservar(*l.freno, 9);
  ASSERT_TRUE(quinta);
  freno_recuperacion_deshacer(*l.freno, *quinta);
  EXPECT_EQ(l.uno("SELECT seguidos || ',' || hasta_ms FROM recuperacion_intentos WHERE id_usuario = 9"), "4,0");
  // The same attempt, right: the lockout it set is undone.
  quinta = freno_recuperacion_reservar(*l.freno, 9);
  ASSERT_TRUE(quinta);
  EXPECT_TRUE(freno_recuperacion_bloqueo(*l.freno, 9));
  freno_recuperacion_acierto(*l.freno, *quinta);
  EXPECT_EQ(freno_recuperacion_bloqueo(*l.freno, 9), std::nullopt);
}

TEST(FrenoReloj, ElTiempoSigueTrasReiniciarYNuncaRetrocede) {
  Lugar l;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(freno_recuperacion_reservar(*l.freno, 3));
  l.reloj->avanzar_ms(5 * 60'000);
  EXPECT_EQ(freno_recuperacion_bloqueo(*l.freno, 3), (Bloqueo{10}));

  // Stopped for an hour: a new process, a new monotonic origin; the time that
  // passed while stopped does not count, so the lockout keeps its 10 minutes.
  l.freno.reset();
  l.reloj = std::make_shared<reloj::MonotonoDePrueba>();
  l.reloj->avanzar_ms(3'600'000);
  l.freno = l.abrir();
  EXPECT_EQ(l.freno->reloj()(), 5 * 60'000);
  EXPECT_EQ(freno_recuperacion_bloqueo(*l.freno, 3), (Bloqueo{10}));

  // A limiter whose clock starts lower never lowers the stored value.
  auto sin_base = freno_sin_base(l.carpeta, l.reloj);
  EXPECT_EQ(freno_recuperacion_bloqueo(*sin_base, 3), (Bloqueo{15}));
  EXPECT_EQ(l.uno("SELECT ms FROM reloj_servido"), std::to_string(5 * 60'000));
}

TEST(FrenoBase, SinBaseSeNiegaYUnaFilaIlegibleBloqueaSinFin) {
  pruebas::CarpetaTemporal t;
  pruebas::escribir_archivo(t / "ocupa", "no soy una carpeta");
  auto abierto = abrir_freno(t / "ocupa");
  ASSERT_FALSE(abierto);
  EXPECT_FALSE(abierto.error().empty());

  auto reloj = std::make_shared<reloj::MonotonoDePrueba>();
  auto f = freno_sin_base(t / "ocupa", reloj);
  EXPECT_EQ(f->reloj()(), 0);
  auto r = freno_reservar(*f, "ana", kDesde7);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "freno: unable to open database file");
  EXPECT_EQ(freno_recuperacion_bloqueo(*f, 3), (Bloqueo{15}));
  EXPECT_EQ(freno_recuperacion_reservar(*f, 3).error(), (Bloqueo{15}));
  freno_limpiar(*f, "ana", kDesde7, ReservaFallos{{1}});  // silent
  freno_recuperacion_acierto(*f, ReservaRecuperacion{3, 0, 0, false});
  EXPECT_FALSE(fs::exists(t / "ocupa" / "acceso.db"));

  // abrir_freno makes the folder and its parents.
  EXPECT_TRUE(abrir_freno(t / "a" / "b"));
  EXPECT_TRUE(fs::exists(t / "a" / "b" / "acceso.db"));

  // A row that cannot be read: looking answers a lockout without end, an
  // attempt the lockout of a missing database; nothing passes.
  Lugar l;
  l.ejecutar("INSERT INTO recuperacion_intentos VALUES (3, 0, 'mañana')");
  auto bloqueo = freno_recuperacion_bloqueo(*l.freno, 3);
  ASSERT_TRUE(bloqueo);
  EXPECT_GT(bloqueo->minutos, 1'000'000'000'000);
  EXPECT_EQ(freno_recuperacion_reservar(*l.freno, 3).error(), (Bloqueo{15}));
}

}  // namespace
}  // namespace acceso::freno
