/*
 * Starts the alertes program, always sending its standard error to a file and its standard output
 * wherever TSortieEnfant says. It waits for the child and returns how it ended, with both outputs
 * read back. Windows builds LanceAlertes on inheritable handles and CreateProcessA, other systems
 * on posix_spawn with file actions. Both read and delete the capture files through
 * detail::LitEtEfface once the child has gone. Tests should check kPeripheriquePlein before asking
 * for Pleine.
 */
#pragma once

// Runs the built "alertes" program as a child process, with its standard output captured,
// going to a pipe whose reader is already gone, or going to the full device.

#include "support/Portable.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#ifndef ALERTES_PROGRAMME
#error "ALERTES_PROGRAMME must name the alertes executable"
#endif

// Capturee writes to a file, TubeFerme to a pipe with no reader, and Pleine to the always-full
// device.
enum class TSortieEnfant { Capturee, TubeFerme, Pleine };

struct TResultatProgramme {
  bool Termine = false; ///< ended by exit, not by a signal
  int Statut = -1;      ///< exit status, or the number of the signal that ended it
  std::string Sortie;
  std::string Erreurs;
};

namespace detail {

// Reads the whole file as bytes and then deletes it; a file that could not be opened gives an
// empty string.
inline std::string LitEtEfface(const std::string& chemin) {
  std::ifstream fichier(chemin, std::ios::binary);
  std::stringstream texte;
  texte << fichier.rdbuf();
  std::remove(chemin.c_str());
  return texte.str();
}

#ifndef _WIN32
// mkstemp replaces the XXXXXX in place and opens the file, so the returned path names the file
// behind fd. On failure fd is -1, which LanceAlertes checks.
inline std::string FichierTemporaire(int& fd) {
  char modele[] = "/tmp/alertes-sortie-XXXXXX";
  fd = mkstemp(modele);
  return modele;
}
#endif

} // namespace detail

/// True where the system has a device that is always full (/dev/full).
inline constexpr bool kPeripheriquePlein = !portable::kWindows;

#ifdef _WIN32
inline TResultatProgramme LanceAlertes(const std::vector<std::string>& args,
                                       TSortieEnfant sortie = TSortieEnfant::Capturee) {
  TResultatProgramme resultat;
  const std::string dossier = portable::CreeRepertoireTemporaire();
  const std::string erreurs = dossier + "\\erreurs";
  const std::string capture = dossier + "\\sortie";
  // The handles are inheritable and CreateProcessA is told to inherit them; without both, the
  // child could not write to them.
  SECURITY_ATTRIBUTES heritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto cree = [&](const std::string& chemin) {
    return ::CreateFileA(chemin.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &heritable, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE hErreurs = cree(erreurs);
  HANDLE hSortie = INVALID_HANDLE_VALUE;
  if (sortie == TSortieEnfant::Capturee) {
    hSortie = cree(capture);
  } else if (sortie == TSortieEnfant::TubeFerme) {
    HANDLE lecture = nullptr;
    if (::CreatePipe(&lecture, &hSortie, &heritable, 0)) {
      ::CloseHandle(lecture);
    }
  }
  // Each argument is wrapped in double quotes so that one containing spaces stays a single word
  // when the child splits its command line.
  std::string ligne = std::string("\"") + ALERTES_PROGRAMME + "\"";
  for (const std::string& a : args) {
    ligne += " \"" + a + "\"";
  }
  STARTUPINFOA demarrage{};
  demarrage.cb = sizeof demarrage;
  demarrage.dwFlags = STARTF_USESTDHANDLES;
  demarrage.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  demarrage.hStdOutput = hSortie;
  demarrage.hStdError = hErreurs;
  PROCESS_INFORMATION processus{};
  // With Pleine no handle is made, so hSortie stays invalid and no process starts. The result then
  // keeps Termine false and Statut -1.
  if (hErreurs != INVALID_HANDLE_VALUE && hSortie != INVALID_HANDLE_VALUE &&
      ::CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &demarrage, &processus)) {
    ::CloseHandle(hSortie);
    ::CloseHandle(hErreurs);
    // The parent closes its copies once the child holds its own, and marks them invalid so the
    // cleanup below does not close them twice.
    hSortie = hErreurs = INVALID_HANDLE_VALUE;
    ::WaitForSingleObject(processus.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(processus.hProcess, &code);
    resultat.Termine = true;
    resultat.Statut = static_cast<int>(code);
    ::CloseHandle(processus.hThread);
    ::CloseHandle(processus.hProcess);
  }
  if (hSortie != INVALID_HANDLE_VALUE) {
    ::CloseHandle(hSortie);
  }
  if (hErreurs != INVALID_HANDLE_VALUE) {
    ::CloseHandle(hErreurs);
  }
  // The files are read only after every write handle is closed and the child has exited, so the
  // captured text is complete.
  if (sortie == TSortieEnfant::Capturee) {
    resultat.Sortie = detail::LitEtEfface(capture);
  }
  resultat.Erreurs = detail::LitEtEfface(erreurs);
  std::error_code ignoree;
  std::filesystem::remove_all(dossier, ignoree);
  return resultat;
}
#else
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
    // O_CLOEXEC keeps these descriptors out of the child, except where the file actions below copy
    // them onto descriptors 1 and 2.
    fdSortie = open("/dev/full", O_WRONLY | O_CLOEXEC);
  } else {
    int tube[2];
    if (pipe2(tube, O_CLOEXEC) == 0) {
      close(tube[0]);
      fdSortie = tube[1];
    }
  }
  // If any setup step failed, no child runs and the default result is returned.
  if (fdErreurs < 0 || fdSortie < 0) {
    return resultat;
  }

  std::vector<std::string> arguments = {ALERTES_PROGRAMME};
  arguments.insert(arguments.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : arguments) {
    argv.push_back(a.data());
  }
  // posix_spawn needs the argument vector closed by a null pointer; argv[0] is also the path it
  // runs.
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
  // Closing the parent's copies leaves the child as the only writer.
  close(fdSortie);
  close(fdErreurs);
  int statut = 0;
  if (lance && waitpid(pid, &statut, 0) == pid) {
    resultat.Termine = WIFEXITED(statut);
    // A child ended by a signal, such as SIGPIPE when writing to the closed pipe, reports the
    // signal number with Termine false.
    resultat.Statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : WTERMSIG(statut);
  }
  if (!capture.empty()) {
    resultat.Sortie = detail::LitEtEfface(capture);
  }
  resultat.Erreurs = detail::LitEtEfface(erreurs);
  return resultat;
}
#endif
