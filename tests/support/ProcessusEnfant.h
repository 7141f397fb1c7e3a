#pragma once

// A program that a test runs beside itself (the simulated alert server): started with its
// standard output on a pipe and its error output in a file, stopped and awaited at the end, one
// way on each platform.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
// clang-format off
// Winsock first: it must come before the rest of the system headers.
#include <winsock2.h>
#include <windows.h>
// clang-format on
#else
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace portable {

class ProcessusEnfant {
public:
  /// Starts arguments[0] with the other arguments; its error output goes to the file journal
  /// (created or emptied), or nowhere when journal is empty. Demarre() tells whether it ran.
  ProcessusEnfant(std::vector<std::string> arguments, const std::string& journal) {
#ifdef _WIN32
    SECURITY_ATTRIBUTES heritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE ecriture = nullptr;
    if (!::CreatePipe(&FSortie, &ecriture, &heritable, 0)) {
      return;
    }
    ::SetHandleInformation(FSortie, HANDLE_FLAG_INHERIT, 0);
    HANDLE erreurs = ::CreateFileA(journal.empty() ? "NUL" : journal.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   &heritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string ligne;
    for (const std::string& argument : arguments) {
      ligne += (ligne.empty() ? "\"" : " \"") + argument + "\"";
    }
    STARTUPINFOA demarrage{};
    demarrage.cb = sizeof demarrage;
    demarrage.dwFlags = STARTF_USESTDHANDLES;
    demarrage.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    demarrage.hStdOutput = ecriture;
    demarrage.hStdError = erreurs;
    PROCESS_INFORMATION processus{};
    if (::CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                         nullptr, &demarrage, &processus)) {
      ::CloseHandle(processus.hThread);
      FProcessus = processus.hProcess;
    }
    ::CloseHandle(ecriture);
    ::CloseHandle(erreurs);
#else
    int tube[2];
    if (::pipe2(tube, O_CLOEXEC) != 0) {
      return;
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, tube[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO,
                                     journal.empty() ? "/dev/null" : journal.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      FPid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(tube[1]);
    FSortie = tube[0];
#endif
  }

  /// Stops the program (SIGTERM, then SIGKILL after 5 s; on Windows at once) and waits for it.
  ~ProcessusEnfant() {
#ifdef _WIN32
    if (FProcessus != nullptr) {
      ::TerminateProcess(FProcessus, 0);
      ::WaitForSingleObject(FProcessus, 10000);
      ::CloseHandle(FProcessus);
    }
    if (FSortie != nullptr) {
      ::CloseHandle(FSortie);
    }
#else
    if (FPid > 0) {
      ::kill(FPid, SIGTERM);
      int statut = 0;
      for (int i = 0; i < 100 && ::waitpid(FPid, &statut, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (::waitpid(FPid, &statut, WNOHANG) == 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, &statut, 0);
      }
    }
    if (FSortie >= 0) {
      ::close(FSortie);
    }
#endif
  }
  ProcessusEnfant(const ProcessusEnfant&) = delete;
  ProcessusEnfant& operator=(const ProcessusEnfant&) = delete;

#ifdef _WIN32
  bool Demarre() const {
    return FProcessus != nullptr;
  }
#else
  bool Demarre() const {
    return FPid > 0;
  }
#endif

  /// The first line of the program's output, waited for at most 10 s (empty if none came).
  std::string PremiereLigne() {
    std::string ligne;
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Demarre() && ligne.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < fin) {
      char tampon[64];
#ifdef _WIN32
      DWORD disponible = 0;
      if (!::PeekNamedPipe(FSortie, nullptr, 0, nullptr, &disponible, nullptr)) {
        break;
      }
      if (disponible == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      DWORD lus = 0;
      if (!::ReadFile(FSortie, tampon, 1, &lus, nullptr) || lus == 0) {
        break;
      }
      ligne.append(tampon, lus);
#else
      pollfd p{FSortie, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) {
        continue;
      }
      const ssize_t n = ::read(FSortie, tampon, 1);
      if (n <= 0) {
        break;
      }
      ligne.append(tampon, static_cast<std::size_t>(n));
#endif
    }
    return ligne.substr(0, ligne.find('\n'));
  }

private:
#ifdef _WIN32
  HANDLE FProcessus = nullptr;
  HANDLE FSortie = nullptr;
#else
  pid_t FPid = -1;
  int FSortie = -1;
#endif
};

} // namespace portable
