#include "study/runs/result_csv.h"

#include <cstddef>
#include <initializer_list>

#include "study/case/number_format.h"

namespace zef::study {

namespace {

void Row(std::string& out, std::initializer_list<double> values) {
  bool first = true;
  for (double v : values) {
    if (!first) out += ',';
    first = false;
    AppendShortest(out, v);
  }
  out += "\r\n";
}

}  // namespace

std::string SectionCsv(const SectionResult& result) {
  const SectionResult& r = result;
  std::string out = "timeAxis,seaTide,bayTide,velocity\r\n";
  for (std::size_t i = 0; i < r.timeAxis.size(); ++i)
    Row(out, {r.timeAxis[i], r.seaTide[i], r.bayTide[i], r.velocity[i]});
  return out;
}

std::string SweepCsv(const SweepResult& result) {
  const SweepResult& r = result;
  std::string out = "step,sweepArea,peakVel,equilVel\r\n";
  const std::size_t k = static_cast<std::size_t>(r.steps);
  for (std::size_t i = 0; i < k; ++i) {
    out += std::to_string(i + 1);
    out += ',';
    Row(out, {r.sweepArea[i], r.peakVel[i], r.equilVel[i]});
  }
  return out;
}

}  // namespace zef::study
