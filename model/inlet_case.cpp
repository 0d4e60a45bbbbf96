/*
 * Builds the per-call case from the caller's inputs, deriving its constants once.
 */
#include "model/inlet_case.h"

namespace zef {

InletCase MakeInletCase(const InletInputs& inputs) {
  InletCase inlet{};
  // Assigns only the InletInputs base part; the derived members are filled by the lines below.
  static_cast<InletInputs&>(inlet) = inputs;
  inlet.units = UnitConstants(inputs.unitSystem);
  inlet.relation = SelectAreaPrism(inputs.unitSystem, inputs.relationSet,
                                   inputs.prismCoef, inputs.prismExp);
  inlet.omega = TwoPi / inputs.period;
  inlet.omegaDays = TwoPi / (inputs.period / SecondsPerDay);
  return inlet;
}

}  // namespace zef
