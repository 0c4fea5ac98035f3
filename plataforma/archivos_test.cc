/*
 * Runs the file layer on real temporary folders: first the machine's own implementation, then the
 * wrapper that injects failures, then the scoped replacement. An operation that answers with an
 * optional error returns it empty on success, so EXPECT_FALSE means that it worked and EXPECT_TRUE
 * that it failed. Contents are often read back with helpers outside the layer, which keeps those
 * reads out of the wrapper's rules and journal. Within a test the steps build on each other's
 * files, so their order matters.
 */
#include "plataforma/archivos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "pruebas/apoyo.h"

namespace plataforma::archivos {
namespace {

namespace fs = std::filesystem;

TEST(Archivos, OperacionesDeLaMaquina) {
  pruebas::CarpetaTemporal t;
  Archivos& a = sistema();
  const std::string carpeta = (t / "c").string();
  const std::string archivo = carpeta + "/x.txt";

  EXPECT_FALSE(a.crear_carpeta(carpeta));
  const auto repetida = a.crear_carpeta(carpeta);
  ASSERT_TRUE(repetida);
  EXPECT_TRUE(repetida->ya_existe);
  // An existing name must give both the flag and the code: asegurar_carpeta in candado.cc goes by
  // ya_existe alone.
  EXPECT_EQ(repetida->codigo_windows, 183);

  EXPECT_FALSE(a.escribir(archivo, "hola"));
  const auto leido = a.leer(archivo);
  ASSERT_FALSE(error_de(leido));
  EXPECT_EQ(std::get<std::string>(leido), "hola");

  const auto est = a.estado(archivo);
  ASSERT_FALSE(error_de(est));
  EXPECT_FALSE(std::get<Estado>(est).es_carpeta);
  // The size is in bytes, four for "hola". The time limit after it is 1,577,836,800 seconds (1970
  // to 2020) times 10,000,000 units a second, moved to the 1601 origin: 116444736000000000 +
  // 15778368000000000 = 132223104000000000.
  EXPECT_EQ(std::get<Estado>(est).tamano, 4u);
  // The write time counts from 1601: a file written now lies after 2020.
  EXPECT_GT(std::get<Estado>(est).modificado, kDe1601a1970 + int64_t{1'577'836'800} * 10'000'000);

  // The name is taken, so this one must fail; the next uses a free name.
  EXPECT_TRUE(a.crear_nuevo(archivo));
  EXPECT_FALSE(a.crear_nuevo(carpeta + "/nuevo"));
  EXPECT_FALSE(a.renombrar(carpeta + "/nuevo", archivo));  // replaces
  // The old "hola" is gone: the file now has the empty content of the one renamed over it.
  EXPECT_EQ(pruebas::leer_archivo(archivo), "");

  // The rename also removed "nuevo", so one name is left and the system's listing order cannot
  // matter.
  auto lista = std::get<std::vector<std::string>>(a.listar(carpeta));
  EXPECT_EQ(lista, std::vector<std::string>{"x.txt"});

  // A read takes a file of several blocks whole; appending creates the
  // file, then adds at its end.
  const std::string otro = carpeta + "/otro";
  // The last byte differs from the rest, so a lost or repeated tail shows in the comparison.
  std::string grande(20000, 'g');
  grande.back() = 'z';
  EXPECT_FALSE(a.escribir(otro, grande));
  EXPECT_EQ(std::get<std::string>(a.leer(otro)), grande);
  // Deleted so that the first append has to create the file.
  EXPECT_FALSE(a.borrar(otro));
  EXPECT_FALSE(a.anexar(otro, "uno\n"));
  EXPECT_FALSE(a.anexar(otro, "dos\n"));
  EXPECT_EQ(pruebas::leer_archivo(otro), "uno\ndos\n");
  EXPECT_FALSE(a.borrar(otro));

  EXPECT_FALSE(a.borrar(archivo));
  const auto falta = a.borrar(archivo);
  ASSERT_TRUE(falta);
  // A missing file in an existing folder gives 3, the same code that ENOENT gets in ReglasDeFalla.
  EXPECT_EQ(falta->codigo_windows, 3);
  EXPECT_EQ(falta->descripcion, "El sistema no puede encontrar la ruta especificada. (os error 3)");
  EXPECT_TRUE(error_de(a.listar(carpeta + "/no")));

  // Files kept open: created when asked, never through a link.
  const std::string abierto = carpeta + "/abierto";
  // Index 1 of the variant is ErrorSo: opening for reading does not create the missing file.
  EXPECT_EQ(a.abrir(abierto, Apertura::Lectura).index(), 1u);
  auto creado = a.abrir(abierto, Apertura::LecturaEscrituraCreando);
  ASSERT_FALSE(error_de(creado));
  EXPECT_TRUE(std::get<Descriptor>(creado).abierto());
  EXPECT_TRUE(fs::is_regular_file(abierto));
  // The link's target exists and has just been opened, so the failures below can come only from
  // the link.
  fs::create_symlink(abierto, carpeta + "/enlace");
  for (Apertura modo : {Apertura::Lectura, Apertura::LecturaEscrituraCreando, Apertura::LecturaEscritura})
    EXPECT_TRUE(error_de(a.abrir(carpeta + "/enlace", modo)));
  // For writing, never created: a missing file stays missing.
  auto escrito = a.abrir(abierto, Apertura::LecturaEscritura);
  ASSERT_FALSE(error_de(escrito));
  // The file was empty, so it now holds just "e"; the last check of this test relies on that.
  EXPECT_TRUE(escribir_todo(std::get<Descriptor>(escrito).get(), "e"));
  EXPECT_EQ(std::get<ErrorSo>(a.abrir(carpeta + "/sin_crear", Apertura::LecturaEscritura)).codigo_windows, 3);
  EXPECT_FALSE(fs::exists(carpeta + "/sin_crear"));

  // A copy replaces all of a longer file, and goes through no link.
  const std::string varios(600000, 'g');
  EXPECT_FALSE(a.escribir(carpeta + "/grande", varios));
  // 100,000 bytes longer than the source: without truncation, that many 'v' would remain after the
  // copy.
  EXPECT_FALSE(a.escribir(carpeta + "/copia", std::string(700000, 'v')));
  EXPECT_FALSE(a.copiar(carpeta + "/grande", carpeta + "/copia"));
  EXPECT_EQ(pruebas::leer_archivo(carpeta + "/copia"), varios);
  EXPECT_EQ(a.copiar(carpeta + "/no", carpeta + "/copia")->codigo_windows, 3);
  // The link is refused first as destination, then as source. The file behind it must still hold
  // "e", not the 600,000 bytes.
  EXPECT_TRUE(a.copiar(carpeta + "/grande", carpeta + "/enlace"));
  EXPECT_TRUE(a.copiar(carpeta + "/enlace", carpeta + "/otra"));
  EXPECT_EQ(pruebas::leer_archivo(abierto), "e");
}

TEST(Archivos, ReglasDeFalla) {
  pruebas::CarpetaTemporal t;
  ArchivosConFallas a;
  const std::string x = (t / "x").string();
  const std::string y = (t / "y").string();
  // Matching calls count from 0: call 0 passes, call 1 fails, and call 2 passes because the single
  // failure is used up.
  a.fallar(Operacion::Escribir, x, ErrorSo::de_codigo(5), /*veces=*/1, /*desde=*/1);
  // The empty path matches any folder, and with no count given the rule never runs out.
  a.fallar(Operacion::CrearCarpeta, "", ErrorSo::de_errno(ENOENT));
  a.fallar(Operacion::Anexar, y, ErrorSo::de_codigo(112));

  EXPECT_FALSE(a.escribir(x, "1"));       // the first call passes
  const auto segunda = a.escribir(x, "2");  // the second fails
  ASSERT_TRUE(segunda);
  EXPECT_EQ(segunda->descripcion, "Acceso denegado. (os error 5)");
  EXPECT_FALSE(a.escribir(x, "3"));  // and the rule is spent
  EXPECT_FALSE(a.escribir(y, "y"));  // another path never matched
  // The third write reached the machine; the failed append below must leave "y" as it was.
  EXPECT_EQ(pruebas::leer_archivo(x), "3");
  EXPECT_EQ(a.anexar(y, "más")->codigo_windows, 112);
  EXPECT_EQ(pruebas::leer_archivo(y), "y");

  EXPECT_EQ(a.crear_carpeta((t / "z").string())->codigo_windows, 3);
  EXPECT_FALSE(fs::exists(t / "z"));

  const auto d = a.diario();
  // Three writes to x, one to y, one append and one folder. Failed calls are journaled too, while
  // the helpers' reads are not.
  EXPECT_EQ(d.size(), 6u);
  EXPECT_EQ(d.front(), "escribir " + x);
  EXPECT_EQ(d.back(), "crear_carpeta " + (t / "z").string());
}

TEST(Archivos, CarpetasYVolcados) {
  pruebas::CarpetaTemporal t;
  Archivos& a = sistema();
  const std::string c = (t / "c").string();
  fs::create_directories(t / "c" / "d");
  pruebas::escribir_archivo(t / "c" / "d" / "x", "x");
  EXPECT_FALSE(a.sincronizar(c + "/d/x"));
  EXPECT_FALSE(a.sincronizar_carpeta(c + "/d"));
  EXPECT_TRUE(a.sincronizar(c + "/d/no"));
  EXPECT_TRUE(a.sincronizar_carpeta(c + "/d/x"));  // a file is no folder

  // The folder moves with its contents. It also frees the name c, so the refusal further down
  // comes from the source being a file, not from a taken destination.
  EXPECT_FALSE(a.renombrar_carpeta(c, (t / "e").string()));
  EXPECT_EQ(pruebas::leer_archivo(t / "e" / "d" / "x"), "x");
  EXPECT_TRUE(a.renombrar_carpeta((t / "e" / "d" / "x").string(), c));  // only folders

  EXPECT_FALSE(a.borrar_arbol((t / "e").string()));
  EXPECT_FALSE(fs::exists(t / "e"));
  // Deleting what is missing counts as success, so a cleanup can be repeated.
  EXPECT_FALSE(a.borrar_arbol((t / "e").string()));  // already gone
}

TEST(Archivos, CorteDeLuz) {
  pruebas::CarpetaTemporal t;
  ArchivosConFallas a;
  const std::string x = (t / "x").string();
  // Calls count from 0, so the write and the flush (0 and 1) still pass and the rename (2) is the
  // first to fail.
  a.cortar_desde(2);
  EXPECT_FALSE(a.escribir(x, "1"));
  EXPECT_FALSE(a.sincronizar(x));
  // From the third call on, whatever it is, nothing reaches the disk.
  const auto tercera = a.renombrar(x, (t / "y").string());
  ASSERT_TRUE(tercera);
  EXPECT_EQ(tercera->descripcion, "El dispositivo no está listo. (os error 21)");
  EXPECT_TRUE(error_de(a.leer(x)));
  EXPECT_TRUE(a.borrar_arbol(x));
  // Neither the rename nor the deletion touched the file. The helper reads it outside the wrapper,
  // which would refuse.
  EXPECT_EQ(pruebas::leer_archivo(x), "1");
  // Two calls that passed and three cut ones: the journal also notes what the cut stops.
  EXPECT_EQ(a.diario().size(), 5u);
}

TEST(Archivos, ReemplazoTemporal) {
  ArchivosConFallas a;
  {
    UsarArchivos usar(a);
    EXPECT_EQ(&actual(), &a);
  }
  // The guard puts back what was in use before it, here the machine's files. It must go before the
  // object it points to.
  EXPECT_EQ(&actual(), &sistema());
}

}  // namespace
}  // namespace plataforma::archivos
