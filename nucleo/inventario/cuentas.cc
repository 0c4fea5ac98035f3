#include "nucleo/inventario/cuentas.h"

#include <string>

#include "nucleo/cantidades_plata.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/filas.h"

namespace nucleo::inventario {

namespace {

// The statement from the connection's cache, bound: the sale recording
// moves an account once per payment.
puro::Resultado<SentenciaCacheada, ErrorSqlite> preparada(Conexion& c, std::string_view sql,
                                                          std::initializer_list<ValorSql> parametros) {
  SentenciaCacheada s = PROBAR(c.preparar_cacheada(sql));
  PROBAR(vincular_parametros(s.get(), std::span<const ValorSql>(parametros.begin(), parametros.size())));
  return s;
}

puro::Resultado<puro::Nada, ErrorNegocio> escribir(Conexion& c, std::string_view sql,
                                                   std::initializer_list<ValorSql> parametros) {
  auto s = preparada(c, sql, parametros);
  if (!s) return puro::falla(error_desde_sqlite(std::move(s).error()));
  if (auto r = dar_un_paso(c, s->get()); !r) return puro::falla(error_desde_sqlite(std::move(r).error()));
  return puro::Nada{};
}

}  // namespace

puro::Resultado<puro::Nada, ErrorNegocio> mover_saldo_cuenta(ConexionBd& sesion, int64_t id_cuenta,
                                                            const puro::numeros::NumeroSimple& monto,
                                                            std::string_view tipo, std::optional<int64_t> id_referencia,
                                                            std::string_view nota) {
  std::optional<int64_t> saldo;
  bool existe = false;
  {
    auto s = preparada(sesion.conexion, "SELECT saldo_actual FROM cuentas_financieras WHERE id = ?",
                       {ValorSql::entero(id_cuenta)});
    if (!s) return puro::falla(error_desde_sqlite(std::move(s).error()));
    auto filas = recorrer_filas(s->get(), {"saldo_actual"}, FormaFila::Nucleo, 1);
    if (!filas) return puro::falla(error_desde_sqlite(std::move(filas).error()));
    existe = !filas->empty();
    // The column's CHECK keeps the balance an integer.
    if (existe)
      if (const int64_t* n = filas->front().celda("saldo_actual").si_entero()) saldo = *n;
  }
  if (!existe) return puro::falla(ErrorNegocio::Valor("Cuenta " + std::to_string(id_cuenta) + " no existe"));
  const int64_t centesimos = PROBAR(cantidades_plata::a_centesimos(monto, "El monto del movimiento de la cuenta"));
  // The sum only guards the write, which adds in SQL on the stored value.
  const puro::Entero nuevo = puro::Entero(saldo.value_or(0)) + puro::Entero(centesimos);
  if (auto r = entrada::a_i64_representable(nuevo, "El saldo de la cuenta",
                                            "la acumulación de movimientos de la cuenta da un número demasiado grande");
      !r)
    return puro::falla(ErrorNegocio::Valor(std::move(r).error()));
  Conexion* c = PROBAR(iniciar_escritura(sesion));
  PROBAR(escribir(*c, "UPDATE cuentas_financieras SET saldo_actual = saldo_actual + ? WHERE id = ?",
                  {ValorSql::entero(centesimos), ValorSql::entero(id_cuenta)}));
  const ValorSql texto_tipo = ValorSql::texto(std::string(tipo));
  PROBAR(escribir(*c,
                  "INSERT INTO movimientos_cuenta (id_cuenta, tipo, monto, fecha_liquidacion, liquidado, "
                  "id_referencia, tipo_referencia, nota) VALUES (?, ?, ?, NULL, 1, ?, ?, ?)",
                  {ValorSql::entero(id_cuenta), texto_tipo, ValorSql::entero(centesimos),
                   id_referencia ? ValorSql::entero(*id_referencia) : ValorSql::nulo(), texto_tipo,
                   nota.empty() ? ValorSql::nulo() : ValorSql::texto(std::string(nota))}));
  return puro::Nada{};
}

}  // namespace nucleo::inventario
