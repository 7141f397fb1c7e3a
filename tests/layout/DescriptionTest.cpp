#include "layout/Description.h"

#include <gtest/gtest.h>

namespace {

// A caption that the face draws wider than designed grows to the left: its right edge stays,
// never left of 0; a narrower one keeps its designed bounds.
TEST(Description, ElargieAGaucheGardeLeBordDroit) {
  struct Cas {
    int LargeurTexte;
    TBornes Attendu;
  };
  const TBornes concue = {23, 14, 61, 13};
  const Cas cas[] = {
      {40, {23, 14, 61, 13}}, {61, {23, 14, 61, 13}},  {62, {22, 14, 62, 13}},
      {84, {0, 14, 84, 13}},  {100, {0, 14, 100, 13}},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(ElargieAGauche(concue, c.LargeurTexte), c.Attendu) << c.LargeurTexte;
  }
}

} // namespace
