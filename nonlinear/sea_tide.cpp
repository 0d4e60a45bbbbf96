#include "nonlinear/sea_tide.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/constants.h"

namespace zef::nl {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double TwoPiExact = 2.0 * Pi;

void Require(bool ok, const std::string& what) {
  if (!ok) throw std::invalid_argument("sea tide: " + what);
}

bool PositiveFinite(double v) { return std::isfinite(v) && v > 0.0; }

// The whole number n with period = mainPeriod / n, or 0 when there is none.
double WholeFraction(double mainPeriod, double period) {
  const double n = std::round(mainPeriod / period);
  if (n < 1.0) return 0.0;
  return std::fabs(mainPeriod / period - n) <= 1e-12 * n ? n : 0.0;
}

}  // namespace

void CheckSeaTide(const SeaTide& sea) {
  Require(PositiveFinite(sea.period), "period must be a positive number of seconds");
  Require(sea.spinUpPeriods >= 0, "spinUpPeriods must be 0 or more");
  const SeaRecord& rec = sea.record;
  if (!rec.time.empty() || !rec.level.empty()) {
    Require(rec.time.size() == rec.level.size(),
            "record time and level must have the same number of samples");
    Require(rec.time.size() >= 4, "a record needs at least four samples");
    double lo = rec.level[0];
    double hi = rec.level[0];
    for (std::size_t i = 0; i < rec.time.size(); ++i) {
      Require(std::isfinite(rec.time[i]) && std::isfinite(rec.level[i]),
              "record sample " + std::to_string(i) + " is not a finite number");
      Require(i == 0 || rec.time[i] > rec.time[i - 1],
              "record times must increase strictly (sample " + std::to_string(i) + ")");
      lo = std::min(lo, rec.level[i]);
      hi = std::max(hi, rec.level[i]);
    }
    Require(hi > lo, "the record's level never changes");
    const double span = rec.time.back() - rec.time.front();
    Require(span >= (sea.spinUpPeriods + 1.0) * sea.period,
            "the record must span the spin-up and at least one main period");
    return;
  }
  Require(std::isfinite(sea.tideAmp) && sea.tideAmp >= 0.0, "tideAmp must be 0 or more");
  Require(std::isfinite(sea.tideAmp2) && sea.tideAmp2 >= 0.0, "tideAmp2 must be 0 or more");
  bool any = sea.tideAmp > 0.0 || sea.tideAmp2 > 0.0;
  for (std::size_t k = 0; k < sea.constituents.size(); ++k) {
    const Constituent& c = sea.constituents[k];
    const std::string name = "constituent " + std::to_string(k + 1);
    Require(std::isfinite(c.amplitude) && c.amplitude >= 0.0, name + ": amplitude must be 0 or more");
    Require(PositiveFinite(c.period), name + ": period must be a positive number of seconds");
    Require(std::isfinite(c.phaseDeg), name + ": phase must be a finite number of degrees");
    any = any || c.amplitude > 0.0;
  }
  Require(any, "at least one amplitude must be positive");
  Require(PositiveFinite(sea.duration), "duration must be a positive number of seconds");
}

SeaLevel::SeaLevel(const SeaTide& sea) : omega_(TwoPiExact / sea.period) {
  if (!sea.record.time.empty()) {
    isRecord_ = true;
    periodic_ = false;
    std::vector<double> t(sea.record.time.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
      t[i] = omega_ * (sea.record.time[i] - sea.record.time[0]);
    }
    std::vector<double> y = sea.record.level;
    const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
    mainAmp_ = 0.5 * (*hi - *lo);
    levelScale_ = std::max(std::fabs(*lo), std::fabs(*hi));
    tauFirst_ = 0.0;
    tauLast_ = t.back();
    record_.emplace_back(std::move(t), std::move(y));
    return;
  }
  // The library's two constituents first, then the further ones.
  if (sea.tideAmp > 0.0) terms_.push_back({sea.tideAmp, 1.0, 0.0});
  if (sea.tideAmp2 > 0.0) terms_.push_back({sea.tideAmp2, 2.0, 0.0});
  for (const Constituent& c : sea.constituents) {
    if (!(c.amplitude > 0.0)) continue;
    const double n = WholeFraction(sea.period, c.period);
    if (n == 0.0) periodic_ = false;
    terms_.push_back({c.amplitude, n != 0.0 ? n : sea.period / c.period,
                      c.phaseDeg * (Pi / 180.0)});
  }
  mainAmp_ = sea.tideAmp;
  if (!(mainAmp_ > 0.0)) {
    // No main constituent: the largest amplitude stands for it.
    for (const Term& term : terms_) mainAmp_ = std::max(mainAmp_, term.amplitude);
  }
  for (const Term& term : terms_) levelScale_ += term.amplitude;
}

double SeaLevel::Level(double tau) const {
  if (isRecord_) {
    return record_[0](std::clamp(tau, tauFirst_, tauLast_));
  }
  double s = 0.0;
  for (const Term& term : terms_) {
    s += term.amplitude * std::sin(term.ratio * tau - term.phase);
  }
  return s;
}

double SeaLevel::Slope(double tau) const {
  if (isRecord_) {
    return record_[0].prime(std::clamp(tau, tauFirst_, tauLast_));
  }
  double s = 0.0;
  for (const Term& term : terms_) {
    s += term.amplitude * term.ratio * std::cos(term.ratio * tau - term.phase);
  }
  return s;
}

}  // namespace zef::nl
