/*
 * Turns the body of a settings update into one UPDATE of row 1 and answers with the record read
 * back. guardar_configuracion refuses unknown keys, lets Revision test and rewrite the entries in
 * place, builds the assignments from what is left and passes them to escribir_configuracion. The
 * service mode travels apart: it is taken out of the entries and applied by a callback within the
 * same session. The folder warning is worked out after the write and does not undo it.
 */
#include "caja/configuracion/guardar.h"

#include <algorithm>
#include <set>

#include "caja/configuracion/ajustes.h"
#include "caja/configuracion/copias.h"
#include "caja/configuracion/sesion.h"
#include "caja/mesas/listas.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "nucleo/a_negocio.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"
#include "transversal/pos_paths/rutas.h"

namespace caja::configuracion {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::DictPy;
using puro::ValorPy;

namespace {

using Paso = puro::Resultado<puro::Nada, ErrorNegocio>;

std::string repr(const ValorPy& v) { return py::repr_o_marcador(v); }

// Python's repr of a list of texts, sorted by code point, without repeats.
std::string lista_ordenada(std::vector<std::string> textos) {
  // std::string compares bytes as unsigned, and for UTF-8 that order is the order of code points.
  // Sorting also puts equal texts side by side, which std::unique needs: "nube", "Inicio", "nube"
  // becomes ['Inicio', 'nube'].
  std::sort(textos.begin(), textos.end());
  textos.erase(std::unique(textos.begin(), textos.end()), textos.end());
  puro::ListaPy l;
  for (auto& t : textos) l.push_back(ValorPy::Str(std::move(t)));
  return repr(ValorPy::List(std::move(l)));
}

using nucleo::valor;

// The two halves of the message; the repr of the refused text goes between them.
const std::string kCarpetaRelativa1 = "La carpeta de backup tiene que ser una ruta ABSOLUTA, y vino ";
const std::string kCarpetaRelativa2 =
    ". Se esperaba algo como D:\\backups_pos o \\\\servidor\\backups (una letra de unidad, o \\\\ para una carpeta "
    "de red). Una ruta relativa hace que el backup caiga donde haya arrancado el programa, no donde vos elegiste. "
    "Dejalo vacío para usar la carpeta que el POS trae por defecto.";

// The steps of the update, in their order, on the body's entries.
class Revision {
 public:
  // Keeps a reference, not a copy: the replacements and the erasure made by the steps are what the
  // caller later writes, and the dict must outlive this object.
  Revision(DictPy& entradas, bool posix) : e_(entradas), posix_(posix) {}

  // Checks without rewriting, so an accepted value goes on to the database in the type it came in.
  // An absent key passes, as in the other steps.
  Paso taxa() {
    const ValorPy* v = buscar_campo(e_, "taxa_servicio_porcentaje");
    if (!v) return {};
    auto x = nucleo::entrada::a_numero_finito(*v, "La taxa de servicio");
    if (!x) return puro::falla(valor(x.error()));
    // Both ends are allowed, so 0 and 1 pass and 1.5 is refused. NaN does not get this far,
    // because a_numero_finito has already turned it down.
    if (*x < 0 || *x > 1) return puro::falla(valor("taxa_servicio_porcentaje debe estar entre 0 y 1 (ej. 0.10 = 10%)"));
    return {};
  }

  Paso si_o_no(std::string_view clave) {
    const ValorPy* v = buscar_campo(e_, clave);
    if (!v) return {};
    // Strict on type: true, false, 0 and 1 pass, while 1.0, "1" and null are refused. Compare
    // verdadero_o_falso, which takes any value by its truth.
    const bool pasa = v->es(ValorPy::Tipo::Bool) || (v->como_int() && (*v->como_int() == 0 || *v->como_int() == 1));
    if (!pasa) return puro::falla(valor(std::string(clave) + " tiene que ser sí o no (recibido " + repr(*v) + ")"));
    reemplazar_campo(e_, clave, ValorPy::Int(py::valor_py_verdadero(*v) ? 1 : 0));
    return {};
  }

  Paso backup_dir() {
    const ValorPy* v = buscar_campo(e_, "backup_dir");
    if (!v) return {};
    const std::string texto = PROBAR(texto_o_vacio(*v));
    // An empty text skips the path test, since it stands for the default folder. The rules come
    // from posix_, not from the machine: "E:\copias" is absolute only under the Windows ones.
    if (!texto.empty() && !transversal::pos_paths::es_absoluta(posix_, texto))
      return puro::falla(valor(kCarpetaRelativa1 + puro::pyrepr::repr_texto(texto) + kCarpetaRelativa2));
    // None is left alone and is stored as NULL, whereas a text of blanks is stored as an empty
    // text.
    if (!v->es(ValorPy::Tipo::None)) reemplazar_campo(e_, "backup_dir", ValorPy::Str(texto));
    return {};
  }

  Paso origen_cliente() {
    const ValorPy* v = buscar_campo(e_, "origen_cliente");
    if (!v || v->es(ValorPy::Tipo::None)) return {};
    std::string texto = PROBAR(texto_o_vacio(*v));
    // Replaces the entry with the normalised text: 0 ends up as an empty text, and blanks around
    // an address are dropped.
    reemplazar_campo(e_, "origen_cliente", ValorPy::Str(std::move(texto)));
    return {};
  }

  // The label opens both messages, the one for a wrong type and the one for a value below 1. There
  // is no upper limit here beyond what a_entero can hold.
  Paso minutos(std::string_view clave, std::string_view etiqueta) {
    const ValorPy* v = buscar_campo(e_, clave);
    if (!v) return {};
    auto n = nucleo::a_entero(*v, etiqueta);
    if (!n) return puro::falla(valor(n.error()));
    if (*n < 1) return puro::falla(valor(std::string(etiqueta) + " tienen que ser 1 o más"));
    return {};
  }

  Paso ruido_ventanas() {
    const ValorPy* v = buscar_campo(e_, "ruido_ventanas");
    if (!v) return {};
    auto n = nucleo::a_entero(*v, "Las ventanas para medir el ruido");
    if (!n) return puro::falla(valor(n.error()));
    // Both limits are allowed: 4 and 52 pass, 3 and 53 do not.
    if (*n < 4 || *n > 52) return puro::falla(valor("Las ventanas para medir el ruido van de 4 a 52"));
    reemplazar_campo(e_, "ruido_ventanas", ValorPy::Int(*n));
    return {};
  }

  Paso ruido_factor() {
    const ValorPy* v = buscar_campo(e_, "ruido_factor");
    if (!v) return {};
    auto x = nucleo::entrada::a_numero_finito(*v, "El factor de ruido");
    if (!x) return puro::falla(valor(x.error()));
    // Zero is out and 10 is in. An accepted 10 is stored as the float 10.0.
    if (!(*x > 0) || *x > 10) return puro::falla(valor("El factor de ruido tiene que ser mayor que 0 y hasta 10"));
    reemplazar_campo(e_, "ruido_factor", ValorPy::Float(*x));
    return {};
  }

  Paso mesas() {
    const ValorPy* v = buscar_campo(e_, "mesas_del_local");
    if (!v) return {};
    std::optional<std::string> normal = PROBAR(mesas::validar_mesas_del_local(*v));
    // An empty result becomes None, so clearing the tables with "" stores NULL rather than an
    // empty text.
    reemplazar_campo(e_, "mesas_del_local", normal ? ValorPy::Str(std::move(*normal)) : ValorPy::None());
    return {};
  }

  // Takes the mode out of the body.
  puro::Resultado<std::optional<std::string>, ErrorNegocio> modalidad() {
    // Searches by hand because the entry has to be erased, which takes an iterator.
    auto it = std::find_if(e_.begin(), e_.end(), [](const puro::EntradaPy& x) { return x.clave == "modalidad_atencion"; });
    if (it == e_.end()) return std::optional<std::string>();
    // The value is moved out before the erasure, which destroys the entry; the messages below
    // still need it.
    const ValorPy v = std::move(it->valor);
    // From here on the mode is no longer an entry, so it gets no assignment in the UPDATE and
    // reaches the database through the callback alone. A body with nothing else leaves the entries
    // empty.
    e_.erase(it);
    if (const std::string* s = v.como_str()) {
      const std::string limpio(puro::pytexto::strip(*s));
      // The comparison is exact after stripping: " mesa " passes and "Mesa" is refused.
      if (limpio == "mesa" || limpio == "mostrador") return std::optional(limpio);
      return puro::falla(valor("La modalidad de atención es «mostrador» o «mesa» (recibido " +
                               puro::pyrepr::repr_texto(limpio) + ")"));
    }
    return puro::falla(valor("La modalidad de atención es «mostrador» o «mesa» (recibido " + repr(v) + ")"));
  }

  Paso disparadores() {
    const ValorPy* v = buscar_campo(e_, "backup_disparadores");
    if (!v) return {};
    // Stays empty for every false value, so null is stored as an empty text. A true value that is
    // not text fails below with the words of Python's AttributeError.
    std::string_view texto;
    if (py::valor_py_verdadero(*v)) {
      const std::string* s = v->como_str();
      if (!s)
        return puro::falla(ErrorNegocio::Interno(std::string("AttributeError: '") + puro::nombre_tipo(*v) +
                                                 "' object has no attribute 'split'"));
      // A view into the entry's own string: it is valid until reemplazar_campo below, and the
      // pieces are copied into strings before that.
      texto = *s;
    }
    std::vector<std::string> piezas, malas;
    // Cuts at each comma, strips and drops empty pieces: " cierre_caja ,, inicio " gives
    // "cierre_caja" and "inicio", later joined as "cierre_caja,inicio". Wrong pieces are gathered
    // through to the end, so that one message names them all.
    for (;;) {
      const size_t coma = texto.find(',');
      const std::string_view pieza = puro::pytexto::strip(texto.substr(0, coma));
      if (!pieza.empty()) {
        piezas.emplace_back(pieza);
        if (pieza != "inicio" && pieza != "cierre_caja") malas.emplace_back(pieza);
      }
      // Must come before remove_prefix: npos + 1 wraps to 0, which would remove nothing and repeat
      // the last piece forever.
      if (coma == std::string_view::npos) break;
      texto.remove_prefix(coma + 1);
    }
    if (!malas.empty())
      return puro::falla(valor("Disparadores de backup no válidos: " + lista_ordenada(std::move(malas)) +
                               " (válidos: ['cierre_caja', 'inicio'])"));
    std::string unidas;
    // Order and repeats are kept, so "inicio,inicio" is stored as it came.
    for (const auto& p : piezas) unidas += (unidas.empty() ? "" : ",") + p;
    reemplazar_campo(e_, "backup_disparadores", ValorPy::Str(std::move(unidas)));
    return {};
  }

  Paso cifrado() {
    // The mere presence of the key is refused, even with the value 0.
    if (!buscar_campo(e_, "backup_cifrado")) return {};
    return puro::falla(valor(
        "backup_cifrado no se puede activar todavía: el cifrado de backups (Unidad E) no está implementado."));
  }

  // Cannot fail, hence no Paso. Truth follows Python: the text "no" is stored as 1 and an empty
  // list as 0.
  void verdadero_o_falso(std::string_view clave) {
    if (const ValorPy* v = buscar_campo(e_, clave))
      reemplazar_campo(e_, clave, ValorPy::Int(py::valor_py_verdadero(*v) ? 1 : 0));
  }

 private:
  DictPy& e_;
  bool posix_;
};

}  // namespace

puro::Resultado<ValorRespuesta, ErrorNegocio> guardar_configuracion(const std::filesystem::path& ruta_bd,
                                                                    const Actor& actor, DictPy entradas,
                                                                    const CambioDeModalidad& cambiar_modalidad,
                                                                    bool posix) {
  if (entradas.empty()) return puro::falla(valor("Nada para actualizar"));
  std::vector<std::string> desconocidas;
  // The keys of the default record are the list of allowed names. This test has to stay ahead of
  // the assignments, which put the keys into the SQL text.
  const auto& conocidas = configuracion_por_defecto().entradas;
  for (const auto& e : entradas)
    if (std::none_of(conocidas.begin(), conocidas.end(), [&](const auto& par) { return par.first == e.clave; }))
      desconocidas.push_back(e.clave);
  if (!desconocidas.empty()) return puro::falla(valor("Campos no permitidos: " + lista_ordenada(std::move(desconocidas))));

  Revision r(entradas, posix);
  // The order of these calls decides which error is reported when several entries are wrong, so
  // moving one changes the answer.
  PROBAR(r.taxa());
  for (std::string_view clave : {"propina_activa", "cajero_ve_cierre", "gerencia_ve_costos", "gerencia_puede_modificar"})
    PROBAR(r.si_o_no(clave));
  PROBAR(r.backup_dir());
  PROBAR(r.origen_cliente());
  PROBAR(r.minutos("minutos_mesa_vacia", "Los minutos de la mesa vacía"));
  PROBAR(r.minutos("minutos_llamado_sin_objeto", "Los minutos del llamado sin nada que atender"));
  PROBAR(r.ruido_ventanas());
  PROBAR(r.ruido_factor());
  PROBAR(r.mesas());
  // Has to run before the assignments are built, since it removes the mode from the entries.
  const std::optional<std::string> modalidad = PROBAR(r.modalidad());
  PROBAR(r.disparadores());
  PROBAR(r.cifrado());
  for (std::string_view clave : {"descuento_en_caja", "descuento_motivo_obligatorio", "aviso_bajo_costo"})
    r.verdadero_o_falso(clave);

  std::vector<ValorSql> parametros;
  std::string asignaciones;
  // Names and parameters are added in the same round, so each "?" matches its value by position:
  // nombre_local "A" and propina_activa true give "nombre_local = ?, propina_activa = ?" with "A"
  // and 1.
  for (const auto& e : entradas) {
    parametros.push_back(PROBAR(py::valor_py_a_parametro(e.valor)));
    // Every key here is a known column name: no text of the request reaches
    // the statement.
    asignaciones += (asignaciones.empty() ? "" : ", ") + e.clave + " = ?";
  }
  PROBAR(escribir_configuracion(ruta_bd, entradas, asignaciones, parametros, modalidad, actor, cambiar_modalidad));

  // Read after the write has ended, so the answer shows what the database holds, with its column
  // conversions and the new mode, not what was sent.
  ConfiguracionLocal leida = PROBAR(cargar_configuracion(ruta_bd));
  ValorRespuesta::Dict respuesta;
  for (auto& [clave, celda] : leida.entradas) respuesta.push_back({clave, py::celda_a_valor_respuesta(std::move(celda))});
  // The folder is tested only when this body set a non-empty one; a failure adds a key to the
  // answer and the stored path stays.
  if (const ValorPy* dir = buscar_campo(entradas, "backup_dir"); dir && dir->como_str() && !dir->como_str()->empty()) {
    if (auto aviso = probar_carpeta_de_backup(*dir->como_str(), posix))
      respuesta.push_back({"aviso_backup_dir", ValorRespuesta::texto(std::move(*aviso))});
  }
  return ValorRespuesta::dict(std::move(respuesta));
}

puro::Resultado<puro::Nada, ErrorNegocio> escribir_configuracion(const std::filesystem::path& ruta_bd,
                                                                 const DictPy& entradas, const std::string& asignaciones,
                                                                 const std::vector<ValorSql>& parametros,
                                                                 const std::optional<std::string>& modalidad,
                                                                 const Actor& actor,
                                                                 const CambioDeModalidad& cambiar_modalidad) {
  return en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> puro::Resultado<puro::Nada, ErrorNegocio> {
    // A body with just the mode leaves no entries, and an UPDATE with an empty SET list would be a
    // syntax error.
    if (!entradas.empty()) {
      nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
      PROBAR(py::ejecutar_escritura(*c, "UPDATE configuracion_local SET " + asignaciones + " WHERE id = 1", parametros));
    }
    if (modalidad) {
      // Calling an empty std::function would throw. Returning a failure instead also undoes the
      // UPDATE made just above.
      if (!cambiar_modalidad) return puro::falla(ErrorNegocio::Interno("falta el cambio de modalidad de atención"));
      // Gets this same session, so the mode and the other settings are kept or undone together.
      PROBAR(cambiar_modalidad(s, *modalidad, actor));
    }
    return puro::Nada{};
  });
}

}  // namespace caja::configuracion
