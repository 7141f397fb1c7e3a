/*
 * Constructs and destroys the test dialog as a plain QDialog under its parent.
 */
#include "messaging/FTester.h"

TFormTester::TFormTester(QWidget* parent) : QDialog(parent) {}

TFormTester::~TFormTester() = default;
