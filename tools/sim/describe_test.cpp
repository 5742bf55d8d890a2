// Tests of --describe: what it lists of each chart of the three libraries is the chart's own
// definition (charts/leak, charts/valve), read here from those definitions, in both its forms, named
// as a run's options, columns and files name things.
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hosting/chart_definition.h"
#include "leak/leak_chart.h"
#include "run_command_line.h"
#include "sim_run_fixture.h"
#include "valve/valve_charts.h"

namespace tarvik::sim {
namespace {

using chart::ChartDefinition;
using chart::DataScope;
using nlohmann::json;

class Describe : public sim_runs::SimRunFixture {
 protected:
  // Puts the built library for `model` first, where the command line takes LIB, ahead of the given
  // options.
  static sim_runs::RunOutcome describe(const std::string& model, std::vector<std::string> options) {
    options.insert(options.begin(), std::string(TARVIK_BLOCK_LIBRARY_DIR) + "/" + model + "_sfun.so");
    return run(options);
  }
};

struct Library {
  std::string model;
  std::vector<ChartDefinition> charts;
};

std::vector<Library> libraries() {
  // Three libraries: one with the single leak chart, and the two valve models with the charts
  // their definitions list.
  std::vector<Library> result{{"tarvik_complet_IHM", {leak::leakChartDefinition()}}};
  for (const char* model : {"tarvik_RearmementDeclenchement2", "tarvik_RearmementDeclenchement"})
    result.push_back({model, valve::valveCharts(model)});
  return result;
}

// The data of one scope in block order: by port for inputs and outputs, by dialog position for
// parameters.
std::vector<chart::DatumDescription> dataOf(const ChartDefinition& chart, DataScope scope) {
  std::vector<chart::DatumDescription> data;
  for (const auto& datum : chart.description.data) {
    if (datum.scope == scope) data.push_back(datum);
  }
  std::sort(data.begin(), data.end(), [](const auto& a, const auto& b) {
    // Ports order the inputs and outputs. Parameters share a port value, so `dialogIndex` orders
    // them.
    return a.port != b.port ? a.port < b.port : a.dialogIndex < b.dialogIndex;
  });
  return data;
}

// How the block-diagram tool writes the three port types, and the values the integer ones hold.
json expectedType(chart::SignalType type) {
  switch (type) {
    case chart::SignalType::UInt16: return {{"type", "uint16"}, {"min", 0}, {"max", 65535}};
    case chart::SignalType::Boolean: return {{"type", "boolean"}, {"min", 0}, {"max", 1}};
    // Double has no range and falls through to the plain type, matching `portJson`, which writes
    // min and max only for a ranged type.
    case chart::SignalType::Double: break;
  }
  return {{"type", "double"}};
}

json expectedPort(const chart::DatumDescription& datum, std::size_t port, const char* direction,
                  chart::SignalType type) {
  json expected = {{"name", datum.name}, {"direction", direction}, {"port", port}};
  expected.update(expectedType(type));
  return expected;
}

// The chart's definition in the JSON form --describe=json writes for a run of that chart alone.
json expectedChart(const ChartDefinition& chart) {
  // The expectation is built as plain json, whose objects compare without regard to key order. The
  // test therefore checks content but not the order that ordered_json writes.
  json ports = json::array();
  const auto inputs = dataOf(chart, DataScope::Input);
  const auto outputs = dataOf(chart, DataScope::Output);
  // `at` throws when the definition lists fewer types than ports, which fails the test rather than
  // reading past the end.
  for (std::size_t i = 0; i < inputs.size(); ++i)
    ports.push_back(expectedPort(inputs[i], i + 1, "input", chart.inputTypes.at(i)));
  for (std::size_t i = 0; i < outputs.size(); ++i)
    ports.push_back(expectedPort(outputs[i], i + 1, "output", chart.outputTypes.at(i)));
  json parameters = json::array();
  for (const auto& datum : dataOf(chart, DataScope::Parameter))
    parameters.push_back({{"name", datum.name}, {"position", datum.dialogIndex + 1}});
  // A negative state number, meaning no parent or no source, becomes null, as `optionalText`
  // writes it.
  const auto column = [&](int state) {
    return state < 0 ? json(nullptr)
                     : json("Chart/" + chart.description.states.at(static_cast<std::size_t>(state)).path);
  };
  json states = json::array();
  for (const auto& state : chart.description.states)
    states.push_back({{"name", column(state.number)}, {"parent", column(state.parent)}, {"parallel", state.parallel}});
  json transitions = json::array();
  for (const auto& t : chart.description.transitions) {
    transitions.push_back({{"number", t.number},
                           {"source", column(t.source)},
                           {"destination", column(t.destination)},
                           {"label", t.label}});
  }
  json cells = json::array();
  for (std::size_t i = 0; i < chart.savedState.size(); ++i) {
    cells.push_back({{"entry", i + 1},
                     {"name", chart.savedState[i].descriptor.name},
                     {"class", std::string(chart::className(chart.savedState[i].cellClass))}});
  }
  return {{"chart", chart.number},      {"ports", ports},     {"parameters", parameters}, {"states", states},
          {"transitions", transitions}, {"savedState", cells}};
}

// Transition names are the describer's own wording ("SOURCE -> DESTINATION"); the rest is data.
json withoutTransitionNames(json chart) {
  // `expectedChart` builds no names, so both sides drop them.
  // `TheTextListsWhatTheJsonListsInTheSameOrder` still checks that each name appears in the text
  // form.
  for (auto& transition : chart["transitions"]) transition.erase("name");
  return chart;
}

TEST_F(Describe, EachChartAsJsonIsTheChartsOwnDefinition) {
  for (const Library& library : libraries()) {
    ASSERT_FALSE(library.charts.empty());
    for (const ChartDefinition& chart : library.charts) {
      // With --chart N the document holds exactly that chart, with names unqualified, because the
      // diagram then has one block.
      const sim_runs::RunOutcome outcome =
          describe(library.model, {"--describe=json", "--chart", std::to_string(chart.number)});
      ASSERT_EQ(outcome.status, kSucceeded) << library.model << " chart " << chart.number << ": " << outcome.err;
      const json document = json::parse(outcome.out);
      EXPECT_EQ(document.at("library"), library.model);
      ASSERT_EQ(document.at("charts").size(), 1u);
      EXPECT_EQ(withoutTransitionNames(document["charts"][0]), expectedChart(chart))
          << library.model << " chart " << chart.number;
      // The parameter count is checked against the definition's parameter types too, a second
      // source beside the data scopes that `expectedChart` uses.
      EXPECT_EQ(document["charts"][0]["parameters"].size(), chart.parameterTypes.size());
    }
  }
}

// Without --chart, a description covers every chart as --chart all runs them: in a library of
// several, each name carries its chart, as the columns of such a run do.
TEST_F(Describe, EveryChartIsDescribedNamedAsARunOfAllChartsNamesIt) {
  for (const Library& library : libraries()) {
    const sim_runs::RunOutcome whole = describe(library.model, {"--describe=json"});
    ASSERT_EQ(whole.status, kSucceeded) << whole.err;
    // Leaving out --chart must produce byte for byte what --chart all produces.
    EXPECT_EQ(describe(library.model, {"--describe=json", "--chart", "all"}).out, whole.out) << library.model;
    const json document = json::parse(whole.out);
    ASSERT_EQ(document.at("charts").size(), library.charts.size()) << library.model;
    for (std::size_t c = 0; c < library.charts.size(); ++c) {
      const ChartDefinition& chart = library.charts[c];
      json expected = expectedChart(chart);
      // Qualification applies only in a library of several charts. Example: in chart 2,
      // "Chart/Idle" becomes "2.Chart/Idle". The prefix goes on port, parameter and state names,
      // on non-null parents and on transition ends.
      if (library.charts.size() > 1) {
        const std::string prefix = std::to_string(chart.number) + ".";
        for (const char* list : {"ports", "parameters", "states"}) {
          for (auto& item : expected[list]) item["name"] = prefix + item["name"].get<std::string>();
        }
        for (auto& state : expected["states"]) {
          if (!state["parent"].is_null()) state["parent"] = prefix + state["parent"].get<std::string>();
        }
        for (auto& transition : expected["transitions"]) {
          for (const char* end : {"source", "destination"}) {
            if (!transition[end].is_null()) transition[end] = prefix + transition[end].get<std::string>();
          }
        }
      }
      EXPECT_EQ(withoutTransitionNames(document["charts"][c]), expected) << library.model << " chart " << chart.number;
    }
  }
}

// The text form lists the same names, in the same order, with each port's type and range.
TEST_F(Describe, TheTextListsWhatTheJsonListsInTheSameOrder) {
  for (const Library& library : libraries()) {
    const sim_runs::RunOutcome text = describe(library.model, {"--describe"});
    ASSERT_EQ(text.status, kSucceeded) << text.err;
    const json document = json::parse(describe(library.model, {"--describe=json"}).out);
    // `at` carries over from piece to piece and from chart to chart, so each piece must be found
    // after the previous one. This checks order, not adjacency: other text may lie between pieces.
    std::size_t at = 0;
    for (const auto& chart : document["charts"]) {
      const auto expect = [&](const std::string& piece) {
        const std::size_t found = text.out.find(piece, at);
        ASSERT_NE(found, std::string::npos) << library.model << ": '" << piece << "' after offset " << at;
        at = found + piece.size();
      };
      expect(fmt::format("{}, chart {}\n", library.model, chart["chart"].get<int>()));
      for (const auto& port : chart["ports"]) {
        expect(port["name"].get<std::string>() + " ");
        std::string type = port["type"].get<std::string>();
        // Example: a boolean port reads "boolean (0 or 1)" and a uint16 port reads "uint16 (0 to
        // 65535)". A double port has no range, so nothing follows its type.
        if (port.contains("max"))
          type += fmt::format(" ({} {} {})", port["min"].get<int>(), port["max"] == 1 ? "or" : "to",
                              port["max"].get<int>());
        expect(type + "\n");
      }
      for (const auto& parameter : chart["parameters"])
        expect(fmt::format("{}  {}\n", parameter["position"].get<int>(), parameter["name"].get<std::string>()));
      // States, transitions and saved cells are checked only as names appearing in order, not as
      // whole lines.
      for (const auto& state : chart["states"]) expect(state["name"].get<std::string>());
      for (const auto& transition : chart["transitions"]) expect(transition["name"].get<std::string>());
      for (const auto& cell : chart["savedState"]) expect(cell["name"].get<std::string>());
    }
  }
}

}  // namespace
}  // namespace tarvik::sim
