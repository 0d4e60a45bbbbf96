#include "study/case/case_inputs.h"

#include <limits>

namespace zef::study {

namespace {

// The record's field of a real-valued key; nullptr for the others.
template <typename Record, typename Real>
Real* Field(Record& c, Key key) {
  switch (key) {
    case Key::TideAmp: return &c.tideAmp;
    case Key::TideAmp2: return &c.tideAmp2;
    case Key::Area: return &c.area;
    case Key::AreaScale: return &c.areaScale;
    case Key::BayArea: return &c.bayArea;
    case Key::LossEntry: return &c.lossEntry;
    case Key::LossExit: return &c.lossExit;
    case Key::ChannelLength: return &c.channelLength;
    case Key::ManningN: return &c.manningN;
    case Key::Period: return &c.period;
    case Key::Perimeter: return &c.perimeter;
    case Key::PrismCoef: return &c.prismCoef;
    case Key::PrismExp: return &c.prismExp;
    case Key::RiverFlow: return &c.riverFlow;
    case Key::Duration: return &c.duration;
    case Key::UnitSystem:
    case Key::RelationSet:
    case Key::Constituent:
    case Key::SeaLevelFile: break;
  }
  return nullptr;
}

}  // namespace

SeaForcing SeaForcingOf(const CaseInputs& inputs) {
  // The file name alone decides, whether or not samples were read, and it wins over constituents
  // when both are filled.
  if (!inputs.seaLevelFile.empty()) return SeaForcing::Record;
  if (!inputs.constituents.empty()) return SeaForcing::Constituents;
  return SeaForcing::Harmonic;
}

std::string SeaKeyConflict(Key key, SeaForcing sea, const std::function<std::string(Key)>& name) {
  switch (key) {
    case Key::TideAmp:
    case Key::TideAmp2:
      if (sea == SeaForcing::Constituents)
        return "cannot be given with " + name(Key::Constituent) +
               " (the whole sea tide is given there: list this one there)";
      if (sea == SeaForcing::Record)
        return "cannot be given with " + name(Key::SeaLevelFile) +
               ", whose record gives the whole sea tide";
      return {};
    case Key::Duration:
      if (sea == SeaForcing::Constituents) return {};
      return "applies only to a sea tide given by " + name(Key::Constituent) +
             " (the span reported when its periods are not whole fractions of the period)";
    default: return {};
  }
}

double GetValue(const CaseInputs& inputs, Key key) {
  // Field gives nullptr for these two integer members, so without these lines they would come back
  // as NaN.
  if (key == Key::UnitSystem) return inputs.unitSystem;
  if (key == Key::RelationSet) return inputs.relationSet;
  if (const double* field = Field<const CaseInputs, const double>(inputs, key))
    return *field;
  return std::numeric_limits<double>::quiet_NaN();
}

void SetValue(CaseInputs& inputs, Key key, double value) {
  // A key without a real field, such as UnitSystem, leaves the record unchanged and reports
  // nothing.
  if (double* field = Field<CaseInputs, double>(inputs, key)) *field = value;
}

bool KeyListed(const CaseInputs& inputs, Key key, Mode mode) {
  const SeaForcing sea = SeaForcingOf(inputs);
  switch (key) {
    case Key::TideAmp:
    case Key::TideAmp2: return sea == SeaForcing::Harmonic;
    case Key::RiverFlow: return inputs.riverFlow != 0.0;
    case Key::Constituent:
    // Duration follows the constituents, not its own value, so an untouched default is listed too.
    case Key::Duration: return sea == SeaForcing::Constituents;
    case Key::SeaLevelFile: return sea == SeaForcing::Record;
    default: return KeyRequired(key, mode, inputs.relationSet);
  }
}

}  // namespace zef::study
