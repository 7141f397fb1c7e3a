#include "trace/CacheTraces.h"

#include "platform/Files.h"
#include "platform/SystemError.h"
#include "support/CacheTemporaire.h"
#include "support/RepertoireTemporaire.h"
#include "trace/LignesTraces.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

const TFormatCache kFormat{7, 0x1234};

std::string Fichier(const TFormatCache& format, std::string_view repertoire,
                    const std::vector<std::string_view>& sections) {
  const TEnveloppeCache enveloppe = EnveloppeCache(format, repertoire, sections);
  std::string octets;
  for (std::string_view morceau : enveloppe.Morceaux(sections)) {
    octets += morceau;
  }
  return octets;
}

// The bytes with their checksum made right again, as a forger would.
std::string Resigne(std::string octets) {
  TSommeControle somme;
  somme.Ajoute(std::string_view(octets).substr(0, octets.size() - 8));
  const std::uint64_t valeur = somme.Valeur();
  std::memcpy(octets.data() + octets.size() - 8, &valeur, 8);
  return octets;
}

// The sections of the directory's cache, as LitCacheTraces reads them from the disk.
bool LitSections(const std::string& repertoire, const TFormatCache& format,
                 std::vector<std::string>& sections) {
  sections.clear();
  return LitCacheTraces(repertoire, format,
                        [&](std::size_t, std::size_t, std::uint64_t longueur, char*& ou) {
                          sections.emplace_back(static_cast<std::size_t>(longueur), '\0');
                          ou = sections.back().data();
                          return true;
                        });
}

// The same, the sections of odd numbers taken as they lie in the file where the system can.
bool LitSectionsCopiees(const std::string& repertoire, const TFormatCache& format,
                        std::vector<std::string>& sections) {
  sections.clear();
  std::vector<std::shared_ptr<char>> blocs;
  std::vector<char*> debuts;
  std::vector<std::uint64_t> longueurs;
  const bool lu =
      LitCacheTraces(repertoire, format,
                     TPlaceSectionCopie([&](std::size_t numero, std::size_t, std::uint64_t longueur,
                                            const TCopieSection& copie, char*& ou) {
                       std::shared_ptr<char> bloc = numero % 2 == 1 ? copie(5) : nullptr;
                       if (bloc) {
                         // The room after the bytes is the caller's.
                         std::memset(bloc.get() + longueur, 'X', 5);
                       } else {
                         bloc.reset(new char[longueur + 1], std::default_delete<char[]>());
                       }
                       ou = bloc.get();
                       blocs.push_back(std::move(bloc));
                       debuts.push_back(ou);
                       longueurs.push_back(longueur);
                       return true;
                     }));
  for (std::size_t i = 0; i < blocs.size(); ++i) {
    sections.emplace_back(debuts[i], static_cast<std::size_t>(longueurs[i]));
  }
  return lu;
}

// Bytes that differ from place to place, so that a byte out of its place shows.
std::string OctetsVaries(std::size_t taille) {
  std::string octets(taille, '\0');
  for (std::size_t i = 0; i < taille; ++i) {
    octets[i] = static_cast<char>(i * 7 + i / 300);
  }
  return octets;
}

void Pose64(std::string& octets, std::size_t ou, std::uint64_t valeur) {
  std::memcpy(octets.data() + ou, &valeur, 8);
}

} // namespace

TEST(SommeControle, NeDependPasDuDecoupage) {
  std::string octets(200, '\0');
  for (std::size_t i = 0; i < octets.size(); ++i) {
    octets[i] = static_cast<char>(i * 37 + 11);
  }
  TSommeControle entiere;
  entiere.Ajoute(octets);
  const std::size_t coupes[][3] = {
      {0, 0, 0}, {1, 2, 3}, {31, 32, 33}, {7, 64, 150}, {100, 100, 199}};
  for (const auto& c : coupes) {
    TSommeControle morceaux;
    morceaux.Ajoute(std::string_view(octets).substr(0, c[0]));
    morceaux.Ajoute(std::string_view(octets).substr(c[0], c[1] - c[0]));
    morceaux.Ajoute(std::string_view(octets).substr(c[1], c[2] - c[1]));
    morceaux.Ajoute(std::string_view(octets).substr(c[2]));
    EXPECT_EQ(morceaux.Valeur(), entiere.Valeur()) << c[0] << ' ' << c[1] << ' ' << c[2];
  }
  // Every length and every single changed bit gives another sum.
  for (std::size_t n = 0; n < 70; ++n) {
    TSommeControle court, long_;
    court.Ajoute(std::string_view(octets).substr(0, n));
    long_.Ajoute(std::string_view(octets).substr(0, n + 1));
    EXPECT_NE(court.Valeur(), long_.Valeur()) << n;
  }
  for (std::size_t bit = 0; bit < 8 * 70; ++bit) {
    std::string change = octets.substr(0, 70);
    change[bit / 8] = static_cast<char>(change[bit / 8] ^ (1 << (bit % 8)));
    TSommeControle a, b;
    a.Ajoute(octets.substr(0, 70));
    b.Ajoute(change);
    EXPECT_NE(a.Valeur(), b.Valeur()) << bit;
  }
}

TEST(EnveloppeCache, RendLesSectionsTellesQuelles) {
  const std::vector<std::vector<std::string_view>> jeux = {
      {}, {""}, {"a"}, {"1234567", "12345678", "123456789", ""}, {std::string_view("\0\xff", 2)}};
  for (const auto& sections : jeux) {
    const std::string octets = Fichier(kFormat, "/traces", sections);
    EXPECT_EQ(octets.size() % 8, 0u);
    std::vector<std::string> lues;
    ASSERT_TRUE(LitEnveloppeCache(octets, kFormat, "/traces", lues));
    ASSERT_EQ(lues.size(), sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i) {
      EXPECT_EQ(lues[i], sections[i]);
    }
  }
}

TEST(EnveloppeCache, RefuseToutCeQuiNEstPasEntierEtFaitPourElle) {
  const std::vector<std::string_view> sections = {"premiere", "", "troisieme section"};
  const std::string octets = Fichier(kFormat, "/traces", sections);
  std::vector<std::string> lues;
  // Cut short at every length, or with bytes after its end.
  for (std::size_t n = 0; n < octets.size(); ++n) {
    EXPECT_FALSE(LitEnveloppeCache(std::string_view(octets).substr(0, n), kFormat, "/traces", lues))
        << n;
    EXPECT_TRUE(lues.empty());
  }
  EXPECT_FALSE(LitEnveloppeCache(octets + '\0', kFormat, "/traces", lues));
  EXPECT_FALSE(LitEnveloppeCache(octets + std::string(8, '\0'), kFormat, "/traces", lues));
  // Any byte changed.
  for (std::size_t i = 0; i < octets.size(); ++i) {
    std::string change = octets;
    change[i] = static_cast<char>(change[i] ^ 0x20);
    EXPECT_FALSE(LitEnveloppeCache(change, kFormat, "/traces", lues)) << i;
  }
  // Another version, another layout of the records, another directory.
  EXPECT_FALSE(LitEnveloppeCache(octets, {8, 0x1234}, "/traces", lues));
  EXPECT_FALSE(LitEnveloppeCache(octets, {7, 0x1235}, "/traces", lues));
  EXPECT_FALSE(LitEnveloppeCache(octets, kFormat, "/traces2", lues));
  EXPECT_FALSE(LitEnveloppeCache(octets, kFormat, "/trace", lues));
  EXPECT_TRUE(LitEnveloppeCache(octets, kFormat, "/traces", lues));
}

TEST(EnveloppeCache, NeCroitAucuneLongueurDuFichier) {
  // Forged files whose checksum is right: the lengths alone must be refused.
  const std::vector<std::string_view> sections = {"abc", "defghijk"};
  const std::string octets = Fichier(kFormat, "/t", sections);
  const std::size_t kNombre = 20, kRepertoire = 32, kLongueurs = 40;
  struct Cas {
    const char* quoi;
    std::size_t ou;
    std::uint64_t valeur;
    bool sur32;
  };
  const Cas cas[] = {
      {"nombre de sections immense", kNombre, 0xffffffff, true},
      {"une section de plus", kNombre, 3, true},
      {"une section de moins", kNombre, 1, true},
      {"répertoire immense", kRepertoire, std::numeric_limits<std::uint64_t>::max(), false},
      {"section immense", kLongueurs, std::numeric_limits<std::uint64_t>::max(), false},
      {"section qui déborde d'un octet", kLongueurs + 8, 9 + 8, false},
      {"première section plus longue", kLongueurs, 3 + 8, false},
      {"longueur moins 8 en boucle", kLongueurs, std::uint64_t(0) - 8, false},
  };
  for (const Cas& c : cas) {
    std::string forge = octets;
    if (c.sur32) {
      const auto valeur = static_cast<std::uint32_t>(c.valeur);
      std::memcpy(forge.data() + c.ou, &valeur, 4);
    } else {
      Pose64(forge, c.ou, c.valeur);
    }
    std::vector<std::string> lues;
    EXPECT_FALSE(LitEnveloppeCache(Resigne(forge), kFormat, "/t", lues)) << c.quoi;
  }
  // Padding that is not zero.
  std::string forge = octets;
  forge[kLongueurs + 16 + 8 + 3] = 'x';
  std::vector<std::string> lues;
  EXPECT_FALSE(LitEnveloppeCache(Resigne(forge), kFormat, "/t", lues));
}

TEST(LecteurCache, VerifieChaqueLongueurAvantDeLaPrendre) {
  TEcrivainCache ecrivain;
  ecrivain.Ecrit(std::uint32_t{5});
  ecrivain.Ecrit(std::uint64_t{6});
  ecrivain.Octets("abcde");
  TLecteurCache lecteur(ecrivain.Tout());
  std::uint32_t a = 0;
  std::uint64_t b = 0;
  std::string_view texte;
  ASSERT_TRUE(lecteur.Lit(a) && lecteur.Lit(b) && lecteur.Octets(a, texte));
  EXPECT_EQ(b, 6u);
  EXPECT_EQ(texte, "abcde");
  EXPECT_TRUE(lecteur.Fini());
  // Past the end, and every read after the first failure.
  EXPECT_FALSE(lecteur.Lit(a));
  EXPECT_FALSE(lecteur.Octets(0, texte));
  EXPECT_FALSE(lecteur.Fini());

  TLecteurCache tableau(ecrivain.Tout());
  // A count whose product with the size wraps around is refused before it is multiplied.
  EXPECT_FALSE(tableau.Tableau(std::uint64_t{1} << 61, 8, texte));
  TLecteurCache juste(ecrivain.Tout());
  EXPECT_TRUE(juste.Tableau(4, 4, texte));
  EXPECT_FALSE(juste.Tableau(1, 2, texte));
}

TEST(CacheTraces, UnFichierPrivePourChaqueRepertoire) {
  const CacheTemporaire cache;
  const RepertoireTemporaire traces;
  const std::string un = traces.Chemin() + "/un", deux = traces.Chemin() + "/deux";
  std::filesystem::create_directory(un);
  std::filesystem::create_directory(deux);
  const std::vector<std::string_view> sections = {"etat de un"};
  ASSERT_EQ(EcritCacheTraces(un, kFormat, sections), platform::kErrorSuccess);
  std::vector<std::string> lues;
  ASSERT_TRUE(LitSections(un, kFormat, lues));
  ASSERT_EQ(lues.size(), 1u);
  EXPECT_EQ(lues[0], "etat de un");
  EXPECT_FALSE(LitSections(deux, kFormat, lues));
  EXPECT_FALSE(LitSections(un, {kFormat.Version + 1, kFormat.Disposition}, lues));
  // The same directory named otherwise finds the same cache.
  std::string cheminUn, cheminPareil, absolu;
  ASSERT_EQ(CheminCacheTraces(un, true, cheminUn, absolu), 0);
  ASSERT_EQ(CheminCacheTraces(traces.Chemin() + "/deux/../un", true, cheminPareil, absolu), 0);
  EXPECT_EQ(cheminPareil, cheminUn);
  // The cache of one directory put in the place of another's is refused: the directory's text
  // is inside.
  std::string cheminDeux;
  ASSERT_EQ(CheminCacheTraces(deux, true, cheminDeux, absolu), 0);
  EXPECT_NE(cheminDeux, cheminUn);
  std::filesystem::copy_file(cheminUn, cheminDeux);
  EXPECT_FALSE(LitSections(deux, kFormat, lues));
  // Read from the disk, a file cut short or grown is refused too, and so is a file whose
  // reader refuses a section.
  const auto taille = std::filesystem::file_size(cheminUn);
  std::filesystem::resize_file(cheminUn, taille + 8);
  EXPECT_FALSE(LitSections(un, kFormat, lues));
  std::filesystem::resize_file(cheminUn, taille - 8);
  EXPECT_FALSE(LitSections(un, kFormat, lues));
  ASSERT_EQ(EcritCacheTraces(un, kFormat, sections), platform::kErrorSuccess);
  EXPECT_FALSE(LitCacheTraces(
      un, kFormat, [](std::size_t, std::size_t, std::uint64_t, char*&) { return false; }));
  EXPECT_TRUE(LitSections(un, kFormat, lues));
}

TEST(CacheTraces, SansDossierDeCacheRienNEstLuNiEcrit) {
  const CacheTemporaire cache;
  const RepertoireTemporaire traces;
  AttendEcrituresCache();
  std::ofstream(cache.Racine() / "fichier") << "x";
  cache.Redirige((cache.Racine() / "fichier" / "dessous").string());
  const std::vector<std::string_view> sections = {"etat"};
  const std::int32_t code = EcritCacheTraces(traces.Chemin(), kFormat, sections);
  EXPECT_NE(code, platform::kErrorSuccess);
  std::vector<std::string> lues;
  EXPECT_FALSE(LitSections(traces.Chemin(), kFormat, lues));
  // The failure is kept for whoever tells it, once.
  const std::vector<TEchecCache> echecs = AttendEcrituresCache();
  ASSERT_EQ(echecs.size(), 1u);
  EXPECT_EQ(echecs[0].Code, code);
  EXPECT_EQ(echecs[0].Refus, platform::CacheFolderRefusal::None);
  EXPECT_TRUE(AttendEcrituresCache().empty());
}

// A cache folder that others may write could hold a cache of their making: it is neither read
// nor written, and left as it is; the failure says why.
TEST(CacheTraces, UnDossierQueDAutresPeuventModifierNEstNiLuNiEcrit) {
  if (portable::kWindows) {
    GTEST_SKIP() << "the folder takes the permissions of the user's profile";
  }
  const CacheTemporaire cache;
  const RepertoireTemporaire traces;
  AttendEcrituresCache();
  const std::vector<std::string_view> sections = {"etat"};
  ASSERT_EQ(EcritCacheTraces(traces.Chemin(), kFormat, sections), platform::kErrorSuccess);
  std::vector<std::string> lues;
  ASSERT_TRUE(LitSections(traces.Chemin(), kFormat, lues));
  const auto tous = std::filesystem::perms::all;
  std::filesystem::permissions(cache.Dossier(), tous);
  EXPECT_FALSE(LitSections(traces.Chemin(), kFormat, lues));
  EXPECT_EQ(EcritCacheTraces(traces.Chemin(), kFormat, sections), platform::kErrorAccessDenied);
  const std::vector<TEchecCache> echecs = AttendEcrituresCache();
  ASSERT_EQ(echecs.size(), 1u);
  EXPECT_EQ(echecs[0].Refus, platform::CacheFolderRefusal::WritableByOthers);
  EXPECT_EQ(echecs[0].Dossier, (cache.Dossier() / "").string());
  EXPECT_EQ(std::filesystem::status(cache.Dossier()).permissions(), tous);
  std::filesystem::permissions(cache.Dossier(), std::filesystem::perms::owner_all);
  EXPECT_TRUE(LitSections(traces.Chemin(), kFormat, lues));
}

// An array given a block of memory that it does not own works in it until it must grow, then
// moves its values to memory of its own and lets the block go.
TEST(TTableau, UnBlocAdopteSertJusquAGrandirPuisEstRendu) {
  bool rendu = false;
  std::shared_ptr<char> bloc(reinterpret_cast<char*>(new std::uint32_t[8]{1, 2, 3, 4, 5}),
                             [&rendu](char* p) {
                               delete[] reinterpret_cast<std::uint32_t*>(p);
                               rendu = true;
                             });
  const char* const debut = bloc.get();
  TTableau<std::uint32_t> tableau;
  tableau.Adopte(std::move(bloc), 5, 8);
  tableau.push_back(6);
  tableau.push_back(7);
  tableau.push_back(8);
  EXPECT_EQ(reinterpret_cast<const char*>(tableau.data()), debut);
  TTableau<std::uint32_t> copie = tableau.Copie();
  TTableau<std::uint32_t> deplace = std::move(tableau);
  EXPECT_FALSE(rendu);
  deplace.push_back(9);
  EXPECT_TRUE(rendu);
  EXPECT_EQ(std::vector<std::uint32_t>(deplace.begin(), deplace.end()),
            (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(std::vector<std::uint32_t>(copie.begin(), copie.end()),
            (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Sections taken as they lie in the file are checked as the ones read: a byte changed in one of
// them, anywhere, refuses the file.
TEST(CacheTraces, LesSectionsPrisesDansLeFichierSontVerifiees) {
  const CacheTemporaire cache;
  const RepertoireTemporaire traces;
  const std::string grande = OctetsVaries(3 * 4096 + 5);
  const std::vector<std::string_view> sections = {"debut", grande, "", "fin de tout", grande};
  ASSERT_EQ(EcritCacheTraces(traces.Chemin(), kFormat, sections), platform::kErrorSuccess);
  std::vector<std::string> lues;
  ASSERT_TRUE(LitSectionsCopiees(traces.Chemin(), kFormat, lues));
  ASSERT_EQ(lues.size(), sections.size());
  for (std::size_t i = 0; i < sections.size(); ++i) {
    EXPECT_EQ(lues[i], sections[i]) << i;
  }
  std::string chemin, absolu;
  ASSERT_EQ(CheminCacheTraces(traces.Chemin(), false, chemin, absolu), 0);
  std::string octets;
  {
    std::ifstream flux(chemin, std::ios::binary);
    octets.assign(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
  }
  // In the first large section (odd, taken from the file), its first and last bytes and one
  // in the middle; then in the short one after the empty section.
  const std::size_t premiere = octets.find(grande);
  const std::size_t courte = octets.find("fin de tout");
  ASSERT_NE(premiere, std::string::npos);
  ASSERT_NE(courte, std::string::npos);
  for (const std::size_t i : {premiere, premiere + 4096, premiere + grande.size() - 1, courte}) {
    std::string change = octets;
    change[i] = static_cast<char>(change[i] ^ 0x10);
    std::ofstream(chemin, std::ios::binary | std::ios::trunc)
        .write(change.data(), static_cast<std::streamsize>(change.size()));
    EXPECT_FALSE(LitSectionsCopiees(traces.Chemin(), kFormat, lues)) << i;
  }
}

// The checks of the caller see every byte of every section once, whether the section was read
// piece by piece or taken as it lies (then on a thread of their own), and a check that fails
// anywhere refuses the file.
TEST(CacheTraces, ChaqueOctetEstVerifieUneFois) {
  const CacheTemporaire cache;
  const RepertoireTemporaire traces;
  // Over two pieces of reading and a half, so that ranges are cut inside the sections.
  const std::string grande = OctetsVaries(600 * 1024 + 3);
  const std::vector<std::string_view> sections = {"debut", grande, "", grande, "fin"};
  ASSERT_EQ(EcritCacheTraces(traces.Chemin(), kFormat, sections), platform::kErrorSuccess);
  struct TCas {
    const char* Nom;
    bool Copiees;        // odd sections taken as they lie where the system can
    std::size_t Refusee; // the number of the call that fails, 0 for none
  };
  for (const TCas& cas :
       {TCas{"lues", false, 0}, TCas{"prises", true, 0}, TCas{"lues, refus", false, 3},
        TCas{"prises, refus", true, 2}, TCas{"prises, dernier refus", true, 8}}) {
    std::vector<std::shared_ptr<char>> blocs;
    std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> vus(sections.size());
    std::size_t appels = 0;
    const bool lu = LitCacheTraces(
        traces.Chemin(), kFormat,
        TPlaceSectionCopie([&](std::size_t numero, std::size_t, std::uint64_t longueur,
                               const TCopieSection& copie, char*& ou) {
          std::shared_ptr<char> bloc = cas.Copiees && numero % 2 == 1 ? copie(0) : nullptr;
          if (!bloc) {
            bloc.reset(new char[longueur + 1], std::default_delete<char[]>());
          }
          ou = bloc.get();
          blocs.push_back(std::move(bloc));
          return true;
        }),
        [&](std::size_t numero, std::uint64_t debut, std::uint64_t fin) {
          // Every byte before the range is there already.
          EXPECT_EQ(std::memcmp(blocs.at(numero).get(), sections[numero].data(), fin), 0);
          vus.at(numero).emplace_back(debut, fin);
          return ++appels != cas.Refusee;
        });
    if (cas.Refusee != 0) {
      EXPECT_FALSE(lu) << cas.Nom;
      continue;
    }
    ASSERT_TRUE(lu) << cas.Nom;
    EXPECT_EQ(appels, 8u) << cas.Nom; // 1 + 3 + 0 + 3 + 1 pieces, whatever their order
    for (std::size_t numero = 0; numero < sections.size(); ++numero) {
      std::sort(vus[numero].begin(), vus[numero].end());
      std::uint64_t suite = 0;
      for (const auto& [debut, fin] : vus[numero]) {
        EXPECT_EQ(debut, suite) << cas.Nom << " " << numero;
        EXPECT_LT(debut, fin) << cas.Nom << " " << numero;
        suite = fin;
      }
      EXPECT_EQ(suite, sections[numero].size()) << cas.Nom << " " << numero;
    }
  }
}
