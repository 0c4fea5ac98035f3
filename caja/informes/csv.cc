/*
 * Writes lists of dict rows as semicolon-separated CSV text in memory and builds the names of the
 * files that carry it. escribir_csv does the writing; metrica_a_csv and exportar_costo_real_csv
 * only locate the right list in a result and pass it on with the names of the columns whose text
 * was typed by people. File names take their dates either from the requested period and the clock,
 * or from the dates the cost response reports.
 */
#include "caja/informes/csv.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "caja/contabilidad/costos.h"
#include "caja/errores.h"
#include "caja/informes/valores.h"
#include "caja/reloj.h"
#include "nucleo/json_respuesta.h"
#include "puro/tiempo_periodos.h"
#include "puro/tiempo_texto.h"

namespace caja::informes {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using puro::tiempo::Fecha;

// The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding and show
// accented letters correctly.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Appends the field of one cell.
Res<puro::Nada> agregar_celda(std::string& destino, const ValorRespuesta& v, bool de_personas) {
  // Null adds nothing, which leaves an empty field between separators. On failure destino may
  // already hold part of the file, so the caller has to drop it, as escribir_csv does by returning
  // the error.
  switch (v.tipo()) {
    case ValorRespuesta::Tipo::Null:
      break;
    case ValorRespuesta::Tipo::Bool:
      destino += *v.si_bool() ? "True" : "False";
      break;
    case ValorRespuesta::Tipo::Int:
      destino += v.si_entero()->str();
      break;
    case ValorRespuesta::Tipo::Centesimos:
    case ValorRespuesta::Tipo::Racional:
    case ValorRespuesta::Tipo::Calculado:
      // Shares the JSON writer, so a number reads the same in the file as in JSON output. A value
      // that is not finite has no JSON form and ends the export.
      if (!nucleo::escribir_json(destino, v)) return puro::falla(ErrorNegocio::Interno("un número no finito en el CSV"));
      break;
    case ValorRespuesta::Tipo::Str: {
      const std::string& t = *v.si_texto();
      // The apostrophe goes in before quoting, so it lands inside the quotes and the spreadsheet
      // takes the cell as text. Numbers never pass through here, so a negative amount stays a
      // number.
      destino += de_personas && parece_formula(t) ? campo_csv("'" + t) : campo_csv(t);
      break;
    }
    case ValorRespuesta::Tipo::List:
    case ValorRespuesta::Tipo::Dict:
      return puro::falla(ErrorNegocio::Interno("una celda que no es plana: ninguna fila de un informe la tiene"));
  }
  return puro::Nada{};
}

// Ties an export key to the list it reads from the cost response and to that list's columns of
// typed text.
struct ListaDeCostoReal {
  std::string_view clave, lista;
  std::span<const std::string_view> columnas_de_personas;
};
// These arrays need static storage because the spans in the table below only point to them.
constexpr std::string_view kPlato[] = {"plato"};
constexpr std::string_view kIngrediente[] = {"ingrediente"};
constexpr ListaDeCostoReal kListasDeCostoReal[] = {{kClaveCostoRealPlatos, "platos", kPlato},
                                                  {kClaveCostoRealIngredientes, "ingredientes", kIngrediente}};

}  // namespace

// Day first and joined with dashes, which a file name accepts where slashes would not do: 10 March
// 2025 gives "10-03-2025".
std::string dia_para_archivo(Fecha f) {
  char t[32];
  std::snprintf(t, sizeof t, "%02d-%02d-%04d", f.dia, f.mes, f.anio);
  return t;
}

bool parece_formula(std::string_view t) {
  // The emptiness test must come first, as t[0] needs a character. Only the first one matters:
  // "-5" matches, "5-3" does not.
  return !t.empty() && (t[0] == '=' || t[0] == '+' || t[0] == '-' || t[0] == '@' || t[0] == '\t' || t[0] == '\r');
}

std::string campo_csv(std::string_view texto) {
  // The separator is the semicolon, so a comma needs no quotes. Inner quotes are doubled: a"b
  // becomes "a""b".
  if (texto.find_first_of("\n\r\";") == std::string_view::npos) return std::string(texto);
  std::string r = "\"";
  for (char c : texto) {
    if (c == '"') r += '"';
    r += c;
  }
  r += '"';
  return r;
}

Res<std::string> escribir_csv(const ValorRespuesta::Lista& filas,
                              std::span<const std::string_view> columnas_de_personas) {
  // Columns are the union of all rows' keys in order of first appearance: rows with a, b and then
  // a, c give a, b, c. The views point into filas, which outlives them.
  std::vector<std::string_view> columnas;
  std::unordered_set<std::string_view> vistas;
  for (const ValorRespuesta& f : filas)
    if (const auto* d = f.si_dict())
      for (const auto& e : *d)
        if (vistas.insert(e.clave).second) columnas.push_back(e.clave);
  // Worked out once per column, so the names are not searched again for every cell.
  std::vector<bool> de_personas;
  de_personas.reserve(columnas.size());
  for (std::string_view c : columnas)
    de_personas.push_back(std::find(columnas_de_personas.begin(), columnas_de_personas.end(), c) !=
                          columnas_de_personas.end());

  std::string r(kBom);
  for (size_t i = 0; i < columnas.size(); ++i) {
    if (i) r += ';';
    r += campo_csv(columnas[i]);
  }
  // Written even without columns, so an empty list gives the mark and one line end.
  r += "\r\n";
  for (const ValorRespuesta& f : filas) {
    const auto* d = f.si_dict();
    for (size_t i = 0; i < columnas.size(); ++i) {
      // Separators are written whatever the row holds, which keeps the same number of fields on
      // every line.
      if (i) r += ';';
      if (d) PROBAR(agregar_celda(r, valor_de_clave(*d, columnas[i]), de_personas[i]));
    }
    r += "\r\n";
  }
  return r;
}

Res<std::string> metrica_a_csv(const ResultadoMetrica& resultado,
                               std::span<const std::string_view> columnas_de_personas) {
  if (const auto* d = resultado.si_dict())
    if (const auto* filas = valor_de_clave(*d, "filas").si_lista()) return escribir_csv(*filas, columnas_de_personas);
  // A result that is not a dict, or has no list under "filas", produces an empty file and not an
  // error.
  return escribir_csv({}, columnas_de_personas);
}

Res<std::string> fecha_para_archivo(std::string_view clave, int64_t dias, std::optional<Fecha> desde,
                                    std::optional<Fecha> hasta) {
  std::pair<Fecha, Fecha> dias_del_archivo;
  // The dates count only as a pair. If either is missing, both ends come from the last dias days
  // by the caja clock.
  if (desde && hasta) {
    dias_del_archivo = {*desde, *hasta};
  } else {
    auto ultimos = puro::tiempo::inicio_ultimos_dias(dias, std::nullopt, reloj::reloj_caja());
    if (!ultimos) return puro::falla(convertir_error_cantidad(std::move(ultimos).error()));
    dias_del_archivo = *ultimos;
  }
  return "metrica-" + std::string(clave) + "_" + dia_para_archivo(dias_del_archivo.first) + "_" +
         dia_para_archivo(dias_del_archivo.second) + ".csv";
}

Res<std::string> fecha_del_resultado(const ValorRespuesta& resultado, std::string_view clave) {
  const auto* d = resultado.si_dict();
  const std::string* texto = d ? valor_de_clave(*d, clave).si_texto() : nullptr;
  // A missing date, or one that is not text, leaves its place in the file name empty, while text
  // that cannot be read as a date is an error.
  if (!texto) return std::string();
  auto dia = puro::tiempo::texto_fecha_py(*texto, "%d-%m-%Y");
  if (!dia) return puro::falla(convertir_error_cantidad(std::move(dia).error()));
  return std::move(dia).valor();
}

Res<ArchivoCsv> exportar_costo_real_csv(const std::filesystem::path& ruta_bd, std::string_view clave,
                                        std::optional<Fecha> desde, std::optional<Fecha> hasta) {
  const ListaDeCostoReal* lista = nullptr;
  for (const ListaDeCostoReal& l : kListasDeCostoReal)
    if (l.clave == clave) lista = &l;
  // An unknown key is refused before the database is read, with the wording of Python's KeyError.
  if (!lista) return puro::falla(ErrorNegocio::Interno("KeyError: '" + std::string(clave) + "'"));
  // Kept alive to the end of the function, since d and filas point into it.
  const ValorRespuesta respuesta = PROBAR(contabilidad::costos::costo_real_del_periodo(ruta_bd, desde, hasta));
  const auto* d = respuesta.si_dict();
  if (!d) return puro::falla(ErrorNegocio::Interno("costo_real no es un dict"));
  const auto* filas = valor_de_clave(*d, lista->lista).si_lista();
  // A response without the list is exported as one with no rows.
  std::string contenido = PROBAR(escribir_csv(filas ? *filas : ValorRespuesta::Lista{}, lista->columnas_de_personas));
  // The dates come from the response because desde and hasta may be absent, and it reports the
  // period that was actually costed.
  std::string nombre = std::string(clave) + "_" + PROBAR(fecha_del_resultado(respuesta, "desde")) + "_" +
                       PROBAR(fecha_del_resultado(respuesta, "hasta")) + ".csv";
  return ArchivoCsv{std::move(contenido), std::move(nombre)};
}

}  // namespace caja::informes
