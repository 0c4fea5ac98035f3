#include "servidor/recuperacion/salidas.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <mutex>

#include "base/version.h"
#include "servidor/respaldo/restauracion.h"

namespace servidor::recuperacion {
namespace {

namespace fs = std::filesystem;
using nucleo::ValorRespuesta;
using puro::falla;

constexpr std::string_view kCasa =
    "Esto no es una actualización que frenó: el POS no llegó a abrir la carpeta de tus datos, así que no hay "
    "versión ni copia que cambiar.";
constexpr std::string_view kSinCopiaSana =
    "No hay un backup de tus datos que este programa pueda usar: ninguno de los que el POS guardó pasa la "
    "revisión, o no hay ninguno.";
// A file another program holds was never judged: whatever another
// version or a copy would do, the data were not found wanting.
constexpr std::string_view kTomadoVersion =
    "Volver a otra versión no resuelve esto: ninguna versión del POS puede leer tus datos mientras otro programa los "
    "tenga abiertos.";
constexpr std::string_view kSinComprobar =
    "No se pudo comprobar que la versión {} del POS entienda tu base tal como está hoy, así que no se ofrece "
    "volver a ella.";

std::mutex candado_tomada;
std::optional<std::string> tomada;
std::atomic<bool> instalado{false};

std::string llenar(std::string_view molde, std::initializer_list<std::string> valores) {
  std::string r;
  auto it = valores.begin();
  for (size_t i = 0; i < molde.size(); ++i) {
    if (molde[i] == '{' && i + 1 < molde.size() && molde[i + 1] == '}' && it != valores.end()) {
      r += *it++;
      ++i;
    } else {
      r += molde[i];
    }
  }
  return r;
}

void reemplazar_todo(std::string& t, std::string_view de, std::string_view por) {
  for (size_t p = t.find(de); p != std::string::npos; p = t.find(de, p + por.size())) t.replace(p, de.size(), por);
}

// The refusal of a search that offers nothing: `texto`, unless it stopped
// at a copy it could not check, which may be the one that serves; then
// `busqueda_frenada`, when given, takes that sentence too.
std::string sin_copia(const CopiaBuscada& busqueda, std::string_view texto,
                      std::optional<std::string>* busqueda_frenada) {
  if (!busqueda.frenada) return std::string(texto);
  std::string r = "No se pudo revisar si hay una copia de tus datos que sirva: para revisar cada una, el POS la desempaca en "
         "la carpeta temporal de esta computadora, y no pudo escribir ahí (" +
         busqueda.frenada->causa +
         "). Qué hacer: liberá espacio en el disco (o dejá que el programa escriba en esa carpeta, si no puede "
         "escribir en ella) y volvé a cargar esta página: si una copia pasa la revisión, aparece acá.";
  if (busqueda_frenada) *busqueda_frenada = r;
  return r;
}

ValorRespuesta lista_de_textos(const std::vector<std::string>& textos) {
  ValorRespuesta::Lista l;
  for (const auto& t : textos) l.push_back(ValorRespuesta::texto(t));
  return ValorRespuesta::lista(std::move(l));
}

}  // namespace

std::optional<main::ProblemaArranque> leer_problema_arranque(const main::EstadoServidor& estado) {
  return estado.problema();
}

EstadoRecuperacion estado_recuperacion(const main::EstadoServidor& estado, const main::ProblemaArranque& problema) {
  EstadoRecuperacion r;
  r.clase = problema.clase;
  r.version_base = problema.clase == main::ClaseProblema::Restauracion
                       ? esquema_de_base(estado.ruta_base, /*copia=*/false)
                       : problema.version;
  std::error_code ec;
  r.ruta_db = fs::absolute(estado.ruta_base, ec);
  if (ec) r.ruta_db = estado.ruta_base;
  fs::path carpeta = r.ruta_db.parent_path();
  r.ruta_backups = (carpeta.empty() ? fs::path(".") : carpeta) / "backups";
  if (!problema.texto.empty()) r.detalle = problema.texto;
  r.motivo = problema.clase == main::ClaseProblema::Casa ? "casa" : "migracion";
  r.adelantada = problema.clase == main::ClaseProblema::Base && r.version_base &&
                 *r.version_base > base::version::VERSION_ESQUEMA;
  r.carpeta_programa = estado.carpeta_arranque;
  r.danado = problema.danado;
  r.registro = problema.registro;
  r.solo_del_registro = problema.solo_del_registro;
  if (problema.clase != main::ClaseProblema::Restauracion) r.tomado = problema.tomado;
  else r.pendiente_solo_kelp = respaldo::pendiente_solo_de_kelp(r.ruta_db);
  // A damaged log alone is mended by a new start, no backup needed; nor
  // is one looked for where acceso.db is damaged, which no backup holds.
  if (r.danado && !r.solo_del_registro && r.danado != main::ArchivoDanado::Acceso)
    r.respaldos = lugar_de_respaldos(r.ruta_db, r.ruta_backups);
  return r;
}

Anteriores anteriores_de(const EstadoRecuperacion& r, std::chrono::milliseconds limite) {
  return versiones_anteriores(r.carpeta_programa, r.version_base.has_value(), limite);
}

Salida<std::vector<std::string>> salida_volver(const EstadoRecuperacion& r, const Anteriores& anteriores) {
  if (r.motivo == "casa") return falla(std::string(kCasa));
  if (r.tomado) return falla(std::string(kTomadoVersion));
  if (!anteriores) return falla(anteriores.error());
  std::vector<std::string> sirven;
  for (const auto& v : *anteriores)
    if (v.esquema && v.esquema == r.version_base) sirven.push_back(v.texto);
  if (!sirven.empty()) return sirven;
  const VersionInstalada& v = anteriores->front();
  if (!v.esquema) return falla(llenar(kSinComprobar, {v.texto}));
  return falla(llenar(
      "La versión {} del POS no sirve para tu base tal como está hoy: la base está en la versión {} y esa versión "
      "del POS trabaja con la {}. Por eso no se ofrece volver a ella.",
      {v.texto, std::to_string(r.version_base.value_or(0)), std::to_string(*v.esquema)}));
}

namespace {

// Without the settings only the folder beside the data was searched: the
// one they may name can still hold backups.
std::string sin_copia_sana(const LugarDeRespaldos& lugar) {
  if (lugar.ajustes_leidos) return std::string(kSinCopiaSana);
  return "No hay un backup de tus datos que este programa pueda usar: ninguno de los que el POS encontró pasa la "
         "revisión.";
}

// For damaged data the way out is the newest sound copy: a dated backup,
// or a safety copy that satisfies `salvaguarda_util` and is newer. When no
// backup under the restaurant's name serves, those under any other name
// count: a name given or changed since they were taken leaves them under
// another, and an owner with only those would have no way out.
Salida<CopiaRecuperacion> restaurar_datos_danados(
    const EstadoRecuperacion& r, const std::function<bool(const CopiaRecuperacion&)>& salvaguarda_util,
    std::optional<std::string>* busqueda_frenada) {
  // Where and under what name the backups lie is in pos.db: while another
  // program holds it, no search can say there is none.
  if (const auto& tomado = r.respaldos.tomado)
    return falla("No se puede buscar un backup ahora: " + respaldo::por_que_tomado(*tomado) +
                 " El POS lo tiene que leer para saber dónde guardás los backups. No se tocó nada. Qué hacer: cerrá "
                 "ese programa (si no sabés cuál es, reiniciá la computadora) y volvé a cargar esta página: si hay un "
                 "backup que sirva, aparece acá.");
  const auto sin_ninguna = [&](const CopiaBuscada& b) {
    return falla(sin_copia(b, sin_copia_sana(r.respaldos), busqueda_frenada));
  };
  if (*r.danado == main::ArchivoDanado::Kelp) {
    // kelp.db holds the schema's version and the cut-off date of reports,
    // which only a replacement of the data changes: the newest backup's
    // kelp.db is this pos.db's unless a replacement came after it. pos.db
    // is sound and never rolled back to mend kelp.db, not even then: a
    // report date to check is better than lost sales. So no whole copy
    // stands in when no backup's kelp.db serves; the kelp.db of a backup
    // under another name, then of a safety copy, does, its date to check.
    const auto solo_kelp = [](const CopiaRecuperacion& c) { return c.solo_kelp; };
    auto kelp = buscar_copia(r.ruta_db, r.ruta_backups, solo_kelp, false,
                             respaldos_fechados(r.respaldos, /*solo_kelp=*/true));
    if (kelp) {
      const auto reemplazo = ultima_restauracion(r.ruta_backups);
      kelp->corte_incierto = !kelp->fechada || (reemplazo && *reemplazo > *kelp->fechada);
      return *kelp;
    }
    if (!kelp.frenada)
      kelp = buscar_copia(r.ruta_db, r.ruta_backups, solo_kelp, false,
                          respaldos_de_otro_nombre(r.respaldos, /*solo_kelp=*/true));
    if (!kelp && !kelp.frenada)
      kelp = buscar_copia(r.ruta_db, r.ruta_backups, solo_kelp, false, salvaguardas_para_kelp(r.ruta_backups));
    if (!kelp) return sin_ninguna(kelp);
    kelp->corte_incierto = true;
    return *kelp;
  }
  const auto es_respaldo = [](const CopiaRecuperacion& c) { return c.clase == ClaseCopia::Respaldo; };
  const std::vector<CopiaRecuperacion> propios = respaldos_fechados(r.respaldos);
  auto copia = buscar_copia(
      r.ruta_db, r.ruta_backups, [&](const CopiaRecuperacion& c) { return es_respaldo(c) || salvaguarda_util(c); },
      true, propios);
  if (copia.frenada) return sin_ninguna(copia);
  if (copia && es_respaldo(*copia)) return *copia;
  // Nothing served, or a safety copy came before every backup of the
  // name: a backup under another name, newer than that copy, counts when
  // none of the name's serves.
  auto otros = respaldos_de_otro_nombre(r.respaldos);
  if (copia) std::erase_if(otros, [&](const CopiaRecuperacion& c) { return !(momento_de(c) > momento_de(*copia)); });
  if (otros.empty()) return copia ? Salida<CopiaRecuperacion>(*copia) : sin_ninguna(copia);
  if (copia) {
    // Those of the name not older than that copy were tried before it, and
    // failed: only the older ones are left to prepare.
    auto mas_viejos = propios;
    std::erase_if(mas_viejos, [&](const CopiaRecuperacion& c) { return !(momento_de(c) < momento_de(*copia)); });
    const auto propio = buscar_copia(r.ruta_db, r.ruta_backups, es_respaldo, false, mas_viejos);
    if (propio || propio.frenada) return *copia;
  }
  const auto otro = buscar_copia(r.ruta_db, r.ruta_backups, es_respaldo, false, otros);
  if (otro) return *otro;
  if (copia && !otro.frenada) return *copia;
  return sin_ninguna(otro);
}

}  // namespace

Salida<CopiaRecuperacion> salida_restaurar(const EstadoRecuperacion& r, std::optional<std::string>* busqueda_frenada) {
  if (r.motivo == "casa") return falla(std::string(kCasa));
  // The business data are sound; a new start mends acceso.db, which is in
  // no backup.
  if (r.danado == main::ArchivoDanado::Acceso)
    return falla(std::string(
        "No hace falta restaurar un backup: tus ventas, tus productos y tu stock están sanos, y lo dañado es el "
        "archivo de los aparatos y del acceso, que ningún backup guarda. Un backup te volvería a la fecha en que se "
        "hizo, y perderías lo que se registró después."));
  // The data a new start opens are sound: any copy would roll them back.
  if (r.solo_del_registro)
    return falla(std::string(
        "No hace falta restaurar un backup: el archivo principal de tus datos está sano, y lo dañado es sólo el "
        "archivo de los últimos cambios. Un backup te volvería a la fecha en que se hizo, y perderías lo que se "
        "registró después."));
  // Nothing says the data are damaged: a copy would only roll them back.
  if (r.tomado)
    return falla(std::string(
        "No hace falta restaurar un backup: nada indica que tus datos estén dañados. El POS no los pudo leer, "
        "seguramente porque otro programa los tiene abiertos. Un backup te volvería a la fecha en que se hizo, y "
        "perderías lo que se registró después."));
  constexpr std::int64_t kPrograma = base::version::VERSION_ESQUEMA;
  if (r.adelantada) {
    auto copia = buscar_copia(r.ruta_db, r.ruta_backups,
                              [](const CopiaRecuperacion& c) { return c.version == kPrograma; }, true);
    if (copia) return *copia;
    return falla(
        sin_copia(copia, "No hay en esta computadora una copia de tu base que esta versión del POS pueda abrir.",
                  busqueda_frenada));
  }
  // A safety copy is only worth restoring when nothing newer in the same
  // state was kept before an update: restoring that would stop again.
  fs::file_time_type limite = std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point{});
  for (const auto& c : copias_pre_migracion(r.ruta_backups))
    if (c.version == kPrograma) limite = std::max(limite, c.modificada);
  const auto salvaguarda_util = [&](const CopiaRecuperacion& c) {
    return c.clase == ClaseCopia::Salvaguarda && c.version == kPrograma && c.modificada > limite;
  };
  if (r.danado) return restaurar_datos_danados(r, salvaguarda_util, busqueda_frenada);
  // A mend of kelp.db alone that cannot finish (its materials gone) is
  // still a mend of kelp.db beside a pos.db nothing found fault with: a
  // whole copy would roll back the sales it holds, so only a kelp.db is
  // offered, as for a damaged one.
  if (r.pendiente_solo_kelp) {
    EstadoRecuperacion kelp = r;
    kelp.danado = main::ArchivoDanado::Kelp;
    kelp.respaldos = lugar_de_respaldos(r.ruta_db, r.ruta_backups);
    return restaurar_datos_danados(kelp, salvaguarda_util, busqueda_frenada);
  }
  auto copia = buscar_copia(r.ruta_db, r.ruta_backups, salvaguarda_util, true);
  if (copia) return *copia;
  return falla(sin_copia(copia,
      "Restaurar una copia acá no resuelve nada: la única que serviría es una que el POS haya guardado aparte antes "
      "de reemplazar tu base, en el estado que este programa entiende y sin nada más nuevo en ese mismo estado, y no "
      "hay ninguna así. Restaurar cualquier otra volvería a frenar en el mismo lugar.", busqueda_frenada));
}

Salida<OfertaRestaurarYVolver> salida_restaurar_y_volver(const EstadoRecuperacion& r, const Anteriores& anteriores,
                                                         std::optional<std::string>* busqueda_frenada) {
  if (r.motivo == "casa") return falla(std::string(kCasa));
  if (r.adelantada)
    return falla(std::string(
        "Tu base es de una versión más nueva del POS: acá la salida es restaurar la copia sin cambiar de versión."));
  if (r.tomado) return falla(std::string(kTomadoVersion));
  if (!anteriores) return falla(anteriores.error());
  for (const auto& v : *anteriores)
    if (v.esquema && v.esquema == r.version_base)
      return falla(llenar(
          "La versión {} del POS trabaja con tu base tal como está: alcanza con volver a ella, sin restaurar nada.",
          {v.texto}));
  std::vector<std::int64_t> esquemas;
  for (const auto& v : *anteriores)
    if (v.esquema) esquemas.push_back(*v.esquema);
  auto copia = buscar_copia(
      r.ruta_db, r.ruta_backups,
      [&](const CopiaRecuperacion& c) {
        return c.clase == ClaseCopia::PreMigracion && c.version_destino == base::version::VERSION_ESQUEMA &&
               std::find(esquemas.begin(), esquemas.end(), c.version) != esquemas.end();
      },
      false);
  if (!copia)
    return falla(sin_copia(copia, llenar(
        "Tampoco hay en esta computadora una copia de antes de esta actualización que la versión {} del POS pueda "
        "abrir.",
        {anteriores->front().texto}), busqueda_frenada));
  OfertaRestaurarYVolver oferta{*copia, {}};
  for (const auto& v : *anteriores)
    if (v.esquema == copia->version) oferta.versiones.push_back(v.texto);
  return oferta;
}

std::string salida_actualizar(const EstadoRecuperacion& r) {
  if (r.motivo == "casa") return std::string(kCasa);
  if (r.adelantada)
    return "Tu base es de una versión más nueva del POS: no hay ninguna actualización pendiente que reintentar, y "
           "volver a probar daría lo mismo.";
  return "Este POS no actualiza bases: no hay nada que reintentar desde acá. Usá otra de las salidas de esta "
         "pantalla, o llevate los archivos de más abajo.";
}

nucleo::ValorRespuesta copia_como_json(const CopiaRecuperacion& copia) {
  ValorRespuesta fecha = ValorRespuesta::nulo();
  const auto momento = momento_de(copia);
  const auto segundos =
      momento ? std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(*momento))
                    .time_since_epoch()
                    .count()
              : -1;
  std::tm tm{};
  const std::time_t t = static_cast<std::time_t>(segundos);
  if (segundos >= 0 && ::gmtime_r(&t, &tm) && tm.tm_year + 1900 <= 9999) {
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    fecha = ValorRespuesta::texto(buf);
  }
  return ValorRespuesta::dict({
      {"fecha_utc", std::move(fecha)},
      {"origen", ValorRespuesta::entero(copia.version)},
      {"ruta", ValorRespuesta::texto(copia.ruta.string())},
      {"salvaguarda", ValorRespuesta::booleano(copia.ruta.filename().string().starts_with("pre_destructiva_"))},
  });
}

nucleo::ValorRespuesta salidas(const EstadoRecuperacion& r, std::chrono::milliseconds limite) {
  return evaluar_salidas(r, limite).salidas;
}

SalidasEvaluadas evaluar_salidas(const EstadoRecuperacion& r, std::chrono::milliseconds limite) {
  const auto nulo = ValorRespuesta::nulo();
  if (auto t = salida_tomada()) {
    const auto texto = ValorRespuesta::texto(*t);
    return {ValorRespuesta::dict({{"volver", nulo},
                                  {"sin_volver", texto},
                                  {"restaurar", nulo},
                                  {"sin_restaurar", texto},
                                  {"restaurar_y_volver", nulo},
                                  {"sin_restaurar_y_volver", texto},
                                  {"actualizar", nulo},
                                  {"sin_actualizar", texto},
                                  {"tomada", texto},
                                  {"alguna", ValorRespuesta::booleano(false)},
                                  {"orden", ValorRespuesta::lista({})},
                                  {"restaurar_primero", ValorRespuesta::booleano(false)}}),
           std::nullopt, std::nullopt};
  }
  // The listing runs the older programs: once for both ways out that need it.
  const Anteriores anteriores = r.motivo == "casa" ? Anteriores(falla(std::string(kCasa))) : anteriores_de(r, limite);
  ValorRespuesta::Dict d;
  std::vector<std::string> orden;
  auto poner = [&](const char* nombre, std::optional<ValorRespuesta> valor, std::string rechazo) {
    if (valor) orden.emplace_back(nombre);
    d.push_back({nombre, valor ? std::move(*valor) : nulo});
    d.push_back({std::string("sin_") + nombre, valor ? nulo : ValorRespuesta::texto(std::move(rechazo))});
  };
  auto volver = salida_volver(r, anteriores);
  poner("volver", volver ? std::optional(lista_de_textos(*volver)) : std::nullopt, volver ? "" : volver.error());
  std::optional<std::string> busqueda_frenada;
  auto restaurar = salida_restaurar(r, &busqueda_frenada);
  const bool salvaguarda = restaurar && restaurar->ruta.filename().string().starts_with("pre_destructiva_");
  poner("restaurar", restaurar ? std::optional(copia_como_json(*restaurar)) : std::nullopt,
        restaurar ? "" : restaurar.error());
  auto ryv = salida_restaurar_y_volver(r, anteriores, &busqueda_frenada);
  std::optional<ValorRespuesta> valor_ryv;
  if (ryv) {
    valor_ryv = copia_como_json(ryv->copia);
    valor_ryv->si_dict()->push_back({"versiones", lista_de_textos(ryv->versiones)});
  }
  poner("restaurar_y_volver", std::move(valor_ryv), ryv ? "" : ryv.error());
  d.push_back({"actualizar", nulo});
  d.push_back({"sin_actualizar", ValorRespuesta::texto(salida_actualizar(r))});
  d.push_back({"tomada", nulo});
  d.push_back({"alguna", ValorRespuesta::booleano(!orden.empty())});
  if (salvaguarda) {
    orden.erase(std::find(orden.begin(), orden.end(), "restaurar"));
    orden.insert(orden.begin(), "restaurar");
  }
  const bool primero = !orden.empty() && orden.front() == "restaurar" && salvaguarda && !r.adelantada;
  d.push_back({"orden", lista_de_textos(orden)});
  d.push_back({"restaurar_primero", ValorRespuesta::booleano(primero)});
  return {ValorRespuesta::dict(std::move(d)), restaurar ? std::optional(*restaurar) : std::nullopt,
          std::move(busqueda_frenada)};
}

std::optional<std::string> salida_tomada() {
  std::lock_guard l(candado_tomada);
  return tomada;
}

void tomar_salida(std::string_view texto) {
  std::string t = redactar(texto);
  std::lock_guard l(candado_tomada);
  tomada = std::move(t);
}

void olvidar_salida_tomada_para_pruebas() {
  std::lock_guard l(candado_tomada);
  tomada.reset();
}

void fijar_modo_instalado(bool con_icono) { instalado.store(con_icono); }
bool modo_instalado() { return instalado.load(); }

std::string_view como_salir() {
  return modo_instalado()
             ? "salí de Velmora desde su ícono, al lado del reloj (clic en el ícono y «Salir»; si no lo ves, está "
               "detrás de la flechita ^ de la barra)"
             : "cerrá la ventana de Velmora (la negra, la que abriste con POS.bat o con «python app.py»)";
}

std::string redactar(std::string_view texto) {
  std::string r(texto);
  std::string salir(como_salir());
  std::string mayuscula = salir;
  mayuscula[0] = static_cast<char>(mayuscula[0] - 'a' + 'A');  // both phrases begin with an ASCII letter
  const bool inst = modo_instalado();
  reemplazar_todo(r, "{Salir}", mayuscula);
  reemplazar_todo(r, "{salir}", salir);
  reemplazar_todo(r, "{acceso}", inst ? "el acceso directo de Velmora" : "POS.bat");
  reemplazar_todo(r, "{abrir}", inst ? "el acceso directo de Velmora del escritorio o del menú Inicio" : "POS.bat");
  return r;
}

}  // namespace servidor::recuperacion
