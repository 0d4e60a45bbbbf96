// The 97-sample time axis: days while a call computes, hours on return.
// The days are single-precision quotients, within 2^-24 of j / 48 relative;
// every series reads its times from them, and the fast peak's bound is
// proven for exactly these values.
#ifndef ZEFCALC_MODEL_TIME_AXIS_H
#define ZEFCALC_MODEL_TIME_AXIS_H

namespace zef {

// FillTimeDays - entry j (0..96) becomes the single-precision quotient j / 48
// widened to double (so entry 1 is 0.02083333395421505): two days in
// half-hour steps. Every series reads its times from these values.
void FillTimeDays(double* timeAxis);

// FillTimeHours - entry j becomes j * 0.5, exactly 0, 0.5, ..., 48.
void FillTimeHours(double* timeAxis);

}  // namespace zef

#endif
