// Calibration: the inputs of a section case that make the model reproduce
// what was measured.
//
// An engineer rarely knows an inlet's roughness or loss coefficients; what
// they have is a measured bay tide, a peak velocity, a prism. Calibrate
// finds the value of the inputs to fit (FitInput) for which the model's
// quantities (quantities.h) of the section equal the measured targets.
//
// One input, one target: a root of q(x) - target. The bracket is searched on
// a grid of 129 values over the input's physical range (FitRange), plus the
// case's own value; of the sign changes the one nearest the case's value is
// taken (noted when the quantity is not monotone over the range), and
// TOMS 748 (Boost.Math) refines it to the last bits of x. The result
// reproduces the target to 1e-10 relative, or Calibrate throws (a quantity
// that jumps inside the bracket). A target that no value in the range
// reaches is refused with the range that is reachable.
//
// Several targets (as many or more than the inputs): least squares over the
// inputs, Levenberg-Marquardt (Eigen's unsupported module) in log x (so that
// every input stays positive), on the residuals (q - t) / s, s the target's
// uncertainty where given, else |t| (relative). With an uncertainty on every
// target the standard errors of the inputs are sqrt(diag((J^T J)^-1)) of the
// weighted residuals' Jacobian J at the fit (central differences), i.e. the
// uncertainties are taken as absolute, not rescaled by the fit's residual.
// The same holds for one input and one target: s / |dq/dx|.
//
// frictionScale is a factor s on the model's whole loss, F = lossEntry +
// lossExit + f L / 4R with f proportional to manningN^2 (model/
// tide_response.cpp): it is applied as lossEntry s, lossExit s and manningN
// sqrt(s), which scales every term of F by s in the linear model (and in any
// model whose friction goes with n^2), keeps s = 1 the case's own bits, and
// needs nothing of the model but its inputs. The fitted case holds those
// scaled inputs. frictionScale is fitted alone or with channelLength.
#ifndef ZEFCALC_STUDY_CALIBRATION_H
#define ZEFCALC_STUDY_CALIBRATION_H

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "study/case/case_inputs.h"
#include "study/models/model.h"
#include "study/models/model_registry.h"
#include "study/models/quantities.h"

namespace zef::study {

// A measurement that cannot be fitted, or a request that makes no sense:
// bad input, with a message for the user.
class CalibrationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class FitInput { ManningN, LossEntry, LossExit, ChannelLength, FrictionScale };
constexpr int FitInputCount = 5;

// "manningN", ..., "frictionScale".
const char* FitInputName(FitInput input);
// Either spelling ("friction_scale"); nullopt for anything else.
std::optional<FitInput> FitInputFromName(std::string_view name);
// "manningN, lossEntry, lossExit, channelLength, frictionScale".
std::string FitInputChoices();

// The physical range searched for a bracket, in the case's units.
struct FitRange {
  double low;
  double high;
  bool logarithmic;  // positive range, searched in log x
};
FitRange RangeOf(FitInput input, std::int32_t unitSystem);

// The input's value in a case (frictionScale: 1, the case's own losses).
double FitValue(const CaseInputs& inputs, FitInput input);

// ApplyFit - `base` with the input set to `value` (frictionScale: base's
// losses scaled as above).
void ApplyFit(CaseInputs& c, const CaseInputs& base, FitInput input, double value);

struct Target {
  Figure quantity = Figure::AmpRatio;  // one of MeasurableFigures
  double value = 0.0;
  std::optional<double> uncertainty;  // one standard deviation, > 0
};

// ParseTarget - "ampRatio=0.78", "ampRatio=0.78±0.02" or "ampRatio=0.78+-0.02",
// the quantity by either spelling of a measurable figure's name (or its
// old name, for one release: then `oldName`, where given, receives the
// note to show, OldNameNote); nullopt with the reason in `problem`.
std::optional<Target> ParseTarget(std::string_view text, std::string& problem,
                                  std::string* oldName = nullptr);

struct CalibrationRequest {
  std::vector<FitInput> fit;
  std::vector<Target> targets;
};

struct CalibrationResult {
  CaseInputs fitted;                      // the case with the fitted inputs
  std::vector<double> values;             // per fit input, request order
  std::vector<double> achieved;           // per target: the model's value
  std::vector<double> residuals;          // per target: achieved - target
  std::optional<std::vector<double>> standardErrors;  // per fit input
  int iterations = 0;                     // of TOMS 748 or of LM
  int evaluations = 0;                    // model evaluations in all
  std::string method;                     // "toms748" or "levenberg-marquardt"
  std::vector<std::string> notes;         // e.g. a quantity not monotone
  std::vector<std::string> misfits;       // Misfits of this result
};

// A target without an uncertainty counts as met within this share of it.
constexpr double MisfitTolerance = 1e-6;

// Misfits - the targets that the fit misses by more than their uncertainty
// (or MisfitTolerance relative without one), each as one line for the
// user: "ampRatio: achieved 0.8 against 0.7 +- 0.01 (10 standard
// deviations off)". Empty when every target is met. A least-squares fit
// of more targets than inputs that cannot meet them all is a compromise:
// the front ends refuse it unless asked to report it.
std::vector<std::string> Misfits(const CalibrationRequest& request,
                                 const CalibrationResult& result);

// Calibrate - the fit of a checked section case, its misfits listed. Throws CalibrationError
// for a request that cannot be met (an unreachable target, fewer targets
// than inputs, an input or quantity given twice, a quantity the model does
// not give).
CalibrationResult Calibrate(const CaseInputs& inputs,
                            const CalibrationRequest& request,
                            const Model& model = DefaultModel());

}  // namespace zef::study

#endif
