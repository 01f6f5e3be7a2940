/* fence_gap: a preloaded library that widens the gap Mesa's llvmpipe leaves between signalling a
 * scene's fence and unlocking it, and reports a fence destroyed inside that gap.
 *
 * A rasteriser thread signals a fence as lock, count, broadcast, unlock. After every
 * pthread_cond_broadcast made on a thread named "llvmpipe-N" this sleeps FENCE_GAP_US
 * microseconds (default 200) before the caller goes on to unlock. A pthread_cond_destroy of a
 * condition variable still in that sleep is a fence destroyed while a thread holds its lock: the
 * unlock then writes into freed memory. Each one is reported on standard error with the stack of
 * the destroying thread (module+offset, for addr2line or llvm-symbolizer); FENCE_GAP_ABORT=1
 * aborts at the first. At exit it prints how many signals it held open and how many fences were
 * destroyed in the gap (the test reads that line).
 *
 * FENCE_GAP_TRACE=1 also prints one line per condition variable the driver makes on another
 * thread (one per fence: one per scene, and one per compute task), naming the first frames of
 * the driver and of the program that led to it.
 *
 *   LD_PRELOAD=build/tools/fence_gap/libfence_gap.so build/orvane --capture ...
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

typedef int (*CondCall)(pthread_cond_t *);
typedef int (*CondInit)(pthread_cond_t *, const pthread_condattr_t *);

static CondCall real_broadcast, real_destroy;
static CondInit real_init;
static long gap_ns = 200 * 1000L;
static int abort_at_first, trace;
static atomic_long held_open, destroyed_in_gap;

/* The condition variables being slept on, one slot a signalling thread. */
#define SLOTS 64
static _Atomic(pthread_cond_t *) in_gap[SLOTS];

__attribute__((constructor)) static void start(void) {
  /* The unversioned names would give glibc 2.2.5's condition variables, not the ones Mesa uses. */
  real_broadcast = (CondCall)dlvsym(RTLD_NEXT, "pthread_cond_broadcast", "GLIBC_2.3.2");
  real_destroy = (CondCall)dlvsym(RTLD_NEXT, "pthread_cond_destroy", "GLIBC_2.3.2");
  real_init = (CondInit)dlvsym(RTLD_NEXT, "pthread_cond_init", "GLIBC_2.3.2");
  if (!real_broadcast || !real_destroy || !real_init) {
    fprintf(stderr, "fence_gap: pthread's condition variables not found\n");
    abort();
  }
  const char *us = getenv("FENCE_GAP_US");
  if (us && *us) gap_ns = atol(us) * 1000L;
  const char *first = getenv("FENCE_GAP_ABORT");
  abort_at_first = first && *first == '1';
  const char *lines = getenv("FENCE_GAP_TRACE");
  trace = lines && *lines == '1';
}

__attribute__((destructor)) static void finish(void) {
  fprintf(stderr, "fence_gap: %ld signals held open, %ld fences destroyed while signalled\n",
          atomic_load(&held_open), atomic_load(&destroyed_in_gap));
}

static int on_rasteriser_thread(void) {
  static __thread int known = -1;
  if (known < 0) {
    char name[17] = {0};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    if (!name[0]) return 0;
    known = strncmp(name, "llvmpipe-", 9) == 0;
  }
  return known;
}

/* Appends " module+0xOFFSET" for the frame, or false when it belongs to no module. */
static int describe(void *frame, char *line, size_t size, int *used) {
  Dl_info info;
  if (!dladdr(frame, &info) || !info.dli_fname) return 0;
  const char *base = strrchr(info.dli_fname, '/');
  *used += snprintf(line + *used, size - (size_t)*used, " %s+0x%lx", base ? base + 1 : info.dli_fname,
                    (unsigned long)((char *)frame - (char *)info.dli_fbase - 1));
  return 1;
}

static void report(void) {
  void *frames[24];
  const int count = backtrace(frames, 24);
  char line[2048];
  int used = snprintf(line, sizeof line, "fence_gap: RACE: fence destroyed while a rasteriser thread signals it:");
  for (int i = 2; i < count && used < (int)sizeof line - 80; ++i) describe(frames[i], line, sizeof line, &used);
  line[used++] = '\n';
  write(2, line, (size_t)used);
}

int pthread_cond_broadcast(pthread_cond_t *cond) {
  const int result = real_broadcast(cond);
  if (gap_ns > 0 && on_rasteriser_thread()) {
    int slot = -1;
    for (int i = 0; i < SLOTS && slot < 0; ++i) {
      pthread_cond_t *empty = NULL;
      if (atomic_compare_exchange_strong(&in_gap[i], &empty, cond)) slot = i;
    }
    struct timespec gap = {gap_ns / 1000000000L, gap_ns % 1000000000L};
    nanosleep(&gap, NULL);
    if (slot >= 0) atomic_store(&in_gap[slot], NULL);
    atomic_fetch_add(&held_open, 1);
  }
  return result;
}

int pthread_cond_destroy(pthread_cond_t *cond) {
  for (int i = 0; i < SLOTS; ++i) {
    if (atomic_load(&in_gap[i]) != cond) continue;
    atomic_fetch_add(&destroyed_in_gap, 1);
    report();
    if (abort_at_first) abort();
    break;
  }
  return real_destroy(cond);
}

int pthread_cond_init(pthread_cond_t *cond, const pthread_condattr_t *attr) {
  if (trace && !on_rasteriser_thread()) {
    void *frames[40];
    const int count = backtrace(frames, 40);
    Dl_info caller;
    if (count > 1 && dladdr(frames[1], &caller) && caller.dli_fname && strstr(caller.dli_fname, "_dri.so")) {
      char line[1024];
      int used = snprintf(line, sizeof line, "fence_gap: made:");
      for (int i = 1; i < count && i < 12; ++i) describe(frames[i], line, sizeof line, &used);
      line[used++] = '\n';
      write(2, line, (size_t)used);
    }
  }
  return real_init(cond, attr);
}
