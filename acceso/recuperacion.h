// How an administrator who forgot the password gets back in without outside
// help: a recovery code the system generates and the administrator keeps
// outside it, or three questions with answers the administrator writes. Both
// are prepared beforehand while logged in; this module stores and checks
// them and resets the password at the end of a successful recovery.
//
// Codes and answers are never stored, only their key (derivar_clave) with a
// fresh salt. Every row records its owner's `usuarios.fecha_creacion` in
// `alta` and counts only while a user with that id still has that creation
// time: after a restore brings back an older pos.db, or an id is taken by
// another person, the former person's rows are inert.
//
// Every operation runs on the caller's access connection; a failing
// statement is Interno "sqlite: {error}".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acceso/auth/lectores.h"
#include "nucleo/conexion.h"

namespace acceso::recuperacion {

using auth::ResAuth;

inline constexpr std::size_t kLargoCodigo = 32;  // Crockford characters, 160 bits
inline constexpr std::size_t kPreguntas = 3;
inline constexpr std::size_t kMaximoCaracteres = 200;  // of a question and of an answer

inline constexpr std::string_view kSinCodigoPendiente = "No hay un código nuevo para confirmar. Generá uno de nuevo.";
inline constexpr std::string_view kUltimosNoCoinciden = "Los cuatro caracteres no coinciden. Revisá tu copia.";
inline constexpr std::string_view kTresPreguntas = "Tienen que ser tres preguntas, cada una con su respuesta.";
inline constexpr std::string_view kFaltaRespuesta = "Escribí una respuesta.";
inline constexpr std::string_view kCuentaInactiva = "Esa cuenta ya no está activa.";

// What a user has prepared: a confirmed code, and the three questions.
struct Opciones {
  bool codigo = false;
  bool preguntas = false;
  friend bool operator==(const Opciones&, const Opciones&) = default;
};

// The active user holding the role admin with that name (trimmed as
// Python's str.strip() trims); none otherwise.
ResAuth<std::optional<std::int64_t>> buscar_admin(nucleo::Conexion& c, std::string_view nombre);

ResAuth<Opciones> opciones_de(nucleo::Conexion& c, std::int64_t id_usuario);

// A new code, pending until confirmed, replacing any pending one; the code
// in groups of four. An active code keeps working until the confirmation.
ResAuth<std::string> generar_codigo(nucleo::Conexion& c, std::int64_t id_usuario);

// Turns the pending code into the active one (replacing it) when `tecleado`,
// normalised as codes are, is its last four characters: one transaction.
// Refusals are Valor kSinCodigoPendiente or kUltimosNoCoinciden; the pending
// code then stays.
ResAuth<puro::Nada> confirmar_codigo(nucleo::Conexion& c, std::int64_t id_usuario, std::string_view tecleado);

// Whether the typed code (blanks, "-" and case ignored) is the user's active
// code. Never consumes it.
ResAuth<bool> verificar_codigo(nucleo::Conexion& c, std::int64_t id_usuario, std::string_view tecleado);

// (question, answer) as the request carried them.
using ParPregunta = std::pair<std::string, std::string>;

// Replaces the user's questions in one transaction, after checking all of
// them: exactly three pairs (kTresPreguntas), each question not empty once
// trimmed ("Escribí la pregunta {k}."), question and answer of at most 200
// characters ("La pregunta {k} o su respuesta tiene más de 200
// caracteres."), each answer not empty once normalised (kFaltaRespuesta).
ResAuth<puro::Nada> guardar_preguntas(nucleo::Conexion& c, std::int64_t id_usuario,
                                      std::span<const ParPregunta> pares);

// The stored question texts in their order.
ResAuth<std::vector<std::string>> preguntas_de(nucleo::Conexion& c, std::int64_t id_usuario);

// Whether there are three answers and three questions and every answer
// matches its own. Three derivations on every call, whatever is wrong, and
// nothing tells which answer failed.
ResAuth<bool> verificar_respuestas(nucleo::Conexion& c, std::int64_t id_usuario,
                                   std::span<const std::string> respuestas);

// Sets the new password (auth::regla_clave_fuerte, else Valor
// auth::kMensajeClaveDebil) of that active user (else Valor
// kCuentaInactiva) and ends every session of the user; unless
// `conservar_codigo`, the active code (the one the recovery used) goes too.
// All of it in one transaction: a failure leaves the old password, the
// sessions and the code. The options after the reset.
ResAuth<Opciones> restablecer_clave(nucleo::Conexion& c, std::int64_t id_usuario, std::string_view clave,
                                    bool conservar_codigo);

// Groups of four characters joined by "-", the last one shorter when the
// length is not a multiple of four.
std::string agrupar_codigo(std::string_view codigo);

// The form answers are compared in: the context-free full lower-case
// mapping, then without White_Space, the accented vowels (grave, acute,
// circumflex, tilde, diaeresis) as plain vowels, and the same accents as
// combining marks dropped after a plain vowel; a combining tilde after "n"
// makes "ñ". "ñ", "ç" and every other character stay. Bytes that are not
// UTF-8 pass unchanged.
std::string normalizar_respuesta(std::string_view respuesta);

}  // namespace acceso::recuperacion
