/*
 * Tests reading whole files and files in pieces, large memory blocks and the growing FileBuffer.
 * The fixture creates a temporary directory in SetUp and removes it in TearDown. It keeps one
 * FileBuffer across the reads of a test, so that reuse of its memory and its emptying on failure
 * can be checked. Ecrit stores bytes in binary mode under a UTF-8 name and returns the path.
 */
#include "platform/Files.h"

#include "platform/Ansi.h"
#include "platform/LargeMemory.h"
#include "platform/SystemError.h"
#include "support/Portable.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <new>
#include <string>

namespace {

using namespace platform;

class ReadWholeFileTest : public ::testing::Test {
protected:
  void SetUp() override { FRepertoire = portable::CreeRepertoireTemporaire(); }
  void TearDown() override { std::filesystem::remove_all(FRepertoire); }
  std::string Ecrit(const std::string& nom, const std::string& octets) {
    const std::string chemin = FRepertoire + "/" + nom;
    std::ofstream(std::filesystem::u8path(chemin), std::ios::binary) << octets;
    return chemin;
  }
  std::string FRepertoire;
  FileBuffer FTampon;
};

TEST_F(ReadWholeFileTest, LitTousLesOctetsEtReutiliseLeTampon) {
  using namespace std::string_literals;
  // CR LF, a NUL and a byte 0xFF come first (the s suffix keeps the NUL in the string), then 3 MiB
  // (3 << 20 = 3145728 bytes), then an empty file and a short one. The capacity reached by the
  // large file must stay for the two smaller ones.
  const std::string contenus[] = {"a\r\nb\0c\xFF"s, std::string(3 << 20, 'x'), ""s, "court"s};
  std::size_t capacite = 0;
  for (const auto& contenu : contenus) {
    ASSERT_EQ(ReadWholeFile(Ecrit("f.log", contenu), FTampon), kErrorSuccess);
    EXPECT_EQ(FTampon.view(), contenu);
    EXPECT_GE(FTampon.capacity(), capacite) << "the memory is kept for the next file";
    capacite = FTampon.capacity();
  }
}

// A path in the code page reaches the file through SystemPath; a system path is taken as it
// stands, and one that a NUL would cut short opens nothing.
TEST_F(ReadWholeFileTest, OuvreLeCheminQueLeSystemeNomme) {
  if (portable::kWindows) {
    GTEST_SKIP() << "the system names files in the ANSI code page: no other name to open by";
  }
  Ecrit("Alertes-été.log", "contenu");
  Ecrit("Alertes-\xE9t\xE9.log", "latin");
  // A file named like the path cut at its NUL: opening "Alertes" would read "autre". So
  // kErrorInvalidName with an empty buffer shows the 13-character path was refused as a whole.
  Ecrit("Alertes", "autre");
  ASSERT_EQ(ReadWholeFile(SystemPath(Ansi(FRepertoire + "/Alertes-été.log")), FTampon),
            kErrorSuccess);
  EXPECT_EQ(FTampon.view(), "contenu");
  ASSERT_EQ(ReadWholeFile(FRepertoire + "/Alertes-\xE9t\xE9.log", FTampon), kErrorSuccess);
  EXPECT_EQ(FTampon.view(), "latin");
  EXPECT_EQ(ReadWholeFile(FRepertoire + std::string("/Alertes\0.log", 13), FTampon),
            kErrorInvalidName);
  EXPECT_TRUE(FTampon.empty());
}

TEST_F(ReadWholeFileTest, EchecsAvecLeurCodeEtUnTamponVide) {
  Ecrit("plein.log", "des octets");
  const bool tube = portable::CreeTube(FRepertoire + "/tube");
  struct Cas {
    std::string chemin;
    std::int32_t code;
  };
  const Cas cas[] = {
      {FRepertoire + "/absent.log", kErrorFileNotFound},
      {FRepertoire, kErrorAccessDenied},
      {FRepertoire + "/tube", kErrorAccessDenied}, // must not wait for a writer
      {FRepertoire + "/plein.log/x", kErrorPathNotFound},
  };
  for (const auto& c : cas) {
    if (c.chemin.ends_with("/tube") && !tube) {
      continue; // no named pipe in this file system
    }
    // Each case starts from a filled buffer, so the empty buffer afterwards shows the failure
    // cleared it. LastError must match the returned code.
    ASSERT_EQ(ReadWholeFile(FRepertoire + "/plein.log", FTampon), kErrorSuccess);
    EXPECT_EQ(ReadWholeFile(c.chemin, FTampon), c.code) << c.chemin;
    EXPECT_EQ(LastError(), c.code);
    EXPECT_TRUE(FTampon.empty());
  }
}

// A reader that takes only whole lines is offered a line longer than a piece again with each
// piece read; the bytes offered in all must stay proportional to the file, not to its square.
TEST_F(ReadWholeFileTest, UneLigneSansFinNEstPasRelueAChaqueMorceau) {
  const std::string ligne = std::string(1 << 20, 'x') + "\n";
  const std::string chemin = Ecrit("long.log", "a\n" + ligne);
  FileState etat;
  std::string lignes;
  std::uint64_t offerts = 0;
  ASSERT_EQ(ReadFileInPieces(chemin, 0, 1024, FTampon, etat,
                             [&](std::string_view octets, bool) {
                               offerts += octets.size();
                               const std::size_t fin = octets.rfind('\n');
                               const std::size_t pris = fin == std::string_view::npos ? 0 : fin + 1;
                               lignes.append(octets.substr(0, pris));
                               return pris;
                             }),
            kErrorSuccess);
  EXPECT_EQ(lignes, "a\n" + ligne);
  // Size is the whole file: the 2 bytes of "a\n" plus the 1048577-byte line.
  EXPECT_EQ(etat.Size, ligne.size() + 2);
  // Re-offering the pending line in full with each added piece would reach many times the file
  // size; four times the file bounds the total.
  EXPECT_LT(offerts, 4 * (ligne.size() + 2));
}

TEST(LargeMemory, BlocsPleinsEtRendus) {
  for (const std::size_t taille :
       {std::size_t{1}, kLargeMemoryThreshold + 5, std::size_t{9} << 20}) {
    LargeMemory bloc = AllocateLarge(taille);
    ASSERT_NE(bloc.get(), nullptr);
    ASSERT_GE(bloc.get_deleter().Size, taille);
    std::fill(bloc.get(), bloc.get() + bloc.get_deleter().Size, 'a');
  }
  EXPECT_THROW(AllocateLarge(0), std::bad_alloc);
}

TEST(FileBuffer, GarderLesOctetsEnGrandissant) {
  FileBuffer tampon;
  tampon.resize(3);
  std::copy_n("abc", 3, tampon.data());
  // Growing keeps the bytes already held. release then gives the memory back, leaving no capacity
  // and no contents.
  tampon.resize(1 << 20);
  EXPECT_EQ(std::string_view(tampon.data(), 3), "abc");
  tampon.release();
  EXPECT_EQ(tampon.capacity(), 0u);
  EXPECT_TRUE(tampon.empty());
}

} // namespace
