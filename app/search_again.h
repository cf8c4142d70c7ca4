// F3 on the record screen: the last search that found something, once more, from after
// what it found.
#pragma once

#include <cstddef>
#include <string_view>

#include "app/session.h"

namespace taltu {

// Called by the searches when they find something.
void RememberFind(Session& session, std::string_view text, std::size_t indexEntry);
void RememberLocate(Session& session, std::string_view text);

// Repeats the last search and loads the user it finds (the current user stays
// otherwise); with none yet, the refusal tone.
void SearchAgain(Session& session);

}  // namespace taltu
