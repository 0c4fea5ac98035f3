#include "servidor/metricas/medidor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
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
  fs::create_directory(b.casa / "metricas");
  pruebas::escribir_archivo(b.archivo(dia), std::string(kCabecera));
  // Sparse: the cap is compared against the size, not the content.
  fs::resize_file(b.archivo(dia), kTopeArchivo - kMarcaLleno.size() - 60);
  puro::tiempo::HoraFijaDelHilo hora(utc(dia, 15, 0, 0));
  {
    MedidorRespuesta m(b.casa.ruta());
    registrar_respuesta(m, reloj::now(), "GET", "/api/salud", 200, "127.0.0.1");
    EXPECT_EQ(m.archivo_lleno, b.archivo(dia));
    registrar_respuesta(m, reloj::now(), "GET", "/api/salud", 200, "127.0.0.1");
  }
  const auto tamano = fs::file_size(b.archivo(dia));
  EXPECT_EQ(tamano, kTopeArchivo - 60);
  std::string cola(kMarcaLleno.size(), '\0');
  {
    std::FILE* f = std::fopen(b.archivo(dia).c_str(), "rb");
    std::fseek(f, static_cast<long>(tamano - cola.size()), SEEK_SET);
    ASSERT_EQ(std::fread(cola.data(), 1, cola.size(), f), cola.size());
    std::fclose(f);
  }
  EXPECT_EQ(cola, kMarcaLleno);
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

}  // namespace
}  // namespace servidor::metricas
