#include "servidor/metricas/medidor.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <system_error>

#include "plataforma/archivos.h"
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

// The texts of a row are written by hand: they are made for every answer,
// and printf's parsing of its format cost more than the rest of the row.

// `n` (0 <= n < 10^ancho) in exactly `ancho` decimal digits.
void agregar_digitos(std::string& t, unsigned n, int ancho) {
  char d[10];
  for (int i = ancho - 1; i >= 0; --i, n /= 10) d[i] = static_cast<char>('0' + n % 10);
  t.append(d, static_cast<std::size_t>(ancho));
}

void agregar_entero(std::string& t, std::uint64_t n) {
  char d[20];
  t.append(d, std::to_chars(d, d + sizeof d, n).ptr);
}

void agregar_milisegundos(std::string& t, microseconds d) {
  const long long us = std::max<long long>(d.count(), 0);
  agregar_entero(t, static_cast<std::uint64_t>(us / 1000));
  t += '.';
  agregar_digitos(t, static_cast<unsigned>(us % 1000), 3);
}

void agregar_hora(std::string& t, const puro::tiempo::HoraParaguay& h) {
  const auto& l = h.local;
  const int minutos = (h.desfase < 0 ? -h.desfase : h.desfase) / 60;
  agregar_digitos(t, static_cast<unsigned>(l.fecha.anio), 4);  // years 1 to 9999
  t += '-';
  agregar_digitos(t, static_cast<unsigned>(l.fecha.mes), 2);
  t += '-';
  agregar_digitos(t, static_cast<unsigned>(l.fecha.dia), 2);
  t += 'T';
  agregar_digitos(t, static_cast<unsigned>(l.segundos / 3600), 2);
  t += ':';
  agregar_digitos(t, static_cast<unsigned>(l.segundos / 60 % 60), 2);
  t += ':';
  agregar_digitos(t, static_cast<unsigned>(l.segundos % 60), 2);
  t += '.';
  agregar_digitos(t, static_cast<unsigned>(l.nanos / 1000000), 3);
  t += h.desfase < 0 ? '-' : '+';
  agregar_digitos(t, static_cast<unsigned>(minutos / 60), 2);
  t += ':';
  agregar_digitos(t, static_cast<unsigned>(minutos % 60), 2);
}

void agregar_hex16(std::string& t, std::uint64_t v) {
  static constexpr char kHex[] = "0123456789abcdef";
  char d[16];
  for (int i = 15; i >= 0; --i, v >>= 4) d[i] = kHex[v & 15];
  t.append(d, sizeof d);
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

// One open-append-close: no handle stays open between writes.
bool anexar(const fs::path& ruta, std::string_view bytes) {
  const int fd = abrir_para_anexar(ruta);
  if (fd < 0) return false;
  const bool escrito = plataforma::archivos::escribir_todo(fd, bytes);
  return (::close(fd) == 0) && escrito;
}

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

// ---- Turns ------------------------------------------------------------------

// The rows that asked for their turn and were not yet taken in, in the order
// they came. Whichever thread finds the meter free writes every waiting row
// in one batch: the row's own thread, or the one that just wrote the batch
// before and looks again once it lets the meter go, so that a row waits for
// a thread that is running, not for one that must be woken. When the meter
// is held by another kind of holder (the metrics download), one thread
// watches over the rows: it waits for the meter until the first row's 50 ms
// pass, and drops the rows whose time is up.
struct MedidorRespuesta::Turnos {
  struct Fila {
    std::string columnas;  // the first seven columns, each followed by ","
    puro::tiempo::Fecha fecha;
    reloj::time_point pedido;  // when it asked for its turn
    reloj::time_point limite;  // 50 ms later
    std::function<void()> hecha;
  };

  std::mutex m;
  std::vector<Fila> pendientes;
  bool escribiendo = false;  // the meter's holder is writing rows, and looks again before it goes
  bool con_vigia = false;    // a thread watches over the waiting rows

  // The path of the last day a row was written for; under the meter's lock.
  puro::tiempo::Fecha fecha_de_ruta;
  std::optional<std::filesystem::path> ruta_del_dia;
};

std::size_t filas_en_espera(MedidorRespuesta& medidor) {
  std::lock_guard g(medidor.turnos->m);
  return medidor.turnos->pendientes.size();
}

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
    : carpeta(std::move(c)), clave_aparato(clave), turnos(std::make_unique<Turnos>()) {}

std::string milisegundos(microseconds d) {
  std::string t;
  agregar_milisegundos(t, d);
  return t;
}

std::string formatear_hora(const puro::tiempo::HoraParaguay& h) {
  std::string t;
  agregar_hora(t, h);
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

namespace {

using Turnos = MedidorRespuesta::Turnos;
using Fila = Turnos::Fila;

// Takes in the rows waiting now, for the thread that holds the meter's
// lock, which is from now on writing (and so looks again for rows once it
// lets the meter go); a watching thread stops watching. A row whose 50 ms
// passed goes to `caidas`, counted as dropped. Gives the instant the rows
// were taken in.
reloj::time_point tomar_pendientes(MedidorRespuesta& m, std::vector<Fila>& tanda, std::vector<Fila>& caidas) {
  Turnos& t = *m.turnos;
  std::lock_guard l(t.m);
  const auto tomada = reloj::now();
  tanda.swap(t.pendientes);
  t.escribiendo = true;
  t.con_vigia = false;
  auto vencidas = std::stable_partition(tanda.begin(), tanda.end(), [&](const Fila& f) { return f.limite >= tomada; });
  for (auto it = vencidas; it != tanda.end(); ++it) caidas.push_back(std::move(*it));
  tanda.erase(vencidas, tanda.end());
  m.descartadas.fetch_add(caidas.size());
  return tomada;
}

// Rows that waited their 50 ms while another held the meter (the metrics
// download does, while it packs the files) go to `caidas`, counted.
// `esperado` is the limit the watching thread waited for: the first row's
// then, which a writer may have taken in meanwhile.
void descartar_vencidas(MedidorRespuesta& m, std::vector<Fila>& caidas, reloj::time_point esperado) {
  Turnos& t = *m.turnos;
  std::lock_guard l(t.m);
  const auto ahora = reloj::now();
  auto& p = t.pendientes;
  auto quedan = std::stable_partition(p.begin(), p.end(), [&](const Fila& f) { return f.limite > ahora; });
  if (quedan == p.end() && !p.empty() && p.front().limite == esperado) {
    // The row waited for goes even when the clock says otherwise: its wait
    // ended, and the watching thread must not wait for it again.
    std::rotate(p.begin(), p.begin() + 1, p.end());
    quedan = p.end() - 1;
  }
  for (auto it = quedan; it != p.end(); ++it) caidas.push_back(std::move(*it));
  p.erase(quedan, p.end());
  m.descartadas.fetch_add(caidas.size());
}

// Steps 4 to 9 for the rows taken in at `tomada`, with the meter's lock
// held: as few appends as the days and the cap allow (one, unless a day's
// file starts among them).
void escribir_tanda(MedidorRespuesta& m, const std::vector<Fila>& tanda, reloj::time_point tomada) {
  Turnos& t = *m.turnos;
  // 4. The drops since the last written row go to the first row written.
  std::uint64_t sin_informar = m.descartadas.load();
  std::string texto;               // for archivo_actual
  std::uint64_t informadas = 0;    // what texto's first row reports
  bool con_marca = false;          // texto ends with the marker row
  auto volcar = [&] {
    if (texto.empty()) return;
    const auto antes = reloj::now();
    if (anexar(*m.archivo_actual, texto)) {
      m.ultima_escritura.clear();
      agregar_milisegundos(m.ultima_escritura, duration_cast<microseconds>(reloj::now() - antes));
      m.bytes_escritos += texto.size();
      m.descartadas.fetch_sub(informadas);
      sin_informar -= informadas;
      if (con_marca) m.archivo_lleno = m.archivo_actual;
    } else {
      m.archivo_actual.reset();  // the next row reads the file's real size again
    }
    texto.clear();
    informadas = 0;
    con_marca = false;
  };

  for (const Fila& f : tanda) {
    // 5. to 6.
    if (!t.ruta_del_dia || !(t.fecha_de_ruta == f.fecha)) {
      t.ruta_del_dia = m.carpeta / "metricas" / nombre_de_archivo(f.fecha);
      t.fecha_de_ruta = f.fecha;
    }
    const fs::path& ruta = *t.ruta_del_dia;
    if (!m.archivo_actual || m.archivo_actual->native() != ruta.native()) {
      volcar();
      if (!empezar_archivo(m, ruta, f.fecha)) continue;
    }
    if (con_marca || (m.archivo_lleno && m.archivo_lleno->native() == ruta.native())) continue;

    // 7. The line goes straight after the text of the rows before it.
    const std::uint64_t ocupados = m.bytes_escritos + texto.size();
    const std::uint64_t descartadas = texto.empty() ? sin_informar : 0;
    const std::size_t inicio_linea = texto.size();
    if (ocupados == 0) texto += kCabecera;
    texto += f.columnas;
    agregar_milisegundos(texto, duration_cast<microseconds>(tomada - f.pedido));
    texto += ',';
    texto += m.ultima_escritura;
    texto += ',';
    agregar_entero(texto, descartadas);
    texto += '\n';

    // 8. The last row that fits leaves room for the marker.
    if (m.bytes_escritos + (texto.size() - 1) >= kLimiteLinea) {
      texto.resize(inicio_linea);
      std::string marca = ocupados == 0 ? std::string(kCabecera) : std::string();
      marca += kMarcaLleno;
      if (ocupados + marca.size() > kTopeArchivo) {
        m.archivo_lleno = m.archivo_actual;
      } else {
        texto += marca;
        con_marca = true;
      }
      continue;
    }

    // 9.
    if (inicio_linea == 0) informadas = descartadas;
  }
  volcar();
}

// How long the watching thread tries the meter's lock before it sleeps on
// it: a writer holds it for about ten microseconds, and a thread put to
// sleep comes back much later than that (and the holder pays for waking it).
// Between tries it offers its processor, which the holder may be waiting for.
constexpr auto kGiroPorElCandado = std::chrono::microseconds(20);

bool tomar_candado(MedidorRespuesta& m, reloj::time_point limite) {
  const auto fin_giro = std::min(limite, reloj::now() + kGiroPorElCandado);
  do {
    if (m.candado.try_lock()) return true;
    sched_yield();
  } while (reloj::now() < fin_giro);
  return m.candado.try_lock_until(limite);
}

void avisar(std::vector<Fila>& filas) {
  for (Fila& f : filas) {
    try {
      f.hecha();
    } catch (...) {
      // Its owner's failure: the other rows are still told.
    }
  }
  filas.clear();
}

// With the meter's lock held: writes the rows waiting now as one batch, lets
// the meter go, and tells the rows' owners (outside both locks).
void escribir_lo_que_espera(MedidorRespuesta& m, std::vector<Fila>& tanda, std::vector<Fila>& caidas) {
  Turnos& t = *m.turnos;
  {
    std::unique_lock candado(m.candado, std::adopt_lock);
    const auto tomada = tomar_pendientes(m, tanda, caidas);
    try {
      escribir_tanda(m, tanda, tomada);
    } catch (...) {
      // Out of memory: the rows are lost, as on any failure.
      m.archivo_actual.reset();
    }
    std::lock_guard l(t.m);
    t.escribiendo = false;
  }
  avisar(tanda);
  avisar(caidas);
}

// After this thread found the meter held: whether it is now the one that
// watches over the waiting rows. A writer that holds the meter looks again
// once it lets it go, and one watching thread is enough.
bool vigilar_si_hace_falta(Turnos& t) {
  std::lock_guard l(t.m);
  if (t.pendientes.empty() || t.escribiendo || t.con_vigia) return false;
  t.con_vigia = true;
  return true;
}

// The waiting rows' turn, from a thread that just queued a row or just wrote
// a batch: it writes while it finds the meter free and rows waiting. When
// the meter is held, its holder, if writing, looks again before it goes (it
// clears `escribiendo` and then looks, both under the rows' lock, so a row
// queued before that clear is found); otherwise this thread may become the
// watching one.
void escribir_mientras_haya(MedidorRespuesta& m) {
  Turnos& t = *m.turnos;
  std::vector<Fila> tanda, caidas;
  while (true) {
    {
      std::lock_guard l(t.m);
      if (t.pendientes.empty()) return;
    }
    if (m.candado.try_lock()) {
      escribir_lo_que_espera(m, tanda, caidas);
      continue;
    }
    if (!vigilar_si_hace_falta(t)) return;
    // 3. Watching: the meter within the first waiting row's 50 ms, or that
    // row and those whose time is up are dropped.
    while (true) {
      reloj::time_point primer_limite;
      {
        std::lock_guard l(t.m);
        if (t.pendientes.empty()) {
          t.con_vigia = false;
          return;
        }
        primer_limite = t.pendientes.front().limite;
      }
      if (tomar_candado(m, primer_limite)) {
        escribir_lo_que_espera(m, tanda, caidas);  // stops watching
        break;
      }
      descartar_vencidas(m, caidas, primer_limite);
      avisar(caidas);
    }
  }
}

// The row's turn, with `hecha` told once it is in the file, lost or
// dropped. The caller holds the meter until this returns.
void registrar_en_turno(MedidorRespuesta& m, reloj::time_point inicio, std::string_view metodo,
                        std::string_view etiqueta, std::uint16_t estado, std::string_view ip,
                        std::function<void()> hecha) {
  Fila f;
  try {
    // 1. The duration and the instant, before anything else.
    const auto ms = milisegundos(duration_cast<microseconds>(reloj::now() - inicio));
    const auto local = puro::tiempo::utc_a_paraguay(puro::tiempo::reloj_sistema().ahora());
    if (!local) {
      hecha();
      return;
    }

    // 2. The columns that need no lock. Only the label can hold a text
    // that needs quoting; the others are the recorder's own.
    f.fecha = local->local.fecha;
    std::string& c = f.columnas;
    c.reserve(112 + etiqueta.size());
    agregar_hora(c, *local);
    c += ',';
    c += metodo_conocido(metodo);
    c += ',';
    agregar_columna(c, etiqueta);
    c += ',';
    c += lado_de_ruta(etiqueta);
    c += ',';
    c += ms;
    c += ',';
    agregar_entero(c, estado);
    c += ',';
    agregar_hex16(c, siphash13(m.clave_aparato[0], m.clave_aparato[1], ip));
    c += ',';
  } catch (...) {
    hecha();  // out of memory: the row is lost
    return;
  }

  // 3. The row's turn: at most 50 ms until a writing thread takes it in.
  Turnos& t = *m.turnos;
  f.pedido = reloj::now();
  f.limite = f.pedido + kEsperaMaxima;
  f.hecha = std::move(hecha);
  {
    std::lock_guard l(t.m);
    t.pendientes.push_back(std::move(f));
  }
  escribir_mientras_haya(m);
}

}  // namespace

MedidorRespuesta::~MedidorRespuesta() = default;

void registrar_respuesta(std::shared_ptr<MedidorRespuesta> medidor, reloj::time_point inicio,
                         std::string_view metodo, std::string_view etiqueta, std::uint16_t estado,
                         std::string_view ip, std::function<void()> hecha) {
  registrar_en_turno(*medidor, inicio, metodo, etiqueta, estado, ip, std::move(hecha));
}

void registrar_respuesta(MedidorRespuesta& m, reloj::time_point inicio, std::string_view metodo,
                         std::string_view etiqueta, std::uint16_t estado, std::string_view ip) {
  // The row is usually written within microseconds, sooner than a sleeping
  // thread would wake: this thread looks for a while before it sleeps, and
  // the writing thread wakes it only when it does sleep. A sleeper returns
  // only once told under the lock: had it returned on `estado` alone, the
  // writing thread could still be on its way to the lock of an `espera`
  // already gone.
  enum : int { kEsperando, kDurmiendo, kLista };
  struct {
    std::atomic<int> estado{kEsperando};
    std::mutex m;
    std::condition_variable cv;
    bool avisado = false;
  } espera;
  // The caller keeps the meter until this returns, whatever the rows this
  // thread writes meanwhile tell their owners.
  registrar_en_turno(m, inicio, metodo, etiqueta, estado, ip, [&espera] {
    if (espera.estado.exchange(kLista) != kDurmiendo) return;  // `espera` may be gone from here
    std::lock_guard l(espera.m);
    espera.avisado = true;
    espera.cv.notify_one();
  });
  const auto fin_giro = reloj::now() + std::chrono::microseconds(50);
  while (espera.estado.load() == kEsperando && reloj::now() < fin_giro) sched_yield();  // the writer may need it
  std::unique_lock l(espera.m);
  int esperando = kEsperando;
  if (!espera.estado.compare_exchange_strong(esperando, kDurmiendo)) return;  // ready
  espera.cv.wait(l, [&] { return espera.avisado; });
}

}  // namespace servidor::metricas
