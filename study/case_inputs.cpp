/*
 * Gives access to a case record's fields by key. Both accessors share one switch that yields a
 * pointer into the record; the two integer fields, which a pointer to double cannot address, are
 * handled apart, so GetValue converts them and SetValue leaves them as they are.
 */
#include "study/case_inputs.h"

namespace zef::study {

namespace {

// The record's field of a real-valued key; nullptr for the two switches.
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
    case Key::UnitSystem:
    case Key::RelationSet: break;
  }
  return nullptr;
}

}  // namespace

double GetValue(const CaseInputs& inputs, Key key) {
  if (key == Key::UnitSystem) return inputs.unitSystem;
  if (key == Key::RelationSet) return inputs.relationSet;
  // The dereference relies on both integer keys having returned above, as Field gives nullptr for
  // them.
  return *Field<const CaseInputs, const double>(inputs, key);
}

void SetValue(CaseInputs& inputs, Key key, double value) {
  if (double* field = Field<CaseInputs, double>(inputs, key)) *field = value;
}

}  // namespace zef::study
