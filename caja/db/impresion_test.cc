/*
 * Checks the print queue against a real database: finding a printer, enqueuing, claiming, holding,
 * expiring, following an address change and the clean-up at start. Each test builds its own
 * ColaDePrueba, inserts rows with chosen ids and states, calls the function under test and reads
 * the table back with SQL. Several cases also exercise the cola helpers that the queue functions
 * rely on. Rows that must not change sit next to those that must, so a guard missing from a WHERE
 * shows up as a wrong state or count.
 */
#include "caja/db/impresion.h"

#include <gtest/gtest.h>

#include "caja/cola/apoyo_pruebas.h"
#include "caja/cola/trabajos.h"
#include "puro/tiempo.h"
#include "transversal/impresora/valor.h"
#include "transversal/impresora_envio/descripcion.h"

namespace caja::db {
namespace {

using cola::apoyo::ColaDePrueba;
using nucleo::ValorSql;

// Gives a missing row its own marker, so that it cannot be mistaken for a row whose cell is empty.
std::string cadena(const std::optional<nucleo::FilaPy>& f, const char* columna) {
  return f ? py::celda_a_str(py::fila_celda(*f, columna)) : "<none>";
}

// Looks up the cash desk, stations and malformed destinations, checking the row found, whether it
// can print and the device key built from it.
TEST(ImpresoraDelDestino, CajaEstacionesYLoQueNoImprime) {
  ColaDePrueba b;
  // Station 7 leaves its port NULL to show the default 9100 in the key. Station 8 is 'usb' with an
  // address but no Windows printer name, so it does not count as configured; station 9 has the
  // name and no address, and does.
  b.sql("INSERT INTO estaciones (id, nombre_interno, ip, puerto) VALUES (7, 'Cocina', '192.168.0.50', NULL);"
        "INSERT INTO estaciones (id, nombre_interno, ip, impresora_tipo) VALUES (8, 'Barra', '10.0.0.9', 'usb');"
        "INSERT INTO estaciones (id, nombre_interno, impresora_tipo, impresora_windows) VALUES (9, 'Postres', 'usb', "
        "'POS-58')");
  const struct {
    const char* destino;
    const char* nombre_interno;  // <none> without a row
    bool configurada;
    const char* clave;
  } casos[] = {
      {"caja", "Caja", false, "red:None:9100"},  // type 'red' without an address
      {"estacion:7", "Cocina", true, "red:192.168.0.50:9100"},
      {"estacion:+7", "Cocina", true, "red:192.168.0.50:9100"},
      {"estacion:8", "Barra", false, "usb:None"},
      {"estacion:9", "Postres", true, "usb:POS-58"},
      {"estacion:70", "<none>", false, ""},
      {"estacion:abc", "<none>", false, ""},
      {"estacion: 7", "<none>", false, ""},
  };
  for (const auto& c : casos) {
    auto fila = leer_impresora_del_destino(b.ruta(), c.destino);
    ASSERT_TRUE(fila) << fila.error();
    EXPECT_EQ(cadena(*fila, "nombre_interno"), c.nombre_interno) << c.destino;
    // With no row the function gets a null pointer and must answer false.
    EXPECT_EQ(cola::impresora_configurada(*fila ? &**fila : nullptr), c.configurada) << c.destino;
    if (*fila) {
      const auto d = cola::descripcion_de_impresora(**fila);
      EXPECT_EQ(transversal::impresora_envio::clave_dispositivo(&d), c.clave) << c.destino;
    }
  }
  // The cash desk's name comes last, a station's second.
  auto caja = leer_impresora_del_destino(b.ruta(), "caja");
  ASSERT_TRUE(caja && *caja);
  // The order and number of columns are checked as well, since entradas keeps them in the order of
  // the query.
  EXPECT_EQ((*caja)->entradas.size(), 9u);
  EXPECT_EQ((*caja)->entradas.back().first, "nombre_interno");
  auto cocina = leer_impresora_del_destino(b.ruta(), "estacion:7");
  ASSERT_TRUE(cocina && *cocina);
  EXPECT_EQ((*cocina)->entradas.size(), 10u);
  EXPECT_EQ((*cocina)->entradas[1].first, "nombre_interno");
  // An address is all the cash desk lacked: its type was already 'red', and the same lookup now
  // gives a configured printer.
  b.sql("UPDATE configuracion_local SET impresora_caja_ip = '10.0.0.2' WHERE id = 1");
  caja = leer_impresora_del_destino(b.ruta(), "caja");
  EXPECT_TRUE(cola::impresora_configurada(&**caja));
  EXPECT_FALSE(cola::impresora_configurada(nullptr));
}

// A sign and leading zeros are accepted, so "07" and "+7" are both 7; spaces, a doubled sign and
// an empty number are not. At the 64-bit limits, 9223372036854775807 is read and one more gives no
// id instead of wrapping round.
TEST(IdEstacion, SoloUnEnteroConSuSigno) {
  const struct {
    const char* destino;
    std::optional<int64_t> id;
  } casos[] = {
      {"estacion:7", 7},   {"estacion:07", 7}, {"estacion:+7", 7},  {"estacion:-3", -3},
      {"estacion:", {}},   {"estacion:x", {}}, {"estacion: 7", {}}, {"estacion:7 ", {}},
      {"estacion:+-7", {}}, {"caja", {}},      {"estacion:9223372036854775807", INT64_MAX},
      {"estacion:9223372036854775808", {}},    {"estacion:-9223372036854775808", INT64_MIN},
  };
  for (const auto& c : casos) EXPECT_EQ(cola::id_estacion_de_destino(c.destino), c.id) << c.destino;
}

// Enqueues three jobs in one session that the test opens and commits itself, to show that
// encolar_trabajo leaves the commit to its caller.
TEST(EncolarTrabajo, LaFilaQueQuedaEnLaTransaccionDelQueLlama) {
  ColaDePrueba b;
  b.estacion(7, "Cocina", "192.168.0.50", 9101);
  // Shift 4 is open on a cash account, which makes it the shift that TurnoActual resolves to in
  // the first job.
  b.sql("INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja chica', 'efectivo');"
        "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura, estado) VALUES (4, 1, 0, 'abierto')");
  auto sesion = nucleo::abrir_conexion(b.ruta());
  ASSERT_TRUE(sesion);
  auto impresora = cola::impresora_del_destino(*sesion, "estacion:+7");
  ASSERT_TRUE(impresora && *impresora);
  cola::NuevoTrabajo t;
  t.tipo = "comanda";
  t.destino = "estacion:+7";
  t.datos = nucleo::ValorRespuesta::dict({{"mesa", nucleo::ValorRespuesta::texto("Mesa ñ")},
                                          {"total", nucleo::ValorRespuesta::entero(int64_t{1500})}});
  t.numero = 12;
  t.turno = cola::TurnoActual{};
  const auto id = cola::encolar_trabajo(*sesion, **impresora, t);
  ASSERT_TRUE(id) << id.error();
  // The same t is reused, so any field not set again carries over from the first job. This one
  // gives its shift and date explicitly, drops the number and points to the first job as its
  // reprint.
  t.destino = "caja";
  t.turno = cola::TurnoDado{4};
  t.fecha_local = "2025-01-02";
  t.numero.reset();
  t.reimpresion_de = *id;
  auto segundo = cola::encolar_trabajo(*sesion, **impresora, t);
  ASSERT_TRUE(segundo) << segundo.error();
  // The third job asks for no shift at all, though one is open.
  t.turno = cola::TurnoNinguno{};
  ASSERT_TRUE(cola::encolar_trabajo(*sesion, **impresora, t));
  // Invisible to others until the caller commits.
  EXPECT_EQ(b.texto("SELECT count(*) FROM trabajos_impresion"), "0");
  // The commit: from here on the reads made through b see the three rows.
  ASSERT_TRUE(nucleo::cerrar_conexion(std::move(*sesion), true));

  const std::string hoy = *cola::hoy_texto();
  const std::string columnas =
      "tipo, destino, id_estacion, id_pedido, fecha_local, numero, datos, dispositivo, estado, intentos, "
      "reimpresion_de, id_turno, motivo";
  // SQLite's printf writes NULL as empty text, so the gaps between bars are null columns:
  // id_pedido, reimpresion_de and motivo. The "+7" of the destination is stored as given, while
  // id_estacion holds the plain 7.
  EXPECT_EQ(b.de(*id, "printf('%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s', " + columnas + ")"),
            "comanda|estacion:+7|7||" + hoy +
                "|12|{\"mesa\": \"Mesa ñ\", \"total\": 1500}|red:192.168.0.50:9101|pendiente|0||4|");
  // id_estacion is empty here although the printer is still the station's: it follows the
  // destination, now "caja". The row is found as the first id plus one because the three inserts
  // ran in a row.
  EXPECT_EQ(b.de(*id + 1, "printf('%s|%s|%s|%s|%s|%s', destino, id_estacion, id_pedido, fecha_local, "
                          "reimpresion_de, id_turno)"),
            "caja|||2025-01-02|" + std::to_string(*id) + "|4");
  // typeof tells a real NULL from an empty text, which the printf above would show alike.
  EXPECT_EQ(b.de(*id + 2, "typeof(id_turno)"), "null");
}

// Each case lists shifts as id, account, opening, closing and state, with the id expected as
// current. A newer shift takes over only if the earlier one closed before it opened: closed at
// 10:30 with the next opened at 11:00 gives 2, closed at 12:00 gives 1. A closed shift can be the
// current one.
TEST(TurnoActual, ElMasNuevoQueNingunoAnteriorPisa) {
  const struct {
    const char* turnos;
    const char* actual;
  } casos[] = {
      {"", "None"},
      // 1 open and 2 opened later: the older one is still the cash desk's.
      {"(1, 1, '2025-03-01 10:00:00', NULL, 'abierto'), (2, 1, '2025-03-01 11:00:00', NULL, 'abierto')", "1"},
      {"(1, 1, '2025-03-01 10:00:00', '2025-03-01 10:30:00', 'cerrado'), (2, 1, '2025-03-01 11:00:00', NULL, "
       "'abierto')",
       "2"},
      // Closed after the next one opened: they overlap.
      {"(1, 1, '2025-03-01 10:00:00', '2025-03-01 12:00:00', 'cerrado'), (2, 1, '2025-03-01 11:00:00', "
       "'2025-03-01 13:00:00', 'cerrado')",
       "1"},
      {"(1, 1, '2025-03-01 10:00:00', '2025-03-01 10:30:00', 'cerrado'), (2, 1, '2025-03-01 11:00:00', "
       "'2025-03-01 13:00:00', 'cerrado')",
       "2"},
      // Only shifts of cash accounts count.
      {"(1, 1, '2025-03-01 10:00:00', '2025-03-01 10:30:00', 'cerrado'), (2, 2, '2025-03-01 11:00:00', NULL, "
       "'abierto')",
       "1"},
  };
  for (const auto& c : casos) {
    // A new database for each case, so that the shifts of one do not reach the next.
    ColaDePrueba b;
    b.sql("INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja', 'efectivo'), (2, 'Banco', 'banco')");
    // The first case has no shifts, and VALUES with no rows is not valid SQL, so the insert is
    // skipped.
    if (*c.turnos)
      b.sql(std::string("INSERT INTO turnos_caja (id, id_cuenta, fecha_apertura, fecha_cierre, estado, "
                        "monto_apertura) SELECT column1, column2, column3, column4, column5, 0 FROM (VALUES ") +
            c.turnos + ")");
    auto s = nucleo::abrir_conexion(b.ruta());
    auto t = cola::turno_actual(*s);
    ASSERT_TRUE(t);
    EXPECT_EQ(*t ? std::to_string(**t) : "None", c.actual) << c.turnos;
  }
}

// Job 9 goes in before job 5 to show that age goes by id and not by order of insertion. Jobs 3 and
// 2 have lower ids but must be passed over, one for its device and the other for being held.
TEST(ReclamarTrabajo, ElMasViejoDelDispositivoUnaSolaVez) {
  ColaDePrueba b;
  b.trabajo("id, tipo, destino, fecha_local, dispositivo", "9, 'comanda', 'caja', '2025-01-01', 'red:a:9100'");
  b.trabajo("id, tipo, destino, fecha_local, dispositivo", "5, 'comanda', 'caja', '2025-01-01', 'red:a:9100'");
  b.trabajo("id, tipo, destino, fecha_local, dispositivo", "3, 'comanda', 'caja', '2025-01-01', 'red:b:9100'");
  b.trabajo("id, tipo, destino, fecha_local, dispositivo, estado",
            "2, 'comanda', 'caja', '2025-01-01', 'red:a:9100', 'retenido'");
  std::vector<std::string> reclamados;
  // One call more than there are jobs to claim, so the last must come back empty.
  for (int i = 0; i < 3; ++i) {
    auto r = reclamar_trabajo(b.ruta(), "red:a:9100");
    ASSERT_TRUE(r);
    reclamados.push_back(*r ? cadena(*r, "id") + " " + cadena(*r, "estado") : "none");
  }
  // The rows returned still say pendiente because they were read before the change; the table,
  // checked next, says enviando.
  EXPECT_EQ(reclamados, (std::vector<std::string>{"5 pendiente", "9 pendiente", "none"}));
  EXPECT_EQ(b.de(5, "estado") + " " + b.de(9, "estado") + " " + b.de(3, "estado") + " " + b.de(2, "estado"),
            "enviando enviando pendiente retenido");
  EXPECT_NE(b.de(5, "actualizado_en"), "None");
}

// Job 1 is being sent and takes the outcome; job 2 was never claimed and must refuse it.
TEST(GuardarResultado, SoloDeUnTrabajoQueSeEstaEnviando) {
  ColaDePrueba b;
  b.trabajo("id, tipo, destino, fecha_local, dispositivo, estado, intentos",
            "1, 'comanda', 'caja', '2025-01-01', 'k', 'enviando', 2");
  b.trabajo("id, tipo, destino, fecha_local, dispositivo", "2, 'comanda', 'caja', '2025-01-01', 'k'");
  // Starts from 2 attempts and adds 3, hence the 5 below.
  EXPECT_EQ(*guardar_resultado_trabajo(b.ruta(), 1, "impresa", "Imprimió", 3), 1);
  EXPECT_EQ(b.de(1, "estado || ' ' || motivo || ' ' || intentos"), "impresa Imprimió 5");
  // Final now: a second outcome changes nothing.
  EXPECT_EQ(*guardar_resultado_trabajo(b.ruta(), 1, "fallo", std::nullopt, 1), 0);
  EXPECT_EQ(*guardar_resultado_trabajo(b.ruta(), 2, "impresa", "Imprimió", 1), 0);
  // quote makes the null motivo visible as NULL; joined without it, the whole text would become
  // null.
  EXPECT_EQ(b.de(1, "estado") + " " + b.de(2, "estado || ' ' || intentos || ' ' || quote(motivo)"),
            "impresa pendiente 0 NULL");
}

// Holds the jobs of device k twice, first with a list of problems and then with a ready-made
// reason, and frees them again. The test page and the job of the other device must stay pending
// throughout.
TEST(RetenerYLiberar, LasPaginasDePruebaNoSeRetienen) {
  ColaDePrueba b;
  b.trabajo("id, tipo, destino, fecha_local, dispositivo", "1, 'comanda', 'caja', '2025-01-01', 'k'");
  b.trabajo("id, tipo, destino, fecha_local, dispositivo", "2, 'prueba', 'caja', '2025-01-01', 'k'");
  b.trabajo("id, tipo, destino, fecha_local, dispositivo", "3, 'cobro', 'caja', '2025-01-01', 'k'");
  b.trabajo("id, tipo, destino, fecha_local, dispositivo", "4, 'cuenta', 'caja', '2025-01-01', 'otra'");
  // Jobs 1 and 3 are held. The last argument must not appear in any row, as it is used only when
  // the list of problems is empty.
  EXPECT_EQ(*retener_pendientes(b.ruta(), "k", {"tapa abierta"}, "no se usa"), 2);
  EXPECT_EQ(b.de(1, "estado || ': ' || motivo"), "retenido: tapa abierta — sale sola al cerrar la tapa");
  EXPECT_EQ(b.de(2, "estado"), "pendiente");
  EXPECT_EQ(b.de(3, "motivo"), "tapa abierta — sale solo al cerrar la tapa");
  EXPECT_EQ(b.de(4, "estado"), "pendiente");
  // Jobs 1 and 3 are already held, so only this new one can change in the second call, which
  // returns 1.
  b.trabajo("id, tipo, destino, fecha_local, dispositivo", "5, 'cierre', 'caja', '2025-01-01', 'k'");
  EXPECT_EQ(*retener_pendientes(b.ruta(), "k", {}, "sin papel — sale sola al cargar el rollo"), 1);
  EXPECT_EQ(b.de(5, "motivo"), "sin papel — sale sola al cargar el rollo");

  // Jobs 1, 3 and 5 are freed; the test page was never held and does not count. The reason stays
  // in the row, and a second call finds nothing to free.
  EXPECT_EQ(*liberar_retenidos(b.ruta(), "k"), 3);
  EXPECT_EQ(b.de(1, "estado || ': ' || motivo"), "pendiente: tapa abierta — sale sola al cerrar la tapa");
  EXPECT_EQ(*liberar_retenidos(b.ruta(), "k"), 0);
  auto con_trabajo = dispositivos_con_trabajo(b.ruta());
  ASSERT_TRUE(con_trabajo);
  std::vector<std::string> claves;
  for (const auto& f : *con_trabajo) claves.push_back(cadena(f, "dispositivo"));
  // Sorted because the query sets no order. Device k has four jobs by now and must still appear
  // once.
  std::sort(claves.begin(), claves.end());
  EXPECT_EQ(claves, (std::vector<std::string>{"k", "otra"}));
}

// The type picks "sola" or "solo", and a single known problem picks its own remedy. Two problems
// at once, or one without a remedy of its own such as "error", fall back to waiting for the
// printer. The last case shows that an empty type and list still give a text.
TEST(MotivoDeRetencion, PorTipoYProblemas) {
  const struct {
    const char* tipo;
    std::vector<std::string> problemas;
    const char* motivo;
  } casos[] = {
      {"comanda", {"sin papel"}, "sin papel — sale sola al cargar el rollo"},
      {"cobro", {"tapa abierta"}, "tapa abierta — sale solo al cerrar la tapa"},
      {"cuenta", {"sin papel", "tapa abierta"}, "sin papel, tapa abierta — sale sola cuando la impresora vuelva"},
      {"cierre", {"error"}, "error — sale solo cuando la impresora vuelva"},
      {"", {}, " — sale solo cuando la impresora vuelva"},
  };
  for (const auto& c : casos) EXPECT_EQ(cola::motivo_de_retencion(c.tipo, c.problemas), c.motivo);
}

// The time is read as UTC, so the start of 1970 is 0 and the second before it is -1. Anything past
// the nineteenth character is dropped, which is why the ".5" makes no difference.
TEST(SegundosDeCreadoEn, LosPrimerosDiecinueveCaracteres) {
  EXPECT_EQ(*cola::segundos_de_creado_en("1970-01-01 00:00:00"), 0);
  EXPECT_EQ(*cola::segundos_de_creado_en("2025-03-01 12:00:00.5"), 1740830400);
  EXPECT_EQ(*cola::segundos_de_creado_en("1969-12-31 23:59:59"), -1);
  // Another layout, a day that does not exist, an impossible hour, an empty text and a T as
  // separator are all refused.
  for (const char* malo : {"01/03/2025 12:00", "2025-02-30 12:00:00", "2025-03-01 25:00:00", "", "2025-03-01T12:00:00"}) {
    auto r = cola::segundos_de_creado_en(malo);
    ASSERT_FALSE(r) << malo;
    EXPECT_EQ(r.error().clase, nucleo::ErrorNegocio::Clase::Valor);
    // The message quotes at most the nineteen characters that were read.
    EXPECT_TRUE(r.error().mensaje.starts_with("time data '" + std::string(malo).substr(0, 19) + "' does not match format ("))
        << r.error().mensaje;
  }
}

// Fixes this thread's clock at noon to test the limit to the second. Job 1, created at 11:50:01,
// is 599 seconds old and stays; job 2, created one second earlier, is 600 and fails. Job 3 is four
// hours old, and job 4 is as old but on another device.
TEST(VencerRetenidos, DiezMinutosDesdeQueSeCreo) {
  ColaDePrueba b;
  puro::tiempo::HoraFijaDelHilo ahora({{2025, 3, 1}, 12 * 3600, 0});
  b.trabajo("id, tipo, destino, fecha_local, dispositivo, estado, creado_en, motivo",
            "1, 'comanda', 'caja', '2025-03-01', 'k', 'retenido', '2025-03-01 11:50:01', 'tapa abierta — sale sola "
            "al cerrar la tapa'");
  b.trabajo("id, tipo, destino, fecha_local, dispositivo, estado, creado_en, motivo",
            "2, 'comanda', 'caja', '2025-03-01', 'k', 'retenido', '2025-03-01 11:50:00', 'tapa abierta — sale sola "
            "al cerrar la tapa'");
  b.trabajo("id, tipo, destino, fecha_local, dispositivo, estado, creado_en, motivo",
            "3, 'cobro', 'caja', '2025-03-01', 'k', 'retenido', '2025-03-01 08:00:00.25', 'sin papel'");
  b.trabajo("id, tipo, destino, fecha_local, dispositivo, estado, creado_en",
            "4, 'cobro', 'caja', '2025-03-01', 'otra', 'retenido', '2025-03-01 08:00:00'");
  auto quedan = vencer_retenidos(b.ruta(), "k");
  ASSERT_TRUE(quedan) << quedan.error();
  ASSERT_EQ(quedan->size(), 1u);
  EXPECT_EQ(cadena((*quedan)[0], "id") + " " + cadena((*quedan)[0], "destino") + " " + cadena((*quedan)[0], "motivo"),
            "1 caja tapa abierta — sale sola al cerrar la tapa");
  // The hint after the dash is gone from the final reason, while job 3, whose reason had no dash,
  // keeps its text whole.
  EXPECT_EQ(b.de(2, "estado || ': ' || motivo"),
            "fallo: La impresora no volvió en 10 minutos (tapa abierta): no se imprimió");
  EXPECT_EQ(b.de(3, "motivo"), "La impresora no volvió en 10 minutos (sin papel): no se imprimió");
  EXPECT_EQ(b.de(4, "estado"), "retenido");

  // A time that does not read stops every expiry of the device.
  b.trabajo("id, tipo, destino, fecha_local, dispositivo, estado, creado_en",
            "5, 'cobro', 'caja', '2025-03-01', 'otra', 'retenido', '01/03/2025 12:00'");
  // Job 4 is long overdue and comes before job 5 in id order, so it is expired first. The
  // unreadable date of job 5 then fails the call, and job 4 must be found held again, which shows
  // the rollback.
  auto roto = vencer_retenidos(b.ruta(), "otra");
  ASSERT_FALSE(roto);
  EXPECT_EQ(roto.error().mensaje.substr(0, 29), "time data '01/03/2025 12:00' ");
  EXPECT_EQ(b.de(4, "estado"), "retenido");
}

// First learns a MAC for the printers at an address, then moves those printers and their jobs to a
// new one.
TEST(MacDeLaImpresora, SeAprendeUnaVezYLaSigueSuDireccion) {
  ColaDePrueba b;
  // All at the same address: station 1 has no MAC and takes it, station 2 already has another and
  // keeps it, station 3 is 'usb' and stays NULL. The cash desk, set below, takes it as well.
  b.estacion(1, "Cocina", "192.168.0.50", 9100);
  b.estacion(2, "Barra", "192.168.0.50", 9100, "aa:aa:aa:aa:aa:aa");
  b.sql("INSERT INTO estaciones (id, nombre_interno, ip, impresora_tipo, impresora_windows) VALUES (3, 'Postres', "
        "'192.168.0.50', 'usb', 'POS');"
        "UPDATE configuracion_local SET impresora_caja_ip = '192.168.0.50' WHERE id = 1");
  ASSERT_TRUE(guardar_mac_impresora(b.ruta(), "00:1b:44:11:3a:b7", "192.168.0.50"));
  EXPECT_EQ(b.texto("SELECT group_concat(quote(impresora_mac), ' ') FROM (SELECT impresora_mac FROM estaciones ORDER "
                    "BY id)"),
            "'00:1b:44:11:3a:b7' 'aa:aa:aa:aa:aa:aa' NULL");
  EXPECT_EQ(b.texto("SELECT impresora_caja_mac FROM configuracion_local"), "00:1b:44:11:3a:b7");

  // Added after the MAC was learned, so it has the old address and no MAC, and must not move.
  b.sql("INSERT INTO estaciones (id, nombre_interno, ip) VALUES (4, 'Parrilla', '192.168.0.50')");
  // Four jobs at the old address, one for each rule: 1 is pending on port 9100 and moves, 2 is
  // held, 3 is being sent, and 4 is pending on port 9101.
  for (int i = 1; i <= 4; ++i)
    b.trabajo("id, tipo, destino, fecha_local, dispositivo, estado",
              std::to_string(i) + ", 'comanda', 'caja', '2025-01-01', 'red:192.168.0.50:" +
                  (i == 4 ? "9101" : "9100") + "', '" + (i == 2 ? "retenido" : i == 3 ? "enviando" : "pendiente") +
                  "'");
  auto movidos = seguir_impresora_por_mac(b.ruta(), "192.168.0.61", "192.168.0.50", "00:1b:44:11:3a:b7", 9100);
  ASSERT_TRUE(movidos);
  // Counts jobs only; the station and the cash desk that moved are not included.
  EXPECT_EQ(*movidos, 1);
  EXPECT_EQ(b.texto("SELECT group_concat(ip, ' ') FROM (SELECT ip FROM estaciones ORDER BY id)"),
            "192.168.0.61 192.168.0.50 192.168.0.50 192.168.0.50");
  EXPECT_EQ(b.texto("SELECT impresora_caja_ip FROM configuracion_local"), "192.168.0.61");
  EXPECT_EQ(b.texto("SELECT group_concat(dispositivo, ' ') FROM (SELECT dispositivo FROM trabajos_impresion ORDER BY "
                    "id)"),
            "red:192.168.0.61:9100 red:192.168.0.50:9100 red:192.168.0.50:9100 red:192.168.0.50:9101");
}

// Eight jobs cover the combinations of state, shift and date that the start has to tell apart.
TEST(SanearCola, TurnoCerradoInterrumpidosYOtroDia) {
  ColaDePrueba b;
  const std::string hoy = *cola::hoy_texto();
  // Shift 6 closed before 7 opened, so 7 is the current shift and it is open.
  b.sql("INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja', 'efectivo');"
        "INSERT INTO turnos_caja (id, id_cuenta, fecha_apertura, fecha_cierre, estado, monto_apertura) VALUES "
        "(6, 1, '2025-03-01 08:00:00', '2025-03-01 09:00:00', 'cerrado', 0), (7, 1, '2025-03-01 10:00:00', NULL, "
        "'abierto', 0)");
  // turno goes into the SQL as it stands, so "NULL" gives a job without a shift.
  const auto job = [&](int id, const std::string& estado, const std::string& turno, const std::string& fecha) {
    b.trabajo("id, tipo, destino, fecha_local, dispositivo, estado, id_turno",
              std::to_string(id) + ", 'comanda', 'caja', '" + fecha + "', 'k', '" + estado + "', " + turno);
  };
  job(1, "pendiente", "6", hoy);
  job(2, "retenido", "6", hoy);
  // An old date does not fail this job, because it belongs to the current shift; only jobs without
  // a shift are judged by date.
  job(3, "pendiente", "7", "2000-01-01");
  job(4, "enviando", "6", "2000-01-01");
  job(5, "pendiente", "NULL", "2000-01-01");
  // Old and without a shift, but held, so the start leaves it alone.
  job(6, "retenido", "NULL", "2000-01-01");
  job(7, "pendiente", "NULL", hoy);
  job(8, "fallo", "6", hoy);
  auto r = sanear_cola_al_arrancar(b.ruta());
  ASSERT_TRUE(r) << r.error();
  // In field order: one interrupted (4), two of a closed shift (1 and 2) and one of another day
  // (5). Job 4 also belongs to the closed shift but counts only as interrupted.
  EXPECT_EQ(*r, (ColaSaneada{1, 2, 1}));
  const char* esperado[] = {
      "fallo: quedó sin imprimir de un turno de caja ya cerrado",
      "fallo: quedó sin imprimir de un turno de caja ya cerrado",
      "pendiente",
      "desconocido: el programa se cerró mientras imprimía",
      "fallo: quedó sin imprimir de otro día",
      "retenido",
      "pendiente",
      "fallo",
  };
  // The reason is added only where there is one, so the untouched jobs show their bare state, job
  // 8 among them, which had already failed.
  for (int id = 1; id <= 8; ++id)
    EXPECT_EQ(b.de(id, "estado || coalesce(': ' || motivo, '')"), esperado[id - 1]) << id;

  // With no shift open, the current one's jobs fail too.
  b.sql("UPDATE turnos_caja SET estado = 'cerrado', fecha_cierre = '2025-03-01 11:00:00' WHERE id = 7");
  // Only job 3 is left with a shift, and it now fails; jobs 6 and 7 have none and stay. The next
  // run finds nothing more to settle.
  EXPECT_EQ(*sanear_cola_al_arrancar(b.ruta()), (ColaSaneada{0, 1, 0}));
  EXPECT_EQ(b.de(3, "estado"), "fallo");
  EXPECT_EQ(*sanear_cola_al_arrancar(b.ruta()), ColaSaneada{});
}

// A directory stands where the database file should be, so it cannot be opened as one. Both
// functions must return an error instead of an empty result, which would look like a queue with no
// work.
TEST(SanearCola, UnaBaseQueNoSeLeeNoCambiaNada) {
  pruebas::CarpetaTemporal t;
  std::filesystem::create_directories(t / "pos.db");
  EXPECT_FALSE(sanear_cola_al_arrancar(t / "pos.db"));
  EXPECT_FALSE(reclamar_trabajo(t / "pos.db", "k"));
}

}  // namespace
}  // namespace caja::db
