// The library's linear model behind the study's model interface: the two
// entry points of the public header, every argument by address, exactly as
// a host calls them.
//
// The sweep's step count, which the library does not return, is counted
// from the trial-area array after pre-filling it with a value no trial area
// can take.
//
// The ebb peaks, which the library does not report, are read off each
// step's velocity series as the library forms it: the model's own sweep
// step in full (the velocity series the full sweep forms), at the library's
// trial area, with the sweep's friction constant and the time axis in
// days. Its flood peak is the library's peakVel of that step to the bit
// (FastSeriesPeak returns the same double as the full series' peak), which
// the tests check: the series is the one the library's curve was read
// from. PeakAt is that same step at any area: the function of area the
// library's curve samples.
//
// This adapter reads the library's record past the entry points (through
// library.h) because those series are not returned by them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "study/models/library.h"
#include "study/models/refusals.h"
#include "study/models/velocity_peaks.h"
#include "study/models/curve_series.h"
#include "study/models/linear_quantities.h"
#include "study/models/model.h"
#include "zefcalc.h"

namespace zef::study {

namespace {

// No trial area is negative (areaScale is checked positive), so an entry
// still holding this value was not written by the sweep.
constexpr double NotWritten = -1.0;

InletCase InletOf(const CaseInputs& in) {
  return MakeInletCase({in.tideAmp, in.tideAmp2, in.bayArea, in.lossEntry, in.lossExit,
                        in.channelLength, in.manningN, in.perimeter, in.period, in.unitSystem,
                        in.relationSet, in.prismCoef, in.prismExp});
}

// The velocity series of the sweep's step at `area`, as the library forms
// it (the sweep's friction constant, the time axis in days).
void StepVelocity(const InletCase& inlet, double area, const Series& days, Series& velocity) {
  const TideResponse response = ComputeResponse<Libm>(inlet, area, inlet.units.frictionConst);
  VelocitySeries<Libm>(MakeSeriesTerms(inlet, area, response), days.data(), velocity.data());
}

class Linear final : public Model {
 public:
  const char* Name() const override { return "linear"; }
  const char* Description() const override {
    return "the library's linearised inlet-bay model (Keulegan's equations linearised, two "
           "constituents)";
  }
  bool Linearised() const override { return true; }
  ModelCost Cost() const override { return ModelCost::Instant; }
  std::vector<Key> RefusedKeys() const override { return HarmonicTideOnly(); }
  std::vector<Figure> Figures() const override {
    return {Figure::FloodPeakVel, Figure::EbbPeakVel};
  }
  bool LibraryConventions() const override { return true; }

  SectionResult Section(const CaseInputs& in) const override {
    SectionResult r;
    r.model = Name();
    double tideAmp = in.tideAmp, tideAmp2 = in.tideAmp2, area = in.area;
    double bayArea = in.bayArea, lossEntry = in.lossEntry;
    double lossExit = in.lossExit, channelLength = in.channelLength;
    double manningN = in.manningN, period = in.period;
    double perimeter = in.perimeter, prismCoef = in.prismCoef;
    double prismExp = in.prismExp;
    std::int32_t unitSystem = in.unitSystem, relationSet = in.relationSet;
    ZefCalib(&tideAmp, &tideAmp2, &area, &bayArea, &lossEntry, &lossExit,
             &channelLength, &manningN, &r.hydRadius, &period, &unitSystem,
             &relationSet, r.seaTide.data(), r.bayTide.data(),
             r.timeAxis.data(), &perimeter, &r.ampRatio, r.velocity.data(),
             &r.equilVel, &r.areaOut, &prismCoef, &prismExp);
    // The library's peaks: the largest half-hourly samples each way (no ebb
    // peak when the flow never ebbs).
    if (const std::optional<double> flood = FloodPeak(r.velocity))
      r.figures.Set(Figure::FloodPeakVel, *flood);
    if (const std::optional<double> ebb = EbbPeak(r.velocity))
      r.figures.Set(Figure::EbbPeakVel, *ebb);
    return r;
  }

  PeakPoint PeakAt(const CaseInputs& in, double area, Criterion criterion) const override {
    const InletCase inlet = InletOf(in);
    Series days{};
    FillTimeDays(days.data());
    const double equil = EquilibriumVelocity<Libm>(area, in.period, inlet.relation);
    if (criterion == Criterion::Flood) {
      // The sweep's own fast path: the same double as the full series' peak.
      const TideResponse response =
          ComputeResponse<Libm>(inlet, area, inlet.units.frictionConst);
      return {FastSeriesPeak<Libm>(MakeSeriesTerms(inlet, area, response), days.data()), equil};
    }
    Series velocity{};
    StepVelocity(inlet, area, days, velocity);
    const double flood = SeriesPeak(velocity.data());
    const double ebb = PeakOrZero(EbbPeak(velocity));
    return {CriterionPeak(criterion, flood, ebb), equil};
  }

  SweepResult Sweep(const CaseInputs& in) const override {
    SweepResult r;
    r.model = Name();
    double tideAmp = in.tideAmp, tideAmp2 = in.tideAmp2;
    double areaScale = in.areaScale, bayArea = in.bayArea;
    double lossEntry = in.lossEntry, lossExit = in.lossExit;
    double channelLength = in.channelLength, manningN = in.manningN;
    double period = in.period, perimeter = in.perimeter;
    double prismCoef = in.prismCoef, prismExp = in.prismExp;
    std::int32_t unitSystem = in.unitSystem, relationSet = in.relationSet;
    double hydRadius = 0.0, ampRatio = 0.0, crossVel = 0.0, crossArea = 0.0;

    r.sweepArea.fill(NotWritten);
    r.peakVel.fill(0.0);
    r.equilVel.fill(0.0);
    r.seaTide.fill(0.0);
    r.bayTide.fill(0.0);

    ZefCalc(&tideAmp, &tideAmp2, &areaScale, &bayArea, &lossEntry, &lossExit,
            &channelLength, &manningN, &hydRadius, &period, &unitSystem,
            &relationSet, r.sweepArea.data(), r.peakVel.data(),
            r.equilVel.data(), r.seaTide.data(), r.bayTide.data(),
            r.timeAxis.data(), &perimeter, &ampRatio, r.velocity.data(),
            &crossVel, &crossArea, &prismCoef, &prismExp);

    int steps = 0;
    while (steps < ZEFCALC_MAX_SWEEP_STEPS &&
           r.sweepArea[static_cast<std::size_t>(steps)] != NotWritten)
      ++steps;
    r.steps = steps;
    // The library writes -9999 to all three only when it finds no crossing;
    // a found crossing area is positive.
    r.crossingFound = !(crossArea == ZEFCALC_NO_CROSSING &&
                        crossVel == ZEFCALC_NO_CROSSING &&
                        ampRatio == ZEFCALC_NO_CROSSING);
    r.crossArea = crossArea;
    r.crossVel = crossVel;
    r.ampRatio = ampRatio;
    r.hydRadius = hydRadius;
    return r;
  }

  SectionQuantities Quantities(const CaseInputs& in) const override {
    return LinearQuantities(in, Section(in));
  }

  // Its harmonic curves at the section, whose half-hourly samples are the
  // library's series. The library's omega is 2 pi in single precision over
  // the period, so its curves repeat after the period times 1 + 2.8e-8:
  // the series' last point differs from its first by that much of a
  // phase, as the library's own answer does.
  PeriodSeries PeriodSeriesOf(const CaseInputs& in, int points) const override {
    const LinearHarmonics h = HarmonicsOf(in);
    return CurvePeriodSeries({h.omega, h.sea, h.bay, h.velocity}, in.period, points);
  }

  bool AddEbbPeaks(const CaseInputs& in, SweepResult& r) const override {
    const InletCase inlet = InletOf(in);
    Series days{};
    FillTimeDays(days.data());
    Series velocity{};
    for (std::size_t i = 0; i < static_cast<std::size_t>(r.steps); ++i) {
      StepVelocity(inlet, r.sweepArea[i], days, velocity);
      r.ebbVel[i] = PeakOrZero(EbbPeak(velocity));
    }
    r.hasEbbVel = true;
    return true;
  }
};

}  // namespace

const Model& LinearModel() {
  static const Linear model;
  return model;
}

}  // namespace zef::study
