#include "platform/SystemError.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace platform;

TEST(SystemError, LeDernierCodeEstPropreAChaqueFil) {
  // The two threads meet by spinning, so that no call of the system touches the codes between
  // the steps (starting and joining a thread may change them on Windows).
  std::atomic<int> etape{0};
  std::int32_t autreFil = -1;
  std::thread fil([&] {
    autreFil = LastError();
    SetLastError(kErrorAccessDenied);
    etape = 1;
    while (etape != 2) {
    }
  });
  SetLastError(kErrorFileNotFound);
  while (etape != 1) {
  }
  const std::int32_t ici = LastError();
  etape = 2;
  fil.join();
  EXPECT_EQ(autreFil, 0);
  EXPECT_EQ(ici, kErrorFileNotFound);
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
