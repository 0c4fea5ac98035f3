/*
 * Checks the life of a session on a fresh database per test: opening, choice of the responsible
 * waiter, taking, releasing, reassigning, change of channel and readings. Calls go both to this
 * room's functions and to caja::db, which does the writing. Many tests walk a table of cases that
 * share one database, so the order of the cases and the rows left by earlier steps matter.
 * Refusals are compared by their whole message, and row counts confirm that they wrote nothing.
 */
#include "caja/mesas/sesiones.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "caja/db/sesiones.h"
#include "caja/mesas/apoyo_pruebas.h"
#include "caja/mesas/pendientes.h"
#include "puro/tiempo.h"

namespace caja::mesas {
namespace {

using nucleo::ErrorNegocio;
using puro::ValorPy;

// The log of a session as "evento antes despues hizo motivo rol" lines.
std::string registro(const apoyo::BaseDeMesas& b, int64_t id_sesion) {
  // quote() keeps the NULLs readable: a bare NULL would turn the whole concatenated line into NULL
  // and group_concat would drop it. It also puts texts between single quotes, which the expected
  // strings therefore carry. The inner query sorts by id, so the lines come in the order of the
  // events.
  return b.texto(
      "SELECT group_concat(evento || ' ' || quote(id_usuario_antes) || ' ' || quote(id_usuario_despues) || ' ' || "
      "quote(id_usuario_hizo) || ' ' || quote(motivo) || ' ' || quote(rol_hizo), '|') FROM (SELECT * FROM "
      "cambios_responsable WHERE id_sesion = " +
      std::to_string(id_sesion) + " ORDER BY id)");
}

// Covers each reason an opening can log, with overlapping lists, lists that must not count, and
// openers who are waiters, cashiers or nobody.
TEST(SesionesDeMesa, ElResponsableSaleDeLasMesasAsignadas) {
  apoyo::BaseDeMesas b;
  // Tables 8 to 10 belong to both Ana and Beto, which makes table 9 ambiguous; table 3 is Ana's
  // alone.
  const int64_t a = b.usuario("Ana", "mozo", "1-10");
  const int64_t bb = b.usuario("Beto", "mozo,cajero", "8-20");
  const int64_t w = b.usuario("Walter", "mozo");
  const int64_t cajero = b.usuario("Caro", "cajero", "30");  // not a waiter: her list does not count
  b.usuario("Ido", "mozo", "40", /*activo=*/false);
  b.usuario("Lalo", "mozo", "1-999999999999,50");  // an unchecked list: the huge range is skipped
  const auto A = std::to_string(a), B = std::to_string(bb), W = std::to_string(w), C = std::to_string(cajero);
  (void)B;
  // Cases of note: "9" is opened by Ana, one of its two candidates, and still gets nobody. "30" is
  // only in the cashier's list, so the opener Walter keeps it. "07" does not match Ana's 7 and she
  // gets it as opener. "40" belongs to an inactive waiter. "50" goes to user 6, Lalo, the sixth
  // one created: the valid part of his list still counts. The case without table goes to its
  // opener.
  struct Caso {
    std::optional<std::string> mesa;
    Quien quien;
    std::string registro;
  } casos[] = {
      {"9", {a, "mozo"}, "nacio NULL NULL " + A + " 'configuracion_ambigua' 'mozo'"},
      {"3", {w, "mozo"}, "nacio NULL " + A + " " + W + " 'configuracion' 'mozo'"},
      {"30", {w, "mozo"}, "nacio NULL " + W + " " + W + " 'la_abrio' 'mozo'"},
      {"31", {cajero, "cajero"}, "nacio NULL NULL " + C + " 'sin_configuracion' 'cajero'"},
      {"07", {a, "mozo"}, "nacio NULL " + A + " " + A + " 'la_abrio' 'mozo'"},
      {"40", {std::nullopt, std::nullopt}, "nacio NULL NULL NULL 'sin_configuracion' NULL"},
      {"41", {0, "mozo"}, "nacio NULL NULL 0 'sin_configuracion' 'mozo'"},
      {"50", {cajero, "cajero"}, "nacio NULL 6 " + C + " 'configuracion' 'cajero'"},
      {std::nullopt, {w, "mozo"}, "nacio NULL " + W + " " + W + " 'la_abrio' 'mozo'"},
  };
  // An opener id 0 counts as nobody, even where a waiter has that id.
  ASSERT_EQ(b.ejecutar("INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (0, 'Cero', 'mozo', x'00', "
                       "x'00'); INSERT INTO usuario_roles VALUES (0, 'mozo')"),
            "");
  // Each case opens a different table, so none is refused because of an earlier one.
  for (const auto& c : casos) {
    auto id = abrir_sesion(b.ruta(), c.mesa, ValorPy::None(), nullptr, c.quien);
    ASSERT_TRUE(id) << c.mesa.value_or("LLEVAR") << ": " << id.error();
    EXPECT_EQ(registro(b, *id), c.registro) << c.mesa.value_or("LLEVAR");
    // The expected holder is cut out of the log line: "nacio NULL " takes 11 characters, and what
    // follows up to the next space is the waiter after the event. For table "3" that gives Ana's
    // id, so the session must carry the same waiter as its log. The final 1 is the channel used
    // when none is given.
    EXPECT_EQ(b.texto("SELECT quote(id_usuario) || ' ' || mesa || ' ' || tipo || ' ' || id_canal FROM sesiones_mesa "
                      "WHERE id = " +
                      std::to_string(*id)),
              c.registro.substr(11, c.registro.find(' ', 11) - 11) + " " + c.mesa.value_or("LLEVAR") + " " +
                  (c.mesa ? "mesa" : "llevar") + " 1");
  }
}

// The refusal names the session already open, so the caller can go to it.
TEST(SesionesDeMesa, UnaMesaAbiertaNoSeAbreDosVeces) {
  apoyo::BaseDeMesas b;
  auto primera = abrir_sesion(b.ruta(), "5", ValorPy::Str("sin sal"), nullptr, {});
  ASSERT_TRUE(primera);
  EXPECT_EQ(abrir_sesion(b.ruta(), "5", ValorPy::None(), nullptr, {}).error(),
            ErrorNegocio::Valor("La mesa 5 ya tiene una sesión abierta (#" + std::to_string(*primera) + ")"));
  EXPECT_EQ(b.entero("SELECT count(*) FROM sesiones_mesa"), 1);
  // The first opening logged its birth although nobody became responsible; the refused one logged
  // nothing.
  EXPECT_EQ(b.entero("SELECT count(*) FROM cambios_responsable"), 1);
  // Accounts without table are not limited; "5" as a table and a closed
  // table 6 do not block each other.
  ASSERT_EQ(b.ejecutar("INSERT INTO sesiones_mesa (mesa, estado) VALUES ('6', 'cerrada')"), "");
  EXPECT_TRUE(abrir_sesion(b.ruta(), std::nullopt, ValorPy::None(), nullptr, {}));
  EXPECT_TRUE(abrir_sesion(b.ruta(), std::nullopt, ValorPy::None(), nullptr, {}));
  // The closed row for table 6 stays in place and a new session opens beside it.
  EXPECT_TRUE(abrir_sesion(b.ruta(), "6", ValorPy::None(), nullptr, {}));
  EXPECT_EQ(b.entero("SELECT count(*) FROM sesiones_mesa WHERE mesa = 'LLEVAR' AND tipo = 'llevar'"), 2);
}

// Six threads open the same table at once. One must win and the others must get the ordinary
// refusal with the winner's id, not a lock error or a second session.
TEST(SesionesDeMesa, AperturasSimultaneasDeLaMismaMesa) {
  apoyo::BaseDeMesas b;
  constexpr int kHilos = 6;
  // Every slot starts as an internal error, so a thread that left no result would fail the
  // comparison below instead of passing unnoticed. Each thread writes its own slot and the vector
  // never grows, so no lock is needed.
  std::vector<Res<int64_t>> resultados(kHilos, puro::falla(ErrorNegocio::Interno("sin correr")));
  std::vector<std::thread> hilos;
  for (int i = 0; i < kHilos; ++i)
    hilos.emplace_back([&, i] { resultados[i] = abrir_sesion(b.ruta(), "5", ValorPy::None(), nullptr, {}); });
  // The results may be read only after all the threads have ended.
  for (auto& h : hilos) h.join();
  const int64_t ganadora = b.entero("SELECT id FROM sesiones_mesa");
  int abiertas = 0;
  for (const auto& r : resultados) {
    if (r) {
      ++abiertas;
      EXPECT_EQ(*r, ganadora);
    } else {
      EXPECT_EQ(r.error(),
                ErrorNegocio::Valor("La mesa 5 ya tiene una sesión abierta (#" + std::to_string(ganadora) + ")"));
    }
  }
  EXPECT_EQ(abiertas, 1);
  EXPECT_EQ(b.entero("SELECT count(*) FROM cambios_responsable"), 1);
}

// Checks the channel rules for tables and for accounts without table, then how each kind of note
// is stored.
TEST(SesionesDeMesa, NotaYCanalDeLaApertura) {
  apoyo::BaseDeMesas b;
  ASSERT_EQ(b.ejecutar("INSERT INTO canales_venta (id, nombre, activo) VALUES (2, 'App', 1), (3, 'Delivery', 0)"), "");
  const ValorPy dos = ValorPy::Int(2), uno = ValorPy::Int(1), texto = ValorPy::Str("1");
  const ValorPy setenta = ValorPy::Int(77), tres = ValorPy::Int(3);
  const std::string solo_salon = "Una mesa es del canal «Salón»: el canal se elige en una cuenta sin mesa";
  // The type is checked first: the text "1" is refused for a table even though channel 1 would be
  // accepted as a number. The refused attempts on table "1" must leave it free, since a later case
  // opens that same table.
  struct Caso {
    std::optional<std::string> mesa;
    const ValorPy* canal;
    std::string error;  // "" when it opens
  } casos[] = {
      {"1", &dos, solo_salon},
      {"1", &texto, "El canal tiene que ser un número entero (recibido '1')"},
      {"1", &setenta, solo_salon},  // refused before the channel is looked up
      {std::nullopt, &setenta, "El canal 77 no existe"},
      {std::nullopt, &tres, "El canal «Delivery» está desactivado"},
      {std::nullopt, &texto, "El canal tiene que ser un número entero (recibido '1')"},
      {"1", &uno, ""},
      {std::nullopt, &dos, ""},
  };
  for (const auto& c : casos) {
    auto r = abrir_sesion(b.ruta(), c.mesa, ValorPy::None(), c.canal, {});
    if (c.error.empty())
      EXPECT_TRUE(r) << r.error();
    else
      EXPECT_EQ(r.error(), ErrorNegocio::Valor(c.error));
  }
  // Of the eight cases two opened: the table on channel 1 and the account on channel 2. Each left
  // one log row.
  EXPECT_EQ(b.texto("SELECT group_concat(tipo || id_canal, ' ') FROM sesiones_mesa"), "mesa1 llevar2");
  EXPECT_EQ(b.entero("SELECT count(*) FROM cambios_responsable"), 2);

  // Values that Python finds false become NULL, the number 0 and the empty list included. The
  // others keep their value but take the column's text form, so true is read back as '1' and 2.5
  // as '2.5'.
  const std::pair<ValorPy, std::string> notas[] = {
      {ValorPy::Str(""), "NULL"},        {ValorPy::Int(0), "NULL"},   {ValorPy::Bool(false), "NULL"},
      {ValorPy::Float(0.0), "NULL"},     {ValorPy::List(), "NULL"},   {ValorPy::Str("sin sal"), "'sin sal'"},
      {ValorPy::Bool(true), "'1'"},      {ValorPy::Float(2.5), "'2.5'"},  // the column is TEXT
  };
  for (const auto& [nota, guardada] : notas) {
    auto id = abrir_sesion(b.ruta(), std::nullopt, nota, nullptr, {});
    ASSERT_TRUE(id);
    EXPECT_EQ(b.texto("SELECT quote(nota) FROM sesiones_mesa WHERE id = " + std::to_string(*id)), guardada);
  }
  const int64_t antes = b.entero("SELECT count(*) FROM sesiones_mesa");
  // A list with an element is true, so it is not turned into NULL and fails when converted. The
  // count shows that no session was inserted before the failure.
  auto lista = abrir_sesion(b.ruta(), std::nullopt, ValorPy::List({ValorPy::Int(1)}), nullptr, {});
  ASSERT_FALSE(lista);
  EXPECT_EQ(lista.error().clase, ErrorNegocio::Clase::Interno);
  EXPECT_EQ(b.entero("SELECT count(*) FROM sesiones_mesa"), antes);
}

// Follows three sessions through the changes of waiter: s1 is taken, released and reassigned, s2
// is held by a waiter without name, and s3 is closed. The sections build on each other, so moving
// one changes what the next expects.
TEST(SesionesDeMesa, TomarSoltarYReasignar) {
  apoyo::BaseDeMesas b;
  const int64_t w = b.usuario("Walter", "mozo");
  const int64_t x = b.usuario("Xime", "mozo");
  // The empty name makes the messages fall back to "otro mozo".
  const int64_t sin_nombre = b.usuario("", "mozo");
  const int64_t cajero = b.usuario("Caro", "cajero");
  const int64_t inactivo = b.usuario("Ido", "mozo", "", false);
  // Opened by nobody and with no tables assigned to anyone, the sessions start in the pool. A
  // failed opening gives -1, an id that matches no session.
  auto abrir = [&](const std::string& mesa) {
    return abrir_sesion(b.ruta(), mesa, ValorPy::None(), nullptr, {}).valor_o(-1);
  };
  const int64_t s1 = abrir("1"), s2 = abrir("2"), s3 = abrir("3");
  ASSERT_EQ(b.ejecutar("UPDATE sesiones_mesa SET estado = 'cerrada' WHERE id = " + std::to_string(s3)), "");

  // Taking.
  auto t = db::tomar_mesa(b.ruta(), s1, w, "mozo");
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(t->si_dict()->size(), 5u);
  EXPECT_EQ(t->si_dict()->at(2).valor, nucleo::ValorRespuesta::texto("Walter"));
  // Skips the birth line, the first one in the log, and leaves the take. If the take had not been
  // logged there would be no '|', and the birth line would be compared and fail.
  EXPECT_EQ(registro(b, s1).substr(registro(b, s1).find('|') + 1),
            "tomo NULL " + std::to_string(w) + " " + std::to_string(w) + " NULL 'mozo'");
  // Sets the holder directly, without a log row, because the test needs s2 held by the nameless
  // waiter.
  ASSERT_EQ(b.ejecutar("UPDATE sesiones_mesa SET id_usuario = " + std::to_string(sin_nombre) + " WHERE id = " +
                       std::to_string(s2)),
            "");
  // By now Walter holds s1. The same session thus answers differently to him and to Xime.
  const std::pair<std::pair<int64_t, int64_t>, std::string> tomas[] = {
      {{s1, x}, "Esa mesa ya la tomó Walter"},
      {{s1, w}, "Esa mesa ya es tuya"},
      {{s2, w}, "Esa mesa ya la tomó otro mozo"},
      {{s3, w}, "Esa mesa ya se cerró"},
      {{999, w}, "La mesa 999 no existe"},
  };
  for (const auto& [caso, mensaje] : tomas)
    EXPECT_EQ(db::tomar_mesa(b.ruta(), caso.first, caso.second, "mozo").error(), ErrorNegocio::Valor(mensaje));

  // Releasing.
  const std::pair<std::pair<int64_t, int64_t>, std::string> sueltas[] = {
      {{s1, x}, "Esa mesa es de Walter: sólo la puede soltar quien la tiene"},
      {{s2, w}, "Esa mesa es de otro mozo: sólo la puede soltar quien la tiene"},
      {{s3, w}, "Esa mesa ya se cerró"},
      {{999, w}, "La mesa 999 no existe"},
  };
  for (const auto& [caso, mensaje] : sueltas)
    EXPECT_EQ(db::soltar_mesa(b.ruta(), caso.first, caso.second, "mozo").error(), ErrorNegocio::Valor(mensaje));
  // Counted before the release, so the later check covers both calls: the successful release adds
  // one row and the repeated one adds none.
  const int64_t filas_antes = b.entero("SELECT count(*) FROM cambios_responsable");
  auto s = db::soltar_mesa(b.ruta(), s1, w, "mozo");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(b.texto("SELECT quote(id_usuario) FROM sesiones_mesa WHERE id = " + std::to_string(s1)), "NULL");
  EXPECT_EQ(db::soltar_mesa(b.ruta(), s1, w, "mozo").error(),
            ErrorNegocio::Valor("Esa mesa ya no tiene responsable: está en el pool"));
  EXPECT_EQ(b.entero("SELECT count(*) FROM cambios_responsable"), filas_antes + 1);
  // The newest row has the highest id. The release logs the reason 'liberada', while a take and a
  // reassignment log NULL.
  EXPECT_EQ(b.texto("SELECT evento || ' ' || quote(id_usuario_antes) || ' ' || quote(id_usuario_despues) || ' ' || "
                    "motivo FROM cambios_responsable ORDER BY id DESC LIMIT 1"),
            "solto " + std::to_string(w) + " NULL liberada");

  // Reassigning: s1 is in the pool, s2 is held by the nameless waiter.
  const int64_t filas = b.entero("SELECT count(*) FROM cambios_responsable");
  const std::string cambio = "La mesa cambió de responsable mientras la mirabas: ahora ";
  // `antes` is the holder that the caller believes in. The second case is refused by comparing the
  // arguments alone: s1 is really in the pool, but expected and new waiter are the same. The next
  // two name Walter as holder when s1 has none and s2 has the nameless waiter, so the message
  // tells who has it now.
  const struct {
    int64_t sesion, nuevo;
    std::optional<int64_t> antes;
    std::string mensaje;
  } rechazos[] = {
      {s1, 0, std::nullopt, "Falta el mozo al que se reasigna la mesa"},
      {s1, x, x, "Esa mesa ya es de ese mozo"},
      {s1, x, w, cambio + "está en el pool, sin responsable"},
      {s2, x, w, cambio + "la tiene otro mozo"},
      {s1, cajero, std::nullopt, "Sólo se puede reasignar a un mozo activo"},
      {s1, inactivo, std::nullopt, "Sólo se puede reasignar a un mozo activo"},
      {s3, x, std::nullopt, "Esa mesa ya se cerró"},
      {999, x, std::nullopt, "La mesa 999 no existe"},
  };
  for (const auto& r : rechazos)
    EXPECT_EQ(reasignar_mesa(b.ruta(), r.sesion, r.nuevo, r.antes, {cajero, "cajero"}).error(),
              ErrorNegocio::Valor(r.mensaje))
        << r.mensaje;
  // None of the eight refusals may leave a row in the log.
  EXPECT_EQ(b.entero("SELECT count(*) FROM cambios_responsable"), filas);

  // Succeeds because the expected holder is the real one.
  auto r = reasignar_mesa(b.ruta(), s2, x, sin_nombre, {cajero, "cajero"});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, nucleo::ValorRespuesta::dict({{"id_sesion", nucleo::ValorRespuesta::entero(s2)},
                                              {"id_usuario", nucleo::ValorRespuesta::entero(x)},
                                              {"responsable", nucleo::ValorRespuesta::texto("Xime")},
                                              {"id_usuario_antes", nucleo::ValorRespuesta::entero(sin_nombre)}}));
  // The log tells the waiter who lost the table, the one who got it and the cashier who moved it
  // apart from each other.
  EXPECT_EQ(b.texto("SELECT evento || ' ' || id_usuario_antes || ' ' || id_usuario_despues || ' ' || id_usuario_hizo "
                    "|| ' ' || quote(motivo) || ' ' || rol_hizo FROM cambios_responsable ORDER BY id DESC LIMIT 1"),
            "reasigno " + std::to_string(sin_nombre) + " " + std::to_string(x) + " " + std::to_string(cajero) +
                " NULL cajero");
  // Out of the pool the expected holder is empty, and the move works without an identified user.
  EXPECT_TRUE(reasignar_mesa(b.ruta(), s1, w, std::nullopt, {}));
}

// Session 7 is a closed table, 8 an account whose diners have numbers 5 and 3, and 9 an account
// whose diner has none. The functions on a connection and those of caja::db read the same rows.
TEST(SesionesDeMesa, LecturasDeUnaSesion) {
  apoyo::BaseDeMesas b;
  ASSERT_EQ(b.ejecutar("INSERT INTO canales_venta (id, nombre) VALUES (2, 'Delivery');"
                       "INSERT INTO sesiones_mesa (id, mesa, estado, tipo, id_canal) VALUES (7, '4', 'cerrada', "
                       "'mesa', 1), (8, 'LLEVAR', 'abierta', 'llevar', 2), (9, 'LLEVAR', 'abierta', 'llevar', 2);"
                       "INSERT INTO comensales (id_sesion, etiqueta, numero_cuenta) VALUES (8, 'a', 5), (8, 'b', 3), "
                       "(9, 'c', NULL)"),
            "");
  auto s = nucleo::abrir_conexion(b.ruta());
  ASSERT_TRUE(s);
  const auto& c = s->conexion;
  EXPECT_EQ(leer_sesion(c, 7).error(), ErrorNegocio::Valor("La sesión 7 está cerrada"));
  EXPECT_EQ(leer_sesion(c, 70).error(), ErrorNegocio::Valor("Sesión 70 no existe"));
  // Counts every column of sesiones_mesa, so a new column in the table changes this number.
  EXPECT_EQ(leer_sesion(c, 8)->entradas.size(), 11u);
  EXPECT_EQ(datos_de_titulo(c, 70).error(), ErrorNegocio::Valor("Sesión 70 no existe"));
  EXPECT_EQ(sesion_de_linea(c, 1).error(), ErrorNegocio::Interno("TypeError: 'NoneType' object is not subscriptable"));
  // Two open sessions are called "LLEVAR", but neither is of kind 'mesa'. The fallback 0 differs
  // from an empty optional, so a failed query could not pass for "none".
  EXPECT_EQ(sesion_abierta_de_mesa(c, "LLEVAR").valor_o(0), std::nullopt);

  EXPECT_EQ(db::titulo_de_sesion_por_id(b.ruta(), 7).valor_o(""), "Mesa 4");  // closed sessions are read too
  // The lower of the two account numbers goes into the title; the next session has no number and
  // shows just its channel.
  EXPECT_EQ(db::titulo_de_sesion_por_id(b.ruta(), 8).valor_o(""), "Delivery #3");
  EXPECT_EQ(db::titulo_de_sesion_por_id(b.ruta(), 9).valor_o(""), "Delivery");
  EXPECT_EQ(db::titulo_de_sesion_por_id(b.ruta(), 70).error(), ErrorNegocio::Valor("Sesión 70 no existe"));
  EXPECT_EQ(db::sesion_abierta_por_mesa(b.ruta(), "4").valor_o(nucleo::FilaPy{}), std::nullopt);
  // Unlike sesion_abierta_de_mesa above, this lookup does find accounts without table; with 8 and
  // 9 both open it answers 8.
  auto por_mesa = db::sesion_abierta_por_mesa(b.ruta(), "LLEVAR");
  ASSERT_TRUE(por_mesa && *por_mesa);
  EXPECT_EQ((*por_mesa)->celda("id"), nucleo::ValorSql::entero(8));

  // `c` refers to the connection inside `s`, so it must not be used from here on.
  ASSERT_TRUE(nucleo::cerrar_conexion(std::move(s).valor(), false));
}

// Session 1 is the one that may change. Each of the others breaks one rule: 2 is a table, 3 is
// closed, 4 has a diner with a token and 5 has a paid sale.
TEST(SesionesDeMesa, CambioDeCanalDeUnaCuentaSinMesa) {
  apoyo::BaseDeMesas b;
  ASSERT_EQ(b.ejecutar("INSERT INTO canales_venta (id, nombre, activo) VALUES (2, 'Delivery', 1), (3, 'Viejo', 0);"
                       "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 9000);"
                       "INSERT INTO sesiones_mesa (id, mesa, estado, tipo) VALUES (1, 'LLEVAR', 'abierta', 'llevar'), "
                       "(2, '5', 'abierta', 'mesa'), (3, 'LLEVAR', 'cerrada', 'llevar'), (4, 'LLEVAR', 'abierta', "
                       "'llevar'), (5, 'LLEVAR', 'abierta', 'llevar');"
                       "INSERT INTO comensales (id_sesion, etiqueta, token) VALUES (4, 'Ana', 'tk');"
                       "INSERT INTO ventas (id_sesion, estado) VALUES (5, 'pagada');"
                       "INSERT INTO pedidos (id, id_sesion) VALUES (1, 1);"
                       "INSERT INTO detalle_pedido (id_pedido, id_producto, cantidad_base, vendido_por, "
                       "precio_cobrado, estado_linea) VALUES (1, 1, 1, 'unidad', 9000, 'pendiente'), (1, 1, 1, "
                       "'unidad', 9000, 'cancelado'), (1, 1, 2, 'unidad', 9000, 'terminado')"),
            "");
  const ValorPy dos = ValorPy::Int(2);
  auto r = db::cambiar_canal(b.ruta(), dos, 1);
  ASSERT_TRUE(r) << r.error();
  using nucleo::ValorRespuesta;
  // Session 1 has three order lines and the cancelled one is not counted, which leaves 2 that keep
  // the price they had.
  EXPECT_EQ(*r, ValorRespuesta::dict({{"id_sesion", ValorRespuesta::entero(1)},
                                      {"id_canal", ValorRespuesta::entero(2)},
                                      {"canal", ValorRespuesta::texto("Delivery")},
                                      {"lineas_sin_repreciar", ValorRespuesta::entero(2)}}));
  EXPECT_EQ(b.entero("SELECT id_canal FROM sesiones_mesa WHERE id = 1"), 2);
  // The first two cases fail on the channel itself, although session 1 accepted a change just
  // before.
  const std::pair<std::pair<ValorPy, int64_t>, std::string> rechazos[] = {
      {{ValorPy::Int(77), 1}, "El canal 77 no existe"},
      {{ValorPy::Int(3), 1}, "El canal «Viejo» está desactivado"},
      {{dos, 99}, "Sesión 99 no existe"},
      {{dos, 2}, "Una mesa es del canal «Salón»: no se cambia"},
      {{dos, 3}, "La cuenta ya está cerrada: su canal no cambia"},
      {{dos, 4}, "La cuenta la abrió el cliente con el QR: es del canal «Salón» y no se cambia"},
      {{dos, 5}, "La cuenta ya tiene algo cobrado: el canal quedó fijo"},
  };
  for (const auto& [caso, mensaje] : rechazos)
    EXPECT_EQ(db::cambiar_canal(b.ruta(), caso.first, caso.second).error(), ErrorNegocio::Valor(mensaje));
  // Session 1 keeps channel 2 after the refused attempts, and the other four remain on channel 1.
  EXPECT_EQ(b.texto("SELECT group_concat(id_canal, '') FROM sesiones_mesa ORDER BY id"), "21111");
}

}  // namespace
}  // namespace caja::mesas
