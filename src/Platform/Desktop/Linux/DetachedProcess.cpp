#include "DetachedProcess.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace ferlune::DetachedProcess {
namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// In the forked children only async-signal-safe calls are made: the parent may have other threads.
[[noreturn]] void runGrandchild(const char* path, char* const* argv, int devNull, int status) {
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    // Every other descriptor closes at exec, the status pipe included (its closing tells the parent it worked).
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int number : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(number, &defaults, nullptr);
    }
    ::execve(path, argv, environ);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(status, &error, sizeof error);
    ::_exit(127);
}

} // namespace

bool start(const std::string& path, const std::vector<std::string>& arguments) {
    if (path.empty() || path.front() != '/') {
        return false;
    }
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) {
        return false;
    }
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) {
        ::close(devNull);
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // The intermediate child: a new session, then the real process, then gone, so that the real process is
        // adopted by the system rather than left for us to wait for.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            runGrandchild(argv[0], argv.data(), devNull, status[1]);
        }
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(status[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(status[1]);
    ::close(devNull);
    if (child < 0) {
        ::close(status[0]);
        return false;
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(status[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(status[0]);
    return got == 0;
}

std::optional<std::string> findInPath(const std::string& program) {
    if (program.empty() || program.find('/') != std::string::npos) {
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty() || folder.front() != '/') {
            continue;
        }
        std::string candidate = folder + "/" + program;
        if (isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace ferlune::DetachedProcess
