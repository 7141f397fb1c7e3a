#pragma once

#include "GenerateurTraces.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

/// Writes the traces in a child process, so that the generator's memory stays out of the
/// benchmark's peak figures; false when the generation failed (its reason is on stderr).
inline bool GenereHorsProcessus(const TParametresTraces& parametres) {
  const pid_t enfant = ::fork();
  if (enfant < 0) {
    std::perror("fork");
    return false;
  }
  if (enfant == 0) {
    TBilanTraces bilan;
    std::string erreur;
    const bool correct = GenereTraces(parametres, bilan, erreur);
    if (!correct) {
      std::fprintf(stderr, "génération : %s\n", erreur.c_str());
    }
    ::_exit(correct ? 0 : 1);
  }
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
}
