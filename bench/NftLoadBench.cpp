// NFT loading of one owner with 100 demo NFTs against the dev node: cold (empty cache, every metadata
// account, document and image fetched) and warm (served from the cache). Starts its own dev node.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "../tests/support/DevNodeProcess.h"
#include "cli/NftLoadRun.h"
#include "core/Log.h"

namespace {

// What the cold and warm benchmarks share: the node that serves the NFTs, the owner they are
// loaded for, and the cache folder.
struct Collection {
  std::unique_ptr<vantry::testing::DevNodeProcess> node;
  vantry::chain::PublicKey owner;
  std::filesystem::path cache;
};

Collection& Shared() {
  // Built on the first call, so the node starts only once a benchmark runs, and later calls get
  // the same node and folder.
  static Collection c = [] {
    vantry::core::Log::SetStderrLevel(vantry::core::LogLevel::Error);
    Collection made;
    made.node = std::make_unique<vantry::testing::DevNodeProcess>(std::vector<std::string>{"--seed", "100"}, 120);
    auto collection = nlohmann::json::parse(made.node->AdminCall("GET", "/admin/collection"));
    made.owner = *vantry::chain::PublicKey::FromBase58(collection["demoOwner"].get<std::string>());
    // The process id keeps simultaneous runs out of each other's cache.
    made.cache = std::filesystem::temp_directory_path() / ("vantry-bench-nfts-" + std::to_string(::getpid()));
    return made;
  }();
  return c;
}

void Load(benchmark::State& state, bool cold) {
  Collection& c = Shared();
  // Runs before the timed loop, so the warm benchmark does not depend on the cold one having run
  // first.
  if (!cold) (void)vantry::NftLoadRun::Run(c.node->Rpc(), c.owner, c.cache, true);  // fill the cache once
  for (auto _ : state) {
    auto stats = vantry::NftLoadRun::Run(c.node->Rpc(), c.owner, c.cache, cold);
    if (!stats) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError(stats.Error().c_str());
      break;
    }
    // Assigned, not added up: the report shows the last load's counts, not a sum over iterations.
    state.counters["nfts"] = static_cast<double>(stats->nfts);
    state.counters["rpcCalls"] = static_cast<double>(stats->rpcCalls);
    state.counters["httpGets"] = static_cast<double>(stats->httpGets);
  }
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

void BM_LoadHundredNftsCold(benchmark::State& state) { Load(state, true); }
void BM_LoadHundredNftsWarm(benchmark::State& state) { Load(state, false); }

}  // namespace

// A fixed count replaces the library's own search for an iteration count, so this makes five full
// loads per run.
BENCHMARK(BM_LoadHundredNftsCold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadHundredNftsWarm)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
