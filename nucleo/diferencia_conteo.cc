/*
 * Decides whether the unexplained shortage found by a stock count is out of the ordinary for its
 * ingredient, and records an alert if so. revisar_faltante_de_linea loads the approved counts,
 * analizar_linea compares this line's loss per amount used with the median of earlier intervals,
 * and an anomalous result leads to an INSERT. Functions that take a history and a position rely on
 * the order lineas_aprobadas gives, by date and then id. Ratios stay exact fractions through every
 * comparison and become floats just for the alert's numeric columns.
 */
#include "nucleo/diferencia_conteo.h"

#include <algorithm>
#include <utility>

#include "nucleo/cantidades.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/filas.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/registros.h"
#include "puro/cantidades.h"
#include "puro/numeros.h"

namespace nucleo {

puro::Resultado<std::string, ErrorNegocio> cantidad_base_con_unidad(int64_t cantidad_base, std::string_view unidad) {
  auto r = cantidad_con_unidad_texto(puro::Entero(cantidad_base), unidad);
  // The quantity error is translated so that callers deal with business errors alone.
  if (!r) return puro::falla(cantidades_plata::error_cantidad_a_negocio(std::move(r).error()));
  return std::move(*r);
}

}  // namespace nucleo

namespace nucleo::diferencia_conteo {

namespace {

using puro::Entero;
using puro::falla;

// The share of the interval, or none: a fraction of the loss over the use.
Res<std::optional<FraccionPy>> razon_de(int64_t faltante, int64_t consumo) {
  // With nothing used, or more returned than sold, there is no meaningful share. The test also
  // keeps the denominator positive, which comparar_fracciones depends on.
  if (consumo <= 0) return std::optional<FraccionPy>();
  auto f = puro::fraccion::nueva(Entero(faltante), Entero(consumo));
  if (!f) return falla(cantidades_plata::error_cantidad_a_negocio(std::move(f).error()));
  return std::optional<FraccionPy>(std::move(*f));
}

// The exact fraction as the nearest float; 0.0 when it is too large.
double a_float(const FraccionPy& f) {
  return puro::numeros::dividir_enteros_a_float(f.numerador, f.denominador).value_or(0.0);
}

}  // namespace

Res<std::vector<LineaConteoAprobada>> lineas_aprobadas(Conexion& conexion, int64_t id_ingrediente) {
  // The LEFT JOIN keeps a line that has no stock movement, with 0 as its quantity. The id settles
  // the order of counts with the same date, so positions are stable.
  const std::vector<FilaPy> filas = PROBAR(leer_cacheada(
      conexion,
      "SELECT l.id, l.id_sesion, l.fecha_conteo, l.que_paso, COALESCE(m.cantidad_base, 0) FROM conteos_linea l "
      "JOIN conteos_sesion s ON s.id = l.id_sesion LEFT JOIN movimientos_inventario m ON m.id = l.id_movimiento "
      "WHERE s.estado = 'aprobada' AND l.cantidad_aprobada_base IS NOT NULL AND l.fecha_conteo IS NOT NULL "
      "AND l.id_ingrediente = ? ORDER BY l.fecha_conteo, l.id",
      {ValorSql::entero(id_ingrediente)}));
  std::vector<LineaConteoAprobada> r;
  r.reserve(filas.size());
  for (const FilaPy& f : filas) {
    const auto& e = f.entradas;
    const int64_t* id = e[0].second.si_entero();
    const int64_t* sesion = e[1].second.si_entero();
    const std::string* fecha = e[2].second.si_texto();
    const std::string* que_paso = e[3].second.si_texto();
    const int64_t* cantidad = e[4].second.si_entero();
    // que_paso is the one column that may be NULL; a value of another type in it is still refused,
    // as are missing or mistyped values in the rest.
    if (!id || !sesion || !fecha || !cantidad || (!que_paso && e[3].second.tipo() != ValorSql::Tipo::Null))
      return falla(ErrorNegocio::Interno("datatype mismatch: la línea de conteo aprobada no se puede leer"));
    r.push_back({*fecha, que_paso ? std::optional<std::string>(*que_paso) : std::nullopt, *id, *sesion, *cantidad});
  }
  return r;
}

Res<int64_t> consumo_entre(Conexion& conexion, int64_t id_ingrediente, std::string_view desde, std::string_view hasta) {
  // The start is excluded and the end included, so a movement at the very moment of a count
  // belongs to the interval that ends there and consecutive intervals never share one.
  const std::vector<FilaPy> filas = PROBAR(leer_cacheada(
      conexion,
      "SELECT COALESCE(SUM(cantidad_base), 0) FROM movimientos_inventario WHERE id_ingrediente = ? "
      "AND tipo IN ('venta', 'devolucion') AND fecha > ? AND fecha <= ?",
      {ValorSql::entero(id_ingrediente), ValorSql::texto(std::string(desde)), ValorSql::texto(std::string(hasta))}));
  const int64_t* suma = filas.empty() ? nullptr : filas.front().entradas.front().second.si_entero();
  if (!suma) return falla(ErrorNegocio::Interno("datatype mismatch: la suma de consumo no es un entero"));
  int64_t consumo = 0;
  // Stock going out is negative, so the sum changes sign: -500 becomes a use of 500. The smallest
  // int64_t has no positive counterpart, and that is the overflow caught here.
  if (__builtin_sub_overflow(int64_t{0}, *suma, &consumo)) return falla(ErrorNegocio::FueraDeRango());
  return consumo;
}

Res<int64_t> faltante_de(const LineaConteoAprobada& linea) {
  // A shortage that has an explanation counts as none, and so does a surplus or an exact count.
  // Without explanation, a movement of -250 is a shortage of 250.
  if (linea.que_paso || linea.cantidad_movimiento >= 0) return int64_t{0};
  int64_t faltante = 0;
  if (__builtin_sub_overflow(int64_t{0}, linea.cantidad_movimiento, &faltante))
    return falla(ErrorNegocio::FueraDeRango());
  return faltante;
}

Res<std::optional<Intervalo>> intervalo(Conexion& conexion, int64_t id_ingrediente,
                                        std::span<const LineaConteoAprobada> historia, std::size_t posicion) {
  // The first count has no earlier one to measure from, so it has no interval.
  if (posicion == 0) return std::optional<Intervalo>();
  Intervalo r;
  r.consumo = PROBAR(
      consumo_entre(conexion, id_ingrediente, historia[posicion - 1].fecha_conteo, historia[posicion].fecha_conteo));
  // The loss is the one recorded at the count that closes the interval.
  r.razon = PROBAR(razon_de(PROBAR(faltante_de(historia[posicion])), r.consumo));
  return std::optional<Intervalo>(std::move(r));
}

Res<DiferenciaConteo> analizar_linea(Conexion& conexion, int64_t id_ingrediente,
                                     std::span<const LineaConteoAprobada> historia, std::size_t posicion) {
  DiferenciaConteo d;
  d.faltante = PROBAR(faltante_de(historia[posicion]));
  if (auto propio = PROBAR(intervalo(conexion, id_ingrediente, historia, posicion))) {
    d.tiene_intervalo = true;
    d.consumo = propio->consumo;
    d.razon = std::move(propio->razon);
  }
  std::vector<FraccionPy> anteriores;
  // Walks back from the interval just before this line's own and stops at position 1, the first
  // that has one. At position 4 it looks at 3, 2 and 1. Intervals without a ratio are passed over
  // and don't count towards the six.
  for (std::size_t n = posicion; n > 1 && anteriores.size() < 6; --n)
    if (auto previo = PROBAR(intervalo(conexion, id_ingrediente, historia, n - 1)); previo && previo->razon)
      anteriores.push_back(std::move(*previo->razon));
  // Taken before the vector is moved into mediana.
  d.muestras = static_cast<int64_t>(anteriores.size());
  // With fewer than three samples there is no idea of what is usual, so the line is left without a
  // median and not anomalous.
  if (anteriores.size() < 3) return d;
  d.mediana = mediana(std::move(anteriores));
  if (d.faltante < 1) return d;
  // A shortage of at least one unit with no use to explain it is anomalous by itself; otherwise
  // the ratio has to exceed the usual one.
  d.anomala = !d.razon || supera_lo_habitual(*d.razon, *d.mediana);
  return d;
}

std::strong_ordering comparar_fracciones(const FraccionPy& a, const FraccionPy& b) {
  // Cross products compare without dividing, which holds for positive denominators: 3/4 against
  // 5/7 is 21 against 20, so greater. Entero grows as needed, so the products don't overflow.
  const Entero izq = a.numerador * b.denominador;
  const Entero der = b.numerador * a.denominador;
  if (izq < der) return std::strong_ordering::less;
  if (izq > der) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

bool supera_lo_habitual(const FraccionPy& razon, const FraccionPy& mediana) {
  const FraccionPy doble = puro::fraccion::por_entero(mediana, 2);
  const FraccionPy cinco_por_ciento{5, 100};
  // Both limits are strict. With a median of 2 % the double is 4 %, so the 5 % floor decides and
  // exactly 5 % does not pass; with a median of 4 % the ratio has to go above 8 %.
  return comparar_fracciones(razon, doble) > 0 && comparar_fracciones(razon, cinco_por_ciento) > 0;
}

// Takes its own copy because it sorts it, and needs at least one element.
FraccionPy mediana(std::vector<FraccionPy> razones) {
  std::sort(razones.begin(), razones.end(),
            [](const FraccionPy& a, const FraccionPy& b) { return comparar_fracciones(a, b) < 0; });
  const std::size_t k = razones.size();
  if (k % 2 == 1) return std::move(razones[k / 2]);
  // For an even count, the mean of the two middle ones: 1/10 and 3/10 give (10 + 30) / 200, which
  // is 1/5.
  const FraccionPy& a = razones[k / 2 - 1];
  const FraccionPy& b = razones[k / 2];
  // The denominator is positive, so the fraction exists.
  return *puro::fraccion::nueva(a.numerador * b.denominador + b.numerador * a.denominador,
                                2 * a.denominador * b.denominador);
}

FraccionPy por_cien(const FraccionPy& razon) { return puro::fraccion::por_entero(razon, 100); }

std::string porcentaje_texto(const FraccionPy& razon) {
  // Tenths of a percent, rounded half up by adding half a unit before the integer division. For
  // 1/8 it is (2000 + 8) / 16 = 125, shown as "12,5"; for 1/4 it is 250, shown as "25" without a
  // decimal.
  const Entero t = (2000 * razon.numerador + razon.denominador) / (2 * razon.denominador);
  const Entero decimal = t % 10;
  if (decimal == 0) return Entero(t / 10).str();
  return Entero(t / 10).str() + "," + decimal.str();
}

Res<std::string> texto_merma(const DiferenciaConteo& analisis, std::string_view ingrediente, std::string_view unidad) {
  const std::string q = PROBAR(cantidad_base_con_unidad(analisis.faltante, unidad));
  std::string r = "Faltan " + q + " de " + std::string(ingrediente) + " sin explicar";
  // An anomalous line always has a median, so for one of those this wording means that its
  // interval has no ratio.
  if (!analisis.razon || !analisis.mediana) return r + ", y desde el último conteo no se usó nada.";
  return r + ": el " + porcentaje_texto(*analisis.razon) + " % de lo que se usó desde el último conteo. Lo habitual es " +
         porcentaje_texto(*analisis.mediana) + " %.";
}

Res<std::optional<DiferenciaConteo>> revisar_faltante_de_linea(const std::filesystem::path& ruta, int64_t id_linea) {
  using Respuesta = std::optional<DiferenciaConteo>;
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<Respuesta> {
    auto fila = PROBAR(leer_una_fila(s.conexion,
                                     "SELECT l.id_ingrediente, i.nombre, i.unidad_medida FROM conteos_linea l "
                                     "JOIN ingredientes i ON i.id = l.id_ingrediente WHERE l.id = ?",
                                     {ValorSql::entero(id_linea)}));
    // An unknown line is an empty answer, not an error.
    if (!fila) return Respuesta();
    const int64_t* id_ingrediente = fila->entradas[0].second.si_entero();
    const std::string* nombre = fila->entradas[1].second.si_texto();
    const std::string* unidad = fila->entradas[2].second.si_texto();
    if (!id_ingrediente || !nombre || !unidad)
      return falla(ErrorNegocio::Interno("datatype mismatch: el insumo de la línea no se puede leer"));
    const std::vector<LineaConteoAprobada> historia = PROBAR(lineas_aprobadas(s.conexion, *id_ingrediente));
    auto en = std::find_if(historia.begin(), historia.end(), [&](const auto& l) { return l.id == id_linea; });
    // A line whose session is not approved, or that lacks an approved quantity or a date, is not
    // in the history and has nothing to analyse.
    if (en == historia.end()) return Respuesta();
    const std::size_t posicion = static_cast<std::size_t>(en - historia.begin());
    DiferenciaConteo d = PROBAR(analizar_linea(s.conexion, *id_ingrediente, historia, posicion));
    // The analysis is returned all the same, but no alert is written.
    if (!d.anomala) return Respuesta(std::move(d));

    const FraccionPy cero{0, 1};
    const FraccionPy habitual = d.mediana.value_or(cero);
    const FraccionPy actual = d.razon.value_or(cero);
    double z = 0.0;
    // z is how many times the usual ratio this one is: 12/100 over 4/100 gives 1200/400 = 3.0. It
    // stays 0.0 when there is no ratio or the usual one is zero, which would make the denominator
    // zero.
    if (d.razon && habitual.numerador != 0)
      z = a_float({actual.numerador * habitual.denominador, actual.denominador * habitual.numerador});
    const puro::cantidades::UnidadMedida* u = PROBAR(puro::cantidades::buscar_unidad(*unidad));
    // The shortage goes from base units to the ingredient's own: 1500 with a factor of 1000 is
    // 1.5.
    const double residual = a_float(PROBAR(puro::fraccion::nueva(d.faltante, u->factor)));

    // The object is put together by hand with its keys in alphabetical order. Each text goes
    // through escribir_texto_json, which handles quoting; only the integer ids are appended
    // directly.
    std::string detalle = "{\"faltante\":";
    escribir_texto_json(detalle, PROBAR(cantidad_base_con_unidad(d.faltante, *unidad)), Escapes::Utf8);
    detalle += ",\"habitual\":";
    if (d.mediana)
      escribir_texto_json(detalle, porcentaje_texto(*d.mediana), Escapes::Utf8);
    else
      detalle += "null";
    detalle += ",\"id_linea\":" + std::to_string(id_linea) + ",\"id_sesion\":" + std::to_string(en->id_sesion) +
               ",\"ingrediente\":";
    escribir_texto_json(detalle, *nombre, Escapes::Utf8);
    detalle += ",\"porcentaje\":";
    // null tells a reader that there was no use to compare with, whereas the numeric columns of
    // the alert hold 0 in that case.
    if (d.razon)
      escribir_texto_json(detalle, porcentaje_texto(*d.razon), Escapes::Utf8);
    else
      detalle += "null";
    detalle += ",\"texto\":";
    escribir_texto_json(detalle, PROBAR(texto_merma(d, *nombre, *unidad)), Escapes::Utf8);
    detalle += "}";

    // Writing starts once the texts and numbers are ready, so a refusal while preparing them
    // leaves before this point.
    Conexion* c = PROBAR(iniciar_escritura(s));
    // The expected and actual values are stored as percentages, so a ratio of 3/100 goes in as
    // 3.0.
    PROBAR(ejecutar_sentencia(*c,
                              "INSERT INTO alertas_anomalia (senal, id_entidad, contexto, esperado, real, residual, z, "
                              "detalle) VALUES ('merma', ?, '', ?, ?, ?, ?, ?)",
                              {ValorSql::entero(*id_ingrediente), ValorSql::real(a_float(por_cien(habitual))),
                               ValorSql::real(a_float(por_cien(actual))), ValorSql::real(residual),
                               ValorSql::real(z), ValorSql::texto(std::move(detalle))}));
    return Respuesta(std::move(d));
  });
}

}  // namespace nucleo::diferencia_conteo
