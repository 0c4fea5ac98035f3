#include "servidor/recuperacion/acciones.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "acceso/paquete.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/solo_lectura.h"
#include "plataforma/archivos.h"
#include "pruebas/bases.h"
#include "servidor/main/estado.h"
#include "servidor/respaldo/apoyo_pruebas.h"
#include "servidor/respaldo/restauracion.h"

namespace servidor::recuperacion {
namespace {

namespace fs = std::filesystem;
namespace apoyo = respaldo::apoyo;

std::string error_json(std::string_view texto) {
  std::string j = "{\"error\":";
  nucleo::escribir_texto_json(j, texto);
  return j + "}\n";
}

struct Acciones : apoyo::Instalacion {
  std::shared_ptr<main::EstadoServidor> estado = std::make_shared<main::EstadoServidor>();
  fs::path inst = t() / "Velmora";
  Acciones() {
    olvidar_salida_tomada_para_pruebas();
    estado->ruta_base = pos();
    estado->carpeta_acceso = host();
    estado->carpeta_arranque = inst / "v1.4.2";
    fs::create_directories(estado->carpeta_arranque);
    fs::create_directories(inst / "activa");
    pruebas::escribir_archivo(inst / "activa" / "version_activa.txt", "1.4.2");
    fs::create_directories(datos() / "backups");
  }
  ~Acciones() { olvidar_salida_tomada_para_pruebas(); }
  void version(const std::string& texto, int esquema) {
    const fs::path c = inst / ("v" + texto);
    fs::create_directories(c);
    pruebas::escribir_archivo(c / "velmo-rs", "#!/bin/sh\necho " + std::to_string(esquema) + "\n");
    fs::permissions(c / "velmo-rs", fs::perms::owner_all);
  }
  void en_recuperacion(std::optional<std::int64_t> v) {
    estado->fijar_problema(main::ProblemaArranque{main::ClaseProblema::Base, "", v});
  }
  app::Respuesta pedir(std::string_view ruta, std::string cuerpo, std::string tipo = "application/json",
                       std::string ip = "127.0.0.1") {
    app::PedidoEntrante p;
    p.metodo = "POST";
    p.ruta = p.ruta_cruda = std::string(ruta);
    p.ip_cliente = ip;
    if (!tipo.empty()) p.cabeceras.agregar("Content-Type", tipo);
    p.cuerpo = std::move(cuerpo);
    return atender_accion_recuperacion(*estado, p, acceso_http::OrigenIp{ip}, ruta);
  }
  static std::string cuerpo(const app::Respuesta& r) { return std::get<std::string>(r.cuerpo); }
};

TEST(AccionesRecuperacion, QuienPuedePedirlas) {
  Acciones s;
  auto r = s.pedir("/recuperacion/volver", "{}");
  EXPECT_EQ(r.estado, 404);
  EXPECT_EQ(Acciones::cuerpo(r), error_json("no encontrado"));

  s.en_recuperacion(115);
  const std::string otra =
      "Esto se hace desde la computadora donde corre el POS, no desde un celular ni desde otra terminal. Andá a esa "
      "computadora y abrí el POS ahí.";
  for (const char* ip : {"192.168.0.20", "::ffff:127.0.0.1"}) {
    r = s.pedir("/recuperacion/volver", "{}", "application/json", ip);
    EXPECT_EQ(r.estado, 403) << ip;
    EXPECT_EQ(Acciones::cuerpo(r), error_json(otra));
  }
  app::PedidoEntrante p;
  p.ip_cliente = "127.0.0.1";
  p.cabeceras.agregar("Content-Type", "application/json");
  r = atender_accion_recuperacion(*s.estado, p, ::acceso::OrigenAparato{7}, "/recuperacion/volver");
  EXPECT_EQ(Acciones::cuerpo(r), error_json(otra));

  const std::string boton = "Esto se hace con el botón de la pantalla de recuperación.";
  for (const char* tipo : {"text/plain", "", "application/jsonx", "application/+jsonp"}) {
    r = s.pedir("/recuperacion/restaurar", "{}", tipo);
    EXPECT_EQ(r.estado, 403) << tipo;
    EXPECT_EQ(Acciones::cuerpo(r), error_json(boton)) << tipo;
  }
  for (const char* tipo : {"application/problem+json; charset=utf-8", " Application/JSON ;x"}) {
    r = s.pedir("/recuperacion/volver-a-actualizar", "{}", tipo);
    EXPECT_EQ(r.estado, 409) << tipo;
    std::string esperado = "{\"boton\":null,\"error\":";
    nucleo::escribir_texto_json(esperado,
                                "Este POS no actualiza bases: no hay nada que reintentar desde acá. Usá otra de las "
                                "salidas de esta pantalla, o llevate los archivos de más abajo.");
    EXPECT_EQ(Acciones::cuerpo(r), esperado + ",\"nombre\":null}\n");
  }
}

TEST(AccionesRecuperacion, VolverEscribeLaVersionElegidaUnaSolaVez) {
  Acciones s;
  s.version("1.4", 114);
  s.version("1.3.9", 114);
  s.en_recuperacion(114);
  const std::string no_sirve = "Esa versión no sirve para tu base tal como está: elegí una de las que ofrece la pantalla.";
  struct Caso {
    const char* cuerpo;
    std::string error;
  };
  const Caso casos[] = {
      {"{}", "Hay más de una versión a la que se puede volver: elegí una de las que ofrece la pantalla."},
      {"{\"version\": null}", "Hay más de una versión a la que se puede volver: elegí una de las que ofrece la pantalla."},
      {"no es json", "Hay más de una versión a la que se puede volver: elegí una de las que ofrece la pantalla."},
      {"{\"version\": 14}", no_sirve},
      {"{\"version\": \"1.4.2\"}", no_sirve},
      {"{\"version\": \"1.04\"}", no_sirve},
      {"{\"version\": [\"1.4\"]}", no_sirve},
  };
  for (const auto& c : casos) {
    auto r = s.pedir("/recuperacion/volver", c.cuerpo);
    EXPECT_EQ(r.estado, 409) << c.cuerpo;
    EXPECT_EQ(Acciones::cuerpo(r), error_json(c.error)) << c.cuerpo;
  }
  auto r = s.pedir("/recuperacion/volver", "{\"version\": \"1.4\"}");
  ASSERT_EQ(r.estado, 200) << Acciones::cuerpo(r);
  EXPECT_EQ(Acciones::cuerpo(r), "{\"version\":\"1.4\"}\n");
  EXPECT_EQ(pruebas::leer_archivo(s.inst / "activa" / "version_activa.txt"), "1.4");
  EXPECT_FALSE(fs::exists(s.inst / "activa" / "version_activa.txt.tmp"));
  r = s.pedir("/recuperacion/volver", "{\"version\": \"1.3.9\"}");
  EXPECT_EQ(r.estado, 409);
  EXPECT_EQ(Acciones::cuerpo(r),
            error_json("Ya se aplicó una salida desde esta pantalla. Cerrá la ventana de Velmora (la negra, la que "
                       "abriste con POS.bat o con «python app.py»), y abrilo de nuevo desde POS.bat. El POS no se "
                       "puede reiniciar solo, y lo que dice esta pantalla es de antes de esa salida."));
  EXPECT_EQ(pruebas::leer_archivo(s.inst / "activa" / "version_activa.txt"), "1.4");
}

TEST(AccionesRecuperacion, RestaurarGuardaLaBaseReemplazadaComoDescartada) {
  Acciones s;
  s.en_recuperacion(114);
  // The database at 114 is not accepted; a safety copy at 115 is restored.
  fs::copy_file(s.copia() / "pos.db", s.datos() / "backups" / "pre_destructiva_a.db");
  auto r = s.pedir("/recuperacion/restaurar", "{}");
  ASSERT_EQ(r.estado, 200) << Acciones::cuerpo(r);
  EXPECT_EQ(Acciones::cuerpo(r), "{\"copia\":\"" + (s.datos() / "backups" / "pre_destructiva_a.db").string() +
                                     "\",\"origen\":115,\"salvaguarda\":true}\n");
  // A plain database goes in beside the live kelp.db.
  EXPECT_EQ(apoyo::lado_de(s.pos()), "pos.db nuevo y kelp.db viejo");
  const std::string descartadas = pruebas::leer_archivo(s.datos() / "backups" / kArchivoDescartadas);
  EXPECT_TRUE(descartadas.starts_with("pre_destructiva_recuperacion_")) << descartadas;
  EXPECT_TRUE(descartadas.ends_with(".tar\n")) << descartadas;
  EXPECT_TRUE(fs::exists(s.datos() / "backups" / descartadas.substr(0, descartadas.size() - 1)));
  EXPECT_EQ(s.pedir("/recuperacion/restaurar", "{}").estado, 409);
}

TEST(AccionesRecuperacion, RestaurarReemplazaUnaBaseQueSQLiteNoLee) {
  for (pruebas::Dano dano : pruebas::kDanos) {
    const char* que = pruebas::nombre_de_dano(dano);
    Acciones s;
    pruebas::danar_base(s.pos(), dano, "lado");
    // As the start-up leaves a database it refused: recovery, and the file
    // kept from every write of the process.
    nucleo::proteger_base(s.pos());
    s.en_recuperacion(std::nullopt);
    fs::copy_file(s.copia() / "pos.db", s.datos() / "backups" / "pre_destructiva_a.db");
    auto r = s.pedir("/recuperacion/restaurar", "{}");
    ASSERT_EQ(r.estado, 200) << que << ": " << Acciones::cuerpo(r);
    EXPECT_EQ(apoyo::lado_de(s.pos()), "pos.db nuevo y kelp.db viejo") << que;
    EXPECT_FALSE(nucleo::base_protegida(s.pos())) << que;
    // What it replaced is kept as it was, and never offered back.
    const std::string descartadas = pruebas::leer_archivo(s.datos() / "backups" / kArchivoDescartadas);
    EXPECT_TRUE(descartadas.starts_with("pre_destructiva_recuperacion_")) << descartadas;
    EXPECT_TRUE(descartadas.ends_with("_base_ilegible\n")) << descartadas;
    EXPECT_TRUE(fs::is_regular_file(s.datos() / "backups" / descartadas.substr(0, descartadas.size() - 1) / "pos.db"));
  }
}

// Damaged data and only the program's dated backup beside them: the
// restore brings the backup back whole, or, for a damaged kelp.db beside a
// sound pos.db, only its kelp.db; either way what was damaged is kept
// aside byte for byte and never offered back.
TEST(AccionesRecuperacion, ConDatosDanadosVuelveElBackupYLoDanadoQuedaAparte) {
  struct Caso {
    main::ArchivoDanado danado;
    const char* archivo;
    const char* queda;  // apoyo::lado_de afterwards
  };
  for (const Caso& c : {Caso{main::ArchivoDanado::Pos, "pos.db", "nuevo"},
                        Caso{main::ArchivoDanado::Kelp, "kelp.db", "pos.db viejo y kelp.db nuevo"}}) {
    Acciones s;
    const fs::path danado = s.datos() / c.archivo;
    pruebas::danar_base(danado, pruebas::Dano::UnaPagina, c.danado == main::ArchivoDanado::Pos ? "lado" : "kelp_corte");
    const std::string bytes_danados = pruebas::leer_archivo(danado);
    // As the whole check leaves it: recovery, the damaged file kept from
    // every write of the process.
    nucleo::proteger_base(danado);
    s.estado->fijar_problema(main::ProblemaArranque{main::ClaseProblema::Base, "La base está dañada", std::nullopt,
                                                    c.danado});
    const fs::path respaldo = s.datos() / "backups" / "pos_restaurante_2026-01-03_22h00.tar";
    ASSERT_TRUE(::acceso::paquete::armar_paquete(s.copia() / "pos.db", respaldo));
    fs::last_write_time(respaldo, fs::file_time_type::clock::now() - std::chrono::hours(24));

    testing::internal::CaptureStderr();
    auto r = s.pedir("/recuperacion/restaurar", "{}");
    const std::string errores = testing::internal::GetCapturedStderr();
    ASSERT_EQ(r.estado, 200) << c.archivo << ": " << Acciones::cuerpo(r) << errores;
    EXPECT_EQ(Acciones::cuerpo(r), "{\"copia\":\"" + respaldo.string() + "\",\"origen\":115,\"salvaguarda\":false}\n");
    EXPECT_EQ(apoyo::lado_de(s.pos()), c.queda) << c.archivo;
    EXPECT_EQ(apoyo::celda(s.pos(), "PRAGMA integrity_check"), "ok") << c.archivo;

    const std::string descartadas = pruebas::leer_archivo(s.datos() / "backups" / kArchivoDescartadas);
    ASSERT_TRUE(descartadas.ends_with("_base_ilegible\n")) << c.archivo << ": " << descartadas;
    const fs::path aparte = s.datos() / "backups" / descartadas.substr(0, descartadas.size() - 1);
    EXPECT_EQ(pruebas::leer_archivo(aparte / c.archivo), bytes_danados) << c.archivo;
    const bool contado = errores.find("WARNING:__main__:kelp.db estaba dañado y se puso en su lugar el del backup del "
                                      "03/01/2026 22:00 (" + respaldo.string() + "); pos.db quedó como estaba. El kelp.db dañado "
                                      "quedó guardado aparte en " + aparte.string() + "\n") != std::string::npos;
    EXPECT_EQ(contado, c.danado == main::ArchivoDanado::Kelp) << errores;
    EXPECT_EQ(s.pedir("/recuperacion/restaurar", "{}").estado, 409) << c.archivo;
  }
}

// A damaged kelp.db is mended with the newest backup's kelp.db alone, every
// time: again the same day, before any new backup (the first mend's own
// safety copy lying beside it), and after the administrator restored a
// copy later than that backup. pos.db keeps every row it had; only in the
// last case is the report date said to come from the backup.
TEST(AccionesRecuperacion, UnKelpDanadoSeArreglaSinVolverAtrasPosDb) {
  Acciones s;
  const fs::path respaldo = s.datos() / "backups" / "pos_restaurante_2026-01-03_22h00.tar";
  ASSERT_TRUE(::acceso::paquete::armar_paquete(s.copia() / "pos.db", respaldo));
  const auto registrar = [&](int filas) {
    pruebas::ejecutar_en_base(s.pos(), "CREATE TABLE IF NOT EXISTS filas (n INTEGER); WITH RECURSIVE c(i) AS "
                                       "(SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " + std::to_string(filas) +
                                       ") INSERT INTO filas SELECT i FROM c;");
  };
  const auto filas = [&] { return apoyo::celda(s.pos(), "SELECT count(*) || ' ' || sum(n) FROM filas"); };
  struct Vez {
    const char* nombre;
    std::function<void()> antes;
    std::string filas;
    bool corte_incierto;
  };
  const Vez veces[] = {
      {"la primera", [&] { registrar(300); }, "300 45150", false},
      {"otra vez, sin un backup nuevo", [&] { registrar(100); }, "400 50200", false},
      {"tras una restauración del administrador",
       [&] {
         ASSERT_TRUE(::acceso::paquete::armar_paquete(s.pos(),
                                                      s.datos() / "backups" / "pre_destructiva_2026-01-04_100000.tar"));
         registrar(120);
       },
       "520 57460", true},
  };
  for (const Vez& v : veces) {
    SCOPED_TRACE(v.nombre);
    v.antes();
    const fs::path kelp = s.datos() / "kelp.db";
    pruebas::danar_base(kelp, pruebas::Dano::UnaPagina, "kelp_corte");
    nucleo::proteger_base(kelp);
    // A new run of the program, in recovery for the damage.
    olvidar_salida_tomada_para_pruebas();
    s.estado->fijar_problema(main::ProblemaArranque{main::ClaseProblema::Base, "La base está dañada", std::nullopt,
                                                    main::ArchivoDanado::Kelp});
    const auto oferta = salida_restaurar(estado_recuperacion(*s.estado, *s.estado->problema()));
    ASSERT_TRUE(oferta) << oferta.error();
    EXPECT_TRUE(oferta->solo_kelp);
    EXPECT_EQ(oferta->corte_incierto, v.corte_incierto);

    testing::internal::CaptureStderr();
    auto r = s.pedir("/recuperacion/restaurar", "{}");
    const std::string errores = testing::internal::GetCapturedStderr();
    ASSERT_EQ(r.estado, 200) << Acciones::cuerpo(r) << errores;
    EXPECT_EQ(Acciones::cuerpo(r), "{\"copia\":\"" + respaldo.string() + "\",\"origen\":115,\"salvaguarda\":false}\n");
    EXPECT_EQ(apoyo::lado_de(s.pos()), "pos.db viejo y kelp.db nuevo");
    EXPECT_EQ(filas(), v.filas);
    EXPECT_NE(errores.find("; pos.db quedó como estaba. El kelp.db dañado quedó guardado aparte en "), std::string::npos)
        << errores;
    const bool advierte = errores.find(". La fecha desde la que cuentan los informes salió de ese backup y puede no "
                                       "ser la de los datos: después de ese backup los datos se reemplazaron con otra "
                                       "copia\n") != std::string::npos;
    EXPECT_EQ(advierte, v.corte_incierto) << errores;
  }
}

// The names in a folder, in order; none when it cannot be listed.
std::vector<std::string> nombres_en(const fs::path& carpeta) {
  std::vector<std::string> r;
  std::error_code ec;
  for (fs::directory_iterator it(carpeta, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    r.push_back(it->path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// A file by its identity on disk: a rename over it gives another.
ino_t inodo(const fs::path& ruta) {
  struct stat st {};
  return ::stat(ruta.c_str(), &st) == 0 ? st.st_ino : 0;
}

// While alive, a live file another program holds is waited for only briefly.
struct EsperaCorta {
  EsperaCorta() { respaldo::esperar_poco_a_los_tomados_para_pruebas(true); }
  ~EsperaCorta() { respaldo::esperar_poco_a_los_tomados_para_pruebas(false); }
};

// A damaged kelp.db mended beside a sound pos.db that another program is
// writing: it holds a write transaction when «Restaurar la copia» is
// pressed and commits while the press runs; the press stops after its
// commit (the mark does not let itself be deleted), and the program
// commits again before the next start finishes the mend. Every row it
// committed is there and pos.db is the same file: the mend staged, kept
// aside and replaced kelp.db alone, and no file operation touched pos.db,
// whose size it never asks for.
TEST(AccionesRecuperacion, UnKelpDanadoSeArreglaMientrasOtroProgramaEscribePosDb) {
  Acciones s;
  ASSERT_TRUE(::acceso::paquete::armar_paquete(s.copia() / "pos.db",
                                               s.datos() / "backups" / "pos_restaurante_2026-01-03_22h00.tar"));
  const fs::path kelp = s.datos() / "kelp.db";
  pruebas::danar_base(kelp, pruebas::Dano::UnaPagina, "kelp_corte");
  nucleo::proteger_base(kelp);
  s.estado->fijar_problema(main::ProblemaArranque{main::ClaseProblema::Base, "La base está dañada", std::nullopt,
                                                  main::ArchivoDanado::Kelp});
  const ino_t pos_antes = inodo(s.pos());
  plataforma::archivos::ArchivosConFallas fallas;
  fallas.fallar(plataforma::archivos::Operacion::Borrar, (s.datos() / "restaurar-pendiente.json").string(),
                plataforma::archivos::ErrorSo::de_codigo(5));
  app::Respuesta r;
  {
    pruebas::BaseTomada otro(s.pos(), pruebas::BaseTomada::Toma::Escritura);
    otro.ejecutar("INSERT INTO lado VALUES ('durante')");
    std::thread presion([&] {
      plataforma::archivos::UsarArchivos usar(fallas);
      r = s.pedir("/recuperacion/restaurar", "{}");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    otro.ejecutar("COMMIT");
    presion.join();
  }
  EXPECT_EQ(r.estado, 500);
  EXPECT_EQ(Acciones::cuerpo(r),
            error_json("El kelp.db del backup quedó guardado para reemplazar el dañado, pero no se pudo terminar de "
                       "ponerlo en su lugar ([WinError 5] Acceso denegado: '" +
                       (s.datos() / "restaurar-pendiente.json").string() +
                       "'). No se perdió nada: tu pos.db no se toca, el kelp.db del backup y el dañado están "
                       "guardados, y se termina de poner solo la próxima vez que se abra Velmora. Qué hacer: liberá "
                       "espacio en el disco (o dejá que el programa escriba en esa carpeta, si no puede escribir en "
                       "ella); después cerrá la ventana de Velmora (la negra, la que abriste con POS.bat o con «python "
                       "app.py»), y abrilo de nuevo desde POS.bat."));
  for (const std::string& operacion : fallas.diario())
    EXPECT_EQ(operacion.find("pos.db"), std::string::npos) << operacion;
  EXPECT_EQ(nombres_en(s.datos() / "restaurar-pendiente"), std::vector<std::string>{"kelp.db"});
  EXPECT_EQ(apoyo::celda(s.pos(), "SELECT group_concat(x, ' ') FROM lado"), "viejo durante");

  // More sales before the next start, a new process whose files nothing protects.
  pruebas::ejecutar_en_base(s.pos(), "INSERT INTO lado VALUES ('después')");
  (void)nucleo::levantar_proteccion(kelp);
  auto fin = respaldo::terminar_restauracion_pendiente(s.pos(), s.acceso_db());
  ASSERT_TRUE(fin) << fin.error().texto;
  EXPECT_EQ(apoyo::lado_de(s.pos()), "pos.db viejo y kelp.db nuevo");
  EXPECT_EQ(apoyo::celda(s.pos(), "SELECT group_concat(x, ' ') FROM lado"), "viejo durante después");
  EXPECT_EQ(inodo(s.pos()), pos_antes);
}

// Damaged data and a sound backup, and another program holding pos.db when
// «Restaurar la copia» is pressed. With its lock taken for good not even
// the settings that say where the backups lie can be read: the press says
// so, never that there is no backup. With a write
// transaction open, the restore commits but does not write pos.db: the
// answer says the copy is saved, which file another program holds and
// SQLite's words, that nothing was touched, and to close that program and
// open Velmora again. Nothing is replaced, and nothing is kept aside as
// unreadable for the hold. Once it lets go, a press, or the next start,
// finishes with every row.
TEST(AccionesRecuperacion, UnPosDbQueOtroProgramaTieneNoSeReemplaza) {
  using Toma = pruebas::BaseTomada::Toma;
  const EsperaCorta espera;
  const std::string usar =
      "el POS no pudo usar pos.db: SQLite, el programa con el que el POS lee sus archivos, contestó «database is "
      "locked». Suele pasar cuando otro programa lo tiene abierto (un programa para ver bases de datos, uno que "
      "sincroniza carpetas, un antivirus), y no quiere decir que esté dañado.";
  const std::string sin_buscar =
      "No se puede buscar un backup ahora: " + usar +
      " El POS lo tiene que leer para saber dónde guardás los backups. No se tocó nada. Qué hacer: cerrá ese programa "
      "(si no sabés cuál es, reiniciá la computadora) y volvé a cargar esta página: si hay un backup que sirva, "
      "aparece acá.";
  const std::string guardada =
      "La copia quedó guardada para reemplazar tu base, pero no se pudo ponerla en su lugar: " + usar +
      " No se tocó nada: tus datos siguen como estaban, y la copia y tus datos de antes están guardados. Qué hacer: "
      "cerrá ese programa (si no sabés cuál es, reiniciá la computadora); después cerrá la ventana de Velmora (la "
      "negra, la que abriste con POS.bat o con «python app.py»), y abrilo de nuevo desde POS.bat. Al abrirse, el POS "
      "termina de restaurar la copia.";
  const struct {
    const char* que;
    main::ArchivoDanado danado;
    Toma toma;
    int estado;
    std::string respuesta;
  } casos[] = {
      {"kelp.db dañado, pos.db tomado del todo", main::ArchivoDanado::Kelp, Toma::Exclusiva, 409, sin_buscar},
      {"pos.db dañado y tomado del todo", main::ArchivoDanado::Pos, Toma::Exclusiva, 409, sin_buscar},
      {"pos.db dañado, otro programa escribiendo", main::ArchivoDanado::Pos, Toma::Escritura, 500, guardada},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    Acciones s;
    const bool kelp = c.danado == main::ArchivoDanado::Kelp;
    const fs::path danado = s.datos() / (kelp ? "kelp.db" : "pos.db");
    pruebas::danar_base(danado, pruebas::Dano::UnaPagina, kelp ? "kelp_corte" : "lado");
    // In write-ahead mode, as the program keeps its files: a lock taken for
    // good then keeps every other connection from reading.
    pruebas::ejecutar_en_base(s.pos(), "PRAGMA journal_mode = WAL");
    nucleo::proteger_base(danado);
    s.estado->fijar_problema(main::ProblemaArranque{main::ClaseProblema::Base, "La base está dañada", std::nullopt,
                                                    c.danado});
    ASSERT_TRUE(::acceso::paquete::armar_paquete(s.copia() / "pos.db",
                                                 s.datos() / "backups" / "pos_restaurante_2026-01-03_22h00.tar"));
    const auto antes = std::pair(pruebas::leer_archivo(s.pos()), pruebas::leer_archivo(s.datos() / "kelp.db"));
    const auto inodos = std::pair(inodo(s.pos()), inodo(s.datos() / "kelp.db"));
    app::Respuesta r;
    {
      pruebas::BaseTomada otro(s.pos(), c.toma);
      r = s.pedir("/recuperacion/restaurar", "{}");
      EXPECT_EQ(std::pair(pruebas::leer_archivo(s.pos()), pruebas::leer_archivo(s.datos() / "kelp.db")), antes);
    }
    EXPECT_EQ(r.estado, c.estado);
    EXPECT_EQ(Acciones::cuerpo(r), error_json(c.respuesta));
    EXPECT_EQ(std::pair(inodo(s.pos()), inodo(s.datos() / "kelp.db")), inodos);
    for (const std::string& nombre : nombres_en(s.datos() / "backups"))
      EXPECT_EQ(nombre.ends_with("_base_ilegible") && c.toma == Toma::Exclusiva, false) << nombre;
    if (c.toma == Toma::Exclusiva) {
      EXPECT_FALSE(salida_tomada());
      EXPECT_FALSE(fs::exists(s.datos() / "restaurar-pendiente.json"));
      // Let go: the same press restores.
      r = s.pedir("/recuperacion/restaurar", "{}");
      ASSERT_EQ(r.estado, 200) << Acciones::cuerpo(r);
    } else {
      EXPECT_EQ(salida_tomada().value_or(""), c.respuesta);
      EXPECT_TRUE(fs::exists(s.datos() / "restaurar-pendiente.json"));
      (void)nucleo::levantar_proteccion(danado);
      auto fin = respaldo::terminar_restauracion_pendiente(s.pos(), s.acceso_db());
      ASSERT_TRUE(fin) << fin.error().texto;
    }
    EXPECT_EQ(apoyo::lado_de(s.pos()), kelp ? "pos.db viejo y kelp.db nuevo" : "nuevo");
    EXPECT_EQ(apoyo::celda(s.pos(), "PRAGMA integrity_check"), "ok");
  }
}

// The text with the time stamp of a recovery's safety copy, which the clock
// chooses, written as "{sello}".
std::string sin_sello(std::string texto) {
  const std::string prefijo = "pre_destructiva_recuperacion_";
  for (auto p = texto.find(prefijo); p != std::string::npos; p = texto.find(prefijo, p + 1))
    texto.replace(p + prefijo.size(), std::string_view("2026-01-03_220000").size(), "{sello}");
  return texto;
}

// Damaged data and a sound dated backup; the restore pressed while the
// computer refuses one of the writes the restore needs. Before the commit
// the answer says what could not be written and why, that nothing was
// touched (and nothing was), and to press again once the cause is gone; a
// press then restores the backup. Past the commit, the materials checked,
// it says the restore is saved and finishes at the next start, which does
// finish it; only where the state is not known is the owner told so.
TEST(AccionesRecuperacion, UnaEscrituraQueLaComputadoraNoHaceSeDiceComoEsYNoTocaNada) {
  using plataforma::archivos::ErrorSo;
  using plataforma::archivos::Operacion;
  const std::string antes_de_nada = "No se pudo restaurar la copia: ";
  const std::string que_hacer =
      ". Qué hacer: liberá espacio en el disco (o dejá que el programa escriba en esa carpeta, si no puede escribir en "
      "ella) y después tocá «Restaurar la copia» otra vez.";
  const std::string nada_tocado =
      "). No es un problema de la copia, y no se tocó nada: tu base quedó exactamente como estaba" + que_hacer;
  // A kelp.db put in beside the live pos.db speaks of kelp.db, never of replacing the data.
  const std::string nada_tocado_kelp =
      "). No es un problema de la copia, y no se tocó nada: tu pos.db y el kelp.db dañado quedaron exactamente como "
      "estaban" + que_hacer;
  const std::string guardada =
      "La copia quedó guardada para reemplazar tu base, pero no se pudo terminar de ponerla en su lugar (";
  const std::string reabrir =
      " Qué hacer: liberá espacio en el disco (o dejá que el programa escriba en esa carpeta, si no puede escribir en "
      "ella); después cerrá la ventana de Velmora (la negra, la que abriste con POS.bat o con «python app.py»), y "
      "abrilo de nuevo desde POS.bat.";
  const std::string se_termina =
      "). No se perdió nada: la copia y tus datos de antes están guardados, y la restauración se termina sola la "
      "próxima vez que se abra Velmora." + reabrir;
  const std::string sin_asegurar =
      "No se pudo restaurar la copia, y no podemos asegurarte cómo quedó la base. No sigas usando el POS: llevate los "
      "archivos de más abajo antes de tocar nada más.";
  enum class Luego { Reintento, Arranque, Nada };
  struct Caso {
    const char* que;
    main::ArchivoDanado danado;
    Operacion operacion;
    const char* ruta;  // in the data folder; empty: any
    int codigo;
    std::string respuesta;  // the answer, the data folder written as "{datos}"
    Luego luego;
  };
  // The safety copy: its folder refuses it, or the disk fills while the
  // damaged files are kept as they are.
  const std::string aparte = antes_de_nada + "antes de reemplazar tu base, el POS la guarda aparte en la carpeta de "
                                             "copias, y no pudo (";
  const std::string aparte_sin_permiso =
      aparte + "[WinError 5] Acceso denegado: '{datos}/backups/pre_destructiva_recuperacion_{sello}.tar'" + nada_tocado;
  const std::string aparte_sin_espacio = aparte +
                                         "[WinError 112] No hay espacio suficiente en el disco: "
                                         "'{datos}/backups/pre_destructiva_recuperacion_{sello}_base_ilegible/pos.db'" +
                                         nada_tocado;
  // Of a kelp.db put in alone, only the damaged kelp.db is kept aside.
  const std::string kelp_aparte = antes_de_nada +
                                  "antes de reemplazar kelp.db, el POS guarda aparte el dañado en la carpeta de copias, "
                                  "y no pudo (";
  const std::string kelp_en = "'{datos}/backups/pre_destructiva_recuperacion_{sello}_base_ilegible/kelp.db'";
  using main::ArchivoDanado;
  const Caso casos[] = {
      {"texto en pos.db, backups/ no deja escribir", ArchivoDanado::Pos, Operacion::CrearNuevo, "", 5,
       aparte_sin_permiso, Luego::Reintento},
      {"texto en pos.db, disco lleno en la copia aparte", ArchivoDanado::Pos, Operacion::Copiar, "pos.db", 112,
       aparte_sin_espacio, Luego::Reintento},
      {"kelp.db dañado, backups/ no deja escribir", ArchivoDanado::Kelp, Operacion::Copiar, "kelp.db", 5,
       kelp_aparte + "[WinError 5] Acceso denegado: " + kelp_en + nada_tocado_kelp, Luego::Reintento},
      {"kelp.db dañado, disco lleno en la copia aparte", ArchivoDanado::Kelp, Operacion::Copiar, "kelp.db", 112,
       kelp_aparte + "[WinError 112] No hay espacio suficiente en el disco: " + kelp_en + nada_tocado_kelp,
       Luego::Reintento},
      {"kelp.db dañado, la carpeta de datos no deja preparar", ArchivoDanado::Kelp, Operacion::CrearCarpeta,
       "restaurar-pendiente.nuevo", 5,
       antes_de_nada + "el POS no pudo preparar su kelp.db en la carpeta de tus datos ([WinError 5] Acceso denegado: "
                       "'{datos}/restaurar-pendiente.nuevo'" + nada_tocado_kelp,
       Luego::Reintento},
      {"la carpeta de datos no deja preparar", main::ArchivoDanado::Pos, Operacion::CrearCarpeta,
       "restaurar-pendiente.nuevo", 5,
       antes_de_nada + "el POS no pudo prepararla en la carpeta de tus datos ([WinError 5] Acceso denegado: "
                       "'{datos}/restaurar-pendiente.nuevo'" +
           nada_tocado,
       Luego::Reintento},
      {"disco lleno en la marca", main::ArchivoDanado::Pos, Operacion::Escribir, "restaurar-pendiente.json.tmp", 112,
       antes_de_nada + "el POS no pudo anotar en la carpeta de tus datos que empezaba a restaurarla ([WinError 112] No "
                       "hay espacio suficiente en el disco: '{datos}/restaurar-pendiente.json.tmp'" +
           nada_tocado,
       Luego::Reintento},
      {"texto en pos.db, disco lleno en el reemplazo", main::ArchivoDanado::Pos, Operacion::Copiar,
       "restaurar-pendiente/pos.db", 112,
       guardada + "[WinError 112] No hay espacio suficiente en el disco: '{datos}/pos.db.restaurando'" + se_termina,
       Luego::Arranque},
      {"kelp.db dañado, la marca puesta no se deja borrar", main::ArchivoDanado::Kelp, Operacion::Borrar,
       "restaurar-pendiente.json", 5,
       "El kelp.db del backup quedó guardado para reemplazar el dañado, pero no se pudo terminar de ponerlo en su "
       "lugar ([WinError 5] Acceso denegado: '{datos}/restaurar-pendiente.json'). No se perdió nada: tu pos.db no se "
       "toca, el kelp.db del backup y el dañado están guardados, y se termina de poner solo la próxima vez que se abra "
       "Velmora." + reabrir,
       Luego::Arranque},
      {"la marca ya puesta no se lee", main::ArchivoDanado::Pos, Operacion::Leer, "restaurar-pendiente.json", 5,
       sin_asegurar, Luego::Nada},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Acciones s;
    const bool kelp = c.danado == main::ArchivoDanado::Kelp;
    const fs::path danado = s.datos() / (kelp ? "kelp.db" : "pos.db");
    pruebas::danar_base(danado, kelp ? pruebas::Dano::UnaPagina : pruebas::Dano::Texto, "kelp_corte");
    nucleo::proteger_base(danado);
    s.estado->fijar_problema(main::ProblemaArranque{main::ClaseProblema::Base, "La base está dañada", std::nullopt,
                                                    c.danado});
    ASSERT_TRUE(::acceso::paquete::armar_paquete(s.copia() / "pos.db",
                                                 s.datos() / "backups" / "pos_restaurante_2026-01-03_22h00.tar"));
    const std::string pos_antes = pruebas::leer_archivo(s.pos());
    const std::string kelp_antes = pruebas::leer_archivo(s.datos() / "kelp.db");

    plataforma::archivos::ArchivosConFallas fallas;
    fallas.fallar(c.operacion, *c.ruta ? (s.datos() / c.ruta).string() : "", ErrorSo::de_codigo(c.codigo));
    testing::internal::CaptureStderr();
    app::Respuesta r;
    {
      plataforma::archivos::UsarArchivos usar(fallas);
      r = s.pedir("/recuperacion/restaurar", "{}");
    }
    const std::string errores = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.estado, 500);
    std::string esperado = c.respuesta;
    for (auto p = esperado.find("{datos}"); p != std::string::npos; p = esperado.find("{datos}"))
      esperado.replace(p, 7, s.datos().string());
    EXPECT_EQ(sin_sello(Acciones::cuerpo(r)), error_json(esperado)) << Acciones::cuerpo(r);

    if (c.luego == Luego::Reintento) {
      EXPECT_EQ(pruebas::leer_archivo(s.pos()), pos_antes);
      EXPECT_EQ(pruebas::leer_archivo(s.datos() / "kelp.db"), kelp_antes);
      EXPECT_TRUE(pruebas::leer_archivo(s.datos() / "pos.db-wal").empty());
      EXPECT_FALSE(fs::exists(s.datos() / "restaurar-pendiente.json"));
      EXPECT_FALSE(salida_tomada());
      EXPECT_NE(errores.find("ERROR:__main__:RECUPERACIÓN: la copia " +
                             (s.datos() / "backups" / "pos_restaurante_2026-01-03_22h00.tar").string() +
                             " no se pudo restaurar, sin tocar nada: "),
                std::string::npos)
          << errores;
      // The cause gone, the same press restores the backup.
      r = s.pedir("/recuperacion/restaurar", "{}");
      ASSERT_EQ(r.estado, 200) << Acciones::cuerpo(r);
      EXPECT_EQ(apoyo::lado_de(s.pos()), kelp ? "pos.db viejo y kelp.db nuevo" : "nuevo");
      continue;
    }
    // Past the commit: the taken text is the answer's, and the mark and its
    // materials wait for the next start.
    EXPECT_EQ(salida_tomada().value_or(""), c.luego == Luego::Arranque ? sin_sello(esperado) : sin_asegurar);
    EXPECT_TRUE(fs::exists(s.datos() / "restaurar-pendiente.json"));
    if (c.luego == Luego::Nada) continue;
    EXPECT_NE(errores.find("ERROR:__main__:RECUPERACIÓN: la restauración de "), std::string::npos) << errores;
    // The next start: a new process, whose files nothing protects.
    (void)nucleo::levantar_proteccion(danado);
    ASSERT_TRUE(respaldo::terminar_restauracion_pendiente(s.pos(), s.acceso_db()));
    EXPECT_EQ(apoyo::lado_de(s.pos()), kelp ? "pos.db viejo y kelp.db nuevo" : "nuevo");
  }
}

TEST(AccionesRecuperacion, LaFechaDeUnaCopiaEnLaHoraDelLocal) {
  const auto en = [](ClaseCopia clase, std::int64_t segundos) {
    const auto momento = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(segundos)));
    CopiaRecuperacion c{clase, 0, {}, 115, momento};
    if (clase == ClaseCopia::Respaldo) c = {clase, 0, {}, 115, momento - std::chrono::hours(1000), false, momento};
    return fecha_de_copia(c);
  };
  for (ClaseCopia clase : {ClaseCopia::Salvaguarda, ClaseCopia::Respaldo}) {
    EXPECT_EQ(en(clase, 1767477600), "03/01/2026 19:00");  // 2026-01-03 22:00 UTC, -03
    EXPECT_EQ(en(clase, 0), "31/12/1969 20:00");
  }
  EXPECT_EQ(fecha_de_copia(CopiaRecuperacion{ClaseCopia::Respaldo, 0, {}, 115, {}}), std::nullopt)
      << "a backup whose name holds no date";
}

// A damaged kelp.db where no backup under the restaurant's name serves: the
// kelp.db of one under another name (the first start's, taken before the
// restaurant was named, or one under its earlier name), or, with no backup
// at all, of the package an administrator's restore kept. Every row of
// pos.db stays, and the log says that the report date came from that copy
// and may not be the data's.
TEST(AccionesRecuperacion, UnKelpDanadoSinBackupDelNombreDeAhoraTomaElDeOtraCopia) {
  struct Caso {
    const char* nombre;
    const char* nombre_local;
    const char* copia;   // in backups/
    std::string origen;  // as the log names it
    std::string aviso;
  };
  const std::string de_otro_nombre =
      ". La fecha desde la que cuentan los informes salió de ese backup y puede no ser la de los datos: ese backup "
      "lleva otro nombre de local\n";
  const Caso casos[] = {
      {"el del primer arranque, antes de ponerle nombre al local", "Bar del Puerto",
       "pos_restaurante_2026-01-03_22h00.tar", "del backup del 03/01/2026 22:00", de_otro_nombre},
      {"uno del nombre de antes", "Bar Nuevo", "Bar_Viejo_2026-01-03_22h00.tar", "del backup del 03/01/2026 22:00",
       de_otro_nombre},
      {"sólo la copia de una restauración del administrador", "", "pre_destructiva_2026-01-04_100000.tar",
       "de la copia que el POS guardó aparte el 04/01/2026 10:00 antes de reemplazar los datos con otra",
       ". La fecha desde la que cuentan los informes salió de esa copia y puede no ser la de los datos: esa copia "
       "guardó los datos de antes de reemplazarlos con otra\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Acciones s;
    const fs::path copia = s.datos() / "backups" / c.copia;
    ASSERT_TRUE(::acceso::paquete::armar_paquete(s.copia() / "pos.db", copia));
    // 04/01/2026 10:00 in Paraguay, which a safety copy is dated by.
    using namespace std::chrono;
    fs::last_write_time(copia, file_clock::from_sys(sys_seconds(sys_days{year{2026} / 1 / 4} + hours(13))));
    pruebas::ejecutar_en_base(s.pos(), std::string("UPDATE configuracion_local SET nombre_local = '") +
                                           c.nombre_local +
                                           "'; CREATE TABLE filas (n INTEGER); WITH RECURSIVE c(i) AS (SELECT 1 "
                                           "UNION ALL SELECT i + 1 FROM c WHERE i < 300) INSERT INTO filas SELECT i "
                                           "FROM c;");
    const fs::path kelp = s.datos() / "kelp.db";
    pruebas::danar_base(kelp, pruebas::Dano::UnaPagina, "kelp_corte");
    nucleo::proteger_base(kelp);
    s.estado->fijar_problema(main::ProblemaArranque{main::ClaseProblema::Base, "La base está dañada", std::nullopt,
                                                    main::ArchivoDanado::Kelp});

    testing::internal::CaptureStderr();
    auto r = s.pedir("/recuperacion/restaurar", "{}");
    const std::string errores = testing::internal::GetCapturedStderr();
    ASSERT_EQ(r.estado, 200) << Acciones::cuerpo(r) << errores;
    EXPECT_EQ(Acciones::cuerpo(r), "{\"copia\":\"" + copia.string() + "\",\"origen\":115,\"salvaguarda\":" +
                                       (std::string_view(c.copia).starts_with("pre_") ? "true" : "false") + "}\n");
    EXPECT_EQ(apoyo::lado_de(s.pos()), "pos.db viejo y kelp.db nuevo");
    EXPECT_EQ(apoyo::celda(s.pos(), "SELECT count(*) || ' ' || sum(n) FROM filas"), "300 45150");
    const std::string dice = "WARNING:__main__:kelp.db estaba dañado y se puso en su lugar el " + c.origen + " (" +
                             copia.string() + "); pos.db quedó como estaba. El kelp.db dañado quedó guardado aparte en ";
    const auto desde = errores.find(dice);
    ASSERT_NE(desde, std::string::npos) << errores;
    const auto fin = errores.find('\n', desde);
    EXPECT_TRUE(errores.substr(desde, fin + 1 - desde).ends_with(c.aviso)) << errores;
  }
}

// The list of discarded databases is written through the file layer: the
// disk that goes as the name is added leaves the list as it was and says so
// on the error stream, and the restore, already done, still counts.
TEST(AccionesRecuperacion, UnCorteAlAnotarLaDescartadaNoDeshaceLaRestauracion) {
  Acciones s;
  s.en_recuperacion(114);
  fs::copy_file(s.copia() / "pos.db", s.datos() / "backups" / "pre_destructiva_a.db");
  const fs::path lista = s.datos() / "backups" / kArchivoDescartadas;
  pruebas::escribir_archivo(lista, "pre_destructiva_recuperacion_antes.tar\n");
  plataforma::archivos::ArchivosConFallas fallas;
  fallas.fallar(plataforma::archivos::Operacion::Anexar, lista.string(), plataforma::archivos::ErrorSo::de_codigo(21));
  plataforma::archivos::UsarArchivos usar(fallas);
  testing::internal::CaptureStderr();
  auto r = s.pedir("/recuperacion/restaurar", "{}");
  const std::string errores = testing::internal::GetCapturedStderr();
  ASSERT_EQ(r.estado, 200) << Acciones::cuerpo(r);
  EXPECT_EQ(apoyo::lado_de(s.pos()), "pos.db nuevo y kelp.db viejo");
  EXPECT_NE(errores.find("RECUPERACIÓN: no se pudo anotar la base descartada; se podría ofrecer como copia (El "
                         "dispositivo no está listo. (os error 21))\n"),
            std::string::npos)
      << errores;
  EXPECT_EQ(pruebas::leer_archivo(lista), "pre_destructiva_recuperacion_antes.tar\n");
  EXPECT_EQ(s.pedir("/recuperacion/restaurar", "{}").estado, 409);
}

TEST(AccionesRecuperacion, UnaCopiaQueNoEsLaEsperadaNoTocaNada) {
  Acciones s;
  s.en_recuperacion(114);
  const fs::path copia = s.datos() / "backups" / "pre_destructiva_a.db";
  fs::copy_file(s.copia() / "pos.db", copia);
  auto hecho = restaurar_copia(*s.estado, estado_recuperacion(*s.estado, *s.estado->problema()),
                               CopiaRecuperacion{ClaseCopia::Salvaguarda, 0, copia, 115, {}}, 114);
  ASSERT_FALSE(hecho);
  EXPECT_EQ(hecho.error(), "Esa copia no se pudo usar, así que no se restauró nada: tu base quedó exactamente como estaba.");
  EXPECT_EQ(apoyo::lado_de(s.pos()), "viejo");
  EXPECT_FALSE(salida_tomada());
  EXPECT_FALSE(fs::exists(s.datos() / "backups" / kArchivoDescartadas));
}

}  // namespace
}  // namespace servidor::recuperacion
