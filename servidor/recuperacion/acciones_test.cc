#include "servidor/recuperacion/acciones.h"

#include <gtest/gtest.h>

#include <functional>

#include "acceso/paquete.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/solo_lectura.h"
#include "plataforma/archivos.h"
#include "pruebas/bases.h"
#include "servidor/main/estado.h"
#include "servidor/respaldo/apoyo_pruebas.h"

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
