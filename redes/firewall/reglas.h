// The inbound rules of the Windows firewall that block the main port. The
// rules are read from the two registry lists where Windows keeps them, each
// rule a text of "key=value" fields separated by "|", and judged against the
// port, this program and the profiles of the connected networks. Nothing
// here changes a rule.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/firewall.h"
#include "plataforma/redes.h"

namespace redes::firewall {

// One rule text: each key (lower-cased) with its values as written, in order.
struct ReglaFirewall {
  std::map<std::string, std::vector<std::string>> campos;
};

// The name of an environment variable -> its value, or none when unset.
using BuscarVariable = std::function<std::optional<std::string>(std::string_view)>;
// A rule's display name -> the name shown.
using ResolverNombre = std::function<std::string(std::string_view)>;

// The blocking rules' display names in the order they were read (the PC's
// own list first, then the policy list), or nothing when the rules or this
// program's path cannot be read. `categorias` are the category texts of the
// connected networks; none: they are asked here (and a failed query leaves
// every profile open). Blocks its caller; takes no lock.
std::optional<std::vector<std::string>> reglas_bloqueantes(
    std::uint16_t puerto, std::optional<std::vector<std::string>> categorias,
    plataforma::firewall::ApiFirewall& api = plataforma::firewall::sistema(),
    plataforma::redes::ApiRedes& redes = plataforma::redes::sistema());

// Every rule text of the two registry keys, the PC's own first. A missing
// key is skipped; a key that exists but cannot be opened, queried or
// enumerated fails it all. The data is read as UTF-16 (an odd last byte
// dropped) up to its first zero.
std::optional<std::vector<std::string>> leer_reglas_registro(
    plataforma::firewall::ApiFirewall& api = plataforma::firewall::sistema());

// The judgement. `ruta_propia` is already normalised. A rule counts when it
// blocks inbound traffic and is active, is bound to no service, applies to
// this program (or to every one), to TCP (or every protocol), to the port
// (or every port) and to one of the profiles of `categorias` (or to every
// one, or no profile is known). Each counted rule's first name, or "(sin
// nombre)", passes through `resolver`.
std::vector<std::string> reglas_que_bloquean(const std::vector<std::string>& textos, std::string_view ruta_propia,
                                             const std::vector<std::string>& categorias, std::uint16_t puerto,
                                             const BuscarVariable& buscar, const ResolverNombre& resolver);

// The text split on "|"; a piece without "=" is skipped, the key is what
// stands before its first "=", lower-cased.
ReglaFirewall desarmar_regla(std::string_view texto);

// The key's first value, lower-cased; empty when the rule lacks the key.
std::string campo_regla(const ReglaFirewall& regla, std::string_view clave);

// "publico" "public", "privado" "private", "dominio" "domain", one word per
// network in order; other categories give none.
std::vector<std::string> perfiles_de_categorias(const std::vector<std::string>& categorias);

// Whether one of the port values ("8080", "8000-8100", "8080-", a name)
// covers the port. A value's low bound must be a number; a high bound that
// is not one is the low bound.
bool puerto_cubierto(const std::vector<std::string>& valores, std::uint16_t puerto);

// ASCII digits only, at least one; beyond 64 bits the largest value.
std::optional<std::uint64_t> leer_numero(std::string_view texto);

// Each "%NAME%" with a value in its place; an empty or unset name, and a
// lone "%", stay as written. Values put in are not scanned again.
std::string expandir_variables(std::string_view texto, const BuscarVariable& buscar);

// "/" as "\" and everything lower-cased: the form paths are compared in.
std::string normalizar_ruta(std::string_view texto);

// The process environment; a variable that is not valid UTF-8 reads as unset.
std::optional<std::string> leer_variable_entorno(std::string_view nombre);

// A name of the form "@file,-id" resolved through the shell, or the text
// unchanged when it is another or cannot be resolved.
std::string resolver_nombre_indirecto(std::string_view texto,
                                      plataforma::firewall::ApiFirewall& api = plataforma::firewall::sistema());

// The running program's path, normalised; none when the system cannot tell.
std::optional<std::string> ruta_propia();

}  // namespace redes::firewall
