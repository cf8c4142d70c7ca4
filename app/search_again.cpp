#include "app/search_again.h"

#include <string>

#include "app/dialogs.h"
#include "app/usage.h"
#include "userbase/user_loading.h"

namespace taltu {

void RememberFind(Session& session, std::string_view text, std::size_t indexEntry) {
  session.lastSearch = {LastSearch::Kind::Find, std::string(text), indexEntry};
}

void RememberLocate(Session& session, std::string_view text) {
  session.lastSearch = {LastSearch::Kind::Locate, std::string(text), 0};
}

void SearchAgain(Session& session) {
  // The dialogs may remember a new search: work on a copy.
  const LastSearch last = session.lastSearch;
  switch (last.kind) {
    case LastSearch::Kind::None:
      ErrorTone();
      return;
    case LastSearch::Kind::Find:
      if (FindUserAgain(session, last.text, last.indexEntry)) {
        session.user = LoadUser(session.board, session.currentUser);
      }
      return;
    case LastSearch::Kind::Locate:
      // The search loads other users into the session: read the current one again.
      LocateTextAgain(session, last.text);
      session.user = LoadUser(session.board, session.currentUser);
      return;
  }
}

}  // namespace taltu
