/*
 * Checks and writes cash-drawer movements, and reads them back. A request passes the text, amount,
 * category and key checks first; then one INSERT both picks the open cash shift and writes the
 * row, and the account is moved by the signed amount on the same connection. Repeated keys are
 * recognised after that INSERT, when it breaks a constraint or writes no row, by looking the key
 * up. The movement row and the account change belong together, so a caller supplying its own
 * connection has to roll back when an error comes back.
 */
#include "caja/contabilidad/movimientos.h"

#include <array>

#include "caja/contabilidad/comun.h"
#include "caja/db/contabilidad.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "nucleo/api.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/registros.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace caja::contabilidad {

using nucleo::ConexionBd;
using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::ValorPy;

namespace {

// How one kind of movement reaches the account: signo turns the positive amount into a rise or a
// fall, tipo_cuenta is the type handed on for the account's row, and prefijo opens its note.
struct Clase {
  std::string_view tipo;
  int signo;
  std::string_view tipo_cuenta;
  std::string_view prefijo;
};

// The amount in movimientos_caja stays positive; the direction exists just here. "reintegro" is
// accepted by registrar_movimiento_caja but refused by registrar_movimiento_turno, so refunds need
// the first one.
constexpr std::array<Clase, 4> kClases = {{
    {"retiro", -1, "transferencia_out", "Retiro de caja"},
    {"ingreso", 1, "transferencia_in", "Ingreso a caja"},
    {"gasto", -1, "gasto", "Gasto desde caja"},
    {"reintegro", -1, "transferencia_out", "Reintegro por ítem no entregado"},
}};

constexpr size_t kMaxMotivo = 200;
constexpr size_t kMaxClave = 100;

// The earlier movement of a repeated key, or the closed-drawer refusal.
Res<MovimientoRegistrado> repetido_o(const nucleo::Conexion& c, const std::optional<std::string>& clave,
                                     const PedidoMovimiento& p, ErrorNegocio sin_repetido) {
  // A failed lookup wins over sin_repetido: a key used in another shift answers with that
  // conflict, not with the closed drawer or the constraint error.
  if (auto previo = PROBAR(movimiento_ya_registrado(c, clave, p.id_turno)))
    return MovimientoRegistrado{std::move(*previo), true};
  return puro::falla(std::move(sin_repetido));
}

}  // namespace

Res<MovimientoRegistrado> registrar_movimiento_turno(const Ruta& ruta_bd, const ValorPy& tipo,
                                                     const PedidoMovimiento& pedido) {
  // como_str gives null for a value that is not text, so a numeric tipo gets the same refusal as
  // an unknown word.
  const std::string* t = tipo.como_str();
  if (!t || (*t != "retiro" && *t != "ingreso" && *t != "gasto"))
    return puro::falla(valor("El tipo de movimiento tiene que ser retiro, ingreso o gasto"));
  return db::registrar_movimiento_en_turno(ruta_bd, *t, pedido);
}

Res<MovimientoRegistrado> registrar_movimiento_caja(ConexionBd& sesion, std::string_view tipo,
                                                    const PedidoMovimiento& p) {
  const Clase* clase = nullptr;
  for (const Clase& k : kClases)
    if (k.tipo == tipo) clase = &k;
  if (!clase) return puro::falla(valor("El tipo de movimiento " + puro::pyrepr::repr_texto(tipo) + " no existe"));

  // The amount passes through a float, as the earlier edition read it.
  const double x = PROBAR(como_valor(nucleo::entrada::a_numero_finito(p.monto, "El monto")));
  // Zero and negatives stop here, before the check for decimals: -5 is refused as not positive,
  // while 200.5 passes and is refused by the conversion below.
  if (!(x > 0.0)) return puro::falla(valor("El monto tiene que ser mayor a cero"));
  const int64_t monto = PROBAR(nucleo::api::a_guaranies(puro::numeros::NumeroPy(x), "El monto"));

  const std::string* motivo_crudo = p.motivo.como_str();
  // The view points into p.motivo, which the caller keeps alive for the whole call. A motive that
  // is not text becomes an empty view and is refused as missing.
  const std::string_view motivo = motivo_crudo ? puro::pytexto::strip(*motivo_crudo) : std::string_view();
  if (motivo.empty()) return puro::falla(valor("Falta el motivo del movimiento"));
  // The limit counts characters, not bytes: 199 plain letters and one "ñ" are 201 bytes but 200
  // characters, and pass.
  if (puro::pytexto::contar_caracteres(motivo) > kMaxMotivo)
    return puro::falla(
        valor("El motivo es demasiado largo (máximo " + std::to_string(kMaxMotivo) + " caracteres)"));

  std::optional<int64_t> id_categoria;
  // An absent category and an explicit None mean the same. A malformed one is reported before the
  // kind of movement is looked at.
  if (p.id_categoria && !p.id_categoria->es(ValorPy::Tipo::None)) {
    id_categoria = PROBAR(como_valor(nucleo::a_entero(*p.id_categoria, "La categoría")));
    if (tipo != "gasto") return puro::falla(valor("La categoría sólo aplica a un gasto"));
  }

  std::optional<std::string> clave;
  if (!p.idempotency_key.es(ValorPy::Tipo::None)) {
    const std::string* k = p.idempotency_key.como_str();
    // Blank keys are refused, yet a good key is measured and stored unstripped, so " k1" and "k1"
    // are two different keys.
    if (!k || puro::pytexto::strip(*k).empty() || puro::pytexto::contar_caracteres(*k) > kMaxClave)
      return puro::falla(valor("La clave de la operación no es válida"));
    clave = *k;
  }

  // Every check up to here runs before the key is looked up, so a repetition has to be well formed
  // too: one with amount 0 is refused, not answered with the earlier movement.
  if (id_categoria) PROBAR(exigir_categoria(sesion.conexion, *id_categoria));

  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(sesion));
  const ValorSql turno = py::entero_o_nulo(p.id_turno);
  const ValorSql cuenta = py::entero_o_nulo(p.id_cuenta);
  // The order follows the question marks: seven selected values, then the shift twice and the
  // account twice, as each "(? IS NULL OR x = ?)" takes its value two times. A null switches that
  // filter off.
  const ValorSql parametros[] = {ValorSql::texto(std::string(tipo)),
                                 ValorSql::entero(monto),
                                 ValorSql::texto(std::string(motivo)),
                                 py::entero_o_nulo(p.id_usuario),
                                 py::texto_o_nulo(p.rol),
                                 py::entero_o_nulo(id_categoria),
                                 py::texto_o_nulo(clave),
                                 turno,
                                 turno,
                                 cuenta,
                                 cuenta};
  // The open shift is found by the insert itself, under the write lock: a
  // movement never lands in a shift another request just closed.
  auto hecho = nucleo::ejecutar_sentencia(
      *c,
      "INSERT INTO movimientos_caja (id_turno_caja, id_cuenta, tipo, monto, motivo, id_usuario, rol, id_categoria, "
      "idempotency_key) SELECT t.id, t.id_cuenta, ?, ?, ?, ?, ?, ?, ? FROM turnos_caja t JOIN cuentas_financieras c "
      "ON c.id = t.id_cuenta WHERE t.estado = 'abierto' AND c.tipo = 'efectivo' AND (? IS NULL OR t.id = ?) AND (? "
      "IS NULL OR c.id = ?) ORDER BY t.id LIMIT 1",
      parametros);
  if (!hecho) {
    // A constraint error may mean the key is already taken, so it goes to the lookup; without a
    // key, or with no earlier row for it, the constraint error itself is the answer.
    if (!nucleo::es_restriccion(hecho.error())) return puro::falla(py::error_sql_a_negocio(std::move(hecho).error()));
    return repetido_o(*c, clave, p, py::error_sql_a_negocio(std::move(hecho).error()));
  }
  // The changed rows first: after an insert of nothing the last row id is
  // an older statement's.
  if (hecho->cambiadas == 0) {
    std::string mensaje;
    // When both a shift and an account were given, the message speaks of the shift.
    if (p.id_turno)
      mensaje = "El turno de caja #" + std::to_string(*p.id_turno) + " ya no está abierto: el movimiento no se registró.";
    else if (p.id_cuenta)
      mensaje = "Esa cuenta ya no tiene un turno de caja abierto: revisá la operación.";
    else
      mensaje = "No hay caja abierta: el movimiento no se registró. Abrí un turno de caja.";
    // A repetition sent after its shift closed ends here, as the INSERT found no shift; the lookup
    // still answers it with the earlier movement.
    return repetido_o(*c, clave, p, ErrorNegocio::CajaCerrada(std::move(mensaje)));
  }
  const ValorSql id[] = {ValorSql::entero(hecho->ultimo_id)};
  // Read back because the shift, the account and the columns filled by the database are not known
  // from the request.
  auto fila = PROBAR(py::consultar_una_fila(*c, "SELECT * FROM movimientos_caja WHERE id = ?", id));
  if (!fila) return puro::falla(ErrorNegocio::Interno("el movimiento recién escrito no se encontró"));
  // The account comes from the written row, since p.id_cuenta may be empty. A gasto of 30 for
  // "lavandina" passes -30 and the note "Gasto desde caja: lavandina".
  PROBAR(nucleo::api::mover_cuenta(sesion, py::fila_entero(*fila, "id_cuenta"), clase->signo * monto,
                                   clase->tipo_cuenta, hecho->ultimo_id,
                                   std::string(clase->prefijo) + ": " + std::string(motivo)));
  return MovimientoRegistrado{std::move(*fila), false};
}

Res<std::optional<FilaPy>> movimiento_ya_registrado(const nucleo::Conexion& conexion,
                                                    const std::optional<std::string>& idempotency_key,
                                                    std::optional<int64_t> id_turno) {
  // Without a key nothing is ever a repetition: two equal requests are two movements.
  if (!idempotency_key) return std::optional<FilaPy>();
  const ValorSql clave[] = {ValorSql::texto(*idempotency_key)};
  auto fila = PROBAR(py::consultar_una_fila(conexion, "SELECT * FROM movimientos_caja WHERE idempotency_key = ?", clave));
  if (!fila) return std::optional<FilaPy>();
  const ValorSql& turno = py::fila_celda(*fila, "id_turno_caja");
  // With a shift given, an earlier row whose shift cell is null or not an integer also counts as
  // another shift.
  if (id_turno && !(turno.si_entero() && *turno.si_entero() == *id_turno))
    return puro::falla(valor("Esa operación ya se registró en otro turno de caja (#" + py::celda_a_str(turno) +
                             "): no se registró nada. Si querés otro movimiento, cargalo de nuevo."));
  return fila;
}

ValorRespuesta movimiento_a_respuesta(FilaPy fila, bool reenviado) {
  ValorRespuesta r = py::fila_a_valor_respuesta(std::move(fila));
  // The mark is appended last, and the field is absent, not false, on a first registration.
  if (reenviado) r.si_dict()->push_back({"reenviado", ValorRespuesta::booleano(true)});
  return r;
}

// An unknown shift gives an empty list, not an error. The LEFT JOIN keeps movements whose user no
// longer exists.
Res<ValorRespuesta> listar_movimientos_turno(const Ruta& ruta_bd, int64_t id_turno) {
  const ValorSql id[] = {ValorSql::entero(id_turno)};
  auto filas = PROBAR(nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) {
    return py::consultar_todas_las_filas(
        s.conexion,
        "SELECT m.id, m.id_turno_caja, m.tipo, m.monto, m.motivo, m.id_usuario, m.rol, m.fecha, u.nombre AS usuario "
        "FROM movimientos_caja m LEFT JOIN usuarios u ON u.id = m.id_usuario WHERE m.id_turno_caja = ? ORDER BY m.id",
        id);
  }));
  ValorRespuesta::Lista lista;
  lista.reserve(filas.size());
  for (FilaPy& f : filas) lista.push_back(py::fila_a_valor_respuesta(std::move(f)));
  return ValorRespuesta::lista(std::move(lista));
}

}  // namespace caja::contabilidad
