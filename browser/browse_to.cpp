#include <optional>
#include <vector>

#include "browser/browser.h"
#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_search.h"
#include "screen/screen.h"

namespace {
constexpr std::size_t DRIVE_ROOT_LENGTH = 3;  // "C:\"

void add_search_results(Browser& browser, const char* pattern, int attributes, int isDirectory) {
  DosSearch search;
  std::optional<std::string> name = dos_find_first(search, pattern, attributes);
  // No name comes from both passes ("*" takes names without an extension, "*.EGG"
  // only names with one), so the first search's limit holds the whole listing:
  // one allocation, even for a million names.
  if (browser.pending.empty()) browser.pending.reserve(dos_search_limit(search));
  for (; name; name = dos_find_next(search)) {
    // A drive root has no "." and no "..", though DOSBox lists both there too.
    if (isDirectory && (*name == "." || (*name == ".." && browser.currentDir.size() == DRIVE_ROOT_LENGTH))) continue;
    add_dir_entry(browser, *name, isDirectory);
  }
}
}  // namespace

// `path` may be the name of an entry of the listing being replaced, so it is
// used only before the old listing goes.
void browse_to(Browser& browser, const std::string& path) {
  if (!dos_change_dir(path)) {
    show_error("Can't change to that directory", browser);
    return;
  }
  browser.entries = std::vector<DirEntry>();
  std::optional<std::string> dir = dos_get_current_dir();
  if (!dir) fatal_error("Can't get current directory");
  browser.currentDir = *dir;

  // Everything the directory pass yields counts as a directory, a plain file
  // without an extension included: entering it fails with a message.
  add_search_results(browser, "*", DOS_ATTR_DIRECTORY, 1);
  add_search_results(browser, "*.EGG", 0, 0);
  finish_listing(browser);

  browser.cursor = 0;
  browser.top = 0;
  show_status(browser.currentDir, 0);
}

void add_dir_entry(Browser& browser, const std::string& name, int isDirectory) {
  DirEntry entry;
  name.copy(entry.name, sizeof entry.name - 1);  // names are at most 12 characters
  entry.isDirectory = static_cast<std::int16_t>(isDirectory);
  browser.pending.push_back(entry);
}

void finish_listing(Browser& browser) {
  browser.entries = std::move(browser.pending);
  browser.pending.clear();
  browser.count = static_cast<int>(browser.entries.size());
}
