// The sales cube's vocabulary: what each measure and dimension name stands
// for in SQL, the fact it counts or can be crossed with, the unit of each
// measure, the table that names a dimension's values, and the FROM clause of
// each fact. These constant texts are the only SQL the cube's queries are
// made of; a request's own text never reaches them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nucleo::cubo_consulta {

// What a request counts: the sold lines of paid sales, or their payments.
// Every request counts exactly one.
enum class HechoCubo { Lineas, Pagos };

// "lineas" or "pagos".
std::string_view nombre_de_hecho(HechoCubo hecho);

struct MedidaCubo {
  std::string_view nombre;
  std::string_view sql;  // empty for ticket_promedio, derived from importe and tickets
  HechoCubo hecho;
  std::string_view escala;  // the unit the answer names
};

enum class TipoFiltro { Texto, Entero };

struct DimensionCubo {
  std::string_view nombre;
  std::string_view sql;
  bool con_lineas;  // can be crossed with the fact lineas
  bool con_pagos;   // with pagos
  TipoFiltro filtro;
  // The query of (id, name) pairs that names its values; empty when none.
  std::string_view etiquetas;
};

// The nine measures and the fifteen dimensions, in the catalogue's order.
std::span<const MedidaCubo> medidas_cubo();
std::span<const DimensionCubo> dimensiones_cubo();

// Their names, in the same order.
std::vector<std::string_view> nombres_de_medidas();
std::vector<std::string_view> nombres_de_dimensiones();

// The entry of that name; null for a name that is not one.
const MedidaCubo* medida_cubo(std::string_view nombre);
const DimensionCubo* dimension_cubo(std::string_view nombre);

// Where a name first stands in a request's list of names; nombres.size()
// when it is not there.
std::size_t posicion_de(const std::vector<std::string>& nombres, std::string_view nombre);
bool contiene(const std::vector<std::string>& nombres, std::string_view nombre);

bool se_cruza_con(const DimensionCubo& dimension, HechoCubo hecho);

// The FROM clause of the fact, with the joins that the names (the request's
// dimensions followed by its filters) need.
std::string clausula_from(HechoCubo hecho, std::span<const std::string_view> nombres);

// The measures of that fact, in the order given, joined by ", ".
// REQUIRES: every name is a measure.
std::string medidas_del_hecho(const std::vector<std::string>& medidas, HechoCubo hecho);

}  // namespace nucleo::cubo_consulta
