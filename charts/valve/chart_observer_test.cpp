// Tests of what each chart tells the chart observer about its data: the value address it
// registers for every datum, and every datum's value when its gateway is entered. One table of
// the three charts, each run through a few steps that change its inputs, outputs and locals.
#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hosting/signal_access.h"
#include "testing/recording_observer.h"
#include "testing/valve_bench.h"

namespace tarvik::chart {
namespace {

using testing::RecordingObserver;

struct ChartCase {
  const char* model;
  int chart;
  std::size_t dataCount;
  std::vector<double> parameters;         // dialog order
  std::vector<std::vector<double>> rows;  // the inputs of each step, in port order
  std::map<std::string, double> localsAfterRows;
};

const std::vector<ChartCase>& chartCases() {
  static const std::vector<ChartCase> cases = {
      // debitMaxi 1000, debitMini 100, debitRupture 2000, volumeMaxi 500, volumeMini 140: the window
      // opened at step 3 (temps 12) has a = 360 / 900 = 0.4 and b = 500 - 0.4 * 1000 = 100; its
      // volume grows to 1 and then 2 at a flow of 200.
      {"tarvik_complet_IHM",
       1,
       18,
       {1000, 100, 2000, 500, 140},
       {{200, 190, 10, 0}, {200, 199, 11, 1}, {201, 200, 12, 0}, {200, 201, 30, 1}, {200, 200, 48, 0}},
       {{"tempsInitial", 12}, {"a", 0.4}, {"b", 100}}},
      // Closed, opening, tripped, open, then closing.
      {"tarvik_RearmementDeclenchement2", 1, 5, {}, {{1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}}, {}},
      // Top end, between the ends, bottom end, between, top end again.
      {"tarvik_RearmementDeclenchement", 2, 3, {}, {{10}, {-5}, {-90}, {-45}, {3}}, {}},
  };
  return cases;
}

// One block of a case's chart, brought up with the recording observer attached.
struct ObservedBlock {
  explicit ObservedBlock(const ChartCase& chartCase)
      : library(testing::libraryPath(chartCase.model), console),
        block(library, chartCase.model, chartCase.chart, 1.0, std::string(chartCase.model) + "/Chart") {
    library.host().attachObserver(&observer);
    for (std::size_t i = 0; i < chartCase.parameters.size(); ++i) {
      block.setDialogParameter(i, Array::doubleScalar(chartCase.parameters[i]));
    }
    block.bringUp();
  }

  const RecordingObserver::Registration& registration() {
    const auto* found = observer.registrationOf(block.block());
    if (!found) throw std::logic_error("the chart did not register with the observer");
    return *found;
  }

  void step(const std::vector<double>& row) {
    for (std::size_t port = 0; port < row.size(); ++port) block.setInput(port, row[port]);
    block.step();
  }

  // A chart local datum through the test point of that name.
  double local(const std::string& name) {
    for (const auto& entry : library.host().testPoints(block.block())->entries) {
      if (entry.signalName == name && entry.dataType == "real_T") return *static_cast<const double*>(entry.address);
    }
    throw std::out_of_range("no local test point " + name);
  }

  // What the block holds for each datum, by datum number, found without the observer: inputs as
  // set, outputs in the host's signals, parameters in the dialog, locals through test points.
  std::map<int, double> heldValues(const std::vector<double>& inputs) {
    std::map<int, double> values;
    for (const auto& datum : registration().description.data) {
      const auto port = static_cast<std::size_t>(datum.port);
      double value = 0.0;
      switch (datum.scope) {
        case DataScope::Input: value = inputs.at(port); break;
        case DataScope::Output: value = block.output(port); break;
        case DataScope::Parameter:
          value = block.block().dialogParameters.at(static_cast<std::size_t>(datum.dialogIndex))->numberAt(0);
          break;
        case DataScope::Local: value = local(datum.name); break;
      }
      values[datum.number] = value;
    }
    return values;
  }

  std::ostringstream console;
  RecordingObserver observer;
  sim::LoadedLibrary library;
  sim::SimBlock block;
};

// Every registered datum's address reads what the block holds now; input and output addresses
// are the very signals the host gave the block.
void expectAddressesReadHeldValues(ObservedBlock& observed, const std::vector<double>& inputs) {
  const auto held = observed.heldValues(inputs);
  for (const auto& datum : observed.registration().description.data) {
    SCOPED_TRACE(datum.name);
    if (!datum.address) {
      ADD_FAILURE() << "registered with no value address";
      continue;
    }
    EXPECT_EQ(readValue(datum.address, datum.type), held.at(datum.number));
    const auto port = static_cast<std::size_t>(datum.port);
    if (datum.scope == DataScope::Input) {
      EXPECT_EQ(datum.address, observed.block.block().inputs.at(port).address);
    } else if (datum.scope == DataScope::Output) {
      EXPECT_EQ(datum.address, observed.block.block().outputs.at(port).address);
    }
  }
}

TEST(ChartObserverData, EveryDatumIsRegisteredWithTheAddressOfItsValue) {
  for (const auto& chartCase : chartCases()) {
    SCOPED_TRACE(std::string(chartCase.model) + " chart " + std::to_string(chartCase.chart));
    ObservedBlock observed(chartCase);
    const auto& data = observed.registration().description.data;
    ASSERT_EQ(data.size(), chartCase.dataCount);
    for (std::size_t i = 0; i < data.size(); ++i) EXPECT_EQ(data[i].number, static_cast<int>(i));

    for (std::size_t i = 0; i < chartCase.rows.size(); ++i) {
      SCOPED_TRACE("after step " + std::to_string(i + 1));
      observed.step(chartCase.rows[i]);
      expectAddressesReadHeldValues(observed, chartCase.rows[i]);
    }
    for (const auto& [name, value] : chartCase.localsAfterRows) {
      const auto datum =
          std::find_if(data.begin(), data.end(), [&name = name](const auto& d) { return d.name == name; });
      if (datum == data.end() || !datum->address) {
        ADD_FAILURE() << "no value address for the local " << name;
        continue;
      }
      EXPECT_DOUBLE_EQ(readValue(datum->address, datum->type), value) << name;
    }

    // New parameter values are read into the storage that was registered.
    SCOPED_TRACE("after new parameter values");
    for (std::size_t i = 0; i < chartCase.parameters.size(); ++i) {
      observed.block.setDialogParameter(i, Array::doubleScalar(chartCase.parameters[i] + 1.0 + static_cast<double>(i)));
    }
    observed.block.processParameters();
    observed.step(chartCase.rows.back());
    expectAddressesReadHeldValues(observed, chartCase.rows.back());
  }
}

TEST(ChartObserverData, GatewayEntryGivesEveryDatumItsValueOnce) {
  for (const auto& chartCase : chartCases()) {
    SCOPED_TRACE(std::string(chartCase.model) + " chart " + std::to_string(chartCase.chart));
    ObservedBlock observed(chartCase);
    for (std::size_t i = 0; i < chartCase.rows.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i + 1));
      const auto& row = chartCase.rows[i];
      // At entry the block holds the new inputs and what the previous step left.
      const auto atEntry = observed.heldValues(row);
      observed.step(row);
      std::map<int, double> given;
      for (const auto& [number, value] : observed.registration().gatewayData) {
        EXPECT_TRUE(given.emplace(number, value).second) << "datum " << number << " given twice";
      }
      EXPECT_EQ(given.size(), chartCase.dataCount);
      EXPECT_EQ(given, atEntry);
    }
  }
}

}  // namespace
}  // namespace tarvik::chart
