// Forced into the terminal device's files when they are compiled as plain
// POSIX on glibc (console/CMakeLists.txt). libstdc++ is configured for
// _GNU_SOURCE, and its <memory> reaches two GNU functions in inline code:
// syscall() for its futex waits and pthread_cond_clockwait() for its
// condition variable. Declared here, as glibc declares them, the C++
// library's headers compile; these files never call either, and nothing
// else of GNU becomes visible.
#pragma once

#include <pthread.h>
#include <time.h>

extern "C" {
long syscall(long number, ...) noexcept;
int pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex, clockid_t clock,
                           const struct timespec* abstime);
}
