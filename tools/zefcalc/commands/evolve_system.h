// zefcalc evolve on a system file (study/evolution/system_evolution.h): the
// areas of every inlet through time, the system's equilibria beside them;
// with --plot FILE the areas against the years in FILE, for two inlets
// their path over the flow diagram in FILE-flow, and with storms a fan
// chart per inlet in FILE-fan-K (K = 1, 2, ... in the file's order) and
// the probabilities of closure in FILE-closure.
#ifndef ZEFCALC_TOOLS_ZEFCALC_EVOLVE_SYSTEM_H
#define ZEFCALC_TOOLS_ZEFCALC_EVOLVE_SYSTEM_H

#include <string>
#include <vector>

namespace zef::cli {

struct SystemEvolveRequest {
  std::string path;     // the file, as named ("-": standard input)
  std::string text;     // its text
  std::string format;   // table, json or csv
  std::string output;   // -o, "" for standard output
  std::string criterion;
  unsigned threads = 0;
  bool setsGiven = false;  // --set, which a system does not take
  std::string plot;        // --plot FILE, "" for none (its extension checked)
};

int RunSystemEvolve(const SystemEvolveRequest& r);

}  // namespace zef::cli

#endif
