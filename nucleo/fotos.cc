/*
 * Stores, reads and removes one WebP photo and one thumbnail per product in SQLite. An upload is
 * checked for size, measured from its header by medir_webp and hashed into a version before a
 * guardar function writes it inside memoria_fotos::escribir, noting the change in the Escritura it
 * receives. Each thumbnail row carries the version of the photo it was made from. Storing and
 * reading a thumbnail both compare that with the current photo's version, so one made from a
 * replaced photo is neither accepted nor returned.
 */
#include "nucleo/fotos.h"

#include <openssl/evp.h>

#include <cstring>

#include "nucleo/a_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/memoria_fotos.h"
#include "nucleo/py/filas.h"
#include "nucleo/registros.h"

namespace nucleo::fotos {
namespace {

using puro::falla;

// The cast matters where char is signed: 0xFF would otherwise widen to 0xFFFFFFFF and spoil the
// shifts and ORs built on it. The index is not checked, so callers test the length first.
uint32_t byte(std::string_view d, std::size_t i) { return static_cast<unsigned char>(d[i]); }
// Low byte first: 00 05 reads as 0x0500, which is 1280.
uint32_t le16(std::string_view d, std::size_t i) { return byte(d, i) | byte(d, i + 1) << 8; }
uint32_t le24(std::string_view d, std::size_t i) { return le16(d, i) | byte(d, i + 2) << 16; }

// An id too large for int64 becomes an error instead of being cut down to some other product's id.
Res<int64_t> id_de(const puro::Entero& n) {
  auto i = puro::a_i64(n);
  if (!i) return falla(ErrorNegocio::FueraDeRango());
  return *i;
}

// Copies the bytes, so the cell does not depend on the buffer behind `datos`.
ValorSql blob_de(std::string_view datos) {
  return ValorSql::blob(Bytes(reinterpret_cast<const std::uint8_t*>(datos.data()),
                              reinterpret_cast<const std::uint8_t*>(datos.data()) + datos.size()));
}

ValorRespuesta entero(int64_t n) { return ValorRespuesta::entero(n); }

}  // namespace

// Reads only the header of the first chunk and decodes no pixels, so the side limits can be
// applied cheaply. Bytes after that header are not examined.
Res<std::pair<int64_t, int64_t>> medir_webp(std::string_view d) {
  // Twenty bytes cover the 12-byte RIFF/WEBP header plus the chunk's name and length, which makes
  // the reads up to d[15] valid; the chunk's data starts at 20. Each case below tests for the
  // further bytes it needs.
  if (d.size() < 20 || d.substr(0, 4) != "RIFF" || d.substr(8, 4) != "WEBP")
    return falla(valor("El archivo no es un WebP válido (falta la cabecera RIFF/WEBP)"));
  if (d.substr(12, 3) != "VP8") return falla(valor("Formato WebP no reconocido (sólo VP8/VP8L/VP8X)"));
  int64_t ancho = 0, alto = 0;
  switch (d[15]) {
    case 'X':
      if (d.size() < 30) return falla(valor("Cabecera VP8X inválida o truncada"));
      // VP8X stores each side minus one in 24 bits: FF 04 00 is 1279, hence a width of 1280.
      ancho = int64_t{le24(d, 24)} + 1;
      alto = int64_t{le24(d, 27)} + 1;
      break;
    case 'L':
      if (d.size() < 25 || byte(d, 20) != 0x2F) return falla(valor("Cabecera VP8L inválida o truncada"));
      // VP8L packs two 14-bit fields, each a side minus one, low bits first after the 0x2F
      // signature. Byte 22 is shared: its low six bits end the width and its top two begin the
      // height. FF C4 B3 00 gives 255 + 256 * 4 + 1 = 1280 wide and 3 + 4 * 179 + 1 = 720 high.
      ancho = (byte(d, 21) + 256 * (byte(d, 22) & 0x3F)) + 1;
      alto = ((byte(d, 22) >> 6) + 4 * byte(d, 23) + 1024 * (byte(d, 24) & 0x0F)) + 1;
      break;
    case ' ':
      // The lossy form has a three-byte frame tag at 20, then the start code 9D 01 2A, which only
      // key frames carry.
      if (d.size() < 30 || byte(d, 23) != 0x9D || byte(d, 24) != 0x01 || byte(d, 25) != 0x2A)
        return falla(valor("Cabecera VP8 inválida o truncada"));
      // The top two bits of each field are a scaling hint, not size: bytes 00 45 read as 0x4500
      // and mask to 0x0500, or 1280. Nothing is added, as this form stores the side itself.
      ancho = le16(d, 26) & 0x3FFF;
      alto = le16(d, 28) & 0x3FFF;
      break;
    default:
      return falla(valor("Formato WebP no reconocido (sólo VP8/VP8L/VP8X)"));
  }
  // Only the lossy form can reach this with a zero, because the other two add one.
  if (ancho == 0 || alto == 0) return falla(valor("Dimensiones de imagen inválidas"));
  return std::pair{ancho, alto};
}

// The version depends on the bytes alone, so uploading an identical file again yields the same
// version, which the thumbnail rules rely on.
std::string version_de_imagen(std::string_view datos) {
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  EVP_Digest(datos.data(), datos.size(), resumen, &largo, EVP_sha256(), nullptr);
  static constexpr char hex[] = "0123456789abcdef";
  std::string r;
  r.reserve(16);
  // Eight of the digest's 32 bytes give 16 digits, high half first: 0xA7 becomes "a7".
  for (int i = 0; i < 8; ++i) {
    r += hex[resumen[i] >> 4];
    r += hex[resumen[i] & 0xF];
  }
  return r;
}

// A failed query is passed on as an error and so is not mistaken for a missing product.
Res<bool> existe_producto(const Conexion& conexion, int64_t id) {
  auto fila = PROBAR(leer_una_fila(conexion, "SELECT 1 FROM productos WHERE id = ?", {ValorSql::entero(id)}));
  return fila.has_value();
}

// An empty optional means the product does not exist. The id is converted last, so a bad image is
// reported before an id out of range.
Res<std::optional<ValorRespuesta>> subir_foto_producto(const std::filesystem::path& ruta, const puro::Entero& id,
                                                       std::string_view datos) {
  if (datos.empty()) return falla(valor("Falta la imagen"));
  if (static_cast<int64_t>(datos.size()) > TOPE_BYTES_FOTO) return falla(valor("La imagen pesa más de 3072 KB"));
  const auto [ancho, alto] = PROBAR(medir_webp(datos));
  // The limit applies to the longer side: 1280 x 1280 passes, 1281 x 10 does not.
  if (std::max(ancho, alto) > 1280) return falla(valor("La imagen mide más de 1280px de lado"));
  const std::string version = version_de_imagen(datos);
  const int64_t id64 = PROBAR(id_de(id));
  return guardar_foto_producto(ruta, id64, version, datos, ancho, alto);
}

// Nothing is measured or hashed again here: version, ancho and alto must belong to `datos`, since
// they are stored and answered as given.
Res<std::optional<ValorRespuesta>> guardar_foto_producto(const std::filesystem::path& ruta, int64_t id,
                                                         const std::string& version, std::string_view datos,
                                                         int64_t ancho, int64_t alto) {
  using memoria_fotos::Escritura;
  return memoria_fotos::escribir(ruta, [&](ConexionBd& s, Escritura& e) -> Res<std::optional<ValorRespuesta>> {
    // Asked before iniciar_escritura, so an unknown product ends the call without starting a
    // write.
    if (!PROBAR(existe_producto(s.conexion, id))) return std::optional<ValorRespuesta>();
    Conexion* w = PROBAR(iniciar_escritura(s));
    // A thumbnail of the same picture survives uploading it again.
    auto borrada = ejecutar_sentencia(*w, "DELETE FROM miniaturas_producto WHERE id_producto = ? AND version_foto <> ?",
                                      {ValorSql::entero(id), ValorSql::texto(version)});
    if (!borrada) return falla(ErrorNegocio::Interno(borrada.error().texto));
    const int64_t bytes = static_cast<int64_t>(datos.size());
    // On conflict every column but the key is taken from the new row, so picture, measures and
    // version cannot come from two different uploads.
    auto hecho = ejecutar_sentencia(
        *w,
        "INSERT INTO fotos_producto (id_producto, webp, ancho, alto, bytes, version, actualizado_en) VALUES (?, ?, ?, "
        "?, ?, ?, CURRENT_TIMESTAMP) ON CONFLICT(id_producto) DO UPDATE SET webp = excluded.webp, ancho = "
        "excluded.ancho, alto = excluded.alto, bytes = excluded.bytes, version = excluded.version, actualizado_en = "
        "excluded.actualizado_en",
        {ValorSql::entero(id), blob_de(datos), ValorSql::entero(ancho), ValorSql::entero(alto), ValorSql::entero(bytes),
         ValorSql::texto(version)});
    if (!hecho) return falla(ErrorNegocio::Interno(hecho.error().texto));
    // Noted only after both statements succeeded, so an upload that failed in either leaves no new
    // photo in `e`.
    e.foto_nueva(id, version, ancho, alto);
    return std::optional<ValorRespuesta>(ValorRespuesta::dict({{"id_producto", entero(id)},
                                                               {"ancho", entero(ancho)},
                                                               {"alto", entero(alto)},
                                                               {"bytes", entero(bytes)},
                                                               {"version", ValorRespuesta::texto(version)}}));
  });
}

Res<SubidaMiniatura> subir_miniatura_producto(const std::filesystem::path& ruta, const puro::Entero& id,
                                              std::string_view datos, const std::optional<std::string>& version_foto) {
  // Absent and empty are refused alike, and the dereference at the end of this function depends on
  // it.
  if (!version_foto || version_foto->empty())
    return falla(valor("Falta la versión de la foto de la que sale la miniatura"));
  if (datos.empty()) return falla(valor("Falta la miniatura"));
  if (static_cast<int64_t>(datos.size()) > TOPE_BYTES_MINIATURA)
    return falla(valor("La miniatura pesa más de 512 KB"));
  const auto [ancho, alto] = PROBAR(medir_webp(datos));
  if (std::max(ancho, alto) > 288) return falla(valor("La miniatura mide más de 288px de lado"));
  const std::string version = version_de_imagen(datos);
  const int64_t id64 = PROBAR(id_de(id));
  return guardar_miniatura_producto(ruta, id64, datos, ancho, alto, version, *version_foto);
}

Res<SubidaMiniatura> guardar_miniatura_producto(const std::filesystem::path& ruta, int64_t id, std::string_view datos,
                                                int64_t ancho, int64_t alto, const std::string& version,
                                                const std::string& version_foto) {
  using Estado = SubidaMiniatura::Estado;
  auto r = memoria_fotos::escribir(ruta, [&](ConexionBd& s, memoria_fotos::Escritura& e) -> Res<SubidaMiniatura> {
    // A missing product is a successful result with its own state, unlike the version conflict
    // below, which leaves the lambda as an error.
    if (!PROBAR(existe_producto(s.conexion, id))) return SubidaMiniatura{Estado::SinProducto, {}};
    Conexion* w = PROBAR(iniciar_escritura(s));
    const int64_t bytes = static_cast<int64_t>(datos.size());
    // The statement itself ties the thumbnail to the photo's version, under
    // the write lock: a photo replaced meanwhile never gets it.
    auto hecho = ejecutar_sentencia(
        *w,
        "INSERT INTO miniaturas_producto (id_producto, webp, ancho, alto, bytes, version, version_foto, "
        "actualizado_en) SELECT id_producto, ?, ?, ?, ?, ?, version, CURRENT_TIMESTAMP FROM fotos_producto WHERE "
        "id_producto = ? AND version = ? ON CONFLICT(id_producto) DO UPDATE SET webp = excluded.webp, ancho = "
        "excluded.ancho, alto = excluded.alto, bytes = excluded.bytes, version = excluded.version, version_foto = "
        "excluded.version_foto, actualizado_en = excluded.actualizado_en",
        {blob_de(datos), ValorSql::entero(ancho), ValorSql::entero(alto), ValorSql::entero(bytes),
         ValorSql::texto(version), ValorSql::entero(id), ValorSql::texto(version_foto)});
    if (!hecho) return falla(ErrorNegocio::Interno(hecho.error().texto));
    // No row changed means the SELECT found no photo with this id and version: it was replaced,
    // removed or never there. Returning an error skips the note in `e`.
    if (hecho->cambiadas == 0) return falla(valor(std::string(CONFLICTO_MINIATURA)));
    e.miniatura(id, version);
    return SubidaMiniatura{Estado::Guardada, ValorRespuesta::dict({{"id_producto", entero(id)},
                                                                   {"ancho", entero(ancho)},
                                                                   {"alto", entero(alto)},
                                                                   {"bytes", entero(bytes)},
                                                                   {"version", ValorRespuesta::texto(version)},
                                                                   {"version_foto", ValorRespuesta::texto(version_foto)}})};
  });
  // Turns the lambda's conflict back into a state. It is recognised by comparing the whole error,
  // so both places must use the same constant; other errors pass through unchanged.
  if (!r && r.error() == ErrorNegocio::Valor(std::string(CONFLICTO_MINIATURA)))
    return SubidaMiniatura{Estado::FotoCambiada, {}};
  return r;
}

Res<std::optional<ImagenGuardada>> leer_foto_producto(const std::filesystem::path& ruta, const puro::Entero& id,
                                                      bool miniatura) {
  const int64_t id64 = PROBAR(id_de(id));
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<std::optional<ImagenGuardada>> {
    // The join drops a thumbnail whose version_foto is not the current photo's version, so it
    // looks the same to the caller as no thumbnail at all.
    auto fila = PROBAR(leer_una_fila(
        s.conexion,
        miniatura ? "SELECT m.webp, m.version FROM miniaturas_producto m JOIN fotos_producto fp ON fp.id_producto = "
                    "m.id_producto AND fp.version = m.version_foto WHERE m.id_producto = ?"
                  : "SELECT webp, version FROM fotos_producto WHERE id_producto = ?",
        {ValorSql::entero(id64)}));
    if (!fila) return std::optional<ImagenGuardada>();
    const ValorSql& webp = fila->celda("webp");
    const ValorSql& version = fila->celda("version");
    // SQLite types belong to values, not columns, so the cells are checked before they are
    // dereferenced. A column missing from the row would arrive as Null and be caught here too.
    if (!webp.si_blob() || !version.si_texto())
      return falla(ErrorNegocio::Interno("foto rara: " + py::valor_sql_a_texto(webp) + ", " +
                                         py::valor_sql_a_texto(version)));
    const Bytes& b = *webp.si_blob();
    return std::optional<ImagenGuardada>(
        ImagenGuardada{std::string(reinterpret_cast<const char*>(b.data()), b.size()), *version.si_texto()});
  });
}

// An empty optional means no such product; a product without a photo answers quitada false
// instead. Once the photo row is gone, leer_foto_producto finds no thumbnail either, as its query
// joins fotos_producto.
Res<std::optional<ValorRespuesta>> quitar_foto_producto(const std::filesystem::path& ruta, int64_t id) {
  using memoria_fotos::Escritura;
  return memoria_fotos::escribir(ruta, [&](ConexionBd& s, Escritura& e) -> Res<std::optional<ValorRespuesta>> {
    if (!PROBAR(existe_producto(s.conexion, id))) return std::optional<ValorRespuesta>();
    Conexion* w = PROBAR(iniciar_escritura(s));
    auto hecho = ejecutar_sentencia(*w, "DELETE FROM fotos_producto WHERE id_producto = ?", {ValorSql::entero(id)});
    if (!hecho) return falla(ErrorNegocio::Interno(hecho.error().texto));
    // Removing a photo that was not there changes nothing, so nothing is noted.
    if (hecho->cambiadas > 0) e.sin_foto(id);
    return std::optional<ValorRespuesta>(
        ValorRespuesta::dict({{"quitada", ValorRespuesta::booleano(hecho->cambiadas > 0)}}));
  });
}

}  // namespace nucleo::fotos
