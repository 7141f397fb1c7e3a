#pragma once

// Runs the built "alertes" program as a child process, with its standard output captured,
// going to a pipe whose reader is already gone, or going to the full device.

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef ALERTES_PROGRAMME
#error "ALERTES_PROGRAMME must name the alertes executable"
#endif

extern char** environ;

enum class TSortieEnfant { Capturee, TubeFerme, Pleine };

struct TResultatProgramme {
  bool Termine = false; ///< ended by exit, not by a signal
  int Statut = -1;      ///< exit status, or the number of the signal that ended it
  std::string Sortie;
  std::string Erreurs;
};

namespace detail {

inline std::string LitEtEfface(const std::string& chemin) {
  std::ifstream fichier(chemin, std::ios::binary);
  std::stringstream texte;
  texte << fichier.rdbuf();
  std::remove(chemin.c_str());
  return texte.str();
}

inline std::string FichierTemporaire(int& fd) {
  char modele[] = "/tmp/alertes-sortie-XXXXXX";
  fd = mkstemp(modele);
  return modele;
}

} // namespace detail

inline TResultatProgramme LanceAlertes(const std::vector<std::string>& args,
                                       TSortieEnfant sortie = TSortieEnfant::Capturee) {
  TResultatProgramme resultat;
  int fdErreurs = -1;
  int fdSortie = -1;
  const std::string erreurs = detail::FichierTemporaire(fdErreurs);
  std::string capture;
  if (sortie == TSortieEnfant::Capturee) {
    capture = detail::FichierTemporaire(fdSortie);
  } else if (sortie == TSortieEnfant::Pleine) {
    fdSortie = open("/dev/full", O_WRONLY | O_CLOEXEC);
  } else {
    int tube[2];
    if (pipe2(tube, O_CLOEXEC) == 0) {
      close(tube[0]);
      fdSortie = tube[1];
    }
  }
  if (fdErreurs < 0 || fdSortie < 0) {
    return resultat;
  }

  std::vector<std::string> arguments = {ALERTES_PROGRAMME};
  arguments.insert(arguments.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : arguments) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fdSortie, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fdErreurs, STDERR_FILENO);
  // The child starts with the default action of SIGPIPE, whatever the test runner's is.
  posix_spawnattr_t attributs;
  posix_spawnattr_init(&attributs);
  sigset_t defaut;
  sigemptyset(&defaut);
  sigaddset(&defaut, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributs, &defaut);
  posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const bool lance = posix_spawn(&pid, argv[0], &actions, &attributs, argv.data(), environ) == 0;
  posix_spawnattr_destroy(&attributs);
  posix_spawn_file_actions_destroy(&actions);
  close(fdSortie);
  close(fdErreurs);
  int statut = 0;
  if (lance && waitpid(pid, &statut, 0) == pid) {
    resultat.Termine = WIFEXITED(statut);
    resultat.Statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : WTERMSIG(statut);
  }
  if (!capture.empty()) {
    resultat.Sortie = detail::LitEtEfface(capture);
  }
  resultat.Erreurs = detail::LitEtEfface(erreurs);
  return resultat;
}
