// GET /recuperacion: the screen draws exactly the ways out that the
// actions would apply, asked again on every load.
#include "acceso/kelpdb.h"
#include "servidor/main/estado.h"
#include "servidor/recuperacion/acciones.h"

namespace servidor::recuperacion {
namespace {

namespace fs = std::filesystem;
using nucleo::ValorRespuesta;

ValorRespuesta texto_de_ruta(const fs::path& ruta) { return ValorRespuesta::texto(ruta.string()); }

// The file whose damage the screen tells: the database whose log alone is
// damaged, or the damaged database.
std::string archivo_danado(const EstadoRecuperacion& r) {
  if (r.danado == main::ArchivoDanado::Acceso) return "acceso.db";
  if (r.danado == main::ArchivoDanado::Registro)
    return (r.registro ? r.registro->base : r.ruta_db).filename().string();
  return *r.danado == main::ArchivoDanado::Kelp ? "kelp.db" : "pos.db";
}

// A damaged log alone: its file, its database's, and the folder it was
// kept aside in (null when it could not be); null for other damage.
ValorRespuesta registro_en_pantalla(const EstadoRecuperacion& r) {
  if (r.danado != main::ArchivoDanado::Registro) return ValorRespuesta::nulo();
  const std::string base = archivo_danado(r);
  const auto& aparte = r.registro ? r.registro->aparte : std::nullopt;
  return ValorRespuesta::dict({
      {"archivo", ValorRespuesta::texto(base + "-wal")},
      {"base", ValorRespuesta::texto(base)},
      {"aparte", aparte ? texto_de_ruta(*aparte) : ValorRespuesta::nulo()},
  });
}

// A damaged acceso.db: where it lies, whether its log alone is damaged,
// and the folder that log was kept aside in (null when it could not be,
// or it held no change); null for other damage.
ValorRespuesta acceso_en_pantalla(const EstadoRecuperacion& r) {
  if (r.danado != main::ArchivoDanado::Acceso || !r.registro) return ValorRespuesta::nulo();
  const auto& aparte = r.registro->aparte;
  return ValorRespuesta::dict({
      {"ruta", texto_de_ruta(r.registro->base)},
      {"solo_registro", ValorRespuesta::booleano(r.acceso_sano)},
      {"aparte", aparte ? texto_de_ruta(*aparte) : ValorRespuesta::nulo()},
  });
}

// What the screen tells of damage: which file, where copies were looked
// for, and what the offered copy is, or the damaged log alone; null for
// every other problem.
ValorRespuesta dano_en_pantalla(const EstadoRecuperacion& r, const std::optional<CopiaRecuperacion>& oferta) {
  if (!r.danado) return ValorRespuesta::nulo();
  ValorRespuesta::Lista carpetas;
  for (const fs::path& c : r.respaldos.carpetas) carpetas.push_back(texto_de_ruta(c));
  ValorRespuesta copia = ValorRespuesta::nulo();
  if (oferta)
    copia = ValorRespuesta::dict({
        {"respaldo", ValorRespuesta::booleano(oferta->clase == ClaseCopia::Respaldo)},
        {"nombre", ValorRespuesta::texto(oferta->ruta.filename().string())},
        {"solo_kelp", ValorRespuesta::booleano(oferta->solo_kelp)},
    });
  // The damaged kelp.db lies beside the database, but is not the file the
  // list names "tu base": whoever takes the files to someone who can help
  // needs it too.
  ValorRespuesta ruta_kelp = ValorRespuesta::nulo();
  if (r.danado == main::ArchivoDanado::Kelp) ruta_kelp = texto_de_ruta(acceso::kelpdb::ruta_kelpdb(r.ruta_db));
  return ValorRespuesta::dict({
      {"archivo", ValorRespuesta::texto(archivo_danado(r))},
      {"ruta_kelp", std::move(ruta_kelp)},
      {"carpetas", ValorRespuesta::lista(std::move(carpetas))},
      {"copia", std::move(copia)},
      {"registro", registro_en_pantalla(r)},
      {"acceso", acceso_en_pantalla(r)},
  });
}

}  // namespace

app::Respuesta mostrar_pantalla_recuperacion(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                             const acceso_http::OrigenPedido&) {
  auto problema = leer_problema_arranque(estado);
  if (!problema) return app::respuesta_error_json(404, "no encontrado");
  const EstadoRecuperacion r = estado_recuperacion(estado, *problema);
  std::error_code ec;
  ValorRespuesta ruta_log = ValorRespuesta::nulo();
  if (r.ruta_db.has_parent_path()) {
    const fs::path log = r.ruta_db.parent_path() / "pos.log";
    if (fs::exists(fs::symlink_status(log, ec))) ruta_log = texto_de_ruta(log);
  }
  ValorRespuesta carpeta = ValorRespuesta::texto("(no se pudo determinar)");
  if (estado.casa_negocio) {
    fs::path absoluta = fs::absolute(*estado.casa_negocio, ec);
    carpeta = texto_de_ruta(ec ? *estado.casa_negocio : absoluta);
  }
  const bool desde_la_maquina = acceso_http::es_ip_de_esta_pc(pedido.ip_cliente);
  const std::string como_reabrir = redactar("{Salir}, y abrilo de nuevo desde {abrir}.");
  SalidasEvaluadas evaluadas = evaluar_salidas(r);
  app::Contexto contexto{
      {"motivo", ValorRespuesta::texto(r.motivo)},
      {"adelantada", ValorRespuesta::booleano(r.adelantada)},
      {"ruta_db", texto_de_ruta(r.ruta_db)},
      {"ruta_backups", texto_de_ruta(r.ruta_backups)},
      {"ruta_log", std::move(ruta_log)},
      {"carpeta", std::move(carpeta)},
      {"detalle", r.detalle ? ValorRespuesta::texto(*r.detalle) : ValorRespuesta::nulo()},
      {"db_existe", ValorRespuesta::booleano(fs::is_regular_file(r.ruta_db, ec))},
      {"backups_existe", ValorRespuesta::booleano(fs::is_directory(r.ruta_backups, ec))},
      {"salidas", std::move(evaluadas.salidas)},
      {"como_reabrir", ValorRespuesta::texto(como_reabrir)},
      {"como_salir", ValorRespuesta::texto(std::string(como_salir()))},
      {"desde_la_maquina", ValorRespuesta::booleano(desde_la_maquina)},
      {"dano", dano_en_pantalla(r, evaluadas.restaurar)},
  };
  return app::responder_plantilla(estado, "recuperacion.html", contexto, 200);
}

}  // namespace servidor::recuperacion
