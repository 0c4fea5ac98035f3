/*
 * Exercises the registry on a clock moved by hand, the nonce, the diagnosis and the order of
 * questions to the firewall checker. Banco joins a registry to its clock and to a fixed notion of
 * this PC's addresses, while ProbadorGuionado gives written answers and logs the calls. Structs
 * and JSON texts are mostly compared whole, so a field set by mistake also fails. A few tests use
 * the real clock, address test, random source or checker, and expect just what holds on the
 * machine they run on.
 */
#include "redes/probar_celular.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "nucleo/json_respuesta.h"
#include "plataforma/azar.h"

namespace redes::probar_celular {
namespace {

using firewall::EstadoRegla;
using firewall::RedConectada;
using Lista = std::vector<std::string>;

// Paraguay's wall clock at a fixed UTC instant.
class HoraFija final : public puro::tiempo::Reloj {
 public:
  // Takes UTC because the code under test does the conversion; the fake must not apply the three
  // hours itself.
  explicit HoraFija(puro::tiempo::FechaHora utc) : utc_(utc) {}
  puro::tiempo::FechaHora ahora() const override { return utc_; }

 private:
  puro::tiempo::FechaHora utc_;
};

// The 5 seconds show that the minute is cut. It sits at namespace scope because each registry
// keeps a reference to it.
const HoraFija kQuinceCuatro({{2025, 3, 1}, 15 * 3600 + 4 * 60 + 5, 0});  // 12:04 in Paraguay (-03)

// A failed serialization becomes "?", which equals no expected document, so the comparison fails
// instead of the helper.
std::string json(const nucleo::ValorRespuesta& v) { return nucleo::serializar_json(v).value_or("?"); }

// A registry on a hand-moved clock whose only addresses of this PC are those
// starting with "127." or "192.168.0.10".
struct Banco {
  // Declared before r because members are initialized in this order and r receives this pointer.
  // Both then share one clock, so moving it here ages the registry's test.
  std::shared_ptr<acceso::reloj::MonotonoDePrueba> reloj = std::make_shared<acceso::reloj::MonotonoDePrueba>();
  RegistroPruebas r{reloj, kQuinceCuatro,
                    [](std::string_view ip) { return ip.starts_with("127.") || ip == "192.168.0.10"; }};
};

TEST(RegistroPruebas, VidaDe300Segundos) {
  Banco b;
  EXPECT_EQ(b.r.registrar("uno"), "uno");
  // With no time passed, the whole life is left: 0 elapsed, 300 to go.
  EXPECT_EQ(b.r.consultar("uno"), (EstadoPrueba{std::nullopt, 0, 300}));
  // Half a second in, 0.5 is cut to 0 and the remaining 299.5 to 299.
  b.reloj->avanzar_ms(500);
  EXPECT_EQ(json(estado_a_json(*b.r.consultar("uno"))),
            "{\"estado\":\"esperando\",\"llego\":null,\"transcurridos\":0,\"vence_en\":299}\n");
  // 500 ms and 299 500 ms add up to exactly 300 000 ms.
  b.reloj->avanzar_ms(299'500);
  EXPECT_EQ(b.r.consultar("uno"), (EstadoPrueba{std::nullopt, 300, 0}));  // exactly 300 s: still alive
  // At 300.2 s the next query removes the test, so the arrival after it finds nothing to record.
  b.reloj->avanzar_ms(200);
  EXPECT_EQ(b.r.consultar("uno"), std::nullopt);
  EXPECT_EQ(b.r.anotar_llegada("uno", "192.168.0.55"), ResultadoLlegada::NoVale);

  // A dead test is gone for good, also for an arrival at the very moment.
  b.r.registrar("dos");
  // One millisecond over. Here the arrival comes first, so it is anotar_llegada and not consultar
  // that must do the purge.
  b.reloj->avanzar_ms(300'001);
  EXPECT_EQ(b.r.anotar_llegada("dos", "192.168.0.55"), ResultadoLlegada::NoVale);
  EXPECT_EQ(b.r.consultar("dos"), std::nullopt);
}

TEST(RegistroPruebas, UnaPruebaNuevaTerminaLaAnterior) {
  Banco b;
  b.r.registrar("uno");
  b.r.registrar("dos");
  // No time has passed, so "uno" is refused because the second registration removed it, not
  // because of its age.
  EXPECT_EQ(b.r.anotar_llegada("uno", "192.168.0.55"), ResultadoLlegada::NoVale);
  EXPECT_EQ(b.r.consultar("uno"), std::nullopt);
  EXPECT_EQ(b.r.consultar("dos"), (EstadoPrueba{std::nullopt, 0, 300}));
  // An empty nonce is looked up like any other and matches nothing.
  EXPECT_EQ(b.r.anotar_llegada("", "192.168.0.55"), ResultadoLlegada::NoVale);
}

TEST(RegistroPruebas, LlegadasDelCelularDeOtroYDeLaPc) {
  Banco b;
  b.r.registrar("n");
  // Neither visit uses up the test: EsLaPc returns before anything is written.
  for (const char* pc : {"127.0.0.1", "192.168.0.10"}) EXPECT_EQ(b.r.anotar_llegada("n", pc), ResultadoLlegada::EsLaPc);
  EXPECT_EQ(b.r.consultar("n")->llegada, std::nullopt);  // the test keeps waiting

  // 7.9 s elapsed is cut to 7, and the 292.1 s left to 292, as the document below expects.
  b.reloj->avanzar_ms(7'900);
  EXPECT_EQ(b.r.anotar_llegada("n", "192.168.0.55"), ResultadoLlegada::Llego);
  EXPECT_EQ(b.r.anotar_llegada("n", "192.168.0.55"), ResultadoLlegada::YaLlego);
  // A second device is refused because the comparison is with the recorded address; it does not
  // replace the first.
  EXPECT_EQ(b.r.anotar_llegada("n", "192.168.0.56"), ResultadoLlegada::NoVale);
  EXPECT_EQ(b.r.anotar_llegada("n", "127.0.0.1"), ResultadoLlegada::NoVale);  // arrived: the PC is another device now
  EXPECT_EQ(json(estado_a_json(*b.r.consultar("n"))),
            "{\"estado\":\"llego\",\"llego\":{\"hora\":\"12:04\",\"ip\":\"192.168.0.55\"},\"transcurridos\":7,"
            "\"vence_en\":292}\n");
}

TEST(RegistroPruebas, LaPruebaSeBuscaDeNuevoTrasMirarLaDireccion) {
  // While the address is being looked at, another phone arrives first.
  auto reloj = std::make_shared<acceso::reloj::MonotonoDePrueba>();
  // The callback needs the registry that owns it, so it goes through a pointer filled in after
  // construction.
  RegistroPruebas* r = nullptr;
  int llamadas = 0;
  RegistroPruebas con_otra(reloj, kQuinceCuatro, [&](std::string_view) {
    // The nested arrival runs this callback again. The counter lets that second call return at
    // once; without it the calls would recurse without end.
    if (++llamadas == 1) {
      // Succeeds only because the outer call does not hold the mutex here; with it held, the
      // nested call would lock a mutex its own thread already owns.
      EXPECT_EQ(r->anotar_llegada("n", "10.0.0.9"), ResultadoLlegada::Llego);
    }
    return false;
  });
  r = &con_otra;
  con_otra.registrar("n");
  EXPECT_EQ(con_otra.anotar_llegada("n", "10.0.0.8"), ResultadoLlegada::NoVale);
  EXPECT_EQ(con_otra.consultar("n")->llegada, (Llegada{"10.0.0.9", "12:04"}));

  // Or a new test replaces it.
  RegistroPruebas con_nueva(reloj, kQuinceCuatro, [&](std::string_view) {
    // Registering "m" clears "n" between the two lookups of the outer call.
    r->registrar("m");
    return false;
  });
  // Must be repointed before the arrival, or "m" would be registered in the earlier registry and
  // "n" would survive.
  r = &con_nueva;
  con_nueva.registrar("n");
  EXPECT_EQ(con_nueva.anotar_llegada("n", "10.0.0.8"), ResultadoLlegada::NoVale);
  // The late address must not land on the new test either, since the second lookup still goes by
  // the nonce "n".
  EXPECT_EQ(con_nueva.consultar("m")->llegada, std::nullopt);
}

TEST(RegistroPruebas, LaPcDeVerdadPorSuDireccion) {
  // Leaves the hour clock and the address test at their defaults, so the real
  // es_direccion_de_esta_pc answers.
  RegistroPruebas r(std::make_shared<acceso::reloj::MonotonoDePrueba>());
  r.registrar("n");
  for (const char* pc : {"127.0.0.1", "::ffff:127.0.0.1", "::1", "127.3.2.1"}) {
    EXPECT_EQ(r.anotar_llegada("n", pc), ResultadoLlegada::EsLaPc) << pc;
  }
  EXPECT_EQ(r.consultar("n")->llegada, std::nullopt);
}

TEST(HoraDeLlegada, HoraDeParaguayOGuiones) {
  EXPECT_EQ(hora_de_llegada(kQuinceCuatro), "12:04");
  // 02:59:59 UTC less three hours is 23:59:59; the last nanosecond must not round it up to
  // "00:00".
  EXPECT_EQ(hora_de_llegada(HoraFija({{2025, 1, 1}, 2 * 3600 + 59 * 60 + 59, 999'999'999})), "23:59");  // the day before
  EXPECT_EQ(hora_de_llegada(HoraFija({{1, 1, 1}, 0, 0})), "--:--");  // before year 1 in Paraguay
  // The real clock's value cannot be foretold, so only the shape is checked.
  const std::string ahora = hora_de_llegada();
  ASSERT_EQ(ahora.size(), 5u);
  EXPECT_EQ(ahora[2], ':');
}

class FuenteFija final : public plataforma::azar::FuenteAzar {
 public:
  // Sets what llenar reports; the bytes are written either way, so a caller that ignored the
  // report would still get a nonce.
  explicit FuenteFija(bool da) : da_(da) {}
  bool llenar(std::span<unsigned char> destino) override {
    // The cast wraps at 256: index 7 gives FF, index 8 gives 00 and index 15 gives 07.
    for (std::size_t i = 0; i < destino.size(); ++i) destino[i] = static_cast<unsigned char>(0xF8 + i);
    return da_;
  }

 private:
  bool da_;
};

TEST(NuevoNonce, DieciseisBytesEnBase64url) {
  // The values are random, so repeated rounds check size and alphabet; '+', '/' and '=' would all
  // fail.
  for (int i = 0; i < 50; ++i) {
    auto n = nuevo_nonce();
    ASSERT_TRUE(n.ok());
    ASSERT_EQ(n->size(), 22u);
    EXPECT_TRUE(std::all_of(n->begin(), n->end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }));
  }
  FuenteFija fija(true), sin(false);
  plataforma::azar::reemplazar(&fija);  // bytes F8 F9 ... 07
  // F8 F9 FA split into the 6-bit values 62, 15, 39 and 58, that is "-Pn6". The bytes also yield
  // 63, so both characters that differ from plain base64 appear.
  EXPECT_EQ(nuevo_nonce().valor(), "-Pn6-_z9_v8AAQIDBAUGBw");
  plataforma::azar::reemplazar(&sin);
  EXPECT_FALSE(nuevo_nonce().ok());
  // Undone before the two local sources go out of scope, so later tests do not depend on them.
  plataforma::azar::reemplazar(nullptr);
}

// Repeats the texts by hand because the originals are local to their own source file; a change of
// wording has to be made in both.
const std::string kRouter =
    "Puede ser el router del proveedor: muchos separan a los celulares de la PC (se llama «aislamiento de "
    "clientes»). Si es eso, hay tres salidas, de la más fácil a la más segura:";
const Lista kPosibilidades = {"Conectá la PC al router con un cable.", "Pedile al proveedor que saque esa separación.",
                              "Usá un router propio para el local."};
const std::string kNota = "Revisá también que el celular no esté con datos móviles.";

TEST(Diagnosticar, ElPrimerCasoQueCorresponde) {
  using Redes = std::optional<std::vector<RedConectada>>;
  using Reglas = std::optional<Lista>;
  const Redes privada = std::vector<RedConectada>{{"Casa", "privado"}};
  // Two networks, neither private nor public: the query worked, yet nothing counts as visible.
  const Redes dominio = std::vector<RedConectada>{{"Oficina", "dominio"}, {"Otra", "desconocido"}};
  const Reglas una = Lista{"Bloquea 8080"};
  // The rows follow the order of the decisions. The early ones hold conflicting answers on
  // purpose: an arrival beats an absent rule, and an absent rule beats a blocking one, whose name
  // is then left out.
  const struct {
    bool llego;
    Redes redes;
    Reglas reglas;
    EstadoRegla regla;
    std::string caso;
    std::string primera;  // the detail's first sentence for sin_comprobar
    Lista nombres;
  } casos[] = {
      {true, std::nullopt, std::nullopt, EstadoRegla::Ausente, "llego", "", {}},
      {false, privada, una, EstadoRegla::Ausente, "regla_ausente", "", {}},
      {false, privada, una, EstadoRegla::Presente, "bloqueo_ajeno", "", {"Bloquea 8080"}},
      {false, privada, Lista{}, EstadoRegla::Presente, "lista", "", {}},
      {false, dominio, Lista{}, EstadoRegla::Presente, "sin_comprobar",
       "Windows no muestra ninguna red privada ni pública conectada en esta PC.", {}},
      {false, std::vector<RedConectada>{}, Lista{}, EstadoRegla::Presente, "sin_comprobar",
       "Windows no muestra ninguna red privada ni pública conectada en esta PC.", {}},
      {false, std::nullopt, Lista{}, EstadoRegla::Indeterminado, "sin_comprobar",
       "No pude comprobar: la regla de acceso LAN de Velmora, el perfil de la red.", {}},
      {false, privada, una, EstadoRegla::Indeterminado, "sin_comprobar",
       "No pude comprobar: la regla de acceso LAN de Velmora.", {"Bloquea 8080"}},
      {false, privada, std::nullopt, EstadoRegla::Presente, "sin_comprobar",
       "No pude comprobar: otras reglas del firewall.", {}},
      {false, std::nullopt, std::nullopt, EstadoRegla::Indeterminado, "sin_comprobar",
       "No pude comprobar: la regla de acceso LAN de Velmora, el perfil de la red, otras reglas del firewall.", {}},
  };
  for (const auto& c : casos) {
    const Explicacion e = diagnosticar(c.llego, c.redes, c.reglas, c.regla);
    // Several rows share a case, so the first sentence is printed to tell which one failed.
    EXPECT_EQ(e.caso, c.caso) << c.primera;
    EXPECT_EQ(e.nombres, c.nombres) << c.caso << " " << c.primera;
    // Of all the cases, only the absent own rule may offer the repair.
    EXPECT_EQ(e.reparar, c.caso == "regla_ausente");
    if (c.caso == "sin_comprobar") {
      EXPECT_EQ(e.detalle, c.primera + " " + kRouter);
      EXPECT_EQ(e.titular, "Esta PC no pudo comprobar todo lo que mira.");
      EXPECT_EQ(e.rotulo, "Reglas de bloqueo que encontré");
      EXPECT_EQ(e.posibilidades, kPosibilidades);
      EXPECT_EQ(e.nota, kNota);
    }
  }
}

TEST(Diagnosticar, TextosDeCadaCaso) {
  // The category is "publico" whatever the variable's name says, so the "lista" case below also
  // shows that a public network counts.
  const std::vector<RedConectada> privada = {{"Casa", "publico"}};
  Explicacion llego;
  llego.caso = "llego";
  llego.titular = "Llegó tu celular";
  llego.detalle = "Los celulares de tus clientes también van a llegar.";
  // Comparing the whole struct also proves that the steps, names, heading and note stay empty.
  EXPECT_EQ(diagnosticar(true, privada, Lista{}, EstadoRegla::Presente), llego);

  Explicacion ausente;
  ausente.caso = "regla_ausente";
  ausente.titular = "La regla de acceso LAN de Velmora no está instalada.";
  ausente.detalle = "Es la regla que le avisa a Windows que los celulares del local pueden entrar a Velmora.";
  ausente.pasos = {"Apretá «Reparar»: Windows te pide autorización una vez para crearla."};
  ausente.reparar = true;
  // Both queries are given as failed, to show that the absent rule is decided without them.
  EXPECT_EQ(diagnosticar(false, std::nullopt, std::nullopt, EstadoRegla::Ausente), ausente);

  Explicacion ajeno;
  ajeno.caso = "bloqueo_ajeno";
  ajeno.titular =
      "⚠ Velmora está funcionando en esta PC, pero Windows está impidiendo que otros dispositivos lleguen a él.";
  ajeno.detalle =
      "La regla propia de Velmora está instalada, pero existe otra configuración de firewall que bloquea la conexión.";
  ajeno.pasos = {"Velmora no la borra ni la cambia, porque no es suya.",
                 "Abrí «Firewall de Windows Defender con seguridad avanzada» › Reglas de entrada, buscá esa regla por "
                 "su nombre y fijate si la podés deshabilitar (o pedíselo a quien administra esta PC).",
                 "Volvé acá y apretá «Probar de nuevo»."};
  // Two names check that the list is passed on whole and in order.
  ajeno.nombres = {"A", "B"};
  ajeno.rotulo = "Regla que bloquea";
  EXPECT_EQ(diagnosticar(false, privada, Lista{"A", "B"}, EstadoRegla::Presente), ajeno);

  Explicacion lista;
  lista.caso = "lista";
  lista.titular = "Esta PC está lista para recibir celulares, pero el tuyo no llegó";
  lista.detalle =
      "Velmora está funcionando, la regla de acceso está instalada y Windows no tiene otra regla que lo bloquee. Lo "
      "que sigue no lo puede ver esta PC. " +
      kRouter;
  lista.posibilidades = kPosibilidades;
  lista.nota = kNota;
  EXPECT_EQ(diagnosticar(false, privada, Lista{}, EstadoRegla::Presente), lista);
}

TEST(Diagnosticar, DocumentoConClavesOrdenadas) {
  EXPECT_EQ(json(explicacion_a_json(diagnosticar(false, std::nullopt, std::nullopt, EstadoRegla::Ausente))),
            "{\"caso\":\"regla_ausente\",\"detalle\":\"Es la regla que le avisa a Windows que los celulares del local "
            "pueden entrar a Velmora.\",\"nombres\":[],\"nota\":\"\",\"pasos\":[\"Apret\\u00e1 \\u00abReparar\\u00bb: "
            "Windows te pide autorizaci\\u00f3n una vez para crearla.\"],\"posibilidades\":[],\"reparar\":true,"
            "\"rotulo\":\"\",\"titular\":\"La regla de acceso LAN de Velmora no est\\u00e1 instalada.\"}\n");
}

// A checker whose answers a test writes, noting the calls in order.
class ProbadorGuionado final : public firewall::ProbadorFirewall {
 public:
  // The base class wants a port; the three overrides below answer from memory and do not use it.
  ProbadorGuionado() : ProbadorFirewall(8080) {}
  EstadoRegla comprobar_regla() override {
    llamadas.push_back("regla");
    return regla;
  }
  std::optional<std::vector<RedConectada>> redes_conectadas() override {
    llamadas.push_back("redes");
    return redes;
  }
  std::optional<Lista> reglas_bloqueantes(std::optional<Lista> categorias) override {
    // The entry tells the two kinds of nothing apart: failed categories log "bloqueantes sin
    // categorias", an empty list just "bloqueantes".
    std::string l = "bloqueantes";
    if (!categorias) l += " sin categorias";
    for (const auto& c : categorias.value_or(Lista{})) l += " " + c;
    llamadas.push_back(l);
    return bloqueantes;
  }
  EstadoRegla regla = EstadoRegla::Presente;
  // Left unset, this and the next field stand for failed queries, so a test has to assign a list
  // to mean success.
  std::optional<std::vector<RedConectada>> redes;
  std::optional<Lista> bloqueantes;
  Lista llamadas;
};

TEST(ExplicarPrueba, PreguntaEnOrdenYPasaLasCategorias) {
  ProbadorGuionado p;
  p.redes = std::vector<RedConectada>{{"Casa", "privado"}, {"Oficina", "dominio"}};
  p.bloqueantes = Lista{};
  EXPECT_NE(json(explicar_prueba(p, false)).find("\"caso\":\"lista\""), std::string::npos);
  // The networks come first because their categories feed the second call. "dominio" is passed on
  // as well, although the diagnosis does not count it as visible.
  EXPECT_EQ(p.llamadas, (Lista{"redes", "bloqueantes privado dominio", "regla"}));

  ProbadorGuionado sin_redes;
  sin_redes.regla = EstadoRegla::Indeterminado;
  sin_redes.bloqueantes = Lista{};
  const std::string doc = json(explicar_prueba(sin_redes, false));
  // A failed network query must reach the scan as no categories at all, and the own rule is still
  // asked for afterwards.
  EXPECT_EQ(sin_redes.llamadas, (Lista{"redes", "bloqueantes sin categorias", "regla"}));
  EXPECT_NE(doc.find("\"caso\":\"sin_comprobar\",\"detalle\":\"No pude comprobar: la regla de acceso LAN de Velmora, "
                     "el perfil de la red. Puede ser"),
            std::string::npos)
      << doc;
  EXPECT_NE(doc.find("\"nombres\":[]"), std::string::npos);
}

// On this machine every probe fails but the rule scan, which finds none.
TEST(ExplicarPrueba, EnLinux) {
  // Uses the real checker, so the expectations cover only what holds with its queries failing.
  firewall::ProbadorFirewall p(8080);
  const std::string doc = json(explicar_prueba(p, false));
  EXPECT_NE(doc.find("\"caso\":\"sin_comprobar\",\"detalle\":\"No pude comprobar: la regla de acceso LAN de Velmora, "
                     "el perfil de la red. Puede ser"),
            std::string::npos)
      << doc;
  EXPECT_NE(doc.find("\"nombres\":[],"), std::string::npos);
  // An undetermined rule is not an absent one, so no repair is offered.
  EXPECT_NE(doc.find("\"reparar\":false"), std::string::npos);
}

}  // namespace
}  // namespace redes::probar_celular
