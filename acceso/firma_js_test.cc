// The browser's side and the server's side of pairing and signing, together:
// the signing script runs under Node, and what it sends is checked here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "acceso/aparatos.h"
#include "acceso/apoyo_pruebas.h"
#include "acceso/cripto.h"
#include "acceso/firma.h"
#include "pruebas/entorno.h"

namespace acceso {
namespace {

// The script's output for a request file written in the test's folder.
puro::ValorPy correr_script(const pruebas::CarpetaTemporal& t, const std::string& pedido) {
  // In place before popen, because the child process takes its environment from this one at that
  // moment.
  pruebas::VariableDeEntorno noble("VELMORA_NOBLE_DIR", VELMORA_NOBLE_DIR);
  pruebas::escribir_archivo(t / "pedido.json", pedido);
  // popen with "r" captures standard output alone; 2>&1 adds the error stream, so that when node
  // fails, its complaint appears in the message of the pclose check.
  const std::string orden = "node '" + pruebas::fuente("pruebas/js/firmar.mjs").string() + "' '" +
                            (t / "pedido.json").string() + "' 2>&1";
  std::string salida;
  if (FILE* f = popen(orden.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) salida.append(buf, n);
    EXPECT_EQ(pclose(f), 0) << salida;
  }
  return pruebas_acceso::json(salida);
}

// An absent key, a value that is not text and a `dict` that is no dictionary all give "". A field
// the script forgot therefore reaches the server's code as an empty header, refused as
// FirmaInvalida and not as SinFirma.
std::string texto(const puro::ValorPy& dict, std::string_view clave) {
  const puro::ValorPy* v = dict.como_dict() ? puro::buscar_en_dict(*dict.como_dict(), clave) : nullptr;
  return v && v->como_str() ? *v->como_str() : "";
}

TEST(FirmaJs, UnAparatoSeVinculaYSusPedidosSeVerifican) {
  pruebas_acceso::Lugar l;
  auto s = l.abrir();
  l.ejecutar("INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt) VALUES ('beto', 'mozo', x'00', x'00')");
  auto store = aparatos::crear_codigos_vinculo(reloj::nuevo_reloj_servido(0));
  auto inv = aparatos::crear_codigo_vinculo(*store, "Celu", std::nullopt, {1}, false);
  ASSERT_TRUE(inv);
  // The key's text is what follows the fragment's first 33 characters. The script receives it in
  // this form both for the pairing proof and for the signatures.
  const std::string clave64 = inv->fragmento.substr(33);

  // The pairing page's proof, made with the script's own label.
  const puro::ValorPy prueba = correr_script(l.t, "{\"prueba\": [\"" + clave64 + "\", \"" + inv->codigo + "\"]}");
  auto vinculado = aparatos::vincular_aparato(*store, s.conexion, inv->codigo, texto(prueba, "prueba"));
  ASSERT_TRUE(vinculado) << vinculado.error();

  const std::string id = std::to_string(vinculado->id_aparato);
  // The first request has a percent escape, a parameter without a value and a body with letters
  // outside ASCII: decoding or reordering the URL, or encoding the body otherwise, on one side
  // alone would break its signature. The second has no body at all.
  const puro::ValorPy hecho = correr_script(
      l.t, "{\"aparato\": {\"id\": " + id + ", \"clave\": \"" + clave64 +
               "\"}, \"pedidos\": [{\"url\": \"/api/sesion/007/pedido?nota=%C3%B1&x\", \"metodo\": \"POST\", "
               "\"cuerpo\": \"{\\\"items\\\": [\\\"ñandutí\\\"]}\"}, {\"url\": \"/api/mesas\", \"metodo\": \"GET\"}]}");
  const puro::ValorPy* enviados = hecho.como_dict() ? puro::buscar_en_dict(*hecho.como_dict(), "enviados") : nullptr;
  // Asserting the count keeps the loop below from passing over an empty or shortened list.
  ASSERT_TRUE(enviados && enviados->como_lista() && enviados->como_lista()->size() == 2) << hecho;

  std::uint64_t esperado = 1;
  for (const puro::ValorPy& e : *enviados->como_lista()) {
    auto firmante = firma::leer_aparato_firmante(s.conexion, texto(e, "aparato"), texto(e, "contador"), texto(e, "firma"));
    ASSERT_TRUE(firmante) << e;
    // The counters are the script's own: 1 for the first request and 2 for the next.
    EXPECT_EQ(firmante->contador, esperado++);
    const std::string cuerpo = texto(e, "cuerpo");
    auto r = firma::verificar_pedido_con_cuerpo(s.conexion, *firmante, texto(e, "metodo"), texto(e, "ruta"),
                                                cripto::bytes_de(cuerpo));
    ASSERT_TRUE(r) << e << " " << firma::codigo_de_fallo(r.error());
    EXPECT_EQ(*r, vinculado->id_aparato);
    // The same request again is a replay.
    EXPECT_EQ(firma::verificar_pedido_con_cuerpo(s.conexion, *firmante, texto(e, "metodo"), texto(e, "ruta"),
                                                 cripto::bytes_de(cuerpo))
                  .error(),
              firma::FalloFirma::ContadorRepetido);
  }
  // The route comes back exactly as written, escape and bare "&x" included.
  EXPECT_EQ(texto(enviados->como_lista()->front(), "ruta"), "/api/sesion/007/pedido?nota=%C3%B1&x");
}

}  // namespace
}  // namespace acceso
