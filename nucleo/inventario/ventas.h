// Recording a charged table as a sale: the sale row, its payments, its
// lines with their material cost and fiscal fields, optionally the stock,
// and each receiving account moved by its net. Everything runs on the
// caller's connection inside its write transaction and never commits: the
// caller's close keeps it all or none of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/inventario/pagos_venta.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace nucleo::inventario {

struct LineaVentaNueva {
  int64_t id_producto = 0;
  int64_t cantidad_base = 0;
  std::string vendido_por;
  int64_t precio_cobrado = 0;
  std::optional<int64_t> precio_lista;  // precio_cobrado is stored when absent
  std::optional<std::string> texto_original;
  std::optional<int64_t> id_detalle_pedido;
  double cantidad = 0.0;  // in the selling unit, as people read it
};

// The line with its quantity in the selling unit; the unit's refusal.
puro::Resultado<LineaVentaNueva, ErrorNegocio> nueva_linea_venta(int64_t id_producto, int64_t cantidad_base,
                                                                 std::string_view vendido_por, int64_t precio_cobrado,
                                                                 std::optional<int64_t> precio_lista,
                                                                 std::optional<std::string> texto_original,
                                                                 std::optional<int64_t> id_detalle_pedido);

struct DatosFiscalesLinea {
  std::string codigo_interno;
  std::string descripcion_legal;
  int64_t gravado = 1;
  int64_t iva_porcentaje = 10;
  int64_t unidad_medida_set = 77;
};

// The product's fiscal fields at the moment of the sale. Valor "Producto {id}
// no existe"; Interno "int() de {cell}" for a gravado or iva that is not an
// integer.
puro::Resultado<DatosFiscalesLinea, ErrorNegocio> datos_fiscales_de_linea(Conexion& conexion, int64_t id_producto,
                                                                         std::string_view vendido_por);

// Python's sum() of the floats, rounded to two decimals.
double sumar_y_redondear(const std::vector<double>& valores);

struct PedidoVenta {
  std::vector<LineaVentaNueva> lineas;
  DestinoCobro destino;
  std::optional<std::string> mesa;
  std::optional<int64_t> id_usuario;
  std::optional<int64_t> id_turno_caja;
  bool descontar_stock = false;
  std::optional<int64_t> id_sesion;
  std::optional<int64_t> id_cliente;
  std::optional<int64_t> id_usuario_cobra;
  std::optional<std::string> rol_cobra;
  std::variant<int64_t, std::string> propina = int64_t{0};  // a text is a received value that is not an integer
};

struct VentaRegistrada {
  std::optional<int64_t> id_usuario;
  std::vector<LineaVentaNueva> lineas;
  ValorRespuesta resumen;  // pagos, id_venta, total_bruto, propina, comision, monto_neto,
                           // neto_consumo, costo_materiales, margen_bruto, margen_pct, fecha_liquidacion
  int64_t id_venta = 0;
};

// Every check (lines, tip, payments, accounts) runs before the first write;
// after a failure the caller must roll back.
puro::Resultado<VentaRegistrada, ErrorNegocio> registrar_venta(ConexionBd& sesion, PedidoVenta pedido);

}  // namespace nucleo::inventario
