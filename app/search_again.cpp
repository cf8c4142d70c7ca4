#include "app/search_again.h"

#include <string>

#include "app/dialogs.h"
#include "app/startup.h"
#include "app/usage.h"
#include "userbase/inf_file.h"

namespace taltu {
namespace {

enum class SearchKind { None, Find, Locate };

struct LastSearch {
  SearchKind kind = SearchKind::None;
  std::string text;
  std::size_t indexEntry = 0;  // of the last Find match
};

LastSearch g_last;

}  // namespace

void RememberFind(std::string_view text, std::size_t indexEntry) {
  g_last = {SearchKind::Find, std::string(text), indexEntry};
}

void RememberLocate(std::string_view text) { g_last = {SearchKind::Locate, std::string(text), 0}; }

void ForgetSearches() { g_last = {}; }

void SearchAgain() {
  // The dialogs may remember a new search: work on a copy.
  const LastSearch last = g_last;
  switch (last.kind) {
    case SearchKind::None:
      ErrorTone();
      return;
    case SearchKind::Find:
      if (FindUserAgain(last.text, last.indexEntry)) LoadUser(CurrentUser);
      return;
    case SearchKind::Locate:
      // The search loads other users into the buffers: read the current one again.
      LocateTextAgain(last.text);
      LoadUser(CurrentUser);
      return;
  }
}

}  // namespace taltu
