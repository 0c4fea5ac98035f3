/*
 * Opens, resolves and ends the user sessions kept in sesiones_usuario. iniciar_sesion reserves an
 * attempt with freno, checks the device and password, then chooses role and station and inserts
 * the row in one transaction. The caller receives the token itself, while the row holds the result
 * of resumen_de_token, so lookup and deletion must pass their token through the same function. The
 * expiry is written by texto_expiracion and read back by leer_fecha_expiracion, which also accepts
 * looser forms. Errors travel up as ErrorAuth through PROBAR.
 */
#include "acceso/auth/sesion.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "acceso/aparatos.h"
#include "acceso/auth/claves.h"
#include "acceso/azar.h"
#include "acceso/cripto.h"
#include "acceso/sentencias.h"
#include "acceso/sesiones.h"
#include "nucleo/celda_texto.h"
#include "nucleo/error_sqlite.h"
#include "nucleo/reloj.h"
#include "puro/entero.h"
#include "puro/pytexto.h"

namespace acceso::auth {

using nucleo::Conexion;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::falla;
using puro::ValorPy;
using puro::tiempo::FechaHora;

namespace {

// A salt nobody holds: a name that matches no one is derived against it.
constexpr std::array<unsigned char, kLargoSal> kSalAjena{};

// ---- reading a stored expiry

struct Lector {
  // A view, so the text must outlive the reader; leer_fecha_expiracion keeps its edited copy alive
  // for this.
  std::string_view t;
  std::size_t i = 0;

  bool fin() const { return i == t.size(); }
  // Moves on only when the character matches, so after a failed call the caller can try another
  // one, as the sign of the offset does with minus and plus.
  bool tomar(char c) {
    if (i < t.size() && t[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  // `min` to `max` ASCII digits.
  std::optional<int> numero(std::size_t min, std::size_t max) {
    std::size_t n = 0;
    int v = 0;
    while (n < max && i < t.size() && t[i] >= '0' && t[i] <= '9') {
      v = v * 10 + (t[i] - '0');
      ++i;
      ++n;
    }
    // The digits already read stay consumed on failure, so the callers give up at that point
    // instead of trying again.
    if (n < min) return std::nullopt;
    return v;
  }
};

std::optional<std::int64_t> segundos_utc(const FechaHora& t) {
  if (t.fecha.anio < 1 || t.fecha.anio > 9999) return std::nullopt;
  return puro::tiempo::segundos_desde_epoca(t);
}

std::optional<FechaHora> desde_segundos(std::int64_t s, std::int32_t nanos) {
  auto r = puro::tiempo::fecha_hora_de_segundos(s, nanos);
  if (!r) return std::nullopt;
  return *r;
}

// SQLite columns can hold values of other types, so an id that isn't an integer is reported with
// the column's name instead of being read blindly.
ResAuth<int64_t> id_de_fila(const nucleo::FilaPy& f, std::string_view columna) {
  const int64_t* id = f.celda(columna).si_entero();
  if (id == nullptr) return falla(ErrorAuth::Interno("sqlite: " + std::string(columna) + " no es un entero"));
  return *id;
}

}  // namespace

// The station key is present even when none was chosen, with null as its value, so the answer has
// the same keys for every login.
ValorRespuesta RespuestaLogin::a_json() const {
  ValorRespuesta::Lista lista;
  for (const auto& r : roles) lista.push_back(ValorRespuesta::texto(r));
  return ValorRespuesta::dict({
      {"expira", ValorRespuesta::texto(expira)},
      {"id_estacion_elegida",
       id_estacion_elegida ? ValorRespuesta::entero(*id_estacion_elegida) : ValorRespuesta::nulo()},
      {"id_usuario", ValorRespuesta::entero(id_usuario)},
      {"rol", ValorRespuesta::texto(rol)},
      {"roles", ValorRespuesta::lista(std::move(lista))},
      {"token", ValorRespuesta::texto(token)},
  });
}

// Reads a date, an hour and minute, then optional seconds, fraction and offset, and returns the
// moment in UTC. "2024-05-01 10:30:00.5-03:00" gives 13:30:00.5 on the same day. An offset is
// accepted only after seconds, so "10:30Z" at the end fails. Anything malformed gives an empty
// result, not an error.
std::optional<FechaHora> leer_fecha_expiracion(std::string_view texto) {
  std::string t(texto);
  // Only the first space is changed; a second one remains and makes the parse fail.
  if (const auto espacio = t.find(' '); espacio != std::string::npos) t[espacio] = 'T';
  // Rewriting Z as a numeric offset leaves a single offset form to parse.
  if (t.ends_with('Z')) t.replace(t.size() - 1, 1, "+00:00");

  Lector l{t};
  FechaHora f;
  const auto anio = l.numero(4, 4);
  if (!anio || !l.tomar('-')) return std::nullopt;
  const auto mes = l.numero(1, 2);
  if (!mes || !l.tomar('-')) return std::nullopt;
  const auto dia = l.numero(1, 2);
  if (!dia || !l.tomar('T')) return std::nullopt;
  const auto hora = l.numero(1, 2);
  if (!hora || !l.tomar(':')) return std::nullopt;
  const auto minuto = l.numero(1, 2);
  if (!minuto) return std::nullopt;
  int segundo = 0;
  std::int32_t nanos = 0;
  std::optional<std::int64_t> desfase;  // seconds east of UTC
  if (!l.fin()) {
    // The forms with seconds: an optional fraction, then perhaps an offset.
    const auto s = l.tomar(':') ? l.numero(1, 2) : std::nullopt;
    if (!s) return std::nullopt;
    segundo = *s;
    if (l.tomar('.')) {
      // Digits after the ninth are read but dropped, and shorter fractions are scaled up to
      // nanoseconds: ".5" gives 5 with one digit, then eight multiplications by ten make
      // 500000000.
      std::size_t cifras = 0;
      while (!l.fin() && l.t[l.i] >= '0' && l.t[l.i] <= '9') {
        if (cifras < 9) nanos = nanos * 10 + (l.t[l.i] - '0');
        ++cifras;
        ++l.i;
      }
      if (cifras == 0) return std::nullopt;
      for (std::size_t k = cifras; k < 9; ++k) nanos *= 10;
    }
    if (!l.fin()) {
      const bool negativo = l.tomar('-');
      if (!negativo && !l.tomar('+')) return std::nullopt;
      const auto hh = l.numero(2, 2);
      if (!hh || !l.tomar(':')) return std::nullopt;
      const auto mm = l.numero(2, 2);
      // The offset must end the text, so one with seconds or trailing characters is refused.
      if (!mm || *hh > 23 || *mm > 59 || !l.fin()) return std::nullopt;
      // East is positive: "-03:00" becomes -10800 seconds, and subtracting it below moves the time
      // three hours forward.
      desfase = (negativo ? -1 : 1) * (*hh * 3600 + *mm * 60);
    }
  }
  // The digit counts alone would allow hour 99 or month 13; the ranges and the calendar are
  // checked here, before any arithmetic. A second of 60 is refused.
  if (!puro::tiempo::fecha_py(*anio, *mes, *dia) || *hora > 23 || *minuto > 59 || segundo > 59) return std::nullopt;
  f.fecha = {*anio, *mes, *dia};
  f.segundos = *hora * 3600 + *minuto * 60 + segundo;
  f.nanos = nanos;
  const auto s = segundos_utc(f);
  if (!s) return std::nullopt;
  // A text without an offset is taken as local time, so its meaning depends on the time zone of
  // the machine.
  const std::int64_t al_este = desfase ? *desfase : puro::tiempo::desfase_de_hora_local(f);
  return desde_segundos(*s - al_este, nanos);
}

std::string texto_expiracion(const FechaHora& utc) {
  const auto s = segundos_utc(utc);
  const auto fin = s ? desde_segundos(*s + kDuracionSesionSegundos, utc.nanos) : std::nullopt;
  // Past year 9999 there is no text to write: the session simply cannot be
  // read back, as a corrupt expiry would not.
  const FechaHora f = fin.value_or(utc);
  char buf[48];
  const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", f.fecha.anio, f.fecha.mes,
                              f.fecha.dia, f.segundos / 3600, f.segundos / 60 % 60, f.segundos % 60);
  std::string r(buf, static_cast<std::size_t>(n));
  // Nanoseconds are cut to microseconds and zero-padded to six digits: 1500000 ns is 1500 µs and
  // prints as ".001500". Less than one microsecond prints no fraction.
  if (const int micros = f.nanos / 1000; micros > 0) {
    std::snprintf(buf, sizeof buf, ".%06d", micros);
    r += buf;
  }
  // The explicit offset matters: without it the reader would take this UTC time as local time.
  return r + "+00:00";
}

// Reads a number as loosely as requests send it: true gives 1, 2.7 gives 2, and " 1_000 " gives
// 1000. Values of other types, or texts that are not a whole number, give an empty result.
std::optional<std::int64_t> entero_de_json(const ValorPy& v) {
  if (const bool* b = v.como_bool()) return *b ? 1 : 0;
  if (const puro::Entero* n = v.como_int()) return puro::a_i64(*n);
  if (const double* x = v.como_float()) {
    // The integer part of a float whose shortest text has no exponent.
    if (*x == 0) return 0;
    const double a = std::fabs(*x);
    // Zero was answered above because this lower bound would refuse it. The upper bound keeps the
    // cast within 64 bits.
    if (!std::isfinite(*x) || a < 1e-5 || a >= 1e16) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(*x));
  }
  const std::string* s = v.como_str();
  if (s == nullptr) return std::nullopt;
  std::string t;
  for (char c : puro::pytexto::strip(*s))
    if (c != '_') t += c;
  std::string_view u = t;
  // from_chars does not accept a leading plus, so it is removed first.
  if (u.starts_with('+')) u.remove_prefix(1);
  const bool negativo = u.starts_with('-');
  const std::string_view cifras = negativo ? u.substr(1) : u;
  if (cifras.empty() || cifras.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::int64_t r = 0;
  // The minus sign stays in the text so that the lowest 64-bit value can be read too; a number out
  // of range sets ec and is refused.
  const auto [p, ec] = std::from_chars(u.data(), u.data() + u.size(), r);
  if (ec != std::errc{} || p != u.data() + u.size()) return std::nullopt;
  return r;
}

ResAuth<std::vector<std::string>> roles_de_usuario(Conexion& c, std::int64_t id_usuario) {
  std::vector<std::string> roles;
  for (const auto& f : PROBAR(sentencias::filas(c, "SELECT rol FROM usuario_roles WHERE id_usuario = ? ORDER BY rol",
                                                {ValorSql::entero(id_usuario)})))
    roles.push_back(nucleo::texto_de_celda(f.celda("rol")));
  return roles;
}

// Gives a name only for a station that exists and is inactive; an active or unknown id gives none,
// so the caller can word its refusal.
ResAuth<std::optional<std::string>> nombre_estacion_archivada(Conexion& c, std::int64_t id_estacion) {
  const auto f = PROBAR(sentencias::filas(c, "SELECT nombre_interno FROM estaciones WHERE id = ? AND activo = 0",
                                          {ValorSql::entero(id_estacion)}));
  if (f.empty()) return std::optional<std::string>();
  return std::optional<std::string>(nucleo::texto_de_celda(f.front().celda("nombre_interno")));
}

// Resolves which role the session will have. A role sent by the client must be one the user holds;
// with null, a single role is taken without asking, and several return ElegirRol with the list to
// choose from.
ResAuth<std::string> elegir_rol(Conexion& c, std::int64_t id_usuario, const ValorPy& rol) {
  std::vector<std::string> roles = PROBAR(roles_de_usuario(c, id_usuario));
  if (!rol.es(ValorPy::Tipo::None)) {
    // Only null counts as not asked. An empty text or 0 is read as "" and looked up like any other
    // role.
    const std::string pedido = PROBAR(leer_texto(rol));
    for (const auto& r : roles)
      if (r == pedido) return pedido;
    // A role the person lacks is told like a wrong password.
    return falla(ErrorAuth::Valor(std::string(kCredencialesInvalidas)));
  }
  if (roles.size() == 1) return std::move(roles.front());
  if (roles.empty()) return falla(ErrorAuth::Valor("Tu usuario no tiene ningún rol asignado. Pedíselo al dueño."));
  return falla(ErrorAuth::ElegirRol(std::move(roles)));
}

// For any role other than "produccion" the station sent is ignored, even a malformed one, and the
// session has none.
ResAuth<std::optional<std::int64_t>> elegir_estacion(Conexion& c, std::string_view rol, const ValorPy& id_estacion) {
  if (rol != "produccion") return std::optional<std::int64_t>();
  std::vector<EstacionElegible> activas;
  for (const auto& f : PROBAR(sentencias::filas(
           c, "SELECT id, nombre_interno FROM estaciones WHERE activo = 1 ORDER BY nombre_interno")))
    activas.push_back({PROBAR(id_de_fila(f, "id")), nucleo::texto_de_celda(f.celda("nombre_interno"))});
  if (!id_estacion.es(ValorPy::Tipo::None)) {
    const auto id = entero_de_json(id_estacion);
    if (!id) return falla(ErrorAuth::Valor("La estación tiene que ser un número"));
    for (const auto& e : activas)
      if (e.id == *id) return std::optional<std::int64_t>(*id);
    // Both paths refuse; the extra query only picks the clearer message for an archived station.
    if (auto nombre = PROBAR(nombre_estacion_archivada(c, *id)))
      return falla(ErrorAuth::Valor("La estación «" + *nombre + "» está archivada: elegí otra"));
    return falla(ErrorAuth::Valor("Estación " + std::to_string(*id) + " no existe"));
  }
  // With no active station the login goes on without one, because there is nothing to choose.
  if (activas.empty()) return std::optional<std::int64_t>();
  if (activas.size() == 1) return std::optional<std::int64_t>(activas.front().id);
  return falla(ErrorAuth::ElegirEstacion(std::move(activas)));
}

// The order of steps matters: reserve the attempt, check the device, check the password, clear the
// brake, then write the session. A wrong password returns with the reservation left in place, so
// it counts, while failures unrelated to the credentials release it through sin_contar.
ResAuth<RespuestaLogin> iniciar_sesion(Conexion& c, freno::Freno& freno, const OrigenPedido& origen,
                                       const ValorPy& nombre_pedido, const ValorPy& pin, const ValorPy& id_estacion,
                                       const ValorPy& rol_pedido) {
  // Read before the reservation, so a name of the wrong type returns with nothing to release.
  const std::string nombre = PROBAR(leer_texto(nombre_pedido));
  auto reserva = freno::freno_reservar(freno, nombre, origen);
  if (!reserva) return falla(ErrorAuth::Valor(std::move(reserva).error()));
  // Failures that are not about the credentials do not count as guesses.
  const auto sin_contar = [&](ErrorAuth e) {
    freno::freno_liberar(freno, *reserva);
    return e;
  };
  // Nor do names, devices and passwords read from data that met damage (or
  // from a file protected for it, read without its log).
  const auto rechazo = [&](std::string texto) {
    ErrorAuth e = ErrorAuth::Valor(std::move(texto));
    return nucleo::hay_dano_visto() ? sin_contar(std::move(e)) : e;
  };

  if (const auto* aparato = std::get_if<OrigenAparato>(&origen); aparato && !nombre.empty()) {
    auto admite = aparatos::aparato_admite_usuario(c, aparato->id, nombre, nombre);
    if (!admite) return falla(sin_contar(ErrorAuth(admite.error())));
    // A text inside the result is the reason for refusing this device; an empty one lets the login
    // go on.
    if (*admite) return falla(rechazo(std::move(**admite)));
  }

  // An inactive user is filtered out here and gets the same refusal as a name that doesn't exist.
  auto usuario = sentencias::filas(c, "SELECT id, pin_hash, pin_salt FROM usuarios WHERE nombre = ? AND activo = 1",
                                   {ValorSql::texto(nombre)});
  if (!usuario) return falla(sin_contar(ErrorAuth(usuario.error())));
  const std::string* texto_pin = pin.como_str();
  if (usuario->empty()) {
    // As long as a real check: nobody learns which names exist by the time.
    (void)derivar_clave(cripto::bytes_de(texto_pin ? std::string_view(*texto_pin) : std::string_view()), kSalAjena);
    return falla(rechazo(std::string(kCredencialesInvalidas)));
  }
  const nucleo::FilaPy& fila = usuario->front();
  std::string_view clave;
  // A false value such as null or 0 is checked as an empty password, while a true value that isn't
  // text, such as the number 1234, is a type error and does not count as a guess.
  if (es_verdadero(pin)) {
    if (texto_pin == nullptr)
      return falla(sin_contar(ErrorAuth::Interno(std::string("TypeError: pin ") + puro::nombre_tipo(pin))));
    clave = *texto_pin;
  }
  const nucleo::Bytes* hash = fila.celda("pin_hash").si_blob();
  const nucleo::Bytes* sal = fila.celda("pin_salt").si_blob();
  // Missing blobs are treated like a wrong password; testing the pointers first keeps them from
  // being dereferenced when null.
  if (hash == nullptr || sal == nullptr || !verificar_clave(cripto::bytes_de(clave), *sal, *hash))
    return falla(rechazo(std::string(kCredencialesInvalidas)));
  // Done only once the password has matched. The reservation is settled here, so the returns below
  // no longer call sin_contar.
  freno::freno_limpiar(freno, nombre, origen, *reserva);

  RespuestaLogin r;
  r.id_usuario = PROBAR(id_de_fila(fila, "id"));
  {
    // The roles and stations read here decide the insert.
    auto t = PROBAR(sentencias::Transaccion::abrir(c, sentencias::Transaccion::Tipo::Inmediata));
    // The role comes first because the station depends on it. If either needs a choice, PROBAR
    // returns before the insert and no session is written.
    r.rol = PROBAR(elegir_rol(c, r.id_usuario, rol_pedido));
    r.id_estacion_elegida = PROBAR(elegir_estacion(c, r.rol, id_estacion));
    r.token = PROBAR(azar::token_hex(kBytesToken));
    r.expira = texto_expiracion(nucleo::ahora_utc());
    // The row stores the digest of the token, so the token in the answer can't be read back from
    // the table.
    PROBAR(sentencias::ejecutar(
        c,
        "INSERT INTO sesiones_usuario (id_usuario, token, fecha_expiracion, id_estacion_elegida, rol_elegido) "
        "VALUES (?, ?, ?, ?, ?)",
        {ValorSql::entero(r.id_usuario), ValorSql::texto(sesiones::resumen_de_token(r.token)),
         ValorSql::texto(r.expira),
         r.id_estacion_elegida ? ValorSql::entero(*r.id_estacion_elegida) : ValorSql::nulo(),
         ValorSql::texto(r.rol)}));
    // Read inside the same transaction, so the list in the answer agrees with the role just
    // stored.
    r.roles = PROBAR(roles_de_usuario(c, r.id_usuario));
    PROBAR(t.confirmar());
  }

  // The outer optional says whether to write a place row, and the inner one which device it names.
  // A loopback address writes a row without a device; any other address writes none.
  std::optional<std::optional<std::int64_t>> lugar;  // none: no place row
  if (const auto* aparato = std::get_if<OrigenAparato>(&origen)) {
    lugar.emplace(aparato->id);
  } else if (const auto& ip = std::get<OrigenIp>(origen).ip; ip == "::1" || ip == "127.0.0.1") {
    lugar.emplace(std::nullopt);
  }
  if (lugar) {
    // The session is already committed at this point, so a failure has to delete it explicitly.
    // The result of that deletion is ignored and the first error is the one returned.
    if (auto anotado = sesiones::anotar_lugar(c, r.token, *lugar); !anotado) {
      (void)cerrar_sesion(c, r.token);
      return falla(ErrorAuth(anotado.error()));
    }
  }
  return r;
}

// Returns an empty result for a token that opens nothing and an error only when reading fails. The
// joins repeat the checks on each lookup: deactivating the user or removing the chosen role ends
// the session at once, without touching its row.
ResAuth<std::optional<SesionUsuario>> sesion_por_token(Conexion& c, std::string_view token) {
  if (token.empty()) return std::optional<SesionUsuario>();
  const auto filas = PROBAR(sentencias::filas(
      c,
      "SELECT s.id_usuario, s.rol_elegido AS rol, u.nombre, u.mesas_asignadas, s.fecha_expiracion, "
      "s.id_estacion_elegida FROM sesiones_usuario s JOIN usuarios u ON u.id = s.id_usuario JOIN usuario_roles ur "
      "ON ur.id_usuario = s.id_usuario AND ur.rol = s.rol_elegido WHERE s.token = ? AND u.activo = 1",
      {ValorSql::texto(sesiones::resumen_de_token(token))}));
  if (filas.empty()) return std::optional<SesionUsuario>();
  const nucleo::FilaPy& f = filas.front();
  const std::string* expira = f.celda("fecha_expiracion").si_texto();
  const auto fin = expira ? leer_fecha_expiracion(*expira) : std::nullopt;
  // An expiry that is missing, not text or unreadable counts as expired. One equal to the current
  // time is still valid, and the expired row is left in the table.
  if (!fin || *fin < nucleo::ahora_utc()) return std::optional<SesionUsuario>();
  SesionUsuario s;
  s.id_usuario = PROBAR(id_de_fila(f, "id_usuario"));
  s.rol = nucleo::texto_de_celda(f.celda("rol"));
  s.nombre = nucleo::texto_de_celda(f.celda("nombre"));
  // The token as the caller sent it, not the stored digest, so it can be passed on to
  // cerrar_sesion.
  s.token = std::string(token);
  s.mesas_asignadas = celda_a_json(f.celda("mesas_asignadas"));
  s.id_estacion_elegida = celda_a_json(f.celda("id_estacion_elegida"));
  return std::optional<SesionUsuario>(std::move(s));
}

// A token with no row deletes nothing, which SQL does not treat as an error, so closing a session
// twice succeeds.
ResAuth<puro::Nada> cerrar_sesion(Conexion& c, std::string_view token) {
  PROBAR(sentencias::ejecutar(c, "DELETE FROM sesiones_usuario WHERE token = ?",
                              {ValorSql::texto(sesiones::resumen_de_token(token))}));
  return puro::Nada{};
}

}  // namespace acceso::auth
