// acceso.db, the access data of this PC (paired phones, the recovery code
// and questions, the login limiter, the notices), when it is damaged or its
// folder will not take it. No backup holds it, so the business databases'
// way out (a copy) does not apply: what its main file holds is never lost
// to a damaged log, and a damaged file never keeps the program from
// opening. Whatever is kept aside goes into the data's backups folder,
// beside the other kept copies, byte for byte with its -wal and -shm, a
// WARNING of logger "__main__" saying where and why.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "servidor/main/estado.h"

namespace servidor::main {

// What the check of acceso.db at start-up decided.
struct RevisionDeAcceso {
  // Something had to be kept aside and could not be (a full disk, a folder
  // that refuses it): nothing was deleted or mended, the file is kept from
  // writes of this process, and the start goes to recovery (class Casa)
  // saying why and what to do.
  std::optional<ProblemaArranque> problema;
  // The damaged file was kept aside and is gone: the next opening makes a
  // new one, as for a missing file. The notice for the administrator, the
  // same words as the WARNING: where the file went, what must be done again.
  // It waits beside the kept copy, left there before the file went, until a
  // start whose acceso.db is ready stores it (anotar_avisos_de_acceso_apartado).
  std::optional<std::string> aviso;
};

// Before anything opens acceso.db (the finishing of a pending restore, the
// login limiter): the start-up log check as for pos.db (a log damaged in
// the middle is kept aside, then replayed as far as it can be checked; one
// that is not the file's own, judged by the same rule, kept aside and
// dropped when the file alone is sound), then the whole check of the file
// as the first connection will read it. Only SQLite's own verdict of damage (malformed,
// not a database, a report other than "ok") counts: the file is kept aside
// with its log files and removed. One the check cannot read (a lock another
// program holds) is the problem of a file not judged (class Base,
// `tomado`), as pos.db and kelp.db are at the start, nothing of it
// touched. A missing file or a sound one is left to the opening.
// `copias`: the data's backups folder.
RevisionDeAcceso revisar_acceso_al_arrancar(const std::filesystem::path& ruta_acceso,
                                            const std::filesystem::path& copias);

// At a start whose acceso.db is ready: the notice of each damaged acceso.db
// kept aside in `copias` that no start has stored yet (the one that kept it
// aside was killed before, or ended in recovery), oldest first, through
// `anotar`, which stores it once ever and answers whether it did; a notice
// stored is no longer waiting.
void anotar_avisos_de_acceso_apartado(const std::filesystem::path& copias,
                                      const std::function<bool(const std::string&)>& anotar);

// While serving, after a request met "malformed" or "not a database" and
// pos.db and kelp.db passed: when the whole check finds acceso.db damaged,
// it is kept from every write of this process from then on (no connection
// folds its log into it, whenever it closes), its -wal and -shm are kept
// aside first, and the answer is the problem that puts the server into
// recovery (class Base, `Acceso`, `registro` naming the file and where its
// log went, `solo_del_registro` when the file alone and the data the next
// start reads are sound). When the check could not run (a lock another program
// holds), a problem with `tomado` only, which is no damage: nothing is
// protected or kept aside. None when it passes.
std::optional<ProblemaArranque> problema_de_acceso_danado(const std::filesystem::path& ruta_acceso,
                                                          const std::filesystem::path& copias);

// The start-up problem when the limiter could not open acceso.db in
// `carpeta` (`error`): class Casa, the server serving the recovery screen.
// When the folder refuses a new file, the text also says so and what to do.
ProblemaArranque problema_de_casa_de_acceso(const std::filesystem::path& carpeta, const std::string& error);

// The same problem when preparing acceso.db failed (`error`, the folder's
// name and ": " before it left out), only when the folder refuses a new
// file: none otherwise, the failure keeping its treatment.
std::optional<ProblemaArranque> problema_de_casa_sin_escritura(const std::filesystem::path& carpeta,
                                                               const std::string& error);

}  // namespace servidor::main
