#include <gtest/gtest.h>

#include "acceso/paquete.h"
#include "nucleo/json_respuesta.h"
#include "servidor/main/base_arranque.h"
#include "servidor/main/estado.h"
#include "servidor/plantillas.h"
#include "servidor/recuperacion/acciones.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"
#include "pruebas/entorno.h"
#include "servidor/respaldo/apoyo_pruebas.h"

namespace servidor::recuperacion {
namespace {

namespace fs = std::filesystem;
namespace apoyo = respaldo::apoyo;

// A text as the page writes it.
std::string en_html(const std::string& t) {
  std::string r;
  plantillas::formatear_valor(jinja::Valor::de_texto(t), /*escapar=*/true, r);
  return r;
}

// A text as a JSON answer writes it.
std::string json_de(std::string_view t) {
  std::string j;
  nucleo::escribir_texto_json(j, t);
  return j;
}

struct Pantalla : apoyo::Instalacion {
  std::shared_ptr<main::EstadoServidor> estado = std::make_shared<main::EstadoServidor>();
  Pantalla() {
    olvidar_salida_tomada_para_pruebas();
    estado->ruta_base = pos();
    estado->carpeta_acceso = host();
    estado->carpeta_arranque = t() / "Velmora" / "v1.4.2";
    estado->plantillas = plantillas::entorno();
    fs::create_directories(datos() / "backups");
  }
  fs::path backups() const { return datos() / "backups"; }
  void respaldo(const fs::path& carpeta) {
    fs::create_directories(carpeta);
    ASSERT_TRUE(acceso::paquete::armar_paquete(copia() / "pos.db", carpeta / "pos_restaurante_2026-01-03_22h00.tar"));
  }
  std::string html(std::optional<main::ArchivoDanado> danado, std::optional<std::int64_t> version,
                   std::string detalle, std::optional<main::RegistroDanado> registro = std::nullopt,
                   bool solo_del_registro = false) {
    main::ProblemaArranque problema{main::ClaseProblema::Base, std::move(detalle), version, danado,
                                    std::move(registro), solo_del_registro};
    estado->fijar_problema(std::move(problema));
    app::PedidoEntrante pedido;
    pedido.metodo = "GET";
    pedido.ruta = pedido.ruta_cruda = "/recuperacion";
    pedido.ip_cliente = "127.0.0.1";
    app::Respuesta r = mostrar_pantalla_recuperacion(*estado, pedido, acceso_http::OrigenIp{"127.0.0.1"});
    EXPECT_EQ(r.estado, 200);
    return std::get<std::string>(r.cuerpo);
  }
};

// Damaged data are told as damage: what happened and its usual causes,
// SQLite's own words in a box to open, what the offered backup holds and
// what is lost since, what to do and where the copies were looked for.
// "No vuelvas a abrirlo" stays for a dead end alone.
TEST(PantallaRecuperacion, LosDatosDanadosSeCuentanComoDano) {
  const std::string sqlite_dice =
      "La base está dañada: SQLite no la puede leer entera (database disk image is malformed).";
  const std::string comunes[] = {
      "<title>Los datos de esta computadora están dañados — Velmo-lab</title>",
      ">Los datos de esta computadora están dañados</h1>",
      "Suele pasar por un corte de luz mientras el POS guardaba algo, o por una falla del disco de la computadora.",
      "Si guardaste un backup en otro lado (un pendrive, otra computadora), copiá el más nuevo a ",
      " y volvé a cargar esta página: si pasa la revisión, aparece acá.",
      "La carpeta de las copias y los backups",
      "Los archivos, para llevártelos",
  };
  const std::string de_la_actualizacion[] = {
      "No pudimos actualizar", "se actualizó", "Qué frenó la actualización", "de antes de actualizar",
      "la de antes de la actualización", "y no vuelvas a abrirlo",
  };
  struct Caso {
    const char* nombre;
    main::ArchivoDanado danado;
    bool con_respaldo;
    std::vector<std::string> dice;
    bool en_backup_dir = false;  // the backup in the folder the settings name
    std::vector<std::string> no_dice = {};
    bool restaurado_despues = false;  // the administrator restored a copy after the backup
    bool sin_ajustes = false;         // text over pos.db: its settings cannot be read
    bool con_nombre = false;          // the restaurant named since the backup was taken
    bool solo_salvaguarda = false;    // the one copy what an administrator's restore kept
  };
  const std::string en_la_lista = "Ni esos backups ni el archivo dañado se borran: están en los archivos de acá abajo.";
  const std::string sin_la_carpeta =
      "Ni esos backups ni el archivo dañado se borran. Si elegiste otra carpeta para los backups, el POS no buscó ahí: "
      "cuál es quedó anotado en los datos dañados, y no se puede leer.";
  const std::string no_hay = "o no hay ninguno";
  const std::string otra_fecha = "puede no ser la de tus datos";
  const std::string otro_nombre =
      "Ese backup lleva otro nombre de local que el de ahora: se ofrece porque ninguno con el nombre de tu local pasa "
      "la revisión. Puede ser de antes de que le pusieras o le cambiaras el nombre al local, o de otro local que "
      "guarda sus backups en la misma carpeta. Antes de usarlo, fijate por el nombre del archivo que sea tuyo.";
  const Caso casos[] = {
      {"pos.db, con un backup", main::ArchivoDanado::Pos, true,
       {"(pos.db) está dañado",
        "<p>Restaurar el backup del <strong class=\"fecha-copia\" data-fecha=\"",
        "pos_restaurante_2026-01-03_22h00.tar</span>), el más nuevo de los que el POS guardó que pasa la revisión.",
        "Lo que se registró después (ventas, cobros, pedidos, movimientos de caja y de stock) no está en ella y se "
        "pierde",
        "Qué hacer: en la computadora donde corre el POS, tocá «Restaurar la copia» y confirmalo con un segundo toque.",
        "data-hecho=\"Tu base volvió al backup del {fecha}, y la que tenías quedó guardada aparte en la carpeta de "
        "copias.\""}},
      {"sólo kelp.db, con un backup", main::ArchivoDanado::Kelp, true,
       {"El archivo kelp.db está dañado", "y ése está sano.",
        "<p>Poner en su lugar el kelp.db del backup del <strong class=\"fecha-copia\"",
        "Tu pos.db está sano y no se toca: no se pierde nada de lo que registraste. Del backup sólo se toma el "
        "kelp.db, y la fecha desde la que cuentan los informes no cambió desde ese backup.",
        "data-hecho=\"Se puso en su lugar el kelp.db del backup del {fecha}: tu pos.db quedó como estaba", en_la_lista},
       false,
       {otra_fecha}},
      {"sólo kelp.db, restaurado después del backup", main::ArchivoDanado::Kelp, true,
       {"<p>Poner en su lugar el kelp.db del backup del <strong class=\"fecha-copia\"",
        "Tu pos.db está sano y no se toca: no se pierde nada de lo que registraste. Del backup sólo se toma el "
        "kelp.db, y con él la fecha desde la que cuentan los informes: esa fecha sale de ese backup y puede no ser la "
        "de tus datos, porque después de ese backup tus datos se reemplazaron con otra copia.",
        "y el kelp.db dañado quedó guardado aparte en la carpeta de copias. La fecha desde la que cuentan los "
        "informes salió de ese backup y puede no ser la de tus datos.\""},
       false,
       {"no cambió desde ese backup"},
       true},
      {"sin ninguna copia que sirva", main::ArchivoDanado::Pos, false,
       {"<p>Desde esta pantalla todavía no se puede resolver.</p>",
        "<p>No hay un backup de tus datos que este programa pueda usar: ninguno de los que el POS guardó pasa la "
        "revisión, o no hay ninguno.</p>",
        "Mientras tanto no sigas usando el POS: cerrá la ventana de Velmora (la negra, la que abriste con POS.bat o "
        "con «python app.py»). Si no tenés ningún backup, llevale los archivos de acá abajo a alguien que sepa de "
        "computadoras",
        en_la_lista}},
      // Only the folder beside the data could be searched: the screen never
      // says there is no backup, nor that all of them are listed below.
      {"sin ninguna copia que sirva ni poder leer la configuración", main::ArchivoDanado::Pos, false,
       {"<p>No hay un backup de tus datos que este programa pueda usar: ninguno de los que el POS encontró pasa la "
        "revisión.</p>",
        sin_la_carpeta},
       false,
       {no_hay, en_la_lista},
       false,
       true},
      {"con un backup, sin poder leer la configuración", main::ArchivoDanado::Pos, true,
       {"Restaurar el backup del", sin_la_carpeta},
       false,
       {no_hay, en_la_lista},
       false,
       true},
      {"con el backup en la carpeta de backup_dir", main::ArchivoDanado::Pos, true,
       {"Restaurar el backup del", "copiá el más nuevo a una de esas carpetas", "La carpeta de los backups que elegiste",
        en_la_lista},
       true,
       {sin_la_carpeta, otro_nombre}},
      // A backup under another name is shown with its name and what that
      // may mean; for kelp.db alone its report date is to check.
      {.nombre = "pos.db, con un backup de otro nombre",
       .danado = main::ArchivoDanado::Pos,
       .con_respaldo = true,
       .dice = {"pos_restaurante_2026-01-03_22h00.tar</span>), el más nuevo de los que el POS guardó que pasa la "
                "revisión.",
                otro_nombre,
                "data-hecho=\"Tu base volvió al backup del {fecha}"},
       .con_nombre = true},
      {.nombre = "sólo kelp.db, con un backup de otro nombre",
       .danado = main::ArchivoDanado::Kelp,
       .con_respaldo = true,
       .dice = {"<p>Poner en su lugar el kelp.db del backup del <strong class=\"fecha-copia\"",
                "Del backup sólo se toma el kelp.db, y con él la fecha desde la que cuentan los informes: esa fecha "
                "sale de ese backup y puede no ser la de tus datos, porque ese backup lleva otro nombre de local.",
                otro_nombre,
                "y el kelp.db dañado quedó guardado aparte en la carpeta de copias. La fecha desde la que cuentan los "
                "informes salió de ese backup y puede no ser la de tus datos.\""},
       .no_dice = {"no cambió desde ese backup"},
       .con_nombre = true},
      {.nombre = "sólo kelp.db, con sólo la copia de una restauración",
       .danado = main::ArchivoDanado::Kelp,
       .con_respaldo = true,
       .dice = {"<p>Poner en su lugar el kelp.db de la copia de tu base del <strong class=\"fecha-copia\"",
                "pre_destructiva_2026-01-04_100000.tar</span>), la que el POS guardó aparte antes de reemplazar tu "
                "base con otra copia: ningún backup tiene un kelp.db que pase la revisión.",
                "Tu pos.db está sano y no se toca: no se pierde nada de lo que registraste. De esa copia sólo se toma "
                "el kelp.db, y con él la fecha desde la que cuentan los informes: esa fecha sale de esa copia y puede "
                "no ser la de tus datos, porque esa copia guardó tus datos de antes de que se reemplazaran con otra.",
                "data-hecho=\"Se puso en su lugar el kelp.db de la copia del {fecha}: tu pos.db quedó como estaba, con "
                "todo lo que registraste, y el kelp.db dañado quedó guardado aparte en la carpeta de copias. La fecha "
                "desde la que cuentan los informes salió de esa copia y puede no ser la de tus datos.\""},
       .no_dice = {"no cambió desde ese backup", otro_nombre, "data-hecho=\"Tu base volvió"},
       .solo_salvaguarda = true},
  };
  for (const Caso& c : casos) {
    Pantalla s;
    if (c.danado == main::ArchivoDanado::Kelp) pruebas::danar_base(s.datos() / "kelp.db", pruebas::Dano::Texto);
    const fs::path otra = s.t() / "pendrive";
    if (c.en_backup_dir)
      pruebas::ejecutar_en_base(s.pos(), "UPDATE configuracion_local SET backup_dir = '" + otra.string() + "';");
    if (c.con_nombre)
      pruebas::ejecutar_en_base(s.pos(), "UPDATE configuracion_local SET nombre_local = 'Bar del Puerto';");
    if (c.solo_salvaguarda)
      ASSERT_TRUE(acceso::paquete::armar_paquete(s.copia() / "pos.db",
                                                 s.backups() / "pre_destructiva_2026-01-04_100000.tar"));
    else if (c.con_respaldo)
      s.respaldo(c.en_backup_dir ? otra : s.backups());
    if (c.sin_ajustes) pruebas::danar_base(s.pos(), pruebas::Dano::Texto);
    if (c.restaurado_despues) fs::create_directories(s.backups() / "pre_destructiva_2026-01-04_100000_base_ilegible");
    const std::string h = s.html(c.danado, std::nullopt, sqlite_dice + " Base: " + s.pos().string());
    const std::string caja = "<summary class=\"font-semibold\">Qué contestó SQLite</summary><p class=\"mt-1 "
                             "whitespace-pre-line\">" + sqlite_dice + " Base: " + en_html(s.pos().string()) +
                             "</p></details>";
    EXPECT_NE(h.find(caja), std::string::npos) << c.nombre << ": sin «" << caja << "»";
    const std::string carpeta = "<span class=\"font-mono break-all\">";
    const std::string donde = "El POS buscó las copias en " + carpeta + en_html(s.backups().string()) + "</span>" +
                              (c.en_backup_dir ? " y en " + carpeta + en_html(otra.string()) + "</span>" : "") + ".";
    EXPECT_NE(h.find(donde), std::string::npos) << c.nombre << ": sin «" << donde << "»";
    for (const std::string& esperado : comunes)
      EXPECT_NE(h.find(esperado), std::string::npos) << c.nombre << ": sin «" << esperado << "»";
    for (const std::string& esperado : c.dice)
      EXPECT_NE(h.find(esperado), std::string::npos) << c.nombre << ": sin «" << esperado << "»";
    for (const std::string& ajeno : de_la_actualizacion)
      EXPECT_EQ(h.find(ajeno), std::string::npos) << c.nombre << ": dice «" << ajeno << "»";
    for (const std::string& ajeno : c.no_dice)
      EXPECT_EQ(h.find(ajeno), std::string::npos) << c.nombre << ": dice «" << ajeno << "»";
    EXPECT_EQ(h.find("id=\"btnRestaurar\"") != std::string::npos, c.con_respaldo) << c.nombre;
    // The damaged file is among those to take away, also when it is not pos.db.
    const std::string kelp = "<dt class=\"font-semibold\">El archivo dañado, kelp.db</dt><dd class=\"font-mono "
                             "break-all\">" + en_html((s.datos() / "kelp.db").string()) + "</dd>";
    EXPECT_EQ(h.find(kelp) != std::string::npos, c.danado == main::ArchivoDanado::Kelp) << c.nombre << ": " << kelp;
  }

  // An update that stopped keeps its own screen, dead end included.
  Pantalla s;
  s.respaldo(s.backups());
  const std::string h = s.html(std::nullopt, 114, "falló la migración 115");
  for (const char* esperado :
       {"<title>No pudimos actualizar la base — Velmo-lab</title>", "Qué frenó la actualización",
        "La carpeta con las copias de antes de actualizar", ", y no vuelvas a abrirlo."})
    EXPECT_NE(h.find(esperado), std::string::npos) << "sin «" << esperado << "»";
  for (const char* ajeno : {"dañad", "El POS buscó las copias", "pos_restaurante_2026"})
    EXPECT_EQ(h.find(ajeno), std::string::npos) << "dice «" << ajeno << "»";
}

// An update that stopped, whose one usable copy the machine would not let
// be checked (no room to unpack it into the temporary folder): the screen
// says so and to free room and load it again, and never to leave the
// program closed, which would keep the copy from being offered.
TEST(PantallaRecuperacion, CopiasQueNoSePudieronRevisarNoDejanUnCallejonSinSalida) {
  Pantalla s;
  fs::copy_file(s.copia() / "pos.db", s.backups() / "pre_destructiva_2026-01-02_10h00.db");
  const std::string frenada = "No se pudo revisar si hay una copia de tus datos que sirva";
  const std::string callejon = ", y no vuelvas a abrirlo.";
  {
    // A file where the temporary folder should be: nothing can be made in it.
    pruebas::CarpetaTemporal t;
    pruebas::escribir_archivo(t / "no-es-carpeta", "x");
    pruebas::VariableDeEntorno tmpdir("TMPDIR", (t / "no-es-carpeta").string());
    const std::string h = s.html(std::nullopt, 114, "falló la migración 115");
    EXPECT_NE(h.find("<p id=\"copiasSinRevisar\">" + en_html(frenada)), std::string::npos) << h;
    EXPECT_EQ(h.find(callejon), std::string::npos);
    EXPECT_EQ(h.find("id=\"btnRestaurar\""), std::string::npos);
  }
  // With room, that copy is offered.
  const std::string h = s.html(std::nullopt, 114, "falló la migración 115");
  EXPECT_NE(h.find("id=\"btnRestaurar\""), std::string::npos);
  EXPECT_EQ(h.find(frenada), std::string::npos);
}

// A damaged log alone, the file sound: the screen says so, where the log
// was kept (when it could be), what may be lost, and that closing and
// opening the program again opens the sound data; it offers no backup,
// though one lies there, and sends nobody to a dead end.
TEST(PantallaRecuperacion, UnLogDanadoSoloPideCerrarYVolverAAbrir) {
  const std::string sqlite_dice =
      "La base está dañada: SQLite no la puede leer entera (database disk image is malformed).";
  for (const bool guardado : {true, false}) {
    SCOPED_TRACE(guardado ? "guardado aparte" : "sin guardar");
    Pantalla s;
    s.respaldo(s.backups());
    const fs::path aparte = s.backups() / "danada_2026-01-04_101500_registro";
    const std::string h =
        s.html(main::ArchivoDanado::Pos, std::nullopt, sqlite_dice + " Base: " + s.pos().string(),
               main::RegistroDanado{s.pos(), guardado ? std::optional(aparte) : std::nullopt}, true);
    std::vector<std::string> dice = {
        "<title>Se dañó el archivo de los últimos cambios — Velmo-lab</title>",
        ">Se dañó el archivo de los últimos cambios</h1>",
        "El archivo principal de tus datos está sano. No se borró nada.",
        "El POS anota cada cambio primero en un archivo aparte, pos.db-wal, y después lo pasa al archivo principal, "
        "pos.db. Ese archivo de los últimos cambios está dañado: SQLite, el programa con el que el POS lee sus "
        "archivos, no lo puede leer entero. El archivo principal está sano: el POS lo revisó entero.",
        "Suele pasar por un corte de luz mientras el POS guardaba algo, o por una falla del disco de la computadora.",
        "<summary class=\"font-semibold\">Qué contestó SQLite</summary>",
        "<p id=\"reabrir\">Cerrá la ventana de Velmora (la negra, la que abriste con POS.bat o con «python app.py»), "
        "y abrilo de nuevo desde POS.bat. Al abrirse, el POS abre tus datos sanos y vuelve a atender.</p>",
        "Lo que se puede perder son los cambios de los últimos momentos que sólo estaban en el archivo dañado (una "
        "venta, un cobro o un pedido de recién, por ejemplo). Cuando el POS vuelva a atender, revisá lo último que se "
        "cargó y volvé a cargar lo que falte.",
        "No hace falta restaurar un backup: el archivo principal de tus datos está sano",
        "Los archivos, para llevártelos",
    };
    if (guardado) {
      dice.push_back("<p>El archivo principal de tus datos no se tocó, y el archivo de los últimos cambios dañado se "
                     "guardó aparte, tal como estaba, en <span class=\"font-mono break-all\" id=\"registroAparte\">" +
                     en_html(aparte.string()) + "</span>. No se borró nada.</p>");
      dice.push_back("El archivo de los últimos cambios dañado, guardado aparte</dt><dd class=\"font-mono "
                     "break-all\">" + en_html(aparte.string()) + "</dd>");
    } else {
      dice.push_back("<p>El archivo principal de tus datos no se tocó. No se borró nada.</p>");
    }
    for (const std::string& esperado : dice)
      EXPECT_NE(h.find(esperado), std::string::npos) << "sin «" << esperado << "»";
    for (const char* ajeno :
         {"btnRestaurar", "pos_restaurante_2026-01-03_22h00.tar", "no vuelvas a abrirlo", "No sigas usando el POS",
          "Los datos de esta computadora están dañados", "El POS buscó las copias", "Lo primero es copiar",
          "No pudimos actualizar", "Qué frenó la actualización", "la de antes de la actualización"})
      EXPECT_EQ(h.find(ajeno), std::string::npos) << "dice «" << ajeno << "»";
    EXPECT_EQ(h.find("guardado aparte</dt>") != std::string::npos, guardado);
  }
}

// The screen of a problem as start-up left it, asked from this PC.
std::string pantalla_de(Pantalla& s, main::ProblemaArranque problema) {
  s.estado->fijar_problema(std::move(problema));
  app::PedidoEntrante pedido;
  pedido.metodo = "GET";
  pedido.ruta = pedido.ruta_cruda = "/recuperacion";
  pedido.ip_cliente = "127.0.0.1";
  app::Respuesta r = mostrar_pantalla_recuperacion(*s.estado, pedido, acceso_http::OrigenIp{"127.0.0.1"});
  EXPECT_EQ(r.estado, 200);
  return std::get<std::string>(r.cuerpo);
}

// A way out pressed on this PC: its status and body.
std::pair<int, std::string> accion(Pantalla& s, std::string_view ruta) {
  app::PedidoEntrante p;
  p.metodo = "POST";
  p.ruta = p.ruta_cruda = std::string(ruta);
  p.ip_cliente = "127.0.0.1";
  p.cabeceras.agregar("Content-Type", "application/json");
  p.cuerpo = "{}";
  app::Respuesta r = atender_accion_recuperacion(*s.estado, p, acceso_http::OrigenIp{"127.0.0.1"}, ruta);
  return {r.estado, std::get<std::string>(r.cuerpo)};
}

// A file another program held at the start was never judged: the screen
// says which one could not be read (and what it is, when not pos.db) and
// SQLite's words, that this is no sign of damage and nothing was touched,
// and to close that program and open Velmora again. It offers no backup, though a dated one and a newer safety
// copy lie there (a restore would roll sound data back), nor another
// version, and every way out refuses with why.
TEST(PantallaRecuperacion, UnArchivoQueNoSePudoLeerSoloPideLiberarloYVolverAAbrir) {
  const std::string no_restaurar =
      "No hace falta restaurar un backup: nada indica que tus datos estén dañados. El POS no los pudo leer, "
      "seguramente porque otro programa los tiene abiertos. Un backup te volvería a la fecha en que se hizo, y "
      "perderías lo que se registró después.";
  const std::string no_volver =
      "Volver a otra versión no resuelve esto: ninguna versión del POS puede leer tus datos mientras otro programa "
      "los tenga abiertos.";
  for (const char* archivo : {"pos.db", "kelp.db", "acceso.db"}) {
    SCOPED_TRACE(archivo);
    Pantalla s;
    s.respaldo(s.backups());
    ASSERT_TRUE(acceso::paquete::armar_paquete(s.copia() / "pos.db",
                                               s.backups() / "pre_destructiva_2026-01-05_101010.tar"));
    const fs::path ruta = s.datos() / archivo;
    main::ProblemaArranque problema = main::problema_de_tomado({ruta, "database is locked"});
    const std::string h = pantalla_de(s, problema);
    std::vector<std::string> dice = {
        "<title>El POS no pudo leer tus datos — Velmo-lab</title>",
        ">El POS no pudo leer tus datos</h1>",
        "No se tocó nada: tus datos siguen como estaban.",
        std::string("El POS no pudo leer ") + archivo + " para revisarlo antes de abrir tu negocio",
        "SQLite, el programa con el que el POS lee sus archivos, contestó: «database is locked».",
        "Eso no quiere decir que tus datos estén dañados. Suele pasar cuando otro programa tiene abierto ese archivo: "
        "un programa para ver bases de datos, uno que sincroniza carpetas (una copia a la nube, por ejemplo) o un "
        "antivirus.",
        "El POS no cambió, no movió ni guardó aparte ningún archivo tuyo, y tus backups siguen donde estaban.",
        std::string("Qué hacer: cerrá el programa que pueda tener abierto ") + archivo +
            "; si no sabés cuál es, reiniciá la computadora.",
        "Cerrá la ventana de Velmora (la negra, la que abriste con POS.bat o con «python app.py»), y abrilo de nuevo "
        "desde POS.bat. Al abrirse, el POS vuelve a revisar tus datos y, si los puede leer, atiende como siempre.",
        en_html(no_restaurar),
        "<dt class=\"font-semibold\">Tu base de datos</dt>",
    };
    if (std::string_view(archivo) != "pos.db")
      dice.push_back("<dt class=\"font-semibold\">El archivo que no se pudo leer, " + std::string(archivo) +
                     "</dt><dd class=\"font-mono break-all\">" + en_html(ruta.string()) + "</dd>");
    if (std::string_view(archivo) == "acceso.db")
      dice.push_back("El POS no pudo leer acceso.db para revisarlo antes de abrir tu negocio (es el archivo de los "
                     "celulares vinculados y del acceso de esta computadora).");
    for (const std::string& esperado : dice)
      EXPECT_NE(h.find(esperado), std::string::npos) << "sin «" << esperado << "»";
    for (const char* ajeno :
         {"dañados</", "Se dañó", "No pudimos actualizar", "Qué frenó la actualización", "no vuelvas a abrirlo",
          "No sigas usando el POS", "btnRestaurar", "btnVolver", "pos_restaurante_2026", "pre_destructiva_",
          "Lo primero es copiar", "de antes de actualizar", "data-accion"})
      EXPECT_EQ(h.find(ajeno), std::string::npos) << "dice «" << ajeno << "»";
    EXPECT_EQ(h.find("El archivo que no se pudo leer") != std::string::npos, std::string_view(archivo) != "pos.db");

    EXPECT_EQ(accion(s, "/recuperacion/restaurar"), std::pair(409, "{\"error\":" + json_de(no_restaurar) + "}\n"));
    for (const char* ruta_accion : {"/recuperacion/volver", "/recuperacion/restaurar-y-volver"})
      EXPECT_EQ(accion(s, ruta_accion), std::pair(409, "{\"error\":" + json_de(no_volver) + "}\n")) << ruta_accion;
    EXPECT_FALSE(salida_tomada());

    // The same start told as an update that stopped would have offered the
    // newer safety copy.
    problema.tomado.reset();
    EXPECT_NE(pantalla_de(s, problema).find("id=\"btnRestaurar\""), std::string::npos);
  }
}

// A restore left half done at start-up: when a write stopped it (the disk,
// a folder) after its materials were checked, the screen says what
// happened and why, that nothing is lost, and to make room and open the
// program again, which finishes it; no update is spoken of and reopening
// is never forbidden. Materials that fail their check keep the screen of
// a dead end.
TEST(PantallaRecuperacion, UnaRestauracionAMediasPorUnaEscrituraPideArreglarlaYVolverAAbrir) {
  const std::string causa = "[WinError 112] No hay espacio suficiente en el disco: '/datos/pos.db.restaurando'";
  for (const bool por_escritura : {true, false}) {
    SCOPED_TRACE(por_escritura ? "por una escritura" : "materiales que no son los elegidos");
    Pantalla s;
    main::ProblemaArranque p{main::ClaseProblema::Restauracion,
                             "Se estaba restaurando una copia y no se pudo terminar. Tus datos de antes y la copia "
                             "elegida están guardados; el POS no atiende hasta resolverlo: Falló el reemplazo de "
                             "pos.db: database or disk is full",
                             std::nullopt};
    if (por_escritura) p.escritura_pendiente = causa;
    s.estado->fijar_problema(p);
    app::PedidoEntrante pedido;
    pedido.ip_cliente = "127.0.0.1";
    const app::Respuesta r = mostrar_pantalla_recuperacion(*s.estado, pedido, acceso_http::OrigenIp{"127.0.0.1"});
    ASSERT_EQ(r.estado, 200);
    const std::string& h = std::get<std::string>(r.cuerpo);
    const std::string a_medias[] = {
        "<title>No se pudo terminar de restaurar una copia — Velmo-lab</title>",
        ">No se pudo terminar de restaurar una copia</h1>",
        "No se perdió nada: la copia elegida y tus datos de antes están guardados.",
        "Se estaba restaurando una copia de tus datos y quedó a medias: el POS no pudo terminar de ponerla en lugar de "
        "tu base, porque la computadora no lo dejó escribir (" + en_html(causa) + ").",
        "<summary class=\"font-semibold\">Qué contestó la computadora</summary>",
        "Los archivos de la copia que se estaba restaurando están completos (el POS ya los revisó), y tus datos de "
        "antes quedaron guardados aparte en la carpeta de copias.",
        "Qué hacer: primero liberá espacio en el disco (o dejá que el programa escriba en esa carpeta, si no puede "
        "escribir en ella). Después: Cerrá la ventana de Velmora (la negra, la que abriste con POS.bat o con «python "
        "app.py»), y abrilo de nuevo desde POS.bat. Al abrirse, el POS termina de restaurar la copia y vuelve a "
        "atender.",
        "<dt class=\"font-semibold\">Los archivos de la copia que se estaba restaurando</dt><dd class=\"font-mono "
        "break-all\">" + en_html((s.datos() / "restaurar-pendiente").string()) + "</dd>",
        "La carpeta de copias, con tus datos de antes",
    };
    const std::string de_la_actualizacion[] = {
        "No pudimos actualizar", "El programa del POS se actualizó", "Antes de intentar la actualización",
        "Qué frenó la actualización", "de antes de actualizar", "no vuelvas a abrirlo",
    };
    for (const std::string& t : a_medias) EXPECT_EQ(h.find(t) != std::string::npos, por_escritura) << t;
    for (const std::string& t : de_la_actualizacion) EXPECT_EQ(h.find(t) == std::string::npos, por_escritura) << t;
  }
}

// A damaged kelp.db while another program holds pos.db with its lock taken
// for good: where the backups lie cannot be read, and the screen says so,
// with the file, SQLite's words and what to do; never that there is no
// backup, nor that the settings lie in the damaged data, nor where to copy
// one in. Once it lets go the same screen offers the backup's kelp.db.
TEST(PantallaRecuperacion, UnPosDbTomadoNoDiceQueNoHayBackup) {
  Pantalla s;
  s.respaldo(s.backups());
  pruebas::danar_base(s.datos() / "kelp.db", pruebas::Dano::UnaPagina, "kelp_corte");
  pruebas::ejecutar_en_base(s.pos(), "PRAGMA journal_mode = WAL");
  std::string h;
  {
    pruebas::BaseTomada otro(s.pos());
    h = s.html(main::ArchivoDanado::Kelp, std::nullopt, "La base está dañada");
  }
  const std::string que_hacer =
      "No se puede buscar un backup ahora: el POS no pudo usar pos.db: SQLite, el programa con el que el POS lee sus "
      "archivos, contestó «database is locked». Suele pasar cuando otro programa lo tiene abierto (un programa para "
      "ver bases de datos, uno que sincroniza carpetas, un antivirus), y no quiere decir que esté dañado. El POS lo "
      "tiene que leer para saber dónde guardás los backups. No se tocó nada. Qué hacer: cerrá ese programa (si no "
      "sabés cuál es, reiniciá la computadora) y volvé a cargar esta página: si hay un backup que sirva, aparece acá.";
  for (const std::string& dice :
       {"<p id=\"tomadoQueHacer\">" + en_html(que_hacer) + "</p>",
        std::string("Ni esos backups ni el archivo dañado se borran.</p>"),
        std::string(">Los datos de esta computadora están dañados</h1>")})
    EXPECT_NE(h.find(dice), std::string::npos) << "sin «" << dice << "»";
  for (const char* ajeno : {"No hay un backup", "Si elegiste otra carpeta", "El POS buscó las copias en",
                            "Si no tenés ningún backup", "btnRestaurar"})
    EXPECT_EQ(h.find(ajeno), std::string::npos) << "dice «" << ajeno << "»";
  EXPECT_NE(s.html(main::ArchivoDanado::Kelp, std::nullopt, "La base está dañada").find("id=\"btnRestaurar\""),
            std::string::npos);
}

// A restore left half done because another program holds a file it had
// to write: the screen says which file and SQLite's words, that this is no
// damage and nothing was touched, and to close that program and open
// Velmora again, which finishes it; never a full disk or a refused write.
// Of a kelp.db put in alone it speaks of kelp.db.
TEST(PantallaRecuperacion, UnaRestauracionAMediasPorUnArchivoTomadoPideCerrarloYVolverAAbrir) {
  for (const bool solo_kelp : {false, true}) {
    SCOPED_TRACE(solo_kelp ? "sólo kelp.db" : "la copia entera");
    Pantalla s;
    if (solo_kelp)
      pruebas::escribir_archivo(s.datos() / "restaurar-pendiente.json",
                                "{\n  \"formato\": 1,\n  \"kelp.db\": \"x\",\n  \"salvaguarda\": \"a\",\n  \"solo\": "
                                "\"kelp.db\"\n}");
    const std::string archivo = solo_kelp ? "kelp.db" : "pos.db";
    main::ProblemaArranque p{main::ClaseProblema::Restauracion,
                             "Se estaba restaurando una copia y no se pudo terminar: Falló el reemplazo de " + archivo +
                                 ": database is locked",
                             std::nullopt};
    p.tomado = respaldo::ArchivoTomado{s.datos() / archivo, "database is locked"};
    const std::string h = pantalla_de(s, p);
    const std::string a_medias =
        solo_kelp ? "Se estaba poniendo el kelp.db de un backup en lugar del dañado y quedó a medias: el POS no pudo "
                    "terminar de ponerlo en su lugar"
                  : "Se estaba restaurando una copia de tus datos y quedó a medias: el POS no pudo terminar de ponerla "
                    "en lugar de tu base";
    const std::string dice[] = {
        ">No se pudo terminar de restaurar una copia</h1>",
        en_html(a_medias + ", porque no pudo escribir " + archivo +
                ". SQLite, el programa con el que el POS lee sus archivos, contestó: «database is locked»."),
        "Eso no quiere decir que tus datos estén dañados. Suele pasar cuando otro programa tiene abierto ese archivo: "
        "un programa para ver bases de datos, uno que sincroniza carpetas (una copia a la nube, por ejemplo) o un "
        "antivirus. No se tocó nada: tus datos siguen como estaban.",
        "Qué hacer: primero cerrá el programa que pueda tener abierto " + archivo +
            "; si no sabés cuál es, reiniciá la computadora. Después: Cerrá la ventana de Velmora (la negra, la que "
            "abriste con POS.bat o con «python app.py»), y abrilo de nuevo desde POS.bat. Al abrirse, el POS termina "
            "de " + (solo_kelp ? "poner en su lugar el kelp.db del backup" : "restaurar la copia") +
            " y vuelve a atender.",
        solo_kelp ? "El kelp.db del backup está completo (el POS ya lo revisó), y el dañado quedó guardado aparte en "
                    "la carpeta de copias. Tu pos.db no se toca."
                  : "Los archivos de la copia que se estaba restaurando están completos (el POS ya los revisó)",
    };
    for (const std::string& t : dice) EXPECT_NE(h.find(t), std::string::npos) << "sin «" << t << "»";
    for (const char* ajeno : {"liberá espacio", "no lo dejó escribir", "No pudimos actualizar", "no vuelvas a abrirlo"})
      EXPECT_EQ(h.find(ajeno), std::string::npos) << "dice «" << ajeno << "»";

    // Held once the copy was written (its log not yet folded into the
    // file): never "nothing was touched".
    p.tomado->escrito = true;
    const std::string escrito = pantalla_de(s, p);
    EXPECT_NE(escrito.find(en_html(a_medias + ", porque no pudo terminar de escribir " + archivo + ".")),
              std::string::npos);
    EXPECT_NE(escrito.find(solo_kelp ? "No se perdió nada: el kelp.db del backup ya se escribió, y está guardado para "
                                       "terminar."
                                     : "No se perdió nada: la copia ya se escribió en tu base, y está guardada para "
                                       "terminar."),
              std::string::npos);
    EXPECT_EQ(escrito.find("No se tocó nada"), std::string::npos);
  }
}

// A damaged acceso.db, the business data sound: the screen says which file
// holds what, that sales, products and stock are sound, what reopening
// costs (the last moments' changes for its log alone; the paired phones
// and the recovery setup for the file itself), and to close and open the
// program again; no backup is offered, since none holds that file.
TEST(PantallaRecuperacion, UnAccesoDanadoPideCerrarYVolverAAbrir) {
  const std::string comunes[] = {
      "<title>Se dañó el archivo de los aparatos y del acceso — Velmo-lab</title>",
      ">Se dañó el archivo de los aparatos y del acceso</h1>",
      "Tus ventas, tus productos y tu stock están sanos. No se borró nada.",
      "Tus ventas, tus productos y tu stock están en otros archivos, pos.db y kelp.db, y ésos están sanos. Los "
      "usuarios y sus claves también: están en pos.db.",
      "Suele pasar por un corte de luz mientras el POS guardaba algo, o por una falla del disco de la computadora.",
      "<summary class=\"font-semibold\">Qué contestó SQLite</summary>",
      "<p id=\"reabrir\">Cerrá la ventana de Velmora (la negra, la que abriste con POS.bat o con «python app.py»), "
      "y abrilo de nuevo desde POS.bat. Al abrirse, el POS ",
      "No hace falta restaurar un backup: tus ventas, tus productos y tu stock están sanos, y lo dañado es el archivo "
      "de los aparatos y del acceso, que ningún backup guarda.",
  };
  const struct {
    const char* nombre;
    bool sano;
    std::vector<std::string> dice, no_dice;
  } casos[] = {
      {"sólo su registro",
       true,
       {"El POS anota cada cambio de ese archivo primero en otro aparte, acceso.db-wal, y después lo pasa al "
        "principal. Ese archivo de los últimos cambios está dañado",
        "Al abrirse, el POS abre el archivo sano de los aparatos y del acceso, y vuelve a atender.</p>",
        "Lo que se puede perder son los cambios de los últimos momentos que sólo estaban en el archivo dañado (un "
        "celular recién vinculado o un cambio en la recuperación del acceso, por ejemplo).",
        "El archivo de los aparatos y del acceso, acceso.db</dt>"},
       {"vinculá de nuevo los celulares", "El archivo dañado, acceso.db", "El archivo dañado sigue donde estaba"}},
      {"el archivo",
       false,
       {"están en un archivo propio de esta computadora, acceso.db, y ese archivo está dañado",
        "Al abrirse, el POS guarda aparte el archivo dañado, hace uno nuevo y vuelve a atender.</p>",
        "Lo que se pierde es lo que guardaba ese archivo: los celulares vinculados y la recuperación del acceso. Los "
        "usuarios y sus claves están sanos: en esta computadora se entra como siempre. Cuando el POS vuelva a "
        "atender, vinculá de nuevo los celulares y configurá otra vez la recuperación del acceso.",
        "El archivo dañado sigue donde estaba: al volver a abrir Velmora, el POS lo guarda aparte, tal como está, en "
        "la carpeta de copias.",
        "El archivo dañado, acceso.db</dt>"},
       {"Lo que se puede perder son los cambios", "acceso.db-wal, y después"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Pantalla s;
    s.respaldo(s.backups());
    const fs::path acceso = s.host() / "acceso.db";
    const fs::path aparte = s.backups() / "danada_2026-01-04_101500_registro";
    const std::string h =
        s.html(main::ArchivoDanado::Acceso, std::nullopt,
               "El archivo de los aparatos y del acceso está dañado: SQLite no lo puede leer entero (file is not a "
               "database). Archivo: " + acceso.string(),
               main::RegistroDanado{acceso, aparte}, c.sano);
    std::vector<std::string> dice(std::begin(comunes), std::end(comunes));
    dice.insert(dice.end(), c.dice.begin(), c.dice.end());
    dice.push_back("acceso.db</dt><dd class=\"font-mono break-all\">" + en_html(acceso.string()) + "</dd>");
    dice.push_back("<span class=\"font-mono break-all\" id=\"registroAparte\">" + en_html(aparte.string()) +
                   "</span>");
    for (const std::string& esperado : dice)
      EXPECT_NE(h.find(esperado), std::string::npos) << "sin «" << esperado << "»";
    std::vector<std::string> no_dice = {"btnRestaurar", "pos_restaurante_2026-01-03_22h00.tar", "no vuelvas a abrirlo",
                                        "No sigas usando el POS", "Los datos de esta computadora están dañados",
                                        "El POS buscó las copias", "Lo primero es copiar", "No pudimos actualizar",
                                        "Se dañó el archivo de los últimos cambios"};
    no_dice.insert(no_dice.end(), c.no_dice.begin(), c.no_dice.end());
    for (const std::string& ajeno : no_dice) EXPECT_EQ(h.find(ajeno), std::string::npos) << "dice «" << ajeno << "»";
  }
}

}  // namespace
}  // namespace servidor::recuperacion
