#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// A directory of the test's own under the temporary directory, removed with its content.
class RepertoireTemporaire {
public:
  RepertoireTemporaire() {
    std::string modele = (std::filesystem::temp_directory_path() / "traces-XXXXXX").string();
    if (::mkdtemp(modele.data()) == nullptr) {
      std::abort();
    }
    FChemin = modele;
  }
  ~RepertoireTemporaire() {
    std::error_code ignore;
    std::filesystem::remove_all(FChemin, ignore);
  }
  RepertoireTemporaire(const RepertoireTemporaire&) = delete;
  RepertoireTemporaire& operator=(const RepertoireTemporaire&) = delete;

  const std::string& Chemin() const { return FChemin; }

  /// Writes the bytes as they stand into the named file of the directory.
  void Ecrit(const std::string& nom, std::string_view octets) const {
    std::ofstream(FChemin + "/" + nom, std::ios::binary)
        .write(octets.data(), static_cast<std::streamsize>(octets.size()));
  }

private:
  std::string FChemin;
};
