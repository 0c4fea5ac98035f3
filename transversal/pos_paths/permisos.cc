/*
 * Gives the built-in Users group Modify on a folder and turns a failed attempt into text for a
 * person to read. Both asegurar functions take the same path: run the grant, accept exit code 0 at
 * once, and otherwise look in the folder's access list for the entry before reporting anything.
 * They see only the PermisosCarpeta interface, while PermisosWindows carries the questions to the
 * machine and repairs the texts that come back. An empty optional means the folder is ready.
 */
#include "transversal/pos_paths/permisos.h"

#include <chrono>

#include "puro/minusculas.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"
#include "puro/utf8.h"

namespace transversal::pos_paths {
namespace {

// The timeout message in dar_permiso_usuarios spells out "60 s" by hand, so the two change
// together.
constexpr std::chrono::seconds kLimiteIcacls{60};

// Unicode White_Space (Python's isspace() also takes U+001C to U+001F).
bool es_espacio(char32_t c) {
  return (c >= 0x9 && c <= 0xD) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Trims by whole code points, so a space of several bytes such as U+3000 goes in one step. A byte
// that does not decode stops the trimming on its side and is kept. For "\r\n" the first loop ends
// with a = b = 2, the second never runs and the result is empty.
std::string recortar_espacios(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b) {
    const auto c = puro::pytexto::decodificar(s, a);
    if (!c.valido || !es_espacio(c.punto)) break;
    a += c.largo;
  }
  while (b > a) {
    const auto c = puro::pytexto::decodificar_anterior(s, b);
    if (!c.valido || !es_espacio(c.punto)) break;
    b -= c.largo;
  }
  return std::string(s.substr(a, b - a));
}

// The separator depends on what has been written so far, not on the position: {"a", "b"} gives
// "a\nb", while an empty first part leaves no blank line.
std::string lineas(std::initializer_list<std::string> partes) {
  std::string out;
  for (const auto& p : partes) {
    if (!out.empty()) out += '\n';
    out += p;
  }
  return out;
}

}  // namespace

// icacls takes a SID after an asterisk. The group's display name changes with the language of
// Windows; the SID does not.
std::vector<std::string> argumentos_icacls(std::string_view ruta) {
  return {std::string(ruta), "/grant", "*S-1-5-32-545:(OI)(CI)M"};
}

// A run that ended with a nonzero code is still a value here, not an error; the callers judge
// codigo. The error side is kept for runs without a usable end.
puro::Resultado<SalidaIcacls, std::string> PermisosWindows::dar_permiso_usuarios(const std::string& ruta) {
  using Estado = plataforma::procesos::Desenlace::Estado;
  const auto d = maquina_.icacls(argumentos_icacls(ruta), kLimiteIcacls);
  switch (d.estado) {
    case Estado::Terminado:
      return SalidaIcacls{puro::utf8::reparar(d.error), puro::utf8::reparar(d.salida), d.codigo};
    case Estado::Vencido:
      return puro::falla("icacls no terminó en 60 s (" + ruta + ")");
    case Estado::NoArranco:
    case Estado::SinRespuesta:
      break;
  }
  return puro::falla(d.texto);
}

// Looks for the exact entry, not for the effective rights: a list that grants Users something
// broader in another entry still gives Falta. Both sides are lower-cased first, so 0x1301BF
// matches 0x1301bf.
EstadoPermiso PermisosWindows::comprobar_permiso_usuarios(const std::string& ruta) {
  const auto sddl = maquina_.descriptor_sddl(ruta);
  if (!sddl) return EstadoPermiso::Ilegible;
  const std::string lista = puro::minusculas::a_minusculas(puro::utf8::reparar(*sddl));
  return lista.find(puro::minusculas::a_minusculas(kEntradaUsuarios)) != std::string::npos
             ? EstadoPermiso::Puesto
             : EstadoPermiso::Falta;
}

// A domain without an account name counts as unknown. The fallback must stay kDuenoDesconocido,
// because mensaje_permiso_negocio compares against it to choose its advice.
std::string PermisosWindows::dueno_de_carpeta(const std::string& ruta) {
  const auto cuenta = maquina_.cuenta_duena(ruta);
  if (!cuenta || cuenta->nombre.empty()) return std::string(kDuenoDesconocido);
  if (cuenta->dominio.empty()) return cuenta->nombre;
  return cuenta->dominio + "\\" + cuenta->nombre;
}

std::optional<std::string> asegurar_permiso_negocio(PermisosCarpeta& permisos, const std::string& ruta) {
  auto r = permisos.dar_permiso_usuarios(ruta);
  // Without a finished run the access list is not read, and the short error text goes out
  // unchanged.
  if (!r) return std::move(r).error();
  if (r->codigo == 0) return std::nullopt;
  const EstadoPermiso estado = permisos.comprobar_permiso_usuarios(ruta);
  if (estado == EstadoPermiso::Puesto) return std::nullopt;
  // The streams are joined before trimming, so the line break that ends the error output stays
  // between them and only the outer white space goes.
  const std::string texto = recortar_espacios(r->error + r->salida);
  return mensaje_permiso_negocio(ruta, texto, permisos.dueno_de_carpeta(ruta), estado == EstadoPermiso::Falta);
}

// Unlike the business home, this quotes one stream only, does not ask for the owner, and gives the
// same warning for Falta and Ilegible.
std::optional<std::string> asegurar_permiso_host(PermisosCarpeta& permisos, const std::string& ruta) {
  auto r = permisos.dar_permiso_usuarios(ruta);
  if (!r) return "No se pudo permisionar la casa del host " + puro::pyrepr::repr_texto(ruta) + ": " + r.error();
  if (r->codigo == 0) return std::nullopt;
  // The error output is chosen before trimming: white space alone leaves nothing.
  const std::string& elegido = r->error.empty() ? r->salida : r->error;
  const std::string resultado =
      "rc=" + std::to_string(r->codigo) + ": " + recortar_espacios(elegido);
  if (permisos.comprobar_permiso_usuarios(ruta) == EstadoPermiso::Puesto) return std::nullopt;
  return "El permiso de la casa del host " + puro::pyrepr::repr_texto(ruta) + " no se pudo fijar (" + resultado + ")";
}

std::string mensaje_permiso_negocio(std::string_view ruta_v, std::string_view texto_v, std::string_view dueno_v,
                                    bool legible) {
  const std::string ruta(ruta_v), texto(texto_v), dueno(dueno_v);
  if (!legible)
    return lineas({
        "No se pudo comprobar el permiso de la casa del negocio en " + ruta + ".",
        "Este Velmora no pudo LEER la lista de permisos de esa ruta -- no sabemos si el grupo Usuarios ya "
        "tiene 'Modificar' o le falta, ni si la carpeta llegó a existir. Decir cualquiera de esas cosas "
        "sería inventar.",
        "La carpeta figura creada por: " + dueno,
        "Windows contestó: " + texto,
        "Volvé a abrir el POS: si la lectura falló por algo pasajero (el disco ocupado un instante), la "
        "próxima puede salir bien sola. Si se repite, un administrador de la PC revisa a mano los permisos "
        "de esa carpeta.",
    });
  // The placeholder for an unknown owner would make no sense after "desde", so the advice
  // describes the account instead of naming it.
  const std::string consejo = dueno == kDuenoDesconocido
                                  ? "abrí Velmora UNA vez desde la cuenta de Windows que creó esa carpeta"
                                  : "abrí Velmora UNA vez desde " + dueno;
  return lineas({
      "No se pudo dejar lista la casa del negocio en " + ruta + ".",
      "La carpeta ya existe, pero le FALTA el permiso 'Modificar' para el grupo Usuarios (se revisó: no "
      "está puesto) y este Velmora no pudo agregárselo. Sin ese permiso, otra cuenta de Windows de esta PC "
      "abre el POS y falla al escribir en medio de un cobro.",
      "La carpeta figura creada por: " + dueno,
      "Windows contestó: " + texto,
      "Dos causas posibles, y cada una tiene SU acción (volver a abrir el POS con esta misma cuenta da lo "
      "mismo):",
      "  * la carpeta es de otra cuenta de Windows y ésta no puede cambiarle los permisos: " + consejo +
          " —esa cuenta sí puede, por ser la dueña de la carpeta— y queda arreglado para todas. Si esa "
          "cuenta ya no existe o no se puede usar, un administrador de la PC le da 'Modificar' al grupo "
          "Usuarios sobre esa carpeta;",
      "  * el volumen no guarda permisos de Windows (un pendrive FAT32/exFAT): elegí una carpeta del disco "
      "interno.",
      "También podés apuntar POS_DATA_ROOT a otra carpeta: los datos son tuyos y elegís dónde viven.",
  });
}

}  // namespace transversal::pos_paths
