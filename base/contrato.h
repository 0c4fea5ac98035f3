// The schema contract: the program's one description of a new business
// database (document format "base-nueva/1"), and its reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_base.h"
#include "puro/resultado.h"

namespace base::nueva {

// One row of sqlite_master of the reference database, in creation order.
// `sql` is absent for the indexes SQLite makes by itself.
struct ObjetoEsquema {
  std::string type;
  std::string name;
  std::string tbl_name;
  std::optional<std::string> sql;
};

// One seed row: its rowid (absent in a table without rowid) and its values as
// SQL literals, one per column of its table entry.
struct FilaInicial {
  std::optional<std::int64_t> rowid;
  std::vector<std::string> valores;
};

struct TablaInicial {
  std::string tabla;
  std::vector<std::string> columnas;
  std::vector<FilaInicial> filas;
  bool sin_rowid = false;
};

// One row of sqlite_sequence, with the rowid it has there.
struct EntradaSecuencia {
  std::string name;
  std::int64_t rowid;
  std::int64_t seq;
};

// The contract as read. Lists keep the document's order.
struct ContratoBaseNueva {
  std::string journal_mode;
  std::string encoding;
  std::vector<ObjetoEsquema> esquema;
  std::vector<TablaInicial> filas;
  std::vector<EntradaSecuencia> secuencia;
  std::int64_t version = 0;
  std::int64_t user_version = 0;
  std::int64_t application_id = 0;
  std::int64_t page_size = 0;
  std::int64_t auto_vacuum = 0;
};

// The built-in document, generated at build time from the schema source.
extern const std::string_view CONTRATO;

// Reads a document. Checks the shape only (values against ranges or lists are
// the builder's); members it does not name are ignored. The only error is
// ContratoIlegible, whose text names the first offending key (or is the JSON
// reader's own error text).
puro::Resultado<ContratoBaseNueva, ErrorBase> leer_contrato(std::string_view texto);

}  // namespace base::nueva
