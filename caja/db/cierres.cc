/*
 * Closes a cash shift and reads closings back for later display. The closing runs as one chain on
 * one connection: claim the open shift, refuse while kitchen items are unsettled, add up the
 * expected cash, book the difference with the counted cash, then build and store the document.
 * Later steps use what earlier ones wrote or computed, so their order matters. The sums stay in
 * NumeroExacto until the expected amount is known to be an integer that fits 64 bits. The readers
 * start no write and report a missing shift or document as an empty optional, leaving its meaning
 * to the caller.
 */
#include "caja/db/cierres.h"

#include <algorithm>
#include <string>
#include <utility>

#include "caja/mesas/reintegro.h"
#include "caja/mesas/titulos.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/valor_json.h"
#include "caja/valores.h"
#include "nucleo/api.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/registros.h"

namespace caja::db {

using contabilidad::cierre::ArqueoCierre;
using contabilidad::cierre::NumeroExacto;
using nucleo::ConexionBd;
using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::i128;

namespace {


// The number and the text are joined with nothing between them, so the text has to bring its own
// leading space.
std::string parte_pendiente(int64_t n, std::string_view texto) { return std::to_string(n) + std::string(texto); }

}  // namespace

// The title is worked out before anything is removed, because titulo_de_sesion reads the row with
// those columns still in it. Removing them first would change the title.
FilaPy poner_titulo_a_sesion(FilaPy fila) {
  std::string titulo = mesas::titulo_de_sesion(fila);
  contabilidad::cierre::sacar_de_fila(fila, "tipo");
  contabilidad::cierre::sacar_de_fila(fila, "numero_cuenta");
  fila = mesas::quitar_canal_del_titulo(std::move(fila));
  fila.entradas.emplace_back("titulo", ValorSql::texto(std::move(titulo)));
  return fila;
}

// The answer's entries, the stored document and the shift row all derive from the same amounts.
// Every PROBAR and every falla leaves the lambda early with an error, which undoes the steps
// already done, including the change of state to 'cerrado'.
Res<TurnoCerrado> cerrar_turno_caja(const Ruta& ruta_bd, const PedidoCierre& pedido) {
  return nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<TurnoCerrado> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql id[] = {ValorSql::entero(pedido.id_turno)};
    const ValorSql cierre[] = {pedido.nota, py::entero_o_nulo(pedido.id_usuario), py::texto_o_nulo(pedido.rol),
                               ValorSql::entero(pedido.id_turno)};
    // The condition estado = 'abierto' makes this both the check and the claim: of two closings of
    // one shift, the second changes no row and is refused. It also comes first because SQLite then
    // lets no other connection write until the transaction ends, so the counts and sums below
    // cannot shift under the calculation.
    const auto hecho = PROBAR(py::ejecutar_escritura(
        *c,
        "UPDATE turnos_caja SET estado = 'cerrado', fecha_cierre = CURRENT_TIMESTAMP, nota = ?, id_usuario_cierra = "
        "?, rol_cierra = ? WHERE id = ? AND estado = 'abierto'",
        cierre));
    if (hecho.cambiadas == 0) return puro::falla(ErrorNegocio::Valor("Turno inexistente o ya cerrado"));

    // Unsettled items block the closing. With 2 lines and 1 refund the message joins both parts:
    // "2 ítem(s) que cocina avisó que no se entregan, sin reintegrar ni resolver y 1 reintegro(s)
    // sin decidir qué pasó con el insumo". With one kind alone, the " y " is left out.
    const auto pendientes = PROBAR(mesas::reintegro::contar_pendientes_de_reintegro(*c));
    if (pendientes.lineas > 0 || pendientes.reintegros > 0) {
      std::string partes;
      if (pendientes.lineas > 0)
        partes = parte_pendiente(pendientes.lineas, " ítem(s) que cocina avisó que no se entregan, sin reintegrar ni resolver");
      if (pendientes.reintegros > 0)
        partes += (partes.empty() ? "" : " y ") +
                  parte_pendiente(pendientes.reintegros, " reintegro(s) sin decidir qué pasó con el insumo");
      return puro::falla(ErrorNegocio::Valor("No se puede cerrar la caja: " + partes +
                                             ". Resolvelos en «Ítems no entregados», en el salón de la caja."));
    }

    const FilaPy turno = PROBAR(py::consultar_una_fila(*c, "SELECT * FROM turnos_caja WHERE id = ?", id)).value_or(FilaPy{});
    // Counts payments of the shift's paid sales that went to the shift's own account. A sale paid
    // partly into another account adds just the part that reached this one.
    const ValorSql cobros_p[] = {ValorSql::entero(pedido.id_turno), turno.celda("id_cuenta")};
    const NumeroExacto cobros = celda_a_numero(PROBAR(py::consultar_escalar(
        *c,
        "SELECT COALESCE(SUM(lp.monto), 0) AS t FROM (" + std::string(contabilidad::cierre::LINEAS_DE_PAGO) +
            ") lp JOIN ventas v ON v.id = lp.id_venta WHERE v.id_turno_caja = ? AND v.estado = 'pagada' AND "
            "lp.id_cuenta_destino = ?",
        cobros_p)));
    // One pass yields four totals. COALESCE turns a kind with no movements into 0, and movements
    // of any other tipo are left out of the sums.
    const FilaPy mov =
        PROBAR(py::consultar_una_fila(
                   *c,
                   "SELECT COALESCE(SUM(CASE WHEN tipo = 'ingreso' THEN monto END), 0) AS ingresos, "
                   "COALESCE(SUM(CASE WHEN tipo = 'retiro'  THEN monto END), 0) AS retiros, COALESCE(SUM(CASE WHEN "
                   "tipo = 'gasto'   THEN monto END), 0) AS gastos, COALESCE(SUM(CASE WHEN tipo = 'reintegro' THEN "
                   "monto END), 0) AS reintegros FROM movimientos_caja WHERE id_turno_caja = ?",
                   id))
            .value_or(FilaPy{});
    const NumeroExacto ingresos = celda_a_numero(mov.celda("ingresos"));
    const NumeroExacto retiros = celda_a_numero(mov.celda("retiros"));
    const NumeroExacto gastos = celda_a_numero(mov.celda("gastos"));
    const NumeroExacto reembolsos = celda_a_numero(mov.celda("reintegros"));
    // Tips are reported but do not enter the expected cash below. Unlike the payments, they are
    // summed whichever account the sale was paid into.
    const NumeroExacto propinas = celda_a_numero(PROBAR(py::consultar_escalar(
        *c, "SELECT COALESCE(SUM(propina), 0) FROM ventas WHERE id_turno_caja = ? AND estado = 'pagada'", id)));
    const NumeroExacto fondo = celda_a_numero(turno.celda("monto_apertura"));

    // Opening cash less refunds, plus payments and income, less withdrawals and expenses. For
    // example 10000 - 500 + 25000 + 1000 - 3000 - 2000 gives 30500. A total that is not an integer
    // is refused as an internal error.
    NumeroExacto esperado = PROBAR(py::restar_numeros(fondo, reembolsos));
    esperado = PROBAR(py::sumar_numeros(esperado, cobros));
    esperado = PROBAR(py::sumar_numeros(esperado, ingresos));
    esperado = PROBAR(py::restar_numeros(esperado, retiros));
    esperado = PROBAR(py::restar_numeros(esperado, gastos));
    if (!esperado.es_int()) return puro::falla(ErrorNegocio::Interno("TypeError: el monto del sistema no es un entero"));
    // The exact total may exceed what the column's 64-bit integer can hold. That is answered as a
    // business error with its explanation, before any amount is written.
    auto en_64 = nucleo::entrada::a_i64_representable(
        puro::desde_i128(*esperado.como_int()), "El monto de cierre según el sistema",
        "la suma de la apertura, las ventas y los movimientos de caja del turno da un número demasiado grande");
    if (!en_64) return puro::falla(ErrorNegocio::Valor(std::move(en_64).error()));
    const int64_t esperado_64 = *en_64;
    // Counted minus expected, so 30000 counted against 30500 expected gives -500, a "faltante". It
    // is taken in 128 bits because two 64-bit values can differ by more than 64 bits hold, such as
    // INT64_MAX minus -1.
    const i128 diferencia = static_cast<i128>(pedido.contado) - esperado_64;

    const ValorSql montos[] = {ValorSql::entero(esperado_64), ValorSql::entero(pedido.contado),
                               ValorSql::entero(pedido.id_turno)};
    PROBAR(py::ejecutar_escritura(
        *c, "UPDATE turnos_caja SET monto_cierre_sistema = ?, monto_cierre_real = ? WHERE id = ?", montos));
    // An exact count books no movement. Otherwise the signed difference is passed on, negative for
    // a shortage, and the range test has to precede the narrowing cast.
    if (diferencia != 0) {
      if (diferencia > INT64_MAX || diferencia < INT64_MIN) return puro::falla(ErrorNegocio::FueraDeRango());
      const int64_t* cuenta = turno.celda("id_cuenta").si_entero();
      PROBAR(nucleo::api::mover_cuenta(s, cuenta ? *cuenta : 0, static_cast<int64_t>(diferencia), "ajuste",
                                       pedido.id_turno, "Diferencia arqueo #" + std::to_string(pedido.id_turno)));
    }

    // Travels beside the answer's entries in TurnoCerrado and is not one of them.
    auto estadisticas = PROBAR(contabilidad::cierre::estadisticas_de_anulacion(*c, pedido.id_turno));

    using contabilidad::cierre::monto_entero;
    ArqueoCierre a;
    a.estado = diferencia < 0 ? "faltante" : diferencia == 0 ? "exacto" : "sobrante";
    a.fondo_inicial = PROBAR(contabilidad::cierre::monto_entero_de_celda(turno.celda("monto_apertura")));
    a.cobros_efectivo = PROBAR(monto_entero(cobros));
    a.propinas = PROBAR(monto_entero(propinas));
    a.ingresos = PROBAR(monto_entero(ingresos));
    a.retiros = PROBAR(monto_entero(retiros));
    a.gastos = PROBAR(monto_entero(gastos));
    a.reembolsos = PROBAR(monto_entero(reembolsos));
    a.efectivo_esperado = PROBAR(monto_entero(NumeroExacto::Int(esperado_64)));
    a.contado = PROBAR(monto_entero(NumeroExacto::Int(pedido.contado)));
    a.diferencia = PROBAR(monto_entero(NumeroExacto::Int(diferencia)));

    ValorRespuesta documento =
        PROBAR(contabilidad::cierre::construir_documento_cierre(*c, pedido.id_turno, a, pedido.nota_documento));
    // The JSON text has to be made here, while documento still holds its value: the same object is
    // moved into the answer's last entry further down.
    const ValorSql guardar[] = {ValorSql::entero(pedido.id_turno), ValorSql::entero(1),
                                ValorSql::texto(valor_a_json(documento))};
    PROBAR(py::ejecutar_escritura(
        *c, "INSERT INTO cierres_caja (id_turno_caja, version_formato, documento) VALUES (?, ?, ?)", guardar));

    using contabilidad::cierre::valor_entero_grande;
    TurnoCerrado r;
    r.esperado = esperado_64;
    r.estadisticas = std::move(estadisticas);
    // Some keys differ from the field names: cobros_efectivo goes out as "ventas", reembolsos as
    // "reintegros" and contado as "monto_real".
    auto& e = r.entradas;
    e.push_back({"id_turno", ValorRespuesta::entero(pedido.id_turno)});
    e.push_back({"monto_apertura", valor_entero_grande(a.fondo_inicial)});
    e.push_back({"ventas", valor_entero_grande(a.cobros_efectivo)});
    e.push_back({"propinas", valor_entero_grande(a.propinas)});
    e.push_back({"ingresos", valor_entero_grande(a.ingresos)});
    e.push_back({"retiros", valor_entero_grande(a.retiros)});
    e.push_back({"gastos", valor_entero_grande(a.gastos)});
    e.push_back({"reintegros", valor_entero_grande(a.reembolsos)});
    e.push_back({"monto_esperado", valor_entero_grande(a.efectivo_esperado)});
    e.push_back({"monto_real", valor_entero_grande(a.contado)});
    e.push_back({"diferencia", valor_entero_grande(a.diferencia)});
    e.push_back({"estado", ValorRespuesta::texto(a.estado)});
    e.push_back({"cierre", std::move(documento)});
    return r;
  });
}

Res<std::optional<FilaPy>> usuarios_del_turno(const Ruta& ruta_bd, int64_t id_turno) {
  return nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) {
    const ValorSql id[] = {ValorSql::entero(id_turno)};
    return py::consultar_una_fila(s.conexion, "SELECT id_usuario_cierra, id_usuario FROM turnos_caja WHERE id = ?", id);
  });
}

Res<CierreGuardado> leer_cierre_guardado(const Ruta& ruta_bd, int64_t id_turno) {
  return nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<CierreGuardado> {
    const ValorSql id[] = {ValorSql::entero(id_turno)};
    CierreGuardado r;
    r.documento = PROBAR(py::consultar_una_fila(s.conexion, "SELECT documento FROM cierres_caja WHERE id_turno_caja = ?", id));
    // Three outcomes for the caller: a document; no document but a turno, so the shift exists
    // without a stored closing; or neither, so there is no such shift.
    if (!r.documento) r.turno = PROBAR(py::consultar_una_fila(s.conexion, "SELECT estado FROM turnos_caja WHERE id = ?", id));
    return r;
  });
}

// Newest closing first, with the higher id winning a tie. Shifts without a known cashier or closer
// stay listed with null names, and a missing amount counts as 0 in the difference. SQLite reads a
// negative limit as no limit.
Res<std::vector<FilaPy>> cierres_recientes(const Ruta& ruta_bd, int64_t limite) {
  return nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) {
    const ValorSql p[] = {ValorSql::entero(limite)};
    return py::consultar_todas_las_filas(
        s.conexion,
        "SELECT t.id, t.fecha_apertura, t.fecha_cierre, c.nombre AS caja, ua.nombre AS cajero, uc.nombre AS cerro, "
        "t.nota, COALESCE(t.monto_cierre_real, 0) - COALESCE(t.monto_cierre_sistema, 0) AS diferencia, "
        "(cc.id_turno_caja IS NOT NULL) AS tiene_documento FROM turnos_caja t JOIN cuentas_financieras c ON c.id = "
        "t.id_cuenta LEFT JOIN usuarios ua ON ua.id = t.id_usuario LEFT JOIN usuarios uc ON uc.id = "
        "t.id_usuario_cierra LEFT JOIN cierres_caja cc ON cc.id_turno_caja = t.id WHERE t.estado = 'cerrado' ORDER BY "
        "t.fecha_cierre DESC, t.id DESC LIMIT ?",
        p);
  });
}

}  // namespace caja::db
