#include "tools/zefcalc/output/output_text.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "study/case/keys.h"
#include "study/case/model_numbers.h"
#include "study/case/number_format.h"
#include "study/case/relations.h"

namespace zef::cli::text {

using study::CaseInputs;
using study::Key;
using study::LengthUnit;
using study::VelocityUnit;

std::string SeaInputText(const CaseInputs& inputs, Key key) {
  const CaseInputs& c = inputs;
  const std::int32_t u = c.unitSystem;
  if (key == Key::SeaLevelFile) {
    const std::size_t n = c.seaLevel.time.size();
    std::string s = c.seaLevelFile;
    if (n >= 2)
      s += " (" + std::to_string(n) + " samples over " +
           Round((c.seaLevel.time.back() - c.seaLevel.time.front()) / study::SecondsPerHour, 4) + " h)";
    return s;
  }
  std::string s;
  for (std::size_t k = 0; k < c.constituents.size(); ++k) {
    const study::Constituent& t = c.constituents[k];
    if (k > 0) s += "\n" + std::string(17, ' ');
    s += Round(t.amplitude) + " " + study::LengthUnit(u) + ", period " + Round(t.period) +
         " s, phase " + Round(t.phaseDeg) + " deg";
  }
  return s;
}


namespace {

// A number for reading shows no sign on a zero: -0, and a small negative
// number rounded to zeros, read as 0 (JSON and CSV keep the sign bit).
std::string Unsigned0(std::string s) {
  // Works on the finished text, since rounding decides what is zero: "-0.000" becomes "0.000",
  // while "-0.5" and "-inf" hold another character and keep their sign.
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
    s.erase(0, 1);
  return s;
}

}  // namespace

// A number rounded for reading.
std::string Round(double v, int digits) {
  // Tested before printf, whose spelling of these values can differ between platforms.
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  // Counts significant digits, not decimals: with 6, 1234567 gives "1.23457e+06" and 0.25 stays
  // "0.25".
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return Unsigned0(buf);
}

std::string Fixed(double v, int decimals) {
  // Round spells the non-finite values, so both functions agree on them.
  if (!std::isfinite(v)) return Round(v);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return Unsigned0(buf);
}

std::string PadLeft(const std::string& s, std::size_t width) {
  // The width is a minimum: longer text comes back whole and shifts its row rather than losing
  // digits. The size test also keeps the unsigned subtraction from wrapping.
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string PadRight(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string WithUnit(const std::string& name, const char* unit) {
  // The unit is dereferenced at once, so it must be a string, "" and not null, when there is none.
  return *unit ? name + " [" + unit + "]" : name;
}

void TableInputs(std::ostream& out, const CaseInputs& c, study::Mode mode) {
  out << "Inputs (" << study::UnitSystemName(c.unitSystem) << " units)\n";
  for (Key key : study::AllKeys()) {
    if (!study::KeyListed(c, key, mode)) continue;
    std::string value;
    // Path and table inputs are not single numbers, so they are taken out before the last branch
    // asks GetValue for one.
    if (study::KindOf(key) == study::KeyKind::Path || study::KindOf(key) == study::KeyKind::Tables)
      value = SeaInputText(c, key);
    else if (key == Key::UnitSystem)
      value = std::to_string(c.unitSystem) + " (" +
              study::UnitSystemName(c.unitSystem) + ")";
    else if (key == Key::RelationSet)
      value = std::to_string(c.relationSet) + " (" +
              study::RelationName(c.relationSet, c.unitSystem, c.prismCoef, c.prismExp) +
              ")";
    else
      value = Unsigned0(study::FormatShortest(study::GetValue(c, key)));
    const char* unit = study::KeyUnit(key, c.unitSystem);
    out << "  " << PadRight(study::KeyName(key), 15) << value
        << (*unit ? std::string(" ") + unit : std::string()) << "\n";
  }
}

void EquilibriumLines(std::ostream& out, std::int32_t units,
                      const std::vector<study::Equilibrium>& equilibria,
                      const std::string& lastNote) {
  if (equilibria.empty()) {
    out << "  none\n";
    return;
  }
  out << "  " << PadLeft(WithUnit("area", study::AreaUnit(units)), 14) << "  "
      << PadLeft(WithUnit("velocity", VelocityUnit(units)), 15) << "  kind\n";
  for (std::size_t i = 0; i < equilibria.size(); ++i) {
    const study::Equilibrium& e = equilibria[i];
    out << "  " << PadLeft(Round(study::BestArea(e)), 14) << "  "
        << PadLeft(Round(study::BestVelocity(e)), 15) << "  "
        << study::KindName(e.kind);
    // The velocity of a jump is the equilibrium velocity there: the peak
    // passes it by a jump, not a crossing.
    if (e.jump) out << "  (the peak jumps across it)";
    if (i + 1 == equilibria.size() && !lastNote.empty()) out << "  (" << lastNote << ")";
    out << "\n";
  }
}

void SeriesTable(std::ostream& out, std::int32_t units,
                 const study::Series& time, const study::Series& sea,
                 const study::Series& bay, const study::Series& vel) {
  const std::string h[] = {"time [h]",
                           WithUnit("seaTide", LengthUnit(units)),
                           WithUnit("bayTide", LengthUnit(units)),
                           WithUnit("velocity", VelocityUnit(units))};
  out << "  " << PadLeft(h[0], 9);
  for (int i = 1; i < 4; ++i) out << "  " << PadLeft(h[i], 16);
  out << "\n";
  // The length of `time` sets the row count; the other three series must be at least as long, as
  // they are indexed unchecked.
  for (std::size_t j = 0; j < time.size(); ++j) {
    out << "  " << PadLeft(Fixed(time[j], 1), 9) << "  "
        << PadLeft(Fixed(sea[j], 6), 16) << "  " << PadLeft(Fixed(bay[j], 6), 16)
        << "  " << PadLeft(Fixed(vel[j], 6), 16) << "\n";
  }
}

}  // namespace zef::cli::text
