// A process that drops its capabilities hands none on to the program it
// runs: an ordinary user holding some (who cannot empty the bounding set),
// and root (who can, and does).
#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/process/drop_capabilities.h"
#include "support/child_process.h"

namespace {

constexpr const char* NO_CAPABILITIES = "0000000000000000";

// A field of /proc/self/status as the program printed it ("" when missing).
std::string status_field(const std::string& status, const std::string& name) {
  const std::size_t start = status.find("\n" + name + ":\t");
  if (start == std::string::npos) return "";
  const std::size_t value = start + name.size() + 3;
  return status.substr(value, status.find('\n', value) - value);
}

// Drops the capabilities, then runs a program that prints its own.
int drop_and_show() {
  if (!drop_capabilities()) {
    std::printf("drop_capabilities failed: %s\n", std::strerror(errno));
    return 1;
  }
  std::fflush(nullptr);
  execl("/bin/cat", "cat", "/proc/self/status", nullptr);
  return 127;
}

// This process's capabilities: `held` permitted, effective and inheritable,
// and ambient too (so that they would pass through an exec).
bool hold_only(unsigned int capability) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
  const unsigned int mask = CAP_TO_MASK(capability);
  sets[CAP_TO_INDEX(capability)] = {mask, mask, mask};
  return syscall(SYS_capset, &header, sets) == 0 &&
         prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, capability, 0, 0) == 0;
}

TEST(DropCapabilities, AnOrdinaryUserHandsNoneOn) {
  if (!running_as_root()) GTEST_SKIP() << "giving an ordinary user capabilities needs root";
  const ChildResult result = run_in_child([] {
    // User nobody, keeping one capability through the change of user.
    if (prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0 || setgroups(0, nullptr) != 0 ||
        setresgid(NOGROUP_GID, NOGROUP_GID, NOGROUP_GID) != 0 || setresuid(NOBODY_UID, NOBODY_UID, NOBODY_UID) != 0 ||
        !hold_only(CAP_NET_BIND_SERVICE)) {
      std::printf("setting up: %s\n", std::strerror(errno));
      return 100;
    }
    if (prctl(PR_CAPBSET_DROP, CAP_CHOWN, 0, 0, 0) == 0) {
      std::printf("setting up: the bounding set can still be changed\n");
      return 100;
    }
    return drop_and_show();
  });
  ASSERT_EQ(result.status, 0) << result.output;
  for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
    EXPECT_EQ(status_field(result.output, set), NO_CAPABILITIES) << set << "\n" << result.output;
}

TEST(DropCapabilities, RootHandsNoneOnNotEvenInTheBoundingSet) {
  if (!running_as_root()) GTEST_SKIP() << "the case is root's own";
  const ChildResult result = run_in_child(drop_and_show);
  ASSERT_EQ(result.status, 0) << result.output;
  for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb", "CapBnd"})
    EXPECT_EQ(status_field(result.output, set), NO_CAPABILITIES) << set << "\n" << result.output;
}

}  // namespace
