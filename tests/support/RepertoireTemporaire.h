#pragma once

#include "support/Portable.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// A directory of the test's own under the temporary directory, removed with its content, also
// when a test has taken away the permissions of the directory.
class RepertoireTemporaire {
public:
  RepertoireTemporaire() : FChemin(portable::CreeRepertoireTemporaire()) {}
  ~RepertoireTemporaire() {
    std::error_code ignore;
    std::filesystem::permissions(FChemin, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignore);
    std::filesystem::remove_all(FChemin, ignore);
  }
  RepertoireTemporaire(const RepertoireTemporaire&) = delete;
  RepertoireTemporaire& operator=(const RepertoireTemporaire&) = delete;

  const std::string& Chemin() const { return FChemin; }

  /// Writes the bytes as they stand into the named file of the directory (the name in UTF-8,
  /// as on the disk); without bytes, an empty file.
  void Ecrit(const std::string& nom, std::string_view octets = {}) const {
    std::ofstream(std::filesystem::u8path(FChemin + "/" + nom), std::ios::binary)
        .write(octets.data(), static_cast<std::streamsize>(octets.size()));
  }

private:
  std::string FChemin;
};
