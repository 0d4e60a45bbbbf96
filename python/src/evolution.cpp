// The binding of the evolution study (study/evolution/): the case from a
// dict of inputs, the [evolution] settings and the events from theirs, the
// figures as the study's JSON text (which _evolve.py turns into frames).
#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "python/src/bindings.h"
#include "study/case/case_error.h"
#include "study/evolution/evolution_case.h"
#include "study/evolution/evolution_output.h"
#include "study/evolution/evolution_reading.h"
#include "study/evolution/history.h"
#include "study/evolution/storms.h"
#include "study/evolution/system_evolution.h"
#include "study/models/model_registry.h"
#include "study/runs/run.h"
#include "study/systems/system_equilibria.h"

namespace py = pybind11;
namespace study = zef::study;

namespace {

// AwaitWork - the result of `work`, a study running on a thread of its own,
// waited for with the GIL released a tenth of a second at a time; between
// waits, with the GIL held, Ctrl-C is looked for and `report()` called.
// Ctrl-C, or an error that `report` raises, calls `halt()` (which stops the
// work and waits for it, the GIL released) and is raised here.
template <class T, class Report, class Halt>
T AwaitWork(std::future<T>& work, Report report, Halt halt) {
  for (;;) {
    std::future_status status;
    {
      py::gil_scoped_release unlocked;
      status = work.wait_for(std::chrono::milliseconds(100));
    }
    if (status == std::future_status::ready) return work.get();
    if (PyErr_CheckSignals() != 0) {
      py::error_already_set interrupted;  // taken with the GIL held
      halt();
      // pybind11's own idiom: the error taken from Python is raised again.
      throw interrupted;  // NOLINT(cert-err09-cpp,cert-err61-cpp,misc-throw-by-value-catch-by-reference)
    }
    try {
      report();
    } catch (const py::error_already_set&) {
      halt();  // the callback's error ends the study, as Ctrl-C does
      throw;
    }
  }
}

// Runs the evolution study on Python inputs and returns its figures as JSON text. ValueOf turns
// each setting and event field into an InputValue; Evolve collects the problems of settings,
// events and model into one ValueError, and only a case free of them is planned and run. The plan
// feeds both the history and the optional storm study, and that part runs without the GIL.
study::InputValue ValueOf(const py::handle& v) {
  // Tested before int, since Python's bool is a subclass of int and True would pass as 1.
  if (py::isinstance<py::bool_>(v)) return study::InputValue::FromOther("bool");
  if (py::isinstance<py::int_>(v)) {
    try {
      return study::InputValue::FromInteger(v.cast<std::int64_t>());
    } catch (const py::cast_error&) {
      // An integer beyond 64 bits goes on as its decimal text.
      return study::InputValue::FromText(py::str(v).cast<std::string>());
    }
  }
  if (py::isinstance<py::float_>(v)) return study::InputValue::FromReal(v.cast<double>());
  if (py::isinstance<py::str>(v)) return study::InputValue::FromString(v.cast<std::string>());
  // A NumPy scalar or another number: by its own conversion.
  if (py::hasattr(v, "__index__")) return study::InputValue::FromInteger(v.attr("__index__")().cast<std::int64_t>());
  // Comes after __index__ because NumPy integers have both methods and must stay integers.
  if (py::hasattr(v, "__float__")) return study::InputValue::FromReal(v.attr("__float__")().cast<double>());
  return study::InputValue::FromOther(py::str(py::type::of(v).attr("__name__")).cast<std::string>());
}

py::tuple Evolve(const py::dict& values, const py::dict& evolution, const py::list& events,
                 const std::string& modelName, const std::string& criterionName,
                 unsigned threads, const py::object& progress) {
  std::string problem;
  const study::Model* model = study::ModelByName(modelName, problem);
  if (!model) throw py::value_error("model: " + problem);
  const std::optional<study::Criterion> criterion = study::CriterionFromName(criterionName);
  if (!criterion)
    throw py::value_error("criterion: unknown criterion \"" + study::ForMessage(criterionName) +
                          "\" (use " + study::CriterionChoices() + ")");
  study::EvolutionCase c;
  c.inputs = BuildCase(study::Mode::Sweep, values);
  std::vector<std::string> errors;
  for (const auto& [key, value] : evolution) {
    const std::string k = py::str(key).cast<std::string>();
    if (!study::SetEvolutionValue(c.settings, k, ValueOf(value), problem))
      errors.push_back(study::ForMessage(k) + ": " + problem);
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    const std::string name = "events[" + std::to_string(i) + "]";
    if (!py::isinstance<py::dict>(events[i])) {
      errors.push_back(name + ": must be a dict of year, and volume or to_area");
      continue;
    }
    study::EvolutionEvent e;
    bool gaveYear = false, gaveVolume = false;
    for (const auto& [key, value] : events[i].cast<py::dict>()) {
      const std::string k = py::str(key).cast<std::string>();
      if (!study::SetEventField(e, k, ValueOf(value), gaveYear, problem))
        errors.push_back(name + ": " + study::ForMessage(k) + ": " + problem);
      gaveVolume = gaveVolume || k == "volume";
    }
    if (!gaveYear) errors.push_back(name + ": year: is missing");
    if (gaveVolume == e.setsArea) errors.push_back(name + ": give one of volume and to_area");
    c.settings.events.push_back(e);
  }
  if (errors.empty())
    for (const study::CaseError& e : study::CheckEvolution(c.settings, c.inputs, study::KeyStyle::Snake))
      errors.push_back(e.key.rfind("event #", 0) == 0
                           ? "events[" + std::to_string(std::stoul(e.key.substr(7)) - 1) + "]: " + e.what
                           : e.Text());
  const std::string refused = study::Refusals(c.inputs, *model);
  if (!refused.empty()) errors.push_back(study::SnakeCaseKeys(refused));
  if (!errors.empty()) {
    std::string all;
    for (const std::string& e : errors) all += (all.empty() ? "" : "; ") + e;
    throw py::value_error(all);
  }
  // The study runs on a thread of its own while this one, every tenth of a
  // second, reports the storm histories done and looks for Ctrl-C, which
  // stops the histories (those under way finish) and raises
  // KeyboardInterrupt here.
  study::StormWatch watch;
  const std::uint64_t total = c.settings.stormRate > 0.0 ? c.settings.histories : 0;
  // The sweep the evolution runs on, read as every front end reads a
  // sweep: its warnings and notes said, no evolution where it carries no
  // verdict.
  study::Reading reading;
  std::vector<std::string> historyNotes;
  std::future<std::string> work = std::async(std::launch::async, [&]() {
    const study::EvolutionPlan plan = study::PlanEvolution(c, *model, *criterion);
    reading = study::EvolutionReading(c, plan, *model, study::ModelSpelling::Python);
    if (const std::string cannot = study::CannotEvolve(reading); !cannot.empty())
      throw std::invalid_argument(cannot);
    const study::History history = study::RunHistory(plan);
    historyNotes = study::HistoryNotes(c, plan, history);
    std::optional<study::StormStudy> storms;
    if (c.settings.stormRate > 0.0) storms = study::RunStorms(plan, c.settings, threads,
                                                              study::DefaultTolerance, {}, {},
                                                              &watch);
    return study::EvolutionJson(c, plan, history, storms).dump();
  });
  std::uint64_t reported = 0;
  const auto halt = [&]() {
    watch.stop = true;
    py::gil_scoped_release unlocked;
    work.wait();
  };
  const auto report = [&]() {
    const std::uint64_t done = watch.done.load();
    if (progress.is_none() || done == reported) return;
    reported = done;
    progress(done, total);
  };
  std::string json;
  try {
    json = AwaitWork(work, report, halt);
  } catch (const std::invalid_argument& e) {
    throw py::value_error(study::SnakeCaseKeys(e.what()));
  }
  if (!progress.is_none() && total > 0 && reported != total) progress(total, total);
  py::list warnings;
  for (const std::string& w : study::EvolutionWarnings(c.settings, study::KeyStyle::Snake))
    warnings.append(w);
  for (const std::string& w : reading.warnings) warnings.append(study::SnakeCaseKeys(w));
  for (const std::string& n : reading.notes) warnings.append(study::SnakeCaseKeys(n));
  // What the history noted (held at a jump, a deposit that overfilled the
  // channel, events after closure), as the tool's evolve warns of it.
  for (const std::string& n : historyNotes) warnings.append(study::SnakeCaseKeys(n));
  return py::make_tuple(json, warnings);
}

// Thrown by the storm study's progress between its chunks of histories when
// Ctrl-C or the callback's error asks it to stop.
struct Stopped {};

// A system's areas through time from the text of its file, as
// `zefcalc evolve` runs it: the study's JSON text and its notes (events
// after their inlet closed). The work runs on a thread of its own while
// this one, every tenth of a second, reports progress as progress(what,
// done, total): the storm histories done ("history"), then under trends
// the tracked years whose equilibria are searched ("year"); and looks for
// Ctrl-C, which stops the histories at the end of their chunk (a
// hundredth of them, 64 at least) and a search at the end of its scan's
// grid line, and raises KeyboardInterrupt here.
py::tuple EvolveSystem(const std::string& text, const std::string& origin,
                       const std::string& criterionName, unsigned threads,
                       const py::object& progress) {
  const std::optional<study::Criterion> criterion = study::CriterionFromName(criterionName);
  if (!criterion)
    throw py::value_error("criterion: unknown criterion \"" + study::ForMessage(criterionName) +
                          "\" (use " + study::CriterionChoices() + ")");
  std::vector<std::string> errors;
  const std::optional<study::SystemEvolutionCase> c =
      study::ReadSystemEvolutionText(text, origin, errors);
  if (!c) {
    std::string all;
    for (const std::string& e : errors) all += (all.empty() ? "" : "; ") + e;
    throw py::value_error(all);  // the file's messages, its keys as written there
  }
  const study::SystemModel model(c->system, *criterion);
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::size_t> yearsDone{0}, yearsTotal{0};
  std::atomic<bool> stop{false};
  const std::uint64_t total = c->settings.stormRate > 0.0 ? c->settings.histories : 0;
  std::vector<std::string> notes;
  std::future<std::string> work = std::async(std::launch::async, [&]() {
    const study::SystemHistory h = study::RunSystemHistory(model, c->settings);
    std::optional<study::SystemStormStudy> mc;
    if (total > 0)
      mc = study::RunSystemStorms(model, c->settings, threads, [&](std::uint64_t n) {
        done = n;
        if (stop) throw Stopped{};
      });
    study::EquilibriumSearchOptions search;
    search.threads = threads;
    search.progress = [&](std::size_t, std::size_t) {
      if (stop) throw Stopped{};
    };
    // Under trends a search a tracked year, each counted.
    const study::SystemEquilibriumTrack track =
        study::HasTrends(c->settings)
            ? study::TrackSystemEquilibria(model, c->settings, search,
                                           [&](std::size_t n, std::size_t all) {
                                             yearsTotal = all;
                                             yearsDone = n;
                                             if (stop) throw Stopped{};
                                           })
            : study::TrackSystemEquilibria(model, c->settings, search);
    notes = study::SystemHistoryNotes(model, h);
    return study::SystemEvolutionJson(model, c->settings, h, track.equilibria.front(), mc, &track)
        .dump();
  });
  // Stops the work and waits for it, the GIL released.
  const auto halt = [&]() {
    stop = true;
    py::gil_scoped_release unlocked;
    work.wait();
  };
  // The histories' count, then the years' (the histories are done before
  // the first year's search: their end is reported first).
  std::uint64_t reported = 0;
  std::size_t yearsReported = 0;
  const auto report = [&](bool last) {
    if (progress.is_none()) return;
    const std::uint64_t now = last && total > 0 ? total : done.load();
    const std::size_t years = yearsDone.load(), all = yearsTotal.load();
    const bool finished = last || years > 0;
    if (now != reported || (finished && total > 0 && reported != total)) {
      reported = finished ? total : now;
      progress("history", reported, total);
    }
    if (years != yearsReported) {
      yearsReported = years;
      progress("year", years, all);
    }
  };
  std::string json;
  try {
    json = AwaitWork(work, [&]() { report(false); }, halt);
  } catch (const std::invalid_argument& e) {
    throw py::value_error(origin + ": " + e.what());
  }
  report(true);
  py::list said;
  for (const std::string& n : notes) said.append(n);
  return py::make_tuple(json, said);
}

}  // namespace

void BindEvolution(py::module_& m) {
  m.def("evolve_system", &EvolveSystem, py::arg("text"), py::arg("origin"), py::arg("criterion"),
        py::arg("threads"), py::arg("progress") = py::none(),
        "A system's areas through time from its file's text: the study's JSON text and its "
        "notes; progress(what, done, total) every tenth of a second of the storm histories "
        "(what 'history') and, under trends, of the years whose equilibria are searched "
        "('year'); Ctrl-C stops them.");
  m.def("evolve", &Evolve, py::arg("values"), py::arg("evolution"), py::arg("events"),
        py::arg("model"), py::arg("criterion"), py::arg("threads"),
        py::arg("progress") = py::none(),
        "The inlet's area through time: the study's JSON text and the settings' warnings "
        "(what the run does not use); progress(done, total) "
        "of the storm histories every tenth of a second; Ctrl-C stops them.");
}
