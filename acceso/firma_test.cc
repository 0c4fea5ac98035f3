/*
 * Exercises the header check and the signature check against a real database holding one user and
 * one device paired by that user. Requests are signed here with the device's key, passed through
 * both steps as a server would, and the row is read back to see what was written. The window's
 * arithmetic is also tried by itself, without a database. Within a test the steps often share one
 * device row, so their order matters.
 */
#include "acceso/firma.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "acceso/apoyo_pruebas.h"
#include "acceso/cripto.h"

namespace acceso::firma {
namespace {

const azar::Bytes kClave(32, 0x5A);

// Signs as the device would, but over the text built by texto_canonico itself: a change in that
// text's layout moves both sides together and does not show here.
std::string firmar(std::string_view metodo, std::string_view ruta, std::string_view cuerpo, std::int64_t id,
                   std::uint64_t contador, const azar::Bytes& clave = kClave) {
  const std::string texto =
      texto_canonico(metodo, ruta, azar::a_hex(cripto::sha256(cripto::bytes_de(cuerpo))), id, contador);
  return azar::a_hex(cripto::hmac_sha256(clave, cripto::bytes_de(texto)));
}

// The members are initialised in the order declared: the place, then a connection opened from it,
// then a reference into that connection. The user's creation time and the one noted in the
// device's row must be equal, or the device counts as unlinked.
struct Firmas {
  pruebas_acceso::Lugar l;
  nucleo::ConexionBd s = l.abrir();
  nucleo::Conexion& c = s.conexion;

  Firmas() {
    l.ejecutar("INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt, fecha_creacion) VALUES "
               "(4, 'rita', 'admin', x'00', x'00', '2024-03-01 10:00:00')");
    l.ejecutar("INSERT INTO acceso.aparatos (nombre, clave, vinculado_por, vinculado_por_alta) VALUES ('caja', x'" +
               azar::a_hex(kClave) + "', 4, '2024-03-01 10:00:00')");
  }

  // Signs over `cuerpo` and verifies over `cuerpo_llegado`; the failure returned may come from
  // either step.
  puro::Resultado<std::int64_t, FalloFirma> pedir(std::uint64_t contador, std::string_view cuerpo = "{}",
                                                  std::string_view cuerpo_llegado = "{}") {
    const std::string firma = firmar("POST", "/api/mesa/3/pedido?x=%20", cuerpo, 1, contador);
    auto f = leer_aparato_firmante(c, "1", std::to_string(contador), firma);
    if (!f) return puro::falla(f.error());
    return verificar_pedido_con_cuerpo(c, *f, "POST", "/api/mesa/3/pedido?x=%20", cripto::bytes_de(cuerpo_llegado));
  }
  // The window comes out as SQLite stores it, a signed number, so bit 63 makes it negative.
  std::string ventana() const { return l.uno("SELECT contador || ',' || ventana FROM acceso.aparatos WHERE id = 1"); }
};

// The steps build on one another. Counter 3 after 1 shifts the window by 2, 0b1 to 0b101 (5); the
// late 2 fills bit 1 and gives 7. After 70, counter 6 is 64 below and falls outside, while 7 is 63
// below and takes bit 63; 69 then adds bit 1, which raises the stored number by 2.
TEST(Firma, CadaContadorSeAceptaUnaVezDentroDeSuVentana) {
  Firmas f;
  struct Paso {
    std::uint64_t contador;
    std::optional<FalloFirma> fallo;
    const char* ventana;  // after the step
  } pasos[] = {
      {1, {}, "1,1"},
      {3, {}, "3,5"},
      {2, {}, "3,7"},
      {2, FalloFirma::ContadorRepetido, "3,7"},
      {0, FalloFirma::ContadorRepetido, "3,7"},
      {70, {}, "70,1"},  // a jump of 67: only the new counter is left
      {6, FalloFirma::ContadorRepetido, "70,1"},
      {7, {}, "70,-9223372036854775807"},  // 63 below: bit 63
      {7, FalloFirma::ContadorRepetido, "70,-9223372036854775807"},
      {69, {}, "70,-9223372036854775805"},
  };
  for (const auto& p : pasos) {
    auto r = f.pedir(p.contador);
    if (p.fallo) {
      ASSERT_FALSE(r) << p.contador;
      EXPECT_EQ(r.error(), *p.fallo) << p.contador;
    } else {
      ASSERT_TRUE(r) << p.contador << " " << codigo_de_fallo(r.error());
      EXPECT_EQ(*r, 1);
    }
    // Compared after refusals as well: these must leave the row untouched.
    EXPECT_EQ(f.ventana(), p.ventana) << p.contador;
  }
}

// The edges are jumps of 63 and 64. From 3 to 66 the bit of counter 3 moves from 0 to 63, and
// those of 2 and 1 fall off the end. From -5 to 1 the jump is 6, so six low bits are cleared and
// bit 0 is set.
TEST(Firma, LaVentanaSeCorreSinDesbordar) {
  struct Caso {
    std::int64_t d;
    std::uint64_t w;
    std::uint64_t c;
    std::optional<Ventana> nueva;
  } casos[] = {
      {3, 0b111, 67, Ventana{67, 1}},                      // a jump of 64 keeps only the new counter
      {3, 0b111, 66, Ventana{66, (0b111ull << 63) | 1}},   // 63: the oldest bit survives
      {0, 0, kContadorMaximo, Ventana{static_cast<std::int64_t>(kContadorMaximo), 1}},
      {-5, ~0ull, 1, Ventana{1, (~0ull << 6) | 1}},        // a stored value below 0
      {70, 0, 7, Ventana{70, 1ull << 63}},
      {70, 0, 6, std::nullopt},
      {70, 1, 70, std::nullopt},
      {5, 0, 0, std::nullopt},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(avanzar_ventana(caso.d, caso.w, caso.c), caso.nueva) << caso.d << " " << caso.c;
}

TEST(Firma, LasCabecerasSeLeenEstrictamente) {
  Firmas f;
  const std::string dos53 = std::to_string(kContadorMaximo);
  const std::string dos53_mas_1 = std::to_string(kContadorMaximo + 1);
  // An empty `fallo` means the headers are accepted, and `contador_leido` is then the number
  // expected.
  struct Caso {
    std::optional<std::string> aparato, contador;
    std::optional<FalloFirma> fallo;
    std::uint64_t contador_leido = 0;
  } casos[] = {
      {std::nullopt, "1", FalloFirma::SinFirma},
      {"1", std::nullopt, FalloFirma::SinFirma},
      {" 1\t", "\u00a0+5 ", {}, 5},
      {"+1", "5", {}, 5},
      {"1", dos53, {}, kContadorMaximo},
      {"1", dos53_mas_1, FalloFirma::FirmaInvalida},
      {"1", "18446744073709551616", FalloFirma::FirmaInvalida},
      {"1", "-5", FalloFirma::FirmaInvalida},
      {"1", "5a", FalloFirma::FirmaInvalida},
      {"1", "", FalloFirma::FirmaInvalida},
      {"uno", "5", FalloFirma::FirmaInvalida},
      {"-", "5", FalloFirma::FirmaInvalida},
      {"9223372036854775808", "5", FalloFirma::FirmaInvalida},
      {"-9223372036854775808", "5", FalloFirma::AparatoDesconocido},
      {"2", "5", FalloFirma::AparatoDesconocido},
  };
  for (const auto& caso : casos) {
    // "ab" is no signature at all, yet it passes: this step hands the value on without looking
    // inside it. One device serves all the cases because nothing is written.
    auto r = leer_aparato_firmante(f.c, caso.aparato, caso.contador, "ab");
    if (caso.fallo) {
      ASSERT_FALSE(r) << caso.aparato.value_or("-") << " " << caso.contador.value_or("-");
      EXPECT_EQ(r.error(), *caso.fallo) << caso.aparato.value_or("-") << " " << caso.contador.value_or("-");
    } else {
      ASSERT_TRUE(r) << caso.contador.value_or("-");
      EXPECT_EQ(r->id, 1);
      EXPECT_EQ(r->contador, caso.contador_leido);
      EXPECT_EQ(r->clave, kClave);
      EXPECT_EQ(r->firma, "ab");
    }
  }
  // The table varies the id and the counter; this is the third header missing.
  EXPECT_EQ(leer_aparato_firmante(f.c, "1", "1", std::nullopt).error(), FalloFirma::SinFirma);
  // 2^53 itself goes all the way through.
  EXPECT_TRUE(f.pedir(kContadorMaximo));
}

TEST(Firma, LaFirmaCubreTodoElPedido) {
  Firmas f;
  // Signed once, for counter 1, and used in all the cases. The refused ones do not spend that
  // counter, so the accepted one can still use it, and it has to come last.
  const std::string buena = firmar("POST", "/api/x?a=1", "{\"n\":1}", 1, 1);
  std::string mayusculas = buena;
  // Upper-case hexadecimal stands for the same bytes and is accepted, whereas a method in another
  // case is a different text.
  for (char& ch : mayusculas) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  struct Caso {
    std::string firma, metodo, ruta, cuerpo;
    bool vale;
  } casos[] = {
      {buena.substr(0, 63), "POST", "/api/x?a=1", "{\"n\":1}", false},
      {buena + "0", "POST", "/api/x?a=1", "{\"n\":1}", false},
      {buena.substr(0, 63) + "g", "POST", "/api/x?a=1", "{\"n\":1}", false},
      {buena, "post", "/api/x?a=1", "{\"n\":1}", false},
      {buena, "POST", "/api/x?a=2", "{\"n\":1}", false},
      {buena, "POST", "/api/x", "{\"n\":1}", false},
      {buena, "POST", "/api/x?a=1", "{\"n\":2}", false},  // the body changed on the way
      {mayusculas, "POST", "/api/x?a=1", "{\"n\":1}", true},
  };
  for (const auto& caso : casos) {
    auto firmante = leer_aparato_firmante(f.c, "1", "1", caso.firma);
    // The header check succeeds even for the cut or altered signatures; the refusal belongs to the
    // next step.
    ASSERT_TRUE(firmante);
    auto r = verificar_pedido_con_cuerpo(f.c, *firmante, caso.metodo, caso.ruta, cripto::bytes_de(caso.cuerpo));
    EXPECT_EQ(r.ok(), caso.vale) << caso.firma << " " << caso.metodo << " " << caso.ruta << " " << caso.cuerpo;
    if (!caso.vale) {
      EXPECT_EQ(r.error(), FalloFirma::FirmaInvalida);
      // Refused before the database: the window and the last use are as they were.
      EXPECT_EQ(f.l.uno("SELECT contador || ',' || ventana || ',' || ifnull(ultimo_uso, '-') FROM acceso.aparatos"),
                "0,0,-");
    }
  }
  // The one accepted case did write: ultimo_uso is no longer empty.
  EXPECT_NE(f.l.uno("SELECT ifnull(ultimo_uso, '-') FROM acceso.aparatos"), "-");
}

TEST(Firma, AparatosQueYaNoFirman) {
  // FalloFirma{} is the enumeration's first value, BaseNoDisponible, and is used here to mean that
  // no failure is expected.
  struct Caso {
    const char* cambio;
    FalloFirma fallo;
  } casos[] = {
      {"UPDATE acceso.aparatos SET activo = 0", FalloFirma::AparatoDesvinculado},
      {"UPDATE usuarios SET fecha_creacion = '2025-01-01 00:00:00'", FalloFirma::AparatoDesvinculado},
      {"DELETE FROM usuarios", FalloFirma::AparatoDesvinculado},
      {"UPDATE acceso.aparatos SET vinculado_por = NULL", FalloFirma{}},  // paired with nobody logged in
  };
  for (const auto& caso : casos) {
    // A new place for each case, since the change would carry over into the next one.
    Firmas f;
    f.l.ejecutar(caso.cambio);
    auto r = leer_aparato_firmante(f.c, "1", "1", firmar("GET", "/api/x", "", 1, 1));
    if (caso.fallo == FalloFirma{}) {
      EXPECT_TRUE(r) << caso.cambio;
    } else {
      ASSERT_FALSE(r) << caso.cambio;
      EXPECT_EQ(r.error(), caso.fallo) << caso.cambio;
    }
  }
  // Gone between the header check and the signature check.
  Firmas f;
  auto firmante = leer_aparato_firmante(f.c, "1", "1", firmar("GET", "/api/x", "", 1, 1));
  ASSERT_TRUE(firmante);
  // The key was copied by the header check, so the signature still matches and the absence is
  // noticed inside the write transaction.
  f.l.ejecutar("DELETE FROM acceso.aparatos");
  EXPECT_EQ(verificar_pedido_con_cuerpo(f.c, *firmante, "GET", "/api/x", {}).error(), FalloFirma::AparatoDesconocido);
  // Autocommit is back on, which shows that the refusal rolled its transaction back.
  EXPECT_TRUE(sqlite3_get_autocommit(f.c.db()));
}

TEST(Firma, LaBaseOcupadaOAusente) {
  Firmas f;
  auto firmante = leer_aparato_firmante(f.c, "1", "1", firmar("GET", "/api/x", "", 1, 1));
  ASSERT_TRUE(firmante);
  {
    // Another writer holds acceso.db; waiting is cut short so the test does not.
    base::pruebas::Conexion otra(f.l.acceso);
    ASSERT_EQ(otra.ejecutar("BEGIN IMMEDIATE"), "");
    sqlite3_busy_timeout(f.c.db(), 0);
    // BEGIN IMMEDIATE itself is turned away, so the counter is not spent and the very same request
    // is accepted once the other writer is gone.
    EXPECT_EQ(verificar_pedido_con_cuerpo(f.c, *firmante, "GET", "/api/x", {}).error(), FalloFirma::BaseOcupada);
    EXPECT_TRUE(sqlite3_get_autocommit(f.c.db()));
  }
  EXPECT_TRUE(verificar_pedido_con_cuerpo(f.c, *firmante, "GET", "/api/x", {}));

  // A connection without acceso.db: no table to read.
  auto sola = nucleo::abrir_conexion(f.l.base);
  ASSERT_TRUE(sola);
  // Without the "acceso" schema the statement cannot be prepared; that is an error other than busy
  // or locked.
  EXPECT_EQ(leer_aparato_firmante(sola->conexion, "1", "1", "ab").error(), FalloFirma::BaseNoDisponible);

  // The extended codes are judged by their low byte. SQLITE_IOERR_LOCK has a lock in its name, but
  // its primary code is SQLITE_IOERR, so it does not count as busy.
  struct Codigo {
    int codigo;
    bool ocupada;
  } codigos[] = {{SQLITE_BUSY, true},   {SQLITE_BUSY_SNAPSHOT, true}, {SQLITE_LOCKED, true},
                 {SQLITE_LOCKED_SHAREDCACHE, true}, {SQLITE_IOERR, false}, {SQLITE_CORRUPT, false},
                 {SQLITE_IOERR_LOCK, false}};
  for (const auto& c : codigos) EXPECT_EQ(es_base_ocupada({c.codigo, "x"}), c.ocupada) << c.codigo;
  for (FalloFirma k : {FalloFirma::BaseOcupada, FalloFirma::BaseNoDisponible})
    EXPECT_EQ(estado_http_de_fallo(k), 503) << codigo_de_fallo(k);
  EXPECT_EQ(estado_http_de_fallo(FalloFirma::ContadorRepetido), 401);
}

}  // namespace
}  // namespace acceso::firma
