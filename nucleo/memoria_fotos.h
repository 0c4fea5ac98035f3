// What the menu and the product list show of the products' photos, kept in
// memory per database file so that those pages never read the photo tables:
// a row of fotos_producto or miniaturas_producto keeps its version and sizes
// after the WebP bytes, so reading them walks the picture's whole chain of
// overflow pages (the file has no pointer map to skip it), and a menu of 300
// photographed dishes walked some 1,200 chains.
//
// Filled on first use with one walk per photo. Kept true by the photo
// writers (escribir below), which change it in place right after their
// COMMIT with what they wrote. Forgotten whenever the file's connection
// pools are emptied (nucleo::vaciar_conexiones): whoever does that may be
// putting another file in its place. A photo written into the file by
// anything but these writers is not seen until then: no check that tells a
// changed photo table costs less than reading every leaf page of both tables
// (one a photo when the photos are large), on every request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"

namespace nucleo::memoria_fotos {

// The cells the photo joins gave for a product with a photo: the photo's
// version, width and height, and the version of its thumbnail when that
// was made from this very photo (Null otherwise).
struct Foto {
  ValorSql version, ancho, alto, miniatura;
  friend bool operator==(const Foto&, const Foto&) = default;
};

// Product id -> its photo; a product without photo has no entry.
using Fotos = std::unordered_map<int64_t, Foto>;

// The photos of the session's file as the process keeps them, or read now
// on the session's connection when it keeps none. Everything shown from one
// value is of one moment.
puro::Resultado<std::shared_ptr<const Fotos>, ErrorNegocio> fotos_de(ConexionBd& sesion);

// The photo of the product whose id is in `id`; all Null without one, as
// the joins gave it.
const Foto& foto_de(const Fotos& fotos, const ValorSql& id);

// Forgets what is kept of every file whose path `nombra`.
void olvidar(const std::function<bool(const std::string&)>& nombra);

class Escritura;
puro::Resultado<puro::Nada, ErrorNegocio> cerrar_escritura(ConexionBd sesion, bool exito, const Escritura& escritura);

// What one photo writer left, told after its writes: a new photo (a
// thumbnail stays only when the photo's version did not change), a
// thumbnail of the current photo, or no photo at all.
class Escritura {
 public:
  void foto_nueva(int64_t id, const std::string& version, int64_t ancho, int64_t alto);
  void miniatura(int64_t id, const std::string& version);
  void sin_foto(int64_t id);

  enum class Cambio { Ninguno, FotoNueva, Miniatura, SinFoto };

 private:
  friend puro::Resultado<puro::Nada, ErrorNegocio> cerrar_escritura(ConexionBd, bool, const Escritura&);

  Cambio cambio_ = Cambio::Ninguno;
  int64_t id_ = 0;
  Foto foto_;
};

// Ends a photo writer's session as cerrar_conexion does and, when it
// committed a change, applies it to what is kept of the file. The commits of
// one file's photo writers and their changes are applied in one order.
puro::Resultado<puro::Nada, ErrorNegocio> cerrar_escritura(ConexionBd sesion, bool exito, const Escritura& escritura);

// A photo writer's session: as nucleo::en_sesion, `f` getting an Escritura
// to tell what it left.
template <class F>
auto escribir(const std::filesystem::path& ruta, F&& f)
    -> decltype(f(std::declval<ConexionBd&>(), std::declval<Escritura&>())) {
  ConexionBd c = PROBAR(abrir_conexion(ruta));
  Escritura e;
  auto r = f(c, e);
  auto cierre = cerrar_escritura(std::move(c), r.ok(), e);
  if (!r) return r;
  PROBAR(std::move(cierre));
  return r;
}

}  // namespace nucleo::memoria_fotos
