// A whole run of the tool that commits without a window, against another build of the tool
// doing the same, in pairs that take turns going first: each run gets a fresh copy of the host
// (copied before the clock starts), a temporary folder and a working folder of its own, and is
// timed from its start to its end. Prints each pair and the ratio of the two builds (1.0 is as
// fast) as the median of the pairs with its range.
// Usage: bench_commit PAIRS HOST_FOLDER KVXTOOL OTHER_KVXTOOL [ARGUMENT...]

#include "bench/pairs.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs program with the arguments on a fresh copy of the host below scratch; its seconds, or -1
// when it did not end with exit code 0.
double runOnce(const std::string &program, const std::vector<std::string> &arguments, const std::string &hostFolder,
               const std::string &scratch)
{
    namespace fs = std::filesystem;
    fs::remove_all(scratch);
    fs::create_directories(scratch + "/tmp");
    fs::create_directories(scratch + "/cwd");
    fs::copy(hostFolder, scratch + "/host", fs::copy_options::recursive);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const double started = now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("KVX_HOST_ROOT", (scratch + "/host").c_str(), 1);
        setenv("TMPDIR", (scratch + "/tmp").c_str(), 1);
        setenv("KVX_ANALYZER_LOG", (scratch + "/analyzer.log").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (chdir((scratch + "/cwd").c_str()) != 0)
            _exit(127);
        const int nothing = open("/dev/null", O_WRONLY);
        dup2(nothing, STDERR_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds = now() - started;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_commit PAIRS HOST_FOLDER KVXTOOL OTHER_KVXTOOL [ARGUMENT...]\n");
        return 2;
    }
    const int pairs = std::atoi(argv[1]);
    const std::string host = std::filesystem::absolute(argv[2]);
    const std::string tool = std::filesystem::absolute(argv[3]);
    const std::string other = std::filesystem::absolute(argv[4]);
    const std::vector<std::string> arguments(argv + 5, argv + argc);
    char scratchTemplate[] = "/tmp/kvx-bench-commit.XXXXXX";
    const char *scratch = mkdtemp(scratchTemplate);
    if (!scratch) {
        std::perror("bench_commit");
        return 2;
    }
    const std::string runFolder = std::string(scratch) + "/run";
    std::printf("a commit without a window, %d pairs:\n", pairs);
    const std::vector<bench::Pair> measured = bench::measurePairs(
        pairs, [&] { return runOnce(tool, arguments, host, runFolder); },
        [&] { return runOnce(other, arguments, host, runFolder); },
        [&](int index, const bench::Pair &pair) {
            std::printf("  pair %2d, %s first: kvxtool %6.1f ms, other kvxtool %6.1f ms, ratio %.2f\n", index + 1,
                        bench::oursFirst(index) ? "kvxtool" : "other kvxtool", pair.ours * 1000, pair.reference * 1000,
                        pair.ours / pair.reference);
            std::fflush(stdout);
        });
    std::filesystem::remove_all(scratch);
    if (int(measured.size()) < pairs) {
        std::fprintf(stderr, "bench_commit: a run did not end with exit code 0\n");
        return 1;
    }
    std::printf("kvxtool ");
    bench::printSpread(bench::spreadOf(measured, [](const bench::Pair &pair) { return pair.ours * 1000; }), 1);
    std::printf(" ms, other kvxtool ");
    bench::printSpread(bench::spreadOf(measured, [](const bench::Pair &pair) { return pair.reference * 1000; }), 1);
    std::printf(" ms\ncommit ratio kvxtool/other kvxtool ");
    bench::printSpread(bench::spreadOf(measured, [](const bench::Pair &pair) { return pair.ours / pair.reference; }),
                       2);
    std::printf(" over %zu pairs\n", measured.size());
    return 0;
}
