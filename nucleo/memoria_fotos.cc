#include "nucleo/memoria_fotos.h"

#include <mutex>
#include <string_view>

namespace nucleo::memoria_fotos {
namespace {

using puro::Nada;
using puro::Resultado;

// The walk: version, sizes and the thumbnail's columns lie after the bytes.
constexpr std::string_view kFotos =
    "SELECT fp.id_producto, fp.version, fp.ancho, fp.alto, mp.version FROM fotos_producto fp LEFT JOIN "
    "miniaturas_producto mp ON mp.id_producto = fp.id_producto AND mp.version_foto = fp.version";

struct Archivo {
  // Held from a photo writer's COMMIT until its change is applied.
  std::mutex escritores;
  // Under the registry's lock. The generation rises with every change and
  // forgetting, so that a reading that began before one is not kept.
  std::uint64_t generacion = 0;
  std::shared_ptr<const Fotos> fotos;  // none: read at the next use
};

// Never destroyed: vaciar_todas_las_conexiones runs while the process ends.
// A file's entry is never removed, so that a writer and a reader of one
// file always meet in the same one.
struct Registro {
  std::mutex m;
  std::unordered_map<std::string, std::unique_ptr<Archivo>> archivos;
};

Registro& registro() {
  static Registro* r = new Registro;
  return *r;
}

Archivo& archivo(const std::filesystem::path& ruta) {
  Registro& r = registro();
  std::lock_guard l(r.m);
  auto& a = r.archivos[ruta.native()];
  if (!a) a = std::make_unique<Archivo>();
  return *a;
}

Resultado<Fotos, ErrorNegocio> leer_todas(const Conexion& c) {
  std::vector<FilaPy> filas = PROBAR(leer_filas(c, kFotos));
  Fotos fotos;
  fotos.reserve(filas.size());
  for (FilaPy& f : filas) {
    auto& e = f.entradas;
    const int64_t* id = e[0].second.si_entero();
    if (!id) continue;  // an INTEGER PRIMARY KEY: never
    fotos[*id] = Foto{std::move(e[1].second), std::move(e[2].second), std::move(e[3].second), std::move(e[4].second)};
  }
  return fotos;
}

// The change of a writer whose COMMIT succeeded (`hecho`) or failed, on
// what is kept of its file.
void aplicar(Archivo& a, const Escritura::Cambio cambio, int64_t id, const Foto& foto, bool hecho) {
  std::lock_guard l(registro().m);
  ++a.generacion;
  if (!a.fotos) return;
  if (!hecho) {  // nobody knows what the file holds now
    a.fotos.reset();
    return;
  }
  auto nuevas = std::make_shared<Fotos>(*a.fotos);
  switch (cambio) {
    case Escritura::Cambio::FotoNueva: {
      // The upload keeps only a thumbnail made from the same picture.
      auto it = nuevas->find(id);
      const bool misma = it != nuevas->end() && it->second.version == foto.version;
      ValorSql miniatura = misma ? it->second.miniatura : ValorSql();
      (*nuevas)[id] = Foto{foto.version, foto.ancho, foto.alto, std::move(miniatura)};
      break;
    }
    case Escritura::Cambio::Miniatura: {
      auto it = nuevas->find(id);
      if (it == nuevas->end()) {  // a thumbnail is stored only beside its photo
        a.fotos.reset();
        return;
      }
      it->second.miniatura = foto.miniatura;
      break;
    }
    case Escritura::Cambio::SinFoto:
      nuevas->erase(id);
      break;
    case Escritura::Cambio::Ninguno:
      break;
  }
  a.fotos = std::move(nuevas);
}

}  // namespace

Resultado<std::shared_ptr<const Fotos>, ErrorNegocio> fotos_de(ConexionBd& sesion) {
  Archivo& a = archivo(sesion.ruta);
  std::uint64_t generacion = 0;
  {
    std::lock_guard l(registro().m);
    if (a.fotos) return a.fotos;
    generacion = a.generacion;
  }
  auto leidas = std::make_shared<const Fotos>(PROBAR(leer_todas(sesion.conexion)));
  std::lock_guard l(registro().m);
  if (a.generacion == generacion) a.fotos = leidas;
  return leidas;
}

const Foto& foto_de(const Fotos& fotos, const ValorSql& id) {
  static const Foto kSinFoto;
  const int64_t* n = id.si_entero();
  if (!n) return kSinFoto;
  auto it = fotos.find(*n);
  return it == fotos.end() ? kSinFoto : it->second;
}

void olvidar(const std::function<bool(const std::string&)>& nombra) {
  Registro& r = registro();
  std::lock_guard l(r.m);
  for (auto& [ruta, a] : r.archivos) {
    if (!nombra(ruta)) continue;
    ++a->generacion;
    a->fotos.reset();
  }
}

void Escritura::foto_nueva(int64_t id, const std::string& version, int64_t ancho, int64_t alto) {
  cambio_ = Cambio::FotoNueva;
  id_ = id;
  foto_ = Foto{ValorSql::texto(version), ValorSql::entero(ancho), ValorSql::entero(alto), ValorSql()};
}

void Escritura::miniatura(int64_t id, const std::string& version) {
  cambio_ = Cambio::Miniatura;
  id_ = id;
  foto_ = Foto{};
  foto_.miniatura = ValorSql::texto(version);
}

void Escritura::sin_foto(int64_t id) {
  cambio_ = Cambio::SinFoto;
  id_ = id;
  foto_ = Foto{};
}

Resultado<Nada, ErrorNegocio> cerrar_escritura(ConexionBd sesion, bool exito, const Escritura& e) {
  if (!exito || e.cambio_ == Escritura::Cambio::Ninguno) return cerrar_conexion(std::move(sesion), exito);
  Archivo& a = archivo(sesion.ruta);
  // Until the change is applied no other photo writer of the file commits:
  // changes are applied in the order of their commits.
  std::lock_guard orden(a.escritores);
  auto cierre = cerrar_conexion(std::move(sesion), true);
  aplicar(a, e.cambio_, e.id_, e.foto_, cierre.ok());
  return cierre;
}

}  // namespace nucleo::memoria_fotos
