// Letters of the PC's code page compared regardless of case: every search and the
// index cross-check upper-case both sides with this one mapping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace taltu {

// The byte's upper-case letter: a-z as A-Z, and each lower-case letter of code page 437
// whose upper-case letter is in the code page too (é as É, ü as Ü, ñ as Ñ, σ as Σ, ...).
// Every other byte, and letters such as á whose capital the code page lacks, unchanged.
char Cp437Upper(char c);

// The text with Cp437Upper applied to each byte.
std::string Cp437UpperText(std::string_view text);

// Whether field holds text, or begins with it, letters compared regardless of case.
bool ContainsIgnoringCase(std::string_view field, std::string_view text);
bool StartsWithIgnoringCase(std::string_view field, std::string_view text);
// Whether both are the same text, letters compared regardless of case.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// One text looked for in many fields, as ContainsIgnoringCase looks: upper-cased once,
// and each field passed over with the mapping at hand, for a scan of every user.
class CaseFoldedSearch {
 public:
  explicit CaseFoldedSearch(std::string_view text);
  bool In(std::string_view field) const;

 private:
  std::string folded_;
  const char* upper_;  // the 256 bytes of the mapping
  // The bytes that upper-case to the text's first letter, each repeated over a word,
  // when there are one or two of them (a letter and its small one): eight places of a
  // field told apart at once.
  bool twoOrFewer_ = false;
  std::uint64_t firstA_ = 0;
  std::uint64_t firstB_ = 0;
};

}  // namespace taltu
