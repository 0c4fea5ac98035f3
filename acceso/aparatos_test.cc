/*
 * Tests pairing and device permissions against a real SQLite database, with a hand-moved clock in
 * place of real time. A helper plays the part of the pairing page, taking the key out of the
 * fragment and signing the code, so invitations are redeemed from the same text a device would
 * receive. The fixture joins database, clock and invitation store, and is built anew where a case
 * must not see the leftovers of another. Refusals are compared by their full text, which makes the
 * wording part of what is tested.
 */
#include "acceso/aparatos.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "acceso/apoyo_pruebas.h"
#include "acceso/cripto.h"
#include "nucleo/json_respuesta.h"

namespace acceso::aparatos {
namespace {

using pruebas_acceso::json;
using pruebas_acceso::persona;

// What the pairing page sends for a fragment: the code and its proof.
std::string prueba_de(const std::string& fragmento, std::string_view etiqueta = kEtiquetaVinculo) {
  // The dot is in neither the hexadecimal nor the base64url alphabet, so the first one found is
  // the separator.
  const std::string codigo = fragmento.substr(0, fragmento.find('.'));
  std::string clave64 = fragmento.substr(fragmento.find('.') + 1);
  // base64url back to bytes.
  azar::Bytes clave;
  unsigned acumulado = 0;
  int bits = 0;
  // Each character adds 6 bits and a byte is taken out whenever 8 are at hand. The 43 characters
  // of a key give 258 bits: 32 bytes, with the last 2 bits left over and dropped. High bits
  // shifted out of `acumulado` were already used.
  for (char ch : clave64) {
    const std::string_view alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    acumulado = (acumulado << 6) | static_cast<unsigned>(alfabeto.find(ch));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      clave.push_back(static_cast<unsigned char>(acumulado >> bits));
    }
  }
  const std::string texto = std::string(etiqueta) + "\n" + codigo;
  return azar::a_hex(cripto::hmac_sha256(clave, cripto::bytes_de(texto)));
}

// The order of the members matters, as they are initialised from top to bottom: the connection
// comes from `l`, `c` refers into `s`, and the store takes the clock. `tiempo` is shared with the
// store, so advancing it here ages the invitations.
struct Vinculos {
  pruebas_acceso::Lugar l;
  nucleo::ConexionBd s = l.abrir();
  nucleo::Conexion& c = s.conexion;
  std::shared_ptr<reloj::MonotonoDePrueba> tiempo = std::make_shared<reloj::MonotonoDePrueba>();
  std::unique_ptr<CodigosVinculo> store = crear_codigos_vinculo(reloj::nuevo_reloj_servido(0, tiempo));

  CodigoVinculo invitar(std::vector<std::int64_t> personas, bool para_admin = false,
                        std::optional<std::int64_t> creador = std::nullopt) {
    auto r = crear_codigo_vinculo(*store, "Celu de la barra", creador, std::move(personas), para_admin);
    EXPECT_TRUE(r);
    return *r;
  }
};

TEST(Vincular, UnaInvitacionSeCanjeaUnaVezConSuPrueba) {
  Vinculos v;
  const std::int64_t ana = persona(v.l, "ana", "admin");
  const std::int64_t beto = persona(v.l, "beto");
  const CodigoVinculo inv = v.invitar({beto}, true, ana);
  EXPECT_EQ(inv.segundos, 300);
  // 32 characters of code, 1 dot and 43 of key.
  ASSERT_EQ(inv.fragmento.size(), 76u);
  EXPECT_EQ(inv.fragmento.substr(0, 33), inv.codigo + ".");
  EXPECT_EQ(inv.codigo.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(inv.fragmento.substr(33).find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);

  // The last millisecond in which an invitation of 300,000 ms can still be redeemed.
  v.tiempo->avanzar_ms(299'999);
  auto r = vincular_aparato(*v.store, v.c, inv.codigo, prueba_de(inv.fragmento));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, (AparatoVinculado{1, "Celu de la barra"}));
  // The creator's and the person's creation dates are the ones `persona` gave them. The insert
  // does not mention contador, ventana or activo, so their values here come from the table's
  // defaults.
  EXPECT_EQ(v.l.uno("SELECT nombre || '|' || length(clave) || '|' || contador || '|' || ventana || '|' || "
                    "vinculado_por || '|' || vinculado_por_alta || '|' || activo || '|' || para_admin FROM "
                    "acceso.aparatos"),
            "Celu de la barra|32|0|0|" + std::to_string(ana) + "|2024-03-01 10:00:00|1|1");
  EXPECT_EQ(v.l.uno("SELECT id_aparato || '|' || id_usuario || '|' || alta FROM acceso.aparato_personas"),
            "1|" + std::to_string(beto) + "|2024-03-01 10:00:00");
  // The key stored is the one the fragment carried.
  EXPECT_EQ(v.l.uno("SELECT hex(clave) FROM acceso.aparatos").size(), 64u);

  // The same correct code and proof fail the second time, because the first attempt removed the
  // invitation from the store.
  auto otra_vez = vincular_aparato(*v.store, v.c, inv.codigo, prueba_de(inv.fragmento));
  ASSERT_FALSE(otra_vez);
  EXPECT_EQ(otra_vez.error(), "Ese código de vínculo no existe, ya se usó o venció. Pedí uno nuevo.");
}

TEST(Vincular, CadaCodigoSeIntentaUnaSolaVez) {
  struct Caso {
    const char* que;
    std::int64_t espera_ms;
    bool otra_etiqueta;
    bool mayusculas;
    std::string primero;
  } casos[] = {
      {"prueba equivocada", 0, true, false, "No se pudo vincular este aparato. Pedí un código nuevo."},
      {"vencido", 300'000, false, false, "Ese código de vínculo venció. Pedí uno nuevo."},
      {"código en mayúsculas", 0, false, true,
       "Ese código de vínculo no existe, ya se usó o venció. Pedí uno nuevo."},
  };
  // A fresh fixture per case, so the clock starts at 0 and the store holds a single invitation.
  for (const auto& caso : casos) {
    Vinculos v;
    const CodigoVinculo inv = v.invitar({persona(v.l, "beto")});
    v.tiempo->avanzar_ms(caso.espera_ms);
    std::string codigo = inv.codigo;
    // Codes are looked up exactly as typed. An upper-case one finds no entry and therefore spends
    // nothing, so the later attempt with the right code succeeds, unlike in the other two cases.
    if (caso.mayusculas)
      for (char& ch : codigo) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The wrong proof is made with the right key and code and just another label, which shows that
    // the label is part of what is signed.
    auto r = vincular_aparato(*v.store, v.c, codigo,
                              prueba_de(inv.fragmento, caso.otra_etiqueta ? "velmora/pedido/1" : kEtiquetaVinculo));
    ASSERT_FALSE(r) << caso.que;
    EXPECT_EQ(r.error(), caso.primero) << caso.que;
    // Spent: now the right code and proof no longer find it.
    auto luego = vincular_aparato(*v.store, v.c, inv.codigo, prueba_de(inv.fragmento));
    // An empty string stands for success on both sides of the comparison.
    EXPECT_EQ(luego ? "" : luego.error(),
              caso.mayusculas ? "" : "Ese código de vínculo no existe, ya se usó o venció. Pedí uno nuevo.")
        << caso.que;
  }
}

TEST(Vincular, SoloEntranLasPersonasQueSiguenActivas) {
  Vinculos v;
  const std::int64_t ana = persona(v.l, "ana");
  const std::int64_t beto = persona(v.l, "beto");
  const CodigoVinculo todos_fuera = v.invitar({ana});
  const CodigoVinculo uno_fuera = v.invitar({ana, beto});
  // Deactivated after both invitations were created, so it is the write at redemption that has to
  // notice, not the earlier choice of people.
  v.l.ejecutar("UPDATE usuarios SET activo = 0 WHERE id = " + std::to_string(ana));

  auto r = vincular_aparato(*v.store, v.c, todos_fuera.codigo, prueba_de(todos_fuera.fragmento));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Las personas elegidas para este aparato ya no están activas. Pedí un código nuevo.");
  // The device row had been inserted before its people were counted; finding none here proves that
  // the transaction was undone.
  EXPECT_EQ(v.l.uno("SELECT COUNT(*) FROM acceso.aparatos"), "0");

  ASSERT_TRUE(vincular_aparato(*v.store, v.c, uno_fuera.codigo, prueba_de(uno_fuera.fragmento)));
  EXPECT_EQ(v.l.uno("SELECT group_concat(id_usuario) FROM acceso.aparato_personas"), std::to_string(beto));

  // A database that refuses the write: the refusal names the error, nothing stays.
  const CodigoVinculo tercero = v.invitar({beto});
  // The trigger makes the first insert of the redemption fail, and its RAISE text is what arrives
  // as the SQLite error message.
  v.l.ejecutar("CREATE TRIGGER acceso.no_mas BEFORE INSERT ON aparatos BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
  auto fallido = vincular_aparato(*v.store, v.c, tercero.codigo, prueba_de(tercero.fragmento));
  ASSERT_FALSE(fallido);
  EXPECT_EQ(fallido.error(), "No se pudo guardar el aparato: disco lleno");
}

TEST(Vincular, OlvidarYPurgarLasVencidas) {
  Vinculos v;
  const std::int64_t beto = persona(v.l, "beto");
  const CodigoVinculo vieja = v.invitar({beto});
  // Exactly at the limit, the old invitation already counts as expired, so creating the next one
  // purges it and leaves one entry.
  v.tiempo->avanzar_ms(300'000);
  const CodigoVinculo nueva = v.invitar({beto});
  {
    // Needed to read the map, and confined to this block: olvidar_codigos_vinculo takes the same
    // mutex, which is not recursive, and would hang if it were still held.
    std::lock_guard lock(v.store->candado());
    EXPECT_EQ(v.store->pendientes().size(), 1u);
    EXPECT_TRUE(v.store->pendientes().contains(nueva.codigo));
  }
  olvidar_codigos_vinculo(*v.store);
  EXPECT_EQ(vincular_aparato(*v.store, v.c, nueva.codigo, prueba_de(nueva.fragmento)).error(),
            "Ese código de vínculo no existe, ya se usó o venció. Pedí uno nuevo.");
  (void)vieja;
}

TEST(PersonasElegidas, LeeIdsDeGenteActiva) {
  pruebas_acceso::Lugar l;
  auto s = l.abrir();
  const std::int64_t ana = persona(l, "ana");
  const std::int64_t beto = persona(l, "beto");
  // The last argument makes carla inactive. She exists, yet is refused with the same message as id
  // 99, which does not.
  const std::int64_t carla = persona(l, "carla", "mozo", 0);
  const std::string a = std::to_string(ana), b = std::to_string(beto);
  const std::string kAlMenosUna = "Elegí al menos una persona que va a entrar en este aparato.";
  const std::string kDeLaLista = "Elegí personas de la lista.";
  // Something that is not a list reads as choosing nobody; a list with an unsuitable element reads
  // as choosing outside the list. The number 9223372036854775808 is one more than a signed 64-bit
  // integer can hold. The first case sends beto twice and then ana, and expects beto, ana.
  struct Caso {
    std::string cuerpo;
    std::vector<std::int64_t> ids;
    std::string negativa;
  } casos[] = {
      {"[" + b + ", " + b + ", " + a + "]", {beto, ana}, ""},
      {"[]", {}, kAlMenosUna},
      {"null", {}, kAlMenosUna},
      {"\"" + a + "\"", {}, kAlMenosUna},
      {"{\"a\": 1}", {}, kAlMenosUna},
      {"[\"" + a + "\"]", {}, kDeLaLista},
      {"[" + a + ", 1.0]", {}, kDeLaLista},
      {"[true]", {}, kDeLaLista},
      {"[null]", {}, kDeLaLista},
      {"[9223372036854775808]", {}, kDeLaLista},
      {"[" + a + ", " + std::to_string(carla) + "]", {}, "Una de las personas elegidas no existe o está dada de baja. Recargá la lista."},
      {"[99]", {}, "Una de las personas elegidas no existe o está dada de baja. Recargá la lista."},
  };
  for (const auto& caso : casos) {
    auto r = leer_personas_elegidas(s.conexion, json(caso.cuerpo));
    if (caso.negativa.empty()) {
      ASSERT_TRUE(r) << caso.cuerpo << ": " << r.error();
      EXPECT_EQ(*r, caso.ids) << caso.cuerpo;
    } else {
      ASSERT_FALSE(r) << caso.cuerpo;
      EXPECT_EQ(r.error(), caso.negativa) << caso.cuerpo;
    }
  }
}

TEST(Aparatos, ActualizarDesvincularQuitarYListar) {
  Vinculos v;
  const std::int64_t ana = persona(v.l, "ana");
  const std::int64_t beto = persona(v.l, "beto");
  const std::int64_t carla = persona(v.l, "carla");
  const CodigoVinculo i1 = v.invitar({ana});
  const CodigoVinculo i2 = v.invitar({beto});
  // The order of redemption fixes the ids used below: ana's device is 1 and beto's is 2.
  ASSERT_TRUE(vincular_aparato(*v.store, v.c, i1.codigo, prueba_de(i1.fragmento)));
  ASSERT_TRUE(vincular_aparato(*v.store, v.c, i2.codigo, prueba_de(i2.fragmento)));

  v.l.ejecutar("UPDATE usuarios SET activo = 0 WHERE id = " + std::to_string(carla));
  // Replaces ana alone by three people, of whom carla, just deactivated, is skipped without an
  // error.
  EXPECT_EQ(*actualizar_aparato(v.c, 1, {carla, beto, ana}, true), true);
  EXPECT_EQ(v.l.uno("SELECT group_concat(id_usuario) FROM (SELECT id_usuario FROM acceso.aparato_personas WHERE "
                    "id_aparato = 1 ORDER BY id_usuario)"),
            std::to_string(ana) + "," + std::to_string(beto));
  EXPECT_EQ(*desvincular_aparato(v.c, 1, "se perdió"), true);
  EXPECT_EQ(*desvincular_aparato(v.c, 1, "otra vez"), false);
  EXPECT_EQ(*actualizar_aparato(v.c, 1, {ana}, false), false);
  EXPECT_EQ(*actualizar_aparato(v.c, 77, {ana}, false), false);
  // Neither the second unlinking nor the update after it left a trace: the flag is still 1 and the
  // reason is the first one.
  EXPECT_EQ(v.l.uno("SELECT para_admin || motivo_baja FROM acceso.aparatos WHERE id = 1"), "1se perdió");

  // beto re-created: he no longer counts on the device that listed the old one.
  v.l.ejecutar("UPDATE usuarios SET fecha_creacion = '2025-01-01 00:00:00' WHERE id = " + std::to_string(beto));
  // Fixed dates replace those set while the test ran, so the listing can be compared as a whole
  // text.
  v.l.ejecutar("UPDATE acceso.aparatos SET vinculado_el = '2025-02-01 12:00:00'");
  v.l.ejecutar("UPDATE acceso.aparatos SET desvinculado_el = '2025-02-02 12:00:00' WHERE id = 1");
  auto lista = listar_aparatos(v.c);
  ASSERT_TRUE(lista);
  // Device 2 comes first because it is active, despite its higher id. Beto is missing from both
  // lists, as his creation date no longer matches the one stored, while ana still shows on the
  // unlinked device.
  EXPECT_EQ(*nucleo::serializar_json(*lista),
            "[{\"activo\":1,\"desvinculado_el\":null,\"id\":2,\"motivo_baja\":null,\"nombre\":\"Celu de la "
            "barra\",\"para_admin\":false,\"personas\":[],\"ultimo_uso\":null,\"vinculado_el\":\"2025-02-01 "
            "12:00:00\"},{\"activo\":0,\"desvinculado_el\":\"2025-02-02 12:00:00\",\"id\":1,\"motivo_baja\":\"se "
            "perdi\\u00f3\",\"nombre\":\"Celu de la barra\",\"para_admin\":true,\"personas\":[{\"id\":" +
                std::to_string(ana) + ",\"nombre\":\"ana\"}],\"ultimo_uso\":null,\"vinculado_el\":\"2025-02-01 "
                                      "12:00:00\"}]\n");

  // Ana was on device 1 only, hence one row. Beto's row is still in that table, but the reading
  // below filters him out and the list comes back empty.
  EXPECT_EQ(*quitar_persona_de_aparatos(v.c, ana), 1);
  EXPECT_EQ(*quitar_persona_de_aparatos(v.c, ana), 0);
  EXPECT_TRUE(personas_del_aparato(v.c, 1)->empty());
}

TEST(Aparatos, QuienPuedeEntrarEnElAparato) {
  Vinculos v;
  const std::int64_t ana = persona(v.l, "ana");
  const std::int64_t gabi = persona(v.l, "gabi", "cajero,gerencia");
  const std::int64_t rita = persona(v.l, "rita", "admin");
  // An active user who is on no device's list.
  persona(v.l, "otro");
  // Device 1 is paired without the flag for bosses and device 2 with it, both for the same three
  // people.
  for (bool para_admin : {false, true}) {
    const CodigoVinculo inv = v.invitar({ana, gabi, rita}, para_admin);
    ASSERT_TRUE(vincular_aparato(*v.store, v.c, inv.codigo, prueba_de(inv.fragmento)));
  }
  const std::string kJefe =
      "Este aparato no está habilitado para entrar como admin o gerencia. Pedile al admin que lo marque «para admin "
      "o gerencia» en Administración › Aparatos, o entrá desde la PC del local.";
  auto no_habilitado = [](const std::string& n) {
    return "Este aparato no está habilitado para " + n + ". Pedile al admin que lo agregue en Administración › Aparatos.";
  };
  // Gabi is refused on device 1 because one of her two roles is gerencia. A user who does not
  // exist and a device that does not exist, 9, give the same refusal as a person not listed, and
  // the text carries the display name, not the one searched for.
  struct Caso {
    std::int64_t aparato;
    std::string nombre;
    Admision esperado;
  } casos[] = {
      {1, "ana", std::nullopt},       {1, "gabi", kJefe},         {1, "rita", kJefe},
      {2, "gabi", std::nullopt},      {2, "rita", std::nullopt},  {1, "otro", no_habilitado("Otro")},
      {1, "nadie", no_habilitado("Otro")}, {9, "ana", no_habilitado("Otro")},
  };
  for (const auto& caso : casos) {
    auto r = aparato_admite_usuario(v.c, caso.aparato, caso.nombre, "Otro");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, caso.esperado) << caso.aparato << " " << caso.nombre;
  }
  EXPECT_EQ(*aparato_admite_id_usuario(v.c, 1, ana, "Ana"), std::nullopt);
  EXPECT_EQ(*aparato_admite_id_usuario(v.c, 1, gabi, "Gabi"), kJefe);

  // Deleted and re-created with the same name: not the person the device lists.
  v.l.ejecutar("UPDATE usuarios SET activo = 0 WHERE id = " + std::to_string(ana));
  // Now two users are called ana: the old one is listed but inactive, the new one active but not
  // listed. Neither search admits her, whether by name or by the new id.
  const std::int64_t ana2 = persona(v.l, "ana", "mozo", 1, "2025-06-01 08:00:00");
  EXPECT_EQ(*aparato_admite_usuario(v.c, 1, "ana", "ana"), no_habilitado("ana"));
  EXPECT_EQ(*aparato_admite_id_usuario(v.c, 1, ana2, "ana"), no_habilitado("ana"));
}

}  // namespace
}  // namespace acceso::aparatos
