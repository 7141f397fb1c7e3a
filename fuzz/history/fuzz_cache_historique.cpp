// Feeds bytes as the cache file of a small trace directory to the start that the history window
// makes: the loader's state and the groups taken back from the file, then brought up to date
// with the directory. The bytes are edits over a real cache file written by the loader for that
// directory (no edit: that very file), or, when the first byte asks, a whole file of their own.
// Whenever the file's checksum is the one that the loader wrote, the groups and the order must
// be those of a full read of the directory, whether the cache was taken or refused. When the
// first byte asks, the checksum is made right after the edits, as a forger would, so that the
// checks behind it are reached; a forged file may be taken as the loader's own copy, so only
// memory errors and numbers that refer beyond their tables count then.
#include "history/GroupesAlertes.h"
#include "history/HistoriqueAlertes.h"
#include "trace/CacheTraces.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kCoupe[] = "06/03/2024 10:00:00  PC\xE9 [10.0.0.5] ; U5\r\n"
                          "\0\0\0"
                          "06/03/2024 10:00:00  PC6 [10.0.0.6] ; U6\r\n";

// The traces: two send dates, sent and seen lines, a line that does not parse, a last line
// without a break (still being written), and a file whose text a NUL byte ends early.
const std::array<std::pair<const char*, std::string_view>, 3> kFichiers = {{
    {"Alertes-a.log", "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1\r\n"
                      "05/03/2024 14:30:12  PC2 [10.0.0.2] ; U2\r\n"
                      "pas une trace\r\n"
                      "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1 ; 05/03/2024 14:35:40\r\n"
                      "5/3/2024 009:00:000  pc1 [10.0.0.3] ; U3 ; vue\r\n"},
    {"Alertes-b.log", "04/03/2024 08:00:00  PC9 [10.0.0.9] ; U9\n"
                      "05/03/2024 14:30:12  PC2 [10.0.0.2] ; U2 ; 05/03/2024 15:00:00\n"
                      "04/03/2024 08:00:00  PC9 [10.0.0.9] ; U9 ; 04/03/20"},
    {"Alertes-c.log", std::string_view(kCoupe, sizeof kCoupe - 1)},
}};

// What is done to the directory after its cache was written: each change is one that the
// file's size tells, so that the refresh is bound to see it.
enum TChangement {
  kAucun,
  kLigneAjoutee,     // a complete line at the end of a file
  kProvisoireFinie,  // the last line completed, and one more
  kFichierRaccourci, // a file cut before its last lines
  kFichierRetire,    // a file gone
  kFichierNouveau,   // a file more
  kEgaliteAjoutee,   // a line that ties with rows of another file
  kAjoutEtRetrait,   // a line added to one file, another file gone
  kNombreChangements
};

struct TCas {
  std::string Repertoire;
  std::string Cache;     // where the loader looks for the directory's cache
  std::string Graine;    // the cache that the loader wrote for it
  std::string Reference; // the groups and order of a full read
};

std::string Racine;
std::vector<TCas> Cas;

void Ajoute(const std::string& chemin, std::string_view octets) {
  std::ofstream(chemin, std::ios::binary | std::ios::app)
      .write(octets.data(), static_cast<std::streamsize>(octets.size()));
}

void Ecrit(const std::string& chemin, std::string_view octets) {
  std::ofstream(chemin, std::ios::binary)
      .write(octets.data(), static_cast<std::streamsize>(octets.size()));
}

void Change(const std::string& repertoire, TChangement changement) {
  const std::string a = repertoire + "/Alertes-a.log";
  const std::string b = repertoire + "/Alertes-b.log";
  const std::string c = repertoire + "/Alertes-c.log";
  switch (changement) {
  case kLigneAjoutee:
    Ajoute(a, "07/03/2024 11:00:00  PC1 [10.0.0.1] ; U1\r\n");
    break;
  case kProvisoireFinie:
    Ajoute(b, "24 08:10:00\n04/03/2024 08:00:00  PC8 [10.0.0.8] ; U8\n");
    break;
  case kFichierRaccourci:
    std::filesystem::resize_file(a, 80);
    break;
  case kFichierRetire:
    std::filesystem::remove(b);
    break;
  case kFichierNouveau:
    Ecrit(repertoire + "/Alertes-0.log", "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U0 ; vue\r\n");
    break;
  case kEgaliteAjoutee:
    Ajoute(c, "05/03/2024 14:30:12  PC2 [10.0.0.2] ; U7\r\n");
    break;
  case kAjoutEtRetrait:
    Ajoute(b, "\n05/03/2024 14:30:12  [10.0.0.4] ; U4\n");
    std::filesystem::remove(a);
    break;
  default:
    break;
  }
}

// Everything that a reader of the history sees: the groups with their entries, the order, the
// files passed over.
std::string Resume(const TGroupesAlertes& groupes, const TChargeurTraces* chargeur,
                   const std::string& repertoire) {
  std::string resume;
  const auto entree = [&resume](const TUneAlerte& e) {
    resume.append(e.Station).append("|").append(e.AdresseIP).append("|");
    resume.append(e.Utilisateurs).append("|").append(e.DateTexte).append("|");
    resume.append(e.DateVue).append("|").append(std::to_string(e.DateEnvoi)).append("\n");
  };
  for (const GroupeAlerte* g : groupes) {
    resume.append("groupe ").append(g->DateTexte).append(" ");
    resume += std::to_string(g->Places) + " " + std::to_string(g->Lignes) + " " +
              std::to_string(g->Vues) + "\n";
    for (const TUneAlerte& e : g->Entrees()) {
      entree(e);
    }
  }
  if (chargeur != nullptr) {
    char tampon[19];
    for (const std::uint32_t ligne : chargeur->Ordre()) {
      entree(chargeur->Lignes().Entree(ligne, tampon));
    }
    for (const TFichierIgnore& f : chargeur->FichiersIgnores(repertoire)) {
      resume += f.Chemin + " " + std::to_string(f.Code) + " " + std::to_string(f.Coupe) + "\n";
    }
  }
  return resume;
}

// What the restore promises even for a forged file, since the memory that the rows and order
// lie in may be a mapping of the file, where a read out of bounds goes unseen: every number
// refers to something that its table holds, the order holds each row once, and the groups
// share the order's places between them.
bool DansLesBornes(const THistoriqueAlertes& historique) {
  const TLignesTraces& l = historique.Chargeur().Lignes();
  const std::size_t textes = l.Textes.size();
  for (const TPoste& p : l.Postes) {
    if (p.Station >= textes || p.Adresse >= textes || p.Utilisateurs >= textes) {
      return false;
    }
  }
  for (const TEnvoi& e : l.Envois) {
    if (e.Texte >= textes) {
      return false;
    }
  }
  std::vector<bool> pris(l.Lignes.size(), false);
  for (const std::uint32_t ligne : l.Ordre) {
    if (ligne >= l.Lignes.size() || pris[ligne]) {
      return false;
    }
    pris[ligne] = true;
    const TLigneTrace& t = l.Lignes[ligne];
    if (t.Poste >= l.Postes.size() || t.Envoi >= l.Envois.size() ||
        (t.Vue >= kPremierTexteVue && t.Vue - kPremierTexteVue >= textes)) {
      return false;
    }
  }
  for (const std::uint32_t ligne : historique.Provisoires()) {
    if (ligne >= l.Lignes.size()) {
      return false;
    }
  }
  std::size_t place = 0;
  for (const GroupeAlerte* g : historique.Groupes()) {
    if (g->Premier != place || g->Places == 0 || g->Lignes > g->Places || g->Vues > g->Places) {
      return false;
    }
    place += g->Places;
  }
  return place == l.Ordre.size();
}

// The groups and order of a full read, in the same form.
std::string LectureEntiere(const std::string& repertoire) {
  TChargeurTraces chargeur;
  std::string message;
  chargeur.Rafraichit(repertoire, message);
  const TGroupesAlertes groupes = ChargeGroupes(repertoire, message);
  return message + "\n" + Resume(groupes, &chargeur, repertoire);
}

void Efface() {
  std::error_code ignore;
  std::filesystem::remove_all(Racine, ignore);
}

[[noreturn]] void Echec(const char* pourquoi) {
  std::fprintf(stderr, "%s\n", pourquoi);
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A folder of its own for the traces and for the cache, which the loader finds through the
  // variable that names the user's cache folder.
  std::string modele = (std::filesystem::temp_directory_path() / "fuzz-cache-XXXXXX").string();
  if (::mkdtemp(modele.data()) == nullptr) {
    Echec("mkdtemp");
  }
  Racine = modele;
  std::atexit(Efface);
  ::setenv("XDG_CACHE_HOME", (Racine + "/cache").c_str(), 1);
  for (int n = 0; n < kNombreChangements; ++n) {
    TCas cas;
    cas.Repertoire = Racine + "/traces" + std::to_string(n);
    std::filesystem::create_directory(cas.Repertoire);
    for (const auto& [nom, octets] : kFichiers) {
      Ecrit(cas.Repertoire + "/" + nom, octets);
    }
    {
      // The cache as the window writes it, its groups with it.
      THistoriqueAlertes historique(TReglagesChargement{.Cache = TUsageCache::LectureEcriture});
      std::string message;
      if (historique.MetAJour(cas.Repertoire, message) != 0) {
        Echec("the traces do not load");
      }
    }
    std::string absolu;
    if (CheminCacheTraces(cas.Repertoire, false, cas.Cache, absolu) != 0) {
      Echec("no cache folder");
    }
    std::ifstream fichier(cas.Cache, std::ios::binary);
    cas.Graine.assign(std::istreambuf_iterator<char>(fichier), {});
    if (cas.Graine.empty()) {
      Echec("no cache was written");
    }
    Change(cas.Repertoire, static_cast<TChangement>(n));
    cas.Reference = LectureEntiere(cas.Repertoire);
    Cas.push_back(std::move(cas));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  // First byte: the directory's change (bits 0-2), a checksum made right (bit 3), the bytes as
  // a whole file rather than edits (bit 4).
  const std::uint8_t mode = taille > 0 ? donnees[0] : 0;
  const TCas& cas = Cas[mode % kNombreChangements];
  const bool resigne = (mode & 8) != 0;
  std::string octets;
  if ((mode & 16) != 0) {
    octets.assign(reinterpret_cast<const char*>(donnees) + 1, taille - 1);
  } else {
    octets = cas.Graine;
    // Edits of 4 bytes: a place (16 bits), what to do, a byte.
    for (std::size_t i = 1; i + 4 <= taille; i += 4) {
      const std::size_t place = donnees[i] | std::size_t{donnees[i + 1]} << 8;
      const std::uint8_t octet = donnees[i + 3];
      switch (donnees[i + 2] % 4) {
      case 0:
        if (!octets.empty()) {
          octets[place % octets.size()] ^= static_cast<char>(octet);
        }
        break;
      case 1:
        if (!octets.empty()) {
          octets[place % octets.size()] = static_cast<char>(octet);
        }
        break;
      case 2:
        octets.resize(place % (octets.size() + 1));
        break;
      default:
        octets.insert(place % (octets.size() + 1), 1, static_cast<char>(octet));
        break;
      }
    }
  }
  if (resigne && octets.size() >= 8) {
    TSommeControle somme;
    somme.Ajoute(std::string_view(octets).substr(0, octets.size() - 8));
    const std::uint64_t valeur = somme.Valeur();
    std::memcpy(octets.data() + octets.size() - 8, &valeur, 8);
  }
  // A new file each time, for the user alone as the loader writes it, so that no mapping of an
  // earlier one sees it change; not flushed to the disk, which would only slow the runs.
  const std::string nouveau = cas.Cache + ".nouveau";
  Ecrit(nouveau, octets);
  std::filesystem::permissions(nouveau, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write);
  std::filesystem::rename(nouveau, cas.Cache);

  // Twice: the start, then a refresh that finds nothing new.
  THistoriqueAlertes historique(TReglagesChargement{.Cache = TUsageCache::Lecture});
  bool forge = false;
  for (int fois = 0; fois < 2; ++fois) {
    std::string message;
    historique.MetAJour(cas.Repertoire, message);
    if (!DansLesBornes(historique)) {
      Echec("the rows restored refer beyond their tables");
    }
    const std::string resume =
        message + "\n" + Resume(historique.Groupes(), &historique.Chargeur(), cas.Repertoire);
    forge = forge || (resigne && historique.Chargeur().DepuisCache());
    if (!forge && resume != cas.Reference) {
      std::fprintf(stderr, "expected:\n%s\ngot:\n%s\n", cas.Reference.c_str(), resume.c_str());
      Echec("the start from the cache differs from a full read");
    }
  }
  return 0;
}
