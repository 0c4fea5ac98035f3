/*
 * Runs the print workers against a test database and a fake printer on this machine, then checks
 * the job rows, the bytes the printer received, the log and the marker files. A test builds a
 * Cola, adds stations and jobs with SQL, starts the workers and waits for them to end before it
 * reads results, since they are separate threads. Where needed, EnRanura puts another ARP reader
 * or connector in place while the test runs. The wait covers the workers of the whole process, so
 * a test must not leave one running for the next.
 */
#include "caja/cola/trabajadores.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "caja/cola/apoyo_pruebas.h"
#include "caja/cola/avisos.h"
#include "caja/cola/recuperacion.h"
#include "caja/valor_json.h"
#include "plataforma/hilos.h"
#include "pruebas/impresora_falsa.h"
#include "puro/tiempo.h"
#include "transversal/impresora/escpos.h"
#include "transversal/impresora_envio/conexion.h"
#include "transversal/impresora_envio/red.h"
#include "transversal/log.h"

namespace caja::cola {
namespace {

namespace envio = transversal::impresora_envio;
using apoyo::ColaDePrueba;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A queue with its log beside the database and a folder for the workers'
// marker files.
class Cola : public ColaDePrueba {
 public:
  Cola() : marcas_(carpeta() / "marcas") {
    // The folder is made before any worker starts; directory_iterator throws on a missing folder,
    // and marcas() is also called when no worker has run.
    std::filesystem::create_directories(marcas_);
    (void)transversal::registrar_log(ruta().string());
  }
  // This body runs before marcas_ and the base are destroyed, so the workers end while their files
  // still exist. Printers and slots declared after the Cola are destroyed earlier than this, so a
  // test that uses them must call esperar() itself while they are alive.
  ~Cola() { EXPECT_TRUE(esperar_trabajadores(seconds(30))); }

  void lanzar() const { lanzar_trabajadores(ruta(), marcas_.string()); }
  bool esperar() const { return esperar_trabajadores(seconds(40)); }
  std::string log() const { return pruebas::leer_archivo(ruta().parent_path() / "pos.log"); }
  // The contents of the marker files of the workers alive.
  std::vector<std::string> marcas() const {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(marcas_)) r.push_back(pruebas::leer_archivo(e.path()));
    return r;
  }

  // A job of today, with no shift.
  void encolar(int id, const std::string& tipo, const std::string& destino, const std::string& dispositivo,
               const std::string& datos = "{}") const {
    // The values are pasted into the SQL as they are, so none may hold a single quote. An empty
    // dispositivo is stored as NULL, not as an empty key.
    sql("INSERT INTO trabajos_impresion (id, tipo, destino, fecha_local, datos, dispositivo) VALUES (" +
        std::to_string(id) + ", '" + tipo + "', '" + destino + "', date('now'), '" + datos + "', " +
        (dispositivo.empty() ? "NULL" : "'" + dispositivo + "'") + ")");
  }

  // One text to compare for the whole outcome. The coalesce is needed because || with a NULL
  // motivo would make the whole result NULL; an untouched job reads "pendiente |  | 0", with two
  // spaces in the middle.
  std::string estado(int id) const { return de(id, "estado || ' | ' || coalesce(motivo, '') || ' | ' || intentos"); }

 private:
  std::filesystem::path marcas_;
};

std::string clave(const pruebas::ImpresoraFalsa& p) { return "red:" + p.ip() + ":" + std::to_string(p.puerto()); }

// The number (the job's id) of each test page the printer received.
std::vector<std::string> paginas_impresas(const pruebas::ImpresoraFalsa& p) {
  std::vector<std::string> r;
  for (const auto& t : p.trabajos()) {
    const auto leido = pruebas::leer_escpos(t);
    EXPECT_TRUE(leido.inicializa && leido.corta);
    for (const auto& l : leido.lineas) {
      // "PRUEBA " is 7 bytes long, so i + 7 is where the number starts. Documents without such a
      // line, like a comanda, add nothing to the list but still have to begin with the
      // initialisation and end in a cut.
      const auto i = l.bytes.find("PRUEBA ");
      if (i != std::string::npos) r.push_back(transversal::impresora::quitar_espacios(l.bytes.substr(i + 7)));
    }
  }
  return r;
}

TEST(Trabajadores, ImprimenEnOrdenLosTrabajosDeUnDispositivo) {
  Cola c;
  pruebas::ImpresoraFalsa p;
  // Two destinations with one printer share its key, its worker and its order.
  c.estacion(7, "Cocina", p.ip(), p.puerto());
  c.sql("UPDATE configuracion_local SET impresora_caja_ip = '" + p.ip() + "', impresora_caja_puerto = " +
        std::to_string(p.puerto()) + " WHERE id = 1");
  // 127.0.0.1 never learns a MAC, whatever the table says.
  envio::EnRanura<envio::LectorArp> arp(envio::ranura_de_tabla_arp(), std::make_shared<envio::LectorArp>([&] {
                                          return envio::TablaArp{{p.ip(), "00:1b:44:11:3a:b7"}};
                                        }));
  // Inserted as 3, 1, 2 and expected on paper as 1, 2, 3: the id sets the order, not the insertion
  // or the destination.
  c.encolar(3, "prueba", "caja", clave(p));
  c.encolar(1, "prueba", "estacion:7", clave(p));
  c.encolar(2, "prueba", "caja", clave(p));
  c.lanzar();
  // A second call while the first worker may still be running must neither start a rival nor print
  // twice; each job ends with one attempt and the printer receives three pages.
  c.lanzar();
  ASSERT_TRUE(c.esperar());
  for (int id = 1; id <= 3; ++id) EXPECT_EQ(c.estado(id), "impresa | Imprimió | 1");
  EXPECT_EQ(paginas_impresas(p), (std::vector<std::string>{"1", "2", "3"}));
  // quote() turns a NULL into the text NULL, so an unset MAC can be compared like any other value.
  EXPECT_EQ(c.texto("SELECT quote(impresora_mac) FROM estaciones WHERE id = 7"), "NULL");
  EXPECT_TRUE(c.marcas().empty());
  EXPECT_EQ(c.log().find("ERROR"), std::string::npos) << c.log();
}

TEST(Trabajadores, LoQueNoSePuedeImprimirSeAnotaSinEnviar) {
  Cola c;
  c.sql("INSERT INTO estaciones (id, nombre_interno, ip) VALUES (8, 'Barra', '127.0.0.1')");
  c.encolar(1, "comanda", "caja", "red:None:9100");      // the cash desk's printer has no address
  c.encolar(2, "comanda", "estacion:x", "red:None:9100");  // station 0 has no row
  // Station 8 has an address, so this job gets past the check that stops jobs 1 and 2 and reaches
  // the renderer, which needs a dict and is given a list. Nothing was sent, hence 0 attempts, yet
  // the row ends desconocido and not fallo.
  c.encolar(3, "comanda", "estacion:8", "red:None:9100", "[1, 2]");
  c.encolar(4, "comanda", "estacion:8", "");  // names no device: never claimed, starts nothing
  c.lanzar();
  ASSERT_TRUE(c.esperar());
  EXPECT_EQ(c.estado(1), "fallo | impresora no configurada | 0");
  EXPECT_EQ(c.estado(2), "fallo | impresora no configurada | 0");
  EXPECT_EQ(c.estado(3),
            "desconocido | error inesperado al imprimir: Interno(\"'list' object has no attribute 'get'\") | 0");
  EXPECT_EQ(c.estado(4), "pendiente |  | 0");
  EXPECT_NE(c.log().find(" ERROR cola_impresion: trabajo de impresión 3: Interno(\"'list' object has no attribute "
                         "'get'\")\n"),
            std::string::npos)
      << c.log();
}

TEST(Trabajadores, TresEnviosSiLaImpresoraNoResponde) {
  Cola c;
  const int puerto = pruebas::puerto_libre();
  c.estacion(7, "Cocina", "127.0.0.1", puerto);
  c.encolar(1, "prueba", "estacion:7", "red:127.0.0.1:" + std::to_string(puerto));
  const auto inicio = std::chrono::steady_clock::now();
  c.lanzar();
  ASSERT_TRUE(c.esperar());
  // The three attempts have to be spread over at least a second in total, not made back to back.
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, milliseconds(1000));
  EXPECT_EQ(c.estado(1), "fallo | No responde la impresora en 127.0.0.1 | 3");
}

TEST(Trabajadores, SinPapelRetieneHastaQueVuelve) {
  Cola c;
  pruebas::ImpresoraFalsa p;
  // The printer now gives this same answer to every status query, which the worker reads as out of
  // paper; the answer set further down makes it ready again.
  p.respuesta_fija(0x32);
  c.estacion(7, "Cocina", p.ip(), p.puerto());
  c.encolar(1, "prueba", "estacion:7", clave(p));  // a test page is only failed
  c.encolar(2, "comanda", "estacion:7", clave(p), R"({"mesa": 4, "lineas": []})");
  c.encolar(3, "cuenta", "estacion:7", clave(p), R"({"mesa": 4, "items": []})");
  c.encolar(4, "prueba", "estacion:7", clave(p));
  c.lanzar();
  // esperar() can't be used yet, because a worker that holds jobs stays alive. The test waits for
  // the connections and then polls job 3 up to 100 times, 50 ms apart, about five seconds.
  ASSERT_TRUE(p.esperar([](const auto& f) { return f.conexiones() >= 3; }));
  // Job 2 was tried and held; then the worker holds the rest but test pages.
  for (int intento = 0; intento < 100 && c.de(3, "estado") != "retenido"; ++intento)
    std::this_thread::sleep_for(milliseconds(50));
  // Jobs 1 and 2 were claimed and tried, so they count one attempt. Job 3 was held without being
  // claimed and keeps 0, and job 4 stays pendiente because test pages are not held.
  EXPECT_EQ(c.estado(1), "fallo | Sin papel | 1");
  EXPECT_EQ(c.estado(2), "retenido | sin papel — sale sola al cargar el rollo | 1");
  EXPECT_EQ(c.estado(3), "retenido | sin papel — sale sola al cargar el rollo | 0");
  EXPECT_EQ(c.estado(4), "pendiente |  | 0");
  EXPECT_TRUE(p.trabajos().empty());
  EXPECT_EQ(c.marcas(), std::vector<std::string>{"cola_impresion._trabajador\n"});
  p.respuesta_fija(0x12);
  ASSERT_TRUE(c.esperar());
  // The attempt made before the job was held still counts: 1 while the paper was out plus 1 now
  // gives 2, while job 3 goes from 0 to 1.
  EXPECT_EQ(c.estado(2), "impresa | Imprimió | 2");
  EXPECT_EQ(c.estado(3), "impresa | Imprimió | 1");
  EXPECT_EQ(c.estado(4), "impresa | Imprimió | 1");
  ASSERT_EQ(p.trabajos().size(), 3u);
  EXPECT_EQ(paginas_impresas(p), std::vector<std::string>{"4"});
  EXPECT_TRUE(c.marcas().empty());
  // The (2) counts only the released jobs, 2 and 3; job 4 was never held.
  EXPECT_NE(c.log().find(" INFO cola_impresion: IMPRESORA " + clave(p) + " volvió: sale lo retenido (2)\n"),
            std::string::npos)
      << c.log();
}

// A printer that answered before the job and resets once it has taken part
// of it in: nobody knows what came out, so the job stays of unknown fate,
// is not sent again, and the screens show its notice.
TEST(Trabajadores, UnaImpresoraQueSeCortaDejaElTrabajoEnDuda) {
  Cola c;
  pruebas::ImpresoraFalsa p;
  p.cortar_trabajo_tras(40);
  c.estacion(7, "Caja", p.ip(), p.puerto());
  const auto hoy = puro::tiempo::hoy_paraguay(puro::tiempo::reloj_sistema());
  ASSERT_TRUE(hoy);
  c.sql("INSERT INTO trabajos_impresion (id, tipo, destino, fecha_local, datos, dispositivo) VALUES (1, 'cierre', "
        "'estacion:7', '" + puro::tiempo::fecha_hora_texto(*hoy, 0).substr(0, 10) + "', '{}', '" + clave(p) + "')");
  c.lanzar();
  ASSERT_TRUE(c.esperar());
  EXPECT_EQ(c.de(1, "estado"), "desconocido");
  // Only the start is compared; the detail inside the parentheses is left open.
  EXPECT_TRUE(c.de(1, "motivo").starts_with("Se cortó la conexión con la impresora en 127.0.0.1 mientras imprimía ("))
      << c.de(1, "motivo");
  EXPECT_EQ(c.de(1, "intentos"), "1");
  // A single connection in the whole test shows that no second send was tried.
  EXPECT_EQ(p.conexiones(), 1u);
  const auto avisos = db::listar_avisos_impresion(c.ruta(), true);
  ASSERT_TRUE(avisos);
  const auto* lista = avisos->si_lista();
  ASSERT_TRUE(lista && lista->size() == 1) << valor_a_json(*avisos);
  EXPECT_NE(valor_a_json(*avisos).find("\"estado\": \"desconocido\""), std::string::npos) << valor_a_json(*avisos);
}

TEST(Trabajadores, SigueALaImpresoraQueCambioDeDireccion) {
  Cola c;
  const uint16_t puerto = static_cast<uint16_t>(pruebas::puerto_libre());
  pruebas::ImpresoraFalsa nueva("127.0.0.61", puerto);
  c.estacion(7, "Cocina", "127.0.0.50", puerto, "00:1b:44:11:3a:b7");
  envio::EnRanura<envio::LectorArp> arp(envio::ranura_de_tabla_arp(), std::make_shared<envio::LectorArp>([] {
                                          return envio::TablaArp{{"127.0.0.61", "00:1b:44:11:3a:b7"}};
                                        }));
  const std::string vieja = "red:127.0.0.50:" + std::to_string(puerto);
  c.encolar(1, "prueba", "estacion:7", vieja);
  c.encolar(2, "prueba", "estacion:7", vieja);
  c.lanzar();
  ASSERT_TRUE(c.esperar());
  // The first attempt goes to the old address and fails, and the second reaches the new one, so
  // job 1 counts 2. It was already claimed and keeps its old key; job 2 was still pendiente, so it
  // moves to the new key and prints at the first attempt.
  EXPECT_EQ(c.estado(1), "impresa | Imprimió (la impresora Cocina cambió de 127.0.0.50 a 127.0.0.61) | 2");
  EXPECT_EQ(c.de(1, "dispositivo"), vieja);
  EXPECT_EQ(c.estado(2), "impresa | Imprimió | 1");
  EXPECT_EQ(c.de(2, "dispositivo"), "red:127.0.0.61:" + std::to_string(puerto));
  EXPECT_EQ(c.texto("SELECT ip FROM estaciones WHERE id = 7"), "127.0.0.61");
  EXPECT_EQ(paginas_impresas(nueva), (std::vector<std::string>{"1", "2"}));
  EXPECT_NE(c.log().find(" WARNING cola_impresion: IMPRESORA: la impresora Cocina cambió de 127.0.0.50 a 127.0.0.61 "
                         "(misma MAC 00:1b:44:11:3a:b7; 1 trabajo(s) pendiente(s) pasan a la IP nueva)\n"),
            std::string::npos)
      << c.log();
}

TEST(Trabajadores, AprendeLaMacDeUnaImpresoraDeLaRed) {
  Cola c;
  pruebas::ImpresoraFalsa p;
  // 192.168.0.50 is only a name here: the connections go to the stand-in.
  envio::EnRanura<envio::Conector> conector(
      envio::ranura_de_conector(), std::make_shared<envio::Conector>([&](const std::string& host, uint16_t) {
        EXPECT_EQ(host, "192.168.0.50");
        return envio::conectar_tcp(p.ip(), p.puerto());
      }));
  envio::EnRanura<envio::LectorArp> arp(envio::ranura_de_tabla_arp(), std::make_shared<envio::LectorArp>([] {
                                          return envio::TablaArp{{"192.168.0.5", "aa:aa:aa:aa:aa:aa"},
                                                                 {"192.168.0.50", "00:1b:44:11:3a:b7"}};
                                        }));
  // The station has no MAC yet and its address is outside 127.x; both are needed for one to be
  // learnt.
  c.estacion(7, "Cocina", "192.168.0.50", 9100);
  c.encolar(1, "prueba", "estacion:7", "red:192.168.0.50:9100");
  c.lanzar();
  ASSERT_TRUE(c.esperar());
  EXPECT_EQ(c.estado(1), "impresa | Imprimió | 1");
  EXPECT_EQ(c.texto("SELECT impresora_mac FROM estaciones WHERE id = 7"), "00:1b:44:11:3a:b7");
}

// An exception that leaves a thread's function ends the whole process, so it has to be caught
// inside the thread. The worker stops, its marker file goes and the error is logged, but no
// outcome is recorded and the job stays enviando.
TEST(Trabajadores, UnaFallaQueEscapaTerminaSoloAlTrabajador) {
  Cola c;
  const int puerto = pruebas::puerto_libre();
  c.estacion(7, "Cocina", "127.0.0.50", puerto, "00:1b:44:11:3a:b7");
  // The table is consulted because the station has a MAC and nothing answers at its address, so
  // the throw comes in the middle of a job.
  envio::EnRanura<envio::LectorArp> arp(envio::ranura_de_tabla_arp(), std::make_shared<envio::LectorArp>([]() -> envio::TablaArp {
                                          throw std::runtime_error("tabla rota");
                                        }));
  c.encolar(1, "prueba", "estacion:7", "red:127.0.0.50:" + std::to_string(puerto));
  c.lanzar();
  ASSERT_TRUE(c.esperar());
  // Left for the next start to settle.
  EXPECT_EQ(c.estado(1), "enviando |  | 0");
  EXPECT_TRUE(c.marcas().empty());
  EXPECT_NE(c.log().find(" ERROR cola_impresion: el trabajador impresion:red:127.0.0.50:" + std::to_string(puerto) +
                         " terminó por una falla inesperada: tabla rota\n"),
            std::string::npos)
      << c.log();
}

TEST(Trabajadores, UnHiloQueNoArrancaDejaElTrabajoParaDespues) {
  Cola c;
  c.estacion(7, "Cocina", "127.0.0.1", 9);
  c.encolar(1, "prueba", "estacion:7", "red:127.0.0.1:9");
  {
    // Threads fail to start only while this object lives, hence the inner block around lanzar().
    plataforma::hilos::HilosQueNoArrancan sin_hilos;
    c.lanzar();
  }
  // The failed start must leave no worker in the registry, or this wait would last its full 40 s
  // and return false.
  EXPECT_TRUE(c.esperar());
  EXPECT_EQ(c.estado(1), "pendiente |  | 0");
  EXPECT_TRUE(c.marcas().empty());
  EXPECT_NE(c.log().find(" ERROR cola_impresion: no se pudo lanzar el trabajador: "), std::string::npos) << c.log();
}

TEST(RecuperarCola, AnotaLoQueQuedoYDespiertaALosTrabajadores) {
  Cola c;
  pruebas::ImpresoraFalsa p;
  c.estacion(7, "Cocina", p.ip(), p.puerto());
  c.sql("INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja', 'efectivo');"
        "INSERT INTO turnos_caja (id, id_cuenta, fecha_apertura, fecha_cierre, estado, monto_apertura) VALUES "
        "(6, 1, '2025-03-01 08:00:00', '2025-03-01 09:00:00', 'cerrado', 0), (7, 1, '2025-03-01 10:00:00', NULL, "
        "'abierto', 0)");
  // The four jobs cover one case each: 1 was being sent, 2 belongs to the closed shift 6, 3 has an
  // old date, and 4, of today and with no shift, is the one left to print.
  c.encolar(1, "prueba", "estacion:7", clave(p));
  c.sql("UPDATE trabajos_impresion SET estado = 'enviando' WHERE id = 1");
  c.encolar(2, "prueba", "estacion:7", clave(p));
  c.sql("UPDATE trabajos_impresion SET id_turno = 6 WHERE id = 2");
  c.encolar(3, "prueba", "estacion:7", clave(p));
  c.sql("UPDATE trabajos_impresion SET fecha_local = '2000-01-01' WHERE id = 3");
  c.encolar(4, "prueba", "estacion:7", clave(p));
  // The recovery wakes the workers itself, so lanzar() is not called here; nullopt means no folder
  // for marker files.
  recuperar_cola_al_arrancar(c.ruta(), std::nullopt);
  ASSERT_TRUE(c.esperar());
  EXPECT_EQ(c.estado(1), "desconocido | el programa se cerró mientras imprimía | 0");
  EXPECT_EQ(c.estado(2), "fallo | quedó sin imprimir de un turno de caja ya cerrado | 0");
  EXPECT_EQ(c.estado(3), "fallo | quedó sin imprimir de otro día | 0");
  EXPECT_EQ(c.estado(4), "impresa | Imprimió | 1");
  EXPECT_EQ(paginas_impresas(p), std::vector<std::string>{"4"});
  EXPECT_NE(c.log().find(" WARNING cola_impresion: IMPRESORA al arrancar: 1 trabajo(s) quedaron «no se sabe si "
                         "salió» (el programa se cerró imprimiendo), 1 de un turno ya cerrado y 1 de otro día sin "
                         "imprimir\n"),
            std::string::npos)
      << c.log();
}

TEST(RecuperarCola, SinBaseNoDespiertaANadie) {
  pruebas::CarpetaTemporal t;
  // A folder with the database's name makes opening it fail, while pos.log can still be written
  // beside it.
  std::filesystem::create_directories(t / "pos.db");
  (void)transversal::registrar_log((t / "pos.db").string());
  recuperar_cola_al_arrancar(t / "pos.db", std::nullopt);
  // With a limit of zero this holds only if no worker is running, so a failed recovery has started
  // none.
  EXPECT_TRUE(esperar_trabajadores(milliseconds(0)));
  const std::string log = pruebas::leer_archivo(t / "pos.log");
  EXPECT_NE(log.find(" ERROR cola_impresion: no se pudo recuperar la cola de impresión al arrancar: Interno("),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("WARNING"), std::string::npos);
}

}  // namespace
}  // namespace caja::cola
