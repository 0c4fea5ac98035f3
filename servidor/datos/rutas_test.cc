/*
 * Tests the data routes over HTTP against a local server, and the preparation of a download
 * directly. The download tests reopen what the client received, and look for leftover temporary
 * folders, also after a hang-up and with damaged databases. The deletion tests compare the
 * folder's listing before and after, and confirm that the server refuses requests for data once
 * they are gone. The damage review, the data lock's flag and the desktop belong to the whole
 * process, so tests that change them put them back.
 */
#include "servidor/datos/rutas.h"

#include <gtest/gtest.h>

#include <regex>

#include "acceso/paquete.h"
#include "caja/configuracion/copias.h"
#include "nucleo/cerrojos.h"
#include "nucleo/conexion.h"
#include "plataforma/escritorio.h"
#include "pruebas/bases.h"
#include "pruebas/entorno.h"
#include "puro/tiempo.h"
#include "servidor/acceso_http/apoyo_pruebas.h"
#include "servidor/datos/apoyo_pruebas.h"
#include "servidor/recuperacion/danada.h"

namespace servidor::datos {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using acceso_http::pruebas_acceso::Local;
using acceso_http::pruebas_acceso::Opciones;
using apoyo::entradas;
using Lista = std::vector<std::string>;

constexpr std::string_view kDescargar = "/api/admin/datos/descargar";
constexpr std::string_view kRespaldar = "/api/admin/backup/descargar";
constexpr std::string_view kEliminar = "/api/admin/datos/eliminar";

using pruebas::TemporalPropio;

// The downloads' folders still there after up to 5 s.
std::size_t descargas_que_quedan(const TemporalPropio& tmp) { return tmp.que_quedan("velmo-descarga-", 5s); }

// Rounds a size up to whole tar blocks of 512 bytes: 512 stays 512, 513 becomes (513 + 511) / 512
// * 512 = 1024, and 0 stays 0.
std::uint64_t en_bloques(std::uint64_t n) { return (n + 511) / 512 * 512; }

// 2026-03-05 21:07:30 in Paraguay (-03).
const puro::tiempo::FechaHora kAhora{{2026, 3, 6}, 7 * 60 + 30, 0};

TEST(DescargaDeDatos, ElPaqueteDeLasDosBasesConSuNombre) {
  TemporalPropio tmp;
  Local l;
  const std::string admin = l.primer_admin();
  l.usuario("caja", {"cajero"});
  const std::string cajero = l.entrar("caja");
  // A row written through the running server's database, looked for later in the downloaded copy
  // to prove that it carries current data.
  l.ejecutar("CREATE TABLE marca (x TEXT); INSERT INTO marca VALUES ('Chipa')");

  auto r = l.pedir("127.0.0.1", "GET", kDescargar, {{"X-Auth-Token", admin}});
  ASSERT_EQ(r.result_int(), 200) << r.body();
  EXPECT_EQ(r["content-type"], "application/x-tar");
  EXPECT_EQ(r["cache-control"], "no-cache");
  // The server names the file from the real clock here, so only the shape of the date and time can
  // be checked; the exact name is checked in the test with a fixed clock.
  EXPECT_TRUE(std::regex_match(std::string(r["content-disposition"]),
                               std::regex("attachment; filename=velmo-datos_\\d{4}-\\d\\d-\\d\\d_\\d\\dh\\d\\d\\.tar")))
      << r["content-disposition"];
  const fs::path paquete = tmp / "bajado.tar";
  pruebas::escribir_archivo(paquete, r.body());
  // The check returns a reason when something is wrong, so false means that the package passed.
  EXPECT_FALSE(acceso::paquete::verificar_respaldo(paquete));
  fs::create_directories(tmp / "abierto");
  auto abierto = acceso::paquete::leer_paquete(paquete, tmp / "abierto");
  ASSERT_TRUE(abierto) << acceso::paquete::mostrar_error_lectura(abierto.error());
  EXPECT_EQ(r["content-length"], std::to_string(r.body().size()));
  // A tar file holds a 512-byte header before each file, the file padded to whole blocks, and 1024
  // bytes of zeros at the end. A database of 4096 bytes thus takes 512 + 4096. The sum leaves no
  // room for a third entry.
  EXPECT_EQ(r.body().size(), 512 + en_bloques(fs::file_size(tmp / "abierto" / "pos.db")) + 512 +
                                 en_bloques(fs::file_size(tmp / "abierto" / "kelp.db")) + 1024);
  base::pruebas::Conexion bajada(tmp / "abierto" / "pos.db");
  EXPECT_EQ(bajada.uno("SELECT x FROM marca"), "Chipa");
  EXPECT_EQ(descargas_que_quedan(tmp), 0u);

  // The same route with a cashier's token: the role check answers before anything is prepared.
  auto [estado, cuerpo] = l.como(cajero, "GET", kDescargar);
  EXPECT_EQ(estado, 403);
  EXPECT_EQ(cuerpo, "{\"error\":\"requiere rol: admin\"}");
}

TEST(DescargaDeDatos, SinKelpDbNoSeCreaUnoJuntoALaBase) {
  TemporalPropio tmp;
  Local l;
  const std::string admin = l.primer_admin();
  const fs::path kelp = l.t / "data" / "kelp.db";
  // The pooled connections to the file are closed first, so that removing it leaves none of them
  // working on a deleted file.
  nucleo::vaciar_conexiones(kelp);
  fs::remove(kelp);
  auto r = l.pedir("127.0.0.1", "GET", kDescargar, {{"X-Auth-Token", admin}});
  ASSERT_EQ(r.result_int(), 200) << r.body();
  const fs::path paquete = tmp / "bajado.tar";
  pruebas::escribir_archivo(paquete, r.body());
  EXPECT_FALSE(acceso::paquete::verificar_respaldo(paquete));
  // The package passed its check without a kelp.db on disk, and making it must not have put one
  // beside the live database.
  EXPECT_FALSE(fs::exists(kelp));
}

TEST(DescargaDeDatos, UnClienteQueCuelgaANoDejaNada) {
  TemporalPropio tmp;
  Local l;
  const std::string admin = l.primer_admin();
  // Three rows of 1 MiB of random bytes make the package larger than 3 MiB, so the client below,
  // which leaves after about 1 MiB, hangs up in the middle of the body.
  l.ejecutar("CREATE TABLE relleno (b BLOB); INSERT INTO relleno SELECT randomblob(1048576) FROM "
             "(SELECT 1 UNION SELECT 2 UNION SELECT 3)");
  boost::asio::io_context io;
  auto s = pruebas::conectar(io, l.principal);
  const std::string pedido = "GET " + std::string(kDescargar) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Auth-Token: " +
                             admin + "\r\n\r\n";
  boost::asio::write(s, boost::asio::buffer(pedido));
  std::size_t leidos = 0;
  char buf[65536];
  // Reading a full MiB first proves that the sending had begun; closing at once would test only a
  // request dropped early.
  while (leidos < (1u << 20)) {
    boost::system::error_code ec;
    const std::size_t n = s.read_some(boost::asio::buffer(buf), ec);
    ASSERT_FALSE(ec) << ec.message();
    leidos += n;
  }
  s.close();
  // The server notices the closed connection in its own time, hence the wait of up to 5 s for the
  // folder to go.
  EXPECT_EQ(descargas_que_quedan(tmp), 0u);
}

// Damage a failing disk leaves under the running server, in either
// database: neither download hands out a copy the restore would refuse. The
// answer says what it means before a byte of a copy goes out, and the server
// goes into recovery, as any request that meets the damage does.
TEST(DescargaDeDatos, ConLosDatosDanadosNoSaleUnaCopiaQueNoSirva) {
  const std::string kDanados =
      "Los datos de esta PC est\\u00e1n da\\u00f1ados, y una copia de ellos no servir\\u00eda para restaurar. "
      "Qu\\u00e9 hacer: restaur\\u00e1 una copia anterior desde la carpeta de las copias; antes de reemplazarlos, el "
      "POS guarda aparte los datos da\\u00f1ados tal como est\\u00e1n.";
  struct Caso {
    const char* base;
    const char* tabla;
  };
  // Two databases by two routes, four runs, each with a new server, since the damage puts the
  // server into recovery.
  for (const Caso c : {Caso{"pos.db", "ventas"}, Caso{"kelp.db", "kelp_corte"}})
    for (const std::string_view ruta : {kDescargar, kRespaldar}) {
      SCOPED_TRACE(std::string(c.base) + " " + std::string(ruta));
      // The review's result is kept for the whole process, so what the previous run found would
      // otherwise carry over into this one.
      recuperacion::olvidar_revision_para_pruebas();
      TemporalPropio tmp;
      Local l;
      const std::string admin = l.primer_admin();
      const fs::path datos = l.t / "data";
      // With no pooled connection left, later reads have to come from the damaged file and not
      // from pages SQLite still had in its cache.
      nucleo::vaciar_todas_las_conexiones();
      pruebas::danar_base(datos / c.base, pruebas::Dano::UnaPagina, c.tabla);
      // Taken after the damage and compared below, to show that neither the request nor the
      // recovery changed the damaged files.
      const auto danada = pruebas::archivos_de_base(datos / c.base);

      auto r = l.pedir("127.0.0.1", "GET", ruta, {{"X-Auth-Token", admin}});
      EXPECT_EQ(r.result_int(), 500);
      // Never a copy's bytes: the first of them would already be out.
      const std::string delante = ruta == kDescargar ? "No se pudieron preparar los datos: " : "";
      // The cut at 1000 characters keeps a failure message short if a whole package came back. The
      // expected text is shorter than that, so a longer body still fails the comparison.
      EXPECT_EQ(r.body().substr(0, 1000), "{\"error\":\"" + delante + kDanados + "\"}\n");
      const auto problema = l.estado->problema();
      // The recovery's text must end with the path of the database that was damaged, which tells
      // the pos.db runs from the kelp.db ones.
      EXPECT_TRUE(problema && problema->texto.ends_with(" Base: " + (datos / c.base).string()))
          << (problema ? problema->texto : "not in recovery");
      EXPECT_EQ(l.como(admin, "GET", "/api/backup/estado").first, 503);
      EXPECT_EQ(pruebas::archivos_de_base(datos / c.base), danada) << "nothing wrote to it since";
      // The wider prefix "velmo-" covers other temporary folders named that way, not just those of
      // the data download.
      EXPECT_EQ(tmp.que_quedan("velmo-", 5s), 0u);
      // The folder may not exist at all; if it does, no rejected copy may be left in it.
      if (fs::exists(datos / "backups")) {
        EXPECT_EQ(entradas(datos / "backups"), Lista{});
      }
      if (ruta == kRespaldar) {
        // The record keeps its own reason: the copy could not be kept.
        const auto falla = caja::configuracion::leer_ultima_falla_backup(datos.string());
        EXPECT_EQ(falla.value_or(nullptr)["motivo"], "No se pudo guardar la copia en esa carpeta.");
      }
    }
  // Once more after the last run, so that the next test in this process does not start with the
  // damage remembered.
  recuperacion::olvidar_revision_para_pruebas();
}

TEST(PrepararDescarga, NombreDeLaHoraLocalYNadaQuedaSiFalla) {
  TemporalPropio tmp;
  pruebas::CarpetaTemporal datos;
  ASSERT_TRUE(base::nueva::crear_desde_contrato(datos / "pos.db"));
  {
    // Fixes the clock for this thread only, which is enough because the preparation is called
    // directly and not through the server.
    puro::tiempo::HoraFijaDelHilo hora(kAhora);
    auto d = preparar_descarga(datos / "pos.db");
    ASSERT_TRUE(d) << d.error();
    // The fixed instant is 00:07:30 UTC on March 6; three hours less is 21:07:30 on March 5, so
    // the name is wrong in both day and hour if UTC is used.
    EXPECT_EQ(d->nombre, "velmo-datos_2026-03-05_21h07.tar");
    EXPECT_EQ(d->paquete, d->carpeta.ruta() / "datos.tar");
    EXPECT_EQ(d->carpeta.ruta().parent_path(), tmp.ruta());
    EXPECT_FALSE(acceso::paquete::verificar_respaldo(d->paquete));
    fs::remove_all(d->carpeta.ruta());
  }
  // A missing database is never created, and the answer says why.
  auto d = preparar_descarga(datos / "otra" / "pos.db");
  ASSERT_FALSE(d);
  EXPECT_FALSE(fs::exists(datos / "otra" / "pos.db"));
  // The failed preparation had already made its temporary folder, and the error return must have
  // deleted it.
  EXPECT_EQ(descargas_que_quedan(tmp), 0u);
  const auto r = responder_error_descarga(d.error());
  EXPECT_EQ(r.estado, 500);
  EXPECT_EQ(std::get<std::string>(r.cuerpo).rfind("{\"error\":\"No se pudieron preparar los datos: ", 0), 0u);
}

TEST(EliminarDatos, SinLaContraseniaNoSeTocaNada) {
  Local l;
  const std::string admin = l.primer_admin();
  const Lista antes = entradas(l.t / "data");
  const std::string incorrecta = "{\"error\":\"Contrase\\u00f1a incorrecta. No se elimin\\u00f3 nada.\"}";
  // A wrong password, one that is not text, none at all, and the right one inside a list: each
  // must get the same answer, which does not tell the caller what was wrong with the body.
  for (const char* cuerpo : {"{\"pin\":\"mal\"}", "{\"pin\":5}", "{}", "[\"Clave1\"]"}) {
    auto [estado, b] = l.como(admin, "POST", kEliminar, cuerpo);
    EXPECT_EQ(estado, 403) << cuerpo;
    EXPECT_EQ(b, incorrecta) << cuerpo;
  }
  auto sin_cuerpo = l.como(admin, "POST", kEliminar);
  EXPECT_EQ(sin_cuerpo.first, 403);
  EXPECT_EQ(sin_cuerpo.second, incorrecta);
  // The right password, but not sent as JSON.
  auto texto = l.pedir("127.0.0.1", "POST", kEliminar, {{"X-Auth-Token", admin}, {"Content-Type", "text/plain"}},
                       "{\"pin\":\"Clave1\"}");
  EXPECT_EQ(texto.result_int(), 403);
  // One listing after all the attempts is enough, because anything deleted by any of them would
  // still be missing.
  EXPECT_EQ(entradas(l.t / "data"), antes);
}

TEST(EliminarDatos, ElPaseDeDesarrolloNoAlcanza) {
  Opciones o;
  // With authentication off the role check lets the request through without a user session, so the
  // refusal is the 401 about the bypass and not the 403 about the password.
  o.sin_auth = true;
  Local l(o);
  const Lista antes = entradas(l.t / "data");
  auto r = l.json("127.0.0.1", "POST", kEliminar, "{\"pin\":\"Clave1\"}", {{"Host", "localhost:8080"}});
  EXPECT_EQ(r.result_int(), 401);
  EXPECT_EQ(r.body(), "{\"error\":\"Para eliminar los datos hace falta entrar con tu usuario admin: el bypass de "
                      "desarrollo no reautentica a nadie.\"}\n");
  EXPECT_EQ(entradas(l.t / "data"), antes);
}

// The process's data lock as a deletion leaves it (its files out of use)
// is put back for the next test.
struct DatosDeVuelta {
  // The temporary lock object lives until the end of the statement, so the flag is cleared under
  // the exclusive lock, which is then released.
  ~DatosDeVuelta() { nucleo::CerrojoDeDatos::Escritura(nucleo::cerrojo_de_datos()).datos_fuera_de_uso() = false; }
};

TEST(EliminarDatos, ConLaContraseniaSeVaciaLaCarpeta) {
  // Declared before the server, so it is destroyed after it: the flag is cleared only once the
  // server is gone. It also runs when an assertion ends the test early.
  DatosDeVuelta de_vuelta;
  Local l;
  const std::string admin = l.primer_admin();
  const fs::path datos = l.t / "data";
  pruebas::escribir_archivo(datos / "pos.log", "registro\n");
  fs::create_directories(datos / "backups");
  // A file inside a subfolder: the deletion has to remove it, but the answer lists only "backups",
  // so the count in the log is 4 and not 5.
  pruebas::escribir_archivo(datos / "backups" / "a.tar", "x");
  // The pools close first, and with them go pos.db-wal and pos.db-shm.
  const std::string lista = "\"backups\",\"kelp.db\",\"pos.db\",\"pos.log\"";
  testing::internal::CaptureStderr();
  auto [estado, cuerpo] = l.como(admin, "POST", kEliminar, "{\"pin\":\"Clave1\"}");
  const std::string error = testing::internal::GetCapturedStderr();
  EXPECT_EQ(estado, 200);
  EXPECT_EQ(cuerpo, "{\"borrados\":[" + lista + "],\"carpeta\":\"" + datos.string() + "\",\"no_borrados\":[]}");
  EXPECT_EQ(entradas(datos), Lista{});
  EXPECT_NE(error.find("WARNING:__main__:Datos locales eliminados por admin: 4 entradas borradas, 0 no (" + datos.string() + ")"),
            std::string::npos)
      << error;
  // The server goes on answering, but only that the data are gone and the
  // program has to be opened again: nothing answers as if they were there,
  // and nothing makes a new empty database where they were.
  const std::string sentencia = "Se eliminaron los datos de esta instalaci\\u00f3n. Cerr\\u00e1 Velmora y volv\\u00e9 a "
                                "abrirlo.";
  for (const char* ruta : {"/api/salud", "/api/config", "/api/yo", "/api/admin/datos"}) {
    auto r = l.pedir("127.0.0.1", "GET", ruta, {{"X-Auth-Token", admin}});
    EXPECT_EQ(r.result_int(), 503) << ruta;
    EXPECT_EQ(r["content-type"], "application/json") << ruta;
    EXPECT_EQ(r.body(), "{\"error\":\"" + sentencia + "\"}\n") << ruta;
  }
  // Even the right name and password get the 503, since there is no user table left to check them
  // against.
  EXPECT_EQ(l.como(admin, "POST", "/api/login", "{\"nombre\":\"admin\",\"pin\":\"Clave1\"}").first, 503);
  // Pages get the same sentence as HTML, with its accents written directly and not as JSON
  // escapes.
  for (const char* ruta : {"/admin", "/mozo", "/recuperacion", "/instalar"}) {
    auto r = l.pedir("127.0.0.1", "GET", ruta);
    EXPECT_EQ(r.result_int(), 503) << ruta;
    EXPECT_EQ(r["content-type"], "text/html; charset=utf-8") << ruta;
    EXPECT_NE(r.body().find("Se eliminaron los datos de esta instalación. Cerrá Velmora y volvé a abrirlo."),
              std::string::npos)
        << ruta << ": " << r.body();
  }
  // A static file does not need the data, so it is still served.
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/static/src/tailwind.css").result_int(), 200);
  // Listed again after all these requests, because any of them could have created an empty
  // database by opening it.
  EXPECT_EQ(entradas(datos), Lista{});
  nucleo::CerrojoDeDatos::Lectura cerrojo(nucleo::cerrojo_de_datos());
  EXPECT_TRUE(cerrojo.datos_fuera_de_uso()) << "the background jobs skip their work";
}

TEST(AbrirCarpeta, SeAbreEnLaPcSalvoSinNavegador) {
  Local l;
  const std::string admin = l.primer_admin();
  const std::string carpeta = (l.t / "data").string();
  plataforma::escritorio::EscritorioSimulado escritorio;
  // The simulated desktop replaces the real one for the whole process: it opens no window and
  // notes each call in its diary.
  plataforma::escritorio::reemplazar(&escritorio);

  std::pair<int, std::string> r;
  {
    pruebas::VariableDeEntorno sin_navegador("POS_SIN_NAVEGADOR", "1");
    r = l.como(admin, "POST", "/api/admin/datos/abrir-carpeta");
    EXPECT_EQ(r, std::pair(200, "{\"carpeta\":\"" + carpeta + "\"}"));
    EXPECT_TRUE(escritorio.diario.lineas().empty());
  }

  // Set but empty has to act as if the variable were not set, so this time the folder is opened.
  pruebas::VariableDeEntorno vacia("POS_SIN_NAVEGADOR", "");
  r = l.como(admin, "POST", "/api/admin/datos/abrir-carpeta");
  EXPECT_EQ(r, std::pair(200, "{\"carpeta\":\"" + carpeta + "\"}"));
  // Exactly one line in the diary: the call made with the variable at "1" left none.
  EXPECT_EQ(escritorio.diario.lineas(), Lista{"abrir " + carpeta});
  escritorio.abrir_acepta = false;
  r = l.como(admin, "POST", "/api/admin/datos/abrir-carpeta");
  EXPECT_EQ(r.first, 500);
  // The expected start stops just before the accented letter of "acá", so the check does not
  // depend on how the JSON writes it.
  EXPECT_EQ(r.second.rfind("{\"carpeta\":\"" + carpeta + "\",\"error\":\"No se pudo abrir la carpeta desde ac", 0),
            0u)
      << r.second;

  // The simulated desktop is a local of this test, so the process must stop pointing to it before
  // it is destroyed.
  plataforma::escritorio::reemplazar(nullptr);
}

}  // namespace
}  // namespace servidor::datos
