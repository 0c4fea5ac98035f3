/*
 * Checks the text of both cube queries and their parameters against expected strings. One test
 * spells out a full request; the other runs a table in which a row may give the whole main query,
 * just the part after the usual FROM, or a refusal. Requests go through construir, so dimensions
 * are split as text before the SQL is built. Since the strings hold the catalogue's fragments
 * literally, a change to one of those shows up here.
 */
#include "nucleo/cubo_consulta/sql.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nucleo::cubo_consulta {
namespace {

using puro::tiempo::Fecha;

// The request's dimensions as the cube reads them, then its queries.
Res<SqlCubo> construir(const ConsultaCubo& c) {
  auto d = lista_por_comas(c.dimensiones, "Las dimensiones");
  // A refusal of the dimension list is handed on as it is, so it would appear in the same form as
  // one from sql_cubo.
  if (!d) return puro::falla(d.error());
  return sql_cubo(c, *d);
}

// Joins the parameters in binding order. Texts are quoted and integers bare, so '5' and 5 differ
// in the comparison; a parameter of any other kind shows as "?".
std::string parametros(const std::vector<ValorSql>& ps) {
  std::string s;
  for (const ValorSql& p : ps) {
    if (!s.empty()) s += "|";
    if (auto* t = p.si_texto()) s += "'" + *t + "'";
    else if (auto* n = p.si_entero()) s += std::to_string(*n);
    else s += "?";
  }
  return s;
}

// The FROM of queries over sale lines, before any extra join. The table's loop cuts the main query
// right after it, which keeps the expected texts short.
constexpr std::string_view kFromLineas = "FROM detalle_ventas dv JOIN ventas v ON v.id = dv.id_venta";

// For n = 0 or less the text is empty.
std::string repetir(std::string_view t, int n) {
  std::string s;
  while (n-- > 0) s += t;
  return s;
}

// Follows a request with a derived measure, two dimensions, a filter, a range and an ordering into
// the full text of both queries.
TEST(SqlCubo, ElEjemploDeReferencia) {
  ConsultaCubo c;
  c.medidas = {"importe", "ticket_promedio"};
  c.dimensiones = "dia,plato";
  // A numeric filter value has to be given as Entero; a text here would be refused as a crossed
  // type.
  c.filtros = {{"mozo", {puro::Entero(3)}}};
  c.rango = RangoCubo{Fecha{2024, 3, 1}, Fecha{2024, 3, 31}};
  c.orden = "importe:desc";
  auto r = construir(c);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->hecho, HechoCubo::Lineas);
  // ticket_promedio has no column of its own: tickets is added so that the average can be worked
  // out from importe and tickets.
  EXPECT_EQ(r->columnas_medida, (std::vector<std::string>{"importe", "tickets"}));
  // The two dimensions take positions 1 and 2, so ordering by importe, the first measure column,
  // becomes ORDER BY 3.
  EXPECT_EQ(r->principal,
            "SELECT substr(v.fecha_local, 1, 10) AS d0, dv.id_producto AS d1, SUM(dv.importe) AS m0, COUNT(DISTINCT "
            "dv.id_venta) AS m1 FROM detalle_ventas dv JOIN ventas v ON v.id = dv.id_venta WHERE v.estado = 'pagada' "
            "AND v.fecha_local >= ? AND v.fecha_local < ? AND (v.id_usuario IN (?)) GROUP BY 1, 2 ORDER BY 3 desc");
  // The total drops dimensions, aliases, grouping and ordering but keeps FROM and WHERE, so it can
  // run with the same parameters.
  EXPECT_EQ(r->total,
            "SELECT SUM(dv.importe), COUNT(DISTINCT dv.id_venta) FROM detalle_ventas dv JOIN ventas v ON v.id = "
            "dv.id_venta WHERE v.estado = 'pagada' AND v.fecha_local >= ? AND v.fecha_local < ? AND (v.id_usuario IN "
            "(?))");
  // The range's two bounds come before the filter's value, as their placeholders do. The upper one
  // is the day after 31 March, because the comparison excludes it.
  EXPECT_EQ(r->parametros, (std::vector<ValorSql>{ValorSql::texto("2024-03-01 00:00:00"),
                                                  ValorSql::texto("2024-04-01 00:00:00"), ValorSql::entero(3)}));
}

// Each row: the request, then the main query's text after its FROM (or the
// whole text, or the refusal after "!") and the parameters.
TEST(SqlCubo, CondicionesJoinsYOrden) {
  using V = std::vector<ValorFiltro>;
  // One hundred characters in 150 bytes, as "á" takes two in UTF-8. It sits exactly on the limit
  // for text filters and tells a count of characters from a count of bytes; one more character
  // must be refused.
  const std::string kCien = repetir("x", 50) + repetir("\u00e1", 50);
  // A request's fields are given in the order measures, dimensions, filters, range, ordering. An
  // expected text that starts with a space is compared from the end of kFromLineas, so it suits
  // just queries over sale lines; the one over cobros starts from ventas and is written whole.
  struct Caso {
    ConsultaCubo consulta;
    std::string principal;
    std::string parametros;
  } casos[] = {
      {{{"importe"}, "mozo", {{"mozo", V{FiltroNulo{}, puro::Entero(4)}}}, {}, {}},
       " WHERE v.estado = 'pagada' AND (v.id_usuario IS NULL OR v.id_usuario IN (?)) GROUP BY 1 ORDER BY 1", "4"},
      {{{"importe"}, "", {{"plato", V{puro::Entero(3), puro::Entero(3)}}, {"mozo", V{FiltroNulo{}}}}, {}, {}},
       " WHERE v.estado = 'pagada' AND (dv.id_producto IN (?,?)) AND (v.id_usuario IS NULL)", "3|3"},
      // The ORDER BY position of importe is that of its column, the first.
      {{{"ticket_promedio", "importe"}, "dia", {}, {}, "importe:desc"},
       "SELECT substr(v.fecha_local, 1, 10) AS d0, SUM(dv.importe) AS m0, COUNT(DISTINCT dv.id_venta) AS m1 "
       "FROM detalle_ventas dv JOIN ventas v ON v.id = dv.id_venta WHERE v.estado = 'pagada' GROUP BY 1 ORDER BY 2 desc",
       ""},
      {{{"tickets", "importe"}, "dia,mozo", {}, {}, "importe,mozo:desc,importe:asc"},
       " WHERE v.estado = 'pagada' GROUP BY 1, 2 ORDER BY 4 asc, 2 desc, 4 asc", ""},
      {{{"importe"}, "dia", {}, {}, ",,"}, " WHERE v.estado = 'pagada' GROUP BY 1", ""},
      // Without dimensions an ordering is read but adds nothing.
      {{{"importe"}, std::nullopt, {}, {}, "importe:desc"},
       "SELECT SUM(dv.importe) AS m0 FROM detalle_ventas dv JOIN ventas v ON v.id = dv.id_venta WHERE v.estado = 'pagada'",
       ""},
      // Filters alone bring their joins.
      {{{"kg"}, "dia", {{"categoria", V{puro::Entero(2)}}, {"mesa", V{std::string("5")}}}, {}, {}},
       " LEFT JOIN productos p ON p.id = dv.id_producto LEFT JOIN sesiones_mesa s ON s.id = v.id_sesion WHERE v.estado "
       "= 'pagada' AND (p.id_categoria IN (?)) AND (CASE WHEN s.id IS NULL OR s.tipo = 'mesa' THEN v.mesa END IN (?)) "
       "GROUP BY 1 ORDER BY 1",
       "2|'5'"},
      {{{"cobros", "importe_cobrado"}, "medio_pago,tipo_sesion", {}, RangoCubo{Fecha{2024, 2, 29}, Fecha{2024, 2, 29}}, {}},
       "SELECT (CASE WHEN pv.id IS NULL THEN COALESCE(v.metodo_pago, 'efectivo') ELSE pv.metodo_pago END) AS d0, CASE "
       "WHEN s.id IS NULL THEN NULL WHEN s.tipo = 'mesa' THEN 'con mesa' ELSE 'sin mesa' END AS d1, COUNT(*) AS m0, "
       "SUM(CAST((CASE WHEN pv.id IS NULL THEN v.total ELSE pv.monto END) AS INTEGER)) AS m1 FROM ventas v LEFT JOIN "
       "pagos_venta pv ON pv.id_venta = v.id LEFT JOIN sesiones_mesa s ON s.id = v.id_sesion WHERE v.estado = 'pagada' "
       "AND v.fecha_local >= ? AND v.fecha_local < ? GROUP BY 1, 2 ORDER BY 1, 2",
       "'2024-02-29 00:00:00'|'2024-03-01 00:00:00'"},
      // A request's text only ever travels as a parameter.
      {{{"importe"}, "", {{"mesa", V{std::string("' OR 1=1 --")}}}, {}, {}},
       " LEFT JOIN sesiones_mesa s ON s.id = v.id_sesion WHERE v.estado = 'pagada' AND (CASE WHEN s.id IS NULL OR "
       "s.tipo = 'mesa' THEN v.mesa END IN (?))",
       "'' OR 1=1 --'"},
      {{{"importe"}, "", {}, RangoCubo{Fecha{2024, 3, 5}, Fecha{2024, 3, 1}}, {}},
       "!la fecha 'desde' (05/03/2024) es posterior a 'hasta' (01/03/2024)", ""},
      {{{"importe"}, "", {}, RangoCubo{Fecha{9999, 12, 31}, Fecha{9999, 12, 31}}, {}},
       "!El período es demasiado largo: pedí como máximo 10 años.", ""},
      {{{"importe"}, "", {{"mesa", V{kCien}}, {"dia", V{std::string("ok"), kCien + "'"}}}, {}, {}},
       "!El filtro «dia» tiene que ser un texto corto (recibido \"" + kCien + "'\")", ""},
      // 100 characters pass however many bytes they take.
      {{{"importe"}, "", {{"mesa", V{kCien}}}, {}, {}},
       " LEFT JOIN sesiones_mesa s ON s.id = v.id_sesion WHERE v.estado = 'pagada' AND (CASE WHEN s.id IS NULL OR "
       "s.tipo = 'mesa' THEN v.mesa END IN (?))",
       "'" + kCien + "'"},
      {{{"importe"}, "", {{"turno", V{puro::Entero(1), puro::Entero("9223372036854775808")}}}, {}, {}},
       "!El filtro «turno» está fuera de rango (recibido 9223372036854775808)", ""},
      {{{"importe"}, "", {{"turno", V{puro::Entero("-9223372036854775808")}}}, {}, {}},
       " WHERE v.estado = 'pagada' AND (v.id_turno_caja IN (?))", "-9223372036854775808"},
      {{{"importe"}, "", {{"turno", V{std::string("1")}}}, {}, {}}, "!Interno: filtro de tipo cruzado", ""},
      {{{"importe"}, "", {{"mesa", V{puro::Entero(1)}}}, {}, {}}, "!Interno: filtro de tipo cruzado", ""},
      {{{"importe"}, "", {{"mesa", V{}}}, {}, {}}, "!El filtro «mesa» no trae ningún valor", ""},
      // The ordering is read after every filter.
      {{{"importe"}, "dia", {{"mesa", V{}}}, {}, "importe:DESC"}, "!El filtro «mesa» no trae ningún valor", ""},
      {{{"importe"}, "dia", {}, RangoCubo{Fecha{2024, 3, 5}, Fecha{2024, 3, 1}}, "x:y"},
       "!la fecha 'desde' (05/03/2024) es posterior a 'hasta' (01/03/2024)", ""},
  };
  for (const auto& c : casos) {
    auto r = construir(c.consulta);
    // On a refusal the parameters stay empty, so those rows expect "".
    std::string principal, ps;
    if (!r) {
      const ErrorNegocio& e = r.error();
      // The class is part of what is compared: a Valor error shows its bare message, an Interno
      // one gets a prefix, and any other shows its class name, which would match no row.
      principal = "!" + (e.clase == ErrorNegocio::Clase::Valor ? e.mensaje
                         : e.clase == ErrorNegocio::Clase::Interno ? "Interno: " + e.mensaje
                                                                     : std::string(nombre_clase(e.clase)));
    } else {
      // The uncut query stays in r for the check against the total below, which takes the stretch
      // from " FROM " up to " GROUP BY ". Where there is no GROUP BY the computed length is huge
      // and substr stops at the end of the text.
      principal = r->principal;
      ps = parametros(r->parametros);
      // A row for the whole text starts with "SELECT" and skips the cut.
      if (c.principal.starts_with(" ")) principal = principal.substr(principal.find(kFromLineas) + kFromLineas.size());
      // The total shares the conditions and the parameters.
      EXPECT_NE(r->total.find(r->principal.substr(r->principal.find(" FROM "), r->principal.find(" GROUP BY ") -
                                                                             r->principal.find(" FROM "))),
                std::string::npos)
          << r->total;
    }
    EXPECT_EQ(principal, c.principal);
    // The expected query is printed with a mismatch, as the parameters alone would not tell which
    // row failed.
    EXPECT_EQ(ps, c.parametros) << c.principal;
  }
}

}  // namespace
}  // namespace nucleo::cubo_consulta
