/*
 * Decides whether a request signed by a paired device is accepted, and spends its counter. The
 * header values are first read into an AparatoFirmante, which brings the key from the device's row
 * without writing. The canonical text is then rebuilt from the request and its signature checked,
 * and after that a write transaction moves the counter window kept in the same row. The first step
 * that fails ends the check with a FalloFirma, from which the answer's code, status and message
 * are drawn.
 */
#include "acceso/firma.h"

#include <sqlite3.h>

#include <bit>

#include "acceso/cripto.h"
#include "acceso/sentencias.h"
#include "puro/pytexto.h"

namespace acceso::firma {

using nucleo::Conexion;
using nucleo::ErrorSqlite;
using puro::falla;

namespace {

constexpr std::string_view kNoVinculado =
    "Este aparato ya no está vinculado. Pedile al admin que lo vuelva a vincular desde Administración.";

// Without the Unicode white space at its ends, as the headers' values are
// trimmed before they are read as numbers.
std::string_view recortar(std::string_view t) {
  // Invalid UTF-8 ends the trimming too: such bytes stay in the text and leer_digitos refuses
  // them.
  while (!t.empty()) {
    const auto c = puro::pytexto::decodificar(t, 0);
    if (!c.valido || !azar::es_espacio_unicode(c.punto)) break;
    t.remove_prefix(c.largo);
  }
  while (!t.empty()) {
    const auto c = puro::pytexto::decodificar_anterior(t, t.size());
    if (!c.valido || !azar::es_espacio_unicode(c.punto)) break;
    t.remove_suffix(c.largo);
  }
  return t;
}

// ASCII digits only, at least one, no overflow past `tope`.
std::optional<std::uint64_t> leer_digitos(std::string_view t, std::uint64_t tope) {
  // Also reached by a value of nothing but white space or a lone sign, once the caller has
  // stripped it.
  if (t.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char ch : t) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(ch - '0');
    // Tested before multiplying, so n * 10 + d neither wraps nor passes `tope`. For tope 2^63 - 1
    // and the text 9223372036854775808, the last digit meets n = 922337203685477580, while (tope -
    // 8) / 10 is 922337203685477579: refused. With tope 2^63 the same text passes.
    if (n > (tope - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

std::optional<std::int64_t> leer_id(std::string_view t) {
  t = recortar(t);
  const bool negativo = !t.empty() && t.front() == '-';
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  const auto n = leer_digitos(t, negativo ? std::uint64_t{1} << 63 : INT64_MAX);
  if (!n) return std::nullopt;
  // Negated while still unsigned, because 2^63 has no positive int64_t: 0 - 2^63 wraps to 2^63,
  // which converts to the lowest int64_t.
  return negativo ? static_cast<std::int64_t>(0 - *n) : static_cast<std::int64_t>(*n);
}

// A minus is not stripped, so "-5" fails at its first character. The digits may fill 64 bits and
// the limit comes after: 2^53 passes, 2^53 + 1 does not.
std::optional<std::uint64_t> leer_contador(std::string_view t) {
  t = recortar(t);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  const auto n = leer_digitos(t, UINT64_MAX);
  if (!n || *n > kContadorMaximo) return std::nullopt;
  return n;
}

FalloFirma fallo_de_base(const ErrorSqlite& e) {
  return es_base_ocupada(e) ? FalloFirma::BaseOcupada : FalloFirma::BaseNoDisponible;
}

// One statement of the check, its failure told as the check's.
puro::Resultado<puro::Nada, FalloFirma> correr(Conexion& c, std::string_view sql) {
  if (auto r = sentencias::ejecutar(c, sql); !r) return falla(fallo_de_base(r.error()));
  return puro::Nada{};
}

// Inside the write transaction: the window read, moved and written back.
puro::Resultado<puro::Nada, FalloFirma> gastar_contador(Conexion& c, const AparatoFirmante& f) {
  // Both are read anew under the write lock; AparatoFirmante carries just the counter that the
  // request brought.
  std::int64_t contador;
  std::uint64_t ventana;
  {
    auto s = c.preparar_cacheada("SELECT contador, ventana FROM acceso.aparatos WHERE id = ?1");
    if (!s) return falla(fallo_de_base(s.error()));
    sqlite3_bind_int64(s->get(), 1, f.id);
    const int rc = sqlite3_step(s->get());
    // The header check did find this device, so no row here means it was deleted in between.
    if (rc == SQLITE_DONE) return falla(FalloFirma::AparatoDesconocido);
    if (rc != SQLITE_ROW) return falla(fallo_de_base(nucleo::leer_error_sqlite(c.db(), rc)));
    contador = sqlite3_column_int64(s->get(), 0);
    // SQLite integers are signed, so the window is stored by its bit pattern: with bit 63 set the
    // column holds a negative number.
    ventana = std::bit_cast<std::uint64_t>(sqlite3_column_int64(s->get(), 1));
  }
  const auto nueva = avanzar_ventana(contador, ventana, f.contador);
  // Returning ahead of the UPDATE leaves ultimo_uso as it was, too.
  if (!nueva) return falla(FalloFirma::ContadorRepetido);
  auto s = c.preparar_cacheada(
      "UPDATE acceso.aparatos SET contador = ?1, ventana = ?2, ultimo_uso = CURRENT_TIMESTAMP WHERE id = ?3");
  if (!s) return falla(fallo_de_base(s.error()));
  sqlite3_bind_int64(s->get(), 1, nueva->contador);
  sqlite3_bind_int64(s->get(), 2, std::bit_cast<std::int64_t>(nueva->bits));
  sqlite3_bind_int64(s->get(), 3, f.id);
  if (const int rc = sqlite3_step(s->get()); rc != SQLITE_DONE)
    return falla(fallo_de_base(nucleo::leer_error_sqlite(c.db(), rc)));
  return puro::Nada{};
}

}  // namespace

std::string_view codigo_de_fallo(FalloFirma f) {
  // There is no default case, so a compiler can warn about a kind left out; the return after the
  // switch serves a value outside the enumeration.
  switch (f) {
    case FalloFirma::BaseNoDisponible: return "base_no_disponible";
    case FalloFirma::BaseOcupada: return "base_ocupada";
    case FalloFirma::SinFirma: return "sin_firma";
    case FalloFirma::AparatoDesconocido: return "aparato_desconocido";
    case FalloFirma::AparatoDesvinculado: return "aparato_desvinculado";
    case FalloFirma::FirmaInvalida: return "firma_invalida";
    case FalloFirma::ContadorRepetido: return "contador_repetido";
  }
  return "firma_invalida";
}

int estado_http_de_fallo(FalloFirma f) {
  return f == FalloFirma::BaseNoDisponible || f == FalloFirma::BaseOcupada ? 503 : 401;
}

std::string_view mensaje_de_fallo(FalloFirma f) {
  switch (f) {
    case FalloFirma::BaseNoDisponible:
      return "No se pudo leer la base de datos para revisar el pedido. Probá de nuevo en un momento.";
    case FalloFirma::BaseOcupada: return "La base de datos está ocupada. Probá de nuevo en un momento.";
    case FalloFirma::SinFirma:
      return "Este aparato no está vinculado. Pedile al admin que lo vincule desde Administración.";
    // One text for both kinds; codigo_de_fallo still tells them apart.
    case FalloFirma::AparatoDesconocido:
    case FalloFirma::AparatoDesvinculado: return kNoVinculado;
    case FalloFirma::FirmaInvalida: return "El pedido no vino firmado por este aparato.";
    case FalloFirma::ContadorRepetido: return "Ese pedido ya se recibió.";
  }
  return "El pedido no vino firmado por este aparato.";
}

bool es_base_ocupada(const ErrorSqlite& e) {
  // Extended codes keep the primary one in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
  // 0xff is 5, SQLITE_BUSY.
  const int primario = e.codigo & 0xff;
  return primario == SQLITE_BUSY || primario == SQLITE_LOCKED;
}

puro::Resultado<AparatoFirmante, FalloFirma> leer_aparato_firmante(Conexion& c, std::optional<std::string_view> aparato,
                                                                  std::optional<std::string_view> contador,
                                                                  std::optional<std::string_view> firma) {
  if (!aparato || !contador || !firma) return falla(FalloFirma::SinFirma);
  const auto id = leer_id(*aparato);
  const auto n = leer_contador(*contador);
  // Both numbers are judged before the database is read. A header that is present but empty ends
  // here, not in SinFirma.
  if (!id || !n) return falla(FalloFirma::FirmaInvalida);

  // The third column is 1 for a device paired without a user, or while the pairer's row keeps the
  // creation time noted at pairing, so an id given again to a later user does not match. IS,
  // unlike =, takes two NULLs as equal.
  auto s = c.preparar_cacheada(
      "SELECT clave, activo, (vinculado_por IS NULL OR EXISTS (SELECT 1 FROM main.usuarios u WHERE u.id = "
      "vinculado_por AND u.fecha_creacion IS vinculado_por_alta)) FROM acceso.aparatos WHERE id = ?1");
  if (!s) return falla(fallo_de_base(s.error()));
  sqlite3_bind_int64(s->get(), 1, *id);
  const int rc = sqlite3_step(s->get());
  if (rc == SQLITE_DONE) return falla(FalloFirma::AparatoDesconocido);
  if (rc != SQLITE_ROW) return falla(fallo_de_base(nucleo::leer_error_sqlite(c.db(), rc)));
  if (sqlite3_column_int64(s->get(), 1) == 0 || sqlite3_column_int64(s->get(), 2) == 0)
    return falla(FalloFirma::AparatoDesvinculado);
  // The blob's memory belongs to SQLite and lasts no longer than the statement's current row, so
  // the result takes a copy. The size is asked for after the blob, the order SQLite recommends.
  const auto* clave = static_cast<const unsigned char*>(sqlite3_column_blob(s->get(), 0));
  const auto largo = static_cast<std::size_t>(sqlite3_column_bytes(s->get(), 0));
  return AparatoFirmante{std::string(*firma), azar::Bytes(clave, clave + largo), *id, *n};
}

std::string texto_canonico(std::string_view metodo, std::string_view ruta_y_consulta, std::string_view resumen_hex,
                           std::int64_t id, std::uint64_t contador) {
  std::string t;
  // The 48 covers five line breaks and two numbers of at most 20 characters, 45 in all.
  t.reserve(kEtiquetaPedido.size() + metodo.size() + ruta_y_consulta.size() + resumen_hex.size() + 48);
  t.append(kEtiquetaPedido).push_back('\n');
  t.append(metodo).push_back('\n');
  t.append(ruta_y_consulta).push_back('\n');
  t.append(resumen_hex).push_back('\n');
  t.append(std::to_string(id)).push_back('\n');
  t.append(std::to_string(contador));
  return t;
}

std::optional<Ventana> avanzar_ventana(std::int64_t d, std::uint64_t w, std::uint64_t c) {
  if (c == 0) return std::nullopt;
  // Compared in 128 bits because d is signed and c is not: a mixed 64-bit comparison would turn a
  // stored -5 into a huge number.
  if (static_cast<__int128>(c) > d) {
    // The window slides by the jump and bit 0 marks c. From d = 3 and w = 0b101 (3 and 1
    // accepted), c = 5 jumps 2 and gives 0b10101: 5, 3 and 1.
    const __int128 salto = static_cast<__int128>(c) - d;
    // A shift by 64 or more is undefined: such a jump keeps only the new counter.
    const std::uint64_t bits = salto < static_cast<__int128>(kVentana) ? (w << static_cast<int>(salto)) | 1 : 1;
    return Ventana{static_cast<std::int64_t>(c), bits};
  }
  // Here c is at most d, so the difference cannot go below 0. With d = 3 and w = 0b101, c = 2 is
  // bit 1, still free, and gives 0b111; c = 1 is bit 2, already set, and is refused.
  const std::uint64_t atras = static_cast<std::uint64_t>(d) - c;
  if (atras >= kVentana) return std::nullopt;
  const std::uint64_t bit = std::uint64_t{1} << atras;
  if ((w & bit) != 0) return std::nullopt;
  return Ventana{d, w | bit};
}

puro::Resultado<std::int64_t, FalloFirma> verificar_pedido_firmado(Conexion& c, const AparatoFirmante& f,
                                                                  std::string_view metodo,
                                                                  std::string_view ruta_y_consulta,
                                                                  std::string_view resumen_hex) {
  const std::string texto = texto_canonico(metodo, ruta_y_consulta, resumen_hex, f.id, f.contador);
  if (!azar::verificar_hmac_hex(f.clave, cripto::bytes_de(texto), f.firma)) return falla(FalloFirma::FirmaInvalida);

  // The write lock comes before the window is read.
  PROBAR(correr(c, "BEGIN IMMEDIATE"));
  // Once COMMIT succeeds the counter stays spent, even if the request's own work fails later:
  // another try needs a new counter.
  auto gastado = gastar_contador(c, f);
  if (gastado) gastado = correr(c, "COMMIT");
  if (!gastado) {
    // A refused counter leaves the transaction open, while some SQLite errors have already rolled
    // it back, hence the question. The ROLLBACK's own result is dropped so that the first failure
    // is the one told.
    if (!sqlite3_get_autocommit(c.db())) (void)correr(c, "ROLLBACK");
    return falla(gastado.error());
  }
  return f.id;
}

puro::Resultado<std::int64_t, FalloFirma> verificar_pedido_con_cuerpo(Conexion& c, const AparatoFirmante& f,
                                                                     std::string_view metodo,
                                                                     std::string_view ruta_y_consulta,
                                                                     std::span<const unsigned char> cuerpo) {
  // The digest is taken from the body as it arrived, so a changed body gives another canonical
  // text and ends in FirmaInvalida.
  return verificar_pedido_firmado(c, f, metodo, ruta_y_consulta, azar::a_hex(cripto::sha256(cuerpo)));
}

}  // namespace acceso::firma
