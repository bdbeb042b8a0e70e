// What the player waits for, timed on the real game binary beside a plain JavaScript loader (bench/peer)
// against the same dev node in the same run, printed as one table with ratios:
// - GameNftLoad: login with the in-app wallet → NFTs loaded, headless with frames paced as in the window
//   (the automation's `wait`), cold (a fresh data folder, so the node's gift mints the collection to the new
//   wallet) and warm (a second start on that folder), for each collection size; with the longest frame
//   step seen meanwhile;
// - PeakMemory: the peak resident memory of those game processes, and of the peer; and the game's peak
//   from the login on (the login's key derivation, Argon2id with 64 MiB, sets the process's peak alone);
// - StartToFirstFrame: exec → the first frame drawn in a window (SDL's dummy video driver), beside a bare
//   SDL2 program that opens the same window and draws one frame.
//
//   game_bench [--nfts 100,1000] [--runs 3]
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/support/DevNodeProcess.h"
#include "../tests/support/GameProcess.h"

extern char** environ;

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's resident high-water mark, kilobytes (/proc/<pid>/status VmHWM); 0 when unreadable.
long PeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// Starts the high-water mark afresh at the current resident size (Linux: clear_refs 5).
void ResetPeak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

fs::path TempFolder(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("vantry-gamebench-" + std::to_string(::getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A child process whose stdout (or stderr, where the game logs) is read line by line; the other one goes
// to /dev/null. Its peak memory is known once it has ended.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env = {}, bool readStderr = false) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], readStderr ? 2 : 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, readStderr ? 1 : 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> envText(env);
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : const_cast<std::vector<std::string>&>(args)) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawnp(&_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
      throw std::runtime_error("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    _out = out[0];
  }
  ~Child() {
    if (_out >= 0) ::close(_out);
    if (_pid > 0) {
      ::kill(_pid, SIGKILL);
      ::waitpid(_pid, nullptr, 0);
    }
  }
  // The next line of stdout containing `text`, or none at its end or after `seconds`.
  std::optional<std::string> LineWith(const std::string& text, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      for (auto nl = _buffer.find('\n'); nl != std::string::npos; nl = _buffer.find('\n')) {
        std::string line = _buffer.substr(0, nl);
        _buffer.erase(0, nl + 1);
        if (line.find(text) != std::string::npos) return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{_out, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[4096];
      ssize_t n = ::read(_out, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      _buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Waits for the end; the peak resident memory in kilobytes.
  long Finish() {
    int status = 0;
    rusage usage{};
    ::wait4(_pid, &status, 0, &usage);
    _pid = -1;
    return usage.ru_maxrss;
  }

 private:
  pid_t _pid = -1;
  int _out = -1;
  std::string _buffer;
};

// ---- the game ----------------------------------------------------------------------------------------------

struct GameLoad {
  double loadMs = 0;           // the load itself, as the game logs it (start message → finished message)
  double loginToLoadedMs = 0;  // click on the login button → the finished line seen by the automation
  double longestFrameMs = 0;   // the longest frame step while waiting
  long nfts = 0;
  long maxRssKb = 0;
  long loadPeakKb = 0;  // the peak from the login on
  std::string owner;    // the in-app wallet's key
};

GameLoad RunGame(const vantry::testing::DevNodeProcess& node, const fs::path& dataDir, double timeout) {
  fs::path log = dataDir.parent_path() / (dataDir.filename().string() + ".stderr");
  vantry::testing::GameProcess game(
      VANTRY_GAME_BINARY, {"--data-dir", dataDir.string(), "--rpc", node.Rpc(), "--ws", node.Ws()}, log.string());
  GameLoad result;
  auto start = Clock::now();
  json clicked = game.Send({{"cmd", "click"}, {"name", "DevnetInGameWalletButton"}});
  if (!clicked["ok"]) throw std::runtime_error("login: " + clicked.dump());
  json loggedIn = game.Send({{"cmd", "wait"}, {"until", {{"log", "Logged in"}}}, {"timeout", timeout}}, timeout + 10);
  if (!loggedIn["ok"]) throw std::runtime_error("login: " + loggedIn.dump());
  const long loginPeakKb = PeakKb(game.Pid());
  ResetPeak(game.Pid());  // which resets the process's ru_maxrss too
  json waited =
      game.Send({{"cmd", "wait"}, {"until", {{"log", "NFT load finished:"}}}, {"timeout", timeout}}, timeout + 10);
  result.loginToLoadedMs = MsSince(start);
  if (!waited["ok"]) throw std::runtime_error("load: " + waited.dump());
  result.longestFrameMs = waited.value("longestFrameMs", 0.0);
  result.loadPeakKb = PeakKb(game.Pid());
  json nfts = game.Send({{"cmd", "nfts"}});
  if (!nfts["mints"].empty()) result.owner = nfts["mints"][0];
  game.Send({{"cmd", "quit"}});
  game.Wait(30);
  result.maxRssKb = std::max(game.MaxRssKb(), loginPeakKb);
  // From the game's whole log: the automation's dump keeps only its last lines, which the highscore
  // notices after the load may fill.
  std::ifstream lines(log);
  for (std::string text; std::getline(lines, text);)
    if (auto at = text.find("NFT load finished: "); at != std::string::npos) {
      std::istringstream in(text.substr(at + 19));
      std::string word;
      in >> result.nfts >> word >> word >> result.loadMs;
    }
  return result;
}

// ---- the peer ----------------------------------------------------------------------------------------------

struct PeerLoad {
  double ms = 0;
  long nfts = 0;
  long maxRssKb = 0;
};

PeerLoad RunPeer(const vantry::testing::DevNodeProcess& node, const std::string& owner, const fs::path& cache,
                 bool cold) {
  std::vector<std::string> args{
      "node",        VANTRY_SOURCE_DIR "/bench/peer/load.js", "--rpc", node.Rpc(), "--owner", owner, "--cache",
      cache.string()};
  if (cold) args.push_back("--cold");
  Child peer(args);
  auto line = peer.LineWith("\"ms\"", 600);
  peer.Finish();
  if (!line) throw std::runtime_error("the JS peer gave no answer");
  json answer = json::parse(*line);
  return PeerLoad{answer["ms"], answer["nfts"], answer["maxRssKb"]};
}

// ---- start-up ----------------------------------------------------------------------------------------------

// The bare program: the same window and software renderer, one clear and present, one line on stdout.
int BareFirstFrame() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 720, 1280, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!renderer) return 1;
  SDL_SetRenderDrawColor(renderer, 40, 60, 90, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  std::fprintf(stderr, "First frame shown\n");
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

struct Start {
  double ms = 0;
  long maxRssKb = 0;
};

// exec → the line "First frame shown" on stderr (the game's log; the bare program prints the same).
Start TimeFirstFrame(const std::vector<std::string>& args) {
  auto start = Clock::now();
  Child child(args, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, true);
  auto line = child.LineWith("First frame shown", 30);
  Start s{MsSince(start), 0};
  s.maxRssKb = child.Finish();
  if (!line) throw std::runtime_error("no first frame from " + args[0]);
  return s;
}

std::string Ratio(double ours, double theirs) {
  if (theirs <= 0) return "-";
  std::ostringstream out;
  out.precision(2);
  out << std::fixed << ours / theirs << "x";
  return out.str();
}

std::string Num(double value, int precision = 1) {
  std::ostringstream out;
  out.precision(precision);
  out << std::fixed << value;
  return out.str();
}

void Row(const std::string& what, const std::string& game, const std::string& peer, const std::string& ratio) {
  std::printf("| %-44s | %14s | %14s | %8s |\n", what.c_str(), game.c_str(), peer.c_str(), ratio.c_str());
}

std::vector<int> Sizes(const std::string& text) {
  std::vector<int> sizes;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) sizes.push_back(std::stoi(item));
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--bare-first-frame") return BareFirstFrame();
  std::vector<int> sizes{100, 1000};
  int runs = 3;
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--nfts")
      sizes = Sizes(args[i + 1]);
    else if (args[i] == "--runs")
      runs = std::max(1, std::stoi(args[i + 1]));
  }

  std::printf("| %-44s | %14s | %14s | %8s |\n", "what the player waits for", "game", "JS peer", "game/JS");
  std::printf("|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(16, '-').c_str(),
              std::string(16, '-').c_str(), std::string(10, '-').c_str());

  // Start-up first, on a quiet machine: nothing else of ours runs yet.
  {
    std::vector<double> game, bare;
    long gameRss = 0;
    for (int r = 0; r < std::max(runs, 5); ++r) {
      fs::path dir = TempFolder("start");
      Start s = TimeFirstFrame({VANTRY_GAME_BINARY, "--data-dir", dir.string(), "--set", "quit-after-frames=1"});
      game.push_back(s.ms);
      gameRss = s.maxRssKb;
      bare.push_back(TimeFirstFrame({argv[0], "--bare-first-frame"}).ms);
    }
    Row("StartToFirstFrame, ms (peer: bare SDL2)", Num(Median(game)), Num(Median(bare)),
        Ratio(Median(game), Median(bare)));
    Row("PeakMemory, first frame in a window, MB", Num(static_cast<double>(gameRss) / 1024), "-", "");
  }

  for (int n : sizes) {
    vantry::testing::DevNodeProcess node({"--gift", "--seed", std::to_string(n)}, 300);
    const double timeout = 60 + n * 0.5;
    const int times = n >= 1000 ? 1 : runs;
    std::vector<GameLoad> cold, warm;
    // Untimed first: the node draws each picture on its first request, which would fall on the first run.
    RunGame(node, TempFolder("game-" + std::to_string(n) + "-warm-up"), timeout);
    for (int r = 0; r < times; ++r) {
      fs::path dir = TempFolder("game-" + std::to_string(n) + "-" + std::to_string(r));
      cold.push_back(RunGame(node, dir, timeout));
      warm.push_back(RunGame(node, dir, timeout));
    }
    std::vector<PeerLoad> peerCold, peerWarm;
    fs::path cache = TempFolder("peer-" + std::to_string(n));
    for (int r = 0; r < times; ++r) {
      peerCold.push_back(RunPeer(node, cold.front().owner, cache, true));
      peerWarm.push_back(RunPeer(node, cold.front().owner, cache, false));
    }
    auto pick = [](auto& list, auto field) {
      std::vector<double> v;
      for (auto& x : list) v.push_back(static_cast<double>(x.*field));
      return Median(v);
    };
    const std::string label = std::to_string(n) + " NFTs";
    double gc = pick(cold, &GameLoad::loadMs), pc = pick(peerCold, &PeerLoad::ms);
    double gw = pick(warm, &GameLoad::loadMs), pw = pick(peerWarm, &PeerLoad::ms);
    Row("GameNftLoad cold " + label + ", ms", Num(gc), Num(pc), Ratio(gc, pc));
    Row("  per NFT, ms", Num(gc / n, 2), Num(pc / n, 2), Ratio(gc, pc));
    Row("  login -> loaded (keystore, airdrop, gift), ms", Num(pick(cold, &GameLoad::loginToLoadedMs)), "", "");
    Row("  longest frame step while loading, ms", Num(pick(cold, &GameLoad::longestFrameMs)), "", "");
    Row("GameNftLoad warm " + label + ", ms", Num(gw), Num(pw), Ratio(gw, pw));
    Row("  login -> loaded (keystore unlock), ms", Num(pick(warm, &GameLoad::loginToLoadedMs)), "", "");
    double gm = pick(cold, &GameLoad::maxRssKb) / 1024, pm = pick(peerCold, &PeerLoad::maxRssKb) / 1024;
    Row("PeakMemory, cold load of " + label + ", MB", Num(gm), Num(pm), Ratio(gm, pm));
    Row("  game's peak from the login on, MB", Num(pick(cold, &GameLoad::loadPeakKb) / 1024), "", "");
    Row("  NFTs loaded (game / peer)", std::to_string(cold.front().nfts), std::to_string(peerCold.front().nfts), "");
    std::fflush(stdout);
  }
  fs::remove_all(fs::temp_directory_path() / ("vantry-gamebench-" + std::to_string(::getpid())));
  return 0;
}
