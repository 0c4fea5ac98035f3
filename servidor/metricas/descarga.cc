/*
 * Packs the daily metric files into one ZIP while holding the meter's lock, and returns it
 * together with the temporary folder that contains it. The lock is taken first, then the files are
 * listed, and the folder is created only if that list has something in it. Each file is read whole
 * and added under its own write time, after the explanation text. Failures come back as text in
 * the result, and a guard releases the lock on return.
 */
#include "servidor/metricas/descarga.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "acceso/paquete.h"
#include "plataforma/archivos.h"
#include "servidor/metricas/zip.h"

namespace servidor::metricas {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Bounds the wait for the lock alone; the packing that follows is not timed.
constexpr auto kEsperaDescarga = 5s;

// The instant of a file's last write, in UTC.
std::optional<puro::tiempo::FechaHora> hora_de_escritura(const fs::path& ruta) {
  std::error_code ec;
  // The error_code overload reports a missing or unreadable file as a value, so the caller gets
  // nullopt instead of an exception.
  const auto t = fs::last_write_time(ruta, ec);
  if (ec) return std::nullopt;
  // The file clock may count from an epoch of its own, so the time is moved to the system clock
  // before it is read as seconds since 1970.
  const auto sistema = std::chrono::file_clock::to_sys(t);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sistema.time_since_epoch()).count();
  std::int64_t segundos = ns / 1'000'000'000;
  std::int64_t resto = ns % 1'000'000'000;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder. For ns = -1
  // it gives 0 seconds and -1, corrected here to -1 seconds and 999,999,999, which keeps the
  // fraction within 0 to 999,999,999.
  if (resto < 0) {
    resto += 1'000'000'000;
    --segundos;
  }
  auto r = puro::tiempo::fecha_hora_de_segundos(segundos, static_cast<std::int32_t>(resto));
  if (!r) return std::nullopt;
  return *r;
}

// In one read: the files are held still by the meter while they are packed.
std::optional<std::string> leer_entero(const fs::path& ruta) {
  // With O_NOFOLLOW the open fails if the last component of the path is a symbolic link, so a link
  // under a daily name counts as unreadable.
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string bytes;
  bool bien = ::fstat(fd, &st) == 0;
  if (bien) {
    // The size is taken once, so it is also the most that will be read. An empty file gives an
    // empty string, which the caller can tell apart from nullopt.
    bytes.resize(static_cast<std::size_t>(st.st_size));
    const ssize_t n = plataforma::archivos::leer_hasta(fd, bytes.data(), bytes.size());
    bien = n >= 0;
    if (bien) bytes.resize(static_cast<std::size_t>(n));  // shorter than it said
  }
  ::close(fd);
  if (!bien) return std::nullopt;
  return bytes;
}

// Stops at the first failure and may leave a partial ZIP behind; removing it falls to the caller,
// whose temporary folder holds it.
puro::ResultadoNada<std::string> empaquetar(const fs::path& zip, const std::vector<fs::path>& archivos) {
  auto escritor = EscritorZip::crear(zip);
  if (!escritor) return puro::falla(std::move(escritor).error());
  // The explanation has no file behind it, so its entry carries the current time.
  if (auto r = escritor->agregar("LEEME.txt", kLeeme, puro::tiempo::reloj_sistema().ahora()); !r) return r;
  for (const fs::path& archivo : archivos) {
    auto bytes = leer_entero(archivo);
    if (!bytes) return puro::falla("no se pudo leer " + archivo.filename().string());
    auto hora = hora_de_escritura(archivo);
    if (!hora) return puro::falla("no se pudo leer la hora de " + archivo.filename().string());
    // Only the file name goes in, without its folder, so the entries sit at the root of the ZIP.
    if (auto r = escritor->agregar(archivo.filename().string(), *bytes, *hora); !r) return r;
  }
  // Closing can fail too, and its result is the result of the whole packing.
  return escritor->cerrar();
}

}  // namespace

// The header's extern declaration gives this constant external linkage, which a const at namespace
// scope would otherwise lack. A test fixes its 39 lines and the places of the blank ones, so an
// edit here may need one there.
const std::string_view kLeeme =
    "Métricas locales de respuesta, CSV UTF-8 con columnas estables:\n"
    "\n"
    "hora: fecha y hora de Paraguay (America/Asuncion, de la misma fuente que el resto\n"
    "del POS: no depende de la zona de Windows), ISO 8601, al terminar la respuesta.\n"
    "metodo: método HTTP de una lista cerrada (GET, POST, PUT, DELETE, PATCH, HEAD,\n"
    "OPTIONS) u «otro»: nunca el texto que mandó el aparato. ruta: REGLA de Flask, sin valores ni query string\n"
    "(vacía si no hubo regla, por ejemplo un 404 o 405).\n"
    "lado: cliente, mozo, caja, cocina, admin u otro, según PREFIJOS_LADO.\n"
    "ms: milisegundos con tres decimales, medidos con reloj monótono desde el\n"
    "before_request hasta el after_request; no incluye la transferencia al navegador.\n"
    "codigo: código de respuesta HTTP; aparato: hash de 16 caracteres hexadecimales\n"
    "de la IP con sal aleatoria del proceso, que no se guarda. Cambia al reiniciar;\n"
    "una IP compartida cuenta como un aparato. No identifica personas.\n"
    "espera_ms: milisegundos que ESTA medición esperó su turno para escribirse. No\n"
    "está incluido en ms. Si crece con el local lleno, el que demora es el medidor\n"
    "y no el POS: restalo antes de sacar conclusiones.\n"
    "escritura_ms: milisegundos que tardó en escribirse la fila ANTERIOR (la propia\n"
    "no se conoce hasta terminar). Vacío en la primera fila del arranque.\n"
    "descartadas: mediciones que NO se anotaron desde la fila anterior porque el\n"
    "medidor estaba ocupado: se espera a lo sumo 50 ms y se descarta, para que medir\n"
    "nunca frene un pedido. Si es mayor que cero, a ese tramo le faltan filas.\n"
    "\n"
    "Encabezado y orden:\n"
    "hora,metodo,ruta,lado,ms,codigo,aparato,espera_ms,escritura_ms,descartadas.\n"
    "Se excluye /static/. Una fila final con ruta «Límite diario alcanzado», lado\n"
    "otro y las demás columnas vacías indica que se dejó de medir ese día.\n"
    "Se conservan hoy y los 13 días anteriores; máximo 64 MiB por CSV, aviso incluido\n"
    "(unas 600.000 filas; un día largo con ~40 celulares y las pantallas del personal\n"
    "sondeando ronda las 400.000). La limpieza de días viejos corre al primer pedido\n"
    "de cada día o arranque, no en cada pedido.\n"
    "La carpeta sobrevive a la desinstalación del programa, como el resto de la casa del host.\n"
    "Mejor esfuerzo: una falla descarta la medición sin modificar la respuesta.\n"
    "El append se serializa entre pedidos del proceso para no duplicar el encabezado\n"
    "ni superar el tope. No usa base, red ni hilos nuevos.\n"
    "\n"
    "Dónde vive: en la casa del HOST (`host_root()/metricas`), no en la del negocio.\n"
    "El tiempo de respuesta es una propiedad de la MÁQUINA: no viaja en una copia del\n"
    "negocio ni se toca al «Eliminar los datos de esta instalación» (la casa del\n"
    "negocio tiene su contenido custodiado por demo_datos_recuperacion).\n";

puro::Resultado<std::optional<ZipMetricas>, std::string> armar_zip_metricas(MedidorRespuesta& medidor,
                                                                           puro::tiempo::Fecha hoy) {
  // Tried, not waited on: a row holds the meter for microseconds, and the
  // download gives up after 5 s rather than queue behind another download.
  const auto limite = std::chrono::steady_clock::now() + kEsperaDescarga;
  // The lock is tried before the clock is checked, so there is at least one attempt, and a lock
  // that comes free is noticed after about a millisecond.
  while (!medidor.candado.try_lock()) {
    if (std::chrono::steady_clock::now() >= limite) return puro::falla(std::string("el medidor está ocupado"));
    std::this_thread::sleep_for(1ms);
  }
  // The loop above already owns the lock, so the guard adopts it; locking again here would be an
  // error.
  std::unique_lock candado(medidor.candado, std::adopt_lock);

  const auto archivos = archivos_diarios(medidor.carpeta / "metricas", hoy, false);
  // Having nothing to pack is a success with an empty optional, not a failure.
  if (archivos.empty()) return std::optional<ZipMetricas>();

  auto carpeta = acceso::paquete::crear_carpeta_temporal("velmo-metricas");
  if (!carpeta) return puro::falla(carpeta.error().descripcion);
  // Braced initializers run left to right, so the path is read before the folder is moved from.
  // The order of the fields in ZipMetricas therefore matters.
  ZipMetricas zip{carpeta->ruta() / "metricas-respuesta.zip", std::move(carpeta).valor()};
  // On failure `zip` goes out of scope before the lock guard does, so the folder and any partial
  // ZIP are deleted while the meter is still held.
  if (auto r = empaquetar(zip.zip, archivos); !r) return puro::falla(std::move(r).error());
  return std::optional<ZipMetricas>(std::move(zip));
}

}  // namespace servidor::metricas
