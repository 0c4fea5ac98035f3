/*
 * Runs shell commands for their exit status and, through them, has openssl write a certificate and
 * its key.
 */
#include "pruebas/certificados.h"

#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>

namespace pruebas {

int correr(const std::string& comando) {
  int r = std::system(comando.c_str());
  // 127 is also the shell's status for a command it cannot find.
  return r == -1 ? 127 : WEXITSTATUS(r);
}

void crear_certificado(const std::filesystem::path& certificado, const std::filesystem::path& clave,
                       const Certificado& opciones) {
  std::string comando = "openssl req -x509 -nodes -days 30 -subj /CN=velmora-prueba";
  comando += opciones.tipo == "rsa" ? " -newkey rsa:2048" : " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1";
  if (!opciones.nombres.empty()) {
    comando += " -addext subjectAltName=";
    for (size_t i = 0; i < opciones.nombres.size(); ++i) comando += (i ? "," : "") + opciones.nombres[i];
  }
  comando += " -keyout '" + clave.string() + "' -out '" + certificado.string() + "' 2>/dev/null";
  if (correr(comando) != 0) throw std::runtime_error("openssl no pudo crear el certificado: " + comando);
}

}  // namespace pruebas
