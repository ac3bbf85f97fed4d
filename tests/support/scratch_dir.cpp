#include "support/scratch_dir.h"

#include "browser/browser.h"
#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_listing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

ScratchDir::ScratchDir() {
  char buffer[4096];
  if (!getcwd(buffer, sizeof buffer)) throw std::runtime_error("getcwd failed");
  previous = buffer;
  char pattern[] = "/tmp/etXXXXXX";  // an 8.3 name: its DOS path is its Linux path upper-cased
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  path = pattern;
  if (!enter_directory(path)) throw std::runtime_error("chdir failed");
}

ScratchDir::~ScratchDir() {
  if (!enter_directory(previous)) std::abort();
  std::error_code ignored;
  // Give back any permission a test took away, so the tree can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
  }
  chmod(path.c_str(), 0755);
  std::filesystem::remove_all(path, ignored);
}

// The DOS view keeps the listing of the directory it last entered; a test that
// moves by a plain chdir would have it answer for the directory it left (or for
// a removed one whose inode a new directory took). Changing to "." through the
// DOS view is what the program does to start a fresh listing.
bool enter_directory(const std::string& linux_path) {
  if (chdir(linux_path.c_str()) != 0) return false;
  // The DOS view starts here, as the program's does in its start directory;
  // where the directory has no DOS path, nothing is found.
  dos_remember_start_dir();
  return true;
}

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

Browser browser_here() {
  Browser b;
  b.currentDir = dos_get_current_dir().value_or("");
  return b;
}
