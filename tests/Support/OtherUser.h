#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace ferlune {

// Another local user for tests of permissions and ownership: as root, access() and open() succeed whatever a
// file's mode says, and files cannot be made to belong to someone else without one.
namespace OtherUser {

// The unprivileged account a child process turns into.
inline constexpr uid_t uid = 65534;
inline constexpr gid_t gid = 65534;

// Runs `body` in a forked child that drops root (when it has it) for `uid`; what `body` returns comes back through
// a pipe: empty means it went as expected, anything else says what did not. Where other threads run (a Qt
// application's), keep `body` to system calls on names made before: a lock another thread held at the fork stays
// held in the child.
inline std::string run(const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return "no fork";
    }
    if (child == 0) {
        ::close(channel[0]);
        std::string answer;
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            answer = "cannot drop root";
        } else {
            answer = body();
        }
        const char* data = answer.data();
        std::size_t left = answer.size();
        while (left > 0) {
            const ssize_t n = ::write(channel[1], data, left);
            if (n <= 0) {
                break;
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) {
        return "the child did not end normally";
    }
    return answer;
}

} // namespace OtherUser

} // namespace ferlune
