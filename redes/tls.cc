/*
 * Builds a TLS server context from a PEM certificate chain and key, and picks from a certificate
 * the host name or address it covers. cargar_tls reads the two files and armar_config_tls does the
 * rest: it splits the PEM text, decodes each section to DER and hands it to OpenSSL, checking that
 * key and certificate match. Failures come back as texts; those of OpenSSL pass through its
 * per-thread error queue, which is therefore cleared before and after use. primer_certificado
 * shares the same PEM walker, and host_para_https works on DER.
 */
#include "redes/tls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "plataforma/errores_so.h"

namespace redes {
namespace {

// ---- PEM sections ----------------------------------------------------------

struct Seccion {
  // The words between the dashes, such as CERTIFICATE; they decide how the bytes in der are
  // parsed.
  std::string etiqueta;
  std::vector<unsigned char> der;
};

// Gives 0 to 63, or -1 for anything else. '=' is also -1, so the caller must deal with padding
// first.
int valor_base64(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard alphabet with its padding; white space between characters is
// allowed, anything else (PEM headers of encrypted keys included) is not.
std::optional<std::vector<unsigned char>> decodificar_base64(std::string_view texto) {
  std::string limpio;
  limpio.reserve(texto.size());
  for (char c : texto)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') limpio += c;
  // Whole groups of four let the loop read limpio[i + j] without a bound check. Empty text passes
  // and decodes to no bytes.
  if (limpio.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> out;
  out.reserve(limpio.size() / 4 * 3);
  for (size_t i = 0; i < limpio.size(); i += 4) {
    int v[4];
    int relleno = 0;
    for (int j = 0; j < 4; ++j) {
      unsigned char c = static_cast<unsigned char>(limpio[i + j]);
      if (c == '=') {
        // Padding only in the last group, and only at its end.
        if (i + 4 != limpio.size() || j < 2) return std::nullopt;
        ++relleno;
        v[j] = 0;
        continue;
      }
      // A character after padding, as in "QQ=A", is refused.
      if (relleno > 0) return std::nullopt;
      v[j] = valor_base64(c);
      if (v[j] < 0) return std::nullopt;
    }
    // Four 6-bit values make 24 bits. "TWE=" gives 19, 22, 4 and a 0 for the padding, so n is
    // 0x4D6100; with one '=' the bytes 4D and 61 are kept and the last is dropped.
    unsigned n = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
    out.push_back(static_cast<unsigned char>(n >> 16));
    if (relleno < 2) out.push_back(static_cast<unsigned char>(n >> 8));
    if (relleno < 1) out.push_back(static_cast<unsigned char>(n));
  }
  return out;
}

// Lets files with CRLF line ends or trailing blanks match the marker lines. Leading blanks stay,
// so an indented BEGIN line is not recognized.
std::string_view sin_fin_de_linea(std::string_view linea) {
  while (!linea.empty() && (linea.back() == '\r' || linea.back() == ' ' || linea.back() == '\t'))
    linea.remove_suffix(1);
  return linea;
}

// Walks the sections of a PEM text in order, handing each to `visitar` (which
// answers false to stop). Text outside sections is ignored. A section without
// its end line, or whose content is not base64, is a syntax error (its text).
template <class F>
std::optional<std::string> recorrer_pem(std::string_view pem, F&& visitar) {
  constexpr std::string_view kInicio = "-----BEGIN ";
  constexpr std::string_view kGuiones = "-----";
  size_t pos = 0;
  // Doubles as the state: empty means outside any section, set means collecting that section's
  // lines.
  std::optional<std::string> etiqueta;
  std::string contenido;
  while (pos < pem.size()) {
    size_t fin = pem.find('\n', pos);
    std::string_view linea = sin_fin_de_linea(
        pem.substr(pos, fin == std::string_view::npos ? std::string_view::npos : fin - pos));
    // A last line without a line break moves pos to the end, which finishes the loop after that
    // line is handled.
    pos = fin == std::string_view::npos ? pem.size() : fin + 1;
    if (!etiqueta) {
      if (linea.starts_with(kInicio) && linea.size() >= kInicio.size() + kGuiones.size() &&
          linea.ends_with(kGuiones)) {
        // "-----BEGIN CERTIFICATE-----" has 27 characters; less 11 in front and 5 behind, the 11
        // of CERTIFICATE remain.
        etiqueta = std::string(linea.substr(kInicio.size(), linea.size() - kInicio.size() - kGuiones.size()));
        contenido.clear();
      }
      continue;
    }
    if (linea.starts_with("-----END ")) {
      if (linea != "-----END " + *etiqueta + "-----")
        return "la sección " + *etiqueta + " termina con otra etiqueta";
      // Decoding comes before the visitor sees the label, so a broken section fails the walk even
      // if the visitor would have skipped it.
      auto der = decodificar_base64(contenido);
      if (!der) return "la sección " + *etiqueta + " no está en base64 válido";
      // A visitor that stops ends the walk without an error, and whatever follows in the text is
      // not examined.
      if (!visitar(Seccion{std::move(*etiqueta), std::move(*der)})) return std::nullopt;
      // Moving the string out leaves the optional set, so without this reset the walk would still
      // believe it is inside a section.
      etiqueta.reset();
      continue;
    }
    // A BEGIN line inside an open section lands here too, and its dashes make the base64 check
    // fail.
    contenido += linea;
    contenido += '\n';
  }
  if (etiqueta) return "a la sección " + *etiqueta + " le falta su línea final";
  return std::nullopt;
}

bool es_etiqueta_de_clave(std::string_view etiqueta) {
  // The label must match exactly. "ENCRYPTED PRIVATE KEY" is not among them, so a file with just
  // that counts as having no key.
  return etiqueta == "RSA PRIVATE KEY" || etiqueta == "PRIVATE KEY" || etiqueta == "EC PRIVATE KEY";
}

// ---- OpenSSL ---------------------------------------------------------------

std::string texto_openssl(unsigned long error) {
  // Zero means the queue was empty, so there is no code for OpenSSL to describe.
  if (error == 0) return "error desconocido de OpenSSL";
  char buf[256];
  ERR_error_string_n(error, buf, sizeof buf);
  return buf;
}

unsigned long ultimo_error() {
  // Takes the newest error and empties the queue, so the next failure on this thread is not
  // reported with an old cause. Gives 0 when nothing was queued.
  unsigned long e = ERR_peek_last_error();
  ERR_clear_error();
  return e;
}

// These deleters let the functions below return early on any error without leaking OpenSSL
// objects.
struct BorrarX509 {
  void operator()(X509* x) const { X509_free(x); }
};
struct BorrarClave {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BorrarContexto {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
using X509Propio = std::unique_ptr<X509, BorrarX509>;
using ClavePropia = std::unique_ptr<EVP_PKEY, BorrarClave>;

X509Propio leer_x509(const std::vector<unsigned char>& der) {
  // d2i_X509 advances the pointer it is given, so it gets a copy. Bytes it cannot parse give an
  // empty pointer, with the cause in the error queue.
  const unsigned char* p = der.data();
  return X509Propio(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

ClavePropia leer_clave(const Seccion& s) {
  const unsigned char* p = s.der.data();
  long largo = static_cast<long>(s.der.size());
  // The two older formats do not name their algorithm in a common wrapper, so the label supplies
  // it; a PKCS#8 key carries its own.
  if (s.etiqueta == "RSA PRIVATE KEY") return ClavePropia(d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, largo));
  if (s.etiqueta == "EC PRIVATE KEY") return ClavePropia(d2i_PrivateKey(EVP_PKEY_EC, nullptr, &p, largo));
  PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, largo);
  if (info == nullptr) return nullptr;
  ClavePropia clave(EVP_PKCS82PKEY(info));
  // The key does not depend on info once converted, so info is freed whether or not the conversion
  // worked.
  PKCS8_PRIV_KEY_INFO_free(info);
  return clave;
}

// Browsers offer "h2" too; this server speaks only HTTP/1.1, and a client
// that offers neither is refused as the protocol requires.
int elegir_alpn(SSL*, const unsigned char** salida, unsigned char* largo_salida, const unsigned char* entrada,
                unsigned int largo_entrada, void*) {
  static const unsigned char kHttp11[] = {'h', 't', 't', 'p', '/', '1', '.', '1'};
  unsigned i = 0;
  // The client's list is a run of length bytes, each followed by a name. For 2 "h2" 8 "http/1.1",
  // i goes from 0 to 3, where the name matches.
  while (i < largo_entrada) {
    unsigned n = entrada[i];
    // A length that runs past the list ends the search, so memcmp does not read beyond the
    // client's data.
    if (i + 1 + n > largo_entrada) break;
    if (n == sizeof kHttp11 && std::memcmp(entrada + i + 1, kHttp11, n) == 0) {
      *salida = entrada + i + 1;
      *largo_salida = static_cast<unsigned char>(n);
      return SSL_TLSEXT_ERR_OK;
    }
    i += 1 + n;
  }
  // OpenSSL calls this function only for clients that send the extension, so one that sends none
  // is not refused here.
  return SSL_TLSEXT_ERR_ALERT_FATAL;
}

// ---- files -----------------------------------------------------------------

struct FallaLectura {
  // Lets cargar_tls tell a file that is absent from one that is there but cannot be read.
  bool no_existe;
  std::string texto;
};

puro::Resultado<std::string, FallaLectura> leer_entero(const std::filesystem::path& ruta) {
  auto fallar = [&](int numero) {
    int codigo = plataforma::errores_so::codigo_de_errno(numero);
    if (numero == ENOENT) {
      // Windows tells a missing file in an existing folder (2) from a
      // missing folder (3).
      std::error_code ec;
      // The overload with ec does not throw; if the folder cannot be examined, it counts as
      // missing and gives 3.
      codigo = std::filesystem::is_directory(ruta.parent_path(), ec) ? 2 : 3;
    }
    return puro::falla(FallaLectura{numero == ENOENT, plataforma::errores_so::texto(codigo)});
  };
  // O_CLOEXEC keeps the descriptor, possibly that of the private key, from passing to a program
  // this process starts.
  int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fallar(errno);
  std::string bytes;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any data came; nothing was lost, so it is tried
      // again.
      if (errno == EINTR) continue;
      // Saved first, because close may change errno and the message would then name the wrong
      // cause.
      int e = errno;
      ::close(fd);
      return fallar(e);
    }
    // Zero is the end of the file. An empty file is a successful read of an empty string, refused
    // later for having no PEM section.
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// ---- DNS names -------------------------------------------------------------

// A host name as a TLS client accepts it for server-name checks: at most 253
// bytes, labels of 1 to 63 letters, digits, "-" or "_" that neither begin nor
// end with "-", a last label that is not all digits, an optional final dot.
bool es_nombre_dns(std::string_view nombre) {
  // Measured with the final dot included, which is removed only afterwards; a lone "." is then
  // empty and refused.
  if (nombre.empty() || nombre.size() > 253) return false;
  if (nombre.back() == '.') nombre.remove_suffix(1);
  if (nombre.empty()) return false;
  bool ultima_numerica = false;
  size_t desde = 0;
  while (true) {
    size_t punto = nombre.find('.', desde);
    std::string_view etiqueta = nombre.substr(desde, punto == std::string_view::npos ? std::string_view::npos : punto - desde);
    if (etiqueta.empty() || etiqueta.size() > 63) return false;
    if (etiqueta.front() == '-' || etiqueta.back() == '-') return false;
    bool numerica = true;
    for (char c : etiqueta) {
      bool letra = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
      bool digito = c >= '0' && c <= '9';
      if (!letra && !digito && c != '-') return false;
      if (!digito) numerica = false;
    }
    ultima_numerica = numerica;
    if (punto == std::string_view::npos) break;
    desde = punto + 1;
  }
  return !ultima_numerica;
}

}  // namespace

// Takes ownership of the context, so the caller must not free it.
ConfigTls::ConfigTls(SSL_CTX* contexto) : contexto_(contexto, BorrarContexto{}) {}

std::filesystem::path carpeta_tls(const std::filesystem::path& carpeta) { return carpeta / "tls"; }

puro::Resultado<std::optional<ConfigTls>, std::string> cargar_tls(const std::filesystem::path& casa_host) {
  const auto carpeta = carpeta_tls(casa_host);
  // Both files are read before either result is judged, since what one failure means depends on
  // the other.
  auto certificado = leer_entero(carpeta / "certificado.pem");
  auto clave = leer_entero(carpeta / "clave.pem");
  // Both files absent means TLS is not set up, which is a success with no value. One absent, or
  // either unreadable, is an error.
  if (!certificado && !clave && certificado.error().no_existe && clave.error().no_existe)
    return std::optional<ConfigTls>{};
  if (!certificado) return puro::falla("falta o no se lee certificado.pem: " + certificado.error().texto);
  if (!clave) return puro::falla("falta o no se lee clave.pem: " + clave.error().texto);
  auto config = PROBAR(armar_config_tls(*certificado, *clave));
  return std::optional<ConfigTls>(std::move(config));
}

puro::Resultado<ConfigTls, std::string> armar_config_tls(std::string_view pem_certificado,
                                                          std::string_view pem_clave) {
  std::vector<std::vector<unsigned char>> cadena;
  if (auto error = recorrer_pem(pem_certificado, [&](Seccion s) {
        // File order is kept because it matters: the first certificate is taken as the server's
        // own and the rest as its chain. Sections with other labels are ignored.
        if (s.etiqueta == "CERTIFICATE") cadena.push_back(std::move(s.der));
        return true;
      }))
    return puro::falla("el certificado no se puede leer: " + *error);
  if (cadena.empty()) return puro::falla(std::string("el archivo del certificado no tiene ningún certificado (PEM)"));

  std::vector<Seccion> claves;
  if (auto error = recorrer_pem(pem_clave, [&](Seccion s) {
        if (es_etiqueta_de_clave(s.etiqueta)) claves.push_back(std::move(s));
        return true;
      }))
    return puro::falla("la clave no se puede leer: " + *error);
  if (claves.empty()) return puro::falla(std::string("el archivo de la clave no tiene ninguna clave privada (PEM)"));
  // With several keys there is no telling which one is meant, so none is picked.
  if (claves.size() > 1)
    return puro::falla("el archivo de la clave tiene " + std::to_string(claves.size()) +
                       " claves: tiene que tener una");

  // Errors left on this thread by earlier OpenSSL calls would otherwise be reported as the cause
  // of a failure here.
  ERR_clear_error();
  std::unique_ptr<SSL_CTX, BorrarContexto> ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx || SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(ctx.get(), TLS1_3_VERSION) != 1)
    return puro::falla(texto_openssl(ultimo_error()));
  // The server does not ask clients for a certificate.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
  SSL_CTX_set_options(ctx.get(), SSL_OP_NO_RENEGOTIATION);

  std::vector<X509Propio> certificados;
  for (const auto& der : cadena) {
    certificados.push_back(leer_x509(der));
    if (!certificados.back()) return puro::falla(explicar_error_tls(ultimo_error()));
  }
  ClavePropia clave = leer_clave(claves.front());
  if (!clave) return puro::falla(explicar_error_tls(ultimo_error()));
  // Checked first and on its own: OpenSSL files a key of another type than
  // the certificate's in a slot of its own and would not call it a mismatch.
  if (X509_check_private_key(certificados.front().get(), clave.get()) != 1)
    return puro::falla(explicar_error_tls(ultimo_error()));
  // The context takes its own reference, so the pointers in certificados can release theirs when
  // the function ends.
  if (SSL_CTX_use_certificate(ctx.get(), certificados.front().get()) != 1)
    return puro::falla(explicar_error_tls(ultimo_error()));
  for (size_t i = 1; i < certificados.size(); ++i)
    if (SSL_CTX_add1_chain_cert(ctx.get(), certificados[i].get()) != 1)
      return puro::falla(explicar_error_tls(ultimo_error()));
  // Comes after the certificate, so that the final check has both halves of the pair to compare.
  if (SSL_CTX_use_PrivateKey(ctx.get(), clave.get()) != 1 || SSL_CTX_check_private_key(ctx.get()) != 1)
    return puro::falla(explicar_error_tls(ultimo_error()));

  SSL_CTX_set_alpn_select_cb(ctx.get(), elegir_alpn, nullptr);
  // Gives the context up to ConfigTls; on each earlier return, ctx frees it.
  return ConfigTls(ctx.release());
}

std::string explicar_error_tls(unsigned long error) {
  int lib = ERR_GET_LIB(error);
  int motivo = ERR_GET_REASON(error);
  // Reason numbers are unique only within a library, so both parts are compared. The three codes
  // mean the same to the user: the pair does not belong together.
  if ((lib == ERR_LIB_X509 && (motivo == X509_R_KEY_VALUES_MISMATCH || motivo == X509_R_KEY_TYPE_MISMATCH)) ||
      (lib == ERR_LIB_SSL && motivo == SSL_R_PRIVATE_KEY_MISMATCH))
    return "la clave no corresponde a ese certificado";
  return "el certificado o la clave no sirven: " + texto_openssl(error);
}

std::optional<std::vector<unsigned char>> primer_certificado(std::string_view pem) {
  std::optional<std::vector<unsigned char>> primero;
  auto error = recorrer_pem(pem, [&](Seccion s) {
    // Other sections are passed over, so a key placed before the certificate does no harm. An
    // error ahead of the first certificate gives none; one after it goes unnoticed, because the
    // walk has stopped.
    if (s.etiqueta != "CERTIFICATE") return true;
    primero = std::move(s.der);
    return false;
  });
  if (error) return std::nullopt;
  return primero;
}

std::optional<std::string> host_para_https(std::span<const unsigned char> der,
                                           std::optional<std::string_view> ip) {
  const unsigned char* p = der.data();
  X509Propio x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  // A parse failure is answered with none, so its error must not stay queued for later OpenSSL
  // calls on this thread.
  ERR_clear_error();
  if (!x) return std::nullopt;
  auto* nombres =
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x.get(), NID_subject_alt_name, nullptr, nullptr));
  // Without alternative names the answer is none; the subject's common name is not consulted.
  if (nombres == nullptr) return std::nullopt;

  unsigned char bytes_ip[16];
  // Stays 0 when no address was given or it does not parse, and then no IP entry can match.
  int largo_ip = 0;
  int familia = AF_INET;
  if (ip) {
    // inet_pton needs a terminating zero, which a string_view does not promise.
    std::string texto(*ip);
    if (inet_pton(AF_INET, texto.c_str(), bytes_ip) == 1) {
      largo_ip = 4;
    } else if (inet_pton(AF_INET6, texto.c_str(), bytes_ip) == 1) {
      largo_ip = 16;
      familia = AF_INET6;
    }
  }

  std::optional<std::string> por_ip;
  std::optional<std::string> por_dns;
  for (int i = 0; i < sk_GENERAL_NAME_num(nombres); ++i) {
    const GENERAL_NAME* n = sk_GENERAL_NAME_value(nombres, i);
    // The lengths are compared first, so 4 bytes of IPv4 are not checked against 16 of IPv6 and
    // memcmp stays within the entry.
    if (n->type == GEN_IPADD && largo_ip > 0 && ASN1_STRING_length(n->d.iPAddress) == largo_ip &&
        std::memcmp(ASN1_STRING_get0_data(n->d.iPAddress), bytes_ip, static_cast<size_t>(largo_ip)) == 0) {
      char texto[INET6_ADDRSTRLEN];
      // Written back from the bytes, so the result has the usual short form: "0:0:0:0:0:0:0:1"
      // comes out as "::1".
      if (inet_ntop(familia, bytes_ip, texto, sizeof texto) != nullptr) por_ip = texto;
      break;
    }
    // Keeps the first usable name but goes on looking, because a matching IP entry further down
    // takes precedence.
    if (n->type == GEN_DNS && !por_dns) {
      std::string_view nombre(reinterpret_cast<const char*>(ASN1_STRING_get0_data(n->d.dNSName)),
                              static_cast<size_t>(ASN1_STRING_length(n->d.dNSName)));
      // A wildcard such as "*.example.com" covers hosts but is not one itself, so it cannot be the
      // answer.
      if (!nombre.starts_with("*") && es_nombre_dns(nombre)) por_dns = std::string(nombre);
    }
  }
  // The decoded list belongs to this function; both results are copies and outlive it.
  GENERAL_NAMES_free(nombres);
  return por_ip ? por_ip : por_dns;
}

}  // namespace redes
