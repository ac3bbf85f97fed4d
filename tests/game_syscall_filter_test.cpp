// The system call filter a game's DOSBox runs under: each refused call is
// made once without it (where it must not be refused that way) and once with
// it, in a child process; what DOSBox needs (threads, files) still works.
#include <fcntl.h>
#include <pthread.h>
#include <linux/userfaultfd.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/process/game_syscall_filter.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace {

// One system call as the game would make it: refused with `error`, or
// (`error` 0) made.
struct CallRow {
  std::string what;
  long call;
  std::vector<long> arguments;  // up to six
  int error;
};

constexpr long CALL_FCHMODAT2 = 452;
constexpr unsigned long HIGH_BIT = 1UL << 32;  // beyond what the kernel reads of an int argument

long address(const void* pointer) { return reinterpret_cast<long>(pointer); }

// What the rows work on, made in the child before them.
struct CallSetup {
  int terminal = -1;                 // a terminal (the controlling one)
  int plain = -1;                    // a file's handle
  const char* plain_name = "file";   // and its name
  char buffer[4] = "abc";            // copied to `target` by process_vm_*
  char target[4] = {};
  iovec local{buffer, sizeof buffer};
  iovec remote{target, sizeof target};
  int queued = 0;                    // TIOCOUTQ's answer
  std::deque<std::string> names;     // the rows' paths, kept while the rows are
};

// The rows, making their files in the current directory with names that begin with `prefix`.
std::vector<CallRow> call_rows(const std::string& prefix, CallSetup& setup) {
  static const char one = 'x';
  static const char subcode = 0;
  const auto path = [&](const char* name) { return address(setup.names.emplace_back(prefix + name).c_str()); };
  const int terminal = setup.terminal;
  const int plain = setup.plain;
  const iovec* local = &setup.local;
  const iovec* remote = &setup.remote;
  const long here = AT_FDCWD;
  const long pid = getpid();
  return {
      {"socket AF_INET", SYS_socket, {AF_INET, SOCK_STREAM, 0}, EAFNOSUPPORT},
      {"socket AF_INET6", SYS_socket, {AF_INET6, SOCK_DGRAM, 0}, EAFNOSUPPORT},
      {"socket AF_PACKET", SYS_socket, {AF_PACKET, SOCK_RAW, 0}, EAFNOSUPPORT},
      {"socket AF_INET, high bits set", SYS_socket, {static_cast<long>(HIGH_BIT | AF_INET), SOCK_STREAM, 0}, EAFNOSUPPORT},
      {"socket AF_UNIX", SYS_socket, {AF_UNIX, SOCK_STREAM, 0}, 0},
      {"socket AF_NETLINK", SYS_socket, {AF_NETLINK, SOCK_RAW, 0}, 0},
      {"io_uring_setup", SYS_io_uring_setup, {1, 0}, ENOSYS},
      {"io_uring_enter", SYS_io_uring_enter, {-1, 0, 0, 0, 0, 0}, ENOSYS},
      {"io_uring_register", SYS_io_uring_register, {-1, 0, 0, 0}, ENOSYS},
      {"openat2", SYS_openat2, {here, path("openat2"), 0, 0}, ENOSYS},
      {"clone3", SYS_clone3, {0, 0}, ENOSYS},
      {"ioctl TIOCSTI", SYS_ioctl, {terminal, TIOCSTI, address(&one)}, EPERM},
      {"ioctl TIOCSTI, high bits set", SYS_ioctl, {terminal, static_cast<long>(HIGH_BIT | TIOCSTI), address(&one)}, EPERM},
      {"ioctl TIOCLINUX", SYS_ioctl, {terminal, TIOCLINUX, address(&subcode)}, EPERM},
      {"ioctl TIOCOUTQ", SYS_ioctl, {terminal, TIOCOUTQ, address(&setup.queued)}, 0},
      {"chmod", SYS_chmod, {address(setup.plain_name), 0600}, EPERM},
      {"fchmod", SYS_fchmod, {plain, 0600}, EPERM},
      {"fchmodat", SYS_fchmodat, {here, address(setup.plain_name), 0600}, EPERM},
      {"fchmodat2", CALL_FCHMODAT2, {here, address(setup.plain_name), 0600, 0}, EPERM},
      {"open O_CREAT 04755", SYS_open, {path("setuid"), O_CREAT | O_WRONLY, 04755}, EPERM},
      {"open O_CREAT 0755", SYS_open, {path("program"), O_CREAT | O_WRONLY, 0755}, EPERM},
      {"open O_CREAT 02644", SYS_open, {path("setgid"), O_CREAT | O_WRONLY, 02644}, EPERM},
      {"open O_CREAT 0644", SYS_open, {path("plain"), O_CREAT | O_WRONLY, 0644}, 0},
      {"open O_CREAT 0666", SYS_open, {path("fopen"), O_CREAT | O_WRONLY | O_TRUNC, 0666}, 0},
      {"open without O_CREAT, mode 0755", SYS_open, {address(setup.plain_name), O_RDONLY, 0755}, 0},
      {"openat O_CREAT 0700", SYS_openat, {here, path("at-program"), O_CREAT | O_RDWR, 0700}, EPERM},
      {"openat O_CREAT 0600", SYS_openat, {here, path("at-plain"), O_CREAT | O_RDWR, 0600}, 0},
      {"openat O_TMPFILE 0711", SYS_openat, {here, address("."), O_TMPFILE | O_RDWR, 0711}, EPERM},
      {"openat O_TMPFILE 0600", SYS_openat, {here, address("."), O_TMPFILE | O_RDWR, 0600}, 0},
      {"creat 0755", SYS_creat, {path("creat-program"), 0755}, EPERM},
      {"creat 0644", SYS_creat, {path("creat-plain"), 0644}, 0},
      {"mkdir 0777", SYS_mkdir, {path("dir"), 0777}, 0},
      {"mkdir 01777", SYS_mkdir, {path("sticky-dir"), 01777}, EPERM},
      {"mkdir 02755", SYS_mkdir, {path("setgid-dir"), 02755}, EPERM},
      {"mkdirat 0755", SYS_mkdirat, {here, path("at-dir"), 0755}, 0},
      {"mkdirat 04755", SYS_mkdirat, {here, path("at-setuid-dir"), 04755}, EPERM},
      {"mknod fifo 0644", SYS_mknod, {path("fifo"), S_IFIFO | 0644, 0}, 0},
      {"mknod fifo 0755", SYS_mknod, {path("program-fifo"), S_IFIFO | 0755, 0}, EPERM},
      {"mknodat file 0600", SYS_mknodat, {here, path("node"), S_IFREG | 0600, 0}, 0},
      {"mknodat file 04600", SYS_mknodat, {here, path("setuid-node"), S_IFREG | 04600, 0}, EPERM},
      {"unshare", SYS_unshare, {0}, EPERM},
      {"setns", SYS_setns, {-1, 0}, EPERM},
      {"mount", SYS_mount, {address("none"), path("missing/dir"), address("tmpfs"), 0, 0}, EPERM},
      {"umount2", SYS_umount2, {path("missing/dir"), 0}, EPERM},
      {"open_tree", SYS_open_tree, {here, address("."), 0}, EPERM},
      {"chroot", SYS_chroot, {path("missing/dir")}, EPERM},
      {"ptrace", SYS_ptrace, {PTRACE_PEEKDATA, 0x7fffffff, 0, 0}, EPERM},
      {"process_vm_readv", SYS_process_vm_readv, {pid, address(local), 1, address(remote), 1, 0}, EPERM},
      {"process_vm_writev", SYS_process_vm_writev, {pid, address(local), 1, address(remote), 1, 0}, EPERM},
      {"keyctl", SYS_keyctl, {9999, 0, 0, 0, 0}, EPERM},
      {"add_key", SYS_add_key, {0, 0, 0, 0, 0}, EPERM},
      {"request_key", SYS_request_key, {0, 0, 0, 0}, EPERM},
      {"perf_event_open", SYS_perf_event_open, {0, 0, -1, -1, 0}, EPERM},
      {"userfaultfd", SYS_userfaultfd, {UFFD_USER_MODE_ONLY}, EPERM},
  };
}

long make_call(const CallRow& row) {
  long a[6] = {};
  for (std::size_t i = 0; i < row.arguments.size() && i < 6; ++i) a[i] = row.arguments[i];
  return syscall(row.call, a[0], a[1], a[2], a[3], a[4], a[5]);
}

// Makes each row's call; with `filtered`, a refused row must be refused with
// its error, and otherwise must not be (so that the row shows the filter at
// work). A row that is not refused must succeed either way. Prints each row
// that does not hold, and returns their number.
int check_rows(const std::vector<CallRow>& rows, bool filtered) {
  int wrong = 0;
  for (const CallRow& row : rows) {
    errno = 0;
    const long result = make_call(row);
    const int error = errno;
    const bool refused_as_listed = row.error != 0 && result == -1 && error == row.error;
    const bool holds = row.error == 0 ? result >= 0 : refused_as_listed == filtered;
    if (!holds) {
      std::printf("%s filter: %s returned %ld, errno %d (%s)\n", filtered ? "with the" : "without the",
                  row.what.c_str(), result, error, strerror(error));
      ++wrong;
    }
  }
  return wrong;
}

// A session of its own with a new terminal as its controlling one: the
// terminal a game could type into. -1 when there is none to be had.
int controlling_terminal() {
  if (setsid() < 0) return -1;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  const char* name = ptsname(master);
  return name == nullptr ? -1 : open(name, O_RDWR);
}

TEST(GameSyscallFilter, RefusesWhatTheGameHasNoUseFor) {
  ScratchDir scratch;
  const ChildResult result = run_in_child([] {
    CallSetup setup;
    setup.terminal = controlling_terminal();
    setup.plain = open(setup.plain_name, O_CREAT | O_RDWR, 0644);
    if (setup.terminal < 0 || setup.plain < 0) {
      std::printf("setting up: %s\n", strerror(errno));
      return 100;
    }
    const std::vector<sock_filter> program = game_syscall_filter();
    int wrong = check_rows(call_rows("without-", setup), false);
    if (!apply_syscall_filter(program)) {
      std::printf("the filter was not taken: %s\n", strerror(errno));
      return 101;
    }
    wrong += check_rows(call_rows("with-", setup), true);
    return wrong;
  });
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.status, 0) << result.output;
}

void* mark_ran(void* flag) {
  *static_cast<std::atomic<bool>*>(flag) = true;
  return nullptr;
}

TEST(GameSyscallFilter, MakesThreadsButNoProcess) {
  const ChildResult result = run_in_child([] {
    if (!apply_syscall_filter(game_syscall_filter())) return 101;
    int wrong = 0;
    // clone3 is refused: the C library falls back to clone.
    std::atomic<bool> ran = false;
    pthread_t thread;
    const int made = pthread_create(&thread, nullptr, mark_ran, &ran);
    if (made != 0 || pthread_join(thread, nullptr) != 0 || !ran) {
      std::printf("no thread ran: %s\n", strerror(made));
      ++wrong;
    }
    const pid_t forked = fork();
    if (forked == 0) _exit(0);
    if (forked != -1 || errno != EPERM) {
      std::printf("fork: %d, %s\n", forked, strerror(errno));
      ++wrong;
      if (forked > 0) waitpid(forked, nullptr, 0);
    }
#ifdef SYS_fork
    const long raw = syscall(SYS_fork);
    if (raw == 0) _exit(0);
    if (raw != -1 || errno != EPERM) {
      std::printf("the fork call: %ld, %s\n", raw, strerror(errno));
      ++wrong;
      if (raw > 0) waitpid(static_cast<pid_t>(raw), nullptr, 0);
    }
#endif
    // A thread that would have a namespace of its own.
    const int shared = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD;
    alignas(16) static char stack[64 * 1024];
    const int with_namespace = clone([](void*) { return 0; }, stack + sizeof stack, shared | CLONE_NEWNET, nullptr);
    if (with_namespace != -1 || errno != EPERM) {
      std::printf("a thread with a network namespace: %d, %s\n", with_namespace, strerror(errno));
      ++wrong;
    }
    // What DOSBox does with its files: fopen's mode is 0666.
    std::FILE* file = std::fopen("/dev/null", "w");
    if (file == nullptr) {
      std::printf("fopen: %s\n", strerror(errno));
      ++wrong;
    } else {
      std::fclose(file);
    }
    return wrong;
  });
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.status, 0) << result.output;
}

#if defined(__x86_64__)
// getpid through the 32-bit table.
long getpid_32() {
  long result = 20;  // getpid's number there
  asm volatile("int $0x80" : "+a"(result) : : "memory");
  return result;
}

TEST(GameSyscallFilter, RefusesTheOtherTable) {
  const ChildResult result = run_in_child([] {
    const long before = getpid_32();
    if (before != getpid()) {
      std::printf("no 32-bit calls here (%ld)\n", before);
      return 77;
    }
    if (!apply_syscall_filter(game_syscall_filter())) return 101;
    int wrong = 0;
    const long after = getpid_32();
    if (after != -ENOSYS) {
      std::printf("a 32-bit call returned %ld\n", after);
      ++wrong;
    }
    return wrong;
  });
  if (result.status == 77) GTEST_SKIP() << "this kernel runs no 32-bit programs";
  EXPECT_EQ(result.status, 0) << result.output;
}
#endif

// Runs `command` in bubblewrap (the scratch directory writable), with the
// game's filter given as bubblewrap takes it when `bytes` is not empty.
ChildResult in_bubblewrap(const std::string& bytes, const std::string& directory,
                          const std::vector<std::string>& command) {
  return run_in_child([&] {
    std::vector<const char*> argv = {"bwrap", "--ro-bind", "/", "/", "--bind", directory.c_str(), directory.c_str()};
    if (!bytes.empty()) {
      int ends[2];
      if (pipe(ends) != 0 || write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return 100;
      close(ends[1]);
      if (dup2(ends[0], 3) != 3) return 100;
      argv.insert(argv.end(), {"--seccomp", "3"});
    }
    for (const std::string& word : command) argv.push_back(word.c_str());
    argv.push_back(nullptr);
    execvp("bwrap", const_cast<char* const*>(argv.data()));
    std::printf("bwrap: %s\n", strerror(errno));
    return 127;
  });
}

// bubblewrap takes the program's bytes with --seccomp, and its command runs under it.
TEST(GameSyscallFilter, BubblewrapTakesTheProgram) {
  ScratchDir scratch;
  make_file("file", "data");
  const std::string file = scratch.path + "/file";
  const std::string bytes = syscall_filter_bytes(game_syscall_filter());
  const ChildResult unfiltered = in_bubblewrap("", scratch.path, {"/bin/chmod", "0600", file});
  if (unfiltered.status != 0) GTEST_SKIP() << "bubblewrap makes no sandbox here: " << unfiltered.output;
  const ChildResult allowed = in_bubblewrap(bytes, scratch.path, {"/bin/cat", file});
  EXPECT_EQ(allowed.status, 0) << allowed.output;
  EXPECT_EQ(allowed.output, "data");
  const ChildResult refused = in_bubblewrap(bytes, scratch.path, {"/bin/chmod", "0644", file});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.output.find("Operation not permitted"), std::string::npos) << refused.output;
}

}  // namespace
