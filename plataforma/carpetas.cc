/*
 * Answers questions about folders in Windows terms, from POSIX calls or from values a test wrote
 * down. The real side leans on one check, whether this process may read, write and enter a path:
 * the descriptor turns it into an access entry, and the grant uses it to decide if a chmod is
 * needed and then to judge the outcome. A grant that fails carries a Windows code and message from
 * errores_so. The scripted side notes a question before it looks for the answer, so one without an
 * answer is still on record.
 */
#include "plataforma/carpetas.h"

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "plataforma/errores_so.h"

namespace plataforma::carpetas {
namespace {

// Both constants name the built-in Users group, BU in SDDL and S-1-5-32-545 as a SID. icacls below
// compares the second one exactly.
constexpr const char* kEntradaUsuarios = "(A;OICI;0x1301bf;;;BU)";
constexpr const char* kPermisoUsuarios = "*S-1-5-32-545:(OI)(CI)M";

// Where long has 32 bits, 0xFF534D42 arrives as a negative number; the cast brings it back to the
// value listed.
bool es_red(long tipo) {
  switch (static_cast<unsigned long>(tipo)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x564C:      // NCP
    case 0x5346414F:  // AFS
    case 0x73757245:  // CODA
    case 0x47504653:  // GPFS
    case 0x0BD00BD0:  // Lustre
    case 0x65735546:  // FUSE (sshfs and the like are network ones as a rule)
      return true;
    default:
      return false;
  }
}

bool accesible(const std::string& ruta) { return ::access(ruta.c_str(), R_OK | W_OK | X_OK) == 0; }

bool sin_mayusculas_igual(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  // The loop stops at the shorter text, so both must have ended: "/gran" against "/grant" stops at
  // 5 and is not equal.
  return i == a.size() && !b[i];
}

procesos::Desenlace termina(int32_t codigo, std::string error = {}) {
  procesos::Desenlace d;
  d.codigo = codigo;
  d.error = std::move(error);
  return d;
}

class Linux final : public Carpetas {
 public:
  std::optional<uint32_t> tipo_de_unidad(const std::string& raiz) override {
    struct statfs s;
    if (::statfs(raiz.c_str(), &s) != 0) return kUnidadSinRaiz;
    return es_red(s.f_type) ? kUnidadRemota : kUnidadFija;
  }

  std::optional<std::string> nombre_final(const std::string& ruta) override {
    // realpath allocates with malloc when given no buffer, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> r(::realpath(ruta.c_str(), nullptr), &std::free);
    if (!r) return std::nullopt;
    return std::string(r.get());
  }

  std::optional<std::string> descriptor_sddl(const std::string& ruta) override {
    struct stat st;
    if (::stat(ruta.c_str(), &st) != 0) return std::nullopt;
    return std::string("D:") + (accesible(ruta) ? kEntradaUsuarios : "");
  }

  std::optional<Cuenta> cuenta_duena(const std::string& ruta) override {
    struct stat st;
    if (::stat(ruta.c_str(), &st) != 0) return std::nullopt;
    passwd pw, *res = nullptr;
    std::vector<char> buf(16384);
    // A user id without an entry returns 0 and leaves `res` null, so both are tested. The name
    // lies inside `buf` and must be copied out before it goes.
    if (::getpwuid_r(st.st_uid, &pw, buf.data(), buf.size(), &res) != 0 || !res) return std::nullopt;
    return Cuenta{"", res->pw_name};
  }

  procesos::Desenlace icacls(const std::vector<std::string>& a, std::chrono::milliseconds) override {
    if (a.size() != 3 || !sin_mayusculas_igual(a[1], "/grant") || a[2] != kPermisoUsuarios)
      return termina(87, errores_so::mensaje(87));
    const std::string& ruta = a[0];
    struct stat st;
    if (::stat(ruta.c_str(), &st) != 0) return fallo(ruta, errno);
    if (accesible(ruta)) return termina(0);
    // Only the owner's bits are added: 0550 becomes 0750. For another user's folder the chmod is
    // skipped and the check below decides.
    if (st.st_uid == ::geteuid() && ::chmod(ruta.c_str(), st.st_mode | S_IRWXU) != 0)
      return fallo(ruta, errno);
    if (accesible(ruta)) return termina(0);
    return fallo(ruta, EACCES);
  }

  std::optional<std::string> carpeta_programdata() override { return "/var/lib"; }

 private:
  static procesos::Desenlace fallo(const std::string& ruta, int numero_errno) {
    const int codigo = errores_so::codigo_de_errno(numero_errno);
    // An errno without a Windows code maps to 0, which would read as success, so 1 is given
    // instead.
    return termina(codigo ? codigo : 1, ruta + ": " + errores_so::mensaje(codigo));
  }
};

template <class M>
auto buscar(const M& mapa, const std::string& clave) -> std::optional<typename M::mapped_type> {
  // find, because operator[] would insert an empty answer for a missing key.
  auto it = mapa.find(clave);
  if (it == mapa.end()) return std::nullopt;
  return it->second;
}

}  // namespace

Carpetas& sistema() {
  static Linux* s = new Linux;
  return *s;
}

std::optional<uint32_t> CarpetasSimuladas::tipo_de_unidad(const std::string& raiz) {
  preguntas.push_back("tipo_de_unidad " + raiz);
  return buscar(tipos, raiz);
}

std::optional<std::string> CarpetasSimuladas::nombre_final(const std::string& ruta) {
  preguntas.push_back("nombre_final " + ruta);
  return buscar(finales, ruta);
}

std::optional<std::string> CarpetasSimuladas::descriptor_sddl(const std::string& ruta) {
  preguntas.push_back("descriptor_sddl " + ruta);
  return buscar(descriptores, ruta);
}

std::optional<Cuenta> CarpetasSimuladas::cuenta_duena(const std::string& ruta) {
  preguntas.push_back("cuenta_duena " + ruta);
  return buscar(duenos, ruta);
}

procesos::Desenlace CarpetasSimuladas::icacls(const std::vector<std::string>& argumentos,
                                              std::chrono::milliseconds limite) {
  std::string p = "icacls";
  for (const auto& a : argumentos) p += " " + a;
  preguntas.push_back(p);
  // Calling an empty std::function throws, so it is tested first.
  if (al_ejecutar_icacls) return al_ejecutar_icacls(argumentos, limite);
  return termina(0);
}

std::optional<std::string> CarpetasSimuladas::carpeta_programdata() {
  preguntas.push_back("carpeta_programdata");
  return programdata;
}

}  // namespace plataforma::carpetas
