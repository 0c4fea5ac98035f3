#include "caja/py/recordadas.h"

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>

#include "caja/py/sentencias.h"

namespace caja::py {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;

struct Recordada {
  SelloArchivo sello;
  std::vector<FilaPy> filas;
};

// The connection's kept readings, by their SQL text; SQLite frees them with
// the handle.
using Recordadas = std::map<std::string, Recordada, std::less<>>;
constexpr char kNombre[] = "caja.recordadas";

Recordadas& recordadas_de(sqlite3* db) {
  if (void* p = sqlite3_get_clientdata(db, kNombre)) return *static_cast<Recordadas*>(p);
  auto* r = new Recordadas;
  sqlite3_set_clientdata(db, kNombre, r, [](void* p) { delete static_cast<Recordadas*>(p); });
  return *r;
}

puro::Resultado<int64_t, ErrorNegocio> pragma(const nucleo::Conexion& c, std::string_view sql) {
  auto s = c.preparar_cacheada(sql);
  if (!s) return puro::falla(ErrorNegocio(std::move(s).error()));
  if (sqlite3_step(s->get()) != SQLITE_ROW) return puro::falla(ErrorNegocio::Interno(std::string(sql) + " no devolvió nada"));
  return sqlite3_column_int64(s->get(), 0);
}

}  // namespace

puro::Resultado<SelloArchivo, ErrorNegocio> sello_del_archivo(const nucleo::Conexion& c) {
  SelloArchivo s;
  s.version = PROBAR(pragma(c, "PRAGMA data_version"));
  s.esquema = PROBAR(pragma(c, "PRAGMA schema_version"));
  s.esquema_temporal = PROBAR(pragma(c, "PRAGMA temp.schema_version"));
  s.cambios = sqlite3_total_changes64(c.db());
  return s;
}

puro::Resultado<std::vector<FilaPy>, ErrorNegocio> consultar_recordadas(const nucleo::Conexion& c,
                                                                        std::string_view sql) {
  if (c.db() == nullptr) return consultar_todas_las_filas(c, sql, {});
  const SelloArchivo antes = PROBAR(sello_del_archivo(c));
  Recordadas& r = recordadas_de(c.db());
  if (auto it = r.find(sql); it != r.end() && it->second.sello == antes) return it->second.filas;
  std::vector<FilaPy> filas = PROBAR(consultar_todas_las_filas(c, sql, {}));
  r.insert_or_assign(std::string(sql), Recordada{antes, filas});
  return filas;
}

}  // namespace caja::py
