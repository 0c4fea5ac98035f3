/*
 * Registers the SQL functions on a connection and implements them as SQLite callbacks. Each
 * callback checks the storage class of its arguments itself, since SQLite passes values of any
 * class, and then ends with a number, NULL or an error that fails the statement. The line amount
 * and the refund share one calculation, which tries 128-bit integer arithmetic first and falls
 * back to the general one. Helpers that fail set the error on the context themselves, so their
 * callers only have to return.
 */
#include "nucleo/funciones_sql.h"

#include <sqlite3.h>

#include <cmath>
#include <optional>
#include <string_view>

#include "nucleo/binario.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/filas.h"
#include "puro/cantidades.h"
#include "puro/diagnostico.h"
#include "puro/utf8.h"

namespace nucleo {

namespace {

// The name and argument count under which SQLite finds the function, and the callback it runs for
// each call.
struct FuncionSql {
  const char* nombre;
  int argumentos;
  void (*cuerpo)(sqlite3_context*, int, sqlite3_value**);
};

// Every function registered on every connection.
constexpr FuncionSql kFunciones[] = {
    {"monto_linea", 3, &funciones_sql::monto_linea},
    {"costo_unitario", 3, &funciones_sql::costo_unitario},
    {"monto_tramo_reintegro", 4, &funciones_sql::monto_tramo_reintegro},
};

}  // namespace

// Stops at the first failure; functions registered before it stay on the connection.
puro::Resultado<puro::Nada, ErrorSqlite> registrar_funciones_sql(sqlite3* db) {
  for (const FuncionSql& f : kFunciones) {
    // SQLITE_DETERMINISTIC promises the same result for the same arguments, which lets SQLite
    // reuse a result. A function that read a clock or a table could not be registered this way.
    int rc = sqlite3_create_function_v2(db, f.nombre, f.argumentos, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        f.cuerpo, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return puro::falla(leer_error_sqlite(db, rc));
  }
  return puro::Nada{};
}

}  // namespace nucleo

namespace nucleo::funciones_sql {

namespace {

// The text is asked for before its length, because the conversion to UTF-8 can change the byte
// count. Using the length keeps embedded zero bytes, and a null pointer gives an empty string.
std::string texto_de(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v))) : std::string();
}

// SQLite returns a null pointer for a zero-length blob, hence the check before building the range.
Bytes bytes_de(sqlite3_value* v) {
  const auto* b = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
  const int n = sqlite3_value_bytes(v);
  return b ? Bytes(b, b + n) : Bytes();
}

// SQLite copies the message, so a temporary string may be passed.
void fallar(sqlite3_context* ctx, const std::string& m) {
  sqlite3_result_error(ctx, m.data(), static_cast<int>(m.size()));
}

}  // namespace

std::string forma_valor_sql(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return "Null";
    case SQLITE_INTEGER: return "Integer(" + std::to_string(sqlite3_value_int64(v)) + ")";
    case SQLITE_FLOAT: return "Real(" + puro::forma_diagnostica_float(sqlite3_value_double(v)) + ")";
    case SQLITE_TEXT: return "Text(" + puro::diagnostico::citar(puro::utf8::reparar(texto_de(v))) + ")";
    default: return "Blob(" + lista_de_bytes(bytes_de(v)) + ")";
  }
}

// The order of checks decides the answer: a cost of the wrong class fails first, then NULLs and
// unknown units give NULL, and only then does a zero divisor fail. So (NULL, 0, 'kg') is NULL,
// while (1, 0, 'kg') is an error.
void costo_unitario(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 3) return fallar(ctx, "costo_unitario necesita 3 argumentos");
  std::optional<int64_t> costo[2];
  for (int i = 0; i < 2; ++i) {
    switch (sqlite3_value_type(argv[i])) {
      case SQLITE_NULL: break;
      case SQLITE_INTEGER: costo[i] = sqlite3_value_int64(argv[i]); break;
      case SQLITE_FLOAT: return fallar(ctx, "argumento no entero: " + forma_valor_sql(argv[i]));
      case SQLITE_TEXT: return fallar(ctx, "argumento no entero: Text(" + lista_de_bytes(bytes_de(argv[i])) + ")");
      default: return fallar(ctx, "argumento no entero: Blob(" + lista_de_bytes(bytes_de(argv[i])) + ")");
    }
  }
  if (sqlite3_value_type(argv[2]) != SQLITE_TEXT || !costo[0] || !costo[1]) return sqlite3_result_null(ctx);
  const std::string unidad = puro::utf8::reparar(texto_de(argv[2]));
  if (!puro::cantidades::buscar_unidad(unidad).ok()) return sqlite3_result_null(ctx);
  if (*costo[1] == 0) return fallar(ctx, "Fraction(_, 0)");
  auto fraccion = cantidades_plata::costo_por_unidad(*costo[0], *costo[1], unidad);
  if (!fraccion.ok()) return fallar(ctx, fraccion.error().mensaje);
  // The fraction is still exact here, so this division is the only rounding. For (250, 1, 'kg') it
  // is 250 * 1000000 / 100 = 2500000.0.
  auto x = puro::numeros::dividir_enteros_a_float(fraccion->numerador, fraccion->denominador);
  if (!x) return fallar(ctx, "integer division result too large for a float");
  sqlite3_result_double(ctx, *x);
}

namespace {

// The stored line's usual arguments, an integer quantity and price and a
// known unit's name: cantidad × precio / factor rounded half away from zero,
// as the exact fraction gives it, worked out in 128 bits. None when the
// arguments are of another kind or the amount is beyond 2^53 (no longer
// exact as a float): the exact arithmetic then decides.
std::optional<double> monto_entero(sqlite3_value* arg_cantidad, sqlite3_value* arg_unidad, sqlite3_value* arg_precio) {
  // Leaving here sets no error: the general path repeats the class checks and words the failures.
  if (sqlite3_value_type(arg_cantidad) != SQLITE_INTEGER || sqlite3_value_type(arg_precio) != SQLITE_INTEGER ||
      sqlite3_value_type(arg_unidad) != SQLITE_TEXT)
    return std::nullopt;
  const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(arg_unidad));
  auto unidad = puro::cantidades::buscar_unidad(std::string_view(t, static_cast<size_t>(sqlite3_value_bytes(arg_unidad))));
  if (!unidad.ok()) return std::nullopt;
  // Two 64-bit factors give at most 2^126 in size, so the product cannot overflow.
  const __int128 producto = static_cast<__int128>(sqlite3_value_int64(arg_cantidad)) * sqlite3_value_int64(arg_precio);
  const __int128 factor = (*unidad)->factor;
  // Adding one before negating and again afterwards keeps the negation in range even for the
  // lowest 128-bit value: -500 goes through 499 to 500.
  const unsigned __int128 absoluto =
      producto < 0 ? static_cast<unsigned __int128>(-(producto + 1)) + 1 : static_cast<unsigned __int128>(producto);
  unsigned __int128 q = absoluto / static_cast<unsigned __int128>(factor);
  // Half or more of the factor rounds up. 333500 'kg' at 1000 leaves 333 and a remainder of
  // 500000; doubled it reaches 1000000, so the result is 334. Working on the absolute value makes
  // ties go away from zero.
  if ((absoluto % static_cast<unsigned __int128>(factor)) * 2 >= static_cast<unsigned __int128>(factor)) ++q;
  if (q > (static_cast<unsigned __int128>(1) << 53)) return std::nullopt;
  const double x = static_cast<double>(static_cast<int64_t>(q));
  // A negative product that rounds to zero gives 0.0, not -0.0.
  return producto < 0 && q != 0 ? -x : x;
}

// The arithmetic of monto_linea over (cantidad, unidad, precio); false when
// the statement has already been failed.
bool calcular(sqlite3_context* ctx, sqlite3_value* arg_cantidad, sqlite3_value* arg_unidad, sqlite3_value* arg_precio,
              std::optional<double>& monto) {
  // An empty result is not a NULL amount, only a sign that the general path must decide.
  if (const auto rapido = monto_entero(arg_cantidad, arg_unidad, arg_precio)) {
    monto = rapido;
    return true;
  }
  std::optional<puro::Entero> cantidad;
  // The quantity is judged before the price, so when both are of a wrong class the message names
  // the quantity.
  switch (sqlite3_value_type(arg_cantidad)) {
    case SQLITE_NULL: break;
    case SQLITE_INTEGER: cantidad = puro::Entero(sqlite3_value_int64(arg_cantidad)); break;
    default: return fallar(ctx, "argumento no entero: " + forma_valor_sql(arg_cantidad)), false;
  }
  puro::ValorPy unidad;
  switch (sqlite3_value_type(arg_unidad)) {
    case SQLITE_INTEGER: unidad = puro::ValorPy::Int(sqlite3_value_int64(arg_unidad)); break;
    case SQLITE_FLOAT: unidad = puro::ValorPy::Float(sqlite3_value_double(arg_unidad)); break;
    case SQLITE_TEXT: unidad = puro::ValorPy::Str(puro::utf8::reparar(texto_de(arg_unidad))); break;
    default: break;  // NULL and BLOB read as None
  }
  std::optional<puro::numeros::NumeroPy> precio;
  switch (sqlite3_value_type(arg_precio)) {
    case SQLITE_NULL: break;
    case SQLITE_INTEGER: precio = puro::Entero(sqlite3_value_int64(arg_precio)); break;
    case SQLITE_FLOAT: precio = sqlite3_value_double(arg_precio); break;
    default: return fallar(ctx, "precio no numérico: " + forma_valor_sql(arg_precio)), false;
  }
  // Success may still carry no amount, as with an unknown unit or a NULL price; the callers turn
  // that into NULL.
  auto r = puro::cantidades::calcular_monto_linea(cantidad, unidad, precio);
  if (!r.ok()) return fallar(ctx, r.error().mensaje), false;
  monto = *r;
  return true;
}

// Python's round() of a line amount, which is a float.
std::optional<puro::Entero> redondeado(sqlite3_context* ctx, double x) {
  // NaN and infinity have no integer value, so they fail the statement before the conversion; an
  // empty result means the error is already set.
  if (std::isnan(x)) return fallar(ctx, "cannot convert float NaN to integer"), std::nullopt;
  if (std::isinf(x)) return fallar(ctx, "cannot convert float infinity to integer"), std::nullopt;
  return entero_exacto_de_float(redondear_float(x, 0));
}

}  // namespace

void monto_linea(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 3) return fallar(ctx, "monto_linea necesita 3 argumentos");
  std::optional<double> monto;
  if (!calcular(ctx, argv[0], argv[1], argv[2], monto)) return;
  if (!monto) return sqlite3_result_null(ctx);
  sqlite3_result_double(ctx, *monto);
}

void monto_tramo_reintegro(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 4) return fallar(ctx, "monto_tramo_reintegro necesita 4 argumentos");
  std::optional<double> desde, hasta;
  // Both ends are calculated before either is tested for NULL, so a failure at `hasta` wins over a
  // NULL at `desde`.
  if (!calcular(ctx, argv[0], argv[2], argv[3], desde) || !calcular(ctx, argv[1], argv[2], argv[3], hasta)) return;
  if (!desde || !hasta) return sqlite3_result_null(ctx);
  const auto a = redondeado(ctx, *desde);
  if (!a) return;
  const auto b = redondeado(ctx, *hasta);
  if (!b) return;
  // Each end is rounded before subtracting, so consecutive stretches cancel out: 333500 to 667000
  // 'kg' at 1000 is 667 - 334 = 333. The integers have no fixed width, so only the final
  // difference has to fit 64 bits.
  const puro::Entero tramo = *b - *a;
  const auto n = puro::a_i64(tramo);
  if (!n) return fallar(ctx, "Python int too large to convert to SQLite INTEGER");
  sqlite3_result_int64(ctx, *n);
}

}  // namespace nucleo::funciones_sql
