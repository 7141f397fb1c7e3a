#pragma once

#include "../GenerationHorsProcessus.h"

#include <cstdio>
#include <filesystem>
#include <string>

/// The traces that the history benchmarks time: ten files, 200 stations, half the alerts seen.
inline TParametresTraces ParametresHistorique(long long lignes) {
  TParametresTraces parametres;
  parametres.Lignes = lignes;
  parametres.Fichiers = 10;
  parametres.Stations = 200;
  parametres.PartVues = 0.5;
  return parametres;
}

/// The second shape: a large network (5000 stations) with short names, some 58 bytes a line.
inline TParametresTraces ParametresLignesCourtes(long long lignes) {
  TParametresTraces parametres;
  parametres.Lignes = lignes;
  parametres.Fichiers = 10;
  parametres.Stations = 5000;
  parametres.PartVues = 0.6;
  parametres.Courtes = true;
  return parametres;
}

// A generated trace directory in /tmp, written by a child process so that its memory stays
// out of the figures, and removed at the end.
class RepertoireGenere {
public:
  explicit RepertoireGenere(TParametresTraces parametres) {
    char modele[] = "/tmp/bench-historique-XXXXXX";
    if (::mkdtemp(modele) == nullptr) {
      std::perror("mkdtemp");
      return;
    }
    FChemin = modele;
    parametres.Repertoire = FChemin;
    FCorrect = GenereHorsProcessus(parametres);
  }
  ~RepertoireGenere() {
    if (!FChemin.empty()) {
      std::error_code ignoree;
      std::filesystem::remove_all(FChemin, ignoree);
    }
  }
  RepertoireGenere(const RepertoireGenere&) = delete;
  RepertoireGenere& operator=(const RepertoireGenere&) = delete;

  bool Correct() const { return FCorrect; }
  const std::string& Chemin() const { return FChemin; }

  /// The trace files, each quoted for a shell, and their bytes.
  std::string Fichiers(long long& octets) const {
    std::string liste;
    octets = 0;
    for (const auto& entree : std::filesystem::directory_iterator(FChemin)) {
      const std::string nom = entree.path().filename().string();
      if (entree.is_regular_file() && nom.starts_with("Alertes") && nom.ends_with(".log")) {
        liste += " '" + entree.path().string() + "'";
        octets += static_cast<long long>(entree.file_size());
      }
    }
    return liste;
  }

private:
  std::string FChemin;
  bool FCorrect = false;
};
