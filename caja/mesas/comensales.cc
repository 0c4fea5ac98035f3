/*
 * Cleans and checks raw request values for diners before they reach the queries in caja::db, and
 * shapes the replies. A value that fails a check returns its error before the database call is
 * made. Names go through the same word joining whether staff add the diner or the guest checks in.
 * A token's state is not stored here but worked out from the row each time it is looked up.
 */
#include "caja/mesas/comensales.h"

#include "caja/mesas/titulos.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "puro/mayusculas.h"
#include "puro/pytexto.h"

namespace caja::mesas {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

namespace {

constexpr std::string_view kRucMalo =
    "Poné tu RUC con guión y dígito verificador (ej. 80012345-6). Si querés la factura con tu cédula, pediselo al "
    "cajero cuando pagues.";

// Python's (x or '') before .split(): a truthy value must be a text.
Res<std::string> texto_para_split(const puro::ValorPy& v) {
  // None and the empty text both end up as the empty text, while a truthy non-text such as Int(5)
  // takes the error below.
  if (!py::valor_py_verdadero(v)) return std::string();
  if (const std::string* t = v.como_str()) return *t;
  return puro::falla(ErrorNegocio::Interno(std::string("AttributeError: '") + puro::nombre_tipo(v) +
                                           "' object has no attribute 'split'"));
}

// How many decimal digits the text holds, when it holds nothing else.
std::optional<size_t> solo_digitos(std::string_view t) {
  // Counts code points, not bytes: "٣٤٥" takes six bytes and gives 3. An empty text gives 0 rather
  // than nullopt, so the caller's lower bounds have to reject it.
  size_t n = 0;
  for (size_t i = 0; i < t.size();) {
    const auto c = puro::pytexto::decodificar(t, i);
    if (!puro::pytexto::valor_de_digito(c.punto)) return std::nullopt;
    i += c.largo;
    ++n;
  }
  return n;
}

bool ruc_valido(std::string_view ruc) {
  // Splits at the first hyphen. In "800-1-2" the tail is "1-2", which is not all digits, so it
  // fails; "12-3" fails because 2 digits are under the minimum of 3.
  const size_t guion = ruc.find('-');
  if (guion == std::string_view::npos) return false;
  const auto antes = solo_digitos(ruc.substr(0, guion));
  const auto despues = solo_digitos(ruc.substr(guion + 1));
  return antes && *antes >= 3 && *antes <= 10 && despues && *despues == 1;
}

}  // namespace

Res<int64_t> agregar_comensal(const std::filesystem::path& ruta_bd, int64_t id_sesion, const puro::ValorPy* nombre) {
  // Stays empty for a null pointer, None or a blank name, and the diner then gets a generated
  // label.
  std::optional<std::string> limpio;
  if (nombre && !nombre->es(puro::ValorPy::Tipo::None)) {
    const std::string* t = nombre->como_str();
    if (!t) return puro::falla(ErrorNegocio::Valor("El nombre del comensal tiene que ser texto"));
    std::string unido = py::unir_palabras(*t);
    if (!unido.empty()) limpio = std::move(unido);
  }
  return db::insertar_comensal(ruta_bd, id_sesion, limpio);
}

Res<IngresoPorQr> leer_ingreso_por_qr(const std::string& mesa, const std::string& nombre, const puro::ValorPy& tipo) {
  const std::string* tipo_texto = tipo.como_str();
  if (!tipo_texto) return puro::falla(ErrorNegocio::Valor("tipo debe ser 'mesa' o 'llevar'"));
  // The braces evaluate from left to right, so a bad kind is reported ahead of a blank name.
  IngresoPorQr ingreso{PROBAR(mesa_segun_tipo(mesa, *tipo_texto)), py::unir_palabras(nombre)};
  if (ingreso.nombre.empty()) return puro::falla(ErrorNegocio::Valor("Falta el nombre del comensal"));
  return ingreso;
}

Res<ValorRespuesta> registrar_comensal_por_qr(const std::filesystem::path& ruta_bd, const IngresoPorQr& ingreso,
                                              const db::GeneradorToken& generar_token) {
  if (ingreso.mesa)
    return db::ingresar_comensal_por_qr(ruta_bd, ingreso.mesa, *ingreso.mesa, "mesa", ingreso.nombre, generar_token);
  return db::ingresar_comensal_por_qr(ruta_bd, std::nullopt, "LLEVAR", "llevar", ingreso.nombre, generar_token);
}

Res<ValorRespuesta> registrar_comensal_por_qr(const std::filesystem::path& ruta_bd, const std::string& mesa,
                                              const std::string& nombre, const puro::ValorPy& tipo,
                                              const db::GeneradorToken& generar_token) {
  return registrar_comensal_por_qr(ruta_bd, PROBAR(leer_ingreso_por_qr(mesa, nombre, tipo)), generar_token);
}

std::string estado_token(const FilaPy& fila) {
  // Checked ahead of the age, so a closed session kills even a token issued a moment ago.
  if (fila.celda("estado") != ValorSql::texto("abierta")) return "muerto";
  const ValorSql& horas = fila.celda("horas");
  // An age that could not be computed counts as young.
  if (horas.tipo() == ValorSql::Tipo::Null) return "vivo";
  // The limit is exclusive: 47 hours is "vivo" and 48 is "muerto". The cell may hold an integer or
  // a real, and the next line applies the same limit to reals.
  if (const int64_t* n = horas.si_entero()) return *n < 48 ? "vivo" : "muerto";
  if (const double* x = horas.si_real()) return *x < 48.0 ? "vivo" : "muerto";
  return "muerto";
}

Res<std::optional<FilaPy>> sesion_del_token(const std::filesystem::path& ruta_bd,
                                            const std::optional<std::string>& token) {
  if (!token || token->empty()) return std::optional<FilaPy>();
  const auto fila = PROBAR(db::comensal_por_token(ruta_bd, *token));
  if (!fila) return std::optional<FilaPy>();
  FilaPy registro;
  // This order becomes the column order of the result. The raw estado and horas stay behind; only
  // the state derived from them is added.
  for (const char* c : {"id_sesion", "id_comensal", "etiqueta", "mesa", "tipo", "numero_cuenta"})
    py::fila_poner(registro, c, fila->celda(c));
  py::fila_poner(registro, "estado_token", ValorSql::texto(estado_token(*fila)));
  return std::optional<FilaPy>(std::move(registro));
}

Res<ValorRespuesta> guardar_receptor(const std::filesystem::path& ruta_bd, int64_t id_sesion, int64_t id_comensal,
                                     const puro::ValorPy& documento, const puro::ValorPy& razon_social) {
  // Both values are converted before the RUC is checked, so a wrong type in either one wins over a
  // malformed RUC.
  const std::string doc = PROBAR(texto_para_split(documento));
  const std::string razon = PROBAR(texto_para_split(razon_social));
  const std::string ruc = puro::mayusculas::a_mayusculas(py::quitar_espacios(doc));
  const std::string nombre = py::unir_palabras(razon);
  // An empty RUC skips the format check, because it is the way to clear the request.
  if (!ruc.empty() && !ruc_valido(ruc)) return puro::falla(ErrorNegocio::Valor(std::string(kRucMalo)));
  PROBAR(db::guardar_receptor_comensal(ruta_bd, id_sesion, id_comensal, ruc, nombre));
  // The receiver in the reply depends on the RUC alone: with an empty one it is null, although the
  // name was still handed to storage.
  return ValorRespuesta::dict(
      {{"id_comensal", ValorRespuesta::entero(id_comensal)},
       {"id_sesion", ValorRespuesta::entero(id_sesion)},
       {"receptor", ruc.empty() ? ValorRespuesta::nulo()
                                : ValorRespuesta::dict({{"documento", ValorRespuesta::texto(ruc)},
                                                        {"razon_social", ValorRespuesta::texto(nombre)}})}});
}

}  // namespace caja::mesas
