#include "platform/process/game_syscall_filter.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace {

#if defined(__x86_64__)
constexpr unsigned int NATIVE_ARCH = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned int NATIVE_ARCH = AUDIT_ARCH_AARCH64;
#elif defined(__i386__)
constexpr unsigned int NATIVE_ARCH = AUDIT_ARCH_I386;
#else
#error "the game's system call filter knows no system call table for this machine"
#endif

#if defined(__x86_64__)
constexpr unsigned int X32_SYSCALL_BIT = 0x40000000;  // the x32 calls share the table: refused whole
#endif

// Calls newer than the C library's headers. Since the tables were given
// common numbers (from 424 on), a new call has the same number everywhere.
constexpr unsigned int CALL_FCHMODAT2 = 452;
constexpr unsigned int CALL_OPEN_TREE_ATTR = 467;

// Not in every kernel header: the console's own ioctl.
constexpr unsigned int REQUEST_TIOCLINUX = 0x541C;

// A new file's mode bits that are refused: set-id and execute bits. A new
// directory needs its execute bits: there, the set-id and sticky bits.
constexpr unsigned int FILE_MODE_REFUSED = S_ISUID | S_ISGID | S_IXUSR | S_IXGRP | S_IXOTH;
constexpr unsigned int DIRECTORY_MODE_REFUSED = S_ISUID | S_ISGID | S_ISVTX;
// The open flags under which the mode counts: a file may be made.
constexpr unsigned int OPEN_MAKES_FILE = O_CREAT | (O_TMPFILE & ~O_DIRECTORY);

constexpr unsigned int NEW_NAMESPACES =
    CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;

using Program = std::vector<sock_filter>;

constexpr unsigned int refusal(int error) { return SECCOMP_RET_ERRNO | (static_cast<unsigned int>(error) & SECCOMP_RET_DATA); }

void add(Program& program, unsigned short code, unsigned int k, unsigned char if_true = 0, unsigned char if_false = 0) {
  program.push_back(sock_filter{code, if_true, if_false, k});
}

void add_return(Program& program, unsigned int action) { add(program, BPF_RET | BPF_K, action); }

void add_load_call(Program& program) { add(program, BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)); }

// Loads an argument's low 32 bits: every argument looked at here is an int,
// a mode or flags the kernel reads as 32 bits, whatever the high bits hold.
void add_load_argument(Program& program, int index) {
  add(program, BPF_LD | BPF_W | BPF_ABS,
      static_cast<unsigned int>(offsetof(seccomp_data, args) + static_cast<size_t>(index) * sizeof(__u64)));
}

// `rule` runs for the call `call` only and ends in a return: the other calls
// jump over it with the call's number still loaded.
void add_rule(Program& program, unsigned int call, const Program& rule) {
  add(program, BPF_JMP | BPF_JEQ | BPF_K, call, 0, static_cast<unsigned char>(rule.size()));
  program.insert(program.end(), rule.begin(), rule.end());
}

void add_refusal(Program& program, unsigned int call, int error) { add_rule(program, call, Program{{BPF_RET | BPF_K, 0, 0, refusal(error)}}); }

Program socket_rule() {
  Program rule;
  add_load_argument(rule, 0);  // the family
  add(rule, BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 2, 0);
  add(rule, BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 1, 0);
  add_return(rule, refusal(EAFNOSUPPORT));
  add_return(rule, SECCOMP_RET_ALLOW);
  return rule;
}

Program ioctl_rule() {
  Program rule;
  add_load_argument(rule, 1);  // the request
  add(rule, BPF_JMP | BPF_JEQ | BPF_K, TIOCSTI, 2, 0);
  add(rule, BPF_JMP | BPF_JEQ | BPF_K, REQUEST_TIOCLINUX, 1, 0);
  add_return(rule, SECCOMP_RET_ALLOW);
  add_return(rule, refusal(EPERM));
  return rule;
}

// A thread: CLONE_THREAD, and no namespace of its own.
Program clone_rule() {
  Program rule;
  add_load_argument(rule, 0);  // the flags
  add(rule, BPF_JMP | BPF_JSET | BPF_K, NEW_NAMESPACES, 1, 0);
  add(rule, BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 1, 0);
  add_return(rule, refusal(EPERM));
  add_return(rule, SECCOMP_RET_ALLOW);
  return rule;
}

// A call that makes something with the mode `mode_argument` holds: refused
// when the mode has a bit of `refused`. With `flags_argument` (not -1), only
// when the flags there say a file may be made.
Program mode_rule(int mode_argument, unsigned int refused, int flags_argument = -1) {
  Program rule;
  if (flags_argument >= 0) {
    add_load_argument(rule, flags_argument);
    add(rule, BPF_JMP | BPF_JSET | BPF_K, OPEN_MAKES_FILE, 1, 0);
    add_return(rule, SECCOMP_RET_ALLOW);
  }
  add_load_argument(rule, mode_argument);
  add(rule, BPF_JMP | BPF_JSET | BPF_K, refused, 0, 1);
  add_return(rule, refusal(EPERM));
  add_return(rule, SECCOMP_RET_ALLOW);
  return rule;
}

}  // namespace

std::vector<sock_filter> game_syscall_filter() {
  Program program;
  // Calls of another machine's table (a 32-bit call on a 64-bit system) are refused.
  add(program, BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
  add(program, BPF_JMP | BPF_JEQ | BPF_K, NATIVE_ARCH, 1, 0);
  add_return(program, refusal(ENOSYS));
  add_load_call(program);
#if defined(__x86_64__)
  add(program, BPF_JMP | BPF_JGE | BPF_K, X32_SYSCALL_BIT, 0, 1);
  add_return(program, refusal(ENOSYS));
#endif
#if defined(__i386__)
  // Every socket call may go through socketcall there, whose family the
  // filter cannot read: none at all.
  add_refusal(program, SYS_socketcall, EAFNOSUPPORT);
#endif

  add_rule(program, SYS_socket, socket_rule());
  add_rule(program, SYS_ioctl, ioctl_rule());
  add_rule(program, SYS_clone, clone_rule());
#ifdef SYS_open
  add_rule(program, SYS_open, mode_rule(2, FILE_MODE_REFUSED, 1));
#endif
  add_rule(program, SYS_openat, mode_rule(3, FILE_MODE_REFUSED, 2));
#ifdef SYS_creat
  add_rule(program, SYS_creat, mode_rule(1, FILE_MODE_REFUSED));
#endif
#ifdef SYS_mkdir
  add_rule(program, SYS_mkdir, mode_rule(1, DIRECTORY_MODE_REFUSED));
#endif
  add_rule(program, SYS_mkdirat, mode_rule(2, DIRECTORY_MODE_REFUSED));
#ifdef SYS_mknod
  add_rule(program, SYS_mknod, mode_rule(1, FILE_MODE_REFUSED));
#endif
  add_rule(program, SYS_mknodat, mode_rule(2, FILE_MODE_REFUSED));

  struct Refused {
    unsigned int call;
    int error;
  };
  const Refused refused[] = {
      {SYS_io_uring_setup, ENOSYS},
      {SYS_io_uring_enter, ENOSYS},
      {SYS_io_uring_register, ENOSYS},
      {SYS_openat2, ENOSYS},
      {SYS_clone3, ENOSYS},
#ifdef SYS_chmod
      {SYS_chmod, EPERM},
#endif
      {SYS_fchmod, EPERM},
      {SYS_fchmodat, EPERM},
      {CALL_FCHMODAT2, EPERM},
#ifdef SYS_fork
      {SYS_fork, EPERM},
#endif
#ifdef SYS_vfork
      {SYS_vfork, EPERM},
#endif
      {SYS_unshare, EPERM},
      {SYS_setns, EPERM},
      {SYS_mount, EPERM},
      {SYS_umount2, EPERM},
#ifdef SYS_umount
      {SYS_umount, EPERM},
#endif
      {SYS_open_tree, EPERM},
      {CALL_OPEN_TREE_ATTR, EPERM},
      {SYS_move_mount, EPERM},
      {SYS_fsopen, EPERM},
      {SYS_fsconfig, EPERM},
      {SYS_fsmount, EPERM},
      {SYS_fspick, EPERM},
      {SYS_mount_setattr, EPERM},
      {SYS_pivot_root, EPERM},
      {SYS_chroot, EPERM},
      {SYS_ptrace, EPERM},
      {SYS_process_vm_readv, EPERM},
      {SYS_process_vm_writev, EPERM},
      {SYS_keyctl, EPERM},
      {SYS_add_key, EPERM},
      {SYS_request_key, EPERM},
      {SYS_bpf, EPERM},
      {SYS_perf_event_open, EPERM},
      {SYS_userfaultfd, EPERM},
  };
  for (const Refused& call : refused) add_refusal(program, call.call, call.error);
  add_return(program, SECCOMP_RET_ALLOW);
  return program;
}

bool apply_syscall_filter(const std::vector<sock_filter>& program) {
  if (program.empty() || program.size() > BPF_MAXINSNS) return false;
  const sock_fprog filter{static_cast<unsigned short>(program.size()), const_cast<sock_filter*>(program.data())};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) == 0;
}

std::string syscall_filter_bytes(const std::vector<sock_filter>& program) {
  return std::string(reinterpret_cast<const char*>(program.data()), program.size() * sizeof(sock_filter));
}
