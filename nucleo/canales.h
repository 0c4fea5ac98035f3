// Sales channels and a product's price in each: the fixed channel 1 «Salón»
// (the tables and the QR menu, always active and first) and the channels the
// owner adds, which are renamed, deactivated and ordered but never deleted.
// The price of a product in a channel is its channel price when one is set,
// else its precio_venta.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::canales {

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// Which channels a listing shows; each is a fixed SQL filter.
enum class FiltroCanales {
  Todos,
  Activos,  // WHERE activo = 1
};

// {id, nombre, activo, orden, fijo} rows, «Salón» first, then by orden and id.
Res<ValorRespuesta> listar_canales(const std::filesystem::path& ruta, FiltroCanales filtro);
// {"canales": every channel, "sugerencias": the suggested names that no
// channel uses, compared case-folded}.
Res<ValorRespuesta> listar_canales_admin(const std::filesystem::path& ruta);

// The name with its white space collapsed: "El nombre del canal tiene que
// ser texto (recibido {repr})", "El canal necesita un nombre", "El nombre
// del canal es muy largo (hasta 40 letras)".
Res<std::string> validar_nombre_canal(const puro::ValorPy& valor);

// The new channel's row, active and last. "Ya hay un canal llamado
// «{nombre}». Poné otro nombre."
Res<ValorRespuesta> crear_canal(const std::filesystem::path& ruta, const std::string& nombre);
// The changed row; None leaves a field as it is.
Res<ValorRespuesta> editar_canal(const std::filesystem::path& ruta, const puro::ValorPy& id_canal,
                                 const puro::ValorPy& nombre, const puro::ValorPy& activo);
// The whole listing after giving the listed channels orden 1, 2, ...
Res<ValorRespuesta> ordenar_canales(const std::filesystem::path& ruta, const puro::ValorPy& ids);

// {"id_producto", "precio_normal", "canales": [{"id_canal", "canal",
// "activo", "precio"}]}, one entry per channel but «Salón».
Res<ValorRespuesta> precios_de_producto(const std::filesystem::path& ruta, int64_t id_producto);
// Sets (an integer 0 to 2^53 - 1) or removes (None) the product's price in
// a channel; answers precios_de_producto afresh.
Res<ValorRespuesta> fijar_precio_canal(const std::filesystem::path& ruta, const puro::ValorPy& id_producto,
                                       const puro::ValorPy& id_canal, const puro::ValorPy& precio);

// A channel as the table service needs it when it opens an account.
struct CanalLeido {
  int64_t id;
  std::string nombre;
  int64_t activo;
};
// On the caller's connection and transaction: "El canal {id} no existe",
// "El canal «{nombre}» está desactivado", and the id messages of a_entero
// under "El canal".
Res<CanalLeido> leer_canal(const Conexion& conexion, const puro::ValorPy& id_canal);
// The price an order line takes: precio_normal for channel 1 (nothing is
// read) and for a product without a price there.
Res<int64_t> precio_en_canal(const Conexion& conexion, int64_t id_producto, int64_t id_canal, int64_t precio_normal);

}  // namespace nucleo::canales
