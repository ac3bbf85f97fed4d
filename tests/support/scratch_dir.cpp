/*
 * Test fixtures for file-system tests. ScratchDir makes a fresh directory under /tmp and enters it
 * on construction. On destruction it goes back to the earlier working directory, gives back
 * directory permissions and removes the tree. The free helpers build trees, read files and make
 * DOS views and browsers in whatever directory is current.
 */
#include "support/scratch_dir.h"

#include "browser/browser.h"
#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_listing.h"
#include "selection/list_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

ScratchDir::ScratchDir() {
  char buffer[4096];
  // The working directory is saved first so the destructor can return to it before the tree is
  // deleted.
  if (!getcwd(buffer, sizeof buffer)) throw std::runtime_error("getcwd failed");
  previous = buffer;
  char pattern[] = "/tmp/etXXXXXX";  // an 8.3 name: its DOS path is its Linux path upper-cased
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  path = pattern;
  if (!enter_directory(path)) throw std::runtime_error("chdir failed");
}

ScratchDir::~ScratchDir() {
  // A destructor must not throw, so failing to get back aborts rather than letting later tests run
  // in a removed directory.
  if (!enter_directory(previous)) std::abort();
  std::error_code ignored;
  // Give back any permission a test took away, so the tree can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Each directory is given back its permissions before increment descends into it, so one a
    // test made unreadable can still be walked. Symlinks are skipped because chmod follows them
    // and would change targets outside the tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
  }
  // The iterator never yields the root itself, so it is restored separately.
  chmod(path.c_str(), 0755);
  std::filesystem::remove_all(path, ignored);
}

bool enter_directory(const std::string& linux_path) { return chdir(linux_path.c_str()) == 0; }

DosView view_here() {
  DosView view;
  dos_view_open(view);
  return view;
}

// Missing parents are created too, and an existing directory is no error.
void make_dir(const std::string& path) { std::filesystem::create_directories(path); }

void make_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Browser browser_here(const DosView& view) {
  Browser b;
  // Where the view has no current DOS directory the browser starts with an empty one.
  b.currentDir = dos_get_current_dir(view).value_or("");
  return b;
}
