/*
 * Turns loosely typed input into checked rows of cuentas_financieras, and turns those rows back
 * into response values. Creating and editing share one per-field validator, which yields the SQL
 * value to store or a business error. Both then build two parallel lists, column names and values,
 * and hand them to the db layer only once the whole input has passed. Listing runs the other way:
 * query the rows, fold the pending balance into the current one, then convert each row cell by
 * cell. Balances are integers in hundredths within SQL, and become money values only in that last
 * conversion.
 */
#include "caja/contabilidad/cuentas.h"

#include <algorithm>
#include <optional>

#include "caja/contabilidad/comun.h"
#include "caja/db/contabilidad.h"
#include "caja/py.h"
#include "caja/py/respuesta.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/entrada/campos.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "nucleo/registros.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace caja {

// Exact comparison against the constant list of editable columns. actualizar_cuenta relies on it
// to reject a key before that key is looked up as a column.
bool campo_de_cuenta_ajeno(std::string_view clave) {
  return std::find(CAMPOS_CUENTA.begin(), CAMPOS_CUENTA.end(), clave) == CAMPOS_CUENTA.end();
}

}  // namespace caja

namespace caja::contabilidad {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::ValorPy;

namespace {

constexpr std::string_view kMensajeTarjeta =
    "Una tarjeta tiene que decir si es de débito o de crédito: en la factura electrónica son dos medios distintos. "
    "Elegí «Débito» o «Crédito» en Medio de pago.";

Res<double> numero_finito(const ValorPy& v, std::string_view campo) {
  return como_valor(nucleo::entrada::a_numero_finito(v, campo));
}

// True, False, 1 and 0; never 1.0.
std::optional<int64_t> bandera(const ValorPy& v) {
  // Only the bool and integer forms are tried, so text such as "1" also ends as nullopt and the
  // caller reports it.
  if (const bool* b = v.como_bool()) return *b ? 1 : 0;
  if (const puro::Entero* n = v.como_int()) {
    if (*n == 0) return 0;
    if (*n == 1) return 1;
  }
  return std::nullopt;
}

// A value that isn't text gives false rather than an error. A true result therefore guarantees
// that como_str() is non-null, and crear_cuenta dereferences it on that basis.
bool es_uno_de(const ValorPy& v, std::initializer_list<std::string_view> textos) {
  const std::string* t = v.como_str();
  return t && std::find(textos.begin(), textos.end(), std::string_view(*t)) != textos.end();
}

}  // namespace

// Checks one field and normalises it for storage. The SQL type on success is a contract: nombre
// gives text, the two flags give integer 0 or 1, and only comision_porcentaje and dias_liquidacion
// may give NULL. Callers dereference si_texto() and si_entero() without checking because of this.
Res<ValorSql> validar_campo_cuenta(std::string_view campo, const ValorPy& v) {
  if (campo == "nombre") {
    const std::string* t = v.como_str();
    if (!t) return puro::falla(valor("El nombre del método de cobro tiene que ser texto (recibido " +
                                     py::repr_o_marcador(v) + ")"));
    const std::string_view limpio = puro::pytexto::strip(*t);
    // Tested after stripping, so a name made only of spaces is refused as empty.
    if (limpio.empty()) return puro::falla(valor("El método de cobro necesita un nombre"));
    return ValorSql::texto(std::string(limpio));
  }
  if (campo == "comision_porcentaje") {
    if (v.es(ValorPy::Tipo::None)) return ValorSql::nulo();
    const double x = PROBAR(numero_finito(v, "La comisión"));
    // The commission is a fraction with both ends allowed: 0.22 passes, while 22 is refused.
    if (!(x >= 0.0 && x <= 1.0)) return puro::falla(valor("comision_porcentaje debe estar entre 0 y 1 (ej. 0.22 = 22%)"));
    return ValorSql::real(x);
  }
  if (campo == "dias_liquidacion") {
    if (v.es(ValorPy::Tipo::None)) return ValorSql::nulo();
    const double x = PROBAR(numero_finito(v, "Los días de liquidación"));
    // The sign is checked before truncation, since -0.5 would otherwise truncate to 0 and be
    // accepted. A positive fraction is simply cut: 2.9 days is stored as 2.
    if (x < 0.0) return puro::falla(valor("dias_liquidacion no puede ser negativo"));
    const py::NumeroExacto dias = PROBAR(py::truncar_a_entero(py::NumeroExacto::Float(x)));
    const puro::i128 n = *dias.como_int();
    // The wider integer is compared before the cast, which would otherwise lose the value. For
    // example, 1e19 exceeds the 64-bit maximum and ends as an out-of-range error.
    if (n > INT64_MAX) return puro::falla(ErrorNegocio::FueraDeRango());
    return ValorSql::entero(static_cast<int64_t>(n));
  }
  if (campo == "activo" || campo == "configuracion_confirmada") {
    if (auto b = bandera(v)) return ValorSql::entero(*b);
    return puro::falla(valor("`" + std::string(campo) + "` tiene que ser verdadero o falso (recibido " +
                             py::repr_o_marcador(v) + ")"));
  }
  return puro::falla(ErrorNegocio::Interno("campo de cuenta desconocido: " + std::string(campo)));
}

// Supplies the payment method when the caller gave none. Of the types crear_cuenta admits,
// efectivo, pasarela and otro are also valid methods and pass unchanged; tarjeta can't be
// resolved, because debit and credit are separate methods. The type isn't checked here, so it must
// be validated first.
Res<std::string> metodo_pago_por_tipo(std::string_view tipo) {
  if (tipo == "banco") return std::string("transferencia");
  if (tipo == "tarjeta") return puro::falla(valor(std::string(kMensajeTarjeta)));
  return std::string(tipo);
}

// Arguments are checked in a fixed order and the first failure is returned, so nothing is inserted
// unless all of them pass.
Res<int64_t> crear_cuenta(const Ruta& ruta_bd, const ValorPy& nombre, const ValorPy& tipo,
                          const ValorPy& comision_porcentaje, const ValorPy& dias_liquidacion,
                          const ValorPy& saldo_inicial, const ValorPy& metodo_pago) {
  ValorSql v_nombre = PROBAR(validar_campo_cuenta("nombre", nombre));
  if (!es_uno_de(tipo, {"efectivo", "banco", "pasarela", "tarjeta", "otro"}))
    return puro::falla(valor("tipo inválido: " + py::str_o_marcador(tipo)));
  const std::string& v_tipo = *tipo.como_str();
  ValorSql v_comision = PROBAR(validar_campo_cuenta("comision_porcentaje", comision_porcentaje));
  ValorSql v_dias = PROBAR(validar_campo_cuenta("dias_liquidacion", dias_liquidacion));
  const double saldo = PROBAR(numero_finito(saldo_inicial, "El saldo inicial"));
  const int64_t centesimos =
      PROBAR(nucleo::cantidades_plata::a_centesimos(puro::numeros::NumeroSimple(saldo), "El saldo inicial"));
  std::string metodo;
  if (es_uno_de(metodo_pago, {"efectivo", "debito", "credito", "transferencia", "pasarela", "otro"}))
    metodo = *metodo_pago.como_str();
  else if (es_uno_de(metodo_pago, {"tarjeta"}))
    return puro::falla(valor(std::string(kMensajeTarjeta)));
  else if (metodo_pago.es(ValorPy::Tipo::None))
    metodo = PROBAR(metodo_pago_por_tipo(v_tipo));
  else
    return puro::falla(valor("metodo_pago inválido: " + py::str_o_marcador(metodo_pago)));

  // Copied out now because v_nombre is moved into the value list just below, and the insertion
  // needs the name separately.
  const std::string nombre_limpio = *v_nombre.si_texto();
  std::vector<std::string_view> columnas = {"nombre", "tipo"};
  std::vector<ValorSql> valores = {std::move(v_nombre), ValorSql::texto(v_tipo)};
  // An absent commission or settlement period is left out of the insert altogether instead of
  // being written as NULL. Column and value must be pushed together, since the lists are matched
  // by position.
  if (v_comision.tipo() != ValorSql::Tipo::Null) {
    columnas.push_back("comision_porcentaje");
    valores.push_back(std::move(v_comision));
  }
  if (v_dias.tipo() != ValorSql::Tipo::Null) {
    columnas.push_back("dias_liquidacion");
    valores.push_back(std::move(v_dias));
  }
  columnas.insert(columnas.end(), {"saldo_actual", "metodo_pago", "configuracion_confirmada"});
  valores.insert(valores.end(), {ValorSql::entero(centesimos), ValorSql::texto(metodo), ValorSql::entero(1)});
  return db::insertar_cuenta(ruta_bd, columnas, valores, nombre_limpio);
}

// Applies a partial edit: only the keys present in the body are written. Unknown keys are all
// gathered into one error before any value is validated, so a bad name is reported ahead of a bad
// value.
Res<ValorRespuesta> actualizar_cuenta(const Ruta& ruta_bd, int64_t id_cuenta, const ValorPy& cuerpo) {
  const puro::DictPy* campos = cuerpo.como_dict();
  if (!campos)
    return puro::falla(ErrorNegocio::Interno(
        std::string("TypeError: contabilidad.actualizar_cuenta() argument after ** must be a mapping, not ") +
        puro::nombre_tipo(cuerpo)));
  if (campos->empty()) return puro::falla(valor("Nada para actualizar"));
  if (puro::buscar_en_dict(*campos, "id_cuenta"))
    return puro::falla(
        ErrorNegocio::Interno("TypeError: actualizar_cuenta() got multiple values for argument 'id_cuenta'"));
  std::vector<std::string> ajenos;
  for (const puro::EntradaPy& e : *campos)
    if (campo_de_cuenta_ajeno(e.clave)) ajenos.push_back(e.clave);
  if (!ajenos.empty()) {
    // unique() removes only adjacent repeats, so the sort must come first. It also makes the
    // message independent of body order: zeta and alfa are listed as alfa, zeta.
    std::sort(ajenos.begin(), ajenos.end());
    ajenos.erase(std::unique(ajenos.begin(), ajenos.end()), ajenos.end());
    std::string lista;
    for (const std::string& k : ajenos) lista += (lista.empty() ? "" : ", ") + puro::pyrepr::repr_texto(k);
    return puro::falla(valor("Campos no permitidos: [" + lista + "]"));
  }
  // The body's reader already keeps a repeated key once, at its first
  // place with its last value.
  std::vector<std::string_view> columnas;
  std::vector<ValorSql> valores;
  std::string nombre;
  bool apaga = false;
  for (const puro::EntradaPy& e : *campos) {
    // The column's text comes from the constant list, never from the body.
    const std::string_view columna = *std::find(CAMPOS_CUENTA.begin(), CAMPOS_CUENTA.end(), e.clave);
    ValorSql v = PROBAR(validar_campo_cuenta(columna, e.valor));
    if (columna == "nombre") nombre = *v.si_texto();
    // Becomes true only when the body sets activo to false or 0. Without that key it stays false,
    // just as nombre stays empty when no name is sent.
    if (columna == "activo") apaga = *v.si_entero() == 0;
    columnas.push_back(columna);
    valores.push_back(std::move(v));
  }
  return db::guardar_cuenta_editada(ruta_bd, id_cuenta, columnas, valores, nombre, apaga);
}

Res<std::vector<FilaPy>> consultar_cuentas(const Ruta& ruta_bd, std::string_view filtro) {
  // The filter is pasted into the SQL text, so only two exact strings are accepted. The trailing
  // space matters: it separates the condition from ORDER BY.
  if (!filtro.empty() && filtro != "WHERE activo = 1 ")
    return puro::falla(ErrorNegocio::Interno("filtro de cuentas desconocido"));
  const std::string sql =
      "SELECT id, nombre, tipo, metodo_pago, comision_porcentaje, dias_liquidacion, saldo_actual, saldo_pendiente, "
      "configuracion_confirmada, activo, (saldo_actual + saldo_pendiente) AS saldo_total FROM cuentas_financieras " +
      std::string(filtro) + "ORDER BY tipo, nombre";
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> Res<std::vector<FilaPy>> {
    return py::consultar_todas_las_filas(s.conexion, sql, {});
  });
}

Res<ValorRespuesta> listar_cuentas(const Ruta& ruta_bd, bool incluir_inactivas) {
  auto filas = PROBAR(consultar_cuentas(ruta_bd, incluir_inactivas ? "" : "WHERE activo = 1 "));
  ValorRespuesta::Lista lista;
  lista.reserve(filas.size());
  for (FilaPy& f : filas) {
    sumar_saldo_pendiente(f);
    lista.push_back(cuenta_a_respuesta(std::move(f)));
  }
  return ValorRespuesta::lista(std::move(lista));
}

// Moves the pending amount into the current balance: 1000 and 250 become 1250 and 0, with a total
// of 1250. If either cell isn't an integer, or the sum overflows, the row is left untouched.
// Running it again changes nothing, since the pending part is then 0.
void sumar_saldo_pendiente(FilaPy& fila) {
  const int64_t* actual = py::fila_celda(fila, "saldo_actual").si_entero();
  const int64_t* pendiente = py::fila_celda(fila, "saldo_pendiente").si_entero();
  int64_t suma = 0;
  if (!actual || !pendiente || __builtin_add_overflow(*actual, *pendiente, &suma)) return;
  fila.poner("saldo_actual", ValorSql::entero(suma));
  fila.poner("saldo_pendiente", ValorSql::entero(0));
  // The total is replaced only if the row already carries that column; a row without it doesn't
  // gain one here.
  for (auto& [columna, celda] : fila.entradas)
    if (columna == "saldo_total") {
      celda = ValorSql::entero(suma);
      break;
    }
}

// Keeps the row's column order. The row is taken by value so that its cells can be moved out.
ValorRespuesta cuenta_a_respuesta(FilaPy fila) {
  ValorRespuesta::Dict d;
  d.reserve(fila.entradas.size());
  for (auto& [columna, celda] : fila.entradas) {
    const int64_t* n = celda.si_entero();
    const bool saldo = columna == "saldo_actual" || columna == "saldo_pendiente" || columna == "saldo_total";
    // Only integer balance cells become money; a NULL balance takes the general conversion like
    // other columns. The number is read in one branch and the cell moved in the other, so n is
    // never used after the move.
    d.push_back({columna, saldo && n ? ValorRespuesta::centesimos(*n) : py::celda_a_valor_respuesta(std::move(celda))});
  }
  return ValorRespuesta::dict(std::move(d));
}

}  // namespace caja::contabilidad
