#pragma once

#include <QDialog>

// The dialog in which the user names the alert server and sends it the invisible test alert.
class TFormTester : public QDialog {
  Q_OBJECT

public:
  explicit TFormTester(QWidget* parent = nullptr);
  ~TFormTester() override;
};
