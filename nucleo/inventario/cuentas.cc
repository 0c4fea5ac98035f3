/*
 * Moves one account balance in two stages: checks that only read, then writes. The first stage
 * looks the account up, turns the amount into hundredths and tests the resulting balance against
 * 64 bits. Only then does the session enter its write transaction, where the balance update and
 * its ledger row go in together. Ending that transaction is left to the caller.
 */
#include "nucleo/inventario/cuentas.h"

#include <string>

#include "nucleo/cantidades_plata.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/filas.h"

namespace nucleo::inventario {

puro::Resultado<puro::Nada, ErrorNegocio> mover_saldo_cuenta(ConexionBd& sesion, int64_t id_cuenta,
                                                            const puro::numeros::NumeroSimple& monto,
                                                            std::string_view tipo, std::optional<int64_t> id_referencia,
                                                            std::string_view nota) {
  std::optional<int64_t> saldo;
  bool existe = false;
  {
    // Cached: the sale recording moves an account once per payment.
    auto filas = PROBAR(leer_cacheada(sesion.conexion, "SELECT saldo_actual FROM cuentas_financieras WHERE id = ?",
                                      {ValorSql::entero(id_cuenta)}, 1));
    existe = !filas.empty();
    // The column's CHECK keeps the balance an integer.
    if (existe)
      if (const int64_t* n = filas.front().celda("saldo_actual").si_entero()) saldo = *n;
  }
  if (!existe) return puro::falla(ErrorNegocio::Valor("Cuenta " + std::to_string(id_cuenta) + " no existe"));
  // 10.5 becomes 1050 here. The account is looked up first, so an unknown account is the error
  // reported even when the amount is bad too.
  const int64_t centesimos = PROBAR(cantidades_plata::a_centesimos(monto, "El monto del movimiento de la cuenta"));
  // The sum only guards the write, which adds in SQL on the stored value.
  const puro::Entero nuevo = puro::Entero(saldo.value_or(0)) + puro::Entero(centesimos);
  if (auto r = entrada::a_i64_representable(nuevo, "El saldo de la cuenta",
                                            "la acumulación de movimientos de la cuenta da un número demasiado grande");
      !r)
    return puro::falla(ErrorNegocio::Valor(std::move(r).error()));
  // Every refusal of the checks above returns before this point, so it leaves the session as it
  // was.
  Conexion* c = PROBAR(iniciar_escritura(sesion));
  PROBAR(ejecutar_cacheada(*c, "UPDATE cuentas_financieras SET saldo_actual = saldo_actual + ? WHERE id = ?",
                           {ValorSql::entero(centesimos), ValorSql::entero(id_cuenta)}));
  const ValorSql texto_tipo = ValorSql::texto(std::string(tipo));
  // The balance has already changed when this row is inserted. If a constraint rejects the row,
  // the caller must roll back, or the balance would move without a ledger entry.
  PROBAR(ejecutar_cacheada(*c,
                           "INSERT INTO movimientos_cuenta (id_cuenta, tipo, monto, fecha_liquidacion, liquidado, "
                           "id_referencia, tipo_referencia, nota) VALUES (?, ?, ?, NULL, 1, ?, ?, ?)",
                           {ValorSql::entero(id_cuenta), texto_tipo, ValorSql::entero(centesimos),
                            id_referencia ? ValorSql::entero(*id_referencia) : ValorSql::nulo(), texto_tipo,
                            nota.empty() ? ValorSql::nulo() : ValorSql::texto(std::string(nota))}));
  return puro::Nada{};
}

}  // namespace nucleo::inventario
