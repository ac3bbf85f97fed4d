// The filter that keeps a game's DOSBox off the network where no sandbox can be made.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/process/network_filter.h"

namespace {

// In a child with the filter on: a bit for each socket family that could not be made.
int refused_families() {
  const pid_t child = fork();
  if (child == 0) {
    if (!deny_network()) _exit(255);
    int refused = 0;
    const int families[] = {AF_INET, AF_INET6, AF_PACKET, AF_UNIX, AF_NETLINK};
    for (int i = 0; i < 5; ++i) {
      const int fd = socket(families[i], families[i] == AF_NETLINK ? SOCK_RAW : SOCK_STREAM, 0);
      if (fd < 0 && errno == EAFNOSUPPORT) refused |= 1 << i;
      if (fd >= 0) close(fd);
    }
    _exit(refused);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NetworkFilter, RefusesEverySocketButTheMachinesOwn) {
  // Internet (both), raw packets: refused; Unix sockets (display, sound) and netlink: made.
  EXPECT_EQ(refused_families(), 0b00111);
  // This process itself is untouched.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
}

}  // namespace
