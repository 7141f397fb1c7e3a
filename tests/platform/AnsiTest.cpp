#include "platform/Ansi.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace platform;

TEST(Ansi, ChaqueOctetSurvitAuPassageParUtf8) {
  std::string tous;
  for (int octet = 0; octet < 256; ++octet) {
    tous += static_cast<char>(octet);
  }
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(tous)), tous);
}

struct CasConversion {
  const char* utf8;
  const char* ansi;
};

TEST(Ansi, ConvertitLesTextesDuProgrammeEtRemplaceCeQueLaPageNAPas) {
  const CasConversion cas[] = {
      {"répertoire", "r\xE9pertoire"},
      {"Hélène à l'été", "H\xE9l\xE8ne \xE0 l'\xE9t\xE9"},
      {"€ œ Ÿ ‘’ …", "\x80 \x9C \x9F \x91\x92 \x85"},
      {"ÿ", "\xFF"},
      {"日本", "??"},     // not in the code page
      {"😀", "?"},         // four-byte sequence
      {"a\xE9z", "a?z"},  // lone lead byte
      {"\xC3", "?"},      // sequence cut at the end
      {"\x80\x80", "??"}, // continuation bytes alone
      {"", ""},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
    EXPECT_EQ(Ansi(c.utf8), c.ansi) << c.utf8;
  }
  EXPECT_EQ(AnsiToUtf8("r\xE9pertoire \x80"), "répertoire €");
  EXPECT_EQ(AnsiCodePoint(0x80), U'€');
  EXPECT_EQ(AnsiCodePoint(0x81), U'\x81');
  EXPECT_EQ(AnsiCodePoint(0xE9), U'é');
}

} // namespace
