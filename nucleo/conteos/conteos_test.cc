/*
 * Runs stock counts and direct stock adjustments against a test database, checking both the JSON
 * answers and the rows left behind. A count goes through opening, noting quantities line by line,
 * closing and review; approval is the step that turns differences into stock movements. An
 * adjustment makes the same kind of session in one request, identified by a key. Helpers on the
 * fixture wrap each call and flatten its result to text, so that an answer and a refusal are
 * compared the same way. Ids written as literals rely on each test starting with fresh tables, and
 * most outcomes depend on the order in which observations are made, closed and reviewed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/conteos/ajuste.h"
#include "nucleo/conteos/revision.h"
#include "nucleo/conteos/sesiones.h"
#include "nucleo/entrada.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/py.h"
#include "nucleo/registros.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "puro/tiempo.h"

namespace nucleo::conteos {
namespace {

using puro::ValorPy;
using rutas::apoyo::BaseDePrueba;

// Ana (1, admin), Gero (2, gerencia), Moza (3, mozo). Harina in kg with 12
// kg, Arroz in kg, azúcar in g, Café in unidad, and Viejo archived.
const char kFixture[] =
    "INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'admin', x'00', x'00'), "
    "(2, 'Gero', 'gerencia', x'00', x'00'), (3, 'Moza', 'mozo', x'00', x'00');"
    "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, stock_base, costo_valor, "
    "costo_por_base, activo) VALUES (1, 'Harina', 'harina', 'kg', 12000000, 3, 1, 1), "
    "(2, 'Arroz', 'arroz', 'kg', 0, 0, 1, 1), (3, 'azúcar', 'azucar', 'g', 500000, 0, 1, 1), "
    "(4, 'Café', 'cafe', 'unidad', 3000, 0, 1, 1), (5, 'Viejo', 'viejo', 'kg', 0, 0, 1, 0)";

// The JSON of an answer, or "error: " and its message.
template <class T>
std::string texto(const puro::Resultado<T, ErrorNegocio>& r) {
  // A refusal without a message comes out as a bare "error: ", which the out of range case below
  // compares literally.
  if (!r) return "error: " + r.error().mensaje;
  auto t = serializar_json(*r);
  std::string s = t ? *t : "<sin JSON>";
  // The serializer may end its text with a newline; dropping it lets the expected strings be
  // written without one.
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The text must be valid JSON, since the result is dereferenced without a check; callers pass
// literals or text built from them.
ValorPy leer(const std::string& json) { return *leer_json(json); }

// Base fixture for the tests. The helpers taking a quantity or corrections receive JSON source
// text, so the type sent is visible in the call: "\"10\"" is a JSON string and "0" a JSON integer.
class Conteos : public ::testing::Test {
 protected:
  // Stock is stored in base units: the 12 kg of Harina are 12000000, so 1 kg is 1000000, while 1 g
  // and 1 unidad are 1000 each (500 g is 500000, 3 unidades are 3000). A failed load ends the
  // setup there, and gtest then skips the test body.
  void SetUp() override {
    ASSERT_EQ(base.ejecutar(kFixture), "");
    a_los(0);
  }
  // Fixes this thread's clock at 2026-03-10 10:00:00 UTC plus `segundos`.
  void a_los(int segundos) {
    // The old clock is destroyed before the new one is built. Assigning directly would construct
    // the new object first and destroy the old one afterwards, so their lifetimes would overlap.
    hora.reset();
    // 36000 seconds are ten hours, so a_los(5) gives second 36005 of the day, 10:00:05. The clock
    // stays there until the next call.
    hora = std::make_unique<puro::tiempo::HoraFijaDelHilo>(
        puro::tiempo::FechaHora{{2026, 3, 10}, 36000 + segundos, 0});
  }
  // Opens a count without a note and returns its id, taken from the first entry of the answer,
  // which is id_sesion. On a refusal the test is marked as failed and 0 is returned.
  int64_t abrir(int64_t usuario) {
    auto r = abrir_conteo(base.ruta(), usuario, std::nullopt);
    EXPECT_TRUE(r) << r.error();
    return r ? puro::a_i64(*r->si_dict()->front().valor.si_entero()).value() : 0;
  }
  int64_t linea(int64_t sesion, int64_t ingrediente) {
    return std::stoll(base.celda("SELECT id FROM conteos_linea WHERE id_sesion = " + std::to_string(sesion) +
                                 " AND id_ingrediente = " + std::to_string(ingrediente)));
  }
  // Looks the line up by session and ingredient, then notes the quantity as the given user. The
  // session id is sent as well, because the call checks that the line belongs to it.
  std::string contar(int64_t sesion, int64_t ingrediente, int64_t usuario, const std::string& cantidad) {
    return texto(anotar_linea_conteo(base.ruta(), ValorPy::Int(linea(sesion, ingrediente)), leer(cantidad), usuario,
                                     ValorPy::Int(sesion)));
  }
  std::string cerrar(int64_t sesion, int64_t usuario) {
    return texto(cerrar_conteo(base.ruta(), ValorPy::Int(sesion), usuario));
  }
  // Reviewer and role are passed separately, so a call on behalf of someone other than an
  // administrator has to give both, as in user 2 with "gerencia". By default there are no
  // corrections.
  std::string revisar(int64_t sesion, std::optional<int64_t> revisor, const std::string& decision,
                      const std::string& correcciones = "[]", std::optional<std::string> rol = "admin") {
    std::vector<ValorPy> lista;
    // The parsed value is held in a variable because the loop walks a list inside it; a temporary
    // in the loop header could be gone before the first step.
    const ValorPy dadas = leer(correcciones);
    for (auto& v : *dadas.como_lista()) lista.push_back(py::copiar_valor(v));
    return texto(revisar_conteo(base.ruta(), ValorPy::Int(sesion), revisor, decision, lista, rol));
  }
  // An approved count of one ingredient at the given quantity.
  int64_t aprobado(int64_t ingrediente, const std::string& cantidad, int segundo) {
    // Moves the clock and leaves it there, so whatever the caller does next happens at the same
    // second unless it calls a_los again.
    a_los(segundo);
    const int64_t s = abrir(1);
    // An answer is a JSON object and a refusal starts with "error: ", so a "{" at position 0 is
    // enough to tell that the step succeeded.
    EXPECT_EQ(contar(s, ingrediente, 1, cantidad).rfind("{", 0), 0u);
    EXPECT_EQ(cerrar(s, 1).rfind("{", 0), 0u);
    // User 1 reviews a count of their own here, which is accepted because the role passed is
    // admin.
    EXPECT_EQ(revisar(s, 1, "aprobar").rfind("{", 0), 0u);
    return s;
  }
  // One line of text per movement. In SQLite a NULL in any of the joined columns makes the whole
  // row NULL, and group_concat skips it, so movements inserted by hand without reference or note
  // don't appear.
  std::string movimientos() {
    return base.celda("SELECT group_concat(id_ingrediente || '|' || tipo || '|' || cantidad_base || '|' || "
                      "id_referencia || '|' || tipo_referencia || '|' || nota, '\n') FROM movimientos_inventario");
  }
  // The second argument is any SQL expression over the line. Columns that may be NULL go through
  // quote(), which gives the text NULL; joined bare with || they would turn the whole result into
  // NULL.
  std::string campo_linea(int64_t id, const std::string& columnas) {
    return base.celda("SELECT " + columnas + " FROM conteos_linea WHERE id = " + std::to_string(id));
  }

  // Members are destroyed in reverse order, so the fixed clock goes before the database.
  BaseDePrueba base;
  std::unique_ptr<puro::tiempo::HoraFijaDelHilo> hora;
};

TEST_F(Conteos, AbrirDaUnaLineaPorInsumoActivoYLaPlanillaEsDeQuienCuenta) {
  // Four lines for five ingredients: the archived one gets none.
  EXPECT_EQ(texto(abrir_conteo(base.ruta(), 3, "")), "{\"id_sesion\":1,\"lineas\":4}");
  // An empty note is stored as NULL, not as an empty text.
  EXPECT_EQ(base.celda("SELECT quote(nota) FROM conteos_sesion"), "NULL");
  // The order ignores case and accents: azúcar falls between Arroz and Café, whereas by bytes its
  // small letter would put it last. The sheet doesn't give the expected stock, so whoever counts
  // doesn't see it here.
  EXPECT_EQ(texto(leer_planilla_conteo(base.ruta(), 1, 3)),
            "[{\"cantidad_observada\":null,\"id_linea\":2,\"ingrediente\":\"Arroz\",\"unidad_medida\":\"kg\"},"
            "{\"cantidad_observada\":null,\"id_linea\":3,\"ingrediente\":\"az\\u00facar\",\"unidad_medida\":\"g\"},"
            "{\"cantidad_observada\":null,\"id_linea\":4,\"ingrediente\":\"Caf\\u00e9\",\"unidad_medida\":\"unidad\"},"
            "{\"cantidad_observada\":null,\"id_linea\":1,\"ingrediente\":\"Harina\",\"unidad_medida\":\"kg\"}]");
  // Somebody else, an administrator too, and a session that does not exist
  // get one answer.
  for (auto [sesion, usuario] : {std::pair{1, 1}, {9, 3}})
    EXPECT_EQ(texto(leer_planilla_conteo(base.ruta(), sesion, usuario)),
              "error: No hay ningún conteo tuyo con ese número");
  // User 0 counts as no user at all, and is told so instead of getting the answer for somebody
  // else's count.
  EXPECT_EQ(texto(planilla_conteo(base.ruta(), ValorPy::Int(1), 0)), "error: Falta el usuario que consulta el conteo");
  EXPECT_EQ(texto(abrir_conteo(base.ruta(), 0, std::nullopt)), "error: Falta el usuario que cuenta");

  // One archived ingredient: refused and no session left behind.
  auto r = en_sesion(base.ruta(), [](ConexionBd& s) { return crear_sesion_conteo(s, 1, std::nullopt, 5, "k"); });
  EXPECT_EQ(texto(r), "error: Ese insumo no existe o está archivado");
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM conteos_sesion"), "1");

  // With no active ingredient left, opening still succeeds and gives a session with zero lines.
  // Its id is 2, so the refused creation above used up no number.
  ASSERT_EQ(base.ejecutar("UPDATE ingredientes SET activo = 0"), "");
  EXPECT_EQ(texto(abrir_conteo(base.ruta(), 3, "x")), "{\"id_sesion\":2,\"lineas\":0}");
}

TEST_F(Conteos, RegistrarUnaLineaYSusNegativas) {
  const int64_t s = abrir(3);
  // A second session supplies a line that exists but belongs to another count: its Harina line is
  // number 5.
  const int64_t otra = abrir(3);
  EXPECT_EQ(contar(s, 1, 3, "\"10.5\""), "{\"cantidad_observada\":10.5,\"id_ingrediente\":1,\"id_linea\":1,\"id_sesion\":1}");
  // The stock changes between two notes on the same line, to show that noting again replaces the
  // quantity and also takes the expected stock and the time afresh: 11000000 and 10:00:05 instead
  // of 12000000 and 10:00:00.
  ASSERT_EQ(base.ejecutar("UPDATE ingredientes SET stock_base = 11000000 WHERE id = 1"), "");
  a_los(5);
  // Zero is a real observation, different from a line nobody counted, which stays null.
  EXPECT_EQ(contar(s, 1, 3, "0"), "{\"cantidad_observada\":0.0,\"id_ingrediente\":1,\"id_linea\":1,\"id_sesion\":1}");
  EXPECT_EQ(campo_linea(1, "cantidad_observada_base || '|' || stock_teorico_base || '|' || fecha_conteo"),
            "0|11000000|2026-03-10 10:00:05");

  const ValorPy uno = ValorPy::Int(1);
  struct Caso {
    int64_t id_linea, id_sesion, usuario;
    const char* cantidad;
    std::string error;
  } casos[] = {
      {99, 1, 3, "1", "La línea de conteo 99 no existe"},
      {static_cast<int64_t>(linea(otra, 1)), 1, 3, "1", "La línea 5 no pertenece al conteo 1"},
      {1, 1, 1, "1", "Este conteo lo está haciendo otra persona"},
      {1, 1, 0, "1", "Este conteo lo está haciendo otra persona"},
      {1, 1, 3, "-1", "La cantidad contada no puede ser negativa (recibido -1)"},
      {1, 1, 3, "1.5", "La cantidad contada viaja como texto decimal, no como número JSON (recibido 1.5)"},
      {4, 1, 3, "\"1.5\"", "La cantidad contada en unidad va entera (recibido '1.5')"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(texto(anotar_linea_conteo(base.ruta(), ValorPy::Int(c.id_linea), leer(c.cantidad), c.usuario,
                                        ValorPy::Int(c.id_sesion))),
              "error: " + c.error)
        << c.id_linea << " " << c.cantidad;
  // Two to the power of 70 doesn't fit in 64 bits, so the id is refused instead of being cut down
  // to some other line's number.
  EXPECT_EQ(texto(anotar_linea_conteo(base.ruta(), ValorPy::Int(puro::Entero(1) << 70), uno, 3, uno)),
            "error: ");  // out of range: FueraDeRango carries no message

  // The line noted as 0 is the one counted line; the other three were never noted.
  EXPECT_EQ(cerrar(s, 3), "{\"contadas\":1,\"estado\":\"pendiente_revision\",\"id_sesion\":1,\"total\":4}");
  EXPECT_EQ(contar(s, 1, 3, "\"3\""), "error: Este conteo ya fue enviado a revisión");
  EXPECT_EQ(campo_linea(1, "cantidad_observada_base"), "0");
}

// The state read before the write lock may be stale: a close that commits
// in between must leave the line as it was.
TEST_F(Conteos, UnaLineaNoCambiaSiElConteoSeCerroMientrasSeRegistraba) {
  const int64_t s = abrir(3);
  const int64_t l = linea(s, 1);
  auto otra = abrir_conexion(base.ruta());
  ASSERT_TRUE(otra);
  // The write lock is taken before the thread starts, so the thread can read the state but can't
  // write until this connection lets go.
  ASSERT_TRUE(iniciar_escritura(*otra));
  std::string resultado;
  std::thread t([&] {
    resultado = texto(guardar_cantidad_contada(base.ruta(), l, nullptr, 3, ValorPy::Str("7")));
  });
  // If the thread is slower than this pause, it reads the closed state directly and gives the same
  // answer, so the test still passes but no longer goes through the stale read.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // it has read "en_curso" and waits for the lock
  ASSERT_TRUE(ejecutar_sentencia(otra->conexion, "UPDATE conteos_sesion SET estado = 'pendiente_revision'"));
  // Closing with true commits the new state and releases the lock, which lets the waiting write go
  // on and find the count already closed.
  ASSERT_TRUE(cerrar_conexion(std::move(otra).valor(), true));
  // The thread writes the result variable, so it may be read only after the join.
  t.join();
  EXPECT_EQ(resultado, "error: Este conteo ya fue enviado a revisión");
  EXPECT_EQ(campo_linea(l, "quote(cantidad_observada_base) || quote(fecha_conteo)"), "NULLNULL");
}

TEST_F(Conteos, CerrarEsDelQueCuentaUnaSolaVez) {
  const int64_t s = abrir(3);
  // User 1 is the administrator, and even so can't close a count opened by someone else.
  EXPECT_EQ(cerrar(s, 1), "error: Este conteo lo está haciendo otra persona");
  EXPECT_EQ(cerrar(s, 0), "error: Falta el usuario que cierra el conteo");
  EXPECT_EQ(cerrar(99, 3), "error: El conteo 99 no existe");
  // A count with nothing noted can be closed; the refusals before it left the session open.
  EXPECT_EQ(cerrar(s, 3), "{\"contadas\":0,\"estado\":\"pendiente_revision\",\"id_sesion\":1,\"total\":4}");
  EXPECT_EQ(cerrar(s, 3), "error: Este conteo ya fue enviado a revisión");
}

TEST_F(Conteos, ElCierreEnlazaCadaLineaConLaObservacionPosterior) {
  // Harina is observed by a at second 0 and by b at 10, Arroz by b at 10 and by a at 20, so each
  // count holds the later observation of one ingredient.
  const int64_t a = abrir(3), b = abrir(2);
  contar(a, 1, 3, "\"1\"");
  a_los(10);
  contar(b, 1, 2, "\"2\"");
  contar(b, 2, 2, "\"2\"");
  a_los(20);
  contar(a, 2, 3, "\"3\"");  // a observes Arroz after b
  EXPECT_EQ(cerrar(b, 2).rfind("{", 0), 0u);
  EXPECT_EQ(campo_linea(linea(b, 1), "quote(id_superada_por)"), "NULL") << "a is still counting";
  EXPECT_EQ(cerrar(a, 3).rfind("{", 0), 0u);
  EXPECT_EQ(campo_linea(linea(a, 1), "id_superada_por"), std::to_string(linea(b, 1)));
  EXPECT_EQ(campo_linea(linea(b, 1), "quote(id_superada_por)"), "NULL");
  EXPECT_EQ(campo_linea(linea(b, 2), "id_superada_por"), std::to_string(linea(a, 2)));
  EXPECT_EQ(campo_linea(linea(a, 2), "quote(id_superada_por)"), "NULL");

  // At the same second the greater line id is the later observation.
  const int64_t c = abrir(3), d = abrir(3);
  // Both observations fall on second 30, and d is noted first on purpose. The sugar lines are 11
  // in c and 15 in d, so 15 wins by its id, whatever the order of the calls.
  a_los(30);
  contar(d, 3, 3, "\"1\"");
  contar(c, 3, 3, "\"1\"");
  cerrar(c, 3);
  cerrar(d, 3);
  EXPECT_EQ(campo_linea(linea(d, 3), "quote(id_superada_por)"), "NULL");
  EXPECT_EQ(campo_linea(linea(c, 3), "quote(id_superada_por)"), std::to_string(linea(d, 3)));
}

TEST_F(Conteos, AprobarMueveElStockConSuNotaYRechazarNo) {
  const int64_t s = abrir(3);
  // Harina is 2 kg below its stock, and the sugar matches its stock exactly, so approval has one
  // line that moves stock and one that doesn't.
  contar(s, 1, 3, "\"10\"");
  contar(s, 3, 3, "\"500\"");
  cerrar(s, 3);
  // The decision is compared exactly, capital letter included, and before the reviewer is looked
  // at: a missing reviewer isn't what gets reported.
  EXPECT_EQ(revisar(s, std::nullopt, "Aprobar"), "error: La decisión tiene que ser 'aprobar' o 'rechazar'");
  EXPECT_EQ(revisar(s, std::nullopt, ""), "error: La decisión tiene que ser 'aprobar' o 'rechazar'");
  EXPECT_EQ(revisar(s, 0, "aprobar"), "error: Falta el usuario que revisa");
  // A bad correction undoes the whole review.
  EXPECT_EQ(revisar(s, 1, "aprobar", "[{\"id_linea\": 1, \"cantidad\": \"9.5\"}, {\"id_linea\": 1, \"cantidad\": null}]"),
            "error: Cada corrección necesita `id_linea` y `cantidad`");
  // The first correction, 9.5, was valid on its own. The state and the approved quantity show that
  // it wasn't kept once the second one failed.
  EXPECT_EQ(base.celda("SELECT estado FROM conteos_sesion"), "pendiente_revision");
  EXPECT_EQ(campo_linea(1, "quote(cantidad_aprobada_base)"), "NULL");
  for (auto [c, error] : {std::pair<const char*, const char*>{"[{\"cantidad\": 1}]",
                                                              "Cada corrección necesita `id_linea` y `cantidad`"},
                          {"[7]", "Cada corrección necesita `id_linea` y `cantidad`"},
                          {"[{\"id_linea\": 99, \"cantidad\": 1}]", "La línea 99 no pertenece al conteo 1"},
                          {"[{\"id_linea\": \"x\", \"cantidad\": 1}]", "invalid literal for int() with base 10: 'x'"},
                          {"[{\"id_linea\": 2, \"cantidad\": \"1\"}]",
                           "No se puede aprobar una cantidad sobre una línea que nadie contó: eso es un ajuste "
                           "administrativo, no un conteo"},
                          {"[{\"id_linea\": 1, \"cantidad\": \"-1\"}]",
                           "La cantidad aprobada no puede ser negativa (recibido '-1')"}})
    EXPECT_EQ(revisar(s, 1, "aprobar", c), std::string("error: ") + error) << c;

  const std::string largo(250, 'n');
  EXPECT_EQ(revisar(s, 1, "aprobar",
                    "[{\"id_linea\": 1, \"cantidad\": \"8\", \"nota\": \"" + largo +
                        "\"}, {\"id_linea\": 1, \"cantidad\": \"9.5\", \"nota\": \"" + largo +
                        "\"}, {\"id_linea\": 3, \"cantidad\": \"500\", \"nota\": 0}]"),
            "{\"estado\":\"aprobada\",\"id_sesion\":1,\"lineas_aplicadas\":2,\"lineas_en_espera\":0,"
            "\"lineas_superadas\":0,\"movimientos\":1,\"no_aplicadas\":[]}");
  // The movement is the approved quantity less the expected stock, 9.5 - 12 = -2.5 kg, and not the
  // observed 10 kg. The note gives all three figures, with a decimal comma.
  EXPECT_EQ(movimientos(),
            "1|merma|-2500000|1|conteos_sesion|Conteo #1: estimado 12 kg, observado 10 kg; el admin aprobó 9,5 kg");
  EXPECT_EQ(base.celda("SELECT stock_base FROM ingredientes WHERE id = 1"), "9500000");
  // The stock recorded on the line is the one before the movement, 12 kg, and the 250 characters
  // of the note are cut to 200.
  EXPECT_EQ(campo_linea(1, "stock_al_aplicar_base || '|' || id_movimiento || '|' || length(nota_revision)"),
            "12000000|1|200");
  // The line approved as it stood makes no movement and is applied all the
  // same; a nota of 0 is no note.
  EXPECT_EQ(campo_linea(3, "stock_al_aplicar_base || '|' || quote(id_movimiento) || '|' || quote(nota_revision)"),
            "500000|NULL|NULL");
  EXPECT_EQ(revisar(s, 1, "aprobar"), "error: Este conteo ya fue revisado");
  EXPECT_EQ(revisar(s, 1, "rechazar"), "error: Este conteo ya fue revisado");

  const int64_t r = abrir(3);
  EXPECT_EQ(revisar(r, 1, "rechazar"), "error: Este conteo todavía no fue enviado a revisión");
  contar(r, 1, 3, "\"1\"");
  cerrar(r, 3);
  // Rejecting doesn't look at the corrections: entries that would stop an approval are passed over
  // here, and the stock stays at 9.5 kg.
  EXPECT_EQ(revisar(r, 1, "rechazar", "[1, {\"x\": 2}]"),
            "{\"estado\":\"rechazada\",\"id_sesion\":2,\"lineas_aplicadas\":0,\"movimientos\":0}");
  EXPECT_EQ(base.celda("SELECT stock_base FROM ingredientes WHERE id = 1"), "9500000");
  EXPECT_EQ(revisar(99, 1, "aprobar"), "error: El conteo 99 no existe");

  // A count closed with nothing noted can be approved, and applies nothing.
  const int64_t vacio = abrir(3);
  cerrar(vacio, 3);
  EXPECT_EQ(revisar(vacio, 1, "aprobar"),
            "{\"estado\":\"aprobada\",\"id_sesion\":3,\"lineas_aplicadas\":0,\"lineas_en_espera\":0,"
            "\"lineas_superadas\":0,\"movimientos\":0,\"no_aplicadas\":[]}");
}

TEST_F(Conteos, GerenciaNoRevisaLoQueContoYAdminSi) {
  const int64_t g = abrir(2), a = abrir(1);
  // Each count is noted and closed by the person who opened it, since nobody else may.
  for (int64_t s : {g, a}) {
    contar(s, 1, s == g ? 2 : 1, "\"12\"");
    cerrar(s, s == g ? 2 : 1);
  }
  // The rule against reviewing one's own count depends on the role: gerencia is refused, while
  // admin is accepted in the next check.
  EXPECT_EQ(revisar(g, 2, "aprobar", "[]", "gerencia"), "error: Este conteo lo hiciste vos: lo revisa otra persona");
  EXPECT_EQ(revisar(a, 1, "aprobar", "[]", "admin").rfind("{", 0), 0u);
}

TEST_F(Conteos, UnaObservacionPosteriorAprobadaDesplaza) {
  // a counts Harina and Arroz, b then Harina only; b approved first.
  const int64_t a = abrir(3), b = abrir(3), c = abrir(3);
  contar(a, 1, 3, "\"11\"");
  contar(a, 2, 3, "\"1\"");
  contar(c, 4, 3, "\"3\"");
  a_los(10);
  contar(b, 1, 3, "\"10\"");
  contar(b, 4, 3, "\"3\"");
  for (int64_t s : {a, b, c}) cerrar(s, 3);
  // Both lines of b are applied, but Café was seen at its stock of 3, so only Harina moves.
  // Approval also settles older observations in other closed counts.
  EXPECT_EQ(revisar(b, 1, "aprobar"),
            "{\"estado\":\"aprobada\",\"id_sesion\":2,\"lineas_aplicadas\":2,\"lineas_en_espera\":0,"
            "\"lineas_superadas\":0,\"movimientos\":1,\"no_aplicadas\":[]}");
  // c's only observation is overtaken: c is displaced, without reviewer.
  EXPECT_EQ(base.celda("SELECT estado || '|' || quote(id_usuario_revision) || '|' || fecha_revision FROM conteos_sesion "
                       "WHERE id = 3"),
            "desplazada|NULL|2026-03-10 10:00:10");
  // A displaced count can no longer be reviewed, while a stays open to review because nobody
  // observed its Arroz later.
  EXPECT_EQ(revisar(c, 1, "aprobar"), "error: Este conteo quedó desplazado por una observación posterior aprobada");
  // Correcting an overtaken line is refused outright and leaves the review undone, so the plain
  // approval that follows still finds the count pending.
  EXPECT_EQ(revisar(a, 1, "aprobar", "[{\"id_linea\": 1, \"cantidad\": \"5\"}]"),
            "error: Esa observación fue desplazada por un conteo posterior del mismo ingrediente y ya no se reconcilia");
  // Arroz goes from 0 to 1 kg with one movement. Harina is reported as not applied, and its stock
  // keeps the 10 kg from b and not the 11 kg from a.
  EXPECT_EQ(revisar(a, 1, "aprobar"),
            "{\"estado\":\"aprobada\",\"id_sesion\":1,\"lineas_aplicadas\":1,\"lineas_en_espera\":0,"
            "\"lineas_superadas\":1,\"movimientos\":1,\"no_aplicadas\":[{\"ingrediente\":\"Harina\",\"motivo\":"
            "\"la reemplaz\\u00f3 una observaci\\u00f3n posterior del mismo ingrediente, ya aprobada\","
            "\"resultado\":\"desplazada\"}]}");
  EXPECT_EQ(base.celda("SELECT stock_base FROM ingredientes WHERE id = 1"), "10000000");
}

TEST_F(Conteos, LoQueYaReconcilioOtroConteoNoSeAplicaDosVeces) {
  // b observes Harina first (12 kg expected, 11 seen) and is approved while
  // a, which observed later (10 seen), is still counting.
  const int64_t b = abrir(1);
  contar(b, 1, 1, "\"11\"");
  a_los(10);
  // Opened and noted before b is approved, so the expected stock on this line is still 12 kg.
  const int64_t a = abrir(3);
  contar(a, 1, 3, "\"10\"");
  cerrar(b, 1);
  a_los(20);
  EXPECT_EQ(revisar(b, 1, "aprobar").rfind("{", 0), 0u);
  cerrar(a, 3);
  EXPECT_EQ(revisar(a, 1, "aprobar").rfind("{", 0), 0u);
  // The second count saw 2 kg missing, but 1 kg of that was already taken off by the first
  // approval, so only 1 kg more is applied: 12 - 1 - 1 = 10. Applying the whole difference would
  // leave 9.
  EXPECT_EQ(movimientos(),
            "1|merma|-1000000|1|conteos_sesion|Conteo #1: estimado 12 kg, observado 11 kg\n"
            "1|merma|-1000000|2|conteos_sesion|Conteo #2: estimado 12 kg, observado 10 kg; se aplican -1 kg: el resto "
            "ya lo reconcilió otro conteo del mismo ingrediente");
  EXPECT_EQ(base.celda("SELECT stock_base FROM ingredientes WHERE id = 1"), "10000000");
}

TEST_F(Conteos, ElDetalleMuestraCadaLineaConSuResultado) {
  const int64_t a = abrir(3), b = abrir(3);
  contar(a, 1, 3, "\"10\"");
  contar(a, 2, 3, "\"1\"");
  a_los(10);
  contar(b, 2, 3, "\"2\"");
  cerrar(a, 3);
  cerrar(b, 3);
  ASSERT_EQ(base.ejecutar("UPDATE conteos_sesion SET nota = 'n' WHERE id = 1"), "");
  EXPECT_EQ(
      texto(detalle_conteo(base.ruta(), ValorPy::Int(a), false)),
      "{\"contadas\":2,\"conto\":\"Moza\",\"estado\":\"pendiente_revision\",\"fecha_apertura\":\"2026-03-10 10:00:00\","
      "\"fecha_cierre\":\"2026-03-10 10:00:10\",\"fecha_revision\":null,\"id_sesion\":1,\"lineas\":["
      "{\"cantidad_aprobada\":null,\"cantidad_observada\":1.0,\"costo_promedio\":0.0,\"desvio\":1.0,\"fecha_conteo\":"
      "\"2026-03-10 10:00:00\",\"id_linea\":2,\"id_movimiento\":null,\"id_superada_por\":6,\"ingrediente\":\"Arroz\","
      "\"motivo\":\"hay una observaci\\u00f3n posterior del mismo ingrediente todav\\u00eda sin revisar\","
      "\"motivo_ajuste\":null,\"movimientos_posteriores\":0,\"nota_revision\":null,\"que_paso\":null,\"resultado\":"
      "\"espera_posterior\",\"stock_al_aplicar\":null,\"stock_teorico\":0.0,\"stock_vigente\":0.0,\"superada\":true,"
      "\"unidad_medida\":\"kg\"},"
      "{\"cantidad_aprobada\":null,\"cantidad_observada\":null,\"costo_promedio\":0.0,\"desvio\":null,"
      "\"fecha_conteo\":null,\"id_linea\":3,\"id_movimiento\":null,\"id_superada_por\":null,\"ingrediente\":"
      "\"az\\u00facar\",\"motivo\":null,\"motivo_ajuste\":null,\"movimientos_posteriores\":0,\"nota_revision\":null,"
      "\"que_paso\":null,\"resultado\":\"sin_contar\",\"stock_al_aplicar\":null,\"stock_teorico\":null,"
      "\"stock_vigente\":500.0,\"superada\":false,\"unidad_medida\":\"g\"},"
      "{\"cantidad_aprobada\":null,\"cantidad_observada\":null,\"costo_promedio\":0.0,\"desvio\":null,"
      "\"fecha_conteo\":null,\"id_linea\":4,\"id_movimiento\":null,\"id_superada_por\":null,\"ingrediente\":"
      "\"Caf\\u00e9\",\"motivo\":null,\"motivo_ajuste\":null,\"movimientos_posteriores\":0,\"nota_revision\":null,"
      "\"que_paso\":null,\"resultado\":\"sin_contar\",\"stock_al_aplicar\":null,\"stock_teorico\":null,"
      "\"stock_vigente\":3.0,\"superada\":false,\"unidad_medida\":\"unidad\"},"
      "{\"cantidad_aprobada\":null,\"cantidad_observada\":10.0,\"costo_promedio\":30000.0,\"desvio\":-2.0,"
      "\"fecha_conteo\":\"2026-03-10 10:00:00\",\"id_linea\":1,\"id_movimiento\":null,\"id_superada_por\":null,"
      "\"ingrediente\":\"Harina\",\"motivo\":null,\"motivo_ajuste\":null,\"movimientos_posteriores\":0,"
      "\"nota_revision\":null,\"que_paso\":null,\"resultado\":\"efectiva\",\"stock_al_aplicar\":null,"
      "\"stock_teorico\":12.0,\"stock_vigente\":12.0,\"superada\":false,\"unidad_medida\":\"kg\"}],"
      "\"nota\":\"n\",\"reviso\":null,\"total\":4}");
  revisar(a, 1, "aprobar");
  revisar(b, 1, "aprobar");
  const std::string aplicado = texto(detalle_conteo(base.ruta(), ValorPy::Int(a), true));
  // With the last argument true the average cost is left out of the answer altogether, instead of
  // being sent as null.
  EXPECT_EQ(aplicado.find("costo_promedio"), std::string::npos);
  EXPECT_NE(aplicado.find("\"reviso\":\"Ana\""), std::string::npos);
  // The one later movement is the loss made by this approval itself, as it comes after the
  // observation. The stock of 12 kg is again the one before it.
  EXPECT_NE(aplicado.find("\"movimientos_posteriores\":1,\"nota_revision\":null,\"que_paso\":null,\"resultado\":"
                          "\"aplicada\",\"stock_al_aplicar\":12.0"),
            std::string::npos)
      << aplicado;
  EXPECT_EQ(texto(detalle_conteo(base.ruta(), ValorPy::Int(9), false)), "error: El conteo 9 no existe");
}

// The approval hands its short lines to the loss check after its commit.
// The tray's rows as "id estado conto reviso total/contadas/superadas".
std::string bandeja(const std::filesystem::path& ruta) {
  auto filas = bandeja_conteos(ruta);
  if (!filas) return "error: " + filas.error().mensaje;
  std::string r;
  for (const FilaPy& f : *filas) {
    r += r.empty() ? "" : " | ";
    // A null cell is written as "None", so a count without reviewer reads "Moza None".
    for (const char* c : {"id_sesion", "estado", "conto", "reviso"}) r += str_de_celda(f.celda(c)) + " ";
    r += str_de_celda(f.celda("total")) + "/" + str_de_celda(f.celda("contadas")) + "/" +
         str_de_celda(f.celda("superadas"));
  }
  return r;
}

TEST_F(Conteos, LaBandejaCuentaLasLineasSuperadasSoloPorConteosVigentes) {
  EXPECT_EQ(bandeja(base.ruta()), "");
  // a counts Harina and Arroz (as 0); b, later, Harina again.
  const int64_t a = abrir(3);
  contar(a, 1, 3, "\"10\"");
  contar(a, 2, 3, "0");
  cerrar(a, 3);
  // The Arroz noted as 0 is among the two counted lines.
  EXPECT_EQ(bandeja(base.ruta()), "1 pendiente_revision Moza None 4/2/0");
  a_los(10);
  const int64_t b = abrir(3);
  EXPECT_EQ(bandeja(base.ruta()), "2 en_curso Moza None 4/0/0 | 1 pendiente_revision Moza None 4/2/0");
  contar(b, 1, 3, "\"11\"");
  cerrar(b, 3);
  // Once b is closed, its later Harina overtakes the one in a, whose last figure goes from 0 to 1.
  // While b was still being counted it had no effect.
  EXPECT_EQ(bandeja(base.ruta()), "2 pendiente_revision Moza None 4/1/0 | 1 pendiente_revision Moza None 4/2/1");
  revisar(b, 2, "rechazar", "[]", "gerencia");
  // Rejecting b takes its weight away, so the overtaken figure of a goes back to 0. The figure
  // follows the present state of the other counts.
  EXPECT_EQ(bandeja(base.ruta()), "2 rechazada Moza Gero 4/1/0 | 1 pendiente_revision Moza None 4/2/0");
  // c is approved, its line applied: a later d does not overtake it, but c
  // overtakes a, and b's line too (b being rejected does not matter).
  aprobado(1, "\"9\"", 20);
  // The approval above left the clock at second 20, so it has to move for d to be the later
  // observation.
  a_los(30);
  const int64_t d = abrir(1);
  contar(d, 1, 1, "\"8\"");
  cerrar(d, 1);
  EXPECT_EQ(bandeja(base.ruta()),
            "4 pendiente_revision Ana None 4/1/0 | 3 aprobada Ana Ana 4/1/0 | 2 rechazada Moza Gero 4/1/1 | "
            "1 pendiente_revision Moza None 4/2/1");
}

TEST_F(Conteos, LaBandejaMuestraLosCienAbiertosMasRecientemente) {
  // Sessions i and i + 75 open in the same minute.
  ASSERT_EQ(base.ejecutar("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
                          "INSERT INTO conteos_sesion (id, id_usuario_conteo, fecha_apertura) SELECT i, 1, "
                          "datetime('2026-01-01', '+' || (i % 75) || ' minutes') FROM n"),
            "");
  auto filas = bandeja_conteos(base.ruta());
  ASSERT_TRUE(filas) << filas.error();
  std::vector<std::string> ids, esperados;
  for (const FilaPy& f : *filas) ids.push_back(str_de_celda(f.celda("id_sesion")));
  // Each minute holds two sessions and the greater id comes first: 149, 74, 148, 73 and so on. A
  // hundred rows take 50 minutes, from 74 down to 25, so the list ends with 100 and 25.
  for (int minuto = 74; esperados.size() < 100; --minuto) {
    esperados.push_back(std::to_string(minuto + 75));
    esperados.push_back(std::to_string(minuto));
  }
  EXPECT_EQ(ids, esperados);
}

TEST_F(Conteos, LaAprobacionDejaLaAlertaDeUnaPerdidaInusual) {
  ASSERT_EQ(base.ejecutar("UPDATE ingredientes SET stock_base = 200000000 WHERE id = 1"), "");
  // Each round sells 20 kg and then counts. The first four find 1 kg missing (200 - 20 = 180
  // against 179), which is 5 % of what was used; the last expects 96 and finds 93.5, so 2.5 of 20
  // is 12.5 %.
  const char* contados[] = {"\"179\"", "\"158\"", "\"137\"", "\"116\"", "\"93.5\""};
  for (int k = 0; k < 5; ++k) {
    a_los(100 * k + 50);
    // The sale and the stock are written together, so that the expected stock at the next count
    // already allows for the 20 kg sold.
    ASSERT_EQ(base.ejecutar("INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base) VALUES "
                            "(1, 'venta', -20000000); UPDATE ingredientes SET stock_base = stock_base - 20000000 "
                            "WHERE id = 1"),
              "");
    aprobado(1, contados[k], 100 * k + 100);
  }
  // A count of 1 shows that the four usual losses raised no alert, and that the fifth approval
  // left its alert in the table by the time it returned.
  EXPECT_EQ(base.celda("SELECT COUNT(*) || '|' || json_extract(detalle, '$.texto') FROM alertas_anomalia"),
            "1|Faltan 2,5 kg de Harina sin explicar: el 12,5 % de lo que se usó desde el último conteo. Lo habitual "
            "es 5 %.");
  EXPECT_EQ(base.celda("SELECT stock_base FROM ingredientes WHERE id = 1"), "93500000");
}

// Adds the one-request adjustment to the same fixture, so an adjustment left pending can be
// reviewed with the helper for counts.
class Ajustes : public Conteos {
 protected:
  // Takes the request as one JSON body and hands its fields over one by one. A key may be left out
  // of the body, as motivo is in the count correction further down.
  std::string ajustar(int64_t ingrediente, const std::string& cuerpo, int64_t usuario = 1,
                      std::optional<std::string> rol = "admin") {
    const ValorPy b = leer(cuerpo);
    auto campo = [&](const char* k) { return py::obtener_copia(b, k); };
    return texto(ajustar_por_cantidad_nueva(base.ruta(), ValorPy::Int(ingrediente), campo("cantidad_nueva"),
                                            campo("estimado_visto"), campo("version_visto"), campo("que_paso"),
                                            campo("motivo"), campo("idempotency_key"), usuario, rol));
  }
};

TEST_F(Ajustes, UnAjustePorClaveYSuRespuesta) {
  // Reason and key carry spaces around them to show that both are trimmed: the answer has the bare
  // reason and the session stores "k1".
  const std::string pedido =
      "{\"cantidad_nueva\": \"9.5\", \"estimado_visto\": \"12\", \"version_visto\": 0, \"que_paso\": \"perdida\", "
      "\"motivo\": \"  se cayó  \", \"idempotency_key\": \" k1 \"}";
  const std::string esperado =
      "{\"cantidad_nueva\":9.5,\"estado\":\"aprobada\",\"estimado_visto\":12.0,\"fecha_conteo\":\"2026-03-10 "
      "10:00:00\",\"id_ingrediente\":1,\"id_linea\":1,\"id_sesion\":1,\"ingrediente\":\"Harina\",\"motivo\":\"se "
      "cay\\u00f3\",\"movimiento\":{\"cantidad\":-2.5,\"id\":1,\"tipo\":\"merma\"},\"que_paso\":\"perdida\","
      "\"reenviado\":";
  EXPECT_EQ(ajustar(1, pedido), esperado + "false,\"stock_actual\":9.5,\"unidad\":\"kg\",\"version_visto\":0}");
  // Sending the same key again gives the first answer with only the resent flag changed. The next
  // check finds a single movement, so 2.5 kg were taken off once.
  EXPECT_EQ(ajustar(1, pedido), esperado + "true,\"stock_actual\":9.5,\"unidad\":\"kg\",\"version_visto\":0}");
  EXPECT_EQ(base.celda("SELECT COUNT(*) || '|' || nota FROM movimientos_inventario"),
            "1|Conteo #1: estimado 12 kg, observado 9,5 kg");
  EXPECT_EQ(base.celda("SELECT nota || '|' || idempotency_key FROM conteos_sesion"), "Ajuste de stock: pérdida o merma|k1");
  // A key belongs to the ingredient it was first used on; reusing it for another one is refused
  // instead of answering with the Harina adjustment.
  EXPECT_EQ(ajustar(2, pedido),
            "error: Esa operación ya se registró sobre otro insumo: no se registró nada. Si querés otra, cargala de "
            "nuevo.");
}

TEST_F(Ajustes, LasNegativasNoEscribenNada) {
  // Changes are appended after the defaults, so a case repeats a key already in the body and the
  // reader keeps its last value. Each row then needs to state only what differs from a valid
  // request.
  auto cuerpo = [](const std::string& cambios) {
    return "{\"cantidad_nueva\": \"10\", \"estimado_visto\": \"12\", \"version_visto\": 0, \"que_paso\": \"perdida\", "
           "\"motivo\": \"m\", \"idempotency_key\": \"k\"" +
           cambios + "}";
  };
  const std::string m200(200, 'm'), m201(201, 'm');
  // The ingredient comes last with a default, so most rows can omit it. A kg is divided into
  // 1000000 base units, hence the limit of six decimals and the refusal of 1.0000001.
  struct Caso {
    std::string cambios;
    std::string error;
    int64_t ingrediente = 1;
  } casos[] = {
      {", \"idempotency_key\": \"  \"", "Falta la clave de la operación (idempotency_key)"},
      {", \"que_paso\": \"Perdida\"", "«¿Qué pasó?» tiene que ser pérdida o merma, corrección de conteo u otro ajuste"},
      {", \"motivo\": 5", "El motivo tiene que ser texto"},
      {", \"motivo\": \" " + m201 + " \"", "El motivo es demasiado largo (máximo 200 caracteres)"},
      {", \"motivo\": null", "Escribí el motivo: con «pérdida o merma» es obligatorio"},
      {", \"motivo\": \" \", \"que_paso\": \"otro\"", "Escribí el motivo: con «otro ajuste» es obligatorio"},
      {", \"version_visto\": null", "Falta la versión del stock que se veía"},
      {", \"version_visto\": \"3\"",
       "La versión del stock que se veía tiene que ser un número entero (recibido '3')"},
      {", \"version_visto\": -1", "La versión del stock que se veía no puede ser negativa"},
      {"", "Ese insumo no existe o está archivado", 99},
      {", \"cantidad_nueva\": \"-1\"", "La cantidad nueva no puede ser negativa (recibido '-1')"},
      {", \"estimado_visto\": \"1.0000001\"", "El stock que se veía: kg admite hasta 6 decimales (recibido '1.0000001')"},
      {", \"cantidad_nueva\": \"13\"",
       "Una pérdida no puede subir el stock. Si encontraste más, elegí \"corrección de conteo\"."},
      {", \"cantidad_nueva\": \"12\"",
       "Una pérdida tiene que bajar el stock: la cantidad nueva es igual a la que veías. Si no falta nada, no hay nada "
       "que ajustar."},
      {", \"version_visto\": 1",
       "La versión del stock que se veía no corresponde a este insumo: volvé a abrir la pantalla y cargalo de nuevo"},
      {", \"estimado_visto\": \"11\"",
       "El stock que se veía no es el de esa versión: volvé a abrir la pantalla y cargalo de nuevo"},
      {", \"estimado_visto\": \"0\", \"que_paso\": \"otro\"", "Ese insumo no existe o está archivado", 5},
  };
  // The version is the id of the ingredient's last movement seen, with 0 for none. Giving movement
  // 1 to Arroz makes version 1 exist without belonging to Harina, which one of the cases needs.
  ASSERT_EQ(base.ejecutar("INSERT INTO movimientos_inventario (id, id_ingrediente, tipo, cantidad_base) VALUES "
                          "(1, 2, 'compra', 0)"),
            "");
  // All rows but the one with a blank key share the key "k", and the empty session table checked
  // afterwards shows that a refusal leaves nothing behind.
  for (const auto& c : casos) EXPECT_EQ(ajustar(c.ingrediente, cuerpo(c.cambios)), "error: " + c.error) << c.cambios;
  EXPECT_EQ(ajustar(1, cuerpo(""), 0), "error: Falta el usuario que ajusta");
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM conteos_sesion"), "0");
  // The key's 100 characters are counted once it is stripped.
  EXPECT_EQ(ajustar(1, cuerpo(", \"idempotency_key\": \"" + std::string(101, 'k') + "\"")),
            "error: Falta la clave de la operación (idempotency_key)");
  // The key is 104 characters as sent and 100 once trimmed, which is the longest accepted. This
  // adjustment makes movement 2 and takes Harina from 12 to 10 kg.
  EXPECT_NE(ajustar(1, cuerpo(", \"idempotency_key\": \"  " + std::string(100, 'k') + "  \"")).find(
                "\"reenviado\":false"),
            std::string::npos);
  // 200 characters pass; a count correction needs no reason.
  EXPECT_EQ(ajustar(1, cuerpo(", \"motivo\": \"" + m200 + "\"")).rfind("{", 0), 0u);
  // Version 2 is the movement made two requests earlier, which left 10 kg, so an estimate of 10
  // agrees with it. The new quantity is also 10: no difference and no movement, which a count
  // correction allows and a loss doesn't.
  EXPECT_NE(ajustar(1, cuerpo(", \"motivo\": \"\", \"que_paso\": \"correccion_conteo\", \"estimado_visto\": \"10\", "
                              "\"cantidad_nueva\": \"10\", \"idempotency_key\": \"k2\", \"version_visto\": 2"))
                .find("\"motivo\":null,\"movimiento\":null"),
            std::string::npos);
}

TEST_F(Ajustes, LoVendidoDespuesDeVerLaPantallaSigueContado) {
  // The screen saw 12 kg at version 0; 1 kg is sold before the save.
  ASSERT_EQ(base.ejecutar("INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base) VALUES "
                          "(1, 'venta', -1000000); UPDATE ingredientes SET stock_base = 11000000 WHERE id = 1"),
            "");
  const std::string r = ajustar(1,
                                "{\"cantidad_nueva\": \"10\", \"estimado_visto\": \"12\", \"version_visto\": 0, "
                                "\"que_paso\": \"correccion_conteo\", \"idempotency_key\": \"k\"}");
  // The adjustment is the difference from what the screen showed, 10 - 12 = -2 kg, applied to the
  // current 11 kg. That gives 9 kg, so the sale isn't lost; setting the stock to 10 would have
  // undone it. The sale is movement 1, hence id 2.
  EXPECT_NE(r.find("\"movimiento\":{\"cantidad\":-2.0,\"id\":2,\"tipo\":\"ajuste\"},"), std::string::npos) << r;
  EXPECT_NE(r.find("\"stock_actual\":9.0"), std::string::npos) << r;
}

TEST_F(Ajustes, ElDeGerenciaEsperaRevisionYNoLoApruebaElMismo) {
  const std::string r = ajustar(1,
                                "{\"cantidad_nueva\": \"10\", \"estimado_visto\": \"12\", \"version_visto\": 0, "
                                "\"que_paso\": \"otro\", \"motivo\": \"m\", \"idempotency_key\": \"k\"}",
                                2, "gerencia");
  // With the role gerencia the adjustment is recorded but waits: no movement yet and the stock
  // still at 12 kg.
  EXPECT_NE(r.find("\"estado\":\"pendiente_revision\""), std::string::npos) << r;
  EXPECT_NE(r.find("\"movimiento\":null"), std::string::npos) << r;
  EXPECT_NE(r.find("\"stock_actual\":12.0"), std::string::npos) << r;
  EXPECT_EQ(revisar(1, 2, "aprobar", "[]", "gerencia"), "error: Este conteo lo hiciste vos: lo revisa otra persona");
  EXPECT_EQ(revisar(1, 1, "aprobar").rfind("{", 0), 0u);
  // The kind chosen in the request survives until the review: "otro" makes a movement of type
  // ajuste, where an ordinary count with the same shortage makes a merma.
  EXPECT_EQ(movimientos(), "1|ajuste|-2000000|1|conteos_sesion|Conteo #1: estimado 12 kg, observado 10 kg");
}

// Two requests with one key: the loser's insert breaks the unique index
// and it answers the winner's adjustment.
TEST_F(Ajustes, DosPedidosConUnaClaveRegistranUnAjuste) {
  const std::string pedido =
      "{\"cantidad_nueva\": \"10\", \"estimado_visto\": \"12\", \"version_visto\": 0, \"que_paso\": \"otro\", "
      "\"motivo\": \"m\", \"idempotency_key\": \"k\"}";
  // Each thread writes its own string and both are read only after the joins, so the two results
  // need no lock.
  std::string r1, r2;
  std::thread t1([&] { r1 = ajustar(1, pedido); });
  std::thread t2([&] { r2 = ajustar(1, pedido); });
  t1.join();
  t2.join();
  EXPECT_NE(r1.find("\"id_sesion\":1"), std::string::npos) << r1;
  EXPECT_NE(r2.find("\"id_sesion\":1"), std::string::npos) << r2;
  // Either thread may come first, so the flag is looked for in both answers together. It holds too
  // if the requests don't overlap, as the second then simply finds the key in use.
  EXPECT_NE((r1 + r2).find("\"reenviado\":true"), std::string::npos);
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM movimientos_inventario"), "1");
}

}  // namespace
}  // namespace nucleo::conteos
