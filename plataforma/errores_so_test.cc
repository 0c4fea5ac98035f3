#include "plataforma/errores_so.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

namespace plataforma::errores_so {
namespace {

TEST(ErroresSo, CodigosQueElRespaldoReconoce) {
  struct Caso {
    int numero_errno;
    int codigo;
    const char* mensaje;
  };
  const Caso casos[] = {
      {ENOENT, 3, "El sistema no puede encontrar la ruta especificada."},
      {EACCES, 5, "Acceso denegado."},
      {EPERM, 5, "Acceso denegado."},
      {EEXIST, 183, "No se puede crear un archivo que ya existe."},
      {ENOSPC, 112, "No hay espacio suficiente en el disco."},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(codigo_de_errno(c.numero_errno), c.codigo) << c.numero_errno;
    EXPECT_EQ(mensaje(c.codigo), c.mensaje);
  }
  EXPECT_EQ(codigo_de_errno(0), 0);
  EXPECT_EQ(mensaje(99999), "Error desconocido (código 99999).");
}

TEST(ErroresSo, TextoCompletoDeUnErrno) {
  EXPECT_EQ(texto_de_errno(EACCES), "Acceso denegado. (os error 5)");
  EXPECT_EQ(texto_de_errno(ENOENT), "El sistema no puede encontrar la ruta especificada. (os error 3)");
  EXPECT_EQ(texto_de_errno(ENOTDIR), "El nombre del directorio no es válido. (os error 267)");
  // Without a Windows counterpart the errno keeps its own number.
  EXPECT_TRUE(texto_de_errno(EPIPE).ends_with(" (os error " + std::to_string(EPIPE) + ")"));
}

TEST(ErroresSo, SinNumeroDeError) {
  const std::pair<std::string, std::string> casos[] = {
      {"Acceso denegado. (os error 5)", "Acceso denegado."},
      {"a (os error 1) (os error 32)", "a (os error 1)"},
      {"roto (os error -5)", "roto (os error -5)"},  // digits only
      {"roto (os error x)", "roto (os error x)"},
      {"roto (os error )", "roto (os error )"},
      {"roto (os error 5) y", "roto (os error 5) y"},
      {"(os error 5)", "(os error 5)"},
      {"nada", "nada"},
      {"", ""},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(sin_numero_de_error(texto), esperado) << texto;
}

TEST(ErroresSo, TextoCompleto) {
  EXPECT_EQ(texto(5), "Acceso denegado. (os error 5)");
  EXPECT_EQ(texto(99999), "Error desconocido (código 99999). (os error 99999)");
}

TEST(ErroresSo, ErroresDeRed) {
  EXPECT_EQ(texto(codigo_de_errno_red(EADDRINUSE)),
            "Solo se permite un uso de cada dirección de socket (protocolo/dirección de red/puerto) (os error 10048)");
  EXPECT_EQ(codigo_de_errno_red(EACCES), 10013);
  EXPECT_EQ(codigo_de_errno_red(ENOENT), 0);
}

TEST(ErroresSo, YaExiste) {
  EXPECT_TRUE(es_ya_existe(80));
  EXPECT_TRUE(es_ya_existe(183));
  EXPECT_FALSE(es_ya_existe(5));
  EXPECT_TRUE(es_ya_existe(codigo_de_errno(EEXIST)));
}

}  // namespace
}  // namespace plataforma::errores_so
