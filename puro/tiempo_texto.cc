/*
 * Reads stored UTC time stamps as Python's datetime does, error messages included, and writes
 * Paraguayan local times from strftime formats. leer_marca_utc picks the reader: text with a T
 * goes through the ISO functions, which split it into date, time and offset and shift it to UTC;
 * other text is read against one fixed format, directly when it has the usual shape and otherwise
 * by a backtracking matcher. texto_fecha_py chains reading, zone conversion and formatting, and
 * the first failure ends the chain. The compiled pattern of the stored format is the only state
 * kept between calls.
 */
#include "puro/tiempo_texto.h"

#include <array>
#include <cstdio>

#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace puro::tiempo {
namespace {

using Clase = ClaseCaracter;
using Alternativa = std::vector<ClaseCaracter>;

constexpr std::int64_t kMicrosPorSegundo = 1'000'000;
// About 8.6e10, beyond 32 bits, hence the 64-bit type.
constexpr std::int64_t kMicrosPorDia = 86'400 * kMicrosPorSegundo;
constexpr std::string_view kFormatoAlmacenado = "%Y-%m-%d %H:%M:%S";

// Indexed from Monday 0, as dia_de_la_semana counts. The names are fixed English, independent of
// the process locale, and their first three letters serve as the short form.
constexpr std::array<std::string_view, 7> kDias = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                   "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 12> kMeses = {"January", "February", "March",     "April",
                                                     "May",     "June",     "July",      "August",
                                                     "September", "October", "November", "December"};

// Both ends are included.
Clase rango(char desde, char hasta) {
  return {Clase::Tipo::Rango, static_cast<char32_t>(desde), static_cast<char32_t>(hasta)};
}
Clase exacto(char c) { return {Clase::Tipo::Exacto, static_cast<char32_t>(c), static_cast<char32_t>(c)}; }
// Accepts whatever valor_de_digito knows as a digit, in other scripts too, whereas rango('0', '9')
// would take ASCII alone.
Clase digito() { return {Clase::Tipo::Digito}; }

// Python's strptime expressions, alternatives in the order re tries them.
std::optional<std::vector<Alternativa>> alternativas_de(char32_t directiva) {
  // The order decides which reading wins: for a month, "12" is taken whole by the first
  // alternative, while in "1-" only the last one fits and takes "1". A directive not listed here
  // makes the whole format fail to compile.
  switch (directiva) {
    case 'Y': return std::vector<Alternativa>{{digito(), digito(), digito(), digito()}};
    case 'm': return std::vector<Alternativa>{{exacto('1'), rango('0', '2')}, {exacto('0'), rango('1', '9')},
                                              {rango('1', '9')}};
    case 'd': return std::vector<Alternativa>{{exacto('3'), rango('0', '1')}, {rango('1', '2'), digito()},
                                              {exacto('0'), rango('1', '9')}, {rango('1', '9')},
                                              {exacto(' '), rango('1', '9')}};
    case 'H': return std::vector<Alternativa>{{exacto('2'), rango('0', '3')}, {rango('0', '1'), digito()},
                                              {digito()}};
    case 'M': return std::vector<Alternativa>{{rango('0', '5'), digito()}, {digito()}};
    // 60 and 61 match here, so leer_strptime can refuse them later with a range message instead of
    // reporting a mismatch.
    case 'S': return std::vector<Alternativa>{{exacto('6'), rango('0', '1')}, {rango('0', '5'), digito()},
                                              {digito()}};
    default: return std::nullopt;
  }
}

bool cumple(const Clase& clase, char32_t c) {
  switch (clase.tipo) {
    case Clase::Tipo::Rango: return c >= clase.desde && c <= clase.hasta;
    case Clase::Tipo::Exacto: return c == clase.desde;
    case Clase::Tipo::Digito: return pytexto::valor_de_digito(c).has_value();
  }
  return false;
}

// Matches by recursion: a node tries its options in order of preference and asks desde to match
// the rest from there; if the rest fails, it tries its next option. The first complete path wins,
// as in Python's re. The pattern and text are only referenced, so both must outlive the matcher.
struct Emparejador {
  const PatronFecha& patron;
  std::span<const char32_t> texto;
  std::vector<std::size_t> grupo_de_nodo;  // index of the group an alternatives node fills
  Coincidencia resultado;

  // True when the nodes from nodo on match at pos. Reaching the end of the pattern is enough; text
  // left over is not a failure here, and the caller compares fin with the length.
  bool desde(std::size_t nodo, std::size_t pos) {
    if (nodo == patron.nodos.size()) {
      resultado.fin = pos;
      return true;
    }
    const NodoPatron& n = patron.nodos[nodo];
    switch (n.tipo) {
      case NodoPatron::Tipo::Literal:
        return pos < texto.size() && texto[pos] == n.literal && desde(nodo + 1, pos + 1);
      case NodoPatron::Tipo::Espacio: {
        std::size_t corrida = 0;
        while (pos + corrida < texto.size() && pytexto::es_espacio(texto[pos + corrida])) ++corrida;
        // Takes the longest run first and gives back one character at a time, never fewer than
        // one, so a space in the format needs at least one in the text.
        for (std::size_t k = corrida; k > 0; --k) {
          if (desde(nodo + 1, pos + k)) return true;
        }
        return false;
      }
      case NodoPatron::Tipo::Alternativas:
        for (const Alternativa& alt : n.alternativas) {
          if (pos + alt.size() > texto.size()) continue;
          bool ok = true;
          for (std::size_t i = 0; i < alt.size() && ok; ++i) ok = cumple(alt[i], texto[pos + i]);
          if (!ok) continue;
          // Written before the rest is tried and overwritten by the next attempt. With "%d2" and
          // "12", the day first takes "12", the literal 2 finds nothing left, and the day falls
          // back to "1".
          resultado.grupos[grupo_de_nodo[nodo]] = {pos, pos + alt.size()};
          if (desde(nodo + 1, pos + alt.size())) return true;
        }
        // Clears the span of the last failed attempt, so an earlier node that tries again does not
        // leave a stale one behind.
        resultado.grupos[grupo_de_nodo[nodo]] = {0, 0};
        return false;
    }
    return false;
  }
};

bool es_digito_ascii(char c) { return c >= '0' && c <= '9'; }

// n ASCII digits at `pos`, within `fin`.
std::optional<int> digitos(std::string_view t, std::size_t pos, std::size_t n, std::size_t fin) {
  // The limit is fin, not the end of the text, so a date field cannot borrow digits from the time
  // after it.
  if (pos + n > fin) return std::nullopt;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (!es_digito_ascii(t[i])) return std::nullopt;
    v = v * 10 + (t[i] - '0');
  }
  return v;
}

// Where fromisoformat expects the character between date and time; none
// when the text is already known to be invalid.
std::optional<std::size_t> separador_iso(std::string_view t) {
  // The position follows from the shape alone: "2024-05-01" gives 10, "2024-W05" 8, "2024-W05-3"
  // 10, "2024W05" 7 and "20240501" 8. It may lie past the end of a short text, so the caller clips
  // it.
  const std::size_t L = t.size();
  if (L == 7) return 7;
  if (L > 4 && t[4] == '-') {
    if (L > 5 && t[5] == 'W') {
      if (L < 8) return std::nullopt;
      return (L > 8 && t[8] == '-') ? 10 : 8;
    }
    return 10;
  }
  if (L > 4 && t[4] == 'W') {
    std::size_t i = 7;
    if (L >= 8) {
      while (i < L && es_digito_ascii(t[i])) ++i;
    }
    // The digits from position 7 on show whether a weekday is present: none gives 7, one gives 8.
    // In a longer run the separator is itself a digit, and parity decides. Hours and minutes add
    // an even count, so a run ending at 12 is separator plus four digits (7), and one ending at 13
    // has a weekday as well (8).
    if (i < 9) return i;
    return i % 2 == 0 ? 7 : 8;
  }
  return 8;
}

// Fields as read, not yet a valid date: fecha_py judges them later, so month 13 gets its range
// message rather than the general one. fecha_de_semana relies on this when it returns year 10000.
struct FechaLeida {
  std::int64_t anio, mes, dia;
};

// The ISO week date (Monday of week 1 is in the week that holds 4 January).
std::optional<FechaLeida> fecha_de_semana(int anio, int semana, int dia_semana) {
  if (anio == 0 || dia_semana < 1 || dia_semana > 7 || semana < 1) return std::nullopt;
  const int primero = dia_de_la_semana({anio, 1, 1});  // Monday 0
  const bool bisiesto = dias_del_mes(anio, 2) == 29;
  // A year has 53 weeks when 1 January is a Thursday (3), or a Wednesday (2) in a leap year, as in
  // 2020; otherwise 52.
  const int semanas = (primero == 3 || (primero == 2 && bisiesto)) ? 53 : 52;
  if (semana > semanas) return std::nullopt;
  // Stepping back from 4 January by its weekday gives the Monday of week 1. In 2024 the 4th is a
  // Thursday, so that Monday is 1 January, and week 5 day 3 is 28 + 2 days later, 31 January.
  const std::int64_t lunes = dias_desde_epoca({anio, 1, 4}) - dia_de_la_semana({anio, 1, 4});
  auto f = fecha_de_dias(lunes + (semana - 1) * 7 + (dia_semana - 1));
  // Only the last days of 9999 can fall outside the calendar.
  if (!f.ok()) return FechaLeida{10000, 1, 1};
  return FechaLeida{f->anio, f->mes, f->dia};
}

std::optional<FechaLeida> leer_fecha_iso(std::string_view t, std::size_t fin) {
  std::size_t p = 0;
  auto anio = digitos(t, p, 4, fin);
  if (!anio) return std::nullopt;
  p += 4;
  // The first dash fixes the style for the rest of the date: with it the later dashes are
  // required, without it they are refused, so "2024-0501" does not parse.
  const bool con_guion = p < fin && t[p] == '-';
  if (con_guion) ++p;
  if (p < fin && t[p] == 'W') {
    ++p;
    auto semana = digitos(t, p, 2, fin);
    if (!semana) return std::nullopt;
    p += 2;
    // A week without a weekday means its Monday.
    int dia_semana = 1;
    if (p < fin) {
      if (con_guion) {
        if (t[p] != '-') return std::nullopt;
        ++p;
      }
      auto d = digitos(t, p, 1, fin);
      if (!d) return std::nullopt;
      dia_semana = *d;
      ++p;
    }
    if (p != fin) return std::nullopt;
    return fecha_de_semana(*anio, *semana, dia_semana);
  }
  auto mes = digitos(t, p, 2, fin);
  if (!mes) return std::nullopt;
  p += 2;
  if (con_guion) {
    if (p >= fin || t[p] != '-') return std::nullopt;
    ++p;
  }
  auto dia = digitos(t, p, 2, fin);
  if (!dia) return std::nullopt;
  p += 2;
  // The date must fill its part exactly; a leftover character makes the whole text invalid.
  if (p != fin) return std::nullopt;
  return FechaLeida{*anio, *mes, *dia};
}

ErrorCantidad fuera_de_limite(std::string_view nombre, int limite, int valor) {
  return ErrorCantidad::Valor(std::string(nombre) + " must be in 0.." + std::to_string(limite) + ", not " +
                              std::to_string(valor));
}

// The UTC instant of a wall time read with an offset in microseconds.
Resultado<FechaHora, ErrorCantidad> a_utc(Fecha fecha, std::int64_t segundos, std::int64_t micros,
                                          std::int64_t desfase_micros) {
  // Local time minus offset: 12:00 at -03:00 subtracts a negative amount and gives 15:00 UTC. Over
  // the years 1 to 9999 the total stays near 3e17 microseconds, well within 64 bits.
  const std::int64_t total = (dias_desde_epoca(fecha) * 86'400 + segundos) * kMicrosPorSegundo + micros -
                             desfase_micros;
  std::int64_t s = total / kMicrosPorSegundo;
  std::int64_t resto = total % kMicrosPorSegundo;
  // Division truncates toward zero, so an instant before 1970 can leave a negative rest. One
  // microsecond before the epoch gives 0 and -1, corrected to second -1 and 999999 microseconds.
  if (resto < 0) {
    resto += kMicrosPorSegundo;
    --s;
  }
  return fecha_hora_de_segundos(s, static_cast<std::int32_t>(resto * 1000));
}

Resultado<FechaHora, ErrorCantidad> leer_iso(std::string_view t) {
  auto invalido = [&] { return falla(error_isoformat(t)); };
  const std::size_t L = t.size();
  auto s = separador_iso(t);
  if (!s) return invalido();
  auto fecha = leer_fecha_iso(t, std::min(L, *s));
  if (!fecha) return invalido();

  HoraIso hora;
  std::int64_t desfase = 0;
  if (L > *s) {
    // The separator is skipped as one whole character, which may take several bytes; its identity
    // is not checked.
    const std::size_t ini = *s + pytexto::decodificar(t, *s).largo;
    // The offset starts at the first sign or Z after the separator; the dashes of the date lie
    // before ini and cannot be mistaken for it. With none found, the time runs to the end.
    const std::size_t corte = std::min(t.find_first_of("+-Z", ini), L);
    auto h = leer_hora_iso(t, ini, corte);
    if (!h) return invalido();
    hora = *h;
    if (corte == L) {
      // Unread characters refuse the text only when no offset follows. Before an offset or a Z
      // they are passed over, so "12:30x+00:00" reads as 12:30.
      if (hora.sin_leer) return invalido();
    } else if (t[corte] == 'Z') {
      // Z must be the last character; the offset then stays 0.
      if (corte != L - 1) return invalido();
    } else {
      auto o = leer_hora_iso(t, corte + 1, L);
      if (!o || o->sin_leer) return invalido();
      const std::int64_t signo = t[corte] == '-' ? -1 : 1;
      // When hour, minute and second are all zero the offset stays 0, even if it has a fraction.
      if (o->hora != 0 || o->minuto != 0 || o->segundo != 0) {
        desfase = signo * ((o->hora * 3600LL + o->minuto * 60LL + o->segundo) * kMicrosPorSegundo +
                           o->microsegundo);
      }
      // The parts of an offset are not limited one by one; only the sum counts. "+23:59" passes,
      // while "+23:60" and "+24:00" both reach a full day and are refused.
      if (desfase <= -kMicrosPorDia || desfase >= kMicrosPorDia) {
        return falla(ErrorCantidad::Valor(
            "offset must be a timedelta strictly between -timedelta(hours=24) and timedelta(hours=24), not " +
            repr_timedelta(desfase)));
      }
    }
  }

  FechaLeida f = *fecha;
  // Hour 24 is midnight of the next day: 2024-12-31T24:00 goes to day 32, then month 13, and ends
  // as 2025-01-01 at hour 0.
  if (hora.hora == 24) {
    if (hora.minuto != 0 || hora.segundo != 0 || hora.microsegundo != 0) {
      return falla(ErrorCantidad::Valor("minute, second, and microsecond must be 0 when hour is 24"));
    }
    hora.hora = 0;
    // Only a valid date is advanced. A bad one is left as it is, so the check below reports the
    // day that was written. After 9999-12-31 the year becomes 10000 and fails there too.
    if (fecha_py(f.anio, f.mes, f.dia).ok()) {
      if (++f.dia > dias_del_mes(f.anio, f.mes)) {
        f.dia = 1;
        if (++f.mes > 12) {
          f.mes = 1;
          ++f.anio;
        }
      }
    }
  }
  // The date is judged before hour, minute and second, which fixes the message when several fields
  // are wrong.
  Fecha d = PROBAR(fecha_py(f.anio, f.mes, f.dia));
  if (hora.hora > 23) return falla(fuera_de_limite("hour", 23, hora.hora));
  if (hora.minuto > 59) return falla(fuera_de_limite("minute", 59, hora.minuto));
  if (hora.segundo > 59) return falla(fuera_de_limite("second", 59, hora.segundo));
  return a_utc(d, hora.hora * 3600LL + hora.minuto * 60LL + hora.segundo, hora.microsegundo, desfase);
}

const PatronFecha& patron_almacenado() {
  // Compiled on first use; the language makes this initialisation run once even with several
  // threads. The result is dereferenced unchecked, which holds as long as the format uses only
  // directives that alternativas_de knows.
  static const PatronFecha patron = *compilar_patron(kFormatoAlmacenado);
  return patron;
}

// The fields of the form the database writes, "YYYY-MM-DD HH:MM:SS" in
// ASCII, when each lies within its directive's range: the matcher would
// take exactly these, every two-digit alternative coming before the
// shorter ones. Any other text goes through the matcher, and gets Python's
// reading and errors. Reports read a time stamp per row; this keeps the
// matcher's allocations off that path.
std::optional<std::array<int, 6>> campos_almacenados(std::string_view t) {
  constexpr std::string_view forma = "0000-00-00 00:00:00";
  // Only the first 19 bytes are examined. A tail such as ".123456" is ignored, just as the slower
  // path cuts the text at 19 characters.
  if (t.size() < forma.size()) return std::nullopt;
  for (std::size_t i = 0; i < forma.size(); ++i)
    if (forma[i] == '0' ? !es_digito_ascii(t[i]) : t[i] != forma[i]) return std::nullopt;
  auto n = [&](std::size_t i, std::size_t largo) {
    int v = 0;
    for (std::size_t k = i; k < i + largo; ++k) v = v * 10 + (t[k] - '0');
    return v;
  };
  const std::array<int, 6> c{n(0, 4), n(5, 2), n(8, 2), n(11, 2), n(14, 2), n(17, 2)};
  // A day is tested against 31 only, and year 0 passes; fecha_py settles both afterwards with its
  // own messages.
  if (c[1] < 1 || c[1] > 12 || c[2] < 1 || c[2] > 31 || c[3] > 23 || c[4] > 59 || c[5] > 61) return std::nullopt;
  return c;
}

Resultado<FechaHora, ErrorCantidad> leer_strptime(std::string_view texto) {
  std::array<int, 6> c{};
  if (const auto almacenados = campos_almacenados(texto)) {
    c = *almacenados;
  } else {
    const std::string_view datos = pytexto::prefijo_caracteres(texto, 19);
    const auto [puntos, bytes] = puntos_de_texto(datos);
    Coincidencia m = coincidir_patron(patron_almacenado(), puntos, 0);
    if (!m.coincide) return falla(error_no_coincide(datos, kFormatoAlmacenado));
    // The pattern matched but text remains: in "2024-5-1 10:00:00xx" it ends after 17 of 19
    // characters. The match counts characters, so bytes turns that index into the byte offset
    // where the rest starts.
    if (m.fin < puntos.size()) {
      return falla(ErrorCantidad::Valor("unconverted data remains: " + std::string(datos.substr(bytes[m.fin]))));
    }
    // The groups come in the order of the directives in the format, which must stay year, month,
    // day, hour, minute, second to fit c.
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = valor_de_grupo(puntos, m.grupos[i]);
  }
  Fecha f = PROBAR(fecha_py(c[0], c[1], c[2]));
  if (c[5] > 59) return falla(fuera_de_limite("second", 59, c[5]));
  return FechaHora{f, c[3] * 3600 + c[4] * 60 + c[5], 0};
}

// Pads with zeros to ancho; a longer number is written in full, not cut.
void agregar_numero(std::string& s, long long n, int ancho) {
  char b[32];
  std::snprintf(b, sizeof b, "%0*lld", ancho, n);
  s += b;
}

}  // namespace

// Turns a format into nodes for coincidir_patron. A percent sign at the end or an unknown
// directive gives no pattern, and that includes "%%".
std::optional<PatronFecha> compilar_patron(std::string_view formato) {
  PatronFecha patron;
  for (std::size_t i = 0; i < formato.size();) {
    auto c = pytexto::decodificar(formato, i);
    i += c.largo;
    if (c.punto == '%') {
      if (i >= formato.size()) return std::nullopt;
      auto d = pytexto::decodificar(formato, i);
      i += d.largo;
      auto alternativas = alternativas_de(d.punto);
      if (!alternativas) return std::nullopt;
      patron.nodos.push_back({NodoPatron::Tipo::Alternativas, 0, std::move(*alternativas)});
    } else if (c.punto == ' ') {
      // Two spaces in the format make two nodes and so ask for at least two characters of white
      // space.
      patron.nodos.push_back({NodoPatron::Tipo::Espacio, 0, {}});
    } else {
      patron.nodos.push_back({NodoPatron::Tipo::Literal, c.punto, {}});
    }
  }
  return patron;
}

Coincidencia coincidir_patron(const PatronFecha& patron, std::span<const char32_t> texto, std::size_t inicio) {
  Emparejador e{patron, texto, {}, {}};
  std::size_t grupos = 0;
  for (const NodoPatron& n : patron.nodos) {
    // Nodes without a group get an entry too, which keeps this list indexed by node; theirs is
    // never read.
    e.grupo_de_nodo.push_back(grupos);
    if (n.tipo == NodoPatron::Tipo::Alternativas) ++grupos;
  }
  e.resultado.grupos.assign(grupos, {0, 0});
  e.resultado.coincide = inicio <= texto.size() && e.desde(0, inicio);
  // A failed match returns no groups and no end, so callers must test coincide before they use
  // either.
  if (!e.resultado.coincide) e.resultado = Coincidencia{};
  // The move is explicit because returning a member of a local object would copy it.
  return std::move(e.resultado);
}

// Two parallel lists: inicios[i] is the byte where puntos[i] starts. There is no entry for the end
// of the text, so an index must be below the number of characters.
PuntosDeTexto puntos_de_texto(std::string_view texto) {
  PuntosDeTexto p;
  for (std::size_t i = 0; i < texto.size();) {
    auto c = pytexto::decodificar(texto, i);
    p.puntos.push_back(c.punto);
    p.inicios.push_back(i);
    i += c.largo;
  }
  return p;
}

int valor_de_grupo(std::span<const char32_t> texto, std::pair<std::size_t, std::size_t> grupo) {
  int v = 0;
  for (std::size_t i = grupo.first; i < grupo.second && i < texto.size(); ++i) {
    // Characters that are not digits are skipped, so the day " 5" gives 5; digits of other scripts
    // count by value.
    if (auto d = pytexto::valor_de_digito(texto[i])) v = v * 10 + *d;
  }
  return v;
}

ErrorCantidad error_no_coincide(std::string_view datos, std::string_view formato) {
  return ErrorCantidad::Valor("time data " + pyrepr::repr_texto(datos) + " does not match format " +
                              pyrepr::repr_texto(formato));
}

ErrorCantidad error_isoformat(std::string_view texto) {
  return ErrorCantidad::Valor("Invalid isoformat string: " + pyrepr::repr_texto(texto));
}

std::string repr_timedelta(std::int64_t microsegundos) {
  // Floor division, so that the days carry the sign and the rest is not
  // negative, as Python normalises a timedelta.
  std::int64_t dias = microsegundos / kMicrosPorDia;
  // For -3 hours the days are 0 and the rest is -10800 seconds; adding a day gives days=-1,
  // seconds=75600. Parts equal to zero are left out of the text.
  std::int64_t resto = microsegundos % kMicrosPorDia;
  if (resto < 0) {
    resto += kMicrosPorDia;
    --dias;
  }
  std::vector<std::string> partes;
  if (dias != 0) partes.push_back("days=" + std::to_string(dias));
  if (resto / kMicrosPorSegundo != 0) partes.push_back("seconds=" + std::to_string(resto / kMicrosPorSegundo));
  if (resto % kMicrosPorSegundo != 0) {
    partes.push_back("microseconds=" + std::to_string(resto % kMicrosPorSegundo));
  }
  if (partes.empty()) return "datetime.timedelta(0)";
  std::string s = "datetime.timedelta(";
  for (std::size_t i = 0; i < partes.size(); ++i) s += (i ? ", " : "") + partes[i];
  return s + ")";
}

// Reads hours, then optional minutes, seconds and fraction from inicio up to fin, for both the
// time and the offset. Ranges are not checked here: "99" is a valid hour to this function and the
// caller decides. Nothing is returned when the form is wrong; characters after a valid form set
// sin_leer instead.
std::optional<HoraIso> leer_hora_iso(std::string_view t, std::size_t inicio, std::size_t fin) {
  HoraIso h;
  std::size_t p = inicio;
  // After each field: one character left is left unread; none ends the time.
  auto termina = [&] {
    // digitos has proved that the field fits, so p is at most fin and the subtraction cannot wrap.
    // When this returns false at least two characters remain, which makes reading t[p] afterwards
    // valid.
    if (fin - p == 1) {
      h.sin_leer = true;
      return true;
    }
    return fin == p;
  };
  auto hora = digitos(t, p, 2, fin);
  if (!hora) return std::nullopt;
  h.hora = *hora;
  p += 2;
  if (termina()) return h;
  // The separator after the hours binds the one after the minutes: "12:3045" is refused, and so is
  // "1230:45". A fraction is allowed only after seconds.
  bool extendida = false;
  if (t[p] == ':') {
    extendida = true;
    ++p;
  } else if (t[p] == '.' || t[p] == ',') {
    return std::nullopt;
  }
  auto minuto = digitos(t, p, 2, fin);
  if (!minuto) return std::nullopt;
  h.minuto = *minuto;
  p += 2;
  if (termina()) return h;
  if (extendida) {
    if (t[p] != ':') return std::nullopt;
    ++p;
  } else if (t[p] == '.' || t[p] == ',') {
    return std::nullopt;
  }
  auto segundo = digitos(t, p, 2, fin);
  if (!segundo) return std::nullopt;
  h.segundo = *segundo;
  p += 2;
  if (termina()) return h;
  if (t[p] != '.' && t[p] != ',') return std::nullopt;
  ++p;
  // At most six digits count and further ones are dropped, not rounded. Shorter fractions are
  // scaled below: ".5" is read as 5 and multiplied up to 500000.
  const std::size_t n = std::min<std::size_t>(fin - p, 6);
  int fraccion = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!es_digito_ascii(t[p + i])) return std::nullopt;
    fraccion = fraccion * 10 + (t[p + i] - '0');
  }
  for (std::size_t i = n; i < 6; ++i) fraccion *= 10;
  h.microsegundo = fraccion;
  p += n;
  while (p < fin && es_digito_ascii(t[p])) ++p;
  // A stray character beyond the sixth digit is left unread, whereas one among the first six makes
  // the time invalid.
  if (p < fin) h.sin_leer = true;
  return h;
}

Resultado<FechaHora, ErrorCantidad> leer_marca_utc(std::string_view texto) {
  // The T may stand anywhere. The choice matters: "2024-05-01T10:00:00.5" keeps its half second,
  // while the same text with a space is read only up to the seconds. Without an offset the time is
  // taken as UTC.
  if (texto.find('T') != std::string_view::npos) return leer_iso(texto);
  return leer_strptime(texto);
}

Resultado<std::string, ErrorCantidad> formatear_py(const HoraParaguay& hora, std::string_view formato) {
  const Fecha& f = hora.local.fecha;
  const int segundos = hora.local.segundos;
  const int h = segundos / 3600;
  const int semana = dia_de_la_semana(f);  // Monday 0
  std::string s;
  for (std::size_t i = 0; i < formato.size();) {
    auto c = pytexto::decodificar(formato, i);
    if (c.punto != '%') {
      s.append(formato.substr(i, c.largo));
      i += c.largo;
      continue;
    }
    ++i;
    // Formats this function does not reproduce give a type error, unlike the value errors of
    // unreadable texts.
    if (i >= formato.size()) return falla(ErrorCantidad::Tipo("no imitado: `%` suelto al final del formato"));
    auto d = pytexto::decodificar(formato, i);
    const std::string_view directiva = formato.substr(i, d.largo);
    i += d.largo;
    switch (d.punto) {
      case 'a': s += kDias[static_cast<std::size_t>(semana)].substr(0, 3); break;
      case 'A': s += kDias[static_cast<std::size_t>(semana)]; break;
      case 'b': s += kMeses[static_cast<std::size_t>(f.mes - 1)].substr(0, 3); break;
      case 'B': s += kMeses[static_cast<std::size_t>(f.mes - 1)]; break;
      case 'd': agregar_numero(s, f.dia, 2); break;
      // Nanoseconds are truncated to microseconds.
      case 'f': agregar_numero(s, hora.local.nanos / 1000, 6); break;
      case 'H': agregar_numero(s, h, 2); break;
      // Hours 0 and 12 both show as 12, and 13 as 01.
      case 'I': agregar_numero(s, h % 12 == 0 ? 12 : h % 12, 2); break;
      case 'j': agregar_numero(s, dia_del_anio(f), 3); break;
      case 'm': agregar_numero(s, f.mes, 2); break;
      case 'M': agregar_numero(s, segundos / 60 % 60, 2); break;
      case 'p': s += h < 12 ? "AM" : "PM"; break;
      case 'S': agregar_numero(s, segundos % 60, 2); break;
      case 'u': agregar_numero(s, semana + 1, 1); break;
      // Here Sunday is 0: 6 + 1 wraps to 0, while Monday becomes 1.
      case 'w': agregar_numero(s, (semana + 1) % 7, 1); break;
      case 'y': agregar_numero(s, f.anio % 100, 2); break;
      case 'Y': agregar_numero(s, f.anio, 4); break;
      case 'z': {
        // Sign and size are split so that division works on a positive number. The offset -10800
        // gives "-0300"; seconds appear only when present, as in -13840, which gives "-035040".
        const std::int64_t abs = hora.desfase < 0 ? -static_cast<std::int64_t>(hora.desfase) : hora.desfase;
        s += hora.desfase < 0 ? '-' : '+';
        agregar_numero(s, abs / 3600, 2);
        agregar_numero(s, abs / 60 % 60, 2);
        if (abs % 60 != 0) agregar_numero(s, abs % 60, 2);
        break;
      }
      case 'Z': s += hora.abreviatura; break;
      case '%': s += '%'; break;
      default:
        // An unknown directive fails instead of being copied through, so a mistyped format does
        // not reach the output.
        return falla(ErrorCantidad::Tipo("no imitado: directiva `%" + std::string(directiva) + "`"));
    }
  }
  return s;
}

// The whole path for one stored text: "2024-05-02 01:00:00" with "%d/%m/%Y %H:%M" gives
// "01/05/2024 21:00", since the offset was -04 on that day.
Resultado<std::string, ErrorCantidad> texto_fecha_py(std::string_view texto, std::string_view formato) {
  FechaHora utc = PROBAR(leer_marca_utc(texto));
  HoraParaguay hora = PROBAR(utc_a_paraguay(utc));
  return formatear_py(hora, formato);
}

}  // namespace puro::tiempo
