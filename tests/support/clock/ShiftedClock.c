// A calendar clock shifted for a test: preloaded into a process
// (LD_PRELOAD), it adds HALDREN_TEST_CLOCK_SHIFT seconds (a decimal number,
// with a sign and fractions if need be) to every reading of the calendar
// clock: time(), gettimeofday(), timespec_get() and clock_gettime() of
// CLOCK_REALTIME and its coarse form. Each is shifted by name: inside the C
// library one reads the clock without calling another. The monotonic clocks
// stay as they are, and with them every wait and time-out. The processes a
// shifted one starts inherit the shift with their environment, so a sandbox
// and a client started together read one clock.
//
// It is built without the sanitizers: it is loaded into programs built
// without them too (the shell of scripts/run).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

typedef int (*ClockGettime)(clockid_t, struct timespec*);

static ClockGettime realClockGettime;
static long long shiftNanoseconds;
static pthread_once_t prepared = PTHREAD_ONCE_INIT;

static void prepareOnce(void) {
  const char* shift = getenv("HALDREN_TEST_CLOCK_SHIFT");
  shiftNanoseconds = shift ? (long long)(strtod(shift, NULL) * 1e9) : 0;
  realClockGettime = (ClockGettime)dlsym(RTLD_NEXT, "clock_gettime");
}

// At the first call, which may come before this library's constructors have
// run (another library's constructor reading the time), and from any thread.
static void prepare(void) {
  pthread_once(&prepared, prepareOnce);
}

static void shifted(struct timespec* moment) {
  long long nanoseconds = moment->tv_nsec + shiftNanoseconds % 1000000000LL;
  moment->tv_sec += (time_t)(shiftNanoseconds / 1000000000LL);
  if (nanoseconds < 0) {
    nanoseconds += 1000000000LL;
    moment->tv_sec -= 1;
  } else if (nanoseconds >= 1000000000LL) {
    nanoseconds -= 1000000000LL;
    moment->tv_sec += 1;
  }
  moment->tv_nsec = (long)nanoseconds;
}

int clock_gettime(clockid_t clock, struct timespec* moment) {
  prepare();
  const int result = realClockGettime(clock, moment);
  if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
    shifted(moment);
  }
  return result;
}

int gettimeofday(struct timeval* restrict moment, void* restrict zone) {
  prepare();
  struct timespec now;
  if (realClockGettime(CLOCK_REALTIME, &now) != 0) return -1;
  shifted(&now);
  moment->tv_sec = now.tv_sec;
  moment->tv_usec = now.tv_nsec / 1000;
  // The obsolete zone is always UTC on Linux.
  if (zone) memset(zone, 0, sizeof(struct timezone));
  return 0;
}

time_t time(time_t* out) {
  prepare();
  struct timespec now;
  if (realClockGettime(CLOCK_REALTIME, &now) != 0) return (time_t)-1;
  shifted(&now);
  if (out) *out = now.tv_sec;
  return now.tv_sec;
}

int timespec_get(struct timespec* moment, int base) {
  prepare();
  if (base != TIME_UTC || realClockGettime(CLOCK_REALTIME, moment) != 0) return 0;
  shifted(moment);
  return base;
}
