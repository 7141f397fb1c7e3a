#include "platform/Registry.h"

#include "platform/Ansi.h"
#include "platform/SystemError.h"
#include "platform/posix/Descripteur.h"
#include "platform/posix/ErrnoCodes.h"
#include "platform/posix/RegistryHive.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
namespace {

// An open key: the root it lies under, its path from that root, and what it was opened for.
struct CleOuverte {
  RegistryKey racine = 0;
  std::vector<std::string> chemin;
  std::uint32_t acces = 0;
};

std::mutex gVerrou;
std::unordered_map<RegistryKey, CleOuverte> gCles;
RegistryKey gProchaineCle = 0x100;

std::string_view NomRacine(RegistryKey racine) {
  switch (racine) {
  case kHkeyCurrentUser:
    return "HKEY_CURRENT_USER";
  case kHkeyLocalMachine:
    return "HKEY_LOCAL_MACHINE";
  default:
    return {};
  }
}

std::optional<CleOuverte> TrouveCle(RegistryKey cle) {
  if (!NomRacine(cle).empty()) {
    return CleOuverte{cle, {}, kKeyAllAccess};
  }
  std::lock_guard verrou(gVerrou);
  const auto trouvee = gCles.find(cle);
  if (trouvee == gCles.end()) {
    return std::nullopt;
  }
  return trouvee->second;
}

RegistryKey NouvelleCle(CleOuverte cle) {
  std::lock_guard verrou(gVerrou);
  while (gCles.contains(gProchaineCle) || gProchaineCle == 0 || !NomRacine(gProchaineCle).empty()) {
    ++gProchaineCle;
  }
  const RegistryKey numero = gProchaineCle++;
  gCles.emplace(numero, std::move(cle));
  return numero;
}

// Splits "A\B\C" into its names; a single trailing backslash is allowed. Empty names and
// control characters (which the hive file could not hold) are refused.
bool DecoupeChemin(std::string_view texte, std::vector<std::string>& noms) {
  if (!texte.empty() && texte.back() == '\\') {
    texte.remove_suffix(1);
    if (texte.empty()) {
      return false;
    }
  }
  while (!texte.empty()) {
    const std::size_t separateur = texte.find('\\');
    const std::string_view nom = texte.substr(0, separateur);
    if (nom.empty() || nom.size() > 255) {
      return false;
    }
    for (char c : nom) {
      if (static_cast<unsigned char>(c) < 0x20) {
        return false;
      }
    }
    // The hive holds its names in UTF-8.
    noms.push_back(AnsiToUtf8(nom));
    if (separateur == std::string_view::npos) {
      break;
    }
    texte.remove_prefix(separateur + 1);
    if (texte.empty()) {
      return false;
    }
  }
  return true;
}

bool NomValeurValide(std::string_view nom) {
  return nom.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

RegistryKeyNode* Descend(RegistryKeyNode& racine, const std::vector<std::string>& chemin) {
  RegistryKeyNode* cle = &racine;
  for (const std::string& nom : chemin) {
    cle = cle->FindSubkey(nom);
    if (cle == nullptr) {
      return nullptr;
    }
  }
  return cle;
}

std::int32_t ErreurFichier(int e) {
  return e == EFBIG ? kErrorDiskFull : ErrorFromErrno(e);
}

std::string RepertoireUtilisateur() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  if (const passwd* compte = getpwuid(getuid()); compte != nullptr && compte->pw_dir != nullptr) {
    return compte->pw_dir;
  }
  return "/";
}

// The hive file's directory and name.
struct Emplacement {
  std::string repertoire;
  std::string fichier;
  mode_t modeNouveau = 0600;
};

std::optional<Emplacement> EmplacementRuche(RegistryKey racine) {
  Emplacement emplacement;
  if (racine == kHkeyCurrentUser) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Relative directories are ignored, as the base directory rules ask.
    if (config != nullptr && config[0] == '/') {
      emplacement.repertoire = config;
    } else {
      emplacement.repertoire = RepertoireUtilisateur();
      while (!emplacement.repertoire.empty() && emplacement.repertoire.back() == '/') {
        emplacement.repertoire.pop_back();
      }
      emplacement.repertoire += "/.config";
    }
    emplacement.modeNouveau = 0600;
  } else if (racine == kHkeyLocalMachine) {
    std::string premier;
    if (const char* liste = std::getenv("XDG_CONFIG_DIRS")) {
      std::string_view reste(liste);
      while (!reste.empty() && premier.empty()) {
        const std::size_t deuxPoints = reste.find(':');
        const std::string_view element = reste.substr(0, deuxPoints);
        if (!element.empty() && element.front() == '/') {
          premier = element;
        }
        reste.remove_prefix(deuxPoints == std::string_view::npos ? reste.size() : deuxPoints + 1);
      }
    }
    emplacement.repertoire = premier.empty() ? std::string("/etc/xdg") : premier;
    emplacement.modeNouveau = 0644;
  } else {
    return std::nullopt;
  }
  while (!emplacement.repertoire.empty() && emplacement.repertoire.back() == '/') {
    emplacement.repertoire.pop_back();
  }
  emplacement.repertoire += "/alertes";
  emplacement.fichier = emplacement.repertoire + "/" + std::string(NomRacine(racine)) + ".reg";
  return emplacement;
}

// Reads and parses a hive file; a missing file is kErrorFileNotFound.
std::int32_t LitRuche(RegistryKey racine, RegistryHive& ruche, mode_t* mode = nullptr) {
  const auto emplacement = EmplacementRuche(racine);
  if (!emplacement) {
    return kErrorInvalidHandle;
  }
  Descripteur fd(::open(emplacement->fichier.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    return ErreurFichier(errno);
  }
  struct stat etat {};
  if (::fstat(fd.get(), &etat) != 0) {
    return ErreurFichier(errno);
  }
  if (!S_ISREG(etat.st_mode)) {
    return kErrorRegistryCorrupt;
  }
  if (mode != nullptr) {
    *mode = etat.st_mode & 07777;
  }
  std::string texte;
  char morceau[16384];
  while (true) {
    const ssize_t lus = ::read(fd.get(), morceau, sizeof morceau);
    if (lus < 0) {
      if (errno == EINTR) {
        continue;
      }
      return ErreurFichier(errno);
    }
    if (lus == 0) {
      break;
    }
    texte.append(morceau, static_cast<std::size_t>(lus));
  }
  return ParseRegistryHive(texte, NomRacine(racine), ruche);
}

std::int32_t CreeRepertoires(const std::string& chemin, mode_t mode) {
  for (std::size_t barre = chemin.find('/', 1);; barre = chemin.find('/', barre + 1)) {
    const std::string partie = chemin.substr(0, barre);
    if (::mkdir(partie.c_str(), mode) != 0 && errno != EEXIST) {
      return ErreurFichier(errno);
    }
    if (barre == std::string::npos) {
      return kErrorSuccess;
    }
  }
}

// A change of a hive: the hive file is read, changed and written back whole while the
// directory is locked, so two writers never lose each other's keys.
class ModificationRuche {
public:
  explicit ModificationRuche(RegistryKey racine) : FRacine(racine) {}

  // Locks the directory (created when missing) and reads the hive; a missing file is an
  // empty hive.
  std::int32_t Commence() {
    const auto emplacement = EmplacementRuche(FRacine);
    if (!emplacement) {
      return kErrorInvalidHandle;
    }
    FEmplacement = *emplacement;
    const mode_t modeRepertoire = FEmplacement.modeNouveau == 0600 ? 0700 : 0755;
    if (const std::int32_t code = CreeRepertoires(FEmplacement.repertoire, modeRepertoire)) {
      return code;
    }
    FRepertoire.reset(::open(FEmplacement.repertoire.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (FRepertoire.get() < 0) {
      return ErreurFichier(errno);
    }
    // Where the file system cannot lock (some network homes), the change goes on unlocked.
    while (::flock(FRepertoire.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    FMode = FEmplacement.modeNouveau;
    const std::int32_t code = LitRuche(FRacine, FRuche, &FMode);
    if (code == kErrorFileNotFound) {
      FRuche = RegistryHive{};
      FRuche.root.name = std::string(NomRacine(FRacine));
      return kErrorSuccess;
    }
    return code;
  }

  RegistryHive& Ruche() { return FRuche; }

  // Writes a temporary file next to the hive, flushes it to the disk and renames it over the
  // hive: readers see the old file or the new one, never a part.
  std::int32_t Enregistre() {
    const std::string texte = FormatRegistryHive(FRuche);
    std::string modele =
        FEmplacement.repertoire + "/." + std::string(NomRacine(FRacine)) + ".reg.XXXXXX";
    Descripteur fd(::mkostemp(modele.data(), O_CLOEXEC));
    if (fd.get() < 0) {
      return ErreurFichier(errno);
    }
    std::int32_t code = Ecrit(fd.get(), texte);
    if (code == kErrorSuccess && ::fchmod(fd.get(), FMode) != 0) {
      code = ErreurFichier(errno);
    }
    if (code == kErrorSuccess && ::fsync(fd.get()) != 0) {
      code = ErreurFichier(errno);
    }
    if (code == kErrorSuccess && ::close(fd.release()) != 0) {
      code = ErreurFichier(errno);
    }
    if (code == kErrorSuccess && ::rename(modele.c_str(), FEmplacement.fichier.c_str()) != 0) {
      code = ErreurFichier(errno);
    }
    if (code != kErrorSuccess) {
      ::unlink(modele.c_str());
      return code;
    }
    ::fsync(FRepertoire.get());
    return kErrorSuccess;
  }

private:
  static std::int32_t Ecrit(int fd, std::string_view texte) {
    while (!texte.empty()) {
      const ssize_t ecrits = ::write(fd, texte.data(), texte.size());
      if (ecrits < 0) {
        if (errno == EINTR) {
          continue;
        }
        return ErreurFichier(errno);
      }
      texte.remove_prefix(static_cast<std::size_t>(ecrits));
    }
    return kErrorSuccess;
  }

  RegistryKey FRacine;
  Emplacement FEmplacement;
  Descripteur FRepertoire;
  RegistryHive FRuche;
  mode_t FMode = 0600;
};

} // namespace

namespace {

// The key that a sub-key path names under an open key or a root, not yet looked up in the hive.
std::int32_t CleDemandee(RegistryKey root, std::string_view subKey, std::uint32_t access,
                         CleOuverte& cle) {
  auto base = TrouveCle(root);
  if (!base) {
    return kErrorInvalidHandle;
  }
  cle = CleOuverte{base->racine, base->chemin, access};
  if (!DecoupeChemin(subKey, cle.chemin)) {
    return kErrorInvalidParameter;
  }
  return kErrorSuccess;
}

} // namespace

std::int32_t OpenRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t access,
                             RegistryKey* result) {
  if (result == nullptr) {
    return kErrorInvalidParameter;
  }
  CleOuverte cle;
  if (const std::int32_t code = CleDemandee(root, subKey, access, cle)) {
    return code;
  }
  if (!cle.chemin.empty()) {
    RegistryHive ruche;
    if (const std::int32_t code = LitRuche(cle.racine, ruche)) {
      return code;
    }
    if (Descend(ruche.root, cle.chemin) == nullptr) {
      return kErrorFileNotFound;
    }
  }
  *result = NouvelleCle(std::move(cle));
  return kErrorSuccess;
}

std::int32_t CreateRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t options,
                               std::uint32_t access, RegistryKey* result,
                               std::uint32_t* disposition) {
  if (result == nullptr || options != 0) {
    return kErrorInvalidParameter;
  }
  CleOuverte cle;
  if (const std::int32_t code = CleDemandee(root, subKey, access, cle)) {
    return code;
  }
  bool creee = false;
  if (!cle.chemin.empty()) {
    RegistryHive ruche;
    const std::int32_t lecture = LitRuche(cle.racine, ruche);
    if (lecture != kErrorSuccess && lecture != kErrorFileNotFound) {
      return lecture;
    }
    if (lecture == kErrorFileNotFound || Descend(ruche.root, cle.chemin) == nullptr) {
      ModificationRuche modification(cle.racine);
      if (const std::int32_t code = modification.Commence()) {
        return code;
      }
      RegistryKeyNode* noeud = &modification.Ruche().root;
      for (const std::string& nom : cle.chemin) {
        RegistryKeyNode* sousCle = noeud->FindSubkey(nom);
        if (sousCle == nullptr) {
          sousCle = &noeud->subkeys.emplace_back();
          sousCle->name = nom;
          creee = true;
        }
        noeud = sousCle;
      }
      if (creee) {
        if (const std::int32_t code = modification.Enregistre()) {
          return code;
        }
      }
    }
  }
  if (disposition != nullptr) {
    *disposition = creee ? kRegCreatedNewKey : kRegOpenedExistingKey;
  }
  *result = NouvelleCle(std::move(cle));
  return kErrorSuccess;
}

std::int32_t QueryRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t* type,
                                void* data, std::uint32_t* size) {
  const auto cle = TrouveCle(key);
  if (!cle) {
    return kErrorInvalidHandle;
  }
  if ((cle->acces & kKeyQueryValue) == 0) {
    return kErrorAccessDenied;
  }
  if (data != nullptr && size == nullptr) {
    return kErrorInvalidParameter;
  }
  RegistryHive ruche;
  if (const std::int32_t code = LitRuche(cle->racine, ruche)) {
    return code;
  }
  RegistryKeyNode* noeud = Descend(ruche.root, cle->chemin);
  if (noeud == nullptr) {
    return kErrorKeyDeleted;
  }
  const RegistryValueNode* valeur = noeud->FindValue(AnsiToUtf8(valueName));
  if (valeur == nullptr) {
    return kErrorFileNotFound;
  }
  if (type != nullptr) {
    *type = valeur->type;
  }
  const std::string donnees = RegistryDataToAnsi(valeur->type, valeur->data);
  const auto taille = static_cast<std::uint32_t>(donnees.size());
  if (size == nullptr) {
    return kErrorSuccess;
  }
  if (data != nullptr && *size < taille) {
    *size = taille;
    return kErrorMoreData;
  }
  if (data != nullptr) {
    std::memcpy(data, donnees.data(), taille);
  }
  *size = taille;
  return kErrorSuccess;
}

std::int32_t SetRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t type,
                              const void* data, std::uint32_t size) {
  const auto cle = TrouveCle(key);
  if (!cle) {
    return kErrorInvalidHandle;
  }
  if ((cle->acces & kKeySetValue) == 0) {
    return kErrorAccessDenied;
  }
  if ((data == nullptr && size > 0) || !NomValeurValide(valueName)) {
    return kErrorInvalidParameter;
  }
  ModificationRuche modification(cle->racine);
  if (const std::int32_t code = modification.Commence()) {
    return code;
  }
  RegistryKeyNode* noeud = Descend(modification.Ruche().root, cle->chemin);
  if (noeud == nullptr) {
    return kErrorKeyDeleted;
  }
  std::string octets;
  if (size > 0) {
    octets = RegistryDataFromAnsi(type, std::string_view(static_cast<const char*>(data), size));
  }
  const std::string nom = AnsiToUtf8(valueName);
  if (RegistryValueNode* valeur = noeud->FindValue(nom)) {
    valeur->type = type;
    valeur->data = std::move(octets);
  } else {
    RegistryValueNode& nouvelle = noeud->values.emplace_back();
    nouvelle.name = nom;
    nouvelle.type = type;
    nouvelle.data = std::move(octets);
  }
  return modification.Enregistre();
}

std::int32_t CloseRegistryKey(RegistryKey key) {
  if (!NomRacine(key).empty()) {
    return kErrorSuccess;
  }
  std::lock_guard verrou(gVerrou);
  return gCles.erase(key) != 0 ? kErrorSuccess : kErrorInvalidHandle;
}

std::string RegistryHivePath(RegistryKey root) {
  const auto emplacement = EmplacementRuche(root);
  return emplacement ? emplacement->fichier : std::string();
}

} // namespace platform
