/*
 * zefcalc_version.h - version of the ZefCalc library these headers belong to.
 *
 * Included by zefcalc.h. The build checks these numbers against the project
 * version and refuses to configure when they differ, so a host compiled
 * against an installed header sees the version of the library beside it.
 */
#ifndef ZEFCALC_VERSION_H
#define ZEFCALC_VERSION_H

#define ZEFCALC_VERSION_MAJOR 1
#define ZEFCALC_VERSION_MINOR 0
#define ZEFCALC_VERSION_PATCH 0
#define ZEFCALC_VERSION_STRING "1.0.0"

/* One number for compile-time comparisons: 10000 * major + 100 * minor + patch. */
#define ZEFCALC_VERSION                                                      \
  (ZEFCALC_VERSION_MAJOR * 10000 + ZEFCALC_VERSION_MINOR * 100 +             \
   ZEFCALC_VERSION_PATCH)

#endif /* ZEFCALC_VERSION_H */
