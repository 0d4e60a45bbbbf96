// The seed cases of both entry points.
#include <limits>

#include "harness.h"

namespace zefcheck {
namespace {

// tideAmp, tideAmp2, size, bayArea, lossEntry, lossExit, channelLength,
// manningN, period, perimeter, prismCoef, prismExp, unitSystem, relationSet
Scalars Typical(double size, double perimeter) {
  return {0.5, 0.05, size, 5e6, 0.1, 1.0, 500.0, 0.03, 44712.0, perimeter,
          0.0, 1.0,  1,    0};
}

}  // namespace

std::vector<Seed> SectionSeeds() {
  std::vector<Seed> seeds;
  const Scalars typical = Typical(300.0, 60.0);
  seeds.push_back({"typical-si", typical});

  Scalars english = typical;
  english.unitSystem = 0;
  seeds.push_back({"english-units", english});

  Scalars selector2 = typical;
  selector2.unitSystem = 2;
  seeds.push_back({"unit-system-2", selector2});

  Scalars custom = typical;
  custom.relationSet = 5;
  custom.prismCoef = 1e-4;
  custom.prismExp = 0.9;
  seeds.push_back({"custom-relation", custom});

  Scalars single = typical;
  single.tideAmp2 = 0.0;
  seeds.push_back({"one-constituent", single});

  Scalars zeroExp = typical;
  zeroExp.relationSet = -1;
  zeroExp.prismExp = 0.0;
  seeds.push_back({"custom-zero-exponent", zeroExp});

  Scalars zeros{};
  seeds.push_back({"all-zero", zeros});

  Scalars nan = typical;
  nan.perimeter = std::numeric_limits<double>::quiet_NaN();
  nan.unitSystem = std::numeric_limits<std::int32_t>::min();
  seeds.push_back({"nan-perimeter", nan});
  return seeds;
}

std::vector<Seed> InletSeeds() {
  std::vector<Seed> seeds;
  const Scalars typical = Typical(100.0, 50.0);
  seeds.push_back({"typical-si", typical});

  Scalars english = typical;
  english.unitSystem = 0;
  english.size = 1000.0;
  english.perimeter = 160.0;
  english.bayArea = 5.4e7;
  english.channelLength = 1600.0;
  english.tideAmp = 1.6;
  english.tideAmp2 = 0.16;
  seeds.push_back({"english-units", english});

  Scalars selector2 = typical;
  selector2.unitSystem = 2;
  seeds.push_back({"unit-system-2", selector2});

  Scalars custom = typical;
  custom.relationSet = 7;
  custom.prismCoef = 1e-4;
  custom.prismExp = 0.9;
  seeds.push_back({"custom-relation", custom});

  // The equilibrium velocity pi / (c T) of exponent 1 lies above every peak.
  Scalars none = typical;
  none.relationSet = 4;
  none.prismCoef = 1e-8;
  none.prismExp = 1.0;
  seeds.push_back({"no-crossing", none});

  // A wide, short inlet whose peak never falls below the stop velocity.
  Scalars full = typical;
  full.bayArea = 5e8;
  seeds.push_back({"full-sweep", full});

  // Every peak lies below the stop velocity; the first step cannot stop.
  Scalars small = typical;
  small.tideAmp = 0.005;
  small.tideAmp2 = 0.0005;
  seeds.push_back({"small-tide", small});

  Scalars zeros{};
  seeds.push_back({"all-zero", zeros});

  Scalars nan = typical;
  nan.tideAmp = std::numeric_limits<double>::quiet_NaN();
  seeds.push_back({"nan-amplitude", nan});
  return seeds;
}

}  // namespace zefcheck
