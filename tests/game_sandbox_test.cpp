// The sandbox's command line: what the game's DOSBox may reach, and nothing more.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/process/game_sandbox.h"

namespace {

using Arguments = std::vector<std::string>;

// The index of the option `option` followed by `values`, or -1.
long find_option(const Arguments& arguments, const Arguments& option) {
  const auto at = std::search(arguments.begin(), arguments.end(), option.begin(), option.end());
  return at == arguments.end() ? -1 : at - arguments.begin();
}

// A host whose display the game is given: ":0", its socket, its key open as handle 4.
SandboxHost host_with_display() {
  SandboxHost host;
  host.home = "/home/ann";
  host.display = ":0";
  host.x_socket = "/tmp/.X11-unix/X0";
  host.xauthority_fd = 4;
  host.runtime_dir = "/run/user/1001";
  host.root_links = {"lib=usr/lib", "bin=usr/bin"};
  host.root_dirs = {"lib32"};
  return host;
}

TEST(SandboxArguments, TheGameDriveTheSystemAndTheSessionOnly) {
  // Filled member by member: the whole of it in one brace list makes GCC 12 at
  // -O3 warn that a path may be used uninitialised, which it cannot.
  GameDrive drive;
  drive.start = {"C:\\GAMES\\VORBY", 5};
  drive.files = {{"C:\\HOME\\ANN\\EGGS\\CAVE.EGG", 6}, {"C:\\GAMES\\VORBY\\EGGS\\IN.EGG", 7}};
  const Arguments command{"/opt/dosbox/dosbox", "-c", "RUN"};
  const std::vector<SandboxFile> placed{{10, "/eggsel/c/GAMES/VORBY/vorby.exe"}, {7, "/srv/eggs/IN.EGG"}};
  const Arguments arguments = sandbox_arguments("/usr/bin/bwrap", drive, placed, host_with_display(), 9, 8, 11, command);

  ASSERT_FALSE(arguments.empty());
  EXPECT_EQ(arguments.front(), "/usr/bin/bwrap");
  // No network, no other process, no namespaces of its own, no terminal to steer, no life after us.
  for (const char* option : {"--unshare-all", "--unshare-user", "--disable-userns", "--new-session", "--die-with-parent"})
    EXPECT_GE(find_option(arguments, {option}), 0) << option;
  EXPECT_GE(find_option(arguments, {"--cap-drop", "ALL"}), 0);
  EXPECT_GE(find_option(arguments, {"--seccomp", "11"}), 0);
  EXPECT_GE(find_option(arguments, {"--info-fd", "9"}), 0);
  EXPECT_LT(find_option(arguments, {"--share-net"}), 0);

  // The drive: the start directory writable, the file outside it read-only at
  // its DOS path, the game and the file reached through the start directory
  // read-only where they were placed, after the start directory.
  const long start = find_option(arguments, {"--bind-fd", "5", "/eggsel/c/GAMES/VORBY"});
  EXPECT_GE(start, 0);
  EXPECT_GE(find_option(arguments, {"--ro-bind-fd", "6", "/eggsel/c/HOME/ANN/EGGS/CAVE.EGG"}), 0);
  EXPECT_GT(find_option(arguments, {"--ro-bind-fd", "10", "/eggsel/c/GAMES/VORBY/vorby.exe"}), start);
  EXPECT_GT(find_option(arguments, {"--ro-bind-fd", "7", "/srv/eggs/IN.EGG"}), start);
  EXPECT_LT(find_option(arguments, {"--ro-bind-fd", "7", "/eggsel/c/GAMES/VORBY/EGGS/IN.EGG"}), 0);
  // Frozen once made, entered, and the command after "--" as given.
  const long frozen = find_option(arguments, {"--remount-ro", "/"});
  EXPECT_GT(frozen, start);
  EXPECT_GE(find_option(arguments, {"--chdir", "/eggsel/c/GAMES/VORBY", "--", "/opt/dosbox/dosbox", "-c", "RUN"}), 0);
  EXPECT_TRUE(std::equal(command.rbegin(), command.rend(), arguments.rbegin()));
  // The program outside /usr: the very file found.
  EXPECT_GE(find_option(arguments, {"--ro-bind-fd", "8", "/opt/dosbox/dosbox"}), 0);

  // The system read-only, laid out as the host has it; the session's sockets; a home of its own.
  EXPECT_GE(find_option(arguments, {"--ro-bind", "/usr", "/usr"}), 0);
  EXPECT_GE(find_option(arguments, {"--symlink", "usr/lib", "/lib"}), 0);
  EXPECT_GE(find_option(arguments, {"--ro-bind", "/lib32", "/lib32"}), 0);
  EXPECT_GE(find_option(arguments, {"--ro-bind-try", "/tmp/.X11-unix/X0", "/tmp/.X11-unix/X0"}), 0);
  // The display through the game's own key, never the player's.
  EXPECT_GE(find_option(arguments, {"--ro-bind-fd", "4", "/eggsel/xauthority"}), 0);
  EXPECT_GE(find_option(arguments, {"--setenv", "XAUTHORITY", "/eggsel/xauthority"}), 0);
  EXPECT_GE(find_option(arguments, {"--setenv", "DISPLAY", ":0"}), 0);
  // The sound server and devices only when the player asks for them.
  EXPECT_LT(find_option(arguments, {"--ro-bind-try", "/run/user/1001/pulse/native", "/run/user/1001/pulse/native"}), 0);
  EXPECT_LT(find_option(arguments, {"--dev-bind-try", "/dev/snd", "/dev/snd"}), 0);
  SandboxHost sound = host_with_display();
  sound.sound = true;
  const Arguments with_sound = sandbox_arguments("/usr/bin/bwrap", drive, placed, sound, 9, 8, 11, command);
  EXPECT_GE(find_option(with_sound, {"--ro-bind-try", "/run/user/1001/pulse/native", "/run/user/1001/pulse/native"}), 0);
  EXPECT_GE(find_option(with_sound, {"--dev-bind-try", "/dev/snd", "/dev/snd"}), 0);
  EXPECT_GE(find_option(arguments, {"--tmpfs", "/home/ann"}), 0);
  EXPECT_GE(find_option(arguments, {"--ro-bind-try", "/home/ann/.dosbox", "/home/ann/.dosbox"}), 0);
  // Nothing else of the disk: no source but these is bound.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (option != "--bind" && option != "--ro-bind" && option != "--dev-bind" && option != "--bind-try") continue;
    const std::string& source = arguments[i + 1];
    EXPECT_TRUE(source == "/usr" || source == "/lib32") << option << " " << source;
  }
}

TEST(SandboxArguments, NoDisplayGivenAndAProgramInUsrNeedNothing) {
  const GameDrive drive{{"C:\\", 5}, {}};  // the game's directory is C:\ itself
  SandboxHost host = host_with_display();
  host.display.clear();
  host.x_socket.clear();
  host.xauthority_fd = -1;
  const Arguments arguments = sandbox_arguments("bwrap", drive, {}, host, 9, 8, -1, {"/usr/bin/dosbox"});
  // Neither the socket nor a key, and the environment's display variables dropped.
  for (const std::string& argument : arguments) {
    EXPECT_EQ(argument.find("X11-unix"), std::string::npos) << argument;
    EXPECT_EQ(argument.find("xauthority"), std::string::npos) << argument;
  }
  EXPECT_GE(find_option(arguments, {"--unsetenv", "DISPLAY", "--unsetenv", "XAUTHORITY"}), 0);
  EXPECT_LT(find_option(arguments, {"--ro-bind-fd", "8"}), 0);
  EXPECT_GE(find_option(arguments, {"--bind-fd", "5", "/eggsel/c"}), 0);
}

}  // namespace
