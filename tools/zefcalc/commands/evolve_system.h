// zefcalc evolve on a system file (study/evolution/system_evolution.h): the
// areas of every inlet through time, the system's equilibria beside them.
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
  bool plotGiven = false;  // --plot, likewise (not drawn for a system yet)
};

int RunSystemEvolve(const SystemEvolveRequest& r);

}  // namespace zef::cli

#endif
