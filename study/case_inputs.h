// The case record: the inputs of one inlet case, as every front end hands
// them to the study layer (a case file, a CSV row, keyword arguments all end
// up here, through CaseBuilder).
//
// Values are in the units of unitSystem: lengths in metres or feet, areas
// in their squares, the period in seconds. `area` is read by a section,
// `areaScale` by a sweep; the other is ignored. prismCoef and prismExp are
// read only for a custom relation set (IsCustomRelation).
#ifndef ZEFCALC_STUDY_CASE_INPUTS_H
#define ZEFCALC_STUDY_CASE_INPUTS_H

#include <cstdint>

#include "study/keys.h"

namespace zef::study {

struct CaseInputs {
  double tideAmp = 0.0;
  double tideAmp2 = 0.0;
  double area = 0.0;
  double areaScale = 0.0;
  double bayArea = 0.0;
  double lossEntry = 0.0;
  double lossExit = 0.0;
  double channelLength = 0.0;
  double manningN = 0.0;
  double period = 0.0;
  double perimeter = 0.0;
  std::int32_t unitSystem = SIUnits;
  std::int32_t relationSet = FirstBuiltInRelation;
  double prismCoef = 0.0;
  double prismExp = 1.0;
};

// The value of a key in the record (unitSystem and relationSet converted to
// double, which holds every 32-bit integer exactly).
double GetValue(const CaseInputs& inputs, Key key);

// Stores a value of one of the real-valued keys (not unitSystem or
// relationSet, which CaseBuilder reads as integers).
void SetValue(CaseInputs& inputs, Key key, double value);

}  // namespace zef::study

#endif
