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

}  // namespace taltu
