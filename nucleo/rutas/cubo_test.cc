/*
 * Runs the cube's handler over two sales and checks the exact text it answers, which of several
 * errors wins, and what gerencia may see. Most checks go through total, which reduces an answer to
 * its closing part, or to status and body when it is refused, so that results and errors fit in
 * one table.
 */
#include "nucleo/rutas/cubo.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::rutas {
namespace {

using apoyo::BaseDePrueba;
using apoyo::error;
using apoyo::Respondido;
using apoyo::ServiciosDePrueba;

constexpr std::string_view kCubo = "/api/admin/cubo";

struct RutaCubo : ::testing::Test {
  // Sale 1 is 9000 on 1 March, table 5, channel 1; sale 2 is 18000 on 2 March, table 6, channel 2.
  // Any total below can be traced to one of them or to their sum, 27000. The line costs add up to
  // 250000 + 500000 = 750000.
  void SetUp() override {
    ASSERT_EQ(base.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (3, 'Sopa', 9000);"
                            "INSERT INTO canales_venta (id, nombre) VALUES (2, 'Delivery');"
                            "INSERT INTO ventas (id, fecha_local, total, mesa, id_canal) VALUES"
                            "  (1, '2024-03-01 12:00:00', 9000, '5', 1), (2, '2024-03-02 12:00:00', 18000, '6', 2);"
                            "INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, "
                            "  precio_cobrado, costo_total_linea, importe) VALUES"
                            "  (1, 3, 1000, 'unidad', 9000, 250000, 9000), (2, 3, 2000, 'unidad', 9000, 500000, 18000);"),
              "");
  }
  // This member hides the helper of the same name, so the call inside has to be qualified.
  Respondido pedir(ServiciosDePrueba& s, const std::string& consulta) {
    return apoyo::pedir(api_admin_cubo, s, "GET", kCubo, {}, std::nullopt, consulta);
  }
  // The total of the answer: the JSON text after "total".
  std::string total(ServiciosDePrueba& s, const std::string& consulta) {
    const Respondido r = pedir(s, consulta);
    if (r.estado != 200) return std::to_string(r.estado) + " " + r.cuerpo;
    // The 8 is the length of "total": with its quotes and colon. What remains runs to the end of
    // the body, which is why the expected texts finish with the outer brace and a line break.
    return r.cuerpo.substr(r.cuerpo.find("\"total\":") + 8);
  }
  BaseDePrueba base;
  ServiciosDePrueba admin{base.ruta(), "admin"};
  ServiciosDePrueba gerencia{base.ruta(), "gerencia"};
};

// Calls the handler directly to see the raw response: its type, its headers and the escapes in the
// body. The two dates are the same day in two notations, so only sale 1 counts.
TEST_F(RutaCubo, ElTextoDelCuboTalCual) {
  PeticionHttp p;
  p.metodo = "GET";
  p.regla = kCubo;
  p.consulta = "medidas=importe&dimensiones=canal&desde=1/3/2024&hasta=2024-03-01";
  const RespuestaApi r = api_admin_cubo(admin, p);
  const auto* t = r.si_texto();
  // si_texto gives a null pointer when the response is not text, so the test has to stop here
  // before using it.
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->estado, 200);
  EXPECT_EQ(t->tipo_contenido, "application/json");
  EXPECT_TRUE(t->cabeceras.empty());
  EXPECT_EQ(t->cuerpo,
            "{\"dimensiones\":[\"canal\"],\"escalas\":{\"importe\":\"guaran\\u00edes\"},\"etiquetas\":{\"canal\":"
            "{\"1\":\"Sal\\u00f3n\"}},\"filas\":[{\"canal\":1,\"importe\":9000}],\"hecho\":\"lineas\",\"medidas\":"
            "[\"importe\"],\"total\":{\"importe\":9000}}\n");
}

TEST_F(RutaCubo, LaConsultaSeLeeEnOrden) {
  const std::string vendidos = "{\"importe\":27000}}\n";
  // Keys and values are percent-decoded: f.%63anal is f.canal. Only the first of a repeated key
  // counts, so desde=2/3/2024 holds against the later 1/3/2024 and leaves 18000. Values within a
  // filter are alternatives, while separate filters must all match: table 5 or none, with channel
  // 1 or 2, leaves sale 1 and its 9000. Quotes and SQL words in a value are plain text that
  // matches no table, hence 0.
  struct Caso {
    std::string consulta;
    std::string esperado;
  } casos[] = {
      {"medidas=importe", vendidos},
      {"medidas=importe%2Ctickets&medidas=costo", "{\"importe\":27000,\"tickets\":2}}\n"},
      {"medidas=importe&f.%63anal=2", "{\"importe\":18000}}\n"},
      {"medidas=importe&f.plato=3&f.plato=tres", vendidos},
      {"medidas=importe&f.mesa=%27+OR+1%3D1+--", "{\"importe\":0}}\n"},
      {"medidas=importe&f.mesa=5,sin_dato&f.canal=1,2", "{\"importe\":9000}}\n"},
      {"medidas=importe&desde=&hasta=", vendidos},
      {"medidas=importe&desde=2/3/2024&hasta=2024-03-02&desde=1/3/2024", "{\"importe\":18000}}\n"},
      {"", "400 " + error(400, "Pedí al menos una medida").cuerpo},
      {"medidas=importe&medidas=x", vendidos},
      {"medidas=x", "400 " + error(400, "La medida «x» no existe. Las que hay: cobros, costo, importe, importe_cobrado, "
                                        "kg, margen, ticket_promedio, tickets, unidades").cuerpo},
      {"medidas=importe,cobros",
       "400 " + error(400, "No se mezclan medidas de lo vendido (importe) con medidas de lo cobrado (cobros): una venta "
                           "tiene varios renglones y puede tener varios pagos, y juntarlos repite la plata. Pedilas en "
                           "dos consultas.").cuerpo},
      {"medidas=importe&dimensiones=dia,mes,anio,hora,plato",
       "400 " + error(400, "Se cruzan hasta 4 dimensiones a la vez").cuerpo},
      {"medidas=importe&dimensiones=dia&orden=importe:DESC",
       "400 " + error(400, "El sentido del orden es 'asc' o 'desc' (recibido 'DESC')").cuerpo},
      {"medidas=importe&desde=1/3/2024", "400 " + error(400, "desde y hasta van juntos").cuerpo},
      {"medidas=importe&desde=05/03/2024&hasta=2024-03-01",
       "400 " + error(400, "la fecha 'desde' (05/03/2024) es posterior a 'hasta' (01/03/2024)").cuerpo},
      {"medidas=importe&f.plato=tres",
       "400 " + error(400, "El filtro «plato» tiene que ser un número (recibido 'tres')").cuerpo},
      {"medidas=importe&f.=1",
       "400 " + error(400, "El filtro «» no existe. Las que hay: anio, canal, categoria, dia, dia_semana, hora, "
                           "medio_pago, mes, mesa, mozo, plato, quien_cobro, semana, tipo_sesion, turno").cuerpo},
      // The filters are read before the range, the range before the cube.
      {"medidas=importe&desde=x&f.plato=tres",
       "400 " + error(400, "El filtro «plato» tiene que ser un número (recibido 'tres')").cuerpo},
      {"desde=x&dimensiones=dia,dia",
       "400 " + error(400, "'desde' inv\\u00e1lida ('x'): us\\u00e1 dd/mm/aaaa o aaaa-mm-dd").cuerpo},
      {"medidas=importe&hasta=9999-12-31&desde=1/1/9999",
       "400 " + error(400, "El per\\u00edodo es demasiado largo: ped\\u00ed como m\\u00e1ximo 10 a\\u00f1os.").cuerpo},
  };
  for (const auto& c : casos) EXPECT_EQ(total(admin, c.consulta), c.esperado) << c.consulta;
}

TEST_F(RutaCubo, LosCostosDeGerencia) {
  const std::string sin_costos =
      "403 " + error(403, "El costo y el margen los habilita el due\\u00f1o en Local \\u203a Personal (puede ver "
                          "costos).").cuerpo;
  // Cost is held in hundredths of the unit used for importe: 27000 becomes 2700000, and less
  // 750000 that leaves a margin of 1950000.
  EXPECT_EQ(total(admin, "medidas=costo,margen"), "{\"costo\":750000,\"margen\":1950000}}\n");
  EXPECT_EQ(total(gerencia, "medidas=costo"), sin_costos);
  // One cost measure among others is enough to refuse the whole request, and it does so before the
  // faulty filter is read.
  EXPECT_EQ(total(gerencia, "medidas=importe,margen&f.plato=tres"), sin_costos);
  EXPECT_EQ(total(gerencia, "medidas=importe"), "{\"importe\":27000}}\n");
  // The measures are split before the cost rule.
  EXPECT_EQ(total(gerencia, "medidas=costo,costo"), "400 " + error(400, "Las medidas: hay un nombre repetido").cuerpo);
  // The owner's setting takes effect on the next request, with the same service object.
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_ve_costos = 1"), "");
  EXPECT_EQ(total(gerencia, "medidas=costo"), "{\"costo\":750000}}\n");
  ServiciosDePrueba mozo{base.ruta(), "mozo"};
  EXPECT_EQ(pedir(mozo, "medidas=importe"), error(403, "requiere rol: admin, gerencia"));
  // Without the table the permission cannot be read, and gerencia gets the error page even for
  // importe, which is no cost. Admin is still answered, so that path does not depend on the
  // setting.
  ASSERT_EQ(base.ejecutar("DROP TABLE configuracion_local"), "");
  EXPECT_EQ(pedir(gerencia, "medidas=importe"), apoyo::kPagina500);
  EXPECT_EQ(total(admin, "medidas=importe"), "{\"importe\":27000}}\n");
}

}  // namespace
}  // namespace nucleo::rutas
