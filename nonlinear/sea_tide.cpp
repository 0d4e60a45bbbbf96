/*
 * Turns a sea forcing, harmonic or recorded, into a level and a slope at a given phase tau.
 * CheckSeaTide has to come first: the constructor and its helpers rely on the sample count, the
 * ordering and the positive periods it enforces. The constructor then does the lasting work once,
 * either slopes and an interpolator for a record or a list of terms for a harmonic tide, and sets
 * the scales and the periodic flag. Level and Slope afterwards choose their branch by isRecord_
 * and change no state.
 */
#include "nonlinear/sea_tide.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/constants.h"
#include "model/units.h"

namespace zef::nl {

namespace {

constexpr double TwoPiExact = 2.0 * Pi;

void Require(bool ok, const std::string& what) {
  if (!ok) throw std::invalid_argument("sea tide: " + what);
}

bool PositiveFinite(double v) { return std::isfinite(v) && v > 0.0; }

// The whole number n with period = mainPeriod / n, or 0 when there is none.
double WholeFraction(double mainPeriod, double period) {
  // With a main period of 44712 s, a period of 14904 s gives 3; one of 43200 s gives the ratio
  // 1.035, which rounds to 1 but misses the tolerance, so the result is 0.
  const double n = std::round(mainPeriod / period);
  if (n < 1.0) return 0.0;
  return std::fabs(mainPeriod / period - n) <= 1e-12 * n ? n : 0.0;
}

// The slope at every sample of the quartic through the five samples
// centred on it (the five nearest at the ends): the derivative of the
// Lagrange polynomial, d/dx l_j at x_i.
std::vector<double> QuarticSlopes(const std::vector<double>& x,
                                  const std::vector<double>& y) {
  const std::size_t n = x.size();
  std::vector<double> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The window stays inside the samples: with n = 10, i = 1 starts at 0, i = 5 at 3 and i = 9 at
    // 5. Both subtractions are unsigned, so i < 2 is split off and n must be at least 5.
    const std::size_t first = std::min(i < 2 ? 0 : i - 2, n - 5);
    double d = 0.0;
    for (std::size_t j = first; j < first + 5; ++j) {
      double lj = 0.0;
      if (j == i) {
        for (std::size_t k = first; k < first + 5; ++k) {
          if (k != i) lj += 1.0 / (x[i] - x[k]);
        }
      } else {
        // den already holds the factor for k = i, hence the skip below. With unit spacing, j = i +
        // 1 and a centred window, num = -4 and den = -6, the usual central weight 2/3.
        double num = 1.0;
        double den = x[j] - x[i];
        for (std::size_t k = first; k < first + 5; ++k) {
          if (k == j || k == i) continue;
          num *= x[i] - x[k];
          den *= x[j] - x[k];
        }
        lj = num / den;
      }
      d += y[j] * lj;
    }
    s[i] = d;
  }
  return s;
}

}  // namespace

void CheckSeaTide(const SeaTide& sea) {
  Require(PositiveFinite(sea.period), "period must be a positive number of seconds");
  Require(sea.spinUpPeriods >= 0, "spinUpPeriods must be 0 or more");
  const SeaRecord& rec = sea.record;
  // Either array being filled selects the record, so a level array without times fails the size
  // test instead of passing as a harmonic tide. The amplitudes, constituents and duration then go
  // unchecked, because this branch returns early.
  if (!rec.time.empty() || !rec.level.empty()) {
    Require(rec.time.size() == rec.level.size(),
            "record time and level must have the same number of samples");
    Require(rec.time.size() >= 5, "a record needs at least five samples");
    double lo = rec.level[0];
    double hi = rec.level[0];
    for (std::size_t i = 0; i < rec.time.size(); ++i) {
      Require(std::isfinite(rec.time[i]) && std::isfinite(rec.level[i]),
              "record sample " + std::to_string(i) + " is not a finite number");
      // Equal times would put a zero into the divisors of QuarticSlopes.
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
    // lo and hi point into y, so they are read before y is moved into the interpolator below.
    const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
    mainAmp_ = 0.5 * (*hi - *lo);
    levelScale_ = std::max(std::fabs(*lo), std::fabs(*hi));
    tauFirst_ = 0.0;
    tauLast_ = t.back();
    std::vector<double> slope = QuarticSlopes(t, y);
    record_.emplace_back(std::move(t), std::move(y), std::move(slope));
    return;
  }
  // The library's two constituents first, then the further ones.
  if (sea.tideAmp > 0.0) terms_.push_back({sea.tideAmp, 1.0, 0.0, 0, 0.0, 0.0});
  if (sea.tideAmp2 > 0.0) terms_.push_back({sea.tideAmp2, 2.0, 0.0, 0, 0.0, 0.0});
  for (const Constituent& c : sea.constituents) {
    // A constituent of zero amplitude and unrelated period must not clear periodic_.
    if (!(c.amplitude > 0.0)) continue;
    const double n = WholeFraction(sea.period, c.period);
    if (n == 0.0) periodic_ = false;
    // Storing n itself instead of the quotient lets the exact whole-number test below succeed
    // despite rounding.
    terms_.push_back({c.amplitude, n != 0.0 ? n : sea.period / c.period,
                      c.phaseDeg * (Pi / 180.0), 0, 0.0, 0.0});
  }
  for (Term& term : terms_) {
    // A ratio of 9 keeps harmonic 0 and is evaluated by its own sine, yet the tide still counts as
    // periodic.
    if (term.ratio == std::round(term.ratio) && term.ratio <= MaxHarmonic) {
      term.harmonic = static_cast<int>(term.ratio);
    }
    term.cosPhase = std::cos(term.phase);
    term.sinPhase = std::sin(term.phase);
    maxHarmonic_ = std::max(maxHarmonic_, term.harmonic);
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
  // h starts uninitialised; FillHarmonics writes entries 1 to maxHarmonic_, which covers each
  // index read below.
  Harmonics h;
  FillHarmonics(tau, h);
  double s = 0.0;
  for (const Term& term : terms_) {
    if (term.harmonic != 0) {
      const std::size_t k = static_cast<std::size_t>(term.harmonic);
      s += term.amplitude * (h.sin[k] * term.cosPhase - h.cos[k] * term.sinPhase);
    } else {
      s += term.amplitude * std::sin(term.ratio * tau - term.phase);
    }
  }
  return s;
}

double SeaLevel::Slope(double tau) const {
  if (isRecord_) {
    return record_[0].prime(std::clamp(tau, tauFirst_, tauLast_));
  }
  Harmonics h;
  FillHarmonics(tau, h);
  double s = 0.0;
  for (const Term& term : terms_) {
    if (term.harmonic != 0) {
      const std::size_t k = static_cast<std::size_t>(term.harmonic);
      // The factor ratio comes from differentiating by tau; a slope in time needs a further factor
      // Omega().
      s += term.amplitude * term.ratio * (h.cos[k] * term.cosPhase + h.sin[k] * term.sinPhase);
    } else {
      s += term.amplitude * term.ratio * std::cos(term.ratio * tau - term.phase);
    }
  }
  return s;
}

void SeaLevel::FillHarmonics(double tau, Harmonics& h) const {
  if (maxHarmonic_ == 0) return;
  h.sin[1] = std::sin(tau);
  h.cos[1] = std::cos(tau);
  // Both values at k - 1 are needed for each step, so sine and cosine advance together; k = 2
  // gives 2 sin(tau) cos(tau).
  for (std::size_t k = 2; k <= static_cast<std::size_t>(maxHarmonic_); ++k) {
    h.sin[k] = h.sin[k - 1] * h.cos[1] + h.cos[k - 1] * h.sin[1];
    h.cos[k] = h.cos[k - 1] * h.cos[1] - h.sin[k - 1] * h.sin[1];
  }
}

}  // namespace zef::nl
