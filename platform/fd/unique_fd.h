// A file descriptor with one owner: closed when its owner goes or takes
// another, moved and never copied.
#pragma once

struct UniqueFd {
  int fd = -1;

  UniqueFd() = default;
  explicit UniqueFd(int held) : fd(held) {}
  UniqueFd(UniqueFd&& other) noexcept;
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
};

// Closes what `owner` holds, if anything, and leaves it holding nothing.
void reset_fd(UniqueFd& owner);

// Hands what `owner` holds to the caller, who closes it; `owner` holds nothing.
int release_fd(UniqueFd& owner);
