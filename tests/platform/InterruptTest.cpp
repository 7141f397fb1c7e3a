#include "platform/Interrupt.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

// Ctrl-C while the watch lives is noted and ends the wait at once; a wait without it runs out.
TEST(InterruptWatch, CtrlCEstNoteEtAbregeLAttente) {
  platform::InterruptWatch surveillance;
  EXPECT_FALSE(surveillance.Requested());
  EXPECT_FALSE(surveillance.Wait(1));
  ASSERT_EQ(std::raise(SIGINT), 0);
  EXPECT_TRUE(surveillance.Requested());
  EXPECT_TRUE(surveillance.Wait(60000));
}

// A new watch starts without the request of the one before.
TEST(InterruptWatch, UneNouvelleSurveillanceRepartDeZero) {
  {
    platform::InterruptWatch premiere;
    std::raise(SIGTERM);
    EXPECT_TRUE(premiere.Requested());
  }
  platform::InterruptWatch seconde;
  EXPECT_FALSE(seconde.Requested());
}

} // namespace
