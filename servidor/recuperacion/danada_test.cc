#include "servidor/recuperacion/danada.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include <functional>
#include <optional>

#include "nucleo/conexion.h"
#include "nucleo/lote.h"
#include "nucleo/solo_lectura.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"
#include "servidor/main/base_arranque.h"
#include "servidor/acceso_http/apoyo_pruebas.h"
#include "transversal/log.h"

namespace servidor::recuperacion {
namespace {

namespace fs = std::filesystem;
using acceso_http::pruebas_acceso::Local;

const std::string kRecuperacion =
    "{\"error\":\"Los datos de esta PC est\\u00e1n da\\u00f1ados. El POS no atiende hasta resolverlo.\","
    "\"recuperacion\":\"/recuperacion\"}\n";

TEST(BaseDanada, ElPedidoQueLaEncuentraPasaElPosARecuperacion) {
  // The login reads the one and writes the other.
  for (const char* que : {"usuarios", "sesiones_usuario"}) {
    olvidar_revision_para_pruebas();
    Local l;
    l.primer_admin();
    const fs::path pos = l.t / "data" / "pos.db";
    // Spoiled under the running server, as a failing disk does.
    nucleo::vaciar_todas_las_conexiones();
    pruebas::danar_base(pos, pruebas::Dano::UnaPagina, que);
    const auto danada = pruebas::archivos_de_base(pos);

    // The login that meets it answers as the recovery mode it leads to.
    auto r = l.json("127.0.0.1", "POST", "/api/login", "{\"nombre\":\"admin\",\"pin\":\"Clave1\"}");
    EXPECT_EQ(r.result_int(), 503) << que;
    EXPECT_EQ(r.body(), kRecuperacion) << que;
    const auto problema = l.estado->problema();
    ASSERT_TRUE(problema) << que;
    EXPECT_EQ(problema->clase, main::ClaseProblema::Base);
    EXPECT_FALSE(problema->version) << "a version read from a damaged file proves nothing";
    EXPECT_TRUE(problema->texto.starts_with("La base está dañada: SQLite no la puede leer entera ("))
        << problema->texto;
    EXPECT_TRUE(problema->texto.ends_with(" Base: " + pos.string())) << problema->texto;
    EXPECT_TRUE(nucleo::base_protegida(pos)) << que;

    EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/admin")["location"], "/recuperacion") << que;
    EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/recuperacion").result_int(), 200) << que;
    EXPECT_EQ(pruebas::archivos_de_base(pos), danada) << que << ": nothing wrote to it since";
  }
}

// A log a failing disk spoiled under the index that serves it (noise over
// its frames, or over the whole of it, the -shm still pointing at them) is
// damage of the log alone: the file is sound, and so is what the next start
// reads of it (the replay of what it can check, or the file alone where
// SQLite ignores the log), so a new start mends it; the log is kept aside,
// and where says the problem. So is another database's log beside pos.db,
// which a start sets aside; beside kelp.db, whose log no start checks,
// SQLite would take it, and it is that file's damage. A log whose frames
// are whole but whose replay damages what is read (the schema they hold
// gives one table's pages to another) is met by a start the same way:
// reopening would meet it again, and it is the file's damage. So is any
// damage a start meets (there another program holds the stale index).
TEST(BaseDanada, SoloElLogDanadoSeArreglaVolviendoAAbrir) {
  using main::ArchivoDanado;
  // Noise written over the log after its frames were committed, or another
  // database's log (of 1024-byte pages) put in its place.
  enum class Ruido { Ninguno, EnLosMarcos, EnTodoElLog, OtraBase, Cortado };
  struct Caso {
    const char* nombre;
    const char* archivo;
    std::string en_el_log;
    Ruido ruido;
    ArchivoDanado danado;  // the log's alone while serving, the file's at start
  };
  const std::string en_minusculas = "UPDATE a SET x = lower(x)";
  const Caso casos[] = {
      {"ruido en los marcos del log de pos.db", "pos.db", en_minusculas, Ruido::EnLosMarcos, ArchivoDanado::Pos},
      {"ruido en los marcos del log de kelp.db", "kelp.db", en_minusculas, Ruido::EnLosMarcos, ArchivoDanado::Kelp},
      // Its header too: SQLite ignores such a log, and the next start opens
      // the file alone.
      {"ruido en todo el log de pos.db", "pos.db", en_minusculas, Ruido::EnTodoElLog, ArchivoDanado::Pos},
      {"ruido en todo el log de kelp.db", "kelp.db", en_minusculas, Ruido::EnTodoElLog, ArchivoDanado::Kelp},
      {"el log de otra base junto a pos.db", "pos.db", en_minusculas, Ruido::OtraBase, ArchivoDanado::Pos},
      // Its frames read past the end: what is left replays whole, and what
      // was cut off is lost, which the verdict says.
      {"el log de pos.db cortado a un tercio", "pos.db", en_minusculas, Ruido::Cortado, ArchivoDanado::Pos},
      // The start judges kelp.db's log as pos.db's.
      {"el log de otra base junto a kelp.db", "kelp.db", en_minusculas, Ruido::OtraBase, ArchivoDanado::Kelp},
      // Read through it the file fails, alone it passes: the next start sets
      // the log aside and opens the file alone.
      {"un log entero que daña lo que se lee", "pos.db",
       "PRAGMA writable_schema = ON; "
       "UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM sqlite_master WHERE name = 'a') WHERE name = 'b'",
       Ruido::Ninguno, ArchivoDanado::Pos},
  };
  nucleo::vfs_guardia();  // the server's connections go through it
  for (const auto& c : casos) {
    for (const bool al_arrancar : {false, true}) {
      SCOPED_TRACE(std::string(c.nombre) + (al_arrancar ? ", al arrancar" : ", atendiendo"));
      olvidar_revision_para_pruebas();
      pruebas::CarpetaTemporal t;
      for (const char* archivo : {"pos.db", "kelp.db"})
        pruebas::ejecutar_en_base(t / archivo,
                                  "PRAGMA journal_mode = WAL; CREATE TABLE a(x); CREATE TABLE b(y); "
                                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                                  "INSERT INTO a SELECT hex(randomblob(100)) FROM n; INSERT INTO b VALUES (1);");
      const fs::path danada = t / c.archivo;
      // A connection that serves the file, its log's index in the -shm.
      sqlite3* sirve = nullptr;
      ASSERT_EQ(sqlite3_open_v2(danada.c_str(), &sirve, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(sirve, "SELECT count(*) FROM a", nullptr, nullptr, nullptr), SQLITE_OK);
      pruebas::confirmar_sin_plegar(danada, c.en_el_log);
      if (c.ruido == Ruido::EnLosMarcos) pruebas::pisar_marcos_con_ruido(danada);
      if (c.ruido == Ruido::EnTodoElLog)
        pruebas::pisar_log_con_ruido(danada, fs::file_size(danada.string() + "-wal"));
      std::optional<main::RegistroCortado> corte;
      if (c.ruido == Ruido::Cortado) {
        const std::uintmax_t tamano = fs::file_size(danada.string() + "-wal");
        const std::uintmax_t marco = 24 + 4096;
        fs::resize_file(danada.string() + "-wal", tamano / 3);
        corte = main::RegistroCortado{(tamano / 3 - 32) / marco, (tamano - 32) / marco};
      }
      if (c.ruido == Ruido::OtraBase) {
        pruebas::ejecutar_en_base(t / "otra.db", "PRAGMA page_size = 1024; CREATE TABLE gastos(x)");
        pruebas::base_con_log_pendiente(t / "otra.db", "SELECT 1", "INSERT INTO gastos VALUES (1)");
        fs::copy_file(t / "otra.db-wal", danada.string() + "-wal", fs::copy_options::overwrite_existing);
      }
      const std::string wal = pruebas::leer_archivo(danada.string() + "-wal");

      main::EstadoServidor estado;
      estado.ruta_base = t / "pos.db";
      if (al_arrancar) {
        estado.fijar_problema(main::problema_de_base_danada(estado.ruta_base, /*al_arrancar=*/true));
      } else {
        EXPECT_TRUE(revisar_base_danada(estado));
      }
      const auto problema = estado.problema();
      ASSERT_TRUE(problema);
      EXPECT_EQ(problema->clase, main::ClaseProblema::Base);
      EXPECT_EQ(problema->danado, c.danado);
      EXPECT_EQ(problema->solo_del_registro, !al_arrancar);
      EXPECT_EQ(pruebas::integridad_sin_el_log(danada), "ok");
      if (!al_arrancar) {
        ASSERT_TRUE(problema->registro);
        EXPECT_EQ(problema->registro->base, danada);
        ASSERT_TRUE(problema->registro->aparte);
        EXPECT_TRUE(problema->registro->aparte->filename().string().starts_with("danada_"))
            << *problema->registro->aparte;
        EXPECT_EQ(pruebas::leer_archivo(*problema->registro->aparte / (std::string(c.archivo) + "-wal")), wal);
        EXPECT_EQ(problema->registro->cortado.has_value(), corte.has_value());
        if (corte && problema->registro->cortado) {
          EXPECT_EQ(problema->registro->cortado->marcos, corte->marcos);
          EXPECT_EQ(problema->registro->cortado->nombrados, corte->nombrados);
          EXPECT_LT(corte->marcos, corte->nombrados);
        }
      } else {
        EXPECT_FALSE(problema->registro);
      }
      sqlite3_close(sirve);
    }
  }
  olvidar_revision_para_pruebas();
}

// acceso.db met damaged by a login, the business databases sound: the
// server goes into recovery for it alone, answering as such already to the
// login. From then on no connection folds its log into it, whenever it
// closes (at exit too, vaciar_todas_las_conexiones), the log having been
// kept aside byte for byte beside the data's other kept copies.
TEST(BaseDanada, UnAccesoDanadoPasaARecuperacionYNadaPliegaSuLog) {
  const std::string kAcceso =
      "{\"error\":\"Se da\\u00f1\\u00f3 el archivo de los aparatos y del acceso de esta PC: hay que cerrar Velmora y "
      "volver a abrirlo. El POS no atiende hasta entonces.\",\"recuperacion\":\"/recuperacion\"}\n";
  const struct {
    const char* nombre;
    std::function<void(const fs::path&)> danar;
    bool en_el_log;
    // Whether the file alone is sound and so are the data the next start
    // opens (a log SQLite ignores is set aside there, the file opened alone).
    bool sano;
  } casos[] = {
      {"una página de sesion_lugar",
       [](const fs::path& a) {
         nucleo::vaciar_todas_las_conexiones();
         pruebas::danar_base(a, pruebas::Dano::UnaPagina, "sesion_lugar");
       },
       false, false},
      {"ruido en los marcos de su log", [](const fs::path& a) { pruebas::pisar_marcos_con_ruido(a); }, true, true},
      {"ruido en todo su log",
       [](const fs::path& a) { pruebas::pisar_log_con_ruido(a, fs::file_size(a.string() + "-wal")); }, true, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    olvidar_revision_para_pruebas();
    Local l;
    l.primer_admin();
    const fs::path acceso = l.t / "host" / "acceso.db";
    // A paired phone in the file itself, then a login the log alone holds.
    nucleo::vaciar_todas_las_conexiones();
    l.ejecutar("INSERT INTO acceso.aparatos (nombre, clave) VALUES ('Caja 2', x'00')");
    l.entrar("admin");
    ASSERT_GT(fs::file_size(acceso.string() + "-wal"), 32u);
    c.danar(acceso);
    const std::string antes = pruebas::archivos_de_base(acceso).at("acceso.db");
    const std::string log = pruebas::leer_archivo(acceso.string() + "-wal");

    auto r = l.json("127.0.0.1", "POST", "/api/login", "{\"nombre\":\"admin\",\"pin\":\"Clave1\"}");
    EXPECT_EQ(r.result_int(), 503) << r.body();
    EXPECT_EQ(r.body(), kAcceso);
    const std::string archivo = pruebas::archivos_de_base(acceso).at("acceso.db");
    const auto problema = l.estado->problema();
    ASSERT_TRUE(problema);
    EXPECT_EQ(problema->clase, main::ClaseProblema::Base);
    EXPECT_EQ(problema->danado, main::ArchivoDanado::Acceso);
    EXPECT_TRUE(problema->texto.starts_with("El archivo de los aparatos y del acceso está dañado: SQLite no lo puede "
                                            "leer entero ("))
        << problema->texto;
    ASSERT_TRUE(problema->registro);
    EXPECT_EQ(problema->registro->base, acceso);
    EXPECT_TRUE(nucleo::base_protegida(acceso));
    EXPECT_FALSE(nucleo::base_protegida(l.t / "data" / "pos.db"));
    EXPECT_FALSE(nucleo::base_protegida(l.t / "data" / "kelp.db"));
    EXPECT_EQ(problema->solo_del_registro, c.sano);
    if (c.en_el_log) {
      ASSERT_TRUE(problema->registro->aparte);
      EXPECT_EQ(problema->registro->aparte->parent_path(), l.t / "data" / "backups");
      EXPECT_EQ(pruebas::leer_archivo(*problema->registro->aparte / "acceso.db-wal"), log);
    }

    nucleo::vaciar_todas_las_conexiones();
    EXPECT_EQ(pruebas::archivos_de_base(acceso).at("acceso.db"), archivo);
    if (c.en_el_log) {
      EXPECT_EQ(archivo, antes);
      EXPECT_EQ(pruebas::integridad_sin_el_log(acceso), "ok");
      EXPECT_EQ(pruebas::leer_archivo(acceso.string() + "-wal"), log);
    }
  }
  olvidar_revision_para_pruebas();
}

// A check that could not run (another program holds kelp.db) learnt
// nothing of the files: the server keeps serving, nothing is protected or
// kept aside, the log says what it was, and no sound verdict is kept, so the
// next request that meets the damage, within the minute, checks again.
TEST(BaseDanada, UnaRevisionQueNoPudoHacerseNoEsDanoYSeVuelveAIntentar) {
  olvidar_revision_para_pruebas();
  pruebas::CarpetaTemporal t;
  const fs::path pos = t / "pos.db", kelp = t / "kelp.db";
  for (const fs::path& archivo : {pos, kelp})
    pruebas::ejecutar_en_base(archivo, "PRAGMA journal_mode = WAL; CREATE TABLE a(x); INSERT INTO a VALUES (1);");
  ASSERT_TRUE(transversal::registrar_log(pos.string()));
  main::EstadoServidor estado;
  estado.ruta_base = pos;
  {
    pruebas::BaseTomada otro(kelp);
    EXPECT_FALSE(revisar_base_danada(estado));
  }
  EXPECT_FALSE(estado.en_recuperacion());
  for (const fs::path& archivo : {pos, kelp}) EXPECT_FALSE(nucleo::base_protegida(archivo)) << archivo;
  EXPECT_FALSE(fs::exists(t / "backups"));
  const std::string log = pruebas::leer_archivo(t / "pos.log");
  EXPECT_NE(log.find(" WARNING __main__: Un pedido se encontró con datos dañados, pero la revisión entera de kelp.db "
                     "no pudo hacerse: SQLite contestó «database is locked» (puede ser que otro programa lo tenga "
                     "abierto). No se tomó como daño y el POS sigue atendiendo; el próximo pedido que se encuentre con "
                     "el daño la vuelve a intentar. Base: " + kelp.string() + "\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

  // acceso.db, checked after the business data, the same: held, it is no
  // damage and keeps no sound verdict, so its damage met next is judged.
  olvidar_revision_para_pruebas();
  estado.carpeta_acceso = t / "host";
  const fs::path acceso = estado.carpeta_acceso / "acceso.db";
  fs::create_directories(estado.carpeta_acceso);
  pruebas::ejecutar_en_base(acceso, "PRAGMA journal_mode = WAL; CREATE TABLE avisos(x); INSERT INTO avisos VALUES (1);");
  {
    pruebas::BaseTomada otro(acceso);
    EXPECT_FALSE(revisar_base_danada(estado));
  }
  EXPECT_FALSE(estado.en_recuperacion());
  EXPECT_FALSE(nucleo::base_protegida(acceso));
  EXPECT_NE(pruebas::leer_archivo(t / "pos.log").find("la revisión entera de acceso.db no pudo hacerse"),
            std::string::npos);
  pruebas::danar_base(acceso, pruebas::Dano::Texto);
  EXPECT_TRUE(revisar_base_danada(estado));
  ASSERT_TRUE(estado.problema());
  EXPECT_EQ(estado.problema()->danado, main::ArchivoDanado::Acceso);
  (void)nucleo::levantar_proteccion(acceso);

  olvidar_revision_para_pruebas();
  main::EstadoServidor otra_vez;
  otra_vez.ruta_base = pos;
  otra_vez.carpeta_acceso = t / "sin-acceso";
  pruebas::danar_base(kelp, pruebas::Dano::Texto);
  EXPECT_TRUE(revisar_base_danada(otra_vez));
  const auto problema = otra_vez.problema();
  ASSERT_TRUE(problema);
  EXPECT_EQ(problema->danado, main::ArchivoDanado::Kelp);
  EXPECT_FALSE(problema->tomado);
  olvidar_revision_para_pruebas();
}

// Staff screens that poll when the data get damaged: requests that meet the
// damage while another one's check runs wait for its verdict, and each
// answers as the recovery mode it leads to (the data download with its
// damaged-data answer), none with a 500 page; the data are read whole once.
TEST(BaseDanada, LosPedidosQueLaEncuentranMientrasOtroLaRevisaEsperanElVeredicto) {
  olvidar_revision_para_pruebas();
  Local l;
  const std::string token = l.primer_admin();
  nucleo::vaciar_todas_las_conexiones();
  pruebas::danar_base(l.t / "data" / "pos.db", pruebas::Dano::Texto);

  // The first check holds until the others have met the damage.
  std::mutex m;
  std::condition_variable cambio;
  int revisiones = 0;
  bool seguir = false;
  durante_la_revision_para_pruebas([&] {
    std::unique_lock lock(m);
    ++revisiones;
    cambio.notify_all();
    cambio.wait(lock, [&] { return seguir; });
  });
  struct SinEspera {
    ~SinEspera() { durante_la_revision_para_pruebas({}); }
  } sin_espera;
  const auto pedir = [&](const std::string& ruta) {
    return l.pedir("127.0.0.1", "GET", ruta, {{"X-Auth-Token", token}});
  };
  const std::string descarga =
      "{\"error\":\"No se pudieron preparar los datos: Los datos de esta PC est\\u00e1n da\\u00f1ados";
  const struct {
    std::string ruta;
    int codigo;
    std::string cuerpo;  // its beginning
  } casos[] = {
      {"/api/admin/productos", 503, kRecuperacion}, {"/api/menu", 503, kRecuperacion},
      {"/api/turno", 503, kRecuperacion},           {"/api/cajero/mesas", 503, kRecuperacion},
      {"/api/admin/resumen", 503, kRecuperacion},   {"/api/admin/datos/descargar", 500, descarga},
  };
  const auto soltar = [&] {
    {
      std::lock_guard lock(m);
      seguir = true;
    }
    cambio.notify_all();
  };
  pruebas::RespuestaHttp primera;
  std::thread la_primera([&] { primera = pedir("/api/admin/productos"); });
  bool revisando = false;
  {
    std::unique_lock lock(m);
    revisando = cambio.wait_for(lock, std::chrono::seconds(30), [&] { return revisiones == 1; });
  }
  std::vector<pruebas::RespuestaHttp> respuestas(std::size(casos));
  std::vector<std::thread> otras;
  if (revisando)
    for (std::size_t i = 0; i < std::size(casos); ++i)
      otras.emplace_back([&, i] { respuestas[i] = pedir(casos[i].ruta); });
  // Time for each to meet the damage and reach the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  soltar();
  la_primera.join();
  for (auto& t : otras) t.join();
  ASSERT_TRUE(revisando) << "the first request never checked the data";

  EXPECT_EQ(primera.result_int(), 503);
  EXPECT_EQ(primera.body(), kRecuperacion);
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    EXPECT_EQ(respuestas[i].result_int(), casos[i].codigo) << casos[i].ruta << ": " << respuestas[i].body();
    EXPECT_EQ(respuestas[i].body().substr(0, casos[i].cuerpo.size()), casos[i].cuerpo) << casos[i].ruta;
  }
  EXPECT_EQ(revisiones, 1);
  EXPECT_TRUE(l.estado->en_recuperacion());
  olvidar_revision_para_pruebas();
}

// A table opened by the administrator of `l` (token `token`): the route its
// orders go to.
std::string mesa_abierta(const Local& l, const std::string& token) {
  auto abierta = l.json("127.0.0.1", "POST", "/api/mesa/1/abrir", "{}", {{"X-Auth-Token", token}});
  EXPECT_EQ(abierta.result_int(), 201) << abierta.body();
  return "/api/sesion/" + l.uno("SELECT max(id) FROM sesiones_mesa") + "/pedido";
}

// The check found a log damaged under the index that serves it (noise over
// its frames) and protected pos.db; until its verdict, a connection opened
// now reads the file without what its log holds: no session, no user, no
// table open. Requests that come meanwhile (a staff screen's read, a login,
// a waiter's orders) are answered from none of them: each waits for the
// verdict and answers as the gate then does, none counted by the login
// limiter (no failure stays in acceso.db) or the request-rate limiter.
// Each is known to wait before the check goes on.
TEST(BaseDanada, LosPedidosQueLleganTrasLaProteccionEsperanElVeredicto) {
  olvidar_revision_para_pruebas();
  Local l;
  const std::string token = l.primer_admin();
  const fs::path pos = l.t / "data" / "pos.db";
  const std::string pedido = mesa_abierta(l, token);
  ASSERT_EQ(l.uno("SELECT count(*) FROM acceso.fallos_login"), "0");
  // Another program's write makes every connection read the log again.
  pruebas::confirmar_sin_plegar(pos, "UPDATE usuarios SET nombre = nombre");
  pruebas::pisar_marcos_con_ruido(pos);

  std::mutex m;
  std::condition_variable cambio;
  bool protegida = false, seguir = false;
  int esperando = 0;
  // The check, which found the damage and protected the file, holds its
  // verdict until every request below waits.
  antes_del_veredicto_para_pruebas([&] {
    std::unique_lock lock(m);
    protegida = nucleo::base_protegida(pos);
    cambio.notify_all();
    cambio.wait(lock, [&] { return seguir; });
  });
  al_esperar_el_veredicto_para_pruebas([&] {
    std::lock_guard lock(m);
    ++esperando;
    cambio.notify_all();
  });
  struct SinEspera {
    ~SinEspera() {
      antes_del_veredicto_para_pruebas({});
      al_esperar_el_veredicto_para_pruebas({});
    }
  } sin_espera;

  pruebas::RespuestaHttp primera;
  std::thread la_primera(
      [&] { primera = l.pedir("127.0.0.1", "GET", "/api/admin/productos", {{"X-Auth-Token", token}}); });
  bool a_tiempo = false;
  {
    std::unique_lock lock(m);
    a_tiempo = cambio.wait_for(lock, std::chrono::seconds(30), [&] { return protegida; });
    // A check that found nothing goes on at once.
    if (!a_tiempo) seguir = true;
  }
  cambio.notify_all();
  const std::string un_pedido = R"({"items":[{"id_producto":1,"cantidad":1}]})";
  std::vector<std::function<pruebas::RespuestaHttp()>> pedidos = {
      [&] { return l.pedir("127.0.0.1", "GET", "/api/turno", {{"X-Auth-Token", token}}); },
      [&] { return l.pedir("127.0.0.1", "GET", "/api/admin/productos", {{"X-Auth-Token", token}}); },
      [&] { return l.json("127.0.0.1", "POST", "/api/login", R"({"nombre":"admin","pin":"Clave1"})"); },
      [&] { return l.json("127.0.0.1", "POST", "/api/login", R"({"nombre":"admin","pin":"Clave1"})"); },
  };
  for (int i = 0; i < 10; ++i)
    pedidos.push_back([&] { return l.json("127.0.0.1", "POST", pedido, un_pedido, {{"X-Auth-Token", token}}); });
  std::vector<pruebas::RespuestaHttp> respuestas(pedidos.size());
  std::vector<std::thread> otros;
  if (a_tiempo)
    for (std::size_t i = 0; i < pedidos.size(); ++i) otros.emplace_back([&, i] { respuestas[i] = pedidos[i](); });
  bool todos_esperan = false;
  {
    std::unique_lock lock(m);
    todos_esperan = cambio.wait_for(lock, std::chrono::seconds(30),
                                    [&] { return esperando >= static_cast<int>(pedidos.size()); });
    seguir = true;
  }
  cambio.notify_all();
  la_primera.join();
  for (auto& t : otros) t.join();
  ASSERT_TRUE(a_tiempo) << "the first request never checked the data";
  EXPECT_TRUE(todos_esperan) << esperando << " of " << pedidos.size() << " waited for the verdict";

  const std::string kRegistro =
      "{\"error\":\"Los datos de esta PC est\\u00e1n da\\u00f1ados: hay que cerrar Velmora y volver a abrirlo. El "
      "POS no atiende hasta entonces.\",\"recuperacion\":\"/recuperacion\"}\n";
  EXPECT_EQ(primera.result_int(), 503);
  EXPECT_EQ(primera.body(), kRegistro);
  for (std::size_t i = 0; i < respuestas.size(); ++i) {
    EXPECT_EQ(respuestas[i].result_int(), 503) << i << ": " << respuestas[i].body();
    EXPECT_EQ(respuestas[i].body(), kRegistro) << i;
  }
  ASSERT_TRUE(l.estado->problema());
  EXPECT_EQ(l.estado->problema()->danado, main::ArchivoDanado::Pos);
  EXPECT_TRUE(l.estado->problema()->solo_del_registro);
  EXPECT_EQ(l.uno("SELECT count(*) FROM acceso.fallos_login"), "0");
  olvidar_revision_para_pruebas();
}

// A waiter's order that waits for the write lock (another connection holds
// it) while a screen meets a damaged table and the check protects pos.db:
// the order's connection, opened before, is refused the write ("attempt to
// write a readonly database"), and the order answers as the gate, not with
// the 500 page. Nothing of it is stored.
TEST(BaseDanada, UnaEscrituraQueLaProteccionRechazaContestaComoLaPuerta) {
  olvidar_revision_para_pruebas();
  Local l;
  const std::string token = l.primer_admin();
  const fs::path pos = l.t / "data" / "pos.db";
  l.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base, "
             "stock_base) VALUES (1, 'Harina', 'harina', 'kg', 7, 3, 0)");
  l.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Empanada', 8000)");
  l.ejecutar("INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (1, 1, 60000, 1000)");
  const std::string pedido = mesa_abierta(l, token);
  const std::string un_pedido = R"({"idempotency_key":"a","items":[{"id_producto":1,"cantidad":1}]})";
  auto antes = l.json("127.0.0.1", "POST", pedido, R"({"idempotency_key":"b","items":[{"id_producto":1,"cantidad":1}]})",
                      {{"X-Auth-Token", token}});
  ASSERT_EQ(antes.result_int(), 201) << antes.body();
  nucleo::vaciar_todas_las_conexiones();
  pruebas::danar_base(pos, pruebas::Dano::UnaPagina, "categorias_gastos");
  pruebas::ejecutar_en_base(pos, "PRAGMA journal_mode = WAL");  // as the server keeps it

  sqlite3* otro = nullptr;
  ASSERT_EQ(sqlite3_open_v2(pos.c_str(), &otro, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(otro, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  pruebas::RespuestaHttp orden;
  std::thread mozo([&] { orden = l.json("127.0.0.1", "POST", pedido, un_pedido, {{"X-Auth-Token", token}}); });
  // The order waits for the lock before the damage is met.
  for (int i = 0; i < 3000 && nucleo::escrituras_en_espera(pos) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(nucleo::escrituras_en_espera(pos), 1u);
  auto gastos = l.pedir("127.0.0.1", "GET", "/api/admin/categorias-gastos", {{"X-Auth-Token", token}});
  EXPECT_EQ(gastos.result_int(), 503);
  EXPECT_TRUE(nucleo::base_protegida(pos));
  mozo.join();
  sqlite3_exec(otro, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(otro);

  EXPECT_EQ(orden.result_int(), 503) << orden.body();
  EXPECT_EQ(orden.body(), kRecuperacion);
  EXPECT_EQ(pruebas::integridad_sin_el_log(pos).find("ok"), std::string::npos) << "the damage is still there";
  EXPECT_EQ(l.uno("SELECT count(*) FROM pedidos WHERE idempotency_key = 'a'"), "0");
  olvidar_revision_para_pruebas();
}

}  // namespace
}  // namespace servidor::recuperacion
