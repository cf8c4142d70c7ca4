// F3 on the record screen: the last search that found something, once more, from after
// what it found.
#pragma once

#include <cstddef>
#include <string_view>

namespace taltu {

// Called by the searches when they find something.
void RememberFind(std::string_view text, std::size_t indexEntry);
void RememberLocate(std::string_view text);
// No search yet (a new run).
void ForgetSearches();

// Repeats the last search and loads the user it finds (CurrentUser stays otherwise);
// with none yet, the refusal tone.
void SearchAgain();

}  // namespace taltu
