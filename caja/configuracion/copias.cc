/*
 * Explains failed backups to the owner and keeps count of the copies at work. The folder test and
 * the failure record both turn an error into one of four fixed reasons through
 * motivo_de_falla_backup, and the record is written and read back as a small JSON file in the data
 * folder. Separately, a count and a closed flag behind one mutex decide whether a copy may start
 * while the program shuts down. An admitted entry must be matched by one exit, which CopiaEnCurso
 * does by its lifetime.
 */
#include "caja/configuracion/copias.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "caja/configuracion/carpetas.h"
#include "caja/configuracion/estado_local.h"
#include "caja/reloj.h"
#include "caja/valor_json.h"
#include "plataforma/archivos.h"
#include "transversal/pos_paths/rutas.h"

namespace caja::configuracion {
namespace {

// m guards both fields. cerradas is set only while n is 0 and is not cleared again, so from then
// on n stays at 0.
struct Copias {
  std::mutex m;
  int64_t n = 0;
  bool cerradas = false;  // the shutdown found none at work
};

// Never destroyed: a copy may end on a detached thread while main returns.
Copias& copias() {
  static Copias* c = new Copias;
  return *c;
}

}  // namespace

// The codes are tested before the text, so 3 and 5 win whatever the text says. Another code still
// lets the text decide: 112 with "unable to open database file" gives kMotivoBloqueada.
std::string motivo_de_falla_backup(bool es_error_so, int32_t codigo_so, std::string_view texto) {
  if (es_error_so && codigo_so == 3) return std::string(kMotivoPendrive);
  if (es_error_so && codigo_so == 5) return std::string(kMotivoProtegida);
  if (texto.find("unable to open database file") != std::string_view::npos) return std::string(kMotivoBloqueada);
  return std::string(kMotivoGeneral);
}

std::string fecha_hora_iso(const puro::tiempo::FechaHora& t) {
  char b[64];
  // segundos counts from midnight: 47107 gives 13 hours, 785 % 60 = 5 minutes and 7 seconds.
  std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", t.fecha.anio, t.fecha.mes, t.fecha.dia,
                t.segundos / 3600, t.segundos / 60 % 60, t.segundos % 60);
  std::string r = b;
  // The division drops what is below a microsecond: 999 nanoseconds give 0 and no fraction,
  // 120500000 give ".120500".
  if (const int micro = t.nanos / 1000; micro != 0) {
    std::snprintf(b, sizeof b, ".%06d", micro);
    r += b;
  }
  return r;
}

std::optional<std::string> probar_carpeta_de_backup(std::string_view carpeta, bool posix) {
  if (auto creada = crear_carpetas(carpeta, posix); !creada) {
    const ErrorDeArchivo& e = creada.error();
    return motivo_de_falla_backup(e.es_error_so, e.codigo_so, e.texto);
  }
  plataforma::archivos::Archivos& a = plataforma::archivos::actual();
  // The process id keeps the probes of two running programs from taking each other's names.
  const std::string prefijo = ".velmo_prueba_escritura_" + std::to_string(::getpid()) + "_";
  for (int n = 0; n < 100; ++n) {
    const std::string prueba = transversal::pos_paths::unir_rutas(posix, carpeta, prefijo + std::to_string(n));
    if (auto fallo = a.crear_nuevo(prueba)) {
      // A name taken by a file or a folder: try the next one.
      if (fallo->ya_existe || !plataforma::archivos::error_de(a.estado(prueba))) continue;
      // The code is left out on purpose of the arguments, so a refused probe gets the general
      // reason even when access was denied; only the description can still select the blocked one.
      return motivo_de_falla_backup(false, 0, fallo->descripcion);
    }
    // A probe that cannot be deleted fails the test too, and here the code does count: a denied
    // deletion gives kMotivoProtegida.
    if (auto fallo = a.borrar(prueba)) {
      const ErrorDeArchivo e = texto_de_error_so(*fallo, prueba);
      return motivo_de_falla_backup(e.es_error_so, e.codigo_so, e.texto);
    }
    return std::nullopt;
  }
  // Reached when all hundred names were taken.
  return std::string(kMotivoGeneral);
}

namespace {

std::string ruta_del_registro(const std::string& carpeta) {
  return transversal::pos_paths::unir_rutas(plataforma::carpetas::kRutasPosix, carpeta, kArchivoDeFalla);
}

}  // namespace

void anotar_resultado_backup(const std::optional<std::string>& carpeta_de_datos, bool ok, bool es_error_so,
                             int32_t codigo_so, std::string_view texto) {
  plataforma::archivos::Archivos& a = plataforma::archivos::actual();
  if (ok) {
    // With no earlier failure there is nothing to delete, so the result is ignored.
    if (carpeta_de_datos) (void)a.borrar(ruta_del_registro(*carpeta_de_datos));
    return;
  }
  const std::string motivo = motivo_de_falla_backup(es_error_so, codigo_so, texto);
  if (!carpeta_de_datos) return;
  auto ahora = reloj::ahora_local();
  if (!ahora) return;
  const std::string contenido =
      "{\"fecha\": " + cadena_json(fecha_hora_iso(*ahora)) + ", \"motivo\": " + cadena_json(motivo) + "}";
  const std::string registro = ruta_del_registro(*carpeta_de_datos);
  // The temporary file lies beside the record, so the rename stays within one folder.
  const std::string temporal = registro + ".tmp";
  if (!crear_carpetas(*carpeta_de_datos)) return;
  // On a failed write the rename is skipped and an earlier record stays as it was.
  if (a.escribir(temporal, contenido)) return;
  (void)a.renombrar(temporal, registro);
}

std::optional<nlohmann::json> leer_ultima_falla_backup(const std::optional<std::string>& carpeta_de_datos) {
  if (!carpeta_de_datos) return std::nullopt;
  const auto leido = plataforma::archivos::actual().leer(ruta_del_registro(*carpeta_de_datos));
  const std::string* texto = std::get_if<std::string>(&leido);
  if (!texto) return std::nullopt;
  // With exceptions off, malformed text gives a discarded value instead of throwing. The keys are
  // not checked, so a caller must not count on "fecha" or "motivo" being there.
  nlohmann::json documento = nlohmann::json::parse(*texto, nullptr, /*allow_exceptions=*/false);
  if (documento.is_discarded()) return std::nullopt;
  return documento;
}

puro::Resultado<nucleo::ValorRespuesta, nucleo::ErrorNegocio> info_datos_locales(
    const std::filesystem::path& ruta_bd, const std::optional<std::string>& carpeta) {
  using nucleo::ValorRespuesta;
  const EstadoFacturacion f = PROBAR(leer_estado_facturacion(ruta_bd));
  // Either sign is enough: invoicing switched on, or a taxpayer loaded before it is switched on.
  const bool configurada = f.biller_habilitado || f.contribuyente_cargado;
  ValorRespuesta::Lista desaparece;
  for (const char* t : {"Las ventas y el historial de caja", "El inventario, las recetas y las compras",
                        "La configuración del local", "Los usuarios y sus contraseñas", "El diario fiscal",
                        "Las credenciales de la facturación electrónica",
                        "Las copias de seguridad que estén guardadas en esta misma carpeta"})
    desaparece.push_back(ValorRespuesta::texto(t));
  ValorRespuesta::Lista avisos = {ValorRespuesta::texto(
      "Eliminar los datos locales NO elimina los documentos que ya existan en SIFEN: lo que se emitió sigue "
      "emitido ante la DNIT.")};
  // The first warning is given in every case; this one is added only when there is numbering that
  // another installation could repeat.
  if (configurada)
    avisos.push_back(ValorRespuesta::texto(
        "Tenés facturación electrónica configurada: si cargás el mismo timbrado, establecimiento y punto de "
        "expedición en otra instalación sin trasladarle la continuidad de este equipo, el POS puede reutilizar "
        "numeración ya emitida."));
  return ValorRespuesta::dict({
      {"carpeta", carpeta ? ValorRespuesta::texto(*carpeta) : ValorRespuesta::nulo()},
      {"facturacion_configurada", ValorRespuesta::booleano(configurada)},
      {"desaparece", ValorRespuesta::lista(std::move(desaparece))},
      {"avisos", ValorRespuesta::lista(std::move(avisos))},
  });
}

bool entrar_copia_en_curso() {
  // The flag is read and the count raised under one lock. If they were apart, the shutdown could
  // find 0 in between and close while this copy starts.
  std::lock_guard l(copias().m);
  if (copias().cerradas) return false;
  ++copias().n;
  return true;
}

void salir_copia_en_curso() {
  std::lock_guard l(copias().m);
  --copias().n;
}

// The answer may be out of date once the lock is released, so it must not decide a shutdown;
// hay_copia_al_apagar does that. The mutex is taken inside contar_copias_en_curso and is not
// recursive, so it must not be held here.
bool hay_copia_en_curso() { return contar_copias_en_curso() > 0; }

bool hay_copia_al_apagar() {
  std::lock_guard l(copias().m);
  if (copias().n > 0) return true;
  // Set under the same lock that saw n at 0, so no entry can slip in between. Later calls find n
  // still at 0 and answer false again.
  copias().cerradas = true;
  return false;
}

int64_t contar_copias_en_curso() {
  std::lock_guard l(copias().m);
  return copias().n;
}

}  // namespace caja::configuracion
