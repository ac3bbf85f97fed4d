/*
 * Drives interactive code by writing one key byte into a pipe on standard input each time the
 * worker thread is seen blocked in ppoll with the pipe drained. At each of those moments it
 * snapshots the console model. The worker's kernel thread id lets the main thread read that
 * thread's current system call from /proc.
 */
#include "screens_at_keys.h"

#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {
[[noreturn]] void give_up(const char* what) {
  std::perror(what);
  std::abort();
}

// True while the thread is blocked in ppoll, the keyboard's one wait for input.
bool waiting_in_ppoll(pid_t tid) {
  std::ifstream syscall_file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  // The file begins with the system-call number, and text such as "running" fails to parse, giving
  // false.
  return static_cast<bool>(syscall_file >> number) && number == SYS_ppoll;
}

std::size_t bytes_in_pipe() {
  int count = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &count) != 0) give_up("FIONREAD");
  return static_cast<std::size_t>(count);
}

void pause_briefly() { std::this_thread::sleep_for(std::chrono::microseconds(200)); }
}  // namespace

KeysRun run_with_keys(const std::function<void()>& operation, const std::string& keys) {
  int ends[2];
  // Kept so the real standard input can be put back at the end.
  const int saved_stdin = dup(STDIN_FILENO);
  if (saved_stdin < 0 || pipe(ends) != 0 || dup2(ends[0], STDIN_FILENO) < 0) give_up("run_with_keys");
  // From here on the read end is open only as standard input.
  close(ends[0]);

  std::atomic<pid_t> tid{0};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    operation();
    finished = true;
  });
  while (tid == 0) pause_briefly();

  KeysRun run;
  std::size_t given = 0;
  for (;;) {
    if (finished) break;
    // Both checks are needed: unread bytes mean the last key has not been taken yet, and a block
    // in any other call is not a wait for a key.
    if (bytes_in_pipe() != 0 || !waiting_in_ppoll(tid)) {
      pause_briefly();
      continue;
    }
    // Blocked with the pipe empty: everything is drawn and a key is awaited.
    run.screens.push_back(console());
    if (given == keys.size()) {
      std::fprintf(stderr, "run_with_keys: a key awaited after the %zu given\n", keys.size());
      close(ends[1]);  // the input ends: the fatal path ends the process
      worker.join();
      std::abort();
    }
    if (write(ends[1], &keys[given], 1) != 1) give_up("run_with_keys: write");
    ++given;
    while (bytes_in_pipe() != 0 && !finished) pause_briefly();
  }
  worker.join();
  // Keys never written plus bytes written but left unread: with 5 keys, 3 given and 1 still in the
  // pipe, unread is 3.
  run.unread = keys.size() - given + bytes_in_pipe();
  close(ends[1]);
  dup2(saved_stdin, STDIN_FILENO);
  close(saved_stdin);
  return run;
}
