// The game's way to the display, without an X server: which displays it may
// be given, what a server that lets programs in without a key means, and how
// xauth is asked for the game's key (a stand-in xauth and a stand-in server
// answering the connection set-up). The real server's side is in
// e2e/display_e2e.sh.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/fd/unique_fd.h"
#include "platform/process/display_access.h"
#include "support/scratch_dir.h"

namespace {

TEST(LocalDisplayNumber, OnlyDisplaysOfThisMachine) {
  const struct {
    const char* display;
    std::optional<unsigned> number;
  } cases[] = {
      {":0", 0u},        {":0.0", 0u},          {":12.1", 12u},       {"unix:7", 7u},  {"unix:7.2", 7u},
      {"", std::nullopt}, {"otherhost:0", std::nullopt}, {"localhost:10.0", std::nullopt},
      {":", std::nullopt}, {":x", std::nullopt}, {"unix:", std::nullopt}, {":1x", std::nullopt},
      {"tcp/host:0", std::nullopt}, {":99999999999", std::nullopt}, {"0", std::nullopt},
  };
  for (const auto& one : cases) EXPECT_EQ(local_display_number(one.display), one.number) << one.display;
}

// A stand-in X server on the socket X5 of `dir`: it answers every connection
// set-up with `status` (1: let in, 0: refused) and records what it was sent.
struct FakeServer {
  UniqueFd listening;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::string received;

  FakeServer(const std::string& dir, unsigned char status) {
    listening = UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    struct sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dir + "/X5";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(bind(listening.fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listening.fd, 4), 0);
    thread = std::thread([this, status] {
      for (;;) {
        const UniqueFd client(accept(listening.fd, nullptr, nullptr));
        if (stop || client.fd < 0) return;
        char set_up[12];
        const ssize_t got = recv(client.fd, set_up, sizeof set_up, MSG_WAITALL);
        if (got > 0) received.assign(set_up, static_cast<std::size_t>(got));
        const unsigned char answer[8] = {status, 0, 11, 0, 0, 0, 0, 0};
        (void)!send(client.fd, answer, sizeof answer, MSG_NOSIGNAL);
      }
    });
  }
  ~FakeServer() {
    stop = true;
    shutdown(listening.fd, SHUT_RDWR);
    thread.join();
  }
};

// A host on display :5 of the scratch directory, with a runtime directory of its own, xauth looked up in `bin`.
DisplayHost host_in(const ScratchDir& scratch) {
  DisplayHost host;
  host.display = ":5.0";
  host.xauthority = scratch.path + "/player.auth";
  host.home = scratch.path + "/home";
  host.runtime_dir = scratch.path + "/run";
  host.temporary_dir = scratch.path + "/tmp";
  host.search_path = scratch.path + "/bin";
  host.socket_dir = scratch.path + "/x11";
  return host;
}

void make_xauth(const std::string& script) {
  make_file("bin/xauth", "#!/bin/sh\n" + script);
  chmod("bin/xauth", 0755);
}

class GiveDisplay : public testing::Test {
 protected:
  ScratchDir scratch;
  DisplayHost host = host_in(scratch);
  void SetUp() override {
    for (const char* dir : {"bin", "home", "run", "tmp", "x11"}) make_dir(dir);
    chmod("run", 0700);
  }
};

TEST_F(GiveDisplay, NoDisplayOrOneOverTheNetworkOrNoServer) {
  host.display = "";
  DisplayDecision decision = give_display(host);
  EXPECT_FALSE(decision.access);
  EXPECT_EQ(decision.refusal, DisplayRefusal::NOT_SET);
  EXPECT_NE(decision.reason.find("DISPLAY is not set"), std::string::npos) << decision.reason;

  host.display = "localhost:10.0";
  decision = give_display(host);
  EXPECT_EQ(decision.refusal, DisplayRefusal::NOT_LOCAL);
  EXPECT_NE(decision.reason.find("localhost:10.0"), std::string::npos) << decision.reason;

  host.display = ":5";  // no socket X5
  decision = give_display(host);
  EXPECT_EQ(decision.refusal, DisplayRefusal::UNREACHABLE);
  EXPECT_NE(decision.reason.find(host.socket_dir + "/X5"), std::string::npos) << decision.reason;
}

TEST_F(GiveDisplay, AServerThatLetsInAProgramWithoutAKeyIsRefused) {
  make_xauth("echo made >\"$3\"\n");
  FakeServer server(host.socket_dir, 1);
  const DisplayDecision decision = give_display(host);
  EXPECT_FALSE(decision.access);
  EXPECT_EQ(decision.refusal, DisplayRefusal::OPEN_WITHOUT_KEY);
  EXPECT_NE(decision.reason.find("without a key"), std::string::npos) << decision.reason;
  // It was asked as a program with no key asks: protocol 11.0, no authorization.
  EXPECT_EQ(server.received, std::string("l\0\13\0\0\0\0\0\0\0\0\0", 12));
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path + "/run")) << "nothing made";
}

TEST_F(GiveDisplay, WithoutXauthOrTheSecurityExtensionThereIsNoKey) {
  FakeServer server(host.socket_dir, 0);
  DisplayDecision decision = give_display(host);
  EXPECT_EQ(decision.refusal, DisplayRefusal::NO_XAUTH);
  EXPECT_NE(decision.reason.find("xauth is not installed"), std::string::npos) << decision.reason;

  make_xauth("echo 'xauth: (argv):1:  couldn'\"'\"'t query Security extension on display \":5\"' >&2\nexit 1\n");
  decision = give_display(host);
  EXPECT_EQ(decision.refusal, DisplayRefusal::NO_SECURITY);
  EXPECT_NE(decision.reason.find("SECURITY extension"), std::string::npos) << decision.reason;

  make_xauth("printf 'xauth: \\033[2Jbroken\\n' >&2\nexit 1\n");
  decision = give_display(host);
  EXPECT_EQ(decision.refusal, DisplayRefusal::KEY_FAILED);
  EXPECT_NE(decision.reason.find(": xauth: [2Jbroken"), std::string::npos) << decision.reason;
  // Nothing is left of the key's folders.
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path + "/run"));
}

TEST_F(GiveDisplay, TheGamesOwnUntrustedKeyInAPrivateFolder) {
  // The stand-in writes down how it was run, and a key where -f says.
  make_xauth("echo \"$*\" >" + scratch.path + "/args\necho \"$XAUTHORITY\" >" + scratch.path +
             "/env\nprintf 'the key' >\"$3\"\n");
  FakeServer server(host.socket_dir, 0);
  DisplayDecision decision = give_display(host);
  ASSERT_TRUE(decision.access) << decision.reason;
  DisplayAccess& access = *decision.access;
  EXPECT_EQ(access.display, ":5");
  EXPECT_EQ(access.socket_path, host.socket_dir + "/X5");
  EXPECT_EQ(access.folder.rfind(scratch.path + "/run/eggsel-display-", 0), 0u) << access.folder;
  EXPECT_EQ(access.cookie_path, access.folder + "/xauthority");
  struct stat folder{};
  ASSERT_EQ(stat(access.folder.c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  char key[16] = {};
  EXPECT_EQ(pread(access.cookie.fd, key, sizeof key, 0), 7);
  EXPECT_STREQ(key, "the key");
  EXPECT_EQ(read_file_bytes("args"), "-q -f " + access.cookie_path + " generate :5 MIT-MAGIC-COOKIE-1 untrusted timeout " +
                                         std::to_string(DISPLAY_KEY_TIMEOUT_SECONDS) + "\n");
  EXPECT_EQ(read_file_bytes("env"), host.xauthority + "\n");

  const std::string folder_path = access.folder;
  remove_display_access(access);
  EXPECT_EQ(access.cookie.fd, -1);
  EXPECT_FALSE(std::filesystem::exists(folder_path));

  // A runtime directory that is not the player's alone: the temporary folder instead.
  chmod("run", 0755);
  decision = give_display(host);
  ASSERT_TRUE(decision.access) << decision.reason;
  EXPECT_EQ(decision.access->folder.rfind(scratch.path + "/tmp/eggsel-display-", 0), 0u) << decision.access->folder;
  remove_display_access(*decision.access);
}

}  // namespace
