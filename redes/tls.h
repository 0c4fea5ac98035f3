// The owner's TLS certificate and key (host/tls/certificado.pem and
// clave.pem): reading, validating, the server configuration built from them,
// and the host name phones use for HTTPS links. The program never writes
// these files; a new certificate takes effect at the next start.
#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "puro/resultado.h"

namespace redes {

// A TLS 1.2/1.3 server configuration: the certificate chain (server's own
// first), its private key, no client certificates, ALPN "http/1.1" only.
// Copies share one OpenSSL context, which is never changed after it is built.
class ConfigTls {
 public:
  // Takes ownership of `contexto`.
  explicit ConfigTls(SSL_CTX* contexto);
  SSL_CTX* contexto() const { return contexto_.get(); }

 private:
  std::shared_ptr<SSL_CTX> contexto_;
};

// The folder `tls` inside `carpeta`.
std::filesystem::path carpeta_tls(const std::filesystem::path& carpeta);

// Nothing when neither file exists (HTTPS is not configured); the
// configuration; or the Spanish text that says why HTTPS stays off.
puro::Resultado<std::optional<ConfigTls>, std::string> cargar_tls(
    const std::filesystem::path& casa_host);

// Builds the configuration from the raw bytes of both files: every
// CERTIFICATE section of the first is the chain; the second must hold exactly
// one private key (PKCS#1, PKCS#8 or SEC1 label), other sections ignored.
puro::Resultado<ConfigTls, std::string> armar_config_tls(std::string_view pem_certificado,
                                                          std::string_view pem_clave);

// The Spanish text for an OpenSSL error code raised while pairing the
// certificate chain with the key.
std::string explicar_error_tls(unsigned long error);

// The DER bytes of the first CERTIFICATE section; nothing when there is none
// or a malformed section comes before it.
std::optional<std::vector<unsigned char>> primer_certificado(std::string_view pem);

// The host under which phones reach this PC over HTTPS with this certificate:
// `ip` (in its usual text form) when the certificate lists it as an IP
// subject-alternative name; else its first valid DNS name that is not a
// wildcard; else nothing. Validity dates play no part.
std::optional<std::string> host_para_https(std::span<const unsigned char> der,
                                           std::optional<std::string_view> ip);

}  // namespace redes
