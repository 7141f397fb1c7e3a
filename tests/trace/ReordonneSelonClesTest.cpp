#include "trace/ReordonneSelonCles.h"

#include "trace/TUneAlerte.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace {

// The values are put back in key order whatever their width: four-byte words stand for the
// pointers of a 32-bit target, eight-byte ones for a 64-bit target, then the pointers of this one.
template <typename Valeur> class ReordonneSelonClesTest : public testing::Test {};
using Largeurs = testing::Types<std::uint32_t, std::uint64_t, const TUneAlerte*>;
TYPED_TEST_SUITE(ReordonneSelonClesTest, Largeurs);

TYPED_TEST(ReordonneSelonClesTest, SuitLesPositionsDesCles) {
  constexpr std::size_t n = 37;
  std::vector<TUneAlerte> alertes(n);
  std::vector<TypeParam> valeurs(n);
  for (std::size_t i = 0; i < n; ++i) {
    if constexpr (std::is_pointer_v<TypeParam>) {
      valeurs[i] = &alertes[i];
    } else {
      valeurs[i] = static_cast<TypeParam>(0xA5000000u + i);
    }
  }
  const std::vector<TypeParam> avant = valeurs;
  // Keys as a sort leaves them: high bits in order, the old position in the low six bits.
  std::vector<std::uint64_t> cles(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t position = (i * 11 + 5) % n;
    cles[i] = std::uint64_t{i} << 20 | position;
  }
  std::vector<std::uint64_t> brouillon(n);
  ReordonneSelonCles(valeurs.data(), n, cles.data(), 0x3F, brouillon.data());
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(valeurs[i], avant[(i * 11 + 5) % n]) << i;
  }
}

} // namespace
