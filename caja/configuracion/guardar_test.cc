/*
 * Sends JSON bodies through guardar_configuracion against a test database and looks at three
 * things: the answer, the stored cells and the calls to the mode callback. Modalidad stands in for
 * the table code, writing on the session it is given and able to fail afterwards. Refusals are
 * checked by comparing the whole row before and after, and the folder test runs on a file layer
 * with planned failures, so that no real drive matters.
 */
#include "caja/configuracion/guardar.h"

#include <gtest/gtest.h>

#include "caja/configuracion/ajustes.h"
#include "caja/configuracion/apoyo_pruebas.h"
#include "caja/py/sentencias.h"
#include "caja/py/respuesta.h"
#include "caja/valor_json.h"
#include "nucleo/entrada.h"
#include "plataforma/archivos.h"

namespace caja::configuracion {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using plataforma::archivos::ArchivosConFallas;
using plataforma::archivos::ErrorSo;
using plataforma::archivos::Operacion;
using plataforma::archivos::UsarArchivos;

// Unreadable JSON, or JSON that is not an object, marks the test as failed and yields an empty
// dict, so the test goes on without reading through a null pointer.
puro::DictPy cuerpo(std::string_view json) {
  auto v = nucleo::leer_json(json);
  EXPECT_TRUE(v && v->como_dict()) << json;
  return v && v->como_dict() ? *v->como_dict() : puro::DictPy{};
}

// The table code's mode change as the update sees it: it stores the mode on
// the update's transaction and notes who asked.
struct Modalidad {
  // One text per call, as in "mesa por admin"; it stays empty as long as the update does not reach
  // the mode change.
  std::vector<std::string> pedidos;
  // When set, the callback returns this error after its own write.
  std::optional<ErrorNegocio> falla;

  CambioDeModalidad cambio() {
    // The function captures this, so the Modalidad must outlive each update that uses it.
    return [this](nucleo::ConexionBd& s, std::string_view modalidad, const Actor& actor) -> puro::Resultado<puro::Nada, ErrorNegocio> {
      pedidos.push_back(std::string(modalidad) + " por " + (actor.rol ? *actor.rol : "nadie"));
      // Asks for the write on the session it receives. When other settings came along, their
      // UPDATE has already run there, and both share one transaction.
      nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
      const ValorSql p[] = {ValorSql::texto(std::string(modalidad))};
      PROBAR(py::ejecutar_escritura(*c, "UPDATE configuracion_local SET modalidad_atencion = ? WHERE id = 1", p));
      // Failing after the UPDATE matters: the mode is already changed within the transaction, so a
      // missing rollback would show in the row.
      if (falla) return puro::falla(*falla);
      return puro::Nada{};
    };
  }
};

// Gives the whole row as JSON text, so that a single comparison covers every column. A failed
// query and a missing row both give "<sin fila>".
std::string fila(const apoyo::BaseDePrueba& b) {
  auto s = nucleo::abrir_conexion(b.ruta());
  auto f = py::consultar_una_fila(s->conexion, "SELECT * FROM configuracion_local WHERE id = 1", {});
  return f && *f ? caja::valor_a_json(py::fila_a_valor_respuesta(std::move(**f))) : "<sin fila>";
}

TEST(GuardarConfiguracion, RechazosQueNoEscribenNada) {
  apoyo::BaseDePrueba b;
  Modalidad m;
  const std::string larga =
      "La carpeta de backup tiene que ser una ruta ABSOLUTA, y vino 'copias'. Se esperaba algo como D:\\backups_pos "
      "o \\\\servidor\\backups (una letra de unidad, o \\\\ para una carpeta de red). Una ruta relativa hace que el "
      "backup caiga donde haya arrancado el programa, no donde vos elegiste. Dejalo vacío para usar la carpeta que "
      "el POS trae por defecto.";
  // Each body is paired with its exact error. Most are stopped by the checks or by the conversion
  // to parameters, before a session for writing is opened; the null moneda gets as far as the
  // UPDATE and is refused by the column's NOT NULL. The unknown keys show the sorting and the
  // removal of repeats: zona comes twice and is named once, after enlace_comunidad.
  const std::pair<std::string_view, ErrorNegocio> casos[] = {
      {"{}", ErrorNegocio::Valor("Nada para actualizar")},
      {R"({"_actor": {"id": 1}})", ErrorNegocio::Valor("Nada para actualizar")},
      {R"({"enlace_comunidad": "x", "zona": 1, "nombre_local": "A", "zona": 2})",
       ErrorNegocio::Valor("Campos no permitidos: ['enlace_comunidad', 'zona']")},
      {R"({"propina_activa": 1.0})", ErrorNegocio::Valor("propina_activa tiene que ser sí o no (recibido 1.0)")},
      {R"({"cajero_ve_cierre": 2})", ErrorNegocio::Valor("cajero_ve_cierre tiene que ser sí o no (recibido 2)")},
      {R"({"gerencia_ve_costos": null})", ErrorNegocio::Valor("gerencia_ve_costos tiene que ser sí o no (recibido None)")},
      {R"({"gerencia_puede_modificar": "1"})",
       ErrorNegocio::Valor("gerencia_puede_modificar tiene que ser sí o no (recibido '1')")},
      {R"({"taxa_servicio_porcentaje": 1.5})",
       ErrorNegocio::Valor("taxa_servicio_porcentaje debe estar entre 0 y 1 (ej. 0.10 = 10%)")},
      {R"({"taxa_servicio_porcentaje": -0.1})",
       ErrorNegocio::Valor("taxa_servicio_porcentaje debe estar entre 0 y 1 (ej. 0.10 = 10%)")},
      {R"({"taxa_servicio_porcentaje": "0.1"})",
       ErrorNegocio::Valor("La taxa de servicio tiene que ser un número (recibido '0.1')")},
      {R"({"taxa_servicio_porcentaje": true})",
       ErrorNegocio::Valor("La taxa de servicio tiene que ser un número (recibido True)")},
      {R"({"taxa_servicio_porcentaje": NaN})", ErrorNegocio::Valor("La taxa de servicio tiene que ser un número finito")},
      {R"({"minutos_mesa_vacia": 10.0})",
       ErrorNegocio::Valor("Los minutos de la mesa vacía tiene que ser un número entero (recibido 10.0)")},
      {R"({"minutos_mesa_vacia": 0})", ErrorNegocio::Valor("Los minutos de la mesa vacía tienen que ser 1 o más")},
      {R"({"minutos_llamado_sin_objeto": 99999999999999999999})",
       ErrorNegocio::Valor("Los minutos del llamado sin nada que atender está fuera de rango (recibido "
                           "99999999999999999999)")},
      {R"({"minutos_llamado_sin_objeto": -3})",
       ErrorNegocio::Valor("Los minutos del llamado sin nada que atender tienen que ser 1 o más")},
      {R"({"ruido_ventanas": 53})", ErrorNegocio::Valor("Las ventanas para medir el ruido van de 4 a 52")},
      {R"({"ruido_ventanas": 3})", ErrorNegocio::Valor("Las ventanas para medir el ruido van de 4 a 52")},
      {R"({"ruido_factor": 0})", ErrorNegocio::Valor("El factor de ruido tiene que ser mayor que 0 y hasta 10")},
      {R"({"ruido_factor": 10.5})", ErrorNegocio::Valor("El factor de ruido tiene que ser mayor que 0 y hasta 10")},
      {R"({"backup_dir": " copias "})", ErrorNegocio::Valor(larga)},
      {R"({"backup_dir": 5})", ErrorNegocio::Interno("AttributeError: 'int' object has no attribute 'strip'")},
      {R"({"origen_cliente": [1]})", ErrorNegocio::Interno("AttributeError: 'list' object has no attribute 'strip'")},
      {R"({"mesas_del_local": null})",
       ErrorNegocio::Valor("Las mesas del local van como texto, por ejemplo \"1-30\" o \"1-20,30\"")},
      {R"({"modalidad_atencion": "Mesa"})",
       ErrorNegocio::Valor("La modalidad de atención es «mostrador» o «mesa» (recibido 'Mesa')")},
      {R"({"modalidad_atencion": null})",
       ErrorNegocio::Valor("La modalidad de atención es «mostrador» o «mesa» (recibido None)")},
      {R"({"backup_disparadores": "inicio,nube,Inicio,nube"})",
       ErrorNegocio::Valor("Disparadores de backup no válidos: ['Inicio', 'nube'] (válidos: ['cierre_caja', 'inicio'])")},
      {R"({"backup_disparadores": 5})", ErrorNegocio::Interno("AttributeError: 'int' object has no attribute 'split'")},
      {R"({"backup_cifrado": 0})",
       ErrorNegocio::Valor("backup_cifrado no se puede activar todavía: el cifrado de backups (Unidad E) no está "
                           "implementado.")},
      {R"({"nombre_local": "A", "moneda": [1]})",
       ErrorNegocio::Interno("ProgrammingError: Error binding parameter: type 'list' is not supported")},
      {R"({"nombre_local": {"a": 1}})",
       ErrorNegocio::Interno("ProgrammingError: Error binding parameter: type 'dict' is not supported")},
      {R"({"nombre_local": 123456789012345678901234567890})", ErrorNegocio::FueraDeRango()},
      {R"({"moneda": null})", ErrorNegocio::Interno("NOT NULL constraint failed: configuracion_local.moneda")},
      // Only the first wrong key in the order of the steps is reported.
      {R"({"ruido_factor": 0, "propina_activa": 5})",
       ErrorNegocio::Valor("propina_activa tiene que ser sí o no (recibido 5)")},
      {R"({"modalidad_atencion": "mesa", "nombre_local": "A", "backup_disparadores": "x"})",
       ErrorNegocio::Valor("Disparadores de backup no válidos: ['x'] (válidos: ['cierre_caja', 'inicio'])")},
  };
  // Taken once for all cases: since none may write, the row must still be the same after the last
  // one.
  const std::string antes = fila(b);
  for (const auto& [json, error] : casos) {
    // The actor key is removed first, so a body holding nothing else counts as empty and gets
    // "Nada para actualizar".
    auto r = guardar_configuracion(b.ruta(), {}, quitar_actor(cuerpo(json)), m.cambio());
    // ASSERT stops the test here, because error() below is meaningful only on a failed result.
    ASSERT_FALSE(r) << json;
    EXPECT_EQ(r.error(), error) << json;
  }
  EXPECT_EQ(fila(b), antes);
  // One case asks for a valid mode together with a wrong trigger. The trigger is tested later than
  // the mode but before the write, so the callback must not have run.
  EXPECT_TRUE(m.pedidos.empty());
}

TEST(GuardarConfiguracion, LoQueSeGuarda) {
  apoyo::BaseDePrueba b;
  Modalidad m;
  // A body, the column to look at and the cell expected in it. The expected type counts too: 1
  // sent as the service rate comes back as the real 1.0, and 5 sent as a name as the text "5".
  struct Caso {
    std::string_view json;
    std::string_view columna;
    ValorSql guardado;
  } casos[] = {
      {R"({"propina_activa": true})", "propina_activa", ValorSql::entero(1)},
      {R"({"propina_activa": 0})", "propina_activa", ValorSql::entero(0)},
      {R"({"descuento_en_caja": "no"})", "descuento_en_caja", ValorSql::entero(1)},
      {R"({"aviso_bajo_costo": []})", "aviso_bajo_costo", ValorSql::entero(0)},
      {R"({"taxa_servicio_porcentaje": 1})", "taxa_servicio_porcentaje", ValorSql::real(1.0)},
      {R"({"ruido_ventanas": 52})", "ruido_ventanas", ValorSql::entero(52)},
      {R"({"ruido_factor": 10})", "ruido_factor", ValorSql::real(10.0)},
      {R"({"minutos_mesa_vacia": 1})", "minutos_mesa_vacia", ValorSql::entero(1)},
      {R"({"backup_dir": "   "})", "backup_dir", ValorSql::texto("")},
      {R"({"backup_dir": null})", "backup_dir", ValorSql::nulo()},
      {R"({"origen_cliente": 0})", "origen_cliente", ValorSql::texto("")},
      {R"({"origen_cliente": " http://192.168.0.10:8000 "})", "origen_cliente", ValorSql::texto("http://192.168.0.10:8000")},
      {R"({"backup_disparadores": " cierre_caja ,, inicio "})", "backup_disparadores", ValorSql::texto("cierre_caja,inicio")},
      {R"({"backup_disparadores": "inicio,inicio"})", "backup_disparadores", ValorSql::texto("inicio,inicio")},
      {R"({"backup_disparadores": null})", "backup_disparadores", ValorSql::texto("")},
      {R"({"mesas_del_local": " 1 - 20 , 30 "})", "mesas_del_local", ValorSql::texto("1-20,30")},
      {R"({"mesas_del_local": ""})", "mesas_del_local", ValorSql::nulo()},
      {R"({"nombre_local": 5})", "nombre_local", ValorSql::texto("5")},
      {R"({"nombre_local": "  A  "})", "nombre_local", ValorSql::texto("  A  ")},
      {R"({"_actor": 7, "moneda": "USD"})", "moneda", ValorSql::texto("USD")},
  };
  // The cases share one database and run in order, each looking just at its own column, so what
  // earlier cases stored in other columns does no harm.
  for (const auto& c : casos) {
    auto r = guardar_configuracion(b.ruta(), {}, quitar_actor(cuerpo(c.json)), m.cambio());
    ASSERT_TRUE(r) << c.json << ": " << r.error();
    EXPECT_EQ(b.celda("SELECT " + std::string(c.columna) + " FROM configuracion_local"), c.guardado) << c.json;
    // The answer is the whole record read back, and no warning.
    ASSERT_TRUE(r->si_dict());
    // Twenty entries mean the full record without aviso_backup_dir: the two backup_dir cases store
    // an empty text and NULL, and neither leads to a folder test.
    EXPECT_EQ(r->si_dict()->size(), 20u) << c.json;
  }
  // No case names the mode, so the callback must not have been called.
  EXPECT_TRUE(m.pedidos.empty());
  auto r = guardar_configuracion(b.ruta(), {}, cuerpo(R"({"taxa_servicio_porcentaje": 1})"), m.cambio());
  ASSERT_TRUE(r);
  // The place is checked as well as the value: the answer keeps the order of the record read back,
  // where the rate comes second.
  EXPECT_EQ(r->si_dict()->at(1).clave, "taxa_servicio_porcentaje");
  // The answer carries 1.0 for the integer 1 that was sent, which shows that it comes from the
  // database and not from the body.
  EXPECT_EQ(r->si_dict()->at(1).valor, ValorRespuesta::calculado(1.0));
}

TEST(GuardarConfiguracion, ModalidadDeAtencion) {
  apoyo::BaseDePrueba b;
  Modalidad m;
  Actor actor{4, "admin"};
  // The blanks around the mode are stripped before the callback gets it, as the list of calls
  // below confirms.
  ASSERT_TRUE(guardar_configuracion(b.ruta(), actor, cuerpo(R"({"modalidad_atencion": " mesa "})"), m.cambio()));
  EXPECT_EQ(b.celda("SELECT modalidad_atencion FROM configuracion_local"), ValorSql::texto("mesa"));
  const std::string antes = fila(b);
  // With the mode as the sole key no entries remain, so the settings UPDATE is skipped and the
  // callback makes the only write. The answer is still the full record.
  auto solo = guardar_configuracion(b.ruta(), actor, cuerpo(R"({"modalidad_atencion": "mostrador"})"), m.cambio());
  ASSERT_TRUE(solo);
  EXPECT_EQ(solo->si_dict()->size(), 20u);
  // One call per update, in order, each with the role of the actor that was passed in.
  EXPECT_EQ(m.pedidos, (std::vector<std::string>{"mesa por admin", "mostrador por admin"}));
  EXPECT_EQ(b.celda("SELECT modalidad_atencion FROM configuracion_local"), ValorSql::texto("mostrador"));

  // A failing mode change takes the rest of the update with it.
  m.falla = ErrorNegocio::Interno("no se pudo");
  // The name is written first and the mode second, so by the time the callback fails both changes
  // are pending in the transaction.
  auto r = guardar_configuracion(b.ruta(), actor, cuerpo(R"({"nombre_local": "Otro", "modalidad_atencion": "mesa"})"),
                                 m.cambio());
  ASSERT_FALSE(r);
  // The callback's error arrives unchanged as the answer of the whole update.
  EXPECT_EQ(r.error(), ErrorNegocio::Interno("no se pudo"));
  // The name is still NULL, as in the new database, so the UPDATE that had already run was rolled
  // back.
  EXPECT_EQ(b.celda("SELECT nombre_local FROM configuracion_local"), ValorSql::nulo());
  // The mode is still the one from the second update: the callback's own write was undone too.
  EXPECT_EQ(b.celda("SELECT modalidad_atencion FROM configuracion_local"), ValorSql::texto("mostrador"));
}

TEST(GuardarConfiguracion, LaCarpetaDeBackupSeGuardaAunqueNoSePuedaEscribir) {
  apoyo::BaseDePrueba b;
  Modalidad m;
  ArchivosConFallas a;
  // Both creating the folder and asking for its state are set to fail, so the folder test ends in
  // a warning whatever drives this machine has.
  a.fallar(Operacion::CrearCarpeta, "", ErrorSo::de_codigo(3));
  a.fallar(Operacion::Estado, "", ErrorSo::de_errno(ENOENT));
  // Declared after the faults it uses and therefore destroyed before them.
  UsarArchivos usar(a);
  // With Windows rules a drive letter is absolute; on this machine's rules
  // only "/..." is.
  auto r = guardar_configuracion(b.ruta(), {}, cuerpo(R"({"backup_dir": "E:\\copias"})"), m.cambio(), /*posix=*/false);
  ASSERT_TRUE(r) << r.error();
  // The path is stored although the folder cannot be used: the folder test comes after the write
  // and only adds a warning.
  EXPECT_EQ(b.celda("SELECT backup_dir FROM configuracion_local"), ValorSql::texto("E:\\copias"));
  // The 20 settings plus the warning, which is added after them and so is the last entry.
  ASSERT_EQ(r->si_dict()->size(), 21u);
  EXPECT_EQ(r->si_dict()->back().clave, "aviso_backup_dir");
  EXPECT_EQ(r->si_dict()->back().valor, ValorRespuesta::texto("¿Está enchufado el pendrive?"));

  // The same text under the other path rules: without a leading slash it is relative there, and
  // the update is refused before any write.
  auto posix = guardar_configuracion(b.ruta(), {}, cuerpo(R"({"backup_dir": "E:\\copias"})"), m.cambio(), /*posix=*/true);
  ASSERT_FALSE(posix);
  EXPECT_EQ(posix.error().clase, ErrorNegocio::Clase::Valor);
  auto unix = guardar_configuracion(b.ruta(), {}, cuerpo(R"({"backup_dir": "/media/pendrive"})"), m.cambio(), true);
  ASSERT_TRUE(unix);
  // An absolute path under these rules passes the check and then meets the same planned failures,
  // so the warning comes again.
  EXPECT_EQ(unix->si_dict()->back().clave, "aviso_backup_dir");
}

TEST(GuardarConfiguracion, SinFilaNoSeGuardaNadaYSeContestaElRespaldo) {
  apoyo::BaseDePrueba b;
  Modalidad m;
  ASSERT_EQ(b.ejecutar("DELETE FROM configuracion_local"), "");
  // The UPDATE matches no row, which SQL does not treat as an error, so the update succeeds with
  // nothing stored.
  auto r = guardar_configuracion(b.ruta(), {}, cuerpo(R"({"nombre_local": "A"})"), m.cambio());
  ASSERT_TRUE(r);
  // Reading back also works without the row: the answer is still a record, and its first entry is
  // null.
  EXPECT_EQ(r->si_dict()->at(0).valor, ValorRespuesta::nulo());
}

TEST(GuardarConfiguracion, QuitarActor) {
  // The key is removed from the middle of the body, and the entries on both sides of it must
  // survive.
  EXPECT_EQ(quitar_actor(cuerpo(R"({"a": 1, "_actor": 2, "b": 3})")), cuerpo(R"({"a": 1, "b": 3})"));
}

}  // namespace
}  // namespace caja::configuracion
