// Distributions of uncertain inputs, by their quantile function: a sample
// is the quantile of a uniform draw in (0, 1), so that Latin hypercube and
// plain Monte Carlo designs (sampling.h) give samples of any of them.
//
//   normal:MEAN,SD                   Gaussian
//   lognormal:MEDIAN,LOGSD           ln X Gaussian with mean ln MEDIAN and
//                                    standard deviation LOGSD
//   uniform:LOW,HIGH
//   triangular:LOW,MODE,HIGH
//   truncnormal:MEAN,SD,LOW,HIGH     Gaussian cut to [LOW, HIGH] (either may
//                                    be -inf or inf)
//
// Quantiles are Boost.Math's (to a few ulps); the truncated normal is the
// normal's quantile of the cut's share, taken from the upper tail's
// complement where the cut lies above the mean so that far tails keep their
// digits. A distribution of zero width (SD or LOGSD 0, LOW = HIGH) is a
// point: every sample is that value, exactly.
#ifndef ZEFCALC_STUDY_DISTRIBUTIONS_H
#define ZEFCALC_STUDY_DISTRIBUTIONS_H

#include <optional>
#include <string>
#include <string_view>

namespace zef::study {

enum class DistributionKind { Normal, LogNormal, Uniform, Triangular, TruncatedNormal };

struct Distribution {
  DistributionKind kind = DistributionKind::Uniform;
  double a = 0.0, b = 0.0, c = 0.0, d = 0.0;  // the parameters, in order

  // The value at cumulative probability u, 0 < u < 1.
  double Quantile(double u) const;
  // The median (the value at u = 0.5).
  double Median() const { return Quantile(0.5); }
  // "lognormal:0.03,0.25", as it was given.
  std::string Text() const;
};

// ParseDistribution - "KIND:P1,P2[,P3[,P4]]" as above; nullopt with the
// reason in `problem` ("lognormal: the median must be positive, got 0").
std::optional<Distribution> ParseDistribution(std::string_view text, std::string& problem);

// "normal:MEAN,SD, lognormal:MEDIAN,LOGSD, ...", for help and messages.
const char* DistributionForms();

}  // namespace zef::study

#endif
