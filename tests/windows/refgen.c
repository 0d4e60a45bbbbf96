/*
 * zef_windows_refgen - prints reference_values.h: the cases the Windows test
 * host replays against ZefCalc.dll, with every output of the Linux build as
 * an exact hex-float initialiser.
 *
 *   zef_windows_refgen > tests/windows/reference_values.h
 *
 * The native test windows_reference_current fails when the checked-in file
 * no longer matches what this build computes.
 */
#include <math.h>
#include <stdio.h>

#include "reference_cases.h"

/* Inputs of the cases; the outputs come from the entry points. */
static const struct {
  const char *name;
  struct RefInputs in;
} Sections[] = {
    /* The typical SI section. */
    {"si_section",
     {0.5, 0.05, 300, 5e6, 0.1, 1.0, 500, 0.03, 44712, 60, 0, 1, 1, 0}},
    /* English units (feet), relation set 2. */
    {"english_section",
     {1.6, 0.16, 3200, 5.4e7, 0.1, 1.0, 1600, 0.03, 44712, 200, 0, 1, 0, 2}},
    /* A relation of the caller's own: prism = (area / c)^(1/m). */
    {"own_relation_section",
     {0.5, 0.05, 300, 5e6, 0.1, 1.0, 500, 0.03, 44712, 60, 1e-4, 0.9, 1, 5}},
    /* No perimeter: divisions by zero, infinities and NaN in the outputs. */
    {"zero_perimeter_section",
     {0.5, 0.05, 300, 5e6, 0.1, 1.0, 500, 0.03, 44712, 0, 0, 1, 1, 0}},
};

static const struct {
  const char *name;
  struct RefInputs in;
} Sweeps[] = {
    /* The typical SI inlet. */
    {"si_inlet",
     {0.5, 0.05, 100, 5e6, 0.1, 1.0, 500, 0.03, 44712, 50, 0, 1, 1, 0}},
    /* English units (feet): sweep friction 3.6, stop velocity 1 ft/s. */
    {"english_inlet",
     {1.6, 0.16, 1000, 5.4e7, 0.1, 1.0, 1600, 0.03, 44712, 160, 0, 1, 0, 0}},
    /* A relation whose equilibrium velocity stays above every peak. */
    {"no_crossing_inlet",
     {0.5, 0.05, 100, 5e6, 0.1, 1.0, 500, 0.03, 44712, 50, 1e-9, 1.0, 1, 5}},
};

enum { SectionCount = sizeof Sections / sizeof Sections[0] };
enum { SweepCount = sizeof Sweeps / sizeof Sweeps[0] };

static void fill(double *a, int n) {
  for (int i = 0; i < n; ++i) a[i] = RefUnwritten;
}

static void print_value(double v) {
  if (isnan(v))
    printf("NAN");
  else if (isinf(v))
    printf(v > 0 ? "INFINITY" : "-INFINITY");
  else
    printf("%a", v);
}

static void print_scalar(const char *field, double v) {
  printf("     .%s = ", field);
  print_value(v);
  printf(",\n");
}

static void print_array(const char *field, const double *a, int n) {
  printf("     .%s = {", field);
  for (int i = 0; i < n; ++i) {
    printf(i % 4 == 0 ? "\n         " : " ");
    print_value(a[i]);
    printf(",");
  }
  printf("},\n");
}

static void print_inputs(const struct RefInputs *in) {
  printf("     .in = {%.17g, %.17g, %.17g, %.17g, %.17g, %.17g,\n"
         "            %.17g, %.17g, %.17g, %.17g, %.17g, %.17g,\n"
         "            %d, %d},\n",
         in->tideAmp, in->tideAmp2, in->size, in->bayArea, in->lossEntry,
         in->lossExit, in->channelLength, in->manningN, in->period,
         in->perimeter, in->prismCoef, in->prismExp, (int)in->unitSystem,
         (int)in->relationSet);
}

static void print_section(const char *name, const struct RefInputs *inputs) {
  struct RefInputs in = *inputs;
  double hydRadius = RefUnwritten, ampRatio = RefUnwritten;
  double equilVel = RefUnwritten, areaOut = RefUnwritten;
  double seaTide[REF_N], bayTide[REF_N], timeAxis[REF_N], velocity[REF_N];
  fill(seaTide, REF_N);
  fill(bayTide, REF_N);
  fill(timeAxis, REF_N);
  fill(velocity, REF_N);

  ZefCalib(&in.tideAmp, &in.tideAmp2, &in.size, &in.bayArea, &in.lossEntry,
           &in.lossExit, &in.channelLength, &in.manningN, &hydRadius,
           &in.period, &in.unitSystem, &in.relationSet, seaTide, bayTide,
           timeAxis, &in.perimeter, &ampRatio, velocity, &equilVel, &areaOut,
           &in.prismCoef, &in.prismExp);

  printf("    {.name = \"%s\",\n", name);
  print_inputs(inputs);
  print_scalar("hydRadius", hydRadius);
  print_scalar("ampRatio", ampRatio);
  print_scalar("equilVel", equilVel);
  print_scalar("areaOut", areaOut);
  print_array("seaTide", seaTide, REF_N);
  print_array("bayTide", bayTide, REF_N);
  print_array("timeAxis", timeAxis, REF_N);
  print_array("velocity", velocity, REF_N);
  printf("    },\n");
}

static void print_sweep(const char *name, const struct RefInputs *inputs) {
  struct RefInputs in = *inputs;
  double hydRadius = RefUnwritten, ampRatio = RefUnwritten;
  double crossVel = RefUnwritten, crossArea = RefUnwritten;
  double seaTide[REF_N], bayTide[REF_N], timeAxis[REF_N], velocity[REF_N];
  double sweepArea[REF_M], peakVel[REF_M], equilVel[REF_M];
  int count = 0;
  fill(seaTide, REF_N);
  fill(bayTide, REF_N);
  fill(timeAxis, REF_N);
  fill(velocity, REF_N);
  fill(sweepArea, REF_M);
  fill(peakVel, REF_M);
  fill(equilVel, REF_M);

  ZefCalc(&in.tideAmp, &in.tideAmp2, &in.size, &in.bayArea, &in.lossEntry,
          &in.lossExit, &in.channelLength, &in.manningN, &hydRadius,
          &in.period, &in.unitSystem, &in.relationSet, sweepArea, peakVel,
          equilVel, seaTide, bayTide, timeAxis, &in.perimeter, &ampRatio,
          velocity, &crossVel, &crossArea, &in.prismCoef, &in.prismExp);

  while (count < REF_M && sweepArea[count] != RefUnwritten) ++count;

  printf("    {.name = \"%s\",\n", name);
  print_inputs(inputs);
  printf("     .sweepCount = %d,\n", count);
  print_scalar("hydRadius", hydRadius);
  print_scalar("ampRatio", ampRatio);
  print_scalar("crossVel", crossVel);
  print_scalar("crossArea", crossArea);
  print_array("seaTide", seaTide, REF_N);
  print_array("bayTide", bayTide, REF_N);
  print_array("timeAxis", timeAxis, REF_N);
  print_array("velocity", velocity, REF_N);
  print_array("sweepArea", sweepArea, count);
  print_array("peakVel", peakVel, count);
  print_array("equilVel", equilVel, count);
  printf("    },\n");
}

int main(void) {
  printf("/*\n"
         " * Generated by zef_windows_refgen (tests/windows/refgen.c) from the\n"
         " * Linux build; do not edit. To bring it up to date after a change\n"
         " * of the model's results:\n"
         " *   build/debug/tests/windows/zef_windows_refgen"
         " > tests/windows/reference_values.h\n"
         " */\n"
         "#include <math.h>\n\n"
         "#include \"reference_cases.h\"\n\n");
  printf("static const struct RefSection RefSections[] = {\n");
  for (int i = 0; i < SectionCount; ++i)
    print_section(Sections[i].name, &Sections[i].in);
  printf("};\n\n");
  printf("static const struct RefSweep RefSweeps[] = {\n");
  for (int i = 0; i < SweepCount; ++i)
    print_sweep(Sweeps[i].name, &Sweeps[i].in);
  printf("};\n");
  return ferror(stdout) ? 1 : 0;
}
