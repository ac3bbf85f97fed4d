// What a file descriptor stands for: the path by which the kernel reopens the
// very file it holds, and whether two of them hold the same file.
#pragma once

#include <sys/stat.h>

#include <string>

// "/proc/self/fd/N": opened, it opens the file the descriptor holds, whatever
// its name leads to now; read as a link, it says where that file lies.
std::string fd_path(int fd);

// The same file: the same device and inode.
bool same_file(const struct stat& a, const struct stat& b);
// The same file, and nothing written to it or changed of it between the two
// looks: its size, its modification and its change time are as they were.
bool same_file_unchanged(const struct stat& then, const struct stat& now);
// The same for two descriptors; false when either cannot be looked at.
bool same_file_fd(int a, int b);
