/*
 * Checks which ways out of recovery are offered for a given state of the data, by building a real
 * installation in a temporary folder and asking the decisions about it. A case puts copies, dated
 * backups and older versions in place, derives an EstadoRecuperacion from a start-up problem and
 * reads the answer, mostly as the object the screen draws. Names, file times and contents all
 * weigh in the choice, so files are damaged before they are packed, dated after they are written,
 * and complete before the state is read. The taken text and the installed-mode flag belong to the
 * process, not to one installation, so they have to be put back between tests.
 */
#include "servidor/recuperacion/salidas.h"

#include <gtest/gtest.h>

#include <functional>

#include "acceso/paquete.h"
#include "nucleo/json_respuesta.h"
#include "puro/tiempo.h"
#include "servidor/respaldo/apoyo_pruebas.h"

namespace servidor::recuperacion {
namespace {

namespace fs = std::filesystem;
namespace apoyo = respaldo::apoyo;
using namespace std::chrono_literals;

// The result is JSON text, so callers compare a string with its quotes included, while null,
// booleans and lists appear bare: "null", "false", "[]".
std::string json(const nucleo::ValorRespuesta& v) {
  std::string s;
  EXPECT_TRUE(nucleo::escribir_json(s, v));
  return s;
}

// The reference points into `d`, so it lasts only as long as `d` does: a temporary passed here
// must be used within the same expression. `d` has to be a dictionary, as its pointer is followed
// without a check.
const nucleo::ValorRespuesta& clave(const nucleo::ValorRespuesta& d, std::string_view k) {
  for (const auto& e : *d.si_dict())
    if (e.clave == k) return e.valor;
  // Static, so that a missing key still gives a valid reference: the test is marked as failed and
  // goes on instead of reading freed memory.
  static const nucleo::ValorRespuesta nulo;
  ADD_FAILURE() << "sin " << k;
  return nulo;
}

// A server in recovery: its data in data/, its program in Velmora/v1.4.2
// beside the older versions the test installs.
struct Recuperacion : apoyo::Instalacion {
  std::shared_ptr<main::EstadoServidor> estado = std::make_shared<main::EstadoServidor>();
  Recuperacion() {
    // The taken text outlives a test. One left behind by a test that stopped halfway would refuse
    // every way out in this one.
    olvidar_salida_tomada_para_pruebas();
    estado->ruta_base = pos();
    estado->carpeta_acceso = host();
    // Shares its parent folder with what version() installs, which is how those become the
    // neighbours that can be gone back to. The running version itself does not appear in the
    // expected lists.
    estado->carpeta_arranque = t() / "Velmora" / "v1.4.2";
    fs::create_directories(estado->carpeta_arranque);
    fs::create_directories(t() / "Velmora" / "activa");
    pruebas::escribir_archivo(t() / "Velmora" / "activa" / "version_activa.txt", "1.4.2");
    fs::create_directories(backups());
  }
  fs::path backups() const { return datos() / "backups"; }
  void version(const std::string& texto, int esquema) {
    const fs::path c = t() / "Velmora" / ("v" + texto);
    fs::create_directories(c);
    pruebas::escribir_archivo(c / "velmo-rs", "#!/bin/sh\necho " + std::to_string(esquema) + "\n");
    fs::permissions(c / "velmo-rs", fs::perms::owner_all);
  }
  // A copy of the model database at `esquema` in backups/.
  fs::path guardar_copia(const std::string& nombre, std::int64_t esquema, int minutos_atras = 0) {
    const fs::path r = backups() / nombre;
    fs::copy_file(apoyo::base_modelo(), r, fs::copy_options::overwrite_existing);
    // The model database is already at 115. For 114 the rows above 114 go and 114 is added if
    // missing, so the highest version is 114; for a number above 115 nothing is deleted and the
    // new row becomes the highest. Only the recorded number changes, not the tables.
    if (esquema != 115)
      pruebas::ejecutar_en_base(r, "DELETE FROM schema_version WHERE version > " + std::to_string(esquema) +
                                       "; INSERT OR IGNORE INTO schema_version (version) VALUES (" +
                                       std::to_string(esquema) + ");");
    // Done last, because the copy and the SQL above would both renew the file's time, and that
    // time decides which of these copies is the newest.
    fs::last_write_time(r, fs::file_time_type::clock::now() - std::chrono::minutes(minutos_atras));
    return r;
  }
  // Carries no damaged file, so the state follows the rules for a refused migration, an unready
  // folder or an unfinished restore, according to `clase`. The text is the same for all of them.
  EstadoRecuperacion estado_de(main::ClaseProblema clase, std::optional<std::int64_t> v) const {
    return estado_recuperacion(*estado, main::ProblemaArranque{clase, "falló la migración 115", v});
  }
  // The class is Base, just as for a failed migration. What brings the dated backups into play is
  // the damaged file alone, as the last part of the damage test shows by leaving it out.
  EstadoRecuperacion estado_danado(main::ArchivoDanado archivo) const {
    return estado_recuperacion(*estado,
                               main::ProblemaArranque{main::ClaseProblema::Base, "La base está dañada", std::nullopt,
                                                      archivo});
  }
  // A dated backup as the program writes it, of a pair of databases saying
  // `lado` (apoyo::par_de_bases), `horas` old; `estropear` changes the pair
  // before it is packed.
  fs::path respaldo(const fs::path& carpeta, const std::string& nombre, const std::string& lado, int horas,
                    const std::function<void(const fs::path&)>& estropear = {}) {
    // The pair is built outside the backups folder, so its loose databases are never taken for
    // copies, and under the backup's own name, so that two calls do not mix their files.
    const fs::path armado = t() / ("armado-" + nombre);
    apoyo::par_de_bases(armado, lado);
    if (estropear) estropear(armado);
    fs::create_directories(carpeta);
    const fs::path r = carpeta / nombre;
    EXPECT_TRUE(acceso::paquete::armar_paquete(armado / "pos.db", r)) << nombre;
    // The time is set after packing, which writes the file and would otherwise leave it dated now.
    fs::last_write_time(r, fs::file_time_type::clock::now() - std::chrono::hours(horas));
    return r;
  }
  // Three days of backups of this installation (its slug is the fallback
  // name's, the settings holding none), the newest a day old by its file's
  // time; their names say January 2026.
  void tres_respaldos() {
    // Here the names and the file times give the same order, so these three alone do not tell
    // which of the two counts. UnBackupSeFechaPorSuNombre sets them against each other.
    respaldo(backups(), "pos_restaurante_2026-01-01_22h00.tar", "uno", 72);
    respaldo(backups(), "pos_restaurante_2026-01-02_22h00.tar", "dos", 48);
    respaldo(backups(), "pos_restaurante_2026-01-03_22h00.tar", "tres", 24);
  }
};

// The file time of a wall time in Paraguay.
fs::file_time_type hora_py(std::int32_t anio, std::int32_t mes, std::int32_t dia, std::int32_t hora,
                           std::int32_t minuto = 0) {
  // The time of day goes in as seconds since midnight: 23:00 is 82800. With the three-hour offset
  // of January 2026, 23:00 on the 3rd comes out as 02:00 UTC on the 4th, the date expected further
  // down for a safety copy.
  const auto utc = puro::tiempo::local_a_utc({{anio, mes, dia}, hora * 3600 + minuto * 60, 0});
  EXPECT_TRUE(utc);
  // File times count on their own clock, whose epoch need not be that of the system clock, so the
  // seconds have to be converted and not merely cast.
  return std::chrono::file_clock::from_sys(
      std::chrono::sys_seconds(std::chrono::seconds(puro::tiempo::segundos_desde_epoca(*utc))));
}

TEST(CopiasRecuperacion, NombresDeLasCopiasDeAntesDeActualizar) {
  pruebas::CarpetaTemporal t;
  for (const char* n : {"pre-migracion-v114-a-v115-2026-01-02_1030.db", "pre-migracion-v113-a-v115-.db",
                        "pre-migracion-v114-a-v115.db", "pre-migracion-v-a-v115-x.db", "pre-migracion-v114-a-v-x.db",
                        "pre-migracion-v1x4-a-v115-x.db", "pre-migracion-v114-a-v115-x.tar", "otra.db"})
    pruebas::escribir_archivo(t / n, "");
  auto copias = copias_pre_migracion(t.ruta());
  ASSERT_EQ(copias.size(), 2u);
  EXPECT_EQ(copias[0].ruta.filename(), "pre-migracion-v113-a-v115-.db");
  EXPECT_EQ(copias[1].ruta.filename(), "pre-migracion-v114-a-v115-2026-01-02_1030.db");
  EXPECT_EQ(copias[1].version, 114);
  EXPECT_EQ(copias[1].version_destino, 115);
  EXPECT_EQ(copias[1].clase, ClaseCopia::PreMigracion);
  // A missing folder counts as one without copies, not as an error.
  EXPECT_TRUE(copias_pre_migracion(t / "no-existe").empty());
}

TEST(CopiasRecuperacion, SeOfreceLaMasNuevaQueSePuedeUsarYNuncaUnaDescartada) {
  Recuperacion s;
  // Accepts everything, so that the choice below comes from the search's own rules and not from
  // the caller's condition.
  auto todas = [](const CopiaRecuperacion&) { return true; };
  EXPECT_FALSE(buscar_copia(s.pos(), s.datos() / "sin-backups", todas, true));
  s.guardar_copia("pre_destructiva_a.db", 115, 30);
  s.guardar_copia("pre_destructiva_b.db", 115, 10);
  // The recovery's own copy is the newest usable file here, yet it must not be offered: otherwise
  // a way out would put back the very data it had set aside. The empty file below is just as new
  // and fails to prepare. That leaves b, 10 minutes old, ahead of a, at 30.
  s.guardar_copia("pre_destructiva_recuperacion_c.db", 115, 0);
  pruebas::escribir_archivo(s.backups() / "pre_destructiva_roto.db", "");
  auto elegida = buscar_copia(s.pos(), s.backups(), todas, true);
  ASSERT_TRUE(elegida);
  EXPECT_EQ(elegida->ruta.filename(), "pre_destructiva_b.db");
  EXPECT_EQ(elegida->clase, ClaseCopia::Salvaguarda);
  // The last argument decides whether safety copies count. Both usable files are of that kind, so
  // with false nothing is left.
  EXPECT_FALSE(buscar_copia(s.pos(), s.backups(), todas, false));

  // The discard list holds one file name per line. Blanks around a name and empty lines are
  // ignored, and a name without a file, such as x.db, does no harm.
  pruebas::escribir_archivo(s.backups() / kArchivoDescartadas, "x.db\n  pre_destructiva_b.db \n\n");
  EXPECT_EQ(buscar_copia(s.pos(), s.backups(), todas, true)->ruta.filename(), "pre_destructiva_a.db");
  // One that fails to prepare gives way to the older one.
  pruebas::escribir_archivo(s.backups() / kArchivoDescartadas, "");
  // The list has just been emptied, so b would be chosen again. Without one of its tables it is
  // still a readable SQLite file, but it does not pass preparation. The edit also leaves b newer
  // than a, so age is not what rules it out.
  pruebas::ejecutar_en_base(s.backups() / "pre_destructiva_b.db", "DROP TABLE ventas;");
  EXPECT_EQ(buscar_copia(s.pos(), s.backups(), todas, true)->ruta.filename(), "pre_destructiva_a.db");
  // Examining a copy must leave no trace in the backups folder, such as the log that SQLite
  // creates beside a database it opens in WAL mode.
  EXPECT_FALSE(fs::exists(s.backups() / "pre_destructiva_a.db-wal"));
}

// A version that could open the data and a sound copy are both present, so the refusals come from
// the class of problem alone and not from a lack of anything to offer.
TEST(SalidasRecuperacion, LaCarpetaSinPrepararNoOfreceNada) {
  Recuperacion s;
  s.version("1.4", 115);
  s.guardar_copia("pre_destructiva_a.db", 115);
  const auto r = s.estado_de(main::ClaseProblema::Casa, std::nullopt);
  EXPECT_EQ(r.motivo, "casa");
  const auto d = salidas(r);
  const std::string casa =
      "Esto no es una actualización que frenó: el POS no llegó a abrir la carpeta de tus datos, así que no hay "
      "versión ni copia que cambiar.";
  for (const char* k : {"sin_volver", "sin_restaurar", "sin_restaurar_y_volver", "sin_actualizar"})
    EXPECT_EQ(*clave(d, k).si_texto(), casa) << k;
  EXPECT_EQ(json(clave(d, "alguna")), "false");
  EXPECT_EQ(json(clave(d, "orden")), "[]");
}

TEST(SalidasRecuperacion, UnaBaseMasNuevaSoloSeArreglaRestaurando) {
  Recuperacion s;
  s.version("1.4", 116);
  // The database says 116 and this program works with 115, hence `adelantada`. Version 1.4 answers
  // 116, so going back to it remains possible throughout.
  const auto r = s.estado_de(main::ClaseProblema::Base, 116);
  EXPECT_TRUE(r.adelantada);
  auto d = salidas(r);
  EXPECT_EQ(*clave(d, "sin_restaurar").si_texto(),
            "No hay en esta computadora una copia de tu base que esta versión del POS pueda abrir.");
  // This refusal comes from the database being newer, not from the missing copy: restoring a copy
  // at 115 already suits the running program, so changing version as well would add nothing.
  EXPECT_EQ(*clave(d, "sin_restaurar_y_volver").si_texto(),
            "Tu base es de una versión más nueva del POS: acá la salida es restaurar la copia sin cambiar de versión.");
  const fs::path copia = s.guardar_copia("pre-migracion-v115-a-v116-x.db", 115);
  d = salidas(r);
  // These 13 characters are the brace, the quoted first key and the colon: enough to tell an offer
  // from null without fixing a date that depends on when the test runs.
  EXPECT_EQ(json(clave(d, "restaurar")).substr(0, 13), "{\"fecha_utc\":");
  EXPECT_EQ(*clave(clave(d, "restaurar"), "ruta").si_texto(), copia.string());
  // A copy made before an update does not go first: only a safety copy moves restoring ahead of
  // going back, as the next test shows.
  EXPECT_EQ(json(clave(d, "orden")), "[\"volver\",\"restaurar\"]");
  EXPECT_EQ(json(clave(d, "restaurar_primero")), "false");
}

TEST(SalidasRecuperacion, ConUnaCopiaDeResguardoRestaurarVaPrimero) {
  Recuperacion s;
  s.version("1.4", 114);
  s.version("1.3", 113);
  s.guardar_copia("pre-migracion-v115-a-v116-x.db", 115, 60);
  s.guardar_copia("pre_destructiva_viejo.db", 115, 90);  // older than the update's copy: not offered
  // At 114 the data suit version 1.4 but neither 1.3, which works with 113, nor this program at
  // 115.
  const auto r = s.estado_de(main::ClaseProblema::Base, 114);
  auto d = salidas(r);
  EXPECT_EQ(json(clave(d, "volver")), "[\"1.4\"]");
  EXPECT_EQ(json(clave(d, "restaurar")), "null");
  EXPECT_EQ(*clave(d, "sin_restaurar_y_volver").si_texto(),
            "La versión 1.4 del POS trabaja con tu base tal como está: alcanza con volver a ella, sin restaurar nada.");
  // Written now, so it is newer than the update's copy of 60 minutes ago, which the 90-minute-old
  // one was not. That difference alone turns the refusal above into an offer, and makes it the
  // first one.
  ASSERT_TRUE(acceso::paquete::armar_paquete(s.copia() / "pos.db", s.backups() / "pre_destructiva_nuevo.tar"));
  d = salidas(r);
  EXPECT_EQ(*clave(clave(d, "restaurar"), "ruta").si_texto(), (s.backups() / "pre_destructiva_nuevo.tar").string());
  EXPECT_EQ(json(clave(clave(d, "restaurar"), "salvaguarda")), "true");
  EXPECT_EQ(json(clave(d, "orden")), "[\"restaurar\",\"volver\"]");
  EXPECT_EQ(json(clave(d, "restaurar_primero")), "true");
  EXPECT_EQ(json(clave(d, "alguna")), "true");
}

TEST(SalidasRecuperacion, RestaurarYVolverConLaCopiaDeAntesDeActualizar) {
  Recuperacion s;
  s.version("1.4", 114);
  s.version("1.3.9", 114);
  s.version("1.2", 112);
  // No installed version works with 113, so going back alone is refused. The sentence speaks of
  // the newest one, 1.4, which works with 114.
  const auto r = s.estado_de(main::ClaseProblema::Base, 113);
  auto d = salidas(r);
  EXPECT_EQ(*clave(d, "sin_volver").si_texto(),
            "La versión 1.4 del POS no sirve para tu base tal como está hoy: la base está en la versión 113 y esa "
            "versión del POS trabaja con la 114. Por eso no se ofrece volver a ella.");
  EXPECT_EQ(*clave(d, "sin_restaurar_y_volver").si_texto(),
            "Tampoco hay en esta computadora una copia de antes de esta actualización que la versión 1.4 del POS "
            "pueda abrir.");
  s.guardar_copia("pre-migracion-v114-a-v115-2026-01-02_1030.db", 114);
  // Written last and readable by version 1.2, but not chosen: the copy offered is the one at 114,
  // which the newest installed version can open.
  s.guardar_copia("pre-migracion-v112-a-v116-x.db", 112);
  d = salidas(r);
  const auto& ryv = clave(d, "restaurar_y_volver");
  // Both versions that work with 114 are listed, newest first, 1.4 ahead of 1.3.9. Version 1.2
  // works with 112 and stays out, although it is installed.
  EXPECT_EQ(json(clave(ryv, "versiones")), "[\"1.4\",\"1.3.9\"]");
  EXPECT_EQ(json(clave(ryv, "origen")), "114");
  EXPECT_EQ(json(clave(ryv, "salvaguarda")), "false");
  EXPECT_EQ(json(clave(d, "orden")), "[\"restaurar_y_volver\"]");
  EXPECT_EQ(*clave(d, "sin_actualizar").si_texto(),
            "Este POS no actualiza bases: no hay nada que reintentar desde acá. Usá otra de las salidas de esta "
            "pantalla, o llevate los archivos de más abajo.");

  tomar_salida("Ya está. {Salir}.");
  // The text was filled in when it was taken and now stands as the refusal of the ways out.
  // Nothing on disk changed, so the offer disappears because of that text alone. `ryv` pointed
  // into the former object and must not be used from here on.
  d = salidas(r);
  const std::string tomada =
      "Ya está. Cerrá la ventana de Velmora (la negra, la que abriste con POS.bat o con «python app.py»).";
  EXPECT_EQ(*clave(d, "tomada").si_texto(), tomada);
  EXPECT_EQ(*clave(d, "sin_volver").si_texto(), tomada);
  EXPECT_EQ(json(clave(d, "restaurar_y_volver")), "null");
  EXPECT_EQ(json(clave(d, "orden")), "[]");
  olvidar_salida_tomada_para_pruebas();
}

// Damaged data: the way out is the newest copy that prepares, the
// program's dated backups among them; a damaged kelp.db beside a sound
// pos.db takes only the backup's kelp.db, and when a restore came after
// that backup its report date is told as uncertain. Every case has the
// three days of backups.
TEST(SalidasRecuperacion, ConDatosDanadosSeOfreceLaCopiaSanaMasNueva) {
  using main::ArchivoDanado;
  const auto kelp_danado = [](Recuperacion& s) { pruebas::danar_base(s.datos() / "kelp.db", pruebas::Dano::Texto); };
  // The kelp.db stays a sound SQLite file and only its recorded version changes, so it is the
  // check of the version that turns it down, not a check for corruption.
  const auto otra_version_de_kelp = [](const fs::path& armado) {
    pruebas::ejecutar_en_base(armado / "kelp.db", "UPDATE kelp_esquema SET version = 5;");
  };
  struct Caso {
    const char* nombre;
    ArchivoDanado danado;
    std::function<void(Recuperacion&)> preparar;
    std::string ofrecida;  // file name; empty: refused
    // What the offered copy must say, besides its name: that only its kelp.db is put in, that the
    // report date is uncertain, and that it was made under another restaurant name. The cases give
    // them by position and leave out trailing false ones.
    bool solo_kelp = false;
    bool corte_incierto = false;
    bool otro_nombre = false;
  };
  // The restaurant named since those backups were taken under the
  // fallback name.
  const auto con_nombre = [](Recuperacion& s) {
    pruebas::ejecutar_en_base(s.pos(), "UPDATE configuracion_local SET nombre_local = 'Bar Nuevo' WHERE id = 1;");
  };
  // What an administrator's restore kept: the package of the data it
  // replaced, by its file's time.
  const auto salvaguarda = [](Recuperacion& s, const std::string& nombre, fs::file_time_type cuando,
                              const std::function<void(const fs::path&)>& estropear = {}) {
    // The backup helper dates the file by the hours it is given, so the wanted moment is set over
    // it afterwards.
    fs::last_write_time(s.respaldo(s.backups(), nombre, "resguardo", 0, estropear), cuando);
  };
  const std::vector<Caso> casos = {
      {"el más nuevo", ArchivoDanado::Pos, {}, "pos_restaurante_2026-01-03_22h00.tar"},
      {"el más nuevo no pasa la revisión", ArchivoDanado::Pos,
       [](Recuperacion& s) {
         // The newest by name, with a single damaged page in its pos.db. The check has to look
         // inside the package to pass over it and settle for the one of the 3rd.
         s.respaldo(s.backups(), "pos_restaurante_2026-01-04_22h00.tar", "cuatro", 12, [](const fs::path& armado) {
           pruebas::danar_base(armado / "pos.db", pruebas::Dano::UnaPagina, "lado");
         });
       },
       "pos_restaurante_2026-01-03_22h00.tar"},
      {"una copia de resguardo más nueva va primero", ArchivoDanado::Pos,
       [](Recuperacion& s) {
         // 23:00 against the backup's 22h00 on the same day: one hour newer is enough for the
         // safety copy to win.
         fs::last_write_time(s.guardar_copia("pre_destructiva_2026-01-03_230000.db", 115), hora_py(2026, 1, 3, 23));
       },
       "pre_destructiva_2026-01-03_230000.db"},
      {"una copia de resguardo más vieja no", ArchivoDanado::Pos,
       [](Recuperacion& s) {
         fs::last_write_time(s.guardar_copia("pre_destructiva_2025-12-31_230000.db", 115), hora_py(2025, 12, 31, 23));
       },
       "pos_restaurante_2026-01-03_22h00.tar"},
      {"el de otro local no, si se sabe el nombre", ArchivoDanado::Pos,
       [](Recuperacion& s) { s.respaldo(s.backups(), "Otro_bar_2026-01-04_22h00.tar", "otro", 12); },
       "pos_restaurante_2026-01-03_22h00.tar"},
      {"sin poder leer el nombre, cualquiera con fecha", ArchivoDanado::Pos,
       [](Recuperacion& s) {
         // Without a readable name nothing tells whose backup is whose, so another restaurant's
         // counts too. The two files of the 5th would win by date if they were taken for backups:
         // one has an unfinished ending, the other writes its time as "2200" without the "h".
         pruebas::danar_base(s.pos(), pruebas::Dano::Texto);
         s.respaldo(s.backups(), "Otro_bar_2026-01-04_22h00.tar", "otro", 12);
         pruebas::escribir_archivo(s.backups() / "Otro_bar_2026-01-05_22h00.tar.parcial", "");
         pruebas::escribir_archivo(s.backups() / "notas_2026-01-05_2200.tar", "");
       },
       "Otro_bar_2026-01-04_22h00.tar"},
      {"y en la carpeta de backup_dir", ArchivoDanado::Pos,
       [](Recuperacion& s) {
         const fs::path otra = s.t() / "pendrive";
         // The name carries stray blanks on purpose: " Bar  del Puerto " must become
         // Bar_del_Puerto, ends trimmed and inner runs reduced to one underscore, to match the
         // file below.
         pruebas::ejecutar_en_base(s.pos(), "UPDATE configuracion_local SET backup_dir = '" + otra.string() +
                                                "', nombre_local = ' Bar  del Puerto ' WHERE id = 1;");
         s.respaldo(otra, "Bar_del_Puerto_2026-01-03_23h00.tar", "cinco", 6);
         // A day newer and in the same folder, but under the fallback name: it loses because a
         // backup under the present name exists.
         s.respaldo(otra, "pos_restaurante_2026-01-04_23h00.tar", "seis", 1);
       },
       "Bar_del_Puerto_2026-01-03_23h00.tar"},
      {"sólo kelp.db: su kelp.db", ArchivoDanado::Kelp, kelp_danado, "pos_restaurante_2026-01-03_22h00.tar", true},
      {"sólo kelp.db: el kelp.db del siguiente que pasa la revisión", ArchivoDanado::Kelp,
       [&](Recuperacion& s) {
         kelp_danado(s);
         s.respaldo(s.backups(), "pos_restaurante_2026-01-04_22h00.tar", "cuatro", 12, otra_version_de_kelp);
       },
       "pos_restaurante_2026-01-03_22h00.tar", true},
      // What a mend of the recovery keeps aside is no replacement: it put
      // back that very backup's kelp.db.
      {"sólo kelp.db, tras arreglarlo una vez", ArchivoDanado::Kelp,
       [&](Recuperacion& s) {
         kelp_danado(s);
         const fs::path guardada = s.backups() / "pre_destructiva_recuperacion_2026-01-04_100000_base_ilegible";
         fs::create_directories(guardada);
         fs::last_write_time(guardada, hora_py(2026, 1, 4, 10));
       },
       "pos_restaurante_2026-01-03_22h00.tar", true},
      // The data were replaced after the newest backup: still only its
      // kelp.db, never a whole copy over the sound pos.db, not even the
      // newer safety copy that restore kept.
      {"sólo kelp.db, con una restauración después del backup", ArchivoDanado::Kelp,
       [&](Recuperacion& s) {
         kelp_danado(s);
         fs::last_write_time(s.guardar_copia("pre_destructiva_2026-01-04_100000.db", 115), hora_py(2026, 1, 4, 10));
       },
       "pos_restaurante_2026-01-03_22h00.tar", true, true},
      // None under the restaurant's name: those under any other count.
      {"con otro nombre de local, el más nuevo de los de antes", ArchivoDanado::Pos, con_nombre,
       "pos_restaurante_2026-01-03_22h00.tar", false, false, true},
      {"con otro nombre de local, uno del nombre de ahora va primero aunque sea más viejo", ArchivoDanado::Pos,
       [&](Recuperacion& s) {
         con_nombre(s);
         s.respaldo(s.backups(), "Bar_Nuevo_2025-12-31_22h00.tar", "nuevo", 96);
       },
       "Bar_Nuevo_2025-12-31_22h00.tar"},
      {"con otro nombre de local, una copia de resguardo más vieja no", ArchivoDanado::Pos,
       [&](Recuperacion& s) {
         con_nombre(s);
         fs::last_write_time(s.guardar_copia("pre_destructiva_2026-01-02_230000.db", 115), hora_py(2026, 1, 2, 23));
       },
       "pos_restaurante_2026-01-03_22h00.tar", false, false, true},
      {"con otro nombre de local, una copia de resguardo más nueva va primero", ArchivoDanado::Pos,
       [&](Recuperacion& s) {
         con_nombre(s);
         fs::last_write_time(s.guardar_copia("pre_destructiva_2026-01-03_230000.db", 115), hora_py(2026, 1, 3, 23));
       },
       "pre_destructiva_2026-01-03_230000.db"},
      {"sólo kelp.db, con otro nombre de local: el kelp.db del más nuevo de los de antes", ArchivoDanado::Kelp,
       [&](Recuperacion& s) {
         // No restore came after the backup here, yet its report date is uncertain: for kelp.db, a
         // backup made under another name is enough for that. The next case, with one under the
         // present name, is certain again.
         kelp_danado(s);
         con_nombre(s);
       },
       "pos_restaurante_2026-01-03_22h00.tar", true, true, true},
      {"sólo kelp.db, con otro nombre de local: uno del nombre de ahora va primero", ArchivoDanado::Kelp,
       [&](Recuperacion& s) {
         kelp_danado(s);
         con_nombre(s);
         s.respaldo(s.backups(), "Bar_Nuevo_2025-12-31_22h00.tar", "nuevo", 96);
       },
       "Bar_Nuevo_2025-12-31_22h00.tar", true},
      // A safety copy's kelp.db stands in only when no backup's serves,
      // whatever its age; never the recovery's own, nor a plain database,
      // which holds no kelp.db.
      {"sólo kelp.db, un backup de otro nombre va antes que una copia de resguardo", ArchivoDanado::Kelp,
       [&](Recuperacion& s) {
         kelp_danado(s);
         con_nombre(s);
         salvaguarda(s, "pre_destructiva_2026-01-04_100000.tar", hora_py(2026, 1, 4, 10));
       },
       "pos_restaurante_2026-01-03_22h00.tar", true, true, true},
      {"sólo kelp.db, sin backup que sirva: el de la copia de resguardo más nueva que pasa la revisión",
       ArchivoDanado::Kelp,
       [&](Recuperacion& s) {
         kelp_danado(s);
         for (const char* n : {"pos_restaurante_2026-01-01_22h00.tar", "pos_restaurante_2026-01-02_22h00.tar",
                               "pos_restaurante_2026-01-03_22h00.tar"})
           fs::remove(s.backups() / n);
         // Of these five only two could serve, and the newer, of the 3rd, wins. That of the 4th
         // holds a kelp.db of another version, that of the 5th is the recovery's own, and that of
         // the 6th is a plain database with no kelp.db inside.
         salvaguarda(s, "pre_destructiva_2026-01-02_100000.tar", hora_py(2026, 1, 2, 10));
         salvaguarda(s, "pre_destructiva_2026-01-03_100000.tar", hora_py(2026, 1, 3, 10));
         salvaguarda(s, "pre_destructiva_2026-01-04_100000.tar", hora_py(2026, 1, 4, 10), otra_version_de_kelp);
         salvaguarda(s, "pre_destructiva_recuperacion_2026-01-05_100000.tar", hora_py(2026, 1, 5, 10));
         fs::last_write_time(s.guardar_copia("pre_destructiva_2026-01-06_100000.db", 115), hora_py(2026, 1, 6, 10));
       },
       "pre_destructiva_2026-01-03_100000.tar", true, true},
  };
  for (const auto& c : casos) {
    // A new installation for each case, as the preparations damage databases and delete backups.
    // The three backups come first because one preparation removes them.
    Recuperacion s;
    s.tres_respaldos();
    if (c.preparar) c.preparar(s);
    // Taken after the preparation, since the state records where to look for backups, which
    // depends on the settings in pos.db and on whether they can be read.
    const auto r = s.estado_danado(c.danado);
    const auto evaluadas = evaluar_salidas(r);
    const auto& d = evaluadas.salidas;
    // Stops the whole test, because the lines below look inside the offer and a null has nothing
    // to look into.
    ASSERT_NE(json(clave(d, "restaurar")), "null") << c.nombre << ": " << json(clave(d, "sin_restaurar"));
    EXPECT_EQ(fs::path(*clave(clave(d, "restaurar"), "ruta").si_texto()).filename(), c.ofrecida) << c.nombre;
    EXPECT_EQ(json(clave(clave(d, "restaurar"), "origen")), "115") << c.nombre;
    EXPECT_EQ(json(clave(clave(d, "restaurar"), "salvaguarda")), c.ofrecida.starts_with("pre_") ? "true" : "false")
        << c.nombre;
    EXPECT_EQ(json(clave(d, "sin_restaurar")), "null") << c.nombre;
    // The flags checked next travel in the copy itself, not in the object the screen draws.
    ASSERT_TRUE(evaluadas.restaurar) << c.nombre;
    EXPECT_EQ(evaluadas.restaurar->solo_kelp, c.solo_kelp) << c.nombre;
    EXPECT_EQ(evaluadas.restaurar->corte_incierto, c.corte_incierto) << c.nombre;
    EXPECT_EQ(evaluadas.restaurar->otro_nombre, c.otro_nombre) << c.nombre;
    EXPECT_EQ(json(clave(d, "alguna")), "true") << c.nombre;
    // The action asks the same decision.
    auto offered = salida_restaurar(r);
    ASSERT_TRUE(offered) << c.nombre;
    EXPECT_EQ(offered->ruta.filename(), c.ofrecida) << c.nombre;
  }

  // Without a usable copy the refusal says so; and a database refused for
  // another reason keeps its own way out and text, backups or not.
  Recuperacion s;
  // This installation has no backups yet and its settings can be read, so the sentence may admit
  // that there are none.
  auto d = salidas(s.estado_danado(ArchivoDanado::Pos));
  EXPECT_EQ(*clave(d, "sin_restaurar").si_texto(),
            "No hay un backup de tus datos que este programa pueda usar: ninguno de los que el POS guardó pasa la "
            "revisión, o no hay ninguno.");
  {
    // A damaged kelp.db whose backups' kelp.db all fail their check: a
    // whole copy does not stand in, sound as it is, neither one an
    // administrator's restore kept, whose kelp.db fails too, nor the plain
    // database another kept.
    Recuperacion k;
    k.respaldo(k.backups(), "pos_restaurante_2026-01-03_22h00.tar", "tres", 24, otra_version_de_kelp);
    k.respaldo(k.backups(), "pre_destructiva_2026-01-04_100000.tar", "cuatro", 12, otra_version_de_kelp);
    k.guardar_copia("pre_destructiva_2026-01-05_100000.db", 115);
    kelp_danado(k);
    const auto r = k.estado_danado(ArchivoDanado::Kelp);
    EXPECT_EQ(json(clave(salidas(r), "restaurar")), "null");
    EXPECT_EQ(*clave(salidas(r), "sin_restaurar").si_texto(),
              "No hay un backup de tus datos que este programa pueda usar: ninguno de los que el POS guardó pasa la "
              "revisión, o no hay ninguno.");
    EXPECT_FALSE(salida_restaurar(r));
    // Settings that cannot be read leave a folder they name unsearched: the
    // refusal does not say there is no backup.
    Recuperacion p;
    pruebas::danar_base(p.pos(), pruebas::Dano::Texto);
    EXPECT_EQ(*clave(salidas(p.estado_danado(ArchivoDanado::Pos)), "sin_restaurar").si_texto(),
              "No hay un backup de tus datos que este programa pueda usar: ninguno de los que el POS encontró pasa "
              "la revisión.");
  }
  s.tres_respaldos();
  // Three sound backups are now present, but the problem names no damaged file, so they do not
  // count as a way out.
  d = salidas(s.estado_de(main::ClaseProblema::Base, std::nullopt));
  EXPECT_EQ(*clave(d, "sin_restaurar").si_texto(),
            "Restaurar una copia acá no resuelve nada: la única que serviría es una que el POS haya guardado aparte "
            "antes de reemplazar tu base, en el estado que este programa entiende y sin nada más nuevo en ese mismo "
            "estado, y no hay ninguna así. Restaurar cualquier otra volvería a frenar en el mismo lugar.");
  EXPECT_EQ(json(clave(d, "alguna")), "false");

  // A damaged log alone: a new start opens the sound data, which any
  // backup would roll back; none is offered, and the refusal says why.
  const auto registro = estado_recuperacion(
      *s.estado, main::ProblemaArranque{.clase = main::ClaseProblema::Base, .texto = "La base está dañada",
                                        .version = std::nullopt, .danado = ArchivoDanado::Pos,
                                        .registro = main::RegistroDanado{s.pos(), std::nullopt},
                                        .solo_del_registro = true});
  // The state names pos.db as damaged and the three backups are still there, which by themselves
  // would bring an offer. The flag for the log alone has to win over both.
  d = salidas(registro);
  EXPECT_EQ(json(clave(d, "restaurar")), "null");
  EXPECT_EQ(*clave(d, "sin_restaurar").si_texto(),
            "No hace falta restaurar un backup: el archivo principal de tus datos está sano, y lo dañado es sólo el "
            "archivo de los últimos cambios. Un backup te volvería a la fecha en que se hizo, y perderías lo que se "
            "registró después.");
  EXPECT_EQ(json(clave(d, "alguna")), "false");
  EXPECT_EQ(json(clave(d, "orden")), "[]");
  EXPECT_FALSE(salida_restaurar(registro)) << "the action asks the same decision";

  // A mend of kelp.db alone left pending with its materials gone: only a
  // kelp.db is offered, never the whole safety copy an administrator's
  // restore kept, newer as it is, over the sound pos.db.
  Recuperacion k;
  k.tres_respaldos();
  fs::last_write_time(k.guardar_copia("pre_destructiva_2026-01-04_100000.db", 115), hora_py(2026, 1, 4, 10));
  pruebas::escribir_archivo(k.datos() / "restaurar-pendiente.json", R"({"solo": "kelp.db", "kelp.db": "ab"})");
  // The mark must be on disk before this call, which reads it into the state. No file is named as
  // damaged and kelp.db is intact, so the restriction to kelp.db comes from the mark alone.
  const auto pendiente = k.estado_de(main::ClaseProblema::Restauracion, std::nullopt);
  const auto evaluadas = evaluar_salidas(pendiente);
  ASSERT_TRUE(evaluadas.restaurar) << json(clave(evaluadas.salidas, "sin_restaurar"));
  EXPECT_EQ(evaluadas.restaurar->ruta.filename(), "pos_restaurante_2026-01-03_22h00.tar");
  EXPECT_TRUE(evaluadas.restaurar->solo_kelp);
  EXPECT_EQ(json(clave(evaluadas.salidas, "restaurar_primero")), "false");
  auto ofrecida = salida_restaurar(pendiente);
  ASSERT_TRUE(ofrecida);
  EXPECT_TRUE(ofrecida->solo_kelp) << "the action asks the same decision";
}

// A dated backup is dated and ordered by the moment its name gives (the
// wall time in Paraguay, whose offset changed), not by its file's time: a
// backup copied in from a pendrive is modified the day it was copied. So
// is, for the kelp.db rule, what a restore of the administrator left:
// whether it came after the backup is read from its name when it has one.
// Safety copies offered whole keep their file's time.
TEST(SalidasRecuperacion, UnBackupSeFechaPorSuNombre) {
  using main::ArchivoDanado;
  // Taken once, so that the file times in the table are all relative to the same moment.
  const auto ahora = fs::file_time_type::clock::now();
  struct Archivo {
    std::string nombre;
    fs::file_time_type modificado;
  };
  // What a restore left in backups/: a usable safety copy (`copia`), or
  // a folder of files kept as they were.
  struct Restauracion {
    std::string nombre;
    fs::file_time_type modificada;
    bool copia = false;
  };
  struct Caso {
    const char* nombre;
    ArchivoDanado danado;
    std::vector<Archivo> archivos;
    std::optional<Restauracion> restauracion;
    std::string ofrecida;
    // Compared as JSON text, so a date carries its own quotes and an unknown one is the bare null.
    std::string fecha_utc;  // "null" when unknown
    bool solo_kelp = false;
    // Whether a restore came after the backup, for kelp.db. Against a backup of 22h00, a name
    // saying 215900 is a minute earlier and leaves the date certain, though its file was modified
    // today; one saying 220100 is a minute later and makes it uncertain, though its file is dated
    // in December and its name ends in "-2". A name without a date falls back on the file's time.
    // A backup with no readable date is uncertain with no restore at all.
    bool corte_incierto = false;
  };
  // 22h00 on 3 January 2026 is 01:00 UTC on the 4th, at three hours' offset; 12h00 on 1 July 2024
  // is 16:00 UTC, at four. Month 13 and hour 25 give no date: such a backup goes behind a dated
  // one, but alone it is still offered. In "Bar_2026_del_Puerto_2026-01-03_22h00" the date is read
  // from the end, so the year inside the name does not confuse it.
  const std::vector<Caso> casos = {
      {"copiado hoy de un pendrive", ArchivoDanado::Pos, {{"pos_restaurante_2026-01-03_22h00.tar", ahora}},
       std::nullopt, "pos_restaurante_2026-01-03_22h00.tar", "\"2026-01-04 01:00:00\""},
      {"con la hora de invierno de antes", ArchivoDanado::Pos, {{"pos_restaurante_2024-07-01_12h00.tar", ahora}},
       std::nullopt, "pos_restaurante_2024-07-01_12h00.tar", "\"2024-07-01 16:00:00\""},
      {"dos con las horas al revés de sus nombres", ArchivoDanado::Pos,
       {{"pos_restaurante_2026-01-02_22h00.tar", ahora}, {"pos_restaurante_2026-01-03_21h59.tar", ahora - 72h}},
       std::nullopt, "pos_restaurante_2026-01-03_21h59.tar", "\"2026-01-04 00:59:00\""},
      {"uno sin fecha legible va detrás", ArchivoDanado::Pos,
       {{"pos_restaurante_2026-13-01_22h00.tar", ahora}, {"pos_restaurante_2026-01-02_22h00.tar", ahora - 72h}},
       std::nullopt, "pos_restaurante_2026-01-02_22h00.tar", "\"2026-01-03 01:00:00\""},
      {"uno sin fecha legible, solo", ArchivoDanado::Pos, {{"pos_restaurante_2026-01-02_25h00.tar", ahora}},
       std::nullopt, "pos_restaurante_2026-01-02_25h00.tar", "null"},
      {"uno de otro nombre, por la fecha antes de .tar", ArchivoDanado::Pos,
       {{"Bar_2026_del_Puerto_2026-01-03_22h00.tar", ahora}}, std::nullopt, "Bar_2026_del_Puerto_2026-01-03_22h00.tar",
       "\"2026-01-04 01:00:00\""},
      {"una copia de resguardo entre los dos nombres", ArchivoDanado::Pos,
       {{"pos_restaurante_2026-01-02_22h00.tar", ahora - 72h}, {"pos_restaurante_2026-01-03_22h00.tar", ahora - 96h}},
       Restauracion{"pre_destructiva_copia.db", hora_py(2026, 1, 3, 9), true}, "pos_restaurante_2026-01-03_22h00.tar",
       "\"2026-01-04 01:00:00\""},
      {"una copia de resguardo después de los dos nombres", ArchivoDanado::Pos,
       {{"pos_restaurante_2026-01-02_22h00.tar", ahora}, {"pos_restaurante_2026-01-03_22h00.tar", ahora}},
       Restauracion{"pre_destructiva_copia.db", hora_py(2026, 1, 3, 23), true}, "pre_destructiva_copia.db",
       "\"2026-01-04 02:00:00\""},
      {"sólo kelp.db, una restauración antes del nombre, copiada hoy", ArchivoDanado::Kelp,
       {{"pos_restaurante_2026-01-03_22h00.tar", ahora}},
       Restauracion{"pre_destructiva_2026-01-03_215900_base_ilegible", ahora}, "pos_restaurante_2026-01-03_22h00.tar",
       "\"2026-01-04 01:00:00\"", true},
      {"sólo kelp.db, una restauración después del nombre, con la hora de su archivo de antes", ArchivoDanado::Kelp,
       {{"pos_restaurante_2026-01-03_22h00.tar", ahora}},
       Restauracion{"pre_destructiva_2026-01-03_220100-2.tar", hora_py(2025, 12, 1, 10), true},
       "pos_restaurante_2026-01-03_22h00.tar", "\"2026-01-04 01:00:00\"", true, true},
      {"sólo kelp.db, una restauración sin fecha en su nombre, por la hora de su archivo", ArchivoDanado::Kelp,
       {{"pos_restaurante_2026-01-03_22h00.tar", ahora}},
       Restauracion{"pre_destructiva_subida_base_ilegible", hora_py(2026, 1, 4, 10)},
       "pos_restaurante_2026-01-03_22h00.tar", "\"2026-01-04 01:00:00\"", true, true},
      {"sólo kelp.db, sin fecha legible", ArchivoDanado::Kelp, {{"pos_restaurante_2026-01-02_25h00.tar", ahora}},
       std::nullopt, "pos_restaurante_2026-01-02_25h00.tar", "null", true, true},
  };
  for (const auto& c : casos) {
    Recuperacion s;
    // Only the kelp.db cases damage a live file. In the others pos.db stays readable, so the
    // restaurant's name is known and the fallback name applies.
    if (c.danado == ArchivoDanado::Kelp) pruebas::danar_base(s.datos() / "kelp.db", pruebas::Dano::Texto);
    for (const auto& a : c.archivos) fs::last_write_time(s.respaldo(s.backups(), a.nombre, "uno", 0), a.modificado);
    if (const auto& e = c.restauracion) {
      const fs::path ruta = s.backups() / e->nombre;
      if (e->copia) {
        // Copies the model database under whatever name it is given, the one ending in .tar
        // included; for that case it is the date in the name that matters.
        s.guardar_copia(e->nombre, 115);
      } else {
        fs::create_directories(ruta);
      }
      // Set after either branch, as creating the file or the folder dates it now.
      fs::last_write_time(ruta, e->modificada);
    }
    const auto r = s.estado_danado(c.danado);
    const auto evaluadas = evaluar_salidas(r);
    const auto& oferta = clave(evaluadas.salidas, "restaurar");
    ASSERT_NE(json(oferta), "null") << c.nombre << ": " << json(clave(evaluadas.salidas, "sin_restaurar"));
    EXPECT_EQ(fs::path(*clave(oferta, "ruta").si_texto()).filename(), c.ofrecida) << c.nombre;
    EXPECT_EQ(json(clave(oferta, "fecha_utc")), c.fecha_utc) << c.nombre;
    ASSERT_TRUE(evaluadas.restaurar) << c.nombre;
    EXPECT_EQ(evaluadas.restaurar->solo_kelp, c.solo_kelp) << c.nombre;
    EXPECT_EQ(evaluadas.restaurar->corte_incierto, c.corte_incierto) << c.nombre;
  }
}

TEST(SalidasRecuperacion, RedactarSegunElModoInstalado) {
  // "{Salir}" appears twice, to show that each appearance is replaced and not just the first. The
  // capital matters too: it chooses the form that opens a sentence.
  const std::string molde = "{Salir} | {salir} | {acceso} | {abrir} | {Salir}";
  EXPECT_EQ(redactar(molde),
            "Cerrá la ventana de Velmora (la negra, la que abriste con POS.bat o con «python app.py») | cerrá la "
            "ventana de Velmora (la negra, la que abriste con POS.bat o con «python app.py») | POS.bat | POS.bat | "
            "Cerrá la ventana de Velmora (la negra, la que abriste con POS.bat o con «python app.py»)");
  fijar_modo_instalado(true);
  // In this mode "{abrir}" and "{acceso}" differ: the first says where the shortcut is, the second
  // only names it. In the other mode both give POS.bat.
  EXPECT_EQ(redactar("{Salir}, y abrilo de nuevo desde {abrir}. {acceso}"),
            "Salí de Velmora desde su ícono, al lado del reloj (clic en el ícono y «Salir»; si no lo ves, está "
            "detrás de la flechita ^ de la barra), y abrilo de nuevo desde el acceso directo de Velmora del "
            "escritorio o del menú Inicio. el acceso directo de Velmora");
  // The flag is the process's own. Left on, it would change the closing phrase in the texts that
  // other tests compare word for word.
  fijar_modo_instalado(false);
}

}  // namespace
}  // namespace servidor::recuperacion
