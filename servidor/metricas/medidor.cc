#include "servidor/metricas/medidor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "plataforma/azar.h"
#include "servidor/metricas/siphash.h"

namespace servidor::metricas {
namespace {

namespace fs = std::filesystem;
using reloj = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::microseconds;

constexpr std::uint64_t kLimiteLinea = kTopeArchivo - kMarcaLleno.size();  // 67,108,826

struct Prefijo {
  std::string_view prefijo;
  std::string_view lado;
};

constexpr Prefijo kPrefijosLado[] = {
    {"/api/sesion/<int:id_sesion>/tomar", "mozo"},
    {"/api/sesion/<int:id_sesion>/soltar", "mozo"},
    {"/api/sesion/<int:id_sesion>/reasignar", "mozo"},
    {"/api/sesion/<int:id_sesion>/cobrar", "caja"},
    {"/api/sesion/<int:id_sesion>/cancelaciones", "caja"},
    {"/api/sesion/<int:id_sesion>/comensal", "cliente"},
    {"/api/sesion/<int:id_sesion>/pedido", "cliente"},
    {"/api/sesion/<int:id_sesion>/llamar", "cliente"},
    {"/api/sesion/<int:id_sesion>/receptor", "cliente"},
    {"/api/sesion/<int:id_sesion>/cuenta", "cliente"},
    {"/api/sesion/actual", "cliente"},
    {"/api/menu", "cliente"},
    {"/api/mesa/", "cliente"},
    {"/api/mi-cuenta", "cliente"},
    {"/api/cuenta/", "cliente"},
    {"/mesa/", "cliente"},
    {"/menu", "cliente"},
    {"/llevar", "cliente"},
    {"/cuenta/", "cliente"},
    {"/api/mozo/", "mozo"},
    {"/mozo", "mozo"},
    {"/api/plato-listo/", "mozo"},
    {"/api/llamado/", "mozo"},
    {"/api/cajero/", "caja"},
    {"/cajero", "caja"},
    {"/api/turno", "caja"},
    {"/api/cocina/", "cocina"},
    {"/cocina", "cocina"},
    {"/api/mi-estacion", "cocina"},
    {"/api/admin/", "admin"},
    {"/admin", "admin"},
};

std::array<std::uint64_t, 2> claves_al_azar() {
  std::array<std::uint64_t, 2> k{};
  unsigned char bytes[sizeof k];
  if (plataforma::azar::llenar(bytes)) {
    std::memcpy(k.data(), bytes, sizeof k);
  } else {
    // The tag only has to differ from one start to the next.
    std::random_device azar;
    for (auto& palabra : k) palabra = (std::uint64_t{azar()} << 32) ^ azar();
  }
  return k;
}

std::string_view metodo_conocido(std::string_view metodo) {
  for (std::string_view m : {"GET", "POST", "PUT", "DELETE", "PATCH", "HEAD", "OPTIONS"})
    if (metodo == m) return m;
  return "otro";
}

void agregar_columna(std::string& linea, std::string_view texto) {
  if (texto.find_first_of(",\"\r\n") == std::string_view::npos) {
    linea += texto;
    return;
  }
  linea += '"';
  for (char c : texto) {
    if (c == '"') linea += '"';
    linea += c;
  }
  linea += '"';
}

std::string hex16(std::uint64_t v) {
  char t[17];
  std::snprintf(t, sizeof t, "%016llx", static_cast<unsigned long long>(v));
  return t;
}

std::optional<puro::tiempo::Fecha> fecha_del_nombre(std::string_view nombre) {
  if (nombre.size() != 24 || !nombre.starts_with("respuesta-") || !nombre.ends_with(".csv")) return std::nullopt;
  std::string_view f = nombre.substr(10, 10);
  auto numero = [&](std::size_t desde, std::size_t largo) -> std::optional<int> {
    int n = 0;
    for (std::size_t i = desde; i < desde + largo; ++i) {
      if (f[i] < '0' || f[i] > '9') return std::nullopt;
      n = n * 10 + (f[i] - '0');
    }
    return n;
  };
  if (f[4] != '-' || f[7] != '-') return std::nullopt;
  auto a = numero(0, 4), m = numero(5, 2), d = numero(8, 2);
  if (!a || !m || !d) return std::nullopt;
  auto fecha = puro::tiempo::fecha_py(*a, *m, *d);
  if (!fecha) return std::nullopt;
  return *fecha;
}

// The day's file opened for appending (created when missing; never through a
// link), or -1.
int abrir_para_anexar(const fs::path& ruta) {
  return ::open(ruta.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
}

bool escribir_todo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The file of one row: opened for that row alone and closed with it.
struct ArchivoDeLaFila {
  int fd = -1;
  reloj::duration apertura{};
  ~ArchivoDeLaFila() { cerrar(); }
  bool cerrar() {
    if (fd < 0) return true;
    const bool ok = ::close(fd) == 0;
    fd = -1;
    return ok;
  }
};

// Whether the file ends with the marker row; none when it cannot be read.
std::optional<bool> termina_en_marca(const fs::path& ruta, std::uint64_t tamano) {
  if (tamano < kMarcaLleno.size()) return false;
  int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string cola(kMarcaLleno.size(), '\0');
  ssize_t n = ::pread(fd, cola.data(), cola.size(), static_cast<off_t>(tamano - cola.size()));
  ::close(fd);
  if (n != static_cast<ssize_t>(cola.size())) return std::nullopt;
  return cola == kMarcaLleno;
}

// Step 5 of a row: starts the day's file. False drops the row.
bool empezar_archivo(MedidorRespuesta& m, const fs::path& ruta, puro::tiempo::Fecha hoy) {
  const fs::path metricas = m.carpeta / "metricas";
  std::error_code ec;
  fs::create_directory(metricas, ec);
  if (ec) return false;
  archivos_diarios(metricas, hoy, true);
  auto estado = fs::symlink_status(ruta, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return false;
  std::uint64_t tamano = 0;
  if (fs::exists(estado)) {
    if (fs::is_symlink(estado) || !fs::is_regular_file(estado)) return false;
    tamano = fs::file_size(ruta, ec);
    if (ec) return false;
    if (tamano > 0) {
      auto lleno = termina_en_marca(ruta, tamano);
      if (!lleno) return false;
      if (*lleno) {
        m.archivo_lleno = ruta;
        m.archivo_actual = ruta;
        return false;
      }
    }
  }
  m.bytes_escritos = tamano;
  m.archivo_actual = ruta;
  return true;
}

}  // namespace

CandadoMedidor::CandadoMedidor() {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_settype(&a, PTHREAD_MUTEX_ADAPTIVE_NP);
  pthread_mutex_init(&m_, &a);
  pthread_mutexattr_destroy(&a);
}

CandadoMedidor::~CandadoMedidor() { pthread_mutex_destroy(&m_); }

void CandadoMedidor::lock() { pthread_mutex_lock(&m_); }

bool CandadoMedidor::try_lock() { return pthread_mutex_trylock(&m_) == 0; }

void CandadoMedidor::unlock() { pthread_mutex_unlock(&m_); }

bool CandadoMedidor::try_lock_until(reloj::time_point limite) {
  // steady_clock is CLOCK_MONOTONIC.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(limite.time_since_epoch()).count();
  const timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  int r;
  do {
    r = pthread_mutex_clocklock(&m_, CLOCK_MONOTONIC, &ts);
  } while (r == EINTR);
  return r == 0;
}

MedidorRespuesta::MedidorRespuesta(fs::path c) : MedidorRespuesta(std::move(c), claves_al_azar()) {}

MedidorRespuesta::MedidorRespuesta(fs::path c, std::array<std::uint64_t, 2> clave)
    : carpeta(std::move(c)), clave_aparato(clave) {}

std::string milisegundos(microseconds d) {
  const long long us = std::max<long long>(d.count(), 0);
  char t[32];
  std::snprintf(t, sizeof t, "%lld.%03lld", us / 1000, us % 1000);
  return t;
}

std::string formatear_hora(const puro::tiempo::HoraParaguay& h) {
  const auto& l = h.local;
  const int desfase = h.desfase;
  const int minutos = (desfase < 0 ? -desfase : desfase) / 60;
  char t[64];
  std::snprintf(t, sizeof t, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", l.fecha.anio, l.fecha.mes, l.fecha.dia,
                l.segundos / 3600, l.segundos / 60 % 60, l.segundos % 60, l.nanos / 1000000, desfase < 0 ? '-' : '+',
                minutos / 60, minutos % 60);
  return t;
}

std::string nombre_de_archivo(puro::tiempo::Fecha f) {
  char t[32];
  std::snprintf(t, sizeof t, "respuesta-%04d-%02d-%02d.csv", f.anio, f.mes, f.dia);
  return t;
}

std::string_view lado_de_ruta(std::string_view etiqueta) {
  for (const auto& p : kPrefijosLado)
    if (etiqueta.starts_with(p.prefijo)) return p.lado;
  return "otro";
}

std::vector<fs::path> archivos_diarios(const fs::path& carpeta, puro::tiempo::Fecha hoy, bool borrar_viejos) {
  std::vector<fs::path> lista;
  auto corte = puro::tiempo::restar_dias(hoy, 13);
  std::error_code ec;
  fs::directory_iterator it(carpeta, ec), fin;
  if (ec) return lista;
  for (; it != fin; it.increment(ec)) {
    if (ec) break;
    const auto fecha = fecha_del_nombre(it->path().filename().string());
    if (!fecha) continue;
    std::error_code ec_tipo;
    const auto estado = it->symlink_status(ec_tipo);
    if (ec_tipo || fs::is_symlink(estado) || fs::is_directory(estado)) continue;
    if (corte && *fecha < *corte) {
      if (borrar_viejos) fs::remove(it->path(), ec_tipo);
      continue;
    }
    if (*fecha > hoy) continue;
    lista.push_back(it->path());
  }
  std::sort(lista.begin(), lista.end());
  return lista;
}

void registrar_respuesta(MedidorRespuesta& m, reloj::time_point inicio, std::string_view metodo,
                         std::string_view etiqueta, std::uint16_t estado, std::string_view ip) {
  // 1. The duration and the instant, before anything else.
  const auto ms = milisegundos(duration_cast<microseconds>(reloj::now() - inicio));
  const auto local = puro::tiempo::utc_a_paraguay(puro::tiempo::reloj_sistema().ahora());
  if (!local) return;

  // 2. The columns that need no lock.
  std::string columnas;
  columnas.reserve(160);
  agregar_columna(columnas, formatear_hora(*local));
  columnas += ',';
  agregar_columna(columnas, metodo_conocido(metodo));
  columnas += ',';
  agregar_columna(columnas, etiqueta);
  columnas += ',';
  agregar_columna(columnas, lado_de_ruta(etiqueta));
  columnas += ',';
  agregar_columna(columnas, ms);
  columnas += ',';
  agregar_columna(columnas, std::to_string(estado));
  columnas += ',';
  agregar_columna(columnas, hex16(siphash13(m.clave_aparato[0], m.clave_aparato[1], ip)));
  columnas += ',';

  // The day's file is opened before the meter is taken: the opening costs
  // as much as the rest of the row, and rows must not wait for each
  // other's. The append and the close happen under the meter, as the
  // accounting of the file's size needs.
  const fs::path ruta = m.carpeta / "metricas" / nombre_de_archivo(local->local.fecha);
  ArchivoDeLaFila archivo;
  {
    const auto t = reloj::now();
    archivo.fd = abrir_para_anexar(ruta);
    archivo.apertura = reloj::now() - t;
  }

  // 3. At most 50 ms for the meter; a row that cannot have it is dropped.
  const auto antes = reloj::now();
  std::unique_lock candado(m.candado, std::defer_lock);
  if (!candado.try_lock_until(antes + kEsperaMaxima)) {
    m.descartadas.fetch_add(1);
    return;
  }
  // 4.
  const std::uint64_t descartadas = m.descartadas.load();
  const auto espera = milisegundos(duration_cast<microseconds>(reloj::now() - antes));

  // 5. to 6.
  if ((!m.archivo_actual || m.archivo_actual->native() != ruta.native()) &&
      !empezar_archivo(m, ruta, local->local.fecha))
    return;
  if (m.archivo_lleno && m.archivo_lleno->native() == ruta.native()) return;

  // 7.
  std::string linea;
  if (m.bytes_escritos == 0) linea = kCabecera;
  linea += columnas;
  linea += espera;
  linea += ',';
  linea += m.ultima_escritura;
  linea += ',';
  linea += std::to_string(descartadas);
  linea += '\n';

  // The file may have been missing before the day's file was started.
  const auto antes_de_escribir = reloj::now();
  if (archivo.fd < 0) archivo.fd = abrir_para_anexar(ruta);

  // 8. The last row that fits leaves room for the marker.
  if (m.bytes_escritos + (linea.size() - 1) >= kLimiteLinea) {
    std::string marca = m.bytes_escritos == 0 ? std::string(kCabecera) : std::string();
    marca += kMarcaLleno;
    if (m.bytes_escritos + marca.size() > kTopeArchivo)
      m.archivo_lleno = ruta;
    else if (archivo.fd >= 0 && escribir_todo(archivo.fd, marca) && archivo.cerrar())
      m.archivo_lleno = ruta;
    return;
  }

  // 9.
  if (archivo.fd < 0 || !escribir_todo(archivo.fd, linea) || !archivo.cerrar()) {
    m.archivo_actual.reset();
    return;
  }
  m.ultima_escritura =
      milisegundos(duration_cast<microseconds>(archivo.apertura + (reloj::now() - antes_de_escribir)));
  m.bytes_escritos += linea.size();
  m.descartadas.fetch_sub(descartadas);
}

}  // namespace servidor::metricas
