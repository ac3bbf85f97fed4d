// Entering a directory and listing it, as the browser shows it.
#include <optional>
#include <vector>

#include "browser/browser.h"
#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/dos_search.h"
#include "screen/screen.h"

namespace {
void add_entry(std::vector<DirEntry>& entries, const std::string& name, bool directory) {
  DirEntry entry;
  name.copy(entry.name, sizeof entry.name - 1);  // a search gives no longer name
  entry.isDirectory = directory ? 1 : 0;
  entries.push_back(entry);
}

void add_search_results(DosView& view, const std::string& dir, std::vector<DirEntry>& found, const char* pattern,
                        int attributes, bool directories) {
  DosSearch search;
  std::optional<std::string> name = dos_find_first(view, search, pattern, attributes);
  // No name comes from both passes ("*" takes names without an extension, "*.EGG"
  // only names with one), so the first search's limit holds the whole listing:
  // one allocation, even for a million names.
  if (found.empty()) found.reserve(dos_search_limit(view, search));
  for (; name; name = dos_find_next(view, search)) {
    // A drive root has no "." and no "..", though DOSBox lists both there too.
    if (directories && (*name == "." || (*name == ".." && dir == DOS_DRIVE_ROOT))) continue;
    add_entry(found, *name, directories);
  }
}
}  // namespace

// `path` may be the name of an entry of the listing being replaced, so it is
// used only before the old listing goes.
void browse_to(DosView& view, Browser& browser, const std::string& path) {
  if (!dos_change_dir(view, path)) {
    show_error("Can't change to that directory");
    return;
  }
  browser.entries = std::vector<DirEntry>();
  std::optional<std::string> dir = dos_get_current_dir(view);
  if (!dir) fatal_error("Can't get current directory");
  browser.currentDir = *dir;

  // Everything the directory pass yields counts as a directory, a plain file
  // without an extension included: entering it fails with a message.
  std::vector<DirEntry> found;
  add_search_results(view, browser.currentDir, found, "*", DOS_ATTR_DIRECTORY, true);
  add_search_results(view, browser.currentDir, found, "*.EGG", 0, false);
  browser.entries = std::move(found);

  browser.cursor = 0;
  browser.top = 0;
  set_status_rest(browser.currentDir);
}
