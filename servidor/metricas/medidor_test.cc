#include "servidor/metricas/medidor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pruebas/apoyo.h"
#include "servidor/metricas/siphash.h"

namespace servidor::metricas {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using puro::tiempo::Fecha;
using puro::tiempo::FechaHora;
using reloj = std::chrono::steady_clock;

// Paraguay keeps -03 all year: local = UTC - 3 h.
FechaHora utc(Fecha f, int h, int m, int s, int ms = 0) { return {f, h * 3600 + m * 60 + s, ms * 1000000}; }

std::vector<std::string> lineas(const fs::path& ruta) {
  std::vector<std::string> r;
  std::istringstream in(pruebas::leer_archivo(ruta));
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

std::vector<std::string> columnas(const std::string& linea) {
  std::vector<std::string> r(1);
  bool comillas = false;
  for (char c : linea) {
    if (c == '"') comillas = !comillas;
    else if (c == ',' && !comillas) r.emplace_back();
    else r.back() += c;
  }
  return r;
}

struct Banco {
  pruebas::CarpetaTemporal casa;
  fs::path archivo(Fecha f) const { return casa / "metricas" / nombre_de_archivo(f); }
  // The day's file with its header, grown to `libres` bytes short of the
  // last size a row may leave. Sparse: the cap is compared against the
  // size, not the content.
  void casi_lleno(Fecha f, std::uint64_t libres) const {
    fs::create_directory(casa / "metricas");
    pruebas::escribir_archivo(archivo(f), std::string(kCabecera));
    fs::resize_file(archivo(f), kTopeArchivo - kMarcaLleno.size() - libres);
  }
  // The last `n` bytes of the day's file.
  std::string cola(Fecha f, std::size_t n) const {
    const auto tamano = fs::file_size(archivo(f));
    std::string cola(n, '\0');
    std::FILE* a = std::fopen(archivo(f).c_str(), "rb");
    std::fseek(a, static_cast<long>(tamano - n), SEEK_SET);
    cola.resize(std::fread(cola.data(), 1, n, a));
    std::fclose(a);
    return cola;
  }
};

TEST(Metricas, FormatosDeLasColumnas) {
  EXPECT_EQ(milisegundos(1234567us), "1234.567");
  EXPECT_EQ(milisegundos(5us), "0.005");
  EXPECT_EQ(milisegundos(0us), "0.000");
  EXPECT_EQ(milisegundos(std::chrono::microseconds(-3)), "0.000");
  EXPECT_EQ(formatear_hora({{{2026, 3, 5}, 8 * 3600 + 7 * 60 + 6, 500999999}, -10800, "-03"}),
            "2026-03-05T08:07:06.500-03:00");
  EXPECT_EQ(formatear_hora({{{1999, 12, 31}, 23 * 3600 + 59 * 60 + 59, 0}, -14400, "-04"}),
            "1999-12-31T23:59:59.000-04:00");
  EXPECT_EQ(nombre_de_archivo({2026, 1, 9}), "respuesta-2026-01-09.csv");
}

TEST(Metricas, LadoPorPrefijo) {
  const std::pair<std::string_view, std::string_view> casos[] = {
      {"/api/sesion/<int:id_sesion>/pedido", "cliente"},
      {"/api/sesion/<int:id_sesion>/tomar", "mozo"},
      {"/api/sesion/<int:id_sesion>/cobrar", "caja"},
      {"/api/sesion/<int:id_sesion>/canal", "otro"},
      {"/api/turno/<int:id_turno>/cierre", "caja"},
      {"/administracion", "admin"},
      {"/api/admin/qr/estado", "admin"},
      {"/api/menu/personal", "cliente"},
      {"/api/mi-estacion", "cocina"},
      {"/mesa/<mesa>", "cliente"},
      {"/api/salud", "otro"},
      {"", "otro"},
  };
  for (const auto& [etiqueta, lado] : casos) EXPECT_EQ(lado_de_ruta(etiqueta), lado) << etiqueta;
}

TEST(Metricas, ArchivosDiariosCatorceDias) {
  pruebas::CarpetaTemporal t;
  const Fecha hoy{2026, 3, 14};
  for (const char* n : {"respuesta-2026-03-14.csv", "respuesta-2026-03-01.csv", "respuesta-2026-02-28.csv",
                        "respuesta-2026-03-15.csv", "respuesta-2026-02-30.csv", "respuesta-2026-3-01.csvx",
                        "otra-cosa.csv"})
    pruebas::escribir_archivo(t / n, "x");
  fs::create_directory(t / "respuesta-2026-03-10.csv");
  fs::create_symlink(t / "respuesta-2026-03-14.csv", t / "respuesta-2026-03-12.csv");
  fs::create_symlink(t / "otra-cosa.csv", t / "respuesta-2026-01-01.csv");

  const std::vector<fs::path> esperados = {t / "respuesta-2026-03-01.csv", t / "respuesta-2026-03-14.csv"};
  EXPECT_EQ(archivos_diarios(t.ruta(), hoy, false), esperados);
  EXPECT_TRUE(fs::exists(t / "respuesta-2026-02-28.csv")) << "sin borrar_viejos no se borra nada";
  EXPECT_EQ(archivos_diarios(t.ruta(), hoy, true), esperados);
  EXPECT_FALSE(fs::exists(t / "respuesta-2026-02-28.csv")) << "el de hace 14 días se borra";
  EXPECT_TRUE(fs::exists(t / "respuesta-2026-03-15.csv")) << "uno de fecha futura no se toca";
  EXPECT_TRUE(fs::is_symlink(t / "respuesta-2026-01-01.csv")) << "un enlace no se borra";
  EXPECT_TRUE(fs::exists(t / "otra-cosa.csv"));
  EXPECT_TRUE(archivos_diarios(t / "no-existe", hoy, true).empty());
}

TEST(Metricas, FilasCabeceraYEscritura) {
  Banco b;
  const Fecha dia{2026, 5, 20};
  {
    MedidorRespuesta m(b.casa.ruta(), {11, 22});
    puro::tiempo::HoraFijaDelHilo hora(utc(dia, 15, 0, 1, 250));
    registrar_respuesta(m, reloj::now() - 3ms, "GET", "/api/sesion/<int:id_sesion>/pedido", 200, "192.168.0.7");
    registrar_respuesta(m, reloj::now(), "PROPFIND", "", 405, "::1");
    registrar_respuesta(m, reloj::now(), "POST", "/a,\"b\"", 404, "192.168.0.7");
  }
  {
    // A restart appends to the same day's file without a second header.
    MedidorRespuesta m(b.casa.ruta(), {5, 6});
    puro::tiempo::HoraFijaDelHilo hora(utc(dia, 16, 0, 0));
    registrar_respuesta(m, reloj::now(), "HEAD", "/mozo", 200, "127.0.0.1");
  }
  const auto l = lineas(b.archivo(dia));
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0] + "\n", kCabecera);
  EXPECT_EQ(pruebas::leer_archivo(b.archivo(dia)).substr(0, 75), kCabecera);

  auto c = columnas(l[1]);
  ASSERT_EQ(c.size(), 10u) << l[1];
  EXPECT_EQ(c[0], "2026-05-20T12:00:01.250-03:00");
  EXPECT_EQ(c[1], "GET");
  EXPECT_EQ(c[2], "/api/sesion/<int:id_sesion>/pedido");
  EXPECT_EQ(c[3], "cliente");
  EXPECT_GE(std::stod(c[4]), 3.0);
  EXPECT_EQ(c[5], "200");
  char tag[17];
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(siphash13(11, 22, "192.168.0.7")));
  EXPECT_EQ(c[6], tag);
  EXPECT_EQ(c[8], "") << "la primera fila tras arrancar no tiene escritura_ms";
  EXPECT_EQ(c[9], "0");

  c = columnas(l[2]);
  EXPECT_EQ(c[1], "otro");
  EXPECT_EQ(c[2], "");
  EXPECT_EQ(c[3], "otro");
  EXPECT_NE(c[8], "");
  EXPECT_EQ(columnas(l[3])[6], tag) << "la misma dirección, la misma marca";
  EXPECT_NE(l[3].find(",\"/a,\"\"b\"\"\","), std::string::npos) << l[3];

  c = columnas(l[4]);
  EXPECT_EQ(c[1], "HEAD");
  EXPECT_EQ(c[3], "mozo");
  EXPECT_EQ(c[8], "");
}

TEST(Metricas, FilasDescartadasMientrasOtroTieneElMedidor) {
  Banco b;
  const Fecha dia{2026, 5, 20};
  MedidorRespuesta m(b.casa.ruta(), {1, 2});
  puro::tiempo::HoraFijaDelHilo hora(utc(dia, 15, 0, 0));
  registrar_respuesta(m, reloj::now(), "GET", "/api/salud", 200, "127.0.0.1");
  {
    // Another holder (the metrics download does this while it packs).
    std::promise<void> tomado, soltar;
    std::thread otro([&] {
      std::lock_guard ocupado(m.candado);
      tomado.set_value();
      soltar.get_future().wait();
    });
    tomado.get_future().wait();
    const auto antes = reloj::now();
    registrar_respuesta(m, reloj::now(), "GET", "/api/salud", 200, "127.0.0.1");
    registrar_respuesta(m, reloj::now(), "GET", "/api/salud", 200, "127.0.0.1");
    EXPECT_GE(reloj::now() - antes, 100ms) << "cada fila esperó sus 50 ms";
    EXPECT_EQ(m.descartadas.load(), 2u);
    soltar.set_value();
    otro.join();
  }
  registrar_respuesta(m, reloj::now(), "GET", "/api/salud", 200, "127.0.0.1");
  registrar_respuesta(m, reloj::now(), "GET", "/api/salud", 200, "127.0.0.1");
  const auto l = lineas(b.archivo(dia));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(columnas(l[1])[9], "0");
  EXPECT_EQ(columnas(l[2])[9], "2");
  EXPECT_EQ(columnas(l[3])[9], "0");
  EXPECT_EQ(m.descartadas.load(), 0u);
}

TEST(Metricas, ElDiaEsElDeLaHoraDeLaFila) {
  Banco b;
  MedidorRespuesta m(b.casa.ruta());
  {
    // 23:59:59.999 in Paraguay is already the next day in UTC.
    puro::tiempo::HoraFijaDelHilo hora(utc({2026, 7, 2}, 2, 59, 59, 999));
    registrar_respuesta(m, reloj::now(), "GET", "/menu", 200, "10.0.0.2");
  }
  {
    puro::tiempo::HoraFijaDelHilo hora(utc({2026, 7, 2}, 3, 0, 0, 1));
    registrar_respuesta(m, reloj::now(), "GET", "/menu", 200, "10.0.0.2");
  }
  EXPECT_EQ(lineas(b.archivo({2026, 7, 1})).size(), 2u);
  const auto nuevo = lineas(b.archivo({2026, 7, 2}));
  ASSERT_EQ(nuevo.size(), 2u) << "el archivo del día nuevo empieza con su cabecera";
  EXPECT_EQ(columnas(nuevo[1])[0], "2026-07-02T00:00:00.001-03:00");
}

TEST(Metricas, TopeDiarioConSuMarca) {
  Banco b;
  const Fecha dia{2026, 5, 20};
  b.casi_lleno(dia, 60);
  puro::tiempo::HoraFijaDelHilo hora(utc(dia, 15, 0, 0));
  {
    MedidorRespuesta m(b.casa.ruta());
    registrar_respuesta(m, reloj::now(), "GET", "/api/salud", 200, "127.0.0.1");
    EXPECT_EQ(m.archivo_lleno, b.archivo(dia));
    registrar_respuesta(m, reloj::now(), "GET", "/api/salud", 200, "127.0.0.1");
  }
  const auto tamano = fs::file_size(b.archivo(dia));
  EXPECT_EQ(tamano, kTopeArchivo - 60);
  EXPECT_EQ(b.cola(dia, kMarcaLleno.size()), kMarcaLleno);
  EXPECT_EQ(kMarcaLleno.size(), 38u);
  {
    MedidorRespuesta m(b.casa.ruta());  // after a restart the marker is found
    registrar_respuesta(m, reloj::now(), "GET", "/api/salud", 200, "127.0.0.1");
    EXPECT_EQ(m.archivo_lleno, b.archivo(dia));
  }
  EXPECT_EQ(fs::file_size(b.archivo(dia)), tamano);
}

TEST(Metricas, ArchivoAgrandadoSeDaPorLlenoSinMarca) {
  Banco b;
  const Fecha dia{2026, 5, 20};
  fs::create_directory(b.casa / "metricas");
  pruebas::escribir_archivo(b.archivo(dia), "x");
  fs::resize_file(b.archivo(dia), kTopeArchivo - 20);
  puro::tiempo::HoraFijaDelHilo hora(utc(dia, 15, 0, 0));
  MedidorRespuesta m(b.casa.ruta());
  registrar_respuesta(m, reloj::now(), "GET", "/api/salud", 200, "127.0.0.1");
  EXPECT_EQ(m.archivo_lleno, b.archivo(dia));
  EXPECT_EQ(fs::file_size(b.archivo(dia)), kTopeArchivo - 20);
}

TEST(Metricas, SinCasaOConEnlaceNoSeEscribeNada) {
  pruebas::CarpetaTemporal t;
  puro::tiempo::HoraFijaDelHilo hora(utc({2026, 5, 20}, 15, 0, 0));
  MedidorRespuesta sin_casa(t / "no-existe");
  registrar_respuesta(sin_casa, reloj::now(), "GET", "/api/salud", 200, "127.0.0.1");
  EXPECT_FALSE(fs::exists(t / "no-existe"));

  fs::create_directory(t / "metricas");
  pruebas::escribir_archivo(t / "ajeno.txt", "de otro");
  fs::create_symlink(t / "ajeno.txt", t / "metricas" / nombre_de_archivo({2026, 5, 20}));
  MedidorRespuesta m(t.ruta());
  registrar_respuesta(m, reloj::now(), "GET", "/api/salud", 200, "127.0.0.1");
  EXPECT_EQ(pruebas::leer_archivo(t / "ajeno.txt"), "de otro") << "nada se escribe a través de un enlace";
}

TEST(Metricas, MuchosHilosDejanUnArchivoBienFormado) {
  // Rows from many threads at once, while another holder takes the meter
  // now and then for longer than a row waits: the header once, every line
  // whole, and every row either written or counted as dropped exactly once.
  Banco b;
  const Fecha dia{2026, 5, 20};
  const auto medidor = std::make_shared<MedidorRespuesta>(b.casa.ruta(), std::array<std::uint64_t, 2>{3, 4});
  MedidorRespuesta& m = *medidor;
  constexpr int kHilos = 24, kFilasPorHilo = 400;
  std::atomic<bool> listos{false};
  std::vector<std::optional<bool>> encontradas(kHilos * kFilasPorHilo);
  std::thread otro([&] {
    while (!listos.load()) {
      {
        std::lock_guard ocupado(m.candado);
        std::this_thread::sleep_for(60ms);
      }
      std::this_thread::sleep_for(100ms);
    }
  });
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h)
    hilos.emplace_back([&, h] {
      puro::tiempo::HoraFijaDelHilo hora(utc(dia, 15, 0, 0));
      for (int i = 0; i < kFilasPorHilo; ++i) {
        const std::string ruta = "/h/" + std::to_string(h) + "/" + std::to_string(i);
        if (i % 2)
          registrar_respuesta(m, reloj::now(), "GET", ruta, 200, "10.0.0.1");
        else {
          // Without waiting: the thread only learns that the row is done.
          std::promise<void> hecha;
          registrar_respuesta(medidor, reloj::now(), "POST", ruta, 201, "10.0.0.1", [&, i] {
            // Done means written (or dropped): a row is never found missing
            // and then written later.
            if (i % 40 == 0) encontradas[h * kFilasPorHilo + i] = pruebas::leer_archivo(b.archivo(dia)).find(ruta + ",") != std::string::npos;
            hecha.set_value();
          });
          hecha.get_future().wait();
        }
      }
    });
  for (auto& t : hilos) t.join();
  listos = true;
  otro.join();

  const std::string texto = pruebas::leer_archivo(b.archivo(dia));
  ASSERT_TRUE(texto.ends_with("\n"));
  ASSERT_TRUE(texto.starts_with(kCabecera));
  const auto l = lineas(b.archivo(dia));
  std::uint64_t descartadas = 0;
  std::set<std::string> rutas;
  std::vector<int> ultima(kHilos, -1);
  bool con_escritura = false;
  for (std::size_t i = 1; i < l.size(); ++i) {
    const auto c = columnas(l[i]);
    ASSERT_EQ(c.size(), 10u) << l[i];
    EXPECT_EQ(c[0], "2026-05-20T12:00:00.000-03:00");
    EXPECT_TRUE(c[1] == "GET" || c[1] == "POST") << l[i];
    EXPECT_TRUE(rutas.insert(c[2]).second) << "una fila escrita dos veces: " << l[i];
    EXPECT_LE(std::stod(c[7]), 50.0) << "ninguna fila espera más de 50 ms su turno";
    // Only the rows of the first write lack the time of a write before.
    if (!c[8].empty()) con_escritura = true;
    EXPECT_TRUE(!c[8].empty() || !con_escritura) << l[i];
    descartadas += std::stoull(c[9]);
    // Each thread's rows go in the order it made them.
    const int h = std::stoi(c[2].substr(3)), n = std::stoi(c[2].substr(c[2].rfind('/') + 1));
    EXPECT_GT(n, ultima[h]) << l[i];
    ultima[h] = n;
  }
  for (std::size_t i = 0; i < encontradas.size(); ++i)
    if (encontradas[i] == false) {
      const std::string ruta = "/h/" + std::to_string(i / kFilasPorHilo) + "/" + std::to_string(i % kFilasPorHilo);
      EXPECT_FALSE(rutas.contains(ruta)) << ruta << " se dio por hecha antes de estar en el archivo";
    }
  EXPECT_GT(descartadas + m.descartadas.load(), 0u) << "el otro dueño no hizo perder ninguna fila";
  EXPECT_EQ((l.size() - 1) + descartadas + m.descartadas.load(), std::uint64_t{kHilos * kFilasPorHilo});
}

// Another holder of the meter (the metrics download does this while it
// packs the files), for `cuanto`, from a thread of its own.
struct OtroDueno {
  OtroDueno(MedidorRespuesta& m, std::chrono::milliseconds cuanto) {
    std::promise<void> tomado;
    hilo = std::thread([&m, cuanto, &tomado] {
      std::lock_guard ocupado(m.candado);
      tomado.set_value();
      std::this_thread::sleep_for(cuanto);
    });
    tomado.get_future().wait();
  }
  ~OtroDueno() { hilo.join(); }
  std::thread hilo;
};

// Rows made by one thread without waiting for them, each at its own fixed
// time; another thread's row, made first, is the one that writes them.
void filas_que_esperan(const std::shared_ptr<MedidorRespuesta>& medidor,
                       const std::vector<std::pair<FechaHora, std::string>>& filas) {
  MedidorRespuesta& m = *medidor;
  std::thread primera([&] {
    puro::tiempo::HoraFijaDelHilo hora(filas.front().first);
    registrar_respuesta(m, reloj::now(), "GET", filas.front().second, 200, "10.0.0.2");
  });
  // The first row must be queued before the others, whatever the load.
  while (filas_en_espera(m) == 0) std::this_thread::sleep_for(1ms);
  for (std::size_t i = 1; i < filas.size(); ++i) {
    puro::tiempo::HoraFijaDelHilo hora(filas[i].first);
    registrar_respuesta(medidor, reloj::now(), "GET", filas[i].second, 200, "10.0.0.2", [] {});
  }
  primera.join();
}

TEST(Metricas, LasFilasQueEsperaronJuntasVanEnOrdenASusDias) {
  // Rows that queued while another held the meter are written together once
  // it is free: in the order they came, each in the file of its own day
  // (each file with its header), the first one carrying the drops.
  Banco b;
  const auto medidor = std::make_shared<MedidorRespuesta>(b.casa.ruta());
  MedidorRespuesta& m = *medidor;
  m.descartadas = 5;
  {
    OtroDueno otro(m, 30ms);
    filas_que_esperan(medidor, {{utc({2026, 7, 2}, 2, 59, 59, 990), "/uno"},
                                {utc({2026, 7, 2}, 3, 0, 0, 5), "/dos"},
                                {utc({2026, 7, 2}, 2, 59, 59, 999), "/tres"},
                                {utc({2026, 7, 2}, 3, 0, 1), "/cuatro"},
                                {utc({2026, 7, 2}, 2, 59, 59, 999), "/cinco"}});
  }
  const auto viejo = lineas(b.archivo({2026, 7, 1}));
  const auto nuevo = lineas(b.archivo({2026, 7, 2}));
  ASSERT_EQ(viejo.size(), 4u);
  ASSERT_EQ(nuevo.size(), 3u);
  EXPECT_EQ(viejo[0] + "\n", kCabecera);
  EXPECT_EQ(nuevo[0] + "\n", kCabecera);
  std::vector<std::string> rutas_viejo, rutas_nuevo;
  std::uint64_t descartadas = 0;
  for (std::size_t i = 1; i < viejo.size(); ++i) rutas_viejo.push_back(columnas(viejo[i])[2]);
  for (std::size_t i = 1; i < nuevo.size(); ++i) rutas_nuevo.push_back(columnas(nuevo[i])[2]);
  for (const auto* archivo : {&viejo, &nuevo})
    for (std::size_t i = 1; i < archivo->size(); ++i) descartadas += std::stoull(columnas((*archivo)[i])[9]);
  EXPECT_EQ(rutas_viejo, (std::vector<std::string>{"/uno", "/tres", "/cinco"}));
  EXPECT_EQ(rutas_nuevo, (std::vector<std::string>{"/dos", "/cuatro"}));
  EXPECT_EQ(columnas(viejo[1])[9], "5");
  EXPECT_EQ(descartadas, 5u);
  EXPECT_EQ(m.descartadas.load(), 0u);
}

TEST(Metricas, ElTopeCaeEnMedioDeUnaTanda) {
  // Rows written together when only one more fits: that one, then the
  // marker, in the same append; the others are not written.
  Banco b;
  const Fecha dia{2026, 5, 20};
  b.casi_lleno(dia, 150);
  const auto medidor = std::make_shared<MedidorRespuesta>(b.casa.ruta());
  MedidorRespuesta& m = *medidor;
  {
    OtroDueno otro(m, 30ms);
    const FechaHora hora = utc(dia, 15, 0, 0);
    filas_que_esperan(medidor, {{hora, "/primera"}, {hora, "/segunda"}, {hora, "/tercera"}});
  }
  EXPECT_LE(fs::file_size(b.archivo(dia)), kTopeArchivo);
  const std::string cola = b.cola(dia, 200);
  EXPECT_TRUE(cola.ends_with(kMarcaLleno)) << cola;
  EXPECT_NE(cola.find(",/primera,"), std::string::npos) << cola;
  EXPECT_EQ(cola.find("/segunda"), std::string::npos) << cola;
  EXPECT_EQ(cola.find("/tercera"), std::string::npos) << cola;
  EXPECT_EQ(m.archivo_lleno, b.archivo(dia));
}

TEST(Metricas, QuienEscribeNoPierdeElMedidorQueSueltanLosAvisados) {
  // A row's owner may let the meter go as soon as it is told its row is
  // done: the request's answer goes out and, at the end of the process, the
  // last request lets the server's state go, meter and all. The thread that
  // wrote the row goes on looking for more after telling it, and must still
  // find the meter. Here only the rows' owners hold it, and each lets go
  // when told.
  struct Caso {
    const char* que;
    int filas;
    bool otro_dueno;  // the rows wait together while another holds the meter
  } casos[] = {
      {"la fila de quien la escribe", 1, false},
      {"las filas que esperaron juntas, escritas o descartadas por un hilo", 6, true},
  };
  for (const auto& c : casos) {
    Banco b;
    auto medidor = std::make_shared<MedidorRespuesta>(b.casa.ruta());
    std::optional<OtroDueno> otro;
    if (c.otro_dueno) otro.emplace(*medidor, 30ms);
    std::vector<std::thread> hilos;
    std::atomic<int> terminados{0};
    std::promise<void> largada;
    std::shared_future<void> a_correr = largada.get_future().share();
    for (int i = 0; i < c.filas; ++i)
      hilos.emplace_back([&, mio = medidor, i]() mutable {
        a_correr.wait();
        std::promise<void> hecha;
        registrar_respuesta(mio, reloj::now(), "GET", "/fila/" + std::to_string(i), 200, "10.0.0.3", [&] {
          mio.reset();
          hecha.set_value();
        });
        hecha.get_future().wait();
        ++terminados;
      });
    medidor.reset();
    largada.set_value();
    const auto limite = reloj::now() + 30s;
    while (terminados.load() < c.filas && reloj::now() < limite) std::this_thread::sleep_for(1ms);
    if (terminados.load() < c.filas) {
      // The writing thread waits for ever on the freed meter's lock: its
      // thread cannot be joined.
      ADD_FAILURE() << c.que << ": quien escribía quedó trabado en el medidor ya liberado";
      std::fflush(stdout);
      std::_Exit(1);
    }
    for (auto& h : hilos) h.join();
  }
}

}  // namespace
}  // namespace servidor::metricas
