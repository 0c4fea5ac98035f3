/*
 * Keeps, per signal, entity and context, an exponentially weighted mean and variance of residuals
 * (real minus expected) and raises an alert when a new residual lies too far to one side. The
 * observar_ functions work out the amounts, evaluar_anomalia reads the baseline and either
 * advances it or inserts an alert, and resolver_alerta later closes the alert. A residual that
 * raised an alert stays out of the baseline unless it is resolved as legitimate. Overloads taking
 * a path open their own session; those taking a ConexionBd or Conexion work inside the caller's.
 */
#include "nucleo/anomalias.h"

#include <cmath>
#include <cstdint>

#include "nucleo/binario.h"
#include "nucleo/py/filas.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"
#include "puro/diagnostico.h"
#include "puro/pyrepr.h"

namespace nucleo {

// Follows Python's subtraction: two integers subtract exactly and stay integer (5 - 3 is 2), while
// a float on either side makes both floats (5 - 2.5 is 2.5). Only the conversion of an integer to
// float can fail.
puro::Resultado<puro::numeros::NumeroPy, ErrorNegocio> restar_numeros_py(const puro::numeros::NumeroPy& a,
                                                                        const puro::numeros::NumeroPy& b) {
  const auto* ea = std::get_if<puro::Entero>(&a);
  const auto* eb = std::get_if<puro::Entero>(&b);
  if (ea && eb) return puro::numeros::NumeroPy(*ea - *eb);
  auto flotante = [](const puro::numeros::NumeroPy& n) -> std::optional<double> {
    if (const auto* e = std::get_if<puro::Entero>(&n)) return puro::numeros::entero_a_float(*e);
    return std::get<double>(n);
  };
  const auto x = flotante(a), y = flotante(b);
  if (!x || !y) return puro::falla(ErrorNegocio::FueraDeRango());
  return puro::numeros::NumeroPy(*x - *y);
}

}  // namespace nucleo

namespace nucleo::anomalias {
namespace {

using puro::Entero;
using puro::falla;
using puro::ValorPy;

constexpr double kPeso = 0.25;
// Must stay 1 - kPeso: paso_ewma decays the variance by the weight the old mean keeps.
constexpr double kFactorVarianza = 0.75;
// Observations that only feed the baseline. The first is stored with n_obs 1 and the sixth with 6,
// so the seventh is the first to be judged.
constexpr int64_t kCalentamiento = 6;
constexpr double kUmbral = 3.0;
// Lower bound of the divisor in z, so a baseline of identical residuals (variance 0) does not
// divide by zero; there a difference of 1 already gives z = 1e9.
constexpr double kPisoDesvio = 1e-9;

constexpr std::string_view kLeerBase =
    "SELECT ewma_media, ewma_var, n_obs FROM linea_base_anomalia WHERE senal=? AND id_entidad=? AND contexto=?";
// ON CONFLICT needs a uniqueness constraint on exactly these three columns. The same statement
// creates the first baseline and overwrites later ones, with excluded standing for the row that
// was to be inserted.
constexpr std::string_view kGuardarBase = R"(
        INSERT INTO linea_base_anomalia (senal, id_entidad, contexto, ewma_media, ewma_var, n_obs)
        VALUES (?, ?, ?, ?, ?, ?)
        ON CONFLICT(senal, id_entidad, contexto) DO UPDATE SET
            ewma_media=excluded.ewma_media,
            ewma_var=excluded.ewma_var,
            n_obs=excluded.n_obs,
            actualizado=CURRENT_TIMESTAMP
        )";
// estado is not written here, yet listar_alertas_nuevas and aplicar_resolucion look for 'nueva',
// so the table itself has to supply it. The values bound in evaluar_anomalia follow this column
// order.
constexpr std::string_view kInsertarAlerta =
    "INSERT INTO alertas_anomalia (senal, id_entidad, contexto, esperado, real, residual, z, monto_gs, detalle) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Python's max(a, b): the first unless the second is greater, so a NaN
// first stays and a NaN second is passed over.
double max_py(double a, double b) { return b > a ? b : a; }

std::string forma_de_celda(const ValorSql& c) {
  switch (c.tipo()) {
    case ValorSql::Tipo::Null: return "Null";
    case ValorSql::Tipo::Int: return "Int(" + std::to_string(*c.si_entero()) + ")";
    case ValorSql::Tipo::Real: return "Real(" + puro::pyrepr::repr_float(*c.si_real()) + ")";
    case ValorSql::Tipo::Text: return "Text(" + puro::diagnostico::citar(*c.si_texto()) + ")";
    case ValorSql::Tipo::Blob: break;
  }
  return "Blob(" + lista_de_bytes(*c.si_blob()) + ")";
}

ValorRespuesta a_respuesta(const NumeroPy& n) {
  if (const auto* e = std::get_if<Entero>(&n)) return ValorRespuesta::entero(*e);
  return ValorRespuesta::calculado(std::get<double>(n));
}

// An integer as INTEGER (FueraDeRango beyond 64 bits), a float as REAL.
Res<ValorSql> a_celda(const NumeroPy& n) {
  if (const auto* e = std::get_if<Entero>(&n)) {
    auto v = puro::a_i64(*e);
    if (!v) return falla(ErrorNegocio::FueraDeRango());
    return ValorSql::entero(*v);
  }
  return ValorSql::real(std::get<double>(n));
}

Res<double> a_float(const NumeroPy& n) {
  if (const auto* e = std::get_if<Entero>(&n)) {
    auto x = puro::numeros::entero_a_float(*e);
    if (!x) return falla(ErrorNegocio::FueraDeRango());
    return *x;
  }
  return std::get<double>(n);
}

// A float must compare >= 0.0 (NaN never does); an integer must not be
// below zero.
bool no_negativo(const NumeroPy& n) {
  if (const auto* e = std::get_if<Entero>(&n)) return *e >= 0;
  return std::get<double>(n) >= 0.0;
}

// Below zero; a NaN is not.
bool negativo(const NumeroPy& n) {
  if (const auto* e = std::get_if<Entero>(&n)) return *e < 0;
  return std::get<double>(n) < 0.0;
}

// One step of the baseline towards x, written back.
struct Paso {
  double media;
  double varianza;
};
Paso paso_ewma(double x, double m, double v) {
  const double d = x - m;
  const double t = kPeso * d;
  return {m + t, kFactorVarianza * (v + t * d)};
}

Res<Paso> avanzar(double x, const LineaBase& base) {
  const double m = PROBAR(columna_a_float(base.ewma_media));
  const double v = PROBAR(columna_a_float(base.ewma_var));
  return paso_ewma(x, m, v);
}

Res<puro::Nada> guardar_paso(ConexionBd& s, std::string_view senal, int64_t id_entidad, std::string_view contexto,
                             Paso p, int64_t n_obs) {
  return guardar_linea_base(s, senal, id_entidad, contexto, ValorSql::real(p.media), ValorSql::real(p.varianza),
                            n_obs);
}

// n_obs + 1; a count already at the top of 64 bits cannot be stored.
Res<int64_t> siguiente(int64_t n) {
  if (n == INT64_MAX) return falla(ErrorNegocio::FueraDeRango());
  return n + 1;
}

ValorSql texto_o_nulo(const std::optional<std::string>& t) { return t ? ValorSql::texto(*t) : ValorSql::nulo(); }

// residual_de has refused unknown signals before this is called, so "menor" stands for caja,
// descuento and merma. A signal added there gets "menor" unless it is also named here.
std::string_view direccion_de(std::string_view senal) { return senal == "anulacion" ? "mayor" : "menor"; }

}  // namespace

Res<NumeroPy> columna_a_numero(const ValorSql& celda) {
  if (const auto* n = celda.si_entero()) return NumeroPy(Entero(*n));
  if (const auto* x = celda.si_real()) return NumeroPy(*x);
  return falla(ErrorNegocio::Interno("TypeError: " + forma_de_celda(celda)));
}

Res<double> columna_a_float(const ValorSql& celda) {
  if (const auto* x = celda.si_real()) return *x;
  if (const auto* n = celda.si_entero()) return entero_a_float(*n);
  return falla(ErrorNegocio::Interno("REAL esperado: " + forma_de_celda(celda)));
}

// An empty optional means no baseline yet, which is not an error. The mean and variance go out as
// raw cells for the caller to convert; only n_obs is checked here.
Res<std::optional<LineaBase>> leer_linea_base(const Conexion& conexion, std::string_view senal, int64_t id_entidad,
                                              std::string_view contexto) {
  auto fila = PROBAR(leer_una_fila(conexion, kLeerBase,
                                   {ValorSql::texto(std::string(senal)), ValorSql::entero(id_entidad),
                                    ValorSql::texto(std::string(contexto))}));
  if (!fila) return std::optional<LineaBase>();
  const ValorSql& n = fila->celda("n_obs");
  if (!n.si_entero()) return falla(ErrorNegocio::Interno("INTEGER esperado: " + forma_de_celda(n)));
  return std::optional<LineaBase>(LineaBase{fila->celda("ewma_media"), fila->celda("ewma_var"), *n.si_entero()});
}

// Takes cells, not doubles, so that a first integer residual can be stored as an integer.
// evaluar_anomalia has already called iniciar_escritura on the same session, so that call has to
// tolerate repetition.
Res<puro::Nada> guardar_linea_base(ConexionBd& sesion, std::string_view senal, int64_t id_entidad,
                                   std::string_view contexto, const ValorSql& ewma_media, const ValorSql& ewma_var,
                                   int64_t n_obs) {
  const Conexion& c = *PROBAR(iniciar_escritura(sesion));
  PROBAR(ejecutar_sentencia(c, kGuardarBase,
                            {ValorSql::texto(std::string(senal)), ValorSql::entero(id_entidad),
                             ValorSql::texto(std::string(contexto)), ewma_media, ewma_var, ValorSql::entero(n_obs)}));
  return puro::Nada{};
}

ValorRespuesta respuesta_calentamiento(const NumeroPy& residual, int64_t n_obs) {
  return ValorRespuesta::dict({
      {"alerta", ValorRespuesta::booleano(false)},
      {"motivo", ValorRespuesta::texto("warmup")},
      {"residual", a_respuesta(residual)},
      {"z", ValorRespuesta::calculado(0.0)},
      {"n_obs", ValorRespuesta::entero(n_obs)},
  });
}

// Takes one of four ways out: creates the baseline, warms it up, advances it without an alert, or
// inserts an alert and leaves it as it was. direccion picks the side that counts, "menor" for
// residuals far below the mean and "mayor" for far above; any other text raises no alert.
Res<ValorRespuesta> evaluar_anomalia(ConexionBd& s, std::string_view senal, int64_t id_entidad,
                                     std::string_view contexto, const NumeroPy& residual, const NumeroPy& monto_gs,
                                     std::string_view direccion, const NumeroPy& esperado, const NumeroPy& real,
                                     const std::optional<std::string>& detalle) {
  const Conexion& c = *PROBAR(iniciar_escritura(s));
  auto base = PROBAR(leer_linea_base(c, senal, id_entidad, contexto));
  if (!base) {
    // The first residual becomes the mean, with variance 0 and count 1. An integer beyond 64 bits
    // fails in a_celda before the row is written.
    PROBAR(guardar_linea_base(s, senal, id_entidad, contexto, PROBAR(a_celda(residual)),
                              ValorSql::real(0.0), 1));
    return respuesta_calentamiento(residual, 1);
  }
  const double m = PROBAR(columna_a_float(base->ewma_media));
  const double v = PROBAR(columna_a_float(base->ewma_var));
  const double x = PROBAR(a_float(residual));
  if (base->n_obs < kCalentamiento) {
    PROBAR(guardar_paso(s, senal, id_entidad, contexto, paso_ewma(x, m, v), base->n_obs + 1));
    return respuesta_calentamiento(residual, base->n_obs + 1);
  }
  const double d = x - m;
  // A stored variance below zero is clamped to 0 before the root. The argument order matters with
  // NaN: the inner max_py keeps a NaN variance, and the outer one passes over its root and uses
  // kPisoDesvio.
  const double z = d / max_py(kPisoDesvio, std::sqrt(max_py(v, 0.0)));
  // With mean 0, variance 4 and residual -7, z is -3.5: an alert for "menor", none for "mayor". A
  // negative or NaN monto_gs prevents the alert, and a NaN z fails both comparisons.
  const bool alerta = no_negativo(monto_gs) &&
                      ((direccion == "menor" && z <= -kUmbral) || (direccion == "mayor" && z >= kUmbral));
  // For the answer only; the test above and the stored z use the full value. A z of -2.996 is
  // answered as -3.0 though it raised no alert.
  const double z_redondeada = redondear_float(z, 2);
  if (!alerta) {
    const int64_t n_despues = PROBAR(siguiente(base->n_obs));
    PROBAR(guardar_paso(s, senal, id_entidad, contexto, paso_ewma(x, m, v), n_despues));
    return ValorRespuesta::dict({
        {"alerta", ValorRespuesta::booleano(false)},
        {"residual", a_respuesta(residual)},
        {"z", ValorRespuesta::calculado(z_redondeada)},
        {"n_obs", ValorRespuesta::entero(n_despues)},
    });
  }
  // The baseline is not touched on this path, so an outlier cannot pull the mean towards itself,
  // and n_obs in the answer is the old count. The residual stored here is what aplicar_resolucion
  // adds later if the alert proves legitimate.
  const auto hecho = PROBAR(ejecutar_sentencia(
      c, kInsertarAlerta,
      {ValorSql::texto(std::string(senal)), ValorSql::entero(id_entidad),
       ValorSql::texto(std::string(contexto)),
       PROBAR(a_celda(esperado)), PROBAR(a_celda(real)), PROBAR(a_celda(residual)), ValorSql::real(z),
       PROBAR(a_celda(monto_gs)), texto_o_nulo(detalle)}));
  return ValorRespuesta::dict({
      {"alerta", ValorRespuesta::booleano(true)},
      {"id_alerta", ValorRespuesta::entero(hecho.ultimo_id)},
      {"residual", a_respuesta(residual)},
      {"z", ValorRespuesta::calculado(z_redondeada)},
      {"n_obs", ValorRespuesta::entero(base->n_obs)},
      {"monto_gs", a_respuesta(monto_gs)},
  });
}

Res<ValorRespuesta> evaluar_anomalia(const std::filesystem::path& ruta, std::string_view senal, int64_t id_entidad,
                                     std::string_view contexto, const NumeroPy& residual, const NumeroPy& monto_gs,
                                     std::string_view direccion, const NumeroPy& esperado, const NumeroPy& real,
                                     const std::optional<std::string>& detalle) {
  return en_sesion(ruta, [&](ConexionBd& s) {
    return evaluar_anomalia(s, senal, id_entidad, contexto, residual, monto_gs, direccion, esperado, real, detalle);
  });
}

namespace {

// The residual of a known signal; an unknown one is refused before
// anything is opened or read.
Res<NumeroPy> residual_de(std::string_view senal, const NumeroPy& esperado, const NumeroPy& real) {
  if (senal != "caja" && senal != "descuento" && senal != "anulacion" && senal != "merma")
    return falla(ErrorNegocio::Valor("Señal desconocida: " + std::string(senal)));
  return restar_numeros_py(real, esperado);
}

}  // namespace

Res<ValorRespuesta> observar_senal(const std::filesystem::path& ruta, std::string_view senal, int64_t id_entidad,
                                   const NumeroPy& esperado, const NumeroPy& real, std::string_view contexto,
                                   const NumeroPy& monto, std::optional<std::string> detalle) {
  const NumeroPy residual = PROBAR(residual_de(senal, esperado, real));
  return evaluar_anomalia(ruta, senal, id_entidad, contexto, residual, monto, direccion_de(senal), esperado, real,
                          detalle);
}

Res<ValorRespuesta> observar_senal(ConexionBd& s, std::string_view senal, int64_t id_entidad, const NumeroPy& esperado,
                                   const NumeroPy& real, std::string_view contexto, const NumeroPy& monto,
                                   std::optional<std::string> detalle) {
  const NumeroPy residual = PROBAR(residual_de(senal, esperado, real));
  return evaluar_anomalia(s, senal, id_entidad, contexto, residual, monto, direccion_de(senal), esperado, real, detalle);
}

Res<std::pair<NumeroPy, NumeroPy>> precio_lista_y_descuento(const std::filesystem::path& ruta,
                                                             std::optional<int64_t> id_detalle, int64_t id_producto) {
  return en_sesion(ruta, [&](ConexionBd& s) { return precio_lista_y_descuento(s.conexion, id_detalle, id_producto); });
}

// A line with its own precio_lista wins, together with its latest discount. Without a line id, a
// row or a stored price, it falls back to the product's precio_venta with discount 0.0. A missing
// product is refused as Valor.
Res<std::pair<NumeroPy, NumeroPy>> precio_lista_y_descuento(const Conexion& c, std::optional<int64_t> id_detalle,
                                                             int64_t id_producto) {
  if (id_detalle) {
    auto linea = PROBAR(leer_una_fila(c, "SELECT precio_lista FROM detalle_pedido WHERE id=?",
                                      {ValorSql::entero(*id_detalle)}));
    if (linea && linea->celda("precio_lista").tipo() != ValorSql::Tipo::Null) {
      NumeroPy precio = PROBAR(columna_a_numero(linea->celda("precio_lista")));
      // The rows work as a history: the one with the highest id is in force, and "eliminar" there
      // means a discount of 0.0, whatever monto it carries.
      auto desc = PROBAR(leer_una_fila(
          c, "SELECT operacion, monto FROM descuentos_linea WHERE id_detalle_pedido=? ORDER BY id DESC LIMIT 1",
          {ValorSql::entero(*id_detalle)}));
      const std::string* operacion = desc ? desc->celda("operacion").si_texto() : nullptr;
      if (!desc || (operacion && *operacion == "eliminar")) return std::pair<NumeroPy, NumeroPy>(std::move(precio), 0.0);
      return std::pair<NumeroPy, NumeroPy>(std::move(precio), PROBAR(columna_a_numero(desc->celda("monto"))));
    }
  }
  auto producto =
      PROBAR(leer_una_fila(c, "SELECT precio_venta FROM productos WHERE id=?", {ValorSql::entero(id_producto)}));
  if (!producto) return falla(ErrorNegocio::Valor("Producto inexistente"));
  return std::pair<NumeroPy, NumeroPy>(PROBAR(columna_a_numero(producto->celda("precio_venta"))), 0.0);
}

Res<ValorRespuesta> observar_descuento(const std::filesystem::path& ruta, int64_t id_entidad, int64_t id_producto,
                                       double cantidad, int64_t precio_cobrado, std::optional<int64_t> id_detalle) {
  return en_sesion(ruta, [&](ConexionBd& s) {
    return observar_descuento(s, id_entidad, id_producto, cantidad, precio_cobrado, id_detalle);
  });
}

// Multiplies unit prices by cantidad and observes the totals. List price 10000 with discount 1000,
// quantity 2 and 7000 charged: esperado 18000, real 14000, monto 4000 and residual -4000. A
// recorded discount is thus already part of what is expected.
Res<ValorRespuesta> observar_descuento(ConexionBd& s, int64_t id_entidad, int64_t id_producto, double cantidad,
                                       int64_t precio_cobrado, std::optional<int64_t> id_detalle) {
  const auto [precio, descuento] = PROBAR(precio_lista_y_descuento(s.conexion, id_detalle, id_producto));
  const double esperado = PROBAR(a_float(PROBAR(restar_numeros_py(precio, descuento)))) * cantidad;
  const double real = entero_a_float(precio_cobrado) * cantidad;
  double monto = esperado - real;
  if (monto < 0.0) monto = 0.0;
  std::string detalle = "{\"id_producto\": " + std::to_string(id_producto) +
                        ", \"cantidad\": " + puro::pyrepr::repr_float(cantidad) + ", \"id_detalle\": " +
                        (id_detalle ? std::to_string(*id_detalle) : std::string("null")) + "}";
  return observar_senal(s, "descuento", id_entidad, esperado, real, "", monto, std::move(detalle));
}

// monto is the shortfall: esperado 50000 and real 48000 give monto 2000 and residual -2000. A
// surplus of 1000 gives -1000, replaced by 0.0, which no_negativo still accepts.
Res<ValorRespuesta> observar_caja(const std::filesystem::path& ruta, int64_t id_entidad, const NumeroPy& esperado,
                                  const NumeroPy& real) {
  NumeroPy monto = PROBAR(restar_numeros_py(esperado, real));
  if (negativo(monto)) monto = 0.0;
  return observar_senal(ruta, "caja", id_entidad, esperado, real, "", monto, std::nullopt);
}

// Each observed entry gets its own session and its result is dropped, so one that fails does not
// stop the rest. valor serves both as the real number, against 0.0 expected, and as the amount.
void observar_anulaciones(const std::filesystem::path& ruta, std::span<const EntradaAnulacion> entradas,
                          std::string_view contexto) {
  for (const auto& e : entradas)
    if (e.observar) (void)observar_senal(ruta, "anulacion", e.id_entidad, 0.0, e.valor, contexto, e.valor, std::nullopt);
}

Res<std::vector<FilaPy>> listar_alertas_nuevas(const std::filesystem::path& ruta) {
  return consultar_filas(ruta, "SELECT * FROM alertas_anomalia WHERE estado='nueva' ORDER BY fecha DESC");
}

Res<ValorRespuesta> alertas_nuevas(const std::filesystem::path& ruta) {
  return py::filas_a_lista(PROBAR(listar_alertas_nuevas(ruta)));
}

// Moves an alert out of 'nueva' and, for "legitima", feeds its residual to the baseline in the
// same session. Expects estado already checked, as resolver_alerta does; id_dado is only echoed in
// the answer.
Res<ValorRespuesta> aplicar_resolucion(const std::filesystem::path& ruta, std::string_view estado, int64_t id_alerta,
                                       const ValorPy& id_dado) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    const ValorSql id = ValorSql::entero(id_alerta);
    // The estado='nueva' condition is the guard against resolving twice: a second call changes no
    // row, so it cannot feed the same residual to the baseline again.
    const auto movida = PROBAR(ejecutar_sentencia(
        c, "UPDATE alertas_anomalia SET estado=? WHERE id=? AND estado='nueva'", {ValorSql::texto(std::string(estado)), id}));
    if (movida.cambiadas == 0) {
      auto actual = PROBAR(leer_una_fila(c, "SELECT estado FROM alertas_anomalia WHERE id=?", {id}));
      auto merma = PROBAR(leer_una_fila(c, "SELECT senal = 'merma' FROM alertas_anomalia WHERE id=?", {id}));
      if (!actual) return falla(ErrorNegocio::Valor("Alerta inexistente"));
      // Read by position because the column is an expression without an alias.
      if (merma && celda_verdadera(merma->entradas.front().second))
        return falla(ErrorNegocio::Valor("La alerta ya fue resuelta (Visto)"));
      return falla(ErrorNegocio::Valor("La alerta ya fue resuelta (" + str_de_celda(actual->celda("estado")) + ")"));
    }
    bool base_actualizada = false;
    auto alerta = PROBAR(
        leer_una_fila(c, "SELECT senal, id_entidad, contexto, residual FROM alertas_anomalia WHERE id=?", {id}));
    if (alerta && estado == "legitima") {
      const std::string* senal = alerta->celda("senal").si_texto();
      const int64_t* entidad = alerta->celda("id_entidad").si_entero();
      const std::string* contexto = alerta->celda("contexto").si_texto();
      if (!senal || !entidad || !contexto)
        return falla(ErrorNegocio::Interno("TypeError: la fila de la alerta " + std::to_string(id_alerta)));
      if (*senal != "merma") {
        // This is the baseline as it stands now, which other observations may have advanced since
        // the alert. If there is none, nothing is created and base_actualizada stays false.
        if (auto base = PROBAR(leer_linea_base(c, *senal, *entidad, *contexto))) {
          const double x = PROBAR(columna_a_float(alerta->celda("residual")));
          PROBAR(guardar_paso(s, *senal, *entidad, *contexto, PROBAR(avanzar(x, *base)), PROBAR(siguiente(base->n_obs))));
          base_actualizada = true;
        }
      }
    }
    return ValorRespuesta::dict({
        {"id_alerta", py::valor_a_respuesta(id_dado)},
        {"estado", ValorRespuesta::texto(std::string(estado))},
        {"base_actualizada", ValorRespuesta::booleano(base_actualizada)},
    });
  });
}

// Checks estado first, then id, both before opening a session. An id that is no integer and one
// beyond 64 bits end in the same FueraDeRango.
Res<ValorRespuesta> resolver_alerta(const std::filesystem::path& ruta, const ValorPy& id, const ValorPy& estado) {
  const std::string* e = estado.como_str();
  if (!e || (*e != "confirmada" && *e != "descartada" && *e != "legitima"))
    return falla(ErrorNegocio::Valor("estado inválido"));
  const Entero* n = id.como_int();
  const auto id64 = n ? puro::a_i64(*n) : std::nullopt;
  if (!id64) return falla(ErrorNegocio::FueraDeRango());
  return aplicar_resolucion(ruta, *e, *id64, id);
}

}  // namespace nucleo::anomalias
