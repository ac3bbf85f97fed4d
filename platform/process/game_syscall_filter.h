// The system call filter a game's DOSBox runs under, in the sandbox and
// without one: one seccomp program, inherited by everything it starts, that
// refuses what a DOS emulator has no use for and an attacker would reach for.
//
//   - sockets of any family but the machine's own (Unix sockets, for the
//     display and the sound server, and netlink): EAFNOSUPPORT;
//   - io_uring (whose operations the filter cannot see), openat2 (whose mode
//     it cannot read) and clone3 (whose flags it cannot read): ENOSYS, so
//     that the C library falls back to the calls it can see;
//   - typing into a terminal (TIOCSTI, TIOCLINUX): EPERM;
//   - changing a file's mode, and making a file whose mode has a set-id or an
//     execute bit (a directory: a set-id or sticky bit): EPERM, so that
//     nothing the game writes can be run;
//   - new processes (fork, vfork, clone without CLONE_THREAD; threads are
//     made), namespaces, mounts and changes of root: EPERM;
//   - reaching into other processes or the kernel (ptrace, process_vm_*,
//     the key ring, bpf, perf_event_open, userfaultfd): EPERM;
//   - every call of another machine's table (and x32's): ENOSYS.
#pragma once

#include <linux/filter.h>

#include <string>
#include <vector>

// The program. Built before the fork: applying it must not allocate.
std::vector<sock_filter> game_syscall_filter();

// Sets no_new_privs and puts `program` on this process (and what it starts
// from now on); false when the system does not take it. Meant for a child
// between fork and exec: it allocates nothing.
bool apply_syscall_filter(const std::vector<sock_filter>& program);

// The program's bytes as bubblewrap's `--seccomp FD` reads them (the
// instructions one after the other, in this machine's byte order).
std::string syscall_filter_bytes(const std::vector<sock_filter>& program);
