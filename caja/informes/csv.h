// Report rows as the CSV files the administration downloads: UTF-8 with a
// byte-order mark, ";" between fields, CR LF after every line (the header
// included), the columns in order of first appearance. Also the files'
// names, and the two real-cost lists as files of their own.
//
// A spreadsheet runs a cell that begins with "=", "+", "-", "@", a tab or a
// CR as a formula. The program's own texts never do that by accident, but a
// name typed by people (a table, a user, a dish, a supplier) may: the writer
// is told which columns copy such names and writes their texts with a
// leading "'". Nothing else is changed: numbers, Null, Bool, column names,
// dates and the program's texts keep their bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "caja/informes/metricas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"

namespace caja::informes {

// A text a spreadsheet would run as a formula: it begins with "=", "+",
// "-", "@", a tab or a CR.
bool parece_formula(std::string_view texto);

// The text between double quotes, each inner quote doubled, when it holds a
// line feed, a CR, a double quote or a semicolon; otherwise as it is.
std::string campo_csv(std::string_view texto);

// The CSV bytes of the rows. Columns are the dict rows' keys, each once; a
// cell is the value of the row's last entry with the column's key (empty
// when missing or Null), Bool "True"/"False", numbers as the JSON answers
// write them (150000.0, Centesimos 12345 as 123.45); an element that is not
// a dict is a line of empty fields. Str cells of `columnas_de_personas`
// are kept from running as formulas (see above). Interno "un número no
// finito en el CSV" and "una celda que no es plana: ninguna fila de un
// informe la tiene" (a List or Dict cell): no partial file.
Res<std::string> escribir_csv(const nucleo::ValorRespuesta::Lista& filas,
                              std::span<const std::string_view> columnas_de_personas);

// The CSV of the list under the result's last "filas" entry; of no rows
// when there is none. Pass the metric's MetricaRegistrada::columnas_de_personas.
Res<std::string> metrica_a_csv(const ResultadoMetrica& resultado,
                               std::span<const std::string_view> columnas_de_personas);

// A day as download names write it: dd-mm-aaaa.
std::string dia_para_archivo(puro::tiempo::Fecha f);

// "metrica-" + clave + "_" + first day + "_" + last day + ".csv", days as
// dd-mm-aaaa: desde and hasta when both are given, else the last `dias`
// days ending today (today alone below 2).
Res<std::string> fecha_para_archivo(std::string_view clave, int64_t dias, std::optional<puro::tiempo::Fecha> desde,
                                    std::optional<puro::tiempo::Fecha> hasta);

// The Paraguay date, dd-mm-aaaa, of the UTC time stamp text under the
// dict's last entry `clave`; "" when missing or not a Str.
Res<std::string> fecha_del_resultado(const nucleo::ValorRespuesta& resultado, std::string_view clave);

struct ArchivoCsv {
  std::string contenido;
  std::string nombre;
};

// The keys of the two real-cost lists, which only the CSV downloads know.
inline constexpr std::string_view kClaveCostoRealPlatos = "costo-real-platos";
inline constexpr std::string_view kClaveCostoRealIngredientes = "costo-real-ingredientes";

// The real cost's dishes ("costo-real-platos") or ingredients
// ("costo-real-ingredientes") of desde..hasta (both or neither: the real
// cost's own default period), named clave + "_" + the period's first day +
// "_" + the day after its last + ".csv" (its exclusive bound). Another clave
// is Interno "KeyError: '<clave>'".
Res<ArchivoCsv> exportar_costo_real_csv(const std::filesystem::path& ruta_bd, std::string_view clave,
                                        std::optional<puro::tiempo::Fecha> desde,
                                        std::optional<puro::tiempo::Fecha> hasta);

}  // namespace caja::informes
