// The installed layout: an installation root holds one folder per version
// ("v" followed by the version text, each with the program file) and the
// folder "activa" whose version_activa.txt names the version to run. A
// program that sits in a version folder hands over to the active version
// when it is another one.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "puro/resultado.h"

namespace servidor::lanzador {

struct Relanzamiento {
  enum class Tipo {
    SinVersiones,  // the program does not sit in a version folder
    MismaVersion,  // it is the active version: `carpeta` and `version` say which
    Relanzado,     // the active version was started; this process must end
  };
  Tipo tipo = Tipo::SinVersiones;
  std::filesystem::path carpeta;
  std::string version;
};

// With the program's own file (empty when unknown) and the whole argument
// list as the process got it. When the active version is another one, starts
// its program detached in its folder with the same arguments, every "--raiz"
// pair dropped and "--raiz" {its folder} appended, noting the relaunch (or
// its failure) in lanzador.log. The error is the text the start-up shows:
// the active-version file cannot be used, or the start failed.
puro::Resultado<Relanzamiento, std::string> relanzar_version_activa(const std::filesystem::path& programa,
                                                                    const std::vector<std::string>& argumentos);

// The version text that root/activa/version_activa.txt names (its first 64
// bytes, one final line break dropped), when it is a valid version whose
// folder holds a file `programa`; else the text that tells the user what is
// wrong and how to mend it.
puro::Resultado<std::string, std::string> leer_version_activa(const std::filesystem::path& raiz,
                                                              const std::filesystem::path& programa);

}  // namespace servidor::lanzador
