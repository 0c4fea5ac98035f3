/*
 * Exercises the multipart reader through its three calls: which content types open one, what file
 * and digest result from several bodies, and how a failed write comes back. The bodies are
 * literals fed in pieces, and the file on disk is compared with the expected content. The content
 * type constant and the part builder share the boundary XyZ and must change together.
 */
#include "servidor/respaldo/multipart.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "acceso/azar.h"
#include "acceso/cripto.h"
#include "pruebas/apoyo.h"

namespace servidor::respaldo {
namespace {

constexpr std::string_view kTipo = "multipart/form-data; boundary=XyZ";

// O_TRUNC matters because the tests open the same path again and again: a shorter result would
// otherwise keep the tail of the previous one.
int abrir_para_escribir(const std::filesystem::path& ruta) {
  return ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

TEST(LecturaMultipart, QueTipoDeContenidoEsUnFormulario) {
  pruebas::CarpetaTemporal t;
  // Covers the two accepted spellings of the parameter, a quoted boundary with a space and a
  // parameter before it; the mixed spelling "Boundary=" and an empty quoted value must be refused.
  struct Caso {
    std::optional<std::string_view> tipo;
    bool formulario;
  } casos[] = {
      {"multipart/form-data; boundary=abc", true},
      {"Multipart/Form-Data; BOUNDARY=abc", true},
      {"multipart/form-data;boundary=\"a b\"", true},
      {"multipart/form-data; charset=utf-8 ;  boundary=abc", true},
      {"multipart/form-data; Boundary=abc", false},
      {"multipart/form-data; boundary=\"\"", false},
      {"multipart/form-data", false},
      {"application/octet-stream; boundary=abc", false},
      {std::nullopt, false},
  };
  for (const auto& c : casos) {
    const int fd = abrir_para_escribir(t / "f");
    ASSERT_GE(fd, 0);
    auto lector = iniciar_lectura_multipart(c.tipo, fd);
    EXPECT_EQ(lector.has_value(), c.formulario) << c.tipo.value_or("(ninguno)");
    // Without a reader nobody took the descriptor over, so it is closed here; otherwise the reader
    // owns it.
    if (!lector) ::close(fd);
  }
}

// The final CRLF belongs to the delimiter that follows, so a content of "hola" must reach the file
// as 4 bytes.
std::string parte(std::string_view cabeceras, std::string_view contenido) {
  return "--XyZ\r\n" + std::string(cabeceras) + "\r\n\r\n" + std::string(contenido) + "\r\n";
}

TEST(LecturaMultipart, ElArchivoDelFormularioEnTrozosDeTodoTamano) {
  // The explicit length keeps the zero byte in the middle, where a plain C string would end; 12
  // covers the eleven bytes written plus the literal's closing zero.
  const std::string binario = std::string("\r\n--Xy\0\xff\r\n-", 12) + "\r\n--XyX";  // almost delimiters
  // Longer than the 65536 bytes allowed for a header block without an end, so the reader gives up
  // on the form.
  const std::string grande(70000, 'h');
  struct Caso {
    const char* que;
    std::string cuerpo;
    std::string archivo;
    bool hallado;
  } casos[] = {
      {"preámbulo, otra parte, el archivo y epílogo",
       "preambulo\r\n" + parte("Content-Disposition: form-data; name=\"nota\"", "hola") +
           parte("Content-Disposition: form-data; name=\"archivo\"; filename=\"pos.db\"\r\nContent-Type: x", binario) +
           "--XyZ--\r\nepilogo --XyZ\r\n",
       binario, true},
      {"un nombre de archivo vacío se salta; el siguiente vale",
       parte("content-disposition: form-data; name=archivo; filename=\"\"", "no") +
           parte("Content-Disposition: form-data; filename=\"b.tar\"; name=\"archivo\"", "si") + "--XyZ--",
       "si", true},
      {"de dos archivos, solo el primero",
       parte("Content-Disposition: form-data; name=\"archivo\"; filename=\"a\"", "uno") +
           parte("Content-Disposition: form-data; name=\"archivo\"; filename=\"b\"", "dos") + "--XyZ--",
       "uno", true},
      {"otro campo con nombre de archivo",
       parte("Content-Disposition: form-data; name=\"archivos\"; filename=\"a\"", "x") + "--XyZ--", "", false},
      {"el nombre del campo solo en minúsculas",
       parte("Content-Disposition: form-data; NAME=\"archivo\"; filename=\"a\"", "x") + "--XyZ--", "", false},
      {"cabeceras sin fin pasados los 64 KiB",
       "--XyZ\r\nContent-Disposition: form-data; name=\"archivo\"; filename=\"a\"\r\nX: " + grande, "", false},
      {"un cuerpo cortado deja lo que llegó",
       "--XyZ\r\nContent-Disposition: form-data; name=\"archivo\"; filename=\"a\"\r\n\r\nmedio archivo sin fin",
       // The last bytes, which may begin a delimiter, wait for what follows.
       "medio archivo ", true},
      {"sin delimitador", "nada de formulario", "", false},
  };
  pruebas::CarpetaTemporal t;
  for (const auto& c : casos) {
    // The small sizes cut delimiters, CRLFs and header ends across chunks, and the last one hands
    // over the whole body at once; the result must not depend on the cut.
    for (std::size_t tam : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{8},
                            std::size_t{64}, c.cuerpo.size()}) {
      const auto ruta = t / "subido.db";
      // The descriptor goes straight into the reader, which closes it on finishing, before the
      // file is read back below.
      auto lector = iniciar_lectura_multipart(kTipo, abrir_para_escribir(ruta));
      ASSERT_TRUE(lector);
      for (std::size_t i = 0; i < c.cuerpo.size(); i += tam)
        ASSERT_TRUE(leer_trozo_multipart(*lector, std::string_view(c.cuerpo).substr(i, tam)));
      auto fin = terminar_lectura_multipart(*lector);
      ASSERT_TRUE(fin);
      // The digest is the raw body's, preamble and epilogue included.
      EXPECT_EQ(fin->first, acceso::azar::a_hex(acceso::cripto::sha256(acceso::cripto::bytes_de(c.cuerpo))))
          << c.que;
      EXPECT_EQ(fin->second, c.hallado) << c.que << " en trozos de " << tam;
      // For the body cut short, 21 content bytes arrive and the last 7 (CRLF plus "--XyZ") stay
      // held back, which leaves the 14 of "medio archivo ".
      EXPECT_EQ(pruebas::leer_archivo(ruta), c.archivo) << c.que << " en trozos de " << tam;
    }
  }
}

TEST(LecturaMultipart, UnaEscrituraFallidaSeDevuelve) {
  pruebas::CarpetaTemporal t;
  const int fd = ::open((t / "f").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);  // cannot be written
  auto lector = iniciar_lectura_multipart(kTipo, fd);
  ASSERT_TRUE(lector);
  // The whole form goes in one chunk, so the closing delimiter is found and "contenido" is written
  // within this call, where the error must appear.
  auto r = leer_trozo_multipart(
      *lector, parte("Content-Disposition: form-data; name=\"archivo\"; filename=\"a\"", "contenido") + "--XyZ--");
  ASSERT_FALSE(r);
  // The write fails with EBADF; the expected text carries the code 6 and its wording, not the
  // errno number.
  EXPECT_EQ(r.error(), "Controlador no válido. (os error 6)");
}

}  // namespace
}  // namespace servidor::respaldo
