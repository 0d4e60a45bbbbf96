/*
 * zef_windows_host - loads ZefCalc.dll the way the host application does
 * and replays the reference cases against it.
 *
 * It binds both entry points by name, by decorated name and by ordinal and
 * checks that they agree, and calls them: through stdcall function
 * pointers; through a trampoline that leaves the stack aligned to 4, 8 or
 * 12 bytes modulo 16 (what hosts in other languages do), checking that the
 * callee removes its own arguments; with the x87 and SSE control settings
 * of other hosts, which the call must neither depend on nor change; and
 * from two threads started after the DLL was loaded (it asks not to be told
 * of them). Every output must be
 * within a relative difference of 1e-12 of the Linux build's value; outputs
 * the library must not write, and sweep entries after the last step, must
 * keep the caller's contents.
 */
/* mingw-w64's own printf: C99 formats such as %a. */
#define __USE_MINGW_ANSI_STDIO 1

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include <xmmintrin.h>

#include "reference_values.h"

typedef void(ZEFCALC_CALL *ZefCalibFn)(
    double *, double *, double *, double *, double *, double *, double *,
    double *, double *, double *, int32_t *, int32_t *, double *, double *,
    double *, double *, double *, double *, double *, double *, double *,
    double *);
typedef void(ZEFCALC_CALL *ZefCalcFn)(
    double *, double *, double *, double *, double *, double *, double *,
    double *, double *, double *, int32_t *, int32_t *, double *, double *,
    double *, double *, double *, double *, double *, double *, double *,
    double *, double *, double *, double *);

enum { CalibArgs = 22, CalcArgs = 25 };

/*
 * int zef_call_skewed(FARPROC fn, void *const *args, int count, int skew)
 *
 * Calls fn with the count 4-byte arguments args[0 .. count-1] on a stack
 * whose pointer is congruent to skew modulo 16 at the call instruction (a
 * 16-byte aligned caller would have 0 there), and returns the number of
 * bytes the callee removed from the stack: 4 * count for stdcall.
 */
int zef_call_skewed(FARPROC fn, void *const *args, int count, int skew);
__asm__(
    "    .text\n"
    "    .globl _zef_call_skewed\n"
    "    .def _zef_call_skewed; .scl 2; .type 32; .endef\n"
    "_zef_call_skewed:\n"
    "    pushl %ebp\n"
    "    movl  %esp, %ebp\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    pushl %ebx\n"
    "    movl  16(%ebp), %ecx\n"   /* count */
    "    movl  12(%ebp), %esi\n"   /* args */
    "    leal  (,%ecx,4), %ebx\n"
    "    movl  %esp, %eax\n"       /* room for the arguments and a margin, */
    "    subl  %ebx, %eax\n"
    "    subl  $32, %eax\n"
    "    andl  $-16, %eax\n"       /* aligned to 16, */
    "    addl  20(%ebp), %eax\n"   /* then skewed */
    "    movl  %eax, %esp\n"
    "    xorl  %edx, %edx\n"
    "1:  cmpl  %ecx, %edx\n"
    "    jge   2f\n"
    "    movl  (%esi,%edx,4), %ebx\n"
    "    movl  %ebx, (%esp,%edx,4)\n"
    "    incl  %edx\n"
    "    jmp   1b\n"
    "2:  movl  %esp, %edi\n"
    "    call  *8(%ebp)\n"
    "    movl  %esp, %eax\n"
    "    subl  %edi, %eax\n"
    "    leal  -12(%ebp), %esp\n"
    "    popl  %ebx\n"
    "    popl  %edi\n"
    "    popl  %esi\n"
    "    popl  %ebp\n"
    "    ret\n");

static int failures = 0;
static long compared = 0, identical = 0;
static double largest = 0.0;
static const char *largest_at = "none";
static char largest_buf[160];

static void fail(const char *fmt, ...) __attribute__((format(gnu_printf, 1, 2)));
static void fail(const char *fmt, ...) {
  va_list ap;
  ++failures;
  fputs("zef_windows_host: ", stderr);
  va_start(ap, fmt);
  vfprintf(stderr, fmt, ap);
  va_end(ap);
  fputc('\n', stderr);
}

/* One output against the Linux build's value. RefUnwritten in the reference
 * means the library must leave the cell alone: bit for bit. */
static void compare(const char *run, const char *field, int index, double got,
                    double want) {
  double diff;
  ++compared;
  if (memcmp(&got, &want, sizeof got) == 0) {
    ++identical;
    return;
  }
  if (want == RefUnwritten || got == RefUnwritten) {
    fail("%s: %s[%d] = %a, expected %a (%s)", run, field, index, got, want,
         want == RefUnwritten ? "must not be written" : "not written");
    return;
  }
  if (got == want || (got != got && want != want)) /* equal, or both NaN */
    diff = 0.0;
  else
    diff = fabs(got - want) / fmax(fabs(got), fabs(want));
  if (!(diff < 1e-12))
    fail("%s: %s[%d] = %a, Linux %a (relative difference %.3g)", run, field,
         index, got, want, diff);
  if (diff > largest) {
    largest = diff;
    snprintf(largest_buf, sizeof largest_buf, "%s %s[%d]", run, field, index);
    largest_at = largest_buf;
  }
}

static void compare_array(const char *run, const char *field,
                          const double *got, const double *want, int n) {
  for (int i = 0; i < n; ++i) compare(run, field, i, got[i], want[i]);
}

static void fill(double *a, int n) {
  for (int i = 0; i < n; ++i) a[i] = RefUnwritten;
}

/* ---- ZefCalib ---------------------------------------------------------- */

struct SectionOut {
  double hydRadius, ampRatio, equilVel, areaOut;
  double seaTide[REF_N], bayTide[REF_N], timeAxis[REF_N], velocity[REF_N];
};

/* Calls ZefCalib on the case's inputs: directly through the function
 * pointer when skew < 0, else through the trampoline with that skew. */
static void run_section(FARPROC proc, const struct RefSection *ref, int skew,
                        struct SectionOut *out) {
  struct RefInputs in = ref->in;
  out->hydRadius = out->ampRatio = out->equilVel = out->areaOut = RefUnwritten;
  fill(out->seaTide, REF_N);
  fill(out->bayTide, REF_N);
  fill(out->timeAxis, REF_N);
  fill(out->velocity, REF_N);
  if (skew < 0) {
    ZefCalibFn fn = (ZefCalibFn)(void (*)(void))proc;
    fn(&in.tideAmp, &in.tideAmp2, &in.size, &in.bayArea, &in.lossEntry,
       &in.lossExit, &in.channelLength, &in.manningN, &out->hydRadius,
       &in.period, &in.unitSystem, &in.relationSet, out->seaTide,
       out->bayTide, out->timeAxis, &in.perimeter, &out->ampRatio,
       out->velocity, &out->equilVel, &out->areaOut, &in.prismCoef,
       &in.prismExp);
  } else {
    void *const args[CalibArgs] = {
        &in.tideAmp,      &in.tideAmp2,    &in.size,          &in.bayArea,
        &in.lossEntry,    &in.lossExit,    &in.channelLength, &in.manningN,
        &out->hydRadius,  &in.period,      &in.unitSystem,    &in.relationSet,
        out->seaTide,     out->bayTide,    out->timeAxis,     &in.perimeter,
        &out->ampRatio,   out->velocity,   &out->equilVel,    &out->areaOut,
        &in.prismCoef,    &in.prismExp};
    int popped = zef_call_skewed(proc, args, CalibArgs, skew);
    if (popped != 4 * CalibArgs)
      fail("ZefCalib %s: the callee removed %d bytes of arguments, not 88",
           ref->name, popped);
  }
}

static void check_section(const char *run, const struct RefSection *ref,
                          const struct SectionOut *out) {
  compare(run, "hydRadius", 0, out->hydRadius, ref->hydRadius);
  compare(run, "ampRatio", 0, out->ampRatio, ref->ampRatio);
  compare(run, "equilVel", 0, out->equilVel, ref->equilVel);
  compare(run, "areaOut", 0, out->areaOut, ref->areaOut);
  compare_array(run, "seaTide", out->seaTide, ref->seaTide, REF_N);
  compare_array(run, "bayTide", out->bayTide, ref->bayTide, REF_N);
  compare_array(run, "timeAxis", out->timeAxis, ref->timeAxis, REF_N);
  compare_array(run, "velocity", out->velocity, ref->velocity, REF_N);
}

/* ---- ZefCalc ----------------------------------------------------------- */

struct SweepOut {
  double hydRadius, ampRatio, crossVel, crossArea;
  double seaTide[REF_N], bayTide[REF_N], timeAxis[REF_N], velocity[REF_N];
  double sweepArea[REF_M], peakVel[REF_M], equilVel[REF_M];
};

static void run_sweep(FARPROC proc, const struct RefSweep *ref, int skew,
                      struct SweepOut *out) {
  struct RefInputs in = ref->in;
  out->hydRadius = out->ampRatio = out->crossVel = out->crossArea =
      RefUnwritten;
  fill(out->seaTide, REF_N);
  fill(out->bayTide, REF_N);
  fill(out->timeAxis, REF_N);
  fill(out->velocity, REF_N);
  fill(out->sweepArea, REF_M);
  fill(out->peakVel, REF_M);
  fill(out->equilVel, REF_M);
  if (skew < 0) {
    ZefCalcFn fn = (ZefCalcFn)(void (*)(void))proc;
    fn(&in.tideAmp, &in.tideAmp2, &in.size, &in.bayArea, &in.lossEntry,
       &in.lossExit, &in.channelLength, &in.manningN, &out->hydRadius,
       &in.period, &in.unitSystem, &in.relationSet, out->sweepArea,
       out->peakVel, out->equilVel, out->seaTide, out->bayTide,
       out->timeAxis, &in.perimeter, &out->ampRatio, out->velocity,
       &out->crossVel, &out->crossArea, &in.prismCoef, &in.prismExp);
  } else {
    void *const args[CalcArgs] = {
        &in.tideAmp,     &in.tideAmp2,     &in.size,          &in.bayArea,
        &in.lossEntry,   &in.lossExit,     &in.channelLength, &in.manningN,
        &out->hydRadius, &in.period,       &in.unitSystem,    &in.relationSet,
        out->sweepArea,  out->peakVel,     out->equilVel,     out->seaTide,
        out->bayTide,    out->timeAxis,    &in.perimeter,     &out->ampRatio,
        out->velocity,   &out->crossVel,   &out->crossArea,   &in.prismCoef,
        &in.prismExp};
    int popped = zef_call_skewed(proc, args, CalcArgs, skew);
    if (popped != 4 * CalcArgs)
      fail("ZefCalc %s: the callee removed %d bytes of arguments, not 100",
           ref->name, popped);
  }
}

static void check_sweep(const char *run, const struct RefSweep *ref,
                        const struct SweepOut *out) {
  int written = 0;
  while (written < REF_M && out->sweepArea[written] != RefUnwritten) ++written;
  if (written != ref->sweepCount)
    fail("%s: %d sweep entries written, Linux %d", run, written,
         ref->sweepCount);
  compare(run, "hydRadius", 0, out->hydRadius, ref->hydRadius);
  compare(run, "ampRatio", 0, out->ampRatio, ref->ampRatio);
  compare(run, "crossVel", 0, out->crossVel, ref->crossVel);
  compare(run, "crossArea", 0, out->crossArea, ref->crossArea);
  compare_array(run, "seaTide", out->seaTide, ref->seaTide, REF_N);
  compare_array(run, "bayTide", out->bayTide, ref->bayTide, REF_N);
  compare_array(run, "timeAxis", out->timeAxis, ref->timeAxis, REF_N);
  compare_array(run, "velocity", out->velocity, ref->velocity, REF_N);
  /* Entries 1 .. sweepCount as on Linux, the rest untouched. */
  for (int k = 0; k < REF_M; ++k) {
    const int stepped = k < ref->sweepCount;
    compare(run, "sweepArea", k, out->sweepArea[k],
            stepped ? ref->sweepArea[k] : RefUnwritten);
    compare(run, "peakVel", k, out->peakVel[k],
            stepped ? ref->peakVel[k] : RefUnwritten);
    compare(run, "equilVel", k, out->equilVel[k],
            stepped ? ref->equilVel[k] : RefUnwritten);
  }
}

/* ---- Binding ----------------------------------------------------------- */

enum { Calc, CalcDecorated, Calib, CalibDecorated, BindingCount };
static const char *const ExportNames[BindingCount] = {
    "ZefCalc", "_ZefCalc@100", "ZefCalib", "_ZefCalib@88"};

static int bind_exports(HMODULE dll, FARPROC *procs) {
  FARPROC byOrdinal[BindingCount];
  const int before = failures;
  for (int i = 0; i < BindingCount; ++i) {
    procs[i] = GetProcAddress(dll, ExportNames[i]);
    byOrdinal[i] = GetProcAddress(dll, MAKEINTRESOURCEA(i + 1));
    if (procs[i] == NULL) fail("export %s not found", ExportNames[i]);
    if (byOrdinal[i] == NULL) fail("ordinal %d not found", i + 1);
    if (procs[i] != byOrdinal[i])
      fail("%s is not at ordinal %d", ExportNames[i], i + 1);
  }
  if (procs[Calc] != procs[CalcDecorated])
    fail("%s and %s lead to different code", ExportNames[Calc],
         ExportNames[CalcDecorated]);
  if (procs[Calib] != procs[CalibDecorated])
    fail("%s and %s lead to different code", ExportNames[Calib],
         ExportNames[CalibDecorated]);
  if (procs[Calc] == procs[Calib])
    fail("%s and %s are the same code", ExportNames[Calc], ExportNames[Calib]);
  /* Nothing else leaves the DLL. */
  if (GetProcAddress(dll, MAKEINTRESOURCEA(BindingCount + 1)) != NULL)
    fail("ordinal %d is exported", BindingCount + 1);
  if (GetProcAddress(dll, "DllMain") != NULL) fail("DllMain is exported");
  return failures == before;
}

/* ---- The caller's floating-point environment -------------------------- */

struct FpEnvironment {
  const char *name;
  unsigned short x87;  /* x87 control word */
  unsigned int mxcsr;  /* SSE control and status */
};

static const struct FpEnvironment CallerEnvironments[] = {
    {"x87 at 53-bit precision (MSVC hosts)", 0x027F, 0x1F80},
    {"invalid, zero-divide and overflow unmasked (Delphi hosts)", 0x1332,
     0x1900},
    {"rounding toward zero, x87 at 24-bit, flush-to-zero", 0x0C7F, 0xFFC0},
};
enum {
  EnvironmentCount = sizeof CallerEnvironments / sizeof CallerEnvironments[0]
};

static unsigned short host_x87;
static unsigned int host_mxcsr;

static unsigned short x87_control(void) {
  unsigned short word;
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return word;
}

static unsigned short x87_status(void) {
  unsigned short word;
  __asm__ __volatile__("fnstsw %0" : "=m"(word));
  return word;
}

/* Enters the environment with no exception flag raised. */
static void set_fp_environment(unsigned short x87, unsigned int mxcsr) {
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(x87) : "memory");
  _mm_setcsr(mxcsr);
}

struct FpState {
  unsigned short control, status;
  unsigned int mxcsr;
};

static struct FpState fp_state(void) {
  struct FpState state;
  state.control = x87_control();
  state.status = x87_status();
  state.mxcsr = _mm_getcsr();
  return state;
}

/* After a call made in the state before (as the processor holds it): the
 * caller's settings and flags must be as they were. Then back to the
 * host's own environment. */
static void check_fp_environment(const char *run, struct FpState before) {
  const struct FpState after = fp_state();
  set_fp_environment(host_x87, host_mxcsr);
  if (after.control != before.control)
    fail("%s: x87 control word %04x on return, the caller's was %04x", run,
         after.control, before.control);
  if ((after.status & 0xFF) != (before.status & 0xFF))
    fail("%s: x87 exception flags %02x on return, the caller's were %02x",
         run, after.status & 0xFF, before.status & 0xFF);
  if (after.mxcsr != before.mxcsr)
    fail("%s: MXCSR %04x on return, the caller's was %04x", run, after.mxcsr,
         before.mxcsr);
}

/* ---- Threads started after the DLL was loaded ------------------------- */

struct ThreadJob {
  FARPROC calib, calc;
  struct SectionOut section;
  struct SweepOut sweep;
};

static DWORD WINAPI thread_main(LPVOID arg) {
  struct ThreadJob *job = (struct ThreadJob *)arg;
  run_section(job->calib, &RefSections[0], -1, &job->section);
  run_sweep(job->calc, &RefSweeps[0], -1, &job->sweep);
  return 0;
}

/* Two threads at once on the first section and sweep case: each must get
 * the bits of the calls on the main thread. */
static void check_threads(const FARPROC *procs, const struct SectionOut *section,
                          const struct SweepOut *sweep) {
  static struct ThreadJob jobs[2];
  HANDLE threads[2];
  for (int t = 0; t < 2; ++t) {
    jobs[t].calib = procs[Calib];
    jobs[t].calc = procs[Calc];
    threads[t] = CreateThread(NULL, 0, thread_main, &jobs[t], 0, NULL);
    if (threads[t] == NULL) {
      fail("CreateThread failed (error %lu)", (unsigned long)GetLastError());
      return;
    }
  }
  if (WaitForMultipleObjects(2, threads, TRUE, 120000) != WAIT_OBJECT_0)
    fail("the threads did not finish");
  for (int t = 0; t < 2; ++t) {
    char run[96];
    CloseHandle(threads[t]);
    snprintf(run, sizeof run, "ZefCalib %s on thread %d", RefSections[0].name, t + 1);
    check_section(run, &RefSections[0], &jobs[t].section);
    snprintf(run, sizeof run, "ZefCalc %s on thread %d", RefSweeps[0].name, t + 1);
    check_sweep(run, &RefSweeps[0], &jobs[t].sweep);
    if (memcmp(&jobs[t].section, section, sizeof *section) != 0)
      fail("ZefCalib %s on thread %d: results differ from the main thread",
           RefSections[0].name, t + 1);
    if (memcmp(&jobs[t].sweep, sweep, sizeof *sweep) != 0)
      fail("ZefCalc %s on thread %d: results differ from the main thread",
           RefSweeps[0].name, t + 1);
  }
}

int main(void) {
  static const int Skews[] = {0, 4, 8, 12};
  enum { SectionCount = sizeof RefSections / sizeof RefSections[0] };
  enum { SweepCount = sizeof RefSweeps / sizeof RefSweeps[0] };
  static struct SectionOut sectionOut, variantSection, firstSection;
  static struct SweepOut sweepOut, variantSweep, firstSweep;
  char path[MAX_PATH] = "?";
  char run[160];
  struct FpState before;
  FARPROC procs[BindingCount];
  HMODULE dll = LoadLibraryA("ZefCalc.dll");
  if (dll == NULL) {
    fprintf(stderr, "zef_windows_host: cannot load ZefCalc.dll (error %lu)\n",
            (unsigned long)GetLastError());
    return 1;
  }
  host_x87 = x87_control();
  host_mxcsr = _mm_getcsr();
  GetModuleFileNameA(dll, path, sizeof path);
  printf("zef_windows_host: loaded %s\n", path);
  if (!bind_exports(dll, procs)) return 1;

  for (int c = 0; c < SectionCount; ++c) {
    const struct RefSection *ref = &RefSections[c];
    run_section(procs[Calib], ref, -1, &sectionOut);
    snprintf(run, sizeof run, "ZefCalib %s", ref->name);
    check_section(run, ref, &sectionOut);
    if (c == 0) firstSection = sectionOut;
    /* The decorated name, entered with every stack alignment: the same
     * bits as the aligned call. */
    for (size_t s = 0; s < sizeof Skews / sizeof Skews[0]; ++s) {
      run_section(procs[CalibDecorated], ref, Skews[s], &variantSection);
      snprintf(run, sizeof run, "ZefCalib %s, stack at 16n+%d", ref->name,
               Skews[s]);
      if (memcmp(&variantSection, &sectionOut, sizeof sectionOut) != 0)
        fail("%s: results differ from the aligned call", run);
    }
    for (int e = 0; e < EnvironmentCount; ++e) {
      const struct FpEnvironment *env = &CallerEnvironments[e];
      snprintf(run, sizeof run, "ZefCalib %s, %s", ref->name, env->name);
      set_fp_environment(env->x87, env->mxcsr);
      before = fp_state();
      run_section(procs[Calib], ref, -1, &variantSection);
      check_fp_environment(run, before);
      if (memcmp(&variantSection, &sectionOut, sizeof sectionOut) != 0)
        fail("%s: results differ from the host's own environment", run);
    }
  }

  for (int c = 0; c < SweepCount; ++c) {
    const struct RefSweep *ref = &RefSweeps[c];
    run_sweep(procs[Calc], ref, -1, &sweepOut);
    snprintf(run, sizeof run, "ZefCalc %s", ref->name);
    check_sweep(run, ref, &sweepOut);
    if (c == 0) firstSweep = sweepOut;
    for (size_t s = 0; s < sizeof Skews / sizeof Skews[0]; ++s) {
      run_sweep(procs[CalcDecorated], ref, Skews[s], &variantSweep);
      snprintf(run, sizeof run, "ZefCalc %s, stack at 16n+%d", ref->name,
               Skews[s]);
      if (memcmp(&variantSweep, &sweepOut, sizeof sweepOut) != 0)
        fail("%s: results differ from the aligned call", run);
    }
    for (int e = 0; e < EnvironmentCount; ++e) {
      const struct FpEnvironment *env = &CallerEnvironments[e];
      snprintf(run, sizeof run, "ZefCalc %s, %s", ref->name, env->name);
      set_fp_environment(env->x87, env->mxcsr);
      before = fp_state();
      run_sweep(procs[Calc], ref, -1, &variantSweep);
      check_fp_environment(run, before);
      if (memcmp(&variantSweep, &sweepOut, sizeof sweepOut) != 0)
        fail("%s: results differ from the host's own environment", run);
    }
  }

  check_threads(procs, &firstSection, &firstSweep);

  printf("zef_windows_host: %d section and %d sweep cases, %ld outputs "
         "compared, %ld bit-identical to Linux\n",
         SectionCount, SweepCount, compared, identical);
  printf("zef_windows_host: largest relative difference against Linux: %.3g "
         "(%s)\n",
         largest, largest_at);
  FreeLibrary(dll);
  if (failures != 0) {
    fprintf(stderr, "zef_windows_host: %d failures\n", failures);
    return 1;
  }
  printf("zef_windows_host: all checks passed\n");
  return 0;
}
