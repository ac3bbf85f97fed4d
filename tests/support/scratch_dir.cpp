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
  char pattern[] = "/tmp/eggsel-test-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  path = pattern;
  if (chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed");
  // Moved without the DOS layer: its listing of the last directory is no longer
  // the current one's, even where a removed scratch directory's inode is reused.
  dos_listing_changed_dir();
}

ScratchDir::~ScratchDir() {
  if (chdir(previous.c_str()) != 0) std::abort();
  dos_listing_changed_dir();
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
