// A product's photo and thumbnail, kept as WebP files inside the business
// database so that a backup carries them. Images are never decoded: the
// browser makes the WebP files, and the server reads only the header's
// size fields. A thumbnail belongs to one version of the photo (the first
// 8 bytes of its SHA-256 in hex) and counts only while that photo is the
// current one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"

namespace nucleo::fotos {

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

inline constexpr int64_t TOPE_BYTES_FOTO = 3145728;
inline constexpr int64_t TOPE_BYTES_MINIATURA = 524288;
inline constexpr std::string_view CONFLICTO_MINIATURA =
    "La foto del plato cambió mientras se hacía la miniatura: no se guardó (la próxima vez se hace de la foto nueva)";

// (ancho, alto) from the VP8X, VP8L or VP8 header, reading at most the
// first 30 bytes; Valor with the header's refusal.
Res<std::pair<int64_t, int64_t>> medir_webp(std::string_view datos);
// The first 8 bytes of the SHA-256 of the bytes, as 16 lower-case hex digits.
std::string version_de_imagen(std::string_view datos);
Res<bool> existe_producto(const Conexion& conexion, int64_t id);

// {"id_producto", "ancho", "alto", "bytes", "version"}, or none without the
// product. The file is checked before the product is looked up.
Res<std::optional<ValorRespuesta>> subir_foto_producto(const std::filesystem::path& ruta, const puro::Entero& id,
                                                       std::string_view datos);
// Replaces the photo, dropping a thumbnail of any other version.
Res<std::optional<ValorRespuesta>> guardar_foto_producto(const std::filesystem::path& ruta, int64_t id,
                                                         const std::string& version, std::string_view datos,
                                                         int64_t ancho, int64_t alto);

struct SubidaMiniatura {
  enum class Estado { Guardada, SinProducto, FotoCambiada } estado;
  ValorRespuesta respuesta;  // the stored thumbnail's dict when Guardada
};
// The thumbnail is stored only beside the photo of exactly `version_foto`,
// compared by the INSERT itself under the write lock.
Res<SubidaMiniatura> subir_miniatura_producto(const std::filesystem::path& ruta, const puro::Entero& id,
                                              std::string_view datos, const std::optional<std::string>& version_foto);
Res<SubidaMiniatura> guardar_miniatura_producto(const std::filesystem::path& ruta, int64_t id, std::string_view datos,
                                                int64_t ancho, int64_t alto, const std::string& version,
                                                const std::string& version_foto);

struct ImagenGuardada {
  std::string webp;
  std::string version;
};
// The photo, or the thumbnail when it belongs to the current photo.
Res<std::optional<ImagenGuardada>> leer_foto_producto(const std::filesystem::path& ruta, const puro::Entero& id,
                                                      bool miniatura);

// {"quitada": whether there was a photo}, or none without the product.
Res<std::optional<ValorRespuesta>> quitar_foto_producto(const std::filesystem::path& ruta, int64_t id);

}  // namespace nucleo::fotos
