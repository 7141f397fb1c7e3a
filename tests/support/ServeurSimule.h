#pragma once

// Runs the simulated alert server (tools/serveur) on a free loopback port for the length of a
// test, and reads its journal of connections and requests.

#include "support/Portable.h"
#include "support/PriseLocale.h"
#include "support/ProcessusEnfant.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifndef SERVEUR_ALERTES_SIMULE
#error "SERVEUR_ALERTES_SIMULE must name the simulated server's executable"
#endif

class TServeurSimule {
public:
  /// options: the server's own, e.g. {"--mode", "muet"}; "--port 0" and no keep-alives are added.
  explicit TServeurSimule(const std::vector<std::string>& options = {})
      : FDossier(portable::CreeRepertoireTemporaire()), FJournal(FDossier + "/journal") {
    std::vector<std::string> arguments = {SERVEUR_ALERTES_SIMULE, "--port", "0", "--veille", "0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    FProcessus = std::make_unique<portable::ProcessusEnfant>(arguments, FJournal);
    unsigned port = 0;
    if (std::sscanf(FProcessus->PremiereLigne().c_str(), "port %u", &port) == 1 && port <= 65535)
      FPort = static_cast<std::uint16_t>(port);
  }

  ~TServeurSimule() {
    FProcessus.reset();
    std::error_code ignoree;
    std::filesystem::remove_all(FDossier, ignoree);
  }

  TServeurSimule(const TServeurSimule&) = delete;
  TServeurSimule& operator=(const TServeurSimule&) = delete;

  /// The port listened on, 0 when the server did not start.
  std::uint16_t Port() const { return FPort; }

  /// What the server has logged so far, one line per connection, request and departure.
  std::string Journal() const {
    std::ifstream fichier(FJournal);
    std::stringstream texte;
    texte << fichier.rdbuf();
    return texte.str();
  }

  /// How many times text occurs in the journal.
  int Compte(const std::string& texte) const {
    const std::string journal = Journal();
    int n = 0;
    for (auto p = journal.find(texte); p != std::string::npos; p = journal.find(texte, p + 1))
      ++n;
    return n;
  }

private:
  std::string FDossier;
  std::string FJournal;
  std::unique_ptr<portable::ProcessusEnfant> FProcessus;
  std::uint16_t FPort = 0;
};

/// A loopback port on which nothing listens: a connection to it is refused.
inline std::uint16_t PortFerme() {
  return portable::Ecoute().Port();
}

/// A name that no resolver accepts: its first label is longer than 63 characters, so it is
/// rejected before any name server is asked.
inline std::string NomIntrouvable() {
  return std::string(70, 'x') + ".invalid";
}
