/*
 * Adapts core operations for the cash desk and turns exact numbers into finite doubles. The cash
 * and sale-sample entries hand the core's failure back to the caller, while the discount and
 * cancellation signals return nothing. The discount signal runs in a session it opens itself.
 */
#include "nucleo/api.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "nucleo/cubo/auditoria.h"
#include "nucleo/inventario/guaranies.h"
#include "nucleo/registros.h"

namespace nucleo {

puro::Resultado<double, ErrorNegocio> a_flotante_representable(const puro::numeros::NumeroPy& numero,
                                                               std::string_view campo, std::string_view texto) {
  std::optional<double> x;
  // An Int goes through a conversion that may yield nothing, so x stays optional until both kinds
  // meet the same check below.
  if (const double* f = std::get_if<double>(&numero)) {
    x = *f;
  } else {
    x = puro::numeros::entero_a_float(std::get<puro::Entero>(numero));
  }
  if (!x || !std::isfinite(*x)) {
    return puro::falla(ErrorNegocio::Valor(std::string(campo) + " se sale de lo que el sistema puede representar: " +
                                           std::string(texto)));
  }
  return *x;
}

namespace api {

std::string formatear_guaranies(const puro::numeros::NumeroPy& monto) {
  auto texto = inventario::formato_guaranies(monto);
  // Only a missing text gets this fallback; a Float infinity or NaN already has a text of its own.
  return texto ? std::move(*texto) : std::string("Gs. inf");
}

void senales_descuento(const std::filesystem::path& ruta, int64_t id_usuario, std::span<const LineaCobrada> lineas) {
  if (lineas.empty()) return;
  // One transaction for the whole charge, each line in a savepoint of its
  // own: a line's failure undoes only what it wrote, as when every line
  // committed by itself, and the charge pays one commit, not one per line.
  (void)en_sesion(ruta, [&](ConexionBd& s) -> puro::Resultado<puro::Nada, ErrorNegocio> {
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    for (const auto& l : lineas) {
      // A failure of the savepoint statement itself leaves the lambda, so later lines go
      // unobserved; a failed observation does not stop the loop.
      PROBAR(c.ejecutar_lote("SAVEPOINT senal_descuento"));
      if (!anomalias::observar_descuento(s, id_usuario, l.id_producto, l.cantidad, l.precio_cobrado, l.id_detalle))
        PROBAR(c.ejecutar_lote("ROLLBACK TO senal_descuento"));
      // Needed after a rollback too: ROLLBACK TO undoes the writes but leaves the savepoint open,
      // and without the release the next line's savepoint would nest inside it.
      PROBAR(c.ejecutar_lote("RELEASE senal_descuento"));
    }
    return puro::Nada{};
  });
}

puro::Resultado<ValorRespuesta, ErrorNegocio> senal_caja(const std::filesystem::path& ruta, int64_t id_entidad,
                                                         const puro::numeros::NumeroPy& esperado,
                                                         const puro::numeros::NumeroPy& real) {
  return anomalias::observar_caja(ruta, id_entidad, esperado, real);
}

void senal_anulacion(const std::filesystem::path& ruta, std::span<const anomalias::EntradaAnulacion> entradas) {
  anomalias::observar_anulaciones(ruta, entradas, "");
}

puro::Resultado<puro::Nada, ErrorNegocio> revisar_muestra_ventas(const std::filesystem::path& ruta) {
  auto r = cubo::muestra_de_ventas(ruta);
  if (!r) return puro::falla(std::move(r).error());
  return puro::Nada{};
}

}  // namespace api

}  // namespace nucleo
