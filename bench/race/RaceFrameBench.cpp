// A whole race frame: a LAKE race recorded in an input script replayed by
// the program itself (riptyd --headless --no-movies, virtual time, as tests
// and tools run it), timed over a stretch of fields in mid-race with
// `--stage-times`: the time of a game frame (two fields) and its share per
// stage of the host (the game's own code, DMA and VIF, the vector-unit
// programs, the GS's register decode and rasterization, the display
// read-out, the checksum line, sound mixing). Two cases: one human against
// five computer racers (tests/input/lake_race.txt, `BM_LakeRaceFrame`) and
// two humans in split screen against one (tests/input/lake_race_2p.txt,
// `BM_LakeRaceFrame2P`). Each stretch begins 252 fields (4.2 s) after its
// script's "GO!", once the humans have set off, and lasts 600 fields.
// Each iteration runs the program once; the time reported is its CPU time
// per game frame. The GS draws on one thread unless KYR_GS_THREADS says
// otherwise; pin the benchmark (`taskset -c N`) to measure one core. The
// game code's own split (water, craft physics, AI, HUD, display lists) is a
// perf profile of the same run: docs/PERFORMANCE.md.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
  std::map<std::string, double> stage;  // seconds per stage, "wall", "cpu", "fields"
  double maxRssMiB = 0;
  bool ok = false;
};

// The script (under tests/input) replayed to field FROM + FIELDS, timed from FROM.
Run RunRace(const char* scriptName, long from, long fields) {
  Run run;
  char dataHome[] = "/tmp/race_bench.XXXXXX";
  if (!mkdtemp(dataHome)) return run;
  const std::string stretch = std::to_string(from) + "-" + std::to_string(from + fields);
  const std::string frames = std::to_string(from + fields + 1);
  const std::string script = std::string(KYR_SOURCE_DIR) + "/tests/input/" + scriptName;
  std::vector<std::string> args = {KYR_RIPTYD, "--headless",    "--no-movies", "--input", script,
                                   "--frames", frames,          "--stage-times", stretch};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0) envs.emplace_back(*e);
  }
  envs.push_back(std::string("XDG_DATA_HOME=") + dataHome);
  if (!std::getenv("KYR_GS_THREADS")) envs.emplace_back("KYR_GS_THREADS=1");
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipeFd[2];
  if (pipe(pipeFd) != 0) return run;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 2);
  posix_spawn_file_actions_addclose(&fa, pipeFd[0]);
  pid_t pid;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(pipeFd[1]);
  if (rc != 0) {
    close(pipeFd[0]);
    return run;
  }
  std::string err;
  char buf[4096];
  for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;) err.append(buf, size_t(n));
  close(pipeFd[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  std::filesystem::remove_all(dataHome);
  run.maxRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  size_t at = 0;
  while ((at = err.find("stage-times ", at)) != std::string::npos) {
    char name[64];
    double value;
    if (std::sscanf(err.c_str() + at, "stage-times %63s %lf", name, &value) == 2) run.stage[name] = value;
    at += 12;
  }
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.stage.count("cpu");
  if (!run.ok) std::fprintf(stderr, "race_bench: %s failed:\n%s", KYR_RIPTYD, err.c_str());
  return run;
}

// The stretch's CPU time per game frame, its shares per stage (the stage
// timers split wall time; scaled to the CPU time), and how many times real
// time that is (a game frame is 1/30 s). Arguments: the stretch's first
// field and its length in fields.
void RaceFrame(benchmark::State& state, const char* scriptName) {
  const long from = state.range(0), fields = state.range(1);
  const double frames = static_cast<double>(fields) / 2;
  std::map<std::string, double> sum;
  double cpu = 0, rss = 0;
  for (auto _ : state) {
    Run run = RunRace(scriptName, from, fields);
    if (!run.ok) {
      state.SkipWithError("the race did not run (see stderr)");
      return;
    }
    const double perFrame = run.stage["cpu"] / frames;
    state.SetIterationTime(perFrame);
    cpu += perFrame;
    rss = std::max(rss, run.maxRssMiB);
    const double wall = run.stage["wall"] > 0 ? run.stage["wall"] : 1;
    for (auto& [name, seconds] : run.stage) {
      if (name != "cpu" && name != "wall" && name != "fields") sum[name] += seconds / wall * perFrame;
    }
  }
  const double n = static_cast<double>(state.iterations());
  for (auto& [name, seconds] : sum) state.counters[name + "_ms"] = seconds / n * 1e3;
  state.counters["frame_ms"] = cpu / n * 1e3;
  state.counters["x_realtime"] = (1.0 / 30.0) / (cpu / n);
  state.counters["max_rss_MiB"] = rss;
}

// One human and five computer racers: "GO!" at 1448, the human sets off at
// 1508. 600 fields: 300 game frames, ten seconds of race.
void BM_LakeRaceFrame(benchmark::State& state) { RaceFrame(state, "lake_race.txt"); }
BENCHMARK(BM_LakeRaceFrame)->Args({1700, 600})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Two humans in split screen (left and right halves) and one computer
// racer: "GO!" at 1868, the humans set off at 1928 and 1958.
void BM_LakeRaceFrame2P(benchmark::State& state) { RaceFrame(state, "lake_race_2p.txt"); }
BENCHMARK(BM_LakeRaceFrame2P)->Args({2120, 600})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
