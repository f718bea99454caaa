// measure: runs one command once and prints its wall time, its peak resident
// memory, its exit code and its CPU time, as
// "wall_ns maxrss_kb exit_code user_us sys_us".
//
//   measure [-C DIR] [-o FILE] [-e NAME=VALUE]... -- PROGRAM ARGS...
//
// The command runs in a new session (no controlling terminal), with standard
// input and standard error on /dev/null and standard output on FILE (default
// /dev/null), in DIR when given, with the NAME=VALUE settings added to the
// environment of the command only (so that a preloaded clock library never
// touches this program's own clock).
//
// Why a helper of its own: the kernel carries the peak resident memory of a
// process across exec, so a command started straight from the benchmark's
// Python would report Python's memory as its own. Started from this small
// program, the figure is the command's.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

[[noreturn]] void Usage() {
    std::fprintf(stderr, "usage: measure [-C DIR] [-o FILE] [-e NAME=VALUE]... -- PROGRAM ARGS...\n");
    std::exit(2);
}

void Redirect(int target, const char* path, int flags) {
    const int fd = open(path, flags, 0644);
    if (fd < 0 || dup2(fd, target) < 0) _exit(126);
    if (fd != target) close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    const char* directory = nullptr;
    const char* output = "/dev/null";
    std::vector<char*> settings;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (i + 1 >= argc) Usage();
        if (std::strcmp(argv[i], "-C") == 0) {
            directory = argv[++i];
        } else if (std::strcmp(argv[i], "-o") == 0) {
            output = argv[++i];
        } else if (std::strcmp(argv[i], "-e") == 0) {
            settings.push_back(argv[++i]);
        } else {
            Usage();
        }
    }
    if (i >= argc) Usage();
    char** command = argv + i;

    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
    for (char* setting : settings) environment.push_back(setting);
    environment.push_back(nullptr);

    const long long start = NowNs();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("measure: fork");
        return 1;
    }
    if (child == 0) {
        setsid();
        Redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
        Redirect(STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC);
        Redirect(STDERR_FILENO, "/dev/null", O_WRONLY);
        if (directory != nullptr && chdir(directory) != 0) _exit(126);
        execve(command[0], command, environment.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) {
        std::perror("measure: wait4");
        return 1;
    }
    const long long wall = NowNs() - start;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const auto micros = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000LL + t.tv_usec; };
    std::printf("%lld %ld %d %lld %lld\n", wall, usage.ru_maxrss, code, micros(usage.ru_utime), micros(usage.ru_stime));
    return 0;
}
