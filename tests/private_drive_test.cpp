// The private drive C: a DOS game gets: the start directory and the listed
// data files outside it, through handles, and nothing else.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_pin.h"
#include "platform/dosfs/dos_private_drive.h"
#include "support/scratch_dir.h"

namespace {

std::string dos_form(const std::string& linux_path) {
  std::string result = "C:";
  for (char c : linux_path) result += c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return result;
}

// What the drive holds at a path below it, read through its links as DOSBox reads them.
std::optional<std::string> content_at(const DosPrivateDrive& drive, const std::string& below) {
  const std::string path = drive.mount + "/" + below;
  if (access(path.c_str(), F_OK) != 0) return std::nullopt;
  return read_file_bytes(path);
}

TEST(PrivateDrive, HoldsTheStartDirectoryAndTheListedFilesAsTheyWereShown) {
  ScratchDir scratch;
  make_dir("game/EGGS");
  make_file("game/EGGS/CAVE.EGG", "inside");
  make_dir("other");
  make_file("other/OUT.EGG", "chosen");
  make_file("other/SECRET.EGG", "not listed");
  ASSERT_TRUE(enter_directory("game"));
  const std::string other = dos_form(scratch.path) + "\\OTHER";
  const std::string below_scratch = dos_form(scratch.path).substr(3);

  // Held when it was admitted: the drive leads to this very file.
  DosPin held = dos_pin_file(other + "\\OUT.EGG");
  ASSERT_EQ(held.status, PinStatus::HELD);
  DosPin inside = dos_pin_file("EGGS\\CAVE.EGG");
  ASSERT_EQ(inside.status, PinStatus::HELD);
  // Then someone else puts another file in its place and a sibling DOS would take first.
  ASSERT_EQ(rename((scratch.path + "/other/OUT.EGG").c_str(), (scratch.path + "/other/moved").c_str()), 0);
  make_file(scratch.path + "/other/OUT.EGG", "replaced");
  make_file(scratch.path + "/other/out.egg", "sibling");

  std::optional<DosPrivateDrive> drive =
      dos_make_private_drive({{held.full_path, held.fd.fd}, {inside.full_path, inside.fd.fd}});
  ASSERT_TRUE(drive.has_value());
  std::string below_start;
  for (char c : below_scratch + "\\GAME") below_start += c == '\\' ? '/' : c;
  std::string below_other;
  for (char c : below_scratch + "\\OTHER") below_other += c == '\\' ? '/' : c;
  EXPECT_EQ(content_at(*drive, below_start + "/EGGS/CAVE.EGG"), "inside");
  EXPECT_EQ(content_at(*drive, below_other + "/OUT.EGG"), "chosen");
  EXPECT_EQ(content_at(*drive, below_other + "/SECRET.EGG"), std::nullopt);
  EXPECT_EQ(content_at(*drive, below_other + "/MISSING.EGG"), std::nullopt);
  EXPECT_EQ(content_at(*drive, "ETC/PASSWD"), std::nullopt);

  // Its directories may be looked at, not written to.
  struct stat status{};
  ASSERT_EQ(stat((drive->mount + "/" + below_other).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0500u);
  ASSERT_EQ(stat(drive->mount.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0500u);

  const std::string made = drive->made;
  ASSERT_FALSE(made.empty());
  dos_remove_private_drive(*drive);
  EXPECT_FALSE(std::filesystem::exists(made));
  EXPECT_EQ(read_file_bytes(scratch.path + "/other/moved"), "chosen") << "removing the drive removes no file";
}

}  // namespace
