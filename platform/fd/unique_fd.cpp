// The one owner of a descriptor: closing it, and handing it on.
#include "platform/fd/unique_fd.h"

#include <unistd.h>

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd(other.fd) { other.fd = -1; }

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    reset_fd(*this);
    fd = other.fd;
    other.fd = -1;
  }
  return *this;
}

UniqueFd::~UniqueFd() { reset_fd(*this); }

void reset_fd(UniqueFd& owner) {
  if (owner.fd >= 0) close(owner.fd);
  owner.fd = -1;
}

int release_fd(UniqueFd& owner) {
  const int fd = owner.fd;
  owner.fd = -1;
  return fd;
}
