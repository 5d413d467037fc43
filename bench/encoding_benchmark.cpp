// Encoding throughput: encode_callsign and map_hardware_address over a fixed mix of realistic
// callsigns, beside libax25's ax25_aton_entry on the same callsigns. Prints the ratio of their
// median times per callsign at the end.

#include <benchmark/benchmark.h>
#include <netax25/axlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "encoding/ax25_address.h"
#include "encoding/hardware_address.h"

namespace {

constexpr std::size_t kCallsignCount = 10000;

// Callsigns of one to six letters and digits in the usual shape (prefix, digit, suffix),
// about half with an SSID from 1 to 15, from a fixed sequence so that every run uses the same.
std::vector<std::string> make_callsigns() {
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  const auto letter = [&] { return static_cast<char>('A' + next(26)); };
  std::vector<std::string> callsigns;
  callsigns.reserve(kCallsignCount);
  while (callsigns.size() < kCallsignCount) {
    std::string callsign;
    const std::uint32_t shape = next(10);
    if (shape == 0) {
      for (std::uint32_t i = 0, n = 1 + next(3); i < n; ++i) {
        callsign += letter();  // a short tactical name
      }
    } else {
      for (std::uint32_t i = 0, n = 1 + next(2); i < n; ++i) {
        callsign += letter();
      }
      callsign += static_cast<char>('0' + next(10));
      for (std::uint32_t i = 0, n = 1 + next(3); i < n && callsign.size() < 6; ++i) {
        callsign += letter();
      }
    }
    if (next(2) == 0) {
      callsign += '-';
      callsign += std::to_string(1 + next(15));
    }
    callsigns.push_back(callsign);
  }
  return callsigns;
}

const std::vector<std::string>& callsigns() {
  static const std::vector<std::string> all = make_callsigns();
  return all;
}

void BM_EncodeAndMap(benchmark::State& state) {
  Ax25Address field;
  HardwareAddress address;
  std::int32_t port_index = 0;
  for (auto _ : state) {
    for (const std::string& callsign : callsigns()) {
      encode_callsign(callsign.c_str(), field);
      map_hardware_address(field, port_index, address);
      port_index = (port_index + 1) & 15;
      benchmark::DoNotOptimize(address);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCallsignCount));
}
BENCHMARK(BM_EncodeAndMap);

void BM_Libax25AtonEntry(benchmark::State& state) {
  char field[7];
  for (auto _ : state) {
    for (const std::string& callsign : callsigns()) {
      benchmark::DoNotOptimize(ax25_aton_entry(callsign.c_str(), field));
      benchmark::DoNotOptimize(field);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCallsignCount));
}
BENCHMARK(BM_Libax25AtonEntry);

// Keeps the median time per iteration of each benchmark beside the usual console report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  double median(const std::string& name) const {
    const auto found = medians_.find(name);
    return found == medians_.end() ? 0.0 : found->second;
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

// Each benchmark runs several times, the runs of both interleaved, and the ratio compares
// medians, so that a moment's load on a shared machine does not decide it.
int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=9";
  char aggregates_only[] = "--benchmark_report_aggregates_only=true";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repetitions, aggregates_only, interleaving});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.median("BM_EncodeAndMap");
  const double theirs = reporter.median("BM_Libax25AtonEntry");
  if (ours > 0 && theirs > 0) {
    std::printf(
        "encoding: %.1f ns per callsign, libax25's ax25_aton_entry %.1f ns: %.2fx faster "
        "(goal: at least 3x)\n",
        ours / kCallsignCount, theirs / kCallsignCount, theirs / ours);
  }
  benchmark::Shutdown();
  return 0;
}
