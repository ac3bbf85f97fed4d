/*
 * Keeps a process off the network with a seccomp filter. deny_network builds a BPF program that
 * lets every system call run except socket creation for any family other than AF_UNIX or
 * AF_NETLINK, which fails with EAFNOSUPPORT. Calls from another architecture's table and x32 calls
 * fail with ENOSYS, and on i386 socketcall fails whole, all before the socket check.
 */
#include "platform/process/network_filter.h"

#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>

namespace {

#if defined(__x86_64__)
constexpr unsigned int NATIVE_ARCH = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned int NATIVE_ARCH = AUDIT_ARCH_AARCH64;
#elif defined(__i386__)
constexpr unsigned int NATIVE_ARCH = AUDIT_ARCH_I386;
#else
#error "the network filter knows no system call table for this machine"
#endif

#if defined(__x86_64__)
constexpr unsigned int X32_SYSCALL_BIT = 0x40000000;  // the x32 calls share the table: refused whole
#endif

// jt and jf count the instructions skipped after a jump. In the family check, AF_UNIX skips 2 and
// lands on ALLOW, AF_NETLINK skips 1 to the same place, and any other family falls through to
// REFUSE.
constexpr sock_filter statement(unsigned short code, unsigned int k) { return sock_filter{code, 0, 0, k}; }
constexpr sock_filter jump(unsigned short code, unsigned int k, unsigned char if_true, unsigned char if_false) {
  return sock_filter{code, if_true, if_false, k};
}

// The errno sits in the return's data bits, so a refused socket() returns -1 with EAFNOSUPPORT
// instead of the process being killed.
constexpr unsigned int REFUSE = SECCOMP_RET_ERRNO | (EAFNOSUPPORT & SECCOMP_RET_DATA);

}  // namespace

bool deny_network() {
  const sock_filter program[] = {
      // Calls of another machine's table (a 32-bit call on a 64-bit system) are refused.
      statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      jump(BPF_JMP | BPF_JEQ | BPF_K, NATIVE_ARCH, 1, 0),
      statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
      statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#if defined(__x86_64__)
      jump(BPF_JMP | BPF_JGE | BPF_K, X32_SYSCALL_BIT, 0, 1),
      statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
#endif
#if defined(__i386__)
      // Every socket call goes through socketcall there: none at all.
      jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_socketcall, 0, 1),
      statement(BPF_RET | BPF_K, REFUSE),
#endif
      jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 1, 0),
      statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      // socket(family, ...): the family is the first argument (its low 32 bits).
      statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      jump(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 2, 0),
      jump(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 1, 0),
      statement(BPF_RET | BPF_K, REFUSE),
      statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]),
                          const_cast<sock_filter*>(program)};
  // No new privileges must be set first, or an unprivileged process may not install a filter; &&
  // skips the filter when that fails.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) == 0;
}
