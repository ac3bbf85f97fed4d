/*
 * Checks three pieces of process setup. The first is the test for a DOS executable by its first
 * bytes. The second is the DOSBox argument list that mounts a host path as C:, enters a DOS
 * directory and runs one program. The third is the search for a program along a colon-separated
 * list of directories. Each test only compares the result of one call against expected values, so
 * the tests share no state.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/process/dosbox_command.h"
#include "platform/process/program_search.h"
#include "support/scratch_dir.h"

namespace {

// Only the first two bytes count, and they must be exactly "MZ" or "ZM" in upper case: "M", "mz"
// and " MZ" are all rejected.
TEST(IsDosProgram, MzOrZmAtTheStartOnly) {
  const struct {
    std::string bytes;
    bool dos;
  } cases[] = {
      {"MZ\x90\x00", true}, {"ZM", true},   {"MZ", true},  {"mz", false}, {"zm", false},
      {"M", false},         {"", false},    {"#!", false}, {"\x7f" "ELF", false},
      {" MZ", false},       {"ZZ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_dos_program(c.bytes), c.dos) << '"' << c.bytes << '"';
}

// Every accepted case yields this list, which differs only in the CD command and the program. In
// order it mounts the path as C:, switches to C:, runs the CD command, runs CONFIG -securemode,
// runs the program, then exits.
std::vector<std::string> expected_arguments(const std::string& cd, const std::string& run) {
  return {"dosbox", "-noautoexec", "-c", "MOUNT C /proc/self/fd/5", "-c", "C:", "-c", cd,
          "-c", "Z:\\CONFIG -securemode", "-c", run, "-c", "EXIT"};
}

TEST(DosboxArguments, MountRootEnterTheDirectoryRunAndExit) {
  const struct {
    const char* dir;
    const char* cd;
  } cases[] = {
      {"C:\\", "CD \\"},
      {"C:\\GAMES\\VORBY", "CD \\GAMES\\VORBY"},
      {"C:\\HOME\\ANN\\VORBYD~1", "CD \\HOME\\ANN\\VORBYD~1"},  // a name DOSBox gave
      {"C:\\IT'S$(X)\\A.B", "CD \\IT'S$(X)\\A.B"},  // taken literally by DOSBox's shell
      {"C:\\50%\\%PATH%", "CD \\50%%\\%%PATH%%"},   // "%" would start a batch variable
  };
  // The CD command is the directory without its "C:" and with each "%" doubled. For example,
  // "C:\50%\%PATH%" gives "CD \50%%\%%PATH%%".
  for (const auto& c : cases) {
    EXPECT_EQ(dosbox_arguments("/proc/self/fd/5", c.dir, "VORBY.EXE"), expected_arguments(c.cd, "VORBY.EXE")) << c.dir;
  }
}

TEST(DosboxArguments, RefusesWhatDosboxCouldNotReachAsWritten) {
  const struct {
    const char* dir;
    const char* program;
  } cases[] = {
      {"C:\\GAMES\\MY GAMES", "VORBY.EXE"},   // DOSBox splits at the space
      {"C:\\A;B", "VORBY.EXE"},               // and at ";", "," and "="
      {"C:\\A,B", "VORBY.EXE"},
      {"C:\\A=B", "VORBY.EXE"},
      {"C:\\A\"B", "VORBY.EXE"},              // quotes, redirections, pipes
      {"C:\\A<B", "VORBY.EXE"},
      {"C:\\A>B", "VORBY.EXE"},
      {"C:\\A|B", "VORBY.EXE"},
      {"C:\\A\rB", "VORBY.EXE"},
      {"C:\\LONGDIRNAME", "VORBY.EXE"},        // not a path as DOS makes it: DOS would cut the name
      {"C:\\TMP.ABCDEF", "VORBY.EXE"},
      {"C:\\.LOCAL", "VORBY.EXE"},
      {"C:\\CAF\xc9", "VORBY.EXE"},
      {"C:\\A\\\\B", "VORBY.EXE"},            // an empty component
      {"C:\\A\\", "VORBY.EXE"},
      {"D:\\GAMES", "VORBY.EXE"},             // only drive C: is mounted
      {"C:GAMES", "VORBY.EXE"},
      {"", "VORBY.EXE"},
      {"C:\\GAMES", "VORBY EXE"},
      {"C:\\GAMES", ""},
  };
  // Any of these refusals gives nullopt rather than a partial list.
  for (const auto& c : cases) EXPECT_EQ(dosbox_arguments("/proc/self/fd/5", c.dir, c.program), std::nullopt) << c.dir << " " << c.program;
  // The mount path must be absolute and free of spaces, quotes and ">".
  for (const char* mount : {"", "relative", "/a b", "/a\"b", "/a>b"})
    EXPECT_EQ(dosbox_arguments(mount, "C:\\GAMES", "VORBY.EXE"), std::nullopt) << mount;
}

TEST(FindProgramIn, FirstExecutableFileInAnAbsoluteDirectory) {
  ScratchDir scratch;
  make_dir("a");
  make_dir("b");
  make_dir("c/tool");  // a directory of that name is no program
  make_file("a/tool", "not executable");
  make_file("b/tool", "#!/bin/sh\n");
  chmod("b/tool", 0755);
  make_file("tool", "#!/bin/sh\n");
  chmod("tool", 0755);
  const std::string a = scratch.path + "/a", b = scratch.path + "/b", c = scratch.path + "/c";

  // The tool in a is not executable and the one in c is a directory, so the tool in b wins even
  // though b comes last.
  EXPECT_EQ(find_program_in("tool", a + ":" + c + ":" + b), b + "/tool");
  // A trailing slash is tolerated and is not doubled in the result.
  EXPECT_EQ(find_program_in("tool", b + "/"), b + "/tool");
  EXPECT_EQ(find_program_in("tool", a + ":" + c), std::nullopt);
  // The current directory, named any way, is never searched.
  EXPECT_EQ(find_program_in("tool", ""), std::nullopt);
  // "." and empty entries name the current directory, which holds an executable "tool" that must
  // not be found.
  EXPECT_EQ(find_program_in("tool", ".:" + a), std::nullopt);
  EXPECT_EQ(find_program_in("tool", a + "::"), std::nullopt);
  // A name containing a slash is not searched for at all.
  EXPECT_EQ(find_program_in("b/tool", scratch.path), std::nullopt);
  EXPECT_EQ(find_program_in("", b), std::nullopt);
}

}  // namespace
