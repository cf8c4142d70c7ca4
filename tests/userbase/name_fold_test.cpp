// The index cross-check's comparison of names: two names are one exactly when the
// searches' upper-casing makes them one, byte value by byte value, in each word of the
// name, in names of ASCII alone and with code page letters elsewhere.
#include "userbase/name_fold.h"

#include <gtest/gtest.h>

#include "platform/cp437_case.h"

namespace taltu {
namespace {

TEST(NameFolding, NamesAreOneExactlyWhenTheyAreOneRegardlessOfCase) {
  const NameFolding folding;
  // An ASCII name, and one with a code page letter in another word than the byte tried.
  const FixedText<25> bases[] = {MakeText<25>("john q. smith"), MakeText<25>("JOHN Q. SMITH   \x81")};
  for (const FixedText<25>& base : bases) {
    for (std::size_t at : {0u, 7u, 8u, 15u, 23u, 24u}) {
      for (int a = 0; a < 256; ++a) {
        FixedText<25> first = base;
        first[at] = static_cast<char>(a);
        for (int b = 0; b < 256; ++b) {
          FixedText<25> second = base;
          second[at] = static_cast<char>(b);
          const bool same = Cp437Upper(static_cast<char>(a)) == Cp437Upper(static_cast<char>(b));
          ASSERT_EQ(folding.Equal(first, second), same) << "bytes " << a << " and " << b << " at " << at;
        }
      }
    }
  }
  EXPECT_TRUE(folding.Equal(MakeText<25>("MARY ANN WILLIAMSON-SMYTH"), MakeText<25>("mary ann williamson-smyth")));
  EXPECT_FALSE(folding.Equal(MakeText<25>("MARY"), FixedText<25>{'M', 'A', 'R', 'Y'})) << "padding counts";
}

}  // namespace
}  // namespace taltu
