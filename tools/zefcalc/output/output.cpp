#include "tools/zefcalc/output/output.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "study/case/keys.h"
#include "study/case/number_format.h"
#include "study/runs/reading.h"
#include "study/case/relations.h"
#include "study/runs/result_csv.h"
#include "study/runs/result_json.h"
#include "study/runs/sweep_end.h"
#include "study/models/velocity_peaks.h"
#include "tools/zefcalc/output/output_models.h"
#include "tools/zefcalc/output/output_text.h"

namespace zef::cli {

using study::AreaUnit;
using study::CaseInputs;
using study::LengthUnit;
using study::VelocityUnit;
using namespace text;

namespace {

// The flood and ebb peaks of a velocity series, one line each.
void Peaks(std::ostream& out, const char* indent, std::size_t width, std::int32_t u,
           const study::Series& velocity, const char* floodIs) {
  // Either peak can be missing, since a velocity series may keep one sign throughout. The optional
  // is read only when it holds a value; otherwise the line says why there is none.
  const std::optional<double> flood = study::FloodPeak(velocity);
  out << indent << PadRight("floodPeak", width)
      << (flood ? Round(*flood) + " " + VelocityUnit(u) + "  (" + floodIs + ")"
                : std::string("none  (the velocity is never positive)"))
      << "\n";
  const std::optional<double> ebb = study::EbbPeak(velocity);
  out << indent << PadRight("ebbPeak", width)
      << (ebb ? Round(*ebb) + " " + VelocityUnit(u) +
                    "  (largest magnitude of the negative samples: the ebb out of the bay)"
              : std::string("none  (the velocity is never negative)"))
      << "\n";
}

}  // namespace

void WriteSection(std::ostream& out, Format format, const CaseInputs& inputs,
                  const study::SectionResult& result) {
  const CaseInputs& c = inputs;
  const study::SectionResult& r = result;
  if (format == Format::Json) {
    out << study::SectionJson(c, r).dump(2) << "\n";
    return;
  }
  // Applies to tables only: a CSV request for the same result passes this test and is served by
  // SectionCsv below. The writer takes a list, so the single result is wrapped in one.
  if (format == Format::Table && study::HasFurtherUnits(r.figures)) {
    WriteSectionTable(out, c, {r});  // output_models.cpp
    return;
  }
  if (format == Format::Csv) {
    out << study::SectionCsv(r);
    return;
  }
  // Only the plain table gets this far. The labels below are padded to 15, the width also given to
  // Peaks, so that its two lines align with them.
  const std::int32_t u = c.unitSystem;
  TableInputs(out, c, study::Mode::Section);
  out << "\nSection\n";
  out << "  " << PadRight("area", 15) << Round(r.areaOut) << " " << AreaUnit(u)
      << "\n";
  out << "  " << PadRight("hydRadius", 15) << Round(r.hydRadius) << " "
      << LengthUnit(u) << "\n";
  out << "  " << PadRight("ampRatio", 15) << Round(r.ampRatio)
      << "  (bay/sea amplitude, main constituent)\n";
  out << "  " << PadRight("equilVel", 15) << Round(r.equilVel) << " "
      << VelocityUnit(u) << "  (equilibrium velocity of the area-prism relation)\n";
  Peaks(out, "  ", 15, u, r.velocity,
        "the largest velocity sample: the library's peak velocity is this flood peak");
  out << "\nSeries over 48 hours\n";
  SeriesTable(out, u, r.timeAxis, r.seaTide, r.bayTide, r.velocity);
}

void WriteSweep(std::ostream& out, Format format, const CaseInputs& inputs,
                const study::SweepResult& result) {
  const CaseInputs& c = inputs;
  const study::SweepResult& r = result;
  const std::size_t k = static_cast<std::size_t>(r.steps);
  if (format == Format::Json) {
    nlohmann::ordered_json j = study::SweepJson(c, r);
    j["reading"] = study::ReadingJson(study::ReadResult(c, r));
    out << j.dump(2) << "\n";
    return;
  }
  if (r.crossing || r.criterion != study::Criterion::Flood) {
    WriteSweeps(out, format, c, {r});  // output_models.cpp
    return;
  }
  if (format == Format::Csv) {
    out << study::SweepCsv(r);
    return;
  }
  const std::int32_t u = c.unitSystem;
  TableInputs(out, c, study::Mode::Sweep);
  out << "\nSweep: " << study::Counted(static_cast<std::uint64_t>(r.steps), "step", "steps")
      << ", trial areas " << Round(r.sweepArea[0]) << " to " << Round(r.sweepArea[k - 1])
      << " " << AreaUnit(u) << "\n";
  out << "  " << study::SweepEndSentence(study::HowSweepEnded(u, r), u) << "\n";
  if (r.crossingFound) {
    out << "  crossing (last, as the library reports it)\n";
    out << "    " << PadRight("crossArea", 13) << Round(r.crossArea) << " "
        << AreaUnit(u) << "\n";
    out << "    " << PadRight("crossVel", 13) << Round(r.crossVel) << " "
        << VelocityUnit(u) << "\n";
    out << "    " << PadRight("ampRatio", 13) << Round(r.ampRatio) << "\n";
    out << "    " << PadRight("hydRadius", 13) << Round(r.hydRadius) << " "
        << LengthUnit(u) << "\n";
    Peaks(out, "    ", 13, u, r.velocity,
          "largest velocity sample at the crossing area; the library's peakVel curve holds "
          "this flood peak for each trial area");
    const std::string note = study::CrossingEvaluationNote(u);
    if (!note.empty()) out << "    (" << note << ")\n";
  } else {
    out << "  no crossing: the peak-velocity and equilibrium-velocity curves "
           "do not cross\n";
  }
  out << "\nEquilibria (where peak velocity = equilibrium velocity)\n";
  EquilibriumLines(out, u, r.equilibria,
                   r.crossingFound ? "the library's crossing, refined" : "");
  // Where an inlet opened at each area goes.
  const study::Reading reading = study::ReadResult(c, r);
  if (!reading.verdict.empty()) out << "\nReading: " << reading.verdict << ".\n";
  for (const std::string& note : reading.notes) out << "  Note: " << note << ".\n";
  out << "\nStability curves\n";
  const std::string h[] = {"step", WithUnit("sweepArea", AreaUnit(u)),
                           WithUnit("peakVel", VelocityUnit(u)),
                           WithUnit("equilVel", VelocityUnit(u))};
  out << "  " << PadLeft(h[0], 4);
  for (int i = 1; i < 4; ++i) out << "  " << PadLeft(h[i], 17);
  out << "\n";
  for (std::size_t i = 0; i < k; ++i) {
    out << "  " << PadLeft(std::to_string(i + 1), 4) << "  "
        << PadLeft(Round(r.sweepArea[i]), 17) << "  "
        << PadLeft(Round(r.peakVel[i]), 17) << "  "
        << PadLeft(Round(r.equilVel[i]), 17) << "\n";
  }
}

}  // namespace zef::cli
