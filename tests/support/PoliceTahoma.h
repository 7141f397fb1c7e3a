#pragma once

#include <QFontDatabase>
#include <QString>

// Tahoma's metrics for the time of a test, from the face that Debian's fonts-wine package
// installs, so that a window is built at the sizes it was designed for. Loaded() is false when
// the package is missing.
class PoliceTahoma {
public:
  PoliceTahoma()
      : FId(QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"))) {
  }
  ~PoliceTahoma() {
    if (FId >= 0) {
      QFontDatabase::removeApplicationFont(FId);
    }
  }
  PoliceTahoma(const PoliceTahoma&) = delete;
  PoliceTahoma& operator=(const PoliceTahoma&) = delete;

  bool Loaded() const { return FId >= 0; }

private:
  int FId;
};
