/*
 * Keeps two ways back into an account whose password is lost, a recovery code and a set of
 * questions, and sets the new password. generar_codigo stores a code as pending and
 * confirmar_codigo moves it to the table that verificar_codigo reads, so a code counts only after
 * its last characters were typed back. Codes and answers are stored as salted keys, so saving and
 * checking must normalise the text alike. restablecer_clave receives no code or answer: its caller
 * must have verified one first. Keys are derived before a write transaction opens, and nothing
 * written in one counts until confirmar.
 */
#include "acceso/recuperacion.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "acceso/auth/claves.h"
#include "acceso/auth/usuarios.h"
#include "acceso/azar.h"
#include "acceso/cripto.h"
#include "acceso/sentencias.h"
#include "puro/pytexto.h"
#include "puro/pytexto_tablas.h"

namespace acceso::recuperacion {

using auth::ErrorAuth;
using nucleo::Conexion;
using nucleo::ValorSql;
using puro::falla;
using sentencias::Transaccion;

namespace {

// A statement joined from literal pieces when the program is built.
template <std::size_t L>
struct Sentencia {
  // Holds exactly L characters with no closing NUL, so the text must be used with its length and
  // never as a C string.
  std::array<char, L> texto{};
  // The view points into this object, which must outlive it; the statements below are constants of
  // the whole program.
  constexpr operator std::string_view() const { return {texto.data(), L}; }
};

// N counts the NUL that closes each literal, so N - 1 characters are copied from each piece. The
// fold runs from left to right with i as the write position: "ab" and "cde" go to offsets 0 and 2
// and give a text of 5.
template <std::size_t... N>
constexpr Sentencia<((N - 1) + ...)> unir(const char (&... partes)[N]) {
  Sentencia<((N - 1) + ...)> r;
  std::size_t i = 0;
  ((std::copy_n(partes, N - 1, r.texto.begin() + i), i += N - 1), ...);
  return r;
}

// Appended to every read of the three tables: a row counts only for the
// person who wrote it.
constexpr char kVigente[] =
    " AND EXISTS (SELECT 1 FROM main.usuarios u WHERE u.id = id_usuario AND u.fecha_creacion IS alta)";
// The owner's creation time at the moment of writing; ?1 is the user id.
constexpr char kAlta[] = "(SELECT fecha_creacion FROM main.usuarios WHERE id = ?1)";

// kVigente begins with AND, so it goes after an existing WHERE condition. Its IS also matches when
// both times are NULL, where = would drop the row. If an id is given to a new person with another
// creation time, the codes and questions of the former one count as 0.
constexpr auto kContarCodigos =
    unir("SELECT COUNT(*) AS n FROM acceso.recuperacion_codigo WHERE id_usuario = ?", kVigente);
constexpr auto kContarPreguntas =
    unir("SELECT COUNT(*) AS n FROM acceso.recuperacion_preguntas WHERE id_usuario = ?", kVigente);
// kAlta reuses ?1, so the user id is bound once and serves both the row and its creation time. The
// conflict clause keeps one pending code per user; creado is named in it because an update would
// otherwise leave the old time.
constexpr auto kGuardarPendiente =
    unir("INSERT INTO acceso.recuperacion_codigo_pendiente (id_usuario, hash, sal, ultimos4, alta) "
         "VALUES (?1, ?2, ?3, ?4, ",
         kAlta,
         ") ON CONFLICT(id_usuario) DO UPDATE SET hash = excluded.hash, "
         "sal = excluded.sal, ultimos4 = excluded.ultimos4, alta = excluded.alta, creado = CURRENT_TIMESTAMP");
constexpr auto kLeerPendiente =
    unir("SELECT hash, sal, ultimos4 FROM acceso.recuperacion_codigo_pendiente WHERE id_usuario = ?", kVigente);
constexpr auto kGuardarCodigo =
    unir("INSERT INTO acceso.recuperacion_codigo (id_usuario, hash, sal, alta) VALUES (?1, ?2, ?3, ", kAlta,
         ") ON CONFLICT(id_usuario) DO UPDATE SET hash = excluded.hash, sal = excluded.sal, alta = excluded.alta, "
         "creado = CURRENT_TIMESTAMP");
constexpr auto kLeerCodigo = unir("SELECT hash, sal FROM acceso.recuperacion_codigo WHERE id_usuario = ?", kVigente);
// Has no conflict clause: guardar_preguntas deletes the user's old rows first, in the same
// transaction.
constexpr auto kGuardarPregunta =
    unir("INSERT INTO acceso.recuperacion_preguntas (id_usuario, n, pregunta, hash, sal, alta) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ",
         kAlta, ")");
// Uses the same order as kLeerClavesPreguntas, so the answer typed for the k-th question shown is
// checked against the k-th key.
constexpr auto kLeerPreguntas =
    unir("SELECT pregunta FROM acceso.recuperacion_preguntas WHERE id_usuario = ?", kVigente, " ORDER BY n");
constexpr auto kLeerClavesPreguntas =
    unir("SELECT hash, sal FROM acceso.recuperacion_preguntas WHERE id_usuario = ?", kVigente, " ORDER BY n");

nucleo::Bytes a_bytes(std::span<const unsigned char> b) { return nucleo::Bytes(b.begin(), b.end()); }

// A fresh salt and the key of `texto` with it.
ResAuth<std::pair<nucleo::Bytes, nucleo::Bytes>> derivar_con_sal_nueva(std::string_view texto) {
  // A new salt for each text, so two equal answers do not end up with the same key.
  const azar::Bytes sal = PROBAR(azar::bytes_aleatorios(auth::kLargoSal));
  const cripto::Digesto clave = auth::derivar_clave(cripto::bytes_de(texto), sal);
  // The key goes first and the salt second; callers unpack the pair in that order.
  return std::pair{a_bytes(clave), a_bytes(sal)};
}

// The statement must name its column n. No row, or a value that is not an integer, counts as 0.
ResAuth<std::int64_t> contar(Conexion& c, std::string_view sql, std::int64_t id_usuario) {
  const auto f = PROBAR(sentencias::filas(c, sql, {ValorSql::entero(id_usuario)}));
  const std::int64_t* n = f.empty() ? nullptr : f.front().celda("n").si_entero();
  return n ? *n : 0;
}

// The plain vowel of a precomposed lower-case vowel with a grave, acute,
// circumflex, tilde or diaeresis; 0 for any other character.
char vocal_sin_tilde(char32_t c) {
  // Expects a character already in lower case. "ñ" is not listed, so it stays a letter apart from
  // "n".
  switch (c) {
    case U'à': case U'á': case U'â': case U'ã': case U'ä': return 'a';
    case U'è': case U'é': case U'ê': case U'ë': return 'e';
    case U'ì': case U'í': case U'î': case U'ï': return 'i';
    case U'ò': case U'ó': case U'ô': case U'õ': case U'ö': return 'o';
    case U'ù': case U'ú': case U'û': case U'ü': return 'u';
    default: return 0;
  }
}

// The combining forms of the marks named above, so "e" followed by U+0301 ends as plain "e", just
// as "é" does.
bool es_tilde_de_vocal(char32_t marca) {
  return marca == 0x300 || marca == 0x301 || marca == 0x302 || marca == 0x303 || marca == 0x308;
}

// One character of the lower-cased answer. The last byte written is ASCII
// only when the last character is, so it alone says whether the text ends
// in a plain vowel or in "n".
void agregar_a_respuesta(std::string& r, char32_t c) {
  // Spaces vanish entirely, so "San José" and "sanjose" are the same answer.
  if (azar::es_espacio_unicode(c)) return;
  if (const char v = vocal_sin_tilde(c)) {
    r.push_back(v);
    return;
  }
  // The test for an empty text comes before back(), which needs at least one byte; an answer may
  // begin with a combining mark.
  if (c >= 0x300 && c <= 0x36F && !r.empty()) {
    const char ultimo = r.back();
    const bool tras_vocal = ultimo == 'a' || ultimo == 'e' || ultimo == 'i' || ultimo == 'o' || ultimo == 'u';
    if (tras_vocal && es_tilde_de_vocal(c)) return;
    // "n" followed by a combining tilde becomes the single letter "ñ", so both spellings of it
    // derive the same key.
    if (ultimo == 'n' && c == 0x303) {
      r.pop_back();
      puro::pytexto::agregar_utf8(r, U'ñ');
      return;
    }
  }
  // Whatever no rule above took is kept, including marks that follow other letters.
  puro::pytexto::agregar_utf8(r, c);
}

}  // namespace

// Finds a user only if the account is active and has the admin role. An unknown name, an inactive
// account and a missing role all give the same empty result.
ResAuth<std::optional<std::int64_t>> buscar_admin(Conexion& c, std::string_view nombre) {
  const auto f = PROBAR(sentencias::filas(
      c,
      "SELECT u.id FROM usuarios u JOIN usuario_roles ur ON ur.id_usuario = u.id "
      "WHERE u.nombre = ? AND u.activo = 1 AND ur.rol = 'admin'",
      {ValorSql::texto(std::string(puro::pytexto::strip(nombre)))}));
  const std::int64_t* id = f.empty() ? nullptr : f.front().celda("id").si_entero();
  return id ? std::optional<std::int64_t>(*id) : std::nullopt;
}

ResAuth<Opciones> opciones_de(Conexion& c, std::int64_t id_usuario) {
  const std::int64_t codigos = PROBAR(contar(
      c, kContarCodigos, id_usuario));
  const std::int64_t preguntas = PROBAR(contar(
      c, kContarPreguntas, id_usuario));
  // A pending code does not count, only a confirmed one. An incomplete set of questions counts as
  // none, since verificar_respuestas would refuse it.
  return Opciones{codigos > 0, preguntas == static_cast<std::int64_t>(kPreguntas)};
}

ResAuth<std::string> generar_codigo(Conexion& c, std::int64_t id_usuario) {
  const std::string codigo = PROBAR(azar::codigo_crockford(kLargoCodigo));
  // The key is derived from the code without dashes, because verificar_codigo normalises what is
  // typed before deriving.
  auto [clave, sal] = PROBAR(derivar_con_sal_nueva(codigo));
  // Replaces an earlier pending code. A confirmed code lives in another table and stays valid
  // until the new one is confirmed.
  PROBAR(sentencias::ejecutar(
      c, kGuardarPendiente,
      {ValorSql::entero(id_usuario), ValorSql::blob(std::move(clave)), ValorSql::blob(std::move(sal)),
       ValorSql::texto(codigo.substr(kLargoCodigo - 4))}));
  // The full code leaves only here; what is stored is its key and last four characters, so it
  // cannot be shown again.
  return agrupar_codigo(codigo);
}

ResAuth<puro::Nada> confirmar_codigo(Conexion& c, std::int64_t id_usuario, std::string_view tecleado) {
  // The pending code read first is what is written.
  Transaccion t = PROBAR(Transaccion::abrir(c, Transaccion::Tipo::Inmediata));
  const auto f = PROBAR(sentencias::filas(
      c, kLeerPendiente,
      {ValorSql::entero(id_usuario)}));
  if (f.empty()) return falla(ErrorAuth::Valor(std::string(kSinCodigoPendiente)));
  const std::string* ultimos = f.front().celda("ultimos4").si_texto();
  const std::string escrito = azar::normalizar_codigo(tecleado);
  // The typed text is normalised and must equal the four stored characters exactly; typing the
  // whole code does not match.
  if (ultimos == nullptr || !cripto::iguales_en_tiempo_constante(cripto::bytes_de(escrito), cripto::bytes_de(*ultimos)))
    return falla(ErrorAuth::Valor(std::string(kUltimosNoCoinciden)));
  // The key and salt pass over as they are, so the full code is not needed again. The statement
  // replaces any code confirmed earlier.
  PROBAR(sentencias::ejecutar(
      c, kGuardarCodigo,
      {ValorSql::entero(id_usuario), f.front().celda("hash"), f.front().celda("sal")}));
  // Spends the pending code in the same transaction; confirming again finds none.
  PROBAR(sentencias::ejecutar(c, "DELETE FROM acceso.recuperacion_codigo_pendiente WHERE id_usuario = ?",
                              {ValorSql::entero(id_usuario)}));
  PROBAR(t.confirmar());
  return puro::Nada{};
}

ResAuth<bool> verificar_codigo(Conexion& c, std::int64_t id_usuario, std::string_view tecleado) {
  const auto f = PROBAR(sentencias::filas(
      c, kLeerCodigo,
      {ValorSql::entero(id_usuario)}));
  // A user without a code gets false, like a wrong code, and not an error.
  if (f.empty()) return false;
  const nucleo::Bytes* hash = f.front().celda("hash").si_blob();
  const nucleo::Bytes* sal = f.front().celda("sal").si_blob();
  if (hash == nullptr || sal == nullptr) return false;
  return auth::verificar_clave(cripto::bytes_de(azar::normalizar_codigo(tecleado)), *sal, *hash);
}

ResAuth<puro::Nada> guardar_preguntas(Conexion& c, std::int64_t id_usuario, std::span<const ParPregunta> pares) {
  if (pares.size() != kPreguntas) return falla(ErrorAuth::Valor(std::string(kTresPreguntas)));
  struct Fila {
    std::string pregunta;
    nucleo::Bytes clave, sal;
  };
  // The whole set is checked and derived before the first write, so a bad third question leaves
  // the old set untouched and no transaction stays open during the derivations.
  std::vector<Fila> filas;
  for (std::size_t k = 0; k < pares.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    const std::string pregunta(puro::pytexto::strip(pares[k].first));
    if (pregunta.empty()) return falla(ErrorAuth::Valor("Escribí la pregunta " + n + "."));
    // The limit counts characters and not bytes, and applies to the answer as typed, before its
    // spaces are removed.
    if (puro::pytexto::contar_caracteres(pregunta) > kMaximoCaracteres ||
        puro::pytexto::contar_caracteres(pares[k].second) > kMaximoCaracteres)
      return falla(ErrorAuth::Valor("La pregunta " + n + " o su respuesta tiene más de " +
                                    std::to_string(kMaximoCaracteres) + " caracteres."));
    const std::string respuesta = normalizar_respuesta(pares[k].second);
    // Tested after normalising: an answer made only of spaces is empty by then, and any blank
    // entry would match it.
    if (respuesta.empty()) return falla(ErrorAuth::Valor(std::string(kFaltaRespuesta)));
    auto [clave, sal] = PROBAR(derivar_con_sal_nueva(respuesta));
    filas.push_back({pregunta, std::move(clave), std::move(sal)});
  }

  Transaccion t = PROBAR(Transaccion::abrir(c));
  // Deletes by id alone, without kVigente, so rows left by a former owner of the id go too.
  PROBAR(sentencias::ejecutar(c, "DELETE FROM acceso.recuperacion_preguntas WHERE id_usuario = ?",
                              {ValorSql::entero(id_usuario)}));
  for (std::size_t k = 0; k < filas.size(); ++k)
    PROBAR(sentencias::ejecutar(
        c, kGuardarPregunta,
        {ValorSql::entero(id_usuario), ValorSql::entero(static_cast<std::int64_t>(k + 1)),
         ValorSql::texto(filas[k].pregunta), ValorSql::blob(std::move(filas[k].clave)),
         ValorSql::blob(std::move(filas[k].sal))}));
  PROBAR(t.confirmar());
  return puro::Nada{};
}

ResAuth<std::vector<std::string>> preguntas_de(Conexion& c, std::int64_t id_usuario) {
  const auto f = PROBAR(sentencias::filas(
      c, kLeerPreguntas,
      {ValorSql::entero(id_usuario)}));
  std::vector<std::string> preguntas;
  for (const auto& fila : f) preguntas.push_back(nucleo::str_de_celda(fila.celda("pregunta")));
  return preguntas;
}

// Needs one answer for each question, in the order of preguntas_de. All must be right, and the
// result does not tell which one failed.
ResAuth<bool> verificar_respuestas(Conexion& c, std::int64_t id_usuario, std::span<const std::string> respuestas) {
  const auto f = PROBAR(sentencias::filas(
      c, kLeerClavesPreguntas,
      {ValorSql::entero(id_usuario)}));
  // The time taken must not tell how many questions or answers there were,
  // nor which answer was wrong: every call derives three keys.
  static const nucleo::Bytes kSinSal(auth::kLargoSal, 0);
  static const nucleo::Bytes kSinClave;
  // Starts false when either count is wrong, and the loop can only keep it or turn it false. With
  // two answers given, the third round derives a key from an empty text and the result stays
  // false.
  bool todas = f.size() == kPreguntas && respuestas.size() == kPreguntas;
  for (std::size_t k = 0; k < kPreguntas; ++k) {
    const nucleo::Bytes* hash = k < f.size() ? f[k].celda("hash").si_blob() : nullptr;
    const nucleo::Bytes* sal = k < f.size() ? f[k].celda("sal").si_blob() : nullptr;
    const std::string respuesta = normalizar_respuesta(k < respuestas.size() ? respuestas[k] : "");
    const bool igual =
        auth::verificar_clave(cripto::bytes_de(respuesta), sal ? *sal : kSinSal, hash && sal ? *hash : kSinClave);
    // `igual` is already computed when the && is evaluated, so an early wrong answer does not skip
    // a derivation.
    todas = igual && todas;
  }
  return todas;
}

ResAuth<Opciones> restablecer_clave(Conexion& c, std::int64_t id_usuario, std::string_view clave,
                                    bool conservar_codigo) {
  if (!auth::regla_clave_fuerte(clave)) return falla(ErrorAuth::Valor(std::string(auth::kMensajeClaveDebil)));
  auth::ClaveGuardada nueva = PROBAR(auth::guardar_clave(clave));
  Transaccion t = PROBAR(Transaccion::abrir(c));
  const std::int64_t cambiadas = PROBAR(sentencias::ejecutar(
      c, "UPDATE main.usuarios SET pin_hash = ?, pin_salt = ? WHERE id = ? AND activo = 1",
      {ValorSql::blob(std::move(nueva.hash)), ValorSql::blob(std::move(nueva.sal)), ValorSql::entero(id_usuario)}));
  // No row changes when the user does not exist or is inactive. The return comes before confirmar.
  if (cambiadas != 1) return falla(ErrorAuth::Valor(std::string(kCuentaInactiva)));
  // Sessions opened with the old password end together with it.
  PROBAR(auth::cerrar_sesiones_de_usuario(c, id_usuario));
  // The code that served for this reset is spent. It goes in the same
  // transaction as the password: a reset answered as failed must leave the
  // old password in force, and a new one must never leave the code usable.
  if (!conservar_codigo)
    PROBAR(sentencias::ejecutar(c, "DELETE FROM acceso.recuperacion_codigo WHERE id_usuario = ?",
                                {ValorSql::entero(id_usuario)}));
  PROBAR(t.confirmar());
  // Read after the change is confirmed, so the caller sees what is left: without conservar_codigo
  // the code no longer counts.
  return opciones_de(c, id_usuario);
}

std::string agrupar_codigo(std::string_view codigo) {
  std::string r;
  // Groups of four with a dash before each one but the first: "ABCDEFGHJK" gives "ABCD-EFGH-JK".
  // substr shortens the last group by itself.
  for (std::size_t i = 0; i < codigo.size(); i += 4) {
    if (i > 0) r.push_back('-');
    r.append(codigo.substr(i, 4));
  }
  return r;
}

// Lowers the case, drops spaces and takes the marks off vowels: " Peñón del Águila" gives
// "peñondelaguila". Saved keys were derived from this result, so a change in these rules would
// make answers already stored stop matching.
std::string normalizar_respuesta(std::string_view respuesta) {
  std::string r;
  r.reserve(respuesta.size());
  for (std::size_t i = 0; i < respuesta.size();) {
    const puro::pytexto::Caracter c = puro::pytexto::decodificar(respuesta, i);
    if (!c.valido) {
      // Bytes that are not valid UTF-8 are kept as they came, so the same input still gives the
      // same key.
      r.append(respuesta.substr(i, c.largo));
    } else if (auto minuscula = puro::pytexto_tablas::buscar(puro::pytexto_tablas::minusculas(), c.punto)) {
      // The table's entries are the context-free full mappings ("İ" gives
      // "i" and a combining dot; "Σ" always "σ").
      for (std::size_t j = 0; j < minuscula->size();) {
        const puro::pytexto::Caracter m = puro::pytexto::decodificar(*minuscula, j);
        agregar_a_respuesta(r, m.punto);
        j += m.largo;
      }
    } else {
      // Characters without an entry in the lower-case table go through the same rules as those
      // that have one.
      agregar_a_respuesta(r, c.punto);
    }
    i += c.largo;
  }
  return r;
}

}  // namespace acceso::recuperacion
