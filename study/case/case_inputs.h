// The case record: the inputs of one inlet case, as every front end hands
// them to the study layer (a case file, a CSV row, keyword arguments all end
// up here, through CaseBuilder).
//
// Values are in the units of unitSystem: lengths in metres or feet, areas
// in their squares, flows in their cubes per second, the period and the
// duration in seconds. `area` is read by a section, `areaScale` by a sweep;
// the other is ignored. prismCoef and prismExp are read only for a custom
// relation set (IsCustomRelation).
//
// The sea tide is one of three (SeaForcingOf): the library's harmonic tide
// tideAmp sin(wt) + tideAmp2 sin(2wt); or constituents a sin(2 pi t / T_k -
// phase_k) instead (tideAmp and tideAmp2 are then 0); or a record of sea
// level read from seaLevelFile (likewise). Not every model takes the last
// two and a river flow; the models say so (Model::Refusals). The record is
// the study's own: a model that stands on a solver translates it
// (models/nonlinear_case.h).
#ifndef ZEFCALC_STUDY_CASE_INPUTS_H
#define ZEFCALC_STUDY_CASE_INPUTS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "study/case/keys.h"

namespace zef::study {

// One harmonic constituent of the sea: amplitude [m or ft], period [s],
// phase lag [degrees]: amplitude sin(2 pi t / period - phase).
struct Constituent {
  double amplitude = 0.0;
  double period = 0.0;
  double phaseDeg = 0.0;
};

// A measured sea level: time [s] strictly increasing, level [m or ft].
struct SeaRecord {
  std::vector<double> time;
  std::vector<double> level;
};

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
  double riverFlow = 0.0;                    // into the bay
  std::vector<Constituent> constituents;      // amplitude, period [s], phase [deg]
  double duration = DefaultDuration;
  std::string seaLevelFile;                  // as the case gave it; "" for none
  SeaRecord seaLevel;                        // the samples read from it
};

enum class SeaForcing { Harmonic, Constituents, Record };
SeaForcing SeaForcingOf(const CaseInputs& inputs);

// SeaKeyConflict - why a case whose sea tide is given by `sea` reads no
// value of `key`, the message a case file, --set and --dist all give (after
// "key: "), with the keys named by `name`; empty when it reads one. Only
// tideAmp and tideAmp2 (a harmonic tide's) and duration (constituents')
// depend on the sea tide.
std::string SeaKeyConflict(Key key, SeaForcing sea, const std::function<std::string(Key)>& name);

// The value of a key in the record (unitSystem and relationSet converted to
// double, which holds every 32-bit integer exactly); NaN for the keys that
// are not numbers (constituent, seaLevelFile).
double GetValue(const CaseInputs& inputs, Key key);

// Stores a value of one of the real-valued keys (KeyKind::Real; not
// unitSystem or relationSet, which CaseBuilder reads as integers).
void SetValue(CaseInputs& inputs, Key key, double value);

// Whether a case's inputs list the key (in the JSON and table output): the
// keys it requires, without tideAmp and tideAmp2 when the sea tide is given
// otherwise, and those of the nonlinear model that it uses (a river flow
// above 0, its constituents and their duration, its sea-level file).
bool KeyListed(const CaseInputs& inputs, Key key, Mode mode);

}  // namespace zef::study

#endif
