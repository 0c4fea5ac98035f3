#include "servidor/bandeja/foto.h"

#include <gtest/gtest.h>

#include "base/nueva.h"
#include "nucleo/conexion.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"
#include "servidor/main/estado.h"

namespace servidor::bandeja {
namespace {

using namespace std::chrono_literals;

// A view whose answers the test sets.
struct Vista final : EstadoParaBandeja {
  bool recuperacion = false;
  std::optional<std::string> ip, origen;
  std::uint16_t p = 8080;
  bool en_recuperacion() const override { return recuperacion; }
  std::optional<std::string> ip_local() const override { return ip; }
  std::optional<std::string> origen_qr() const override { return origen; }
  std::uint16_t puerto() const override { return p; }
};

FotoBandeja foto(std::optional<std::string> origen, std::optional<std::string> ip, bool recuperacion = false,
                 bool cerrando = false) {
  Vista v;
  v.origen = std::move(origen);
  v.ip = std::move(ip);
  v.recuperacion = recuperacion;
  return foto_de(v, cerrando);
}

TEST(FotoBandeja, EstadoTooltipYAvisoPorCaso) {
  const std::string qr = "http://192.168.1.20:8000/mesa/5";
  struct Caso {
    FotoBandeja f;
    std::string clave, tooltip, titulo, texto;
    bool advertencia;
  };
  const std::vector<Caso> casos = {
      {foto(std::nullopt, "192.168.1.20"), "operativo", "Velmora ● Operativo · 192.168.1.20:8080", "Velmora",
       "Todo en orden: Velmora está operativo.", false},
      // Without a stored QR address nothing can be wrong with the network.
      {foto(std::nullopt, std::nullopt), "operativo", "Velmora ● Operativo · localhost:8080 (no se detectó la red)",
       "Velmora", "Todo en orden: Velmora está operativo.", false},
      {foto("", "10.0.0.1"), "operativo", "Velmora ● Operativo · 10.0.0.1:8080", "Velmora",
       "Todo en orden: Velmora está operativo.", false},
      {foto(qr, "192.168.1.20"), "operativo", "Velmora ● Operativo · 192.168.1.20:8080", "Velmora",
       "Todo en orden: Velmora está operativo.", false},
      {foto(qr, "192.168.1.35"), "red", "Velmora ⚠ Problema de red. QR: 192.168.1.20. Ahora: 192.168.1.35",
       "Velmora: problema de red",
       "La PC ahora usa 192.168.1.35, pero los QR dicen 192.168.1.20. Los QR impresos pueden no funcionar.", true},
      {foto(qr, std::nullopt), "red", "Velmora ⚠ Problema de red. QR: 192.168.1.20. Ahora: sin red",
       "Velmora: problema de red",
       "La PC ahora usa (sin red), pero los QR dicen 192.168.1.20. Los QR impresos pueden no funcionar.", true},
      // A stored text without a host can never match.
      {foto("///", "192.168.1.20"), "red", "Velmora ⚠ Problema de red. QR: . Ahora: 192.168.1.20",
       "Velmora: problema de red",
       "La PC ahora usa 192.168.1.20, pero los QR dicen . Los QR impresos pueden no funcionar.", true},
      {foto(std::nullopt, "192.168.1.20", true), "recuperacion",
       "Velmora ⚠ En recuperación. Hacé clic para ver qué hacer.", "Velmora está en recuperación",
       "Hacé clic en el ícono de Velmora, al lado del reloj, para ver qué hacer.", true},
      // Closing shows in the tooltip only; the state underneath stays.
      {foto(qr, "192.168.1.35", false, true), "red", "Velmora · Cerrando: espera a que termine una copia de seguridad",
       "Velmora: problema de red",
       "La PC ahora usa 192.168.1.35, pero los QR dicen 192.168.1.20. Los QR impresos pueden no funcionar.", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tooltip);
    EXPECT_EQ(clave_de(c.f).nombre, c.clave);
    EXPECT_EQ(texto_tooltip(c.f), c.tooltip);
    const auto a = aviso_de_estado(c.f);
    EXPECT_EQ(a.titulo, c.titulo);
    EXPECT_EQ(a.texto, c.texto);
    EXPECT_EQ(a.advertencia, c.advertencia);
  }
  EXPECT_EQ(clave_de(foto(qr, "192.168.1.35")).detalle, std::optional<std::optional<std::string>>("192.168.1.35"));
  EXPECT_EQ(clave_de(foto(qr, std::nullopt)).detalle, std::optional<std::optional<std::string>>(std::in_place));
  EXPECT_FALSE(clave_de(foto(std::nullopt, "1.2.3.4")).detalle.has_value());
}

TEST(FotoBandeja, ElTooltipSeCortaEnLos127Caracteres) {
  // "ñ" is two bytes: the cut counts characters, never splitting one.
  const std::string host(200, 'a');
  auto f = foto("http://" + host + "/", "ñ" + std::string(10, 'b'));
  const std::string t = texto_tooltip(f);
  const std::string entero = "Velmora ⚠ Problema de red. QR: " + host + ". Ahora: ñbbbbbbbbbb";
  std::size_t caracteres = 0;
  for (unsigned char c : t) caracteres += (c & 0xC0) != 0x80;
  EXPECT_EQ(caracteres, 127u);
  EXPECT_TRUE(entero.starts_with(t));
  EXPECT_EQ(texto_tooltip(foto(std::nullopt, "1.2.3.4")), "Velmora ● Operativo · 1.2.3.4:8080");
}

// The notices as the 5 s tick sees them: (seconds since the icon began,
// state key) → whether that tick shows a notice.
TEST(FotoBandeja, UnCambioSeAnunciaCuandoDuro10Segundos) {
  const ClaveEstado ok{"operativo", std::nullopt};
  const ClaveEstado red20{"red", std::optional<std::string>("192.168.1.20")};
  const ClaveEstado red35{"red", std::optional<std::string>("192.168.1.35")};
  const ClaveEstado sin_red{"red", std::optional<std::string>()};
  const ClaveEstado rec{"recuperacion", std::nullopt};
  struct Paso {
    int segundo;
    ClaveEstado clave;
    bool avisa;
  };
  auto correr = [](const std::vector<Paso>& pasos) {
    std::optional<ClaveEstado> anunciado;
    std::optional<Candidato> candidato;
    for (const auto& p : pasos) {
      auto a = avanzar_anuncio(anunciado, candidato, p.clave, std::chrono::seconds(p.segundo));
      EXPECT_EQ(a.avisar, p.avisa) << "segundo " << p.segundo << " " << p.clave.nombre;
      anunciado = a.anunciado;
      candidato = a.candidato;
    }
    return anunciado;
  };
  // A good start says nothing, and then nothing while it lasts.
  EXPECT_EQ(correr({{0, ok, false}, {5, ok, false}, {10, ok, false}, {15, ok, false}}), ok);
  // A network problem, seen at 5, is told at the first tick 10 s later; a
  // new address while it lasts is a new state; back to normal is told too.
  EXPECT_EQ(correr({{0, ok, false},
                    {5, red35, false},
                    {10, red35, false},
                    {15, red35, true},
                    {20, red35, false},
                    {25, sin_red, false},
                    {30, sin_red, false},
                    {35, sin_red, true},
                    {40, ok, false},
                    {45, ok, false},
                    {50, ok, true}}),
            ok);
  // A state that goes back within 10 s is never told; one that changes
  // while it waits starts its count again.
  EXPECT_EQ(correr({{0, ok, false},
                    {5, red20, false},
                    {10, ok, false},
                    {15, red20, false},
                    {20, red35, false},
                    {25, red35, false},
                    {29, red35, false},
                    {30, red35, true}}),
            red35);
  // Recovery from the start is told after 10 s, and only once.
  EXPECT_EQ(correr({{0, rec, false}, {5, rec, false}, {10, rec, true}, {15, rec, false}}), rec);
}

TEST(FotoBandeja, HayQueAnunciar) {
  const ClaveEstado ok{"operativo", std::nullopt};
  const ClaveEstado red{"red", std::optional<std::string>("1.1.1.1")};
  EXPECT_FALSE(hay_que_anunciar(std::nullopt, ok));
  EXPECT_TRUE(hay_que_anunciar(std::nullopt, red));
  EXPECT_TRUE(hay_que_anunciar(ok, red));
  EXPECT_TRUE(hay_que_anunciar(red, ok));
  EXPECT_FALSE(hay_que_anunciar(red, red));
}

TEST(FotoBandeja, LaVistaDelServidorLeeLaDireccionDeLosQrYElEstado) {
  pruebas::CarpetaTemporal t;
  auto estado = std::make_shared<main::EstadoServidor>();
  estado->ruta_base = t / "pos.db";
  estado->puerto = 8123;
  int sondas = 0;
  auto vista = vista_del_servidor(estado, [&] {
    ++sondas;
    return std::optional<std::string>("192.168.1.35");
  });
  // No database yet: the settings read as none, and none is made.
  auto f = foto_de(*vista, false);
  EXPECT_TRUE(f.red_ok);
  EXPECT_EQ(f.host_qr, "");
  EXPECT_EQ(f.puerto, 8123);
  EXPECT_EQ(sondas, 1);

  EXPECT_FALSE(std::filesystem::exists(estado->ruta_base));
  ASSERT_TRUE(base::nueva::crear_desde_contrato(estado->ruta_base).ok());
  f = foto_de(*vista, false);
  EXPECT_TRUE(f.red_ok) << f.host_qr;
  pruebas::ejecutar_en_base(estado->ruta_base,
                            "UPDATE configuracion_local SET origen_cliente = 'http://192.168.1.20:8000/mesa/5'");
  f = foto_de(*vista, false);
  EXPECT_EQ(f.host_qr, "192.168.1.20");
  EXPECT_FALSE(f.red_ok);
  EXPECT_EQ(f.ip_local, "192.168.1.35");

  // A value that is not text is no address.
  pruebas::ejecutar_en_base(estado->ruta_base, "UPDATE configuracion_local SET origen_cliente = x'31392e302e302e31'");
  EXPECT_TRUE(foto_de(*vista, false).red_ok);

  // In recovery mode the database is not read.
  pruebas::ejecutar_en_base(estado->ruta_base,
                            "UPDATE configuracion_local SET origen_cliente = 'http://192.168.1.20:8000/'");
  estado->fijar_problema(main::ProblemaArranque{main::ClaseProblema::Base, "x", std::nullopt});
  f = foto_de(*vista, false);
  EXPECT_TRUE(f.en_recuperacion);
  EXPECT_EQ(f.host_qr, "");
}

TEST(FotoBandeja, UnaBaseBorradaMientrasElServidorDescansaSeVeQueFalta) {
  pruebas::CarpetaTemporal t;
  auto estado = std::make_shared<main::EstadoServidor>();
  estado->ruta_base = t / "pos.db";
  auto vista = vista_del_servidor(estado, [] { return std::optional<std::string>("192.168.1.35"); });
  ASSERT_TRUE(base::nueva::crear_desde_contrato(estado->ruta_base).ok());
  pruebas::ejecutar_en_base(estado->ruta_base,
                            "UPDATE configuracion_local SET origen_cliente = 'http://192.168.1.20:8000/'");
  EXPECT_EQ(foto_de(*vista, false).host_qr, "192.168.1.20");
  // The read left its connection idle in the pool.
  ASSERT_EQ(nucleo::conexiones_ociosas(estado->ruta_base), 1u);

  for (const char* fin : {"", "-wal", "-shm"}) std::filesystem::remove(estado->ruta_base.string() + fin);
  auto f = foto_de(*vista, false);
  EXPECT_EQ(f.host_qr, "");
  EXPECT_TRUE(f.red_ok);
  EXPECT_FALSE(std::filesystem::exists(estado->ruta_base));

  // A new file there is read as it is, not through the old connection.
  ASSERT_TRUE(base::nueva::crear_desde_contrato(estado->ruta_base).ok());
  pruebas::ejecutar_en_base(estado->ruta_base,
                            "UPDATE configuracion_local SET origen_cliente = 'http://192.168.1.35:8000/'");
  f = foto_de(*vista, false);
  EXPECT_EQ(f.host_qr, "192.168.1.35");
  EXPECT_TRUE(f.red_ok);
}

}  // namespace
}  // namespace servidor::bandeja
