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
  EXPECT_EQ(AnsiFromUtf16(Utf16FromAnsi(tous)), tous);
}

TEST(Ansi, VersUtf16EtRetour) {
  EXPECT_EQ(Utf16FromAnsi("c\x9Cur \x80 \xE9"), u"cœur € é");
  EXPECT_EQ(AnsiFromUtf16(u"cœur € é"), "c\x9Cur \x80 \xE9");
  EXPECT_EQ(AnsiFromUtf16(u"Łódź 日本"), "?\xF3" "d? ??");
  // A surrogate pair is one character; a lone surrogate is one too.
  EXPECT_EQ(AnsiFromUtf16(u"a😀b"), "a?b");
  EXPECT_EQ(AnsiFromUtf16(std::u16string{u'a', char16_t{0xD800}, u'b'}), "a?b");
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

// Only well-formed UTF-8 decodes: the forms that other decoders let through as "/", NUL or a
// code point beyond Unicode are invalid bytes, each one a "?".
TEST(Ansi, SeulLUtf8BienFormeSeDecode) {
  struct Cas {
    const char* utf8;
    const char* ansi;
    bool bienForme;
  };
  const Cas cas[] = {
      {"\xC0\xAF", "??", false},           // overlong "/"
      {"\xC0\x80", "??", false},           // overlong NUL
      {"\xC1\xBF", "??", false},           // overlong DEL
      {"\xE0\x80\xAF", "???", false},      // overlong "/" in three bytes
      {"\xE0\x9F\xBF", "???", false},      // overlong U+07FF
      {"\xF0\x80\x80\xAF", "????", false}, // overlong "/" in four bytes
      {"\xF0\x8F\xBF\xBF", "????", false}, // overlong U+FFFF
      {"\xED\xA0\x80", "???", false},      // high surrogate
      {"\xED\xBF\xBF", "???", false},      // low surrogate
      {"\xF4\x90\x80\x80", "????", false}, // U+110000
      {"\xF5\x80\x80\x80", "????", false}, // lead byte beyond Unicode
      {"\xFF", "?", false},
      {"\xE9t\xE9", "?t?", false},                  // Latin-1
      {"\xE2\x82", "??", false},                    // cut short
      {"\xDF\xBF", "?", true},                      // U+07FF
      {"\xE0\xA0\x80", "?", true},                  // U+0800
      {"\xED\x9F\xBF", "?", true},                  // U+D7FF
      {"\xEE\x80\x80", "?", true},                  // U+E000
      {"\xF0\x90\x80\x80", "?", true},              // U+10000
      {"\xF4\x8F\xBF\xBF", "?", true},              // U+10FFFF
      {"\xE2\x82\xAC\xC3\xA9/", "\x80\xE9/", true}, // "€é/"
      {"", "", true},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << testing::PrintToString(std::string(c.utf8));
    EXPECT_EQ(IsWellFormedUtf8(c.utf8), c.bienForme) << testing::PrintToString(std::string(c.utf8));
  }
  std::string encode;
  for (const char32_t point :
       {U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
    encode.clear();
    AppendUtf8(encode, point);
    char32_t decode = 0;
    EXPECT_EQ(DecodeUtf8(encode, 0, decode), encode.size());
    EXPECT_EQ(decode, point);
  }
}

} // namespace
