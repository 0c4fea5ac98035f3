// GET /recuperacion: the screen draws exactly the ways out that the
// actions would apply, asked again on every load.
#include "acceso/kelpdb.h"
#include "servidor/main/estado.h"
#include "servidor/recuperacion/acciones.h"
#include "servidor/respaldo/restauracion.h"

namespace servidor::recuperacion {
namespace {

namespace fs = std::filesystem;
using nucleo::ValorRespuesta;

ValorRespuesta texto_de_ruta(const fs::path& ruta) { return ValorRespuesta::texto(ruta.string()); }

// The file whose damage the screen tells: the business database whose log
// alone is damaged, by its own name, or the damaged database.
std::string archivo_danado(const EstadoRecuperacion& r) {
  if (r.danado == main::ArchivoDanado::Acceso) return "acceso.db";
  if (r.solo_del_registro) return (r.registro ? r.registro->base : r.ruta_db).filename().string();
  return *r.danado == main::ArchivoDanado::Kelp ? "kelp.db" : "pos.db";
}

// A damaged log alone of the business data: its file, its database's, the
// folder it was kept aside in (null when it could not be), and for a log
// cut short how many frames it holds of those its index names (else null);
// null for other damage, and for acceso.db's, which acceso_en_pantalla tells.
ValorRespuesta registro_en_pantalla(const EstadoRecuperacion& r) {
  if (!r.solo_del_registro || r.danado == main::ArchivoDanado::Acceso) return ValorRespuesta::nulo();
  const std::string base = archivo_danado(r);
  const auto& aparte = r.registro ? r.registro->aparte : std::nullopt;
  const auto& cortado = r.registro ? r.registro->cortado : std::nullopt;
  return ValorRespuesta::dict({
      {"archivo", ValorRespuesta::texto(base + "-wal")},
      {"base", ValorRespuesta::texto(base)},
      {"aparte", aparte ? texto_de_ruta(*aparte) : ValorRespuesta::nulo()},
      {"cortado", cortado ? ValorRespuesta::dict({
                                {"marcos", ValorRespuesta::entero(static_cast<std::int64_t>(cortado->marcos))},
                                {"nombrados", ValorRespuesta::entero(static_cast<std::int64_t>(cortado->nombrados))},
                            })
                          : ValorRespuesta::nulo()},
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
      {"solo_registro", ValorRespuesta::booleano(r.solo_del_registro)},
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
        {"corte_incierto", ValorRespuesta::booleano(oferta->corte_incierto)},
        {"otro_nombre", ValorRespuesta::booleano(oferta->otro_nombre)},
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
      {"ajustes_leidos", ValorRespuesta::booleano(r.respaldos.ajustes_leidos)},
      {"tomado", ValorRespuesta::booleano(r.respaldos.tomado.has_value())},
      {"acceso", acceso_en_pantalla(r)},
  });
}

// A file another program holds, met at start or while serving: its name,
// its path and SQLite's text; null for every other problem.
ValorRespuesta tomado_en_pantalla(const EstadoRecuperacion& r) {
  if (!r.tomado) return ValorRespuesta::nulo();
  std::error_code ec;
  const fs::path absoluta = fs::absolute(r.tomado->archivo, ec);
  return ValorRespuesta::dict({
      {"archivo", ValorRespuesta::texto(r.tomado->archivo.filename().string())},
      {"ruta", texto_de_ruta(ec ? r.tomado->archivo : absoluta)},
      {"sqlite", ValorRespuesta::texto(r.tomado->sqlite)},
  });
}

// A restore left half done that a new start finishes once the write that
// stopped it can be made, or the file another program holds is let go:
// why, where its materials wait, and whether it puts in kelp.db alone;
// null for every other problem.
ValorRespuesta inconclusa_en_pantalla(const main::ProblemaArranque& problema, const EstadoRecuperacion& r) {
  if (problema.clase != main::ClaseProblema::Restauracion ||
      (!problema.escritura_pendiente && !problema.tomado))
    return ValorRespuesta::nulo();
  ValorRespuesta tomado = ValorRespuesta::nulo();
  if (const auto& t = problema.tomado)
    tomado = ValorRespuesta::dict({
        {"archivo", ValorRespuesta::texto(t->archivo.filename().string())},
        {"sqlite", ValorRespuesta::texto(t->sqlite)},
        {"escrito", ValorRespuesta::booleano(t->escrito)},
    });
  return ValorRespuesta::dict({
      {"causa", ValorRespuesta::texto(problema.escritura_pendiente.value_or(""))},
      {"tomado", std::move(tomado)},
      {"solo_kelp", ValorRespuesta::booleano(r.pendiente_solo_kelp)},
      {"materiales", texto_de_ruta(respaldo::carpeta_de_materiales(r.ruta_db))},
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
      {"tomado", tomado_en_pantalla(r)},
      {"inconclusa", inconclusa_en_pantalla(*problema, r)},
      {"busqueda_frenada", evaluadas.busqueda_frenada ? ValorRespuesta::texto(*evaluadas.busqueda_frenada)
                                                      : ValorRespuesta::nulo()},
  };
  return app::responder_plantilla(estado, "recuperacion.html", contexto, 200);
}

}  // namespace servidor::recuperacion
