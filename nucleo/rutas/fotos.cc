/*
 * Answers the HTTP requests that show, upload and remove a product's photo and its thumbnail. Each
 * handler runs its body inside en_marco, takes the product id from the route, leaves the storage
 * work to the fotos functions and turns their result into a response. The two antes_de_subir
 * functions can refuse an upload from its declared length alone, without looking at the body. Both
 * views share ver_foto and respuesta_foto, which sets the caching headers.
 */
#include "nucleo/rutas/fotos.h"

#include "nucleo/fotos.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas.h"
#include "puro/entero.h"

namespace nucleo::rutas {
namespace {

using puro::ValorPy;

RespuestaApi ver_foto(Servicios& s, const PeticionHttp& p, bool miniatura) {
  return en_marco(s, p, {}, [miniatura](Pedido& c) -> RespuestaApi {
    const ValorPy id = entero_de_ruta(c.peticion, "id_producto");
    // The result has two levels: an error becomes an error response, while a success holding
    // nothing means there is no image and becomes a 404.
    auto foto = fotos::leer_foto_producto(c.servicios.ruta_base(), *id.como_int(), miniatura);
    if (!foto) return respuesta_error(foto.error());
    if (!*foto) return armar_error_json(404, miniatura ? "Ese plato no tiene miniatura" : "Ese plato no tiene foto");
    return respuesta_foto(c.peticion, std::move((*foto)->webp), (*foto)->version);
  });
}

}  // namespace

// Gives nullopt when the header is absent, and the callers then let the request through. Outer
// spaces and tabs and one leading plus are dropped, so " +2048 " reads as 2048.
std::optional<uint64_t> largo_declarado(const PeticionHttp& p) {
  auto valor = p.cabecera("Content-Length");
  if (!valor) return std::nullopt;
  std::string_view t = *valor;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  return puro::u64_de_digitos(t);
}

std::optional<RespuestaApi> antes_de_subir_foto(const PeticionHttp& p) {
  // Only a length strictly above the limit is refused; one equal to it passes.
  if (auto n = largo_declarado(p); n && *n > static_cast<uint64_t>(fotos::TOPE_BYTES_FOTO))
    return armar_error_json(400, "La imagen pesa más de 3072 KB");
  return std::nullopt;
}

std::optional<RespuestaApi> antes_de_subir_miniatura(const PeticionHttp& p) {
  if (auto n = largo_declarado(p); n && *n > static_cast<uint64_t>(fotos::TOPE_BYTES_MINIATURA))
    return armar_error_json(400, "La miniatura pesa más de 512 KB");
  return std::nullopt;
}

RespuestaApi respuesta_foto(const PeticionHttp& p, std::string webp, const std::string& version) {
  const auto v = leer_parametro_consulta(p, "v");
  // A URL whose v equals the current version can be cached for a year (31536000 seconds), because
  // a new photo brings another version. With a missing or old v the same URL may later show a
  // different image, so it lasts 60 seconds.
  std::string cache = v && *v == version ? "public, max-age=31536000, immutable" : "public, max-age=60";
  return RespuestaApi::texto(200, "image/webp", std::move(webp),
                             {{"ETag", "\"" + version + "\""}, {"Cache-Control", std::move(cache)}});
}

RespuestaApi api_ver_foto_producto(Servicios& s, const PeticionHttp& p) { return ver_foto(s, p, false); }
RespuestaApi api_ver_miniatura_producto(Servicios& s, const PeticionHttp& p) { return ver_foto(s, p, true); }

RespuestaApi api_subir_foto_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    const ValorPy id = entero_de_ruta(c.peticion, "id_producto");
    auto r = fotos::subir_foto_producto(c.servicios.ruta_base(), *id.como_int(), c.peticion.cuerpo);
    if (!r) return respuesta_error(r.error());
    if (!*r) return armar_error_json(404, "Ese producto no existe");
    return RespuestaApi::json(201, std::move(**r));
  });
}

RespuestaApi api_subir_miniatura_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    const auto version = leer_parametro_consulta(c.peticion, "version");
    const ValorPy id = entero_de_ruta(c.peticion, "id_producto");
    // The version from the query goes along so that a thumbnail made for a photo since replaced
    // can be turned down, with a 409 below.
    auto r = fotos::subir_miniatura_producto(c.servicios.ruta_base(), *id.como_int(), c.peticion.cuerpo, version);
    if (!r) return respuesta_error(r.error());
    switch (r->estado) {
      case fotos::SubidaMiniatura::Estado::SinProducto:
        return armar_error_json(404, "Ese producto no existe");
      case fotos::SubidaMiniatura::Estado::FotoCambiada:
        return armar_error_json(409, std::string(fotos::CONFLICTO_MINIATURA));
      case fotos::SubidaMiniatura::Estado::Guardada:
        // The one state that leaves the switch and reaches the 201.
        break;
    }
    return RespuestaApi::json(201, std::move(r->respuesta));
  });
}

RespuestaApi api_quitar_foto_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    // The id is checked here, and a bad one returns its own error before anything is removed.
    auto id = id_de_ruta(c.peticion, "id_producto");
    if (!id) return respuesta_error(id.error());
    return responder_opcional(fotos::quitar_foto_producto(c.servicios.ruta_base(), *id), "Ese producto no existe");
  });
}

}  // namespace nucleo::rutas
