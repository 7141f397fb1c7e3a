#include "platform/SystemError.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace platform;

TEST(SystemError, LeDernierCodeEstPropreAChaqueFil) {
  SetLastError(kErrorFileNotFound);
  std::int32_t autreFil = -1;
  std::thread([&] { autreFil = LastError(); }).join();
  EXPECT_EQ(autreFil, 0);
  EXPECT_EQ(LastError(), kErrorFileNotFound);
  SetLastError(0);
}

TEST(SystemMessage, TexteSansPointNiBlancsFinaux) {
  EXPECT_EQ(SystemMessage(123456), "");
  for (const std::int32_t code : {kErrorFileNotFound, kErrorNotConnected, kWsaNoData}) {
    const std::string texte = SystemMessage(code);
    ASSERT_FALSE(texte.empty()) << code;
    EXPECT_NE(texte.back(), '.');
    EXPECT_GT(static_cast<unsigned char>(texte.back()), 32);
    EXPECT_LE(texte.size(), 255u);
  }
}

} // namespace
