// Writes the built-in schema contract (document format "base-nueva/1") as a
// C++ source. Usage: generar_contrato ESQUEMA.sql SALIDA.cc
//
// It runs the schema source in a scratch database made by the project's own
// SQLite and takes down what came out: sqlite_master in rowid order, the rows
// of every table that has any (without the columns that take the clock's
// time), sqlite_sequence with its rowids, and the pragmas. The document is
// therefore exactly what the source makes, never a second copy of it.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/version.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

[[noreturn]] void fallar(const std::string& mensaje) {
  std::cerr << "generar_contrato: " << mensaje << "\n";
  std::exit(1);
}

class Base {
 public:
  explicit Base(const fs::path& ruta) {
    if (sqlite3_open_v2(ruta.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      fallar("no se puede abrir " + ruta.string() + ": " + sqlite3_errmsg(db_));
    }
  }
  ~Base() { cerrar(); }
  void cerrar() {
    if (db_ != nullptr && sqlite3_close(db_) != SQLITE_OK) fallar("no se pudo cerrar la base de trabajo");
    db_ = nullptr;
  }

  void ejecutar(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string m = error ? error : "?";
      sqlite3_free(error);
      fallar("el esquema falló: " + m);
    }
  }

  // Every row of `sql`, each cell as text (NULL as an absent value).
  std::vector<std::vector<std::optional<std::string>>> filas(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      fallar("consulta inválida: " + sql + ": " + sqlite3_errmsg(db_));
    }
    std::vector<std::vector<std::optional<std::string>>> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::vector<std::optional<std::string>> fila;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (sqlite3_column_type(st, i) == SQLITE_NULL) {
          fila.emplace_back();
        } else {
          const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
          fila.emplace_back(std::string(t, static_cast<size_t>(sqlite3_column_bytes(st, i))));
        }
      }
      out.push_back(std::move(fila));
    }
    if (rc != SQLITE_DONE) fallar("consulta fallida: " + sql + ": " + sqlite3_errmsg(db_));
    sqlite3_finalize(st);
    return out;
  }

  std::string uno(const std::string& sql) {
    auto f = filas(sql);
    if (f.size() != 1 || f[0].empty() || !f[0][0]) fallar("se esperaba un valor de: " + sql);
    return *f[0][0];
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string citar(const std::string& nombre) {
  std::string out = "\"";
  for (char c : nombre) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool es_del_reloj(const std::optional<std::string>& defecto) {
  if (!defecto) return false;
  std::string d;
  for (char c : *defecto) d += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return d == "CURRENT_TIMESTAMP" || d == "CURRENT_DATE" || d == "CURRENT_TIME";
}

json documento(Base& b) {
  json doc = json::object();
  doc["formato"] = "base-nueva/1";
  doc["generado_por"] =
      "tools/contrato/generar_contrato.cc, al compilar, desde base/esquema/pos.sql: no se edita a mano";
  doc["sqlite"] = sqlite3_libversion();

  json esquema = json::array();
  std::vector<std::string> tablas;
  for (auto& f : b.filas("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid")) {
    json o = {{"type", *f[0]}, {"name", *f[1]}, {"tbl_name", *f[2]}};
    o["sql"] = f[3] ? json(*f[3]) : json(nullptr);
    if (*f[0] == "table" && *f[1] != "sqlite_sequence") tablas.push_back(*f[1]);
    esquema.push_back(std::move(o));
  }
  doc["esquema"] = std::move(esquema);

  json filas = json::array();
  json reloj = json::array();
  for (const std::string& t : tablas) {
    const auto cuenta = std::stoll(b.uno("SELECT count(*) FROM " + citar(t)));
    if (cuenta == 0) continue;
    const bool sin_rowid =
        b.uno("SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = '" + t + "'") == "1";
    std::vector<std::string> columnas;
    for (auto& c : b.filas("SELECT name, dflt_value FROM pragma_table_info('" + t + "') ORDER BY cid")) {
      if (es_del_reloj(c[1])) {
        reloj.push_back({{"tabla", t},
                         {"columna", *c[0]},
                         {"por_defecto", *c[1]},
                         {"forma", "aaaa-mm-dd HH:MM:SS (UTC)"},
                         {"filas", cuenta}});
        continue;
      }
      columnas.push_back(*c[0]);
    }
    std::string lista = sin_rowid ? "" : "rowid";
    for (const std::string& c : columnas) {
      if (!lista.empty()) lista += ", ";
      lista += "quote(" + citar(c) + "), typeof(" + citar(c) + ")";
    }
    json tabla = {{"tabla", t}, {"sin_rowid", sin_rowid}, {"columnas", columnas}};
    json lineas = json::array();
    for (auto& f : b.filas("SELECT " + lista + " FROM " + citar(t) + (sin_rowid ? "" : " ORDER BY rowid"))) {
      json fila = json::object();
      size_t i = 0;
      if (!sin_rowid) fila["rowid"] = std::stoll(*f[i++]);
      json valores = json::array();
      for (; i + 1 < f.size(); i += 2) valores.push_back({{"sql", *f[i]}, {"tipo", *f[i + 1]}});
      fila["valores"] = std::move(valores);
      lineas.push_back(std::move(fila));
    }
    tabla["filas"] = std::move(lineas);
    filas.push_back(std::move(tabla));
  }
  doc["filas"] = std::move(filas);
  doc["reloj"] = std::move(reloj);
  doc["fechas_quietas"] = json::array();

  json secuencia = json::array();
  for (auto& f : b.filas("SELECT rowid, name, seq FROM sqlite_sequence ORDER BY rowid")) {
    secuencia.push_back({std::stoll(*f[0]), *f[1], std::stoll(*f[2])});
  }
  doc["secuencia"] = std::move(secuencia);

  doc["pragmas"] = {
      {"page_size", std::stoll(b.uno("PRAGMA page_size"))},
      {"auto_vacuum", std::stoll(b.uno("PRAGMA auto_vacuum"))},
      {"encoding", b.uno("PRAGMA encoding")},
      {"journal_mode", b.uno("PRAGMA journal_mode")},
      {"user_version", std::stoll(b.uno("PRAGMA user_version"))},
      {"application_id", std::stoll(b.uno("PRAGMA application_id"))},
  };

  const auto version = std::stoll(b.uno("SELECT COALESCE(MAX(version), 0) FROM schema_version"));
  if (version != base::version::VERSION_ESQUEMA) {
    fallar("el esquema llega a la versión " + std::to_string(version) + " y el programa sirve la " +
           std::to_string(base::version::VERSION_ESQUEMA));
  }
  doc["version"] = version;
  return doc;
}

void borrar_base(const fs::path& p) {
  for (const char* s : {"", "-wal", "-shm", "-journal"}) fs::remove(p.string() + s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "uso: generar_contrato ESQUEMA.sql SALIDA.cc\n";
    return 2;
  }
  const fs::path fuente = argv[1], salida = argv[2];
  std::ifstream f(fuente, std::ios::binary);
  if (!f) fallar("no se puede leer " + fuente.string());
  const std::string sql((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());

  const fs::path trabajo = salida.string() + ".trabajo-" + std::to_string(::getpid()) + ".db";
  borrar_base(trabajo);
  json doc;
  {
    Base b(trabajo);
    b.ejecutar(sql);
    doc = documento(b);
    b.cerrar();
  }
  if (fs::exists(trabajo.string() + "-wal")) fallar("el WAL de la base de trabajo quedó sin volcar");
  borrar_base(trabajo);

  const std::string texto = doc.dump(1) + "\n";
  const std::string delimitador = "contrato";
  if (texto.find(")" + delimitador + "\"") != std::string::npos) fallar("el documento contiene el delimitador");

  std::ostringstream out;
  out << "// Generated by tools/contrato from base/esquema/pos.sql at build time; do not edit.\n"
      << "#include \"base/contrato.h\"\n\n"
      << "namespace base::nueva {\n\n"
      << "namespace {\n"
      << "constexpr char kContrato[] = R\"" << delimitador << "(" << texto << ")" << delimitador
      << "\";\n"
      << "}  // namespace\n\n"
      << "const std::string_view CONTRATO(kContrato, sizeof kContrato - 1);\n\n"
      << "}  // namespace base::nueva\n";

  // Written beside and renamed, so a cut-off build never leaves half a source.
  const fs::path parcial = salida.string() + ".parcial";
  {
    std::ofstream o(parcial, std::ios::binary | std::ios::trunc);
    o << out.str();
    if (!o) fallar("no se puede escribir " + parcial.string());
  }
  fs::rename(parcial, salida);
  return 0;
}
