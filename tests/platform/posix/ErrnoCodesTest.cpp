/*
 * Checks that ErrorFromErrno maps POSIX errno values, 0 included, onto the Windows-style error
 * codes, socket errors among them. It also checks that SystemMessage returns the French texts of
 * the program's own table, as converted by Ansi.
 */
#include "platform/posix/ErrnoCodes.h"

#include "platform/Ansi.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(SystemError, CodesWindowsDesErreursPosix) {
  const struct {
    int errnoValue;
    std::int32_t code;
  } cas[] = {
      {0, kErrorSuccess},
      {ENOENT, kErrorFileNotFound},
      {EACCES, kErrorAccessDenied},
      {ENOTDIR, kErrorPathNotFound},
      {ENOMEM, kErrorNotEnoughMemory},
      {ECONNREFUSED, kWsaEConnectionRefused},
      {ETIMEDOUT, kWsaETimedOut},
      {EDOM, kErrorInvalidParameter},
  };
  for (const auto& c : cas) {
    // The errno value is streamed on failure, so a mismatch names its case.
    EXPECT_EQ(ErrorFromErrno(c.errnoValue), c.code) << c.errnoValue;
  }
}

// The texts of our own table, which stand in for the system's.
TEST(SystemMessage, TextesFrancaisDeLaTable) {
  EXPECT_EQ(SystemMessage(kErrorFileNotFound), Ansi("Le fichier spécifié est introuvable"));
  EXPECT_EQ(SystemMessage(kErrorPathNotFound), Ansi("Le chemin d'accès spécifié est introuvable"));
  EXPECT_EQ(SystemMessage(kErrorAccessDenied), Ansi("Accès refusé"));
}

} // namespace
