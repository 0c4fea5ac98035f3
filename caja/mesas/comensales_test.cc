/*
 * Exercises the diner functions against a database built anew in each test, checking both the
 * replies and the rows left behind. Check-ins take their tokens from a counter, so a test can
 * predict them or provoke a clash. Where a state is awkward to reach through the API, such as an
 * old diner or a closed session, the tests write it with SQL.
 */
#include "caja/mesas/comensales.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "caja/mesas/apoyo_pruebas.h"
#include "caja/mesas/sesiones.h"
#include "caja/py/filas.h"

namespace caja::mesas {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::ValorPy;

// Tokens t1, t2, ... so a test can tell which check-in handed out which.
db::GeneradorToken contador() {
  // The count lives behind a shared pointer, so copies of the generator go on with one sequence. A
  // second call to contador starts over at t1, which one test uses to force a duplicate.
  auto n = std::make_shared<int>(0);
  return [n]() -> Res<std::string> { return "t" + std::to_string(++*n); };
}

using apoyo::clave;
// Gives -1 when the entry is not an integer, so a comparison with an expected number fails instead
// of dereferencing null.
int64_t entero(const ValorRespuesta& d, std::string_view k) {
  const auto* n = clave(d, k).si_entero();
  return n ? static_cast<int64_t>(*n) : -1;
}
bool verdad(const ValorRespuesta& d, std::string_view k) { return clave(d, k) == ValorRespuesta::booleano(true); }

int64_t abrir(const std::filesystem::path& ruta, std::optional<std::string> mesa) {
  // Uses EXPECT because ASSERT needs a function returning void; the -1 lets the caller go on after
  // the failure is recorded.
  auto id = abrir_sesion(ruta, mesa, ValorPy::None(), nullptr, {});
  EXPECT_TRUE(id) << id.error();
  return id ? *id : -1;
}

TEST(Comensales, EtiquetasGeneradasYNombresLimpios) {
  apoyo::BaseDeMesas b;
  const int64_t s = abrir(b.ruta(), "1");
  const ValorPy ana = ValorPy::Str("  Ana   María "), blancos = ValorPy::Str("   "), nada = ValorPy::None();
  // None, a blank text and a null pointer each get a generated label. "Ana María" uses up no
  // number, so the one after her is "Invitado 2".
  for (const ValorPy* n : {&nada, &ana, &blancos, static_cast<const ValorPy*>(nullptr)})
    ASSERT_TRUE(agregar_comensal(b.ruta(), s, n));
  EXPECT_EQ(b.texto("SELECT group_concat(etiqueta || ':' || etiqueta_generada, '|') FROM comensales WHERE id_sesion = " +
                    std::to_string(s)),
            "Invitado:1|Ana María:0|Invitado 2:1|Invitado 3:1");

  const ValorPy cinco = ValorPy::Int(5);
  EXPECT_EQ(agregar_comensal(b.ruta(), s, &cinco).error(),
            ErrorNegocio::Valor("El nombre del comensal tiene que ser texto"));
  EXPECT_EQ(agregar_comensal(b.ruta(), 99, nullptr).error(), ErrorNegocio::Valor("Sesión 99 no existe"));
  // Closes the session directly in the table, so that only the check on its state is under test.
  ASSERT_EQ(b.ejecutar("UPDATE sesiones_mesa SET estado = 'cerrada' WHERE id = " + std::to_string(s)), "");
  EXPECT_EQ(agregar_comensal(b.ruta(), s, nullptr).error(),
            ErrorNegocio::Valor("La sesión " + std::to_string(s) + " está cerrada"));
}

TEST(Comensales, IngresoPorQrUneLaMesaYCreaCuentasSinMesa) {
  apoyo::BaseDeMesas b;
  ASSERT_EQ(b.ejecutar("INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja', 'efectivo'); INSERT INTO "
                       "turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 1, 0)"),
            "");
  const auto gen = contador();
  auto r = registrar_comensal_por_qr(b.ruta(), "7", "Juan Pérez", ValorPy::Str("mesa"), gen);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(verdad(*r, "nueva_sesion"));
  EXPECT_TRUE(verdad(*r, "nuevo_comensal"));
  EXPECT_EQ(clave(*r, "etiqueta"), ValorRespuesta::texto("Juan Pérez"));
  EXPECT_EQ(clave(*r, "token"), ValorRespuesta::texto("t1"));
  EXPECT_EQ(clave(*r, "mesa"), ValorRespuesta::texto("7"));
  EXPECT_EQ(clave(*r, "tipo"), ValorRespuesta::texto("mesa"));
  EXPECT_EQ(entero(*r, "numero_cuenta"), 1);
  // Pins the size of the reply, so adding or dropping an entry shows up here.
  EXPECT_EQ(r->si_dict()->size(), 9u);
  EXPECT_EQ(b.texto("SELECT group_concat(evento || ' ' || quote(motivo)) FROM cambios_responsable"),
            "nacio 'sin_configuracion'");

  // A second guest at table 7 joins the open session instead of starting one, and gets the next
  // account number in it.
  auto segundo = registrar_comensal_por_qr(b.ruta(), "7", "  Ana  ", ValorPy::Str("mesa"), gen);
  ASSERT_TRUE(segundo);
  EXPECT_EQ(entero(*segundo, "id_sesion"), entero(*r, "id_sesion"));
  EXPECT_FALSE(verdad(*segundo, "nueva_sesion"));
  EXPECT_EQ(clave(*segundo, "etiqueta"), ValorRespuesta::texto("Ana"));
  EXPECT_EQ(entero(*segundo, "numero_cuenta"), 2);

  // A takeaway check-in never joins an earlier account.
  std::set<int64_t> cuentas;
  // The set keeps distinct session ids, so a size of 2 proves that the second takeaway opened its
  // own account despite the same guest name.
  for (const char* m : {"LLEVAR", "llevar"}) {
    auto l = registrar_comensal_por_qr(b.ruta(), m, "Eva", ValorPy::Str("llevar"), gen);
    ASSERT_TRUE(l) << l.error();
    EXPECT_TRUE(verdad(*l, "nueva_sesion"));
    EXPECT_EQ(clave(*l, "mesa"), ValorRespuesta::texto("LLEVAR"));
    cuentas.insert(entero(*l, "id_sesion"));
  }
  EXPECT_EQ(cuentas.size(), 2u);

  // The kind is matched exactly, so "Mesa" with a capital is refused, as are values that are not
  // text. The last case has a good kind and fails on the blank name.
  const struct {
    std::string nombre;
    ValorPy tipo;
    std::string error;
  } malos[] = {{"Juan", ValorPy::Str("Mesa"), "tipo debe ser 'mesa' o 'llevar'"},
               {"Juan", ValorPy::None(), "tipo debe ser 'mesa' o 'llevar'"},
               {"Juan", ValorPy::Int(1), "tipo debe ser 'mesa' o 'llevar'"},
               {"  ", ValorPy::Str("mesa"), "Falta el nombre del comensal"}};
  for (const auto& m : malos)
    EXPECT_EQ(registrar_comensal_por_qr(b.ruta(), "8", m.nombre, m.tipo, gen).error(), ErrorNegocio::Valor(m.error));
  // One session for table 7 and two takeaways; the refused check-ins at table 8 opened none.
  EXPECT_EQ(b.entero("SELECT count(*) FROM sesiones_mesa"), 3);
}

TEST(Comensales, ElHuespedReclamaAlComensalDelMozoUnaSolaVez) {
  apoyo::BaseDeMesas b;
  const int64_t s = abrir(b.ruta(), "4");
  const ValorPy maria = ValorPy::Str("Maria");
  const int64_t id = *agregar_comensal(b.ruta(), s, &maria);
  const auto gen = contador();
  // The match ignores case and accents: "maría" takes over the "Maria" that staff added, keeping
  // her id and giving her the token.
  auto r = registrar_comensal_por_qr(b.ruta(), "4", "maría", ValorPy::Str("mesa"), gen);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(verdad(*r, "nuevo_comensal"));
  EXPECT_FALSE(verdad(*r, "nueva_sesion"));
  EXPECT_EQ(entero(*r, "id_comensal"), id);
  EXPECT_EQ(b.texto("SELECT token FROM comensales WHERE id = " + std::to_string(id)), "t1");
  // That diner now holds a token, so the same name again makes a new diner rather than handing
  // over the claimed one.
  auto otra = registrar_comensal_por_qr(b.ruta(), "4", "María", ValorPy::Str("mesa"), gen);
  ASSERT_TRUE(otra);
  EXPECT_TRUE(verdad(*otra, "nuevo_comensal"));
  EXPECT_NE(entero(*otra, "id_comensal"), id);
}

TEST(Comensales, UnIngresoFallidoNoDejaNada) {
  apoyo::BaseDeMesas b;
  // A generator that fails, to show that its error comes back unchanged.
  db::GeneradorToken sin_azar = []() -> Res<std::string> { return puro::falla(ErrorNegocio::Interno("sin azar")); };
  EXPECT_EQ(registrar_comensal_por_qr(b.ruta(), "3", "Juan", ValorPy::Str("mesa"), sin_azar).error(),
            ErrorNegocio::Interno("sin azar"));
  // A token already held by another diner fails on the unique index.
  auto gen = contador();
  ASSERT_TRUE(registrar_comensal_por_qr(b.ruta(), "2", "Ana", ValorPy::Str("mesa"), gen));
  // The fresh counter hands out t1 again, which Ana already holds, so Juan's insert fails.
  EXPECT_FALSE(registrar_comensal_por_qr(b.ruta(), "3", "Juan", ValorPy::Str("mesa"), contador()));
  // Only Ana's check-in remains. Both failures were at table 3, and neither left a session, a
  // diner or a responsibility record there.
  EXPECT_EQ(b.entero("SELECT count(*) FROM sesiones_mesa"), 1);
  EXPECT_EQ(b.entero("SELECT count(*) FROM comensales"), 1);
  EXPECT_EQ(b.entero("SELECT count(*) FROM cambios_responsable"), 1);
}

TEST(Comensales, EstadoDelToken) {
  apoyo::BaseDeMesas b;
  auto gen = contador();
  ASSERT_TRUE(registrar_comensal_por_qr(b.ruta(), "5", "Ana", ValorPy::Str("mesa"), gen));
  // Takes an SQL expression, not a value, and puts it into the statement as is; that is why 'ayer'
  // carries its own quotes. The update has no WHERE because the test has a single diner.
  const auto estado = [&](const std::string& horas) {
    EXPECT_EQ(b.ejecutar("UPDATE comensales SET fecha_creacion = " + horas), "");
    auto r = sesion_del_token(b.ruta(), std::string("t1"));
    EXPECT_TRUE(r && *r);
    // The "?" matches neither state, so a failed lookup cannot pass for a real answer.
    return r && *r ? py::celda_a_str((*r)->celda("estado_token")) : std::string("?");
  };
  EXPECT_EQ(estado("datetime('now', '-47 hours')"), "vivo");
  EXPECT_EQ(estado("NULL"), "vivo");
  // Exactly 48 hours is already too old, which fixes the limit as exclusive.
  EXPECT_EQ(estado("datetime('now', '-48 hours')"), "muerto");
  EXPECT_EQ(estado("'ayer'"), "vivo");  // julianday of a bad date is NULL: an unknown age counts as young
  EXPECT_EQ(estado("CURRENT_TIMESTAMP"), "vivo");
  ASSERT_EQ(b.ejecutar("UPDATE sesiones_mesa SET estado = 'cerrada'"), "");
  // The diner was created just now, so only the closed session can explain the dead token.
  EXPECT_EQ(estado("CURRENT_TIMESTAMP"), "muerto");

  auto r = sesion_del_token(b.ruta(), std::string("t1"));
  ASSERT_TRUE(r && *r);
  std::string columnas;
  for (const auto& [c, v] : (*r)->entradas) columnas += c + ",";
  EXPECT_EQ(columnas, "id_sesion,id_comensal,etiqueta,mesa,tipo,numero_cuenta,estado_token,");
  // Absent, empty and unknown tokens all succeed with no diner; none of them is an error.
  for (const std::optional<std::string>& t : {std::optional<std::string>(), std::optional<std::string>(""),
                                              std::optional<std::string>("otro")})
    EXPECT_FALSE(*sesion_del_token(b.ruta(), t));
}

TEST(Comensales, ReceptorDeFactura) {
  apoyo::BaseDeMesas b;
  const int64_t s = abrir(b.ruta(), "6");
  const int64_t c = *agregar_comensal(b.ruta(), s, nullptr);
  // A diner of another session, kept for the ownership check at the end.
  const int64_t ajeno = *agregar_comensal(b.ruta(), abrir(b.ruta(), "9"), nullptr);
  // quote() shows a NULL as bare NULL and a text within quotes, so a cleared RUC cannot be
  // confused with an empty text.
  const std::string guardado = "SELECT quote(ruc_solicitado) || ' ' || quote(razon_social_solicitada) FROM comensales "
                               "WHERE id = " + std::to_string(c);
  const std::string malo =
      "Poné tu RUC con guión y dígito verificador (ej. 80012345-6). Si querés la factura con tu cédula, pediselo al "
      "cajero cuando pagues.";
  // An empty error means the document is accepted. Inner blanks and non-ASCII digits pass; the
  // refusals cover a lacking hyphen, 2 or 11 digits before it, two digits after it, a second
  // hyphen and letters.
  const struct {
    const char* documento;
    std::string error;
  } casos[] = {{"80012345-6", ""}, {" 8001 2345-6 ", ""}, {"123-4", ""}, {"٣٤٥-٦", ""},
               {"80012345", malo}, {"12-3", malo},       {"80012345-67", malo}, {"12345678901-2", malo},
               {"800-1-2", malo},  {"abc-1", malo}};
  for (const auto& caso : casos) {
    auto r = guardar_receptor(b.ruta(), s, c, ValorPy::Str(caso.documento), ValorPy::Str("  La   Casa "));
    if (caso.error.empty())
      EXPECT_TRUE(r) << caso.documento;
    else
      EXPECT_EQ(r.error(), ErrorNegocio::Valor(caso.error)) << caso.documento;
  }
  auto r = guardar_receptor(b.ruta(), s, c, ValorPy::Str(" 8001 2345-6 "), ValorPy::Str("  La   Casa "));
  ASSERT_TRUE(r);
  EXPECT_EQ(b.texto(guardado), "'80012345-6' 'La Casa'");
  EXPECT_EQ(clave(clave(*r, "receptor"), "documento"), ValorRespuesta::texto("80012345-6"));

  // Clearing the RUC stores NULL for it but still saves the name.
  r = guardar_receptor(b.ruta(), s, c, ValorPy::Str(""), ValorPy::Str("Solo nombre"));
  ASSERT_TRUE(r);
  EXPECT_EQ(clave(*r, "receptor"), ValorRespuesta::nulo());
  EXPECT_EQ(b.texto(guardado), "NULL 'Solo nombre'");

  EXPECT_EQ(guardar_receptor(b.ruta(), s, c, ValorPy::Int(5), ValorPy::None()).error(),
            ErrorNegocio::Interno("AttributeError: 'int' object has no attribute 'split'"));
  // None is acceptable for both values, so the refusal can only come from the diner belonging to
  // the other session.
  EXPECT_EQ(guardar_receptor(b.ruta(), s, ajeno, ValorPy::None(), ValorPy::None()).error(),
            ErrorNegocio::Valor("El comensal " + std::to_string(ajeno) + " no es de la sesión " + std::to_string(s)));
}

}  // namespace
}  // namespace caja::mesas
