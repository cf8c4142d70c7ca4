// The index cross-check's name key: two names get one key exactly when the searches'
// upper-casing makes them one, byte value by byte value, in each word of the name and
// in names of ASCII alone or with code page letters elsewhere.
#include "userbase/name_key.h"

#include <gtest/gtest.h>

#include "platform/cp437_case.h"

namespace taltu {
namespace {

TEST(NameKey, NamesGetOneKeyExactlyWhenTheyAreOneRegardlessOfCase) {
  const NameKeys keys;
  // An ASCII name, and one with a code page letter in another word than the byte tried.
  const FixedText<25> bases[] = {MakeText<25>("john q. smith"), MakeText<25>("JOHN Q. SMITH   \x81")};
  for (const FixedText<25>& base : bases) {
    for (std::size_t at : {0u, 7u, 8u, 15u, 23u, 24u}) {
      // Byte a's key against byte b's, for every pair of byte values at this place.
      std::array<std::uint64_t, 256> key;
      for (int b = 0; b < 256; ++b) {
        FixedText<25> name = base;
        name[at] = static_cast<char>(b);
        key[b] = keys.Of(name);
      }
      for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
          const bool same = Cp437Upper(static_cast<char>(a)) == Cp437Upper(static_cast<char>(b));
          ASSERT_EQ(key[a] == key[b], same) << "bytes " << a << " and " << b << " at " << at;
        }
      }
    }
  }
}

TEST(NameKey, EveryPlaceOfTheNameCounts) {
  const NameKeys keys;
  const FixedText<25> name = MakeText<25>("MARY ANN WILLIAMSON-SMYTH");
  EXPECT_EQ(keys.Of(name), keys.Of(MakeText<25>("mary ann williamson-smyth")));
  for (std::size_t at = 0; at < name.size(); ++at) {
    FixedText<25> other = name;
    other[at] = '\0';
    EXPECT_NE(keys.Of(other), keys.Of(name)) << at;
  }
}

}  // namespace
}  // namespace taltu
