/*
 * Runs a program as a child in its own process group, feeds its input and collects its output
 * through pipes, then waits for its exit status. One deadline, counted from just after the fork,
 * covers both the poll loop and the final wait. When it passes, the whole group is killed, and the
 * output gathered so far is still returned.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tamrisk::testing {

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    int outPipe[2], errPipe[2], inPipe[2];
    // Close-on-exec keeps the child's spare pipe ends out of the program; the dup2 copies do not
    // inherit the flag. Otherwise the program would hold the write end of its own input and never
    // see it end.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0 ||
        pipe2(inPipe, O_CLOEXEC) != 0) {
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);  // so that the time limit reaches what the program starts
        if (options.dropDacCapabilities) {
            // The bounding set caps what root gains at exec, so the drop takes effect with execvp
            // below.
            prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        }
        if (options.refuseThreads) {
            prctl(PR_CAPBSET_DROP, CAP_SYS_RESOURCE, 0, 0, 0);
            prctl(PR_CAPBSET_DROP, CAP_SYS_ADMIN, 0, 0, 0);
            rlimit one{1, 1};
            if (setrlimit(RLIMIT_NPROC, &one) != 0 ||
                setresuid(65534, static_cast<uid_t>(-1), static_cast<uid_t>(-1)) != 0) {
                // _exit skips the exit handlers and stdio buffers copied from the parent. A failed
                // setup shows as exit code 126, a failed exec as 127.
                _exit(126);
            }
        }
        dup2(inPipe[0], 0);
        if (!options.stdoutPath.empty()) {
            int fd = open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
        } else {
            dup2(outPipe[1], 1);
        }
        dup2(errPipe[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // While the parent held a write end itself, its reads would never reach end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    close(inPipe[0]);
    std::size_t written = 0;
    if (options.input.empty()) {
        close(inPipe[1]);
        inPipe[1] = -1;
    }
    setpgid(pid, pid);  // also here, so that the group exists before any kill
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    // The difference of nanoseconds may be negative and still adds up: from 1.9 s to 3.1 s gives
    // 2000 - 800 = 1200 ms spent.
    auto remainingMs = [&] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long spent =
            (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        return options.timeoutMs - spent;
    };
    ProcessResult result;
    pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
    int open = inPipe[1] >= 0 ? 3 : 2;
    char buf[65536];
    // Runs until both outputs have ended; input still unwritten does not keep it going. A closed
    // entry gets fd -1, which poll ignores.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const long long left = remainingMs();
        if (left <= 0) {
            result.timedOut = true;
            break;
        }
        if (poll(fds, static_cast<nfds_t>(open), static_cast<int>(left)) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up can come without POLLIN; the read then returns 0 and the entry is closed.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                ssize_t n = read(fds[i].fd, buf, sizeof(buf));
                if (n <= 0) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                } else {
                    (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
                }
            }
        }
        if (open == 3 && fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR))) {
            ssize_t n =
                write(fds[2].fd, options.input.data() + written, options.input.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            }
            if (n <= 0 || written == options.input.size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (fds[i].fd >= 0 && (i < 2 || open == 3)) {
            close(fds[i].fd);
        }
    }
    if (result.timedOut) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return result;
    }
    // The output may have ended before the program did.
    const long long left = remainingMs();
    int status = WaitForChild(pid, left > 0 ? static_cast<int>(left) : 0);
    if (status == -1) {
        // WaitForChild has already killed and reaped the child itself; this reaches what it
        // started in the same group.
        kill(-pid, SIGKILL);
        result.timedOut = true;
        return result;
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Polls with WNOHANG and sleeps about 1 ms a round, so `waited` roughly counts milliseconds. The
// child is checked before the limit, so a timeout of 0 still collects one that has already ended.
// A waitpid error other than EINTR also gives -1.
int WaitForChild(pid_t pid, int timeoutMs) {
    int status = 0;
    for (int waited = 0;; ++waited) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            return status;
        }
        if (r < 0 && errno != EINTR) {
            return -1;
        }
        if (waited >= timeoutMs) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        usleep(1000);
    }
}

}  // namespace tamrisk::testing
