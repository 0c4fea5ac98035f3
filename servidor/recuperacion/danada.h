// A business database found damaged while the server runs. A request that
// met SQLite's "malformed" or "not a database" would otherwise be followed
// by failure after failure (every login, every page): the whole check of
// pos.db and kelp.db decides instead, once, and a database it does not pass
// puts the server into recovery mode, whose restore is the way out. The
// damaged file is kept from every write of this process from then on.
#pragma once

#include <functional>

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::recuperacion {

// After a request that met the damage (nucleo::tomar_dano_visto): whether
// the server is in recovery mode now. One check runs at a time; one that
// finds both databases sound is not repeated within a minute, so that a
// damage elsewhere (acceso.db, an uploaded file) cannot make every request
// read the whole database. acceso.db is then checked as well, on a minute
// of its own (main::problema_de_acceso_danado). A request that meets the
// damage while a check runs waits for it and takes its verdict. A check
// that could not run (a file another program holds) is no damage and no
// sound verdict either: the server keeps serving, and the next request that
// meets the damage checks again. Takes the data lock shared: the caller
// must not hold it.
bool revisar_base_danada(const main::EstadoServidor& estado);

// Before a request reads the data: when a file was protected since the
// last verdict (nucleo::protecciones_hechas; a check that found it damaged
// and is judging it still), waits for that verdict, so that the request
// answers as the gate then does instead of reading the protected file
// without its log; at once otherwise. Takes no data lock: the caller must
// not hold it.
void esperar_veredicto_de_lo_protegido();

// Whether the server is in recovery mode once the check that may be running
// gave its verdict (waited for, never started): for a request that would
// answer the 500 page.
bool en_recuperacion_tras_la_revision(const main::EstadoServidor& estado);

// Tests only: forgets the last sound check.
void olvidar_revision_para_pruebas();

// Tests only: `durante` runs inside every check from now on, before the
// files are judged (an empty one: nothing).
void durante_la_revision_para_pruebas(std::function<void()> durante);

// Tests only: `antes` runs inside every check from now on, once the files
// are judged (a damaged one protected already) and before the verdict is
// recorded (an empty one: nothing).
void antes_del_veredicto_para_pruebas(std::function<void()> antes);

// Tests only: `al_esperar` runs from now on whenever a request begins to
// wait for the verdict on a file protected for damage, before it waits (an
// empty one: nothing).
void al_esperar_el_veredicto_para_pruebas(std::function<void()> al_esperar);

}  // namespace servidor::recuperacion
