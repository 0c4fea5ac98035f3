// What the cash desk may call of the core domain. Most entries are the core
// operations themselves, offered unchanged; the rest adapt their arguments
// or results. Entries whose operations are not part of the core yet join
// this room when those operations do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/anomalias.h"
#include "nucleo/canales.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/error_negocio.h"
#include "nucleo/impresora_campos.h"
#include "nucleo/inventario/consumo.h"
#include "nucleo/inventario/costeo.h"
#include "nucleo/inventario/cuentas.h"
#include "nucleo/inventario/explosion.h"
#include "nucleo/inventario/lineas_venta.h"
#include "nucleo/inventario/ventas.h"
#include "nucleo/texto.h"
#include "puro/numeros.h"
#include "puro/resultado.h"

namespace nucleo {

// The number as a finite double: a Float unchanged, an Int as its nearest
// double. An Int too large for a double, a NaN or an infinity is Valor
// "{campo} se sale de lo que el sistema puede representar: {texto}".
puro::Resultado<double, ErrorNegocio> a_flotante_representable(const puro::numeros::NumeroPy& numero,
                                                               std::string_view campo, std::string_view texto);

namespace api {

// An amount field as exact hundredths, and as whole guaraníes.
using cantidades_plata::a_centesimos;
using cantidades_plata::a_guaranies;

// An account's balance moved by an amount in guaraníes, with its ledger
// row, inside the caller's transaction.
inline puro::Resultado<puro::Nada, ErrorNegocio> mover_cuenta(ConexionBd& sesion, int64_t id_cuenta,
                                                              const puro::numeros::NumeroSimple& monto,
                                                              std::string_view tipo,
                                                              std::optional<int64_t> id_referencia,
                                                              std::string_view nota) {
  return inventario::mover_saldo_cuenta(sesion, id_cuenta, monto, tipo, id_referencia, nota);
}

// Stock taken by ordered or sold lines, and given back by a cancelled or
// refunded order line, on the caller's session.
inline puro::Resultado<puro::Nada, ErrorNegocio> consumir_insumos_venta(
    ConexionBd& sesion, std::span<const inventario::LineaAConsumir> lineas, std::string_view nota, bool pedidas) {
  return inventario::descontar_insumos(sesion, lineas, nota, pedidas);
}
inline puro::Resultado<puro::Nada, ErrorNegocio> devolver_insumos(ConexionBd& sesion,
                                                                  const inventario::LineaPedido& linea,
                                                                  std::string_view nota,
                                                                  std::optional<int64_t> acumulado) {
  return inventario::devolver_insumos_de_linea(sesion, linea, nota, acumulado);
}

// A product or prepared item down to its raw ingredients, from the top.
inline puro::Resultado<puro::Nada, ErrorNegocio> explotar_receta(
    Conexion& conexion, std::optional<int64_t> id_producto, std::optional<int64_t> id_preparado,
    const puro::fraccion::FraccionPy& multiplicador, std::vector<inventario::NecesidadIngrediente>& acumulador,
    bool con_merma) {
  return inventario::explotar_receta(conexion, id_producto, id_preparado, multiplicador, acumulador, {}, con_merma);
}

// A product's material cost per unit sold (on the caller's session or on
// one of its own), and a line's cost from it.
using inventario::costo_de_linea;
using inventario::costo_receta_producto;

// A charged table recorded as a sale inside the charge's transaction, from
// lines built by nueva_linea_venta.
using inventario::nueva_linea_venta;
using inventario::registrar_venta;

// A name in its comparison form.
using texto::normalizar_texto;

// The channel of an account being opened, and a product's price in it, on
// the table service's own connection.
using canales::leer_canal;
using canales::precio_en_canal;

// Printer settings read and validated from a JSON body.
using impresora_campos::validar_impresora;

// The amount as "Gs. 1.234.567"; "Gs. inf" for an integer too large for a
// float, so a message that quotes money always gets its text.
std::string formatear_guaranies(const puro::numeros::NumeroPy& monto);

// One line of a charge as the discount signal sees it: the product, the
// quantity charged, the unit price charged and the order line.
struct LineaCobrada {
  int64_t id_producto = 0;
  double cantidad = 0.0;
  int64_t precio_cobrado = 0;
  std::optional<int64_t> id_detalle;
};

// After a charge has committed: one "descuento" observation per charged
// line, entity the user who charged, all in one session and one write
// transaction. A line's failure is dropped with what it wrote: the signal
// never reaches the charge.
void senales_descuento(const std::filesystem::path& ruta, int64_t id_usuario, std::span<const LineaCobrada> lineas);

// At a cash-shift close: the "caja" observation of the cash counted.
puro::Resultado<ValorRespuesta, ErrorNegocio> senal_caja(const std::filesystem::path& ruta, int64_t id_entidad,
                                                         const puro::numeros::NumeroPy& esperado,
                                                         const puro::numeros::NumeroPy& real);

// At a cash-shift close: the "anulacion" observations, empty context.
void senal_anulacion(const std::filesystem::path& ruta, std::span<const anomalias::EntradaAnulacion> entradas);

// For the summary job: the sale sample audit of the derived fields
// (cubo::muestra_de_ventas), only its failure kept; its findings are the
// notice it writes.
puro::Resultado<puro::Nada, ErrorNegocio> revisar_muestra_ventas(const std::filesystem::path& ruta);

}  // namespace api
}  // namespace nucleo
