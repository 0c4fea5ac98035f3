#include "redes/tls.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <filesystem>
#include <string>

#include "pruebas/apoyo.h"
#include "pruebas/certificados.h"

namespace redes {
namespace {

namespace fs = std::filesystem;

// One certificate and key pair per call, in its own folder.
struct Par {
  pruebas::CarpetaTemporal carpeta;
  std::string certificado;
  std::string clave;

  explicit Par(pruebas::Certificado opciones = {}) {
    pruebas::crear_certificado(carpeta / "c.pem", carpeta / "k.pem", opciones);
    certificado = pruebas::leer_archivo(carpeta / "c.pem");
    clave = pruebas::leer_archivo(carpeta / "k.pem");
  }
  std::vector<unsigned char> der() const { return *primer_certificado(certificado); }
};

std::string error_de(const puro::Resultado<ConfigTls, std::string>& r) { return r ? "(aceptado)" : r.error(); }

TEST(CargarTls, ArchivosQueFaltanOSonIlegibles) {
  Par par;
  struct Caso {
    const char* nombre;
    bool con_certificado;
    bool con_clave;
    bool certificado_es_carpeta;
    const char* esperado;  // nullptr: nothing configured
  };
  const Caso casos[] = {
      {"sin ninguno", false, false, false, nullptr},
      {"sin certificado", false, true, false,
       "falta o no se lee certificado.pem: El sistema no puede encontrar el archivo especificado. (os error 2)"},
      {"sin clave", true, false, false,
       "falta o no se lee clave.pem: El sistema no puede encontrar el archivo especificado. (os error 2)"},
      {"certificado que es carpeta", false, true, true,
       "falta o no se lee certificado.pem: Acceso denegado. (os error 5)"},
  };
  for (const auto& c : casos) {
    pruebas::CarpetaTemporal casa;
    fs::create_directories(carpeta_tls(casa.ruta()));
    if (c.con_certificado) pruebas::escribir_archivo(carpeta_tls(casa.ruta()) / "certificado.pem", par.certificado);
    if (c.certificado_es_carpeta) fs::create_directory(carpeta_tls(casa.ruta()) / "certificado.pem");
    if (c.con_clave) pruebas::escribir_archivo(carpeta_tls(casa.ruta()) / "clave.pem", par.clave);
    auto r = cargar_tls(casa.ruta());
    if (c.esperado == nullptr) {
      ASSERT_TRUE(r.ok()) << c.nombre << ": " << r.error();
      EXPECT_FALSE(r->has_value()) << c.nombre;
    } else {
      ASSERT_FALSE(r.ok()) << c.nombre;
      EXPECT_EQ(r.error(), c.esperado) << c.nombre;
    }
  }
}

TEST(CargarTls, SinCarpetaTlsNoHayNadaConfigurado) {
  pruebas::CarpetaTemporal casa;
  auto r = cargar_tls(casa.ruta());
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->has_value());
  auto sin_carpeta = cargar_tls(casa / "no-existe");
  ASSERT_TRUE(sin_carpeta.ok());
  EXPECT_FALSE(sin_carpeta->has_value());
}

TEST(CargarTls, ParValidoDaLaConfiguracion) {
  Par par;
  pruebas::CarpetaTemporal casa;
  fs::create_directories(casa / "tls");
  pruebas::escribir_archivo(casa / "tls" / "certificado.pem", par.certificado);
  pruebas::escribir_archivo(casa / "tls" / "clave.pem", par.clave);
  auto r = cargar_tls(casa.ruta());
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_TRUE(r->has_value());
  EXPECT_NE(SSL_CTX_get0_certificate((*r)->contexto()), nullptr);
}

TEST(ArmarConfigTls, MotivosDeRechazo) {
  Par par;
  Par otro;
  Par rsa(pruebas::Certificado{.tipo = "rsa"});
  std::string pkcs1 = [&] {
    pruebas::correr("openssl rsa -traditional -in '" + (rsa.carpeta / "k.pem").string() + "' -out '" +
                    (rsa.carpeta / "k1.pem").string() + "' 2>/dev/null");
    return pruebas::leer_archivo(rsa.carpeta / "k1.pem");
  }();
  ASSERT_NE(pkcs1.find("BEGIN RSA PRIVATE KEY"), std::string::npos);
  const std::string sin_final = "-----BEGIN CERTIFICATE-----\nMIIB\n";
  const std::string der_roto = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";

  struct Caso {
    const char* nombre;
    std::string certificado;
    std::string clave;
    std::string esperado;  // a prefix when it ends with ": "
  };
  const Caso casos[] = {
      {"texto sin secciones", "hola\n", par.clave, "el archivo del certificado no tiene ningún certificado (PEM)"},
      {"solo una clave donde va el certificado", par.clave, par.clave,
       "el archivo del certificado no tiene ningún certificado (PEM)"},
      {"sección sin final", sin_final, par.clave, "el certificado no se puede leer: "},
      {"base64 inválido", "-----BEGIN CERTIFICATE-----\n#$%\n-----END CERTIFICATE-----\n", par.clave,
       "el certificado no se puede leer: "},
      {"clave mal formada", par.certificado, "-----BEGIN PRIVATE KEY-----\nAAAA\n", "la clave no se puede leer: "},
      {"sin clave privada", par.certificado, par.certificado,
       "el archivo de la clave no tiene ninguna clave privada (PEM)"},
      {"clave dos veces (PKCS#1 y PKCS#8)", rsa.certificado, rsa.clave + pkcs1,
       "el archivo de la clave tiene 2 claves: tiene que tener una"},
      {"clave de otro certificado", par.certificado, otro.clave, "la clave no corresponde a ese certificado"},
      {"clave de otro tipo", par.certificado, pkcs1, "la clave no corresponde a ese certificado"},
      {"certificado que no es X.509", der_roto, par.clave, "el certificado o la clave no sirven: "},
  };
  for (const auto& c : casos) {
    std::string error = error_de(armar_config_tls(c.certificado, c.clave));
    if (c.esperado.ends_with(": ")) {
      EXPECT_TRUE(error.starts_with(c.esperado) && error.size() > c.esperado.size()) << c.nombre << ": " << error;
    } else {
      EXPECT_EQ(error, c.esperado) << c.nombre;
    }
  }
}

TEST(ArmarConfigTls, AceptaLoQueSePuedeIgnorar) {
  Par par;
  Par rsa(pruebas::Certificado{.tipo = "rsa"});
  std::string pkcs1 = [&] {
    pruebas::correr("openssl rsa -traditional -in '" + (rsa.carpeta / "k.pem").string() + "' -out '" +
                    (rsa.carpeta / "k1.pem").string() + "' 2>/dev/null");
    return pruebas::leer_archivo(rsa.carpeta / "k1.pem");
  }();
  std::string sec1 = [&] {
    pruebas::correr("openssl ec -in '" + (par.carpeta / "k.pem").string() + "' -out '" +
                    (par.carpeta / "k1.pem").string() + "' 2>/dev/null");
    return pruebas::leer_archivo(par.carpeta / "k1.pem");
  }();
  ASSERT_NE(sec1.find("BEGIN EC PRIVATE KEY"), std::string::npos);
  std::string publica = "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n";
  struct Caso {
    const char* nombre;
    std::string certificado;
    std::string clave;
  };
  const Caso casos[] = {
      {"clave con el certificado adentro", par.certificado, par.certificado + par.clave},
      {"texto y otras secciones alrededor", "dueño: Ana\n" + publica + par.certificado, publica + "\n" + par.clave},
      {"RSA en PKCS#1", rsa.certificado, pkcs1},
      {"EC en SEC1", par.certificado, sec1},
      {"fines de línea CRLF", [&] {
         std::string s;
         for (char c : par.certificado) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return s;
       }(), par.clave},
  };
  for (const auto& c : casos) EXPECT_EQ(error_de(armar_config_tls(c.certificado, c.clave)), "(aceptado)") << c.nombre;
}

TEST(ArmarConfigTls, CadenaConIntermedioLaHojaPrimero) {
  Par hoja;
  Par intermedio;
  auto r = armar_config_tls(hoja.certificado + intermedio.certificado, hoja.clave);
  ASSERT_TRUE(r.ok()) << r.error();
  X509* primero = SSL_CTX_get0_certificate(r->contexto());
  ASSERT_NE(primero, nullptr);
  unsigned char* der = nullptr;
  int largo = i2d_X509(primero, &der);
  std::vector<unsigned char> bytes(der, der + largo);
  OPENSSL_free(der);
  EXPECT_EQ(bytes, hoja.der());
  STACK_OF(X509)* cadena = nullptr;
  SSL_CTX_get0_chain_certs(r->contexto(), &cadena);
  ASSERT_NE(cadena, nullptr);
  EXPECT_EQ(sk_X509_num(cadena), 1);
}

TEST(PrimerCertificado, DaElPrimeroONada) {
  Par a;
  Par b;
  EXPECT_EQ(primer_certificado(a.clave + a.certificado + b.certificado), a.der());
  EXPECT_EQ(primer_certificado(a.clave), std::nullopt);
  EXPECT_EQ(primer_certificado("-----BEGIN X-----\nAAAA\n" + a.certificado), std::nullopt);
}

TEST(HostParaHttps, EligeLaIpOElPrimerNombreValido) {
  struct Caso {
    std::vector<std::string> nombres;
    std::optional<std::string> ip;
    std::optional<std::string> esperado;
  };
  const Caso casos[] = {
      {{"DNS:*.local", "DNS:pos.local"}, std::nullopt, "pos.local"},
      {{"DNS:*.local", "DNS:*.lan"}, "192.168.1.5", std::nullopt},
      {{"DNS:pos.local", "IP:192.168.1.5"}, "192.168.1.5", "192.168.1.5"},
      {{"DNS:pos.local", "IP:192.168.1.5"}, "192.168.1.9", "pos.local"},
      {{"IP:192.168.1.5"}, "192.168.1.9", std::nullopt},
      {{"DNS:-malo.local", "DNS:123", "DNS:bien.local"}, std::nullopt, "bien.local"},
      {{"IP:fe80::1"}, "fe80:0:0::1", "fe80::1"},
      {{}, "127.0.0.1", std::nullopt},
  };
  for (const auto& c : casos) {
    Par par(pruebas::Certificado{.nombres = c.nombres});
    std::optional<std::string_view> ip;
    if (c.ip) ip = *c.ip;
    EXPECT_EQ(host_para_https(par.der(), ip), c.esperado) << (c.nombres.empty() ? "" : c.nombres.front());
  }
  const unsigned char basura[] = {1, 2, 3};
  EXPECT_EQ(host_para_https(basura, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace redes
