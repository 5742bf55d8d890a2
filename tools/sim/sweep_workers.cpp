// Worker processes of a sweep: fork, a pipe back per job, and delivery in job order.
#include "sweep_workers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace tarvik::sim {

namespace {

struct Running {
  pid_t pid = -1;
  std::size_t index = 0;  // into the jobs
  std::string received;
};

// Runs in the forked child: calls `work`, then writes its whole text to the pipe, retrying after
// EINTR and after partial writes. The exit status is 0 on success, 3 if a write fails or writes
// nothing, and 4 if `work` throws; `failure` turns 3 and 4 back into messages.
[[noreturn]] void workAndExit(int fd, std::int64_t job, const std::function<std::string(std::int64_t)>& work) {
  int status = 0;
  try {
    const std::string text = work(job);
    std::size_t sent = 0;
    while (sent < text.size()) {
      const ssize_t n = ::write(fd, text.data() + sent, text.size() - sent);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        status = 3;
        break;
      }
      sent += static_cast<std::size_t>(n);
    }
  } catch (...) {
    status = 4;
  }
  // _exit: the worker leaves this process's buffers, files and exit handlers to the parent.
  ::_exit(status);
}

// The parent keeps only the read end and must close its write end: otherwise `read` would never
// see end of file when the child exits. O_CLOEXEC keeps both ends out of any program the process
// later execs.
Running start(std::int64_t job, std::size_t index, const std::function<std::string(std::int64_t)>& work, int& readEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot make a pipe to a worker");
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    throw std::system_error(error, std::generic_category(), "cannot start a worker process");
  }
  if (pid == 0) {
    ::close(fds[0]);
    workAndExit(fds[1], job, work);
  }
  ::close(fds[1]);
  readEnd = fds[0];
  return {pid, index, {}};
}

// Codes 3 and 4 are the ones `workAndExit` sets. Any other exit code, or a signal, means the job
// ended before sending its result.
std::string failure(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    return fmt::format("the run's process was ended by signal {} ({})", signal, ::strsignal(signal));
  }
  if (WIFEXITED(status)) {
    switch (WEXITSTATUS(status)) {
      case 3: return "the run's process could not send its result";
      case 4: return "the run's process failed before its result was made";
      default:
        return fmt::format("the run's process exited with status {} before sending its result", WEXITSTATUS(status));
    }
  }
  return "the run's process ended without its result";
}

// Reaps the child, retrying `waitpid` when it is interrupted. Only exit status 0 counts as
// finished, and then the bytes collected from the pipe become the text.
WorkerOutcome finish(Running& worker) {
  int status = 0;
  while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {true, std::move(worker.received)};
  return {false, failure(status)};
}

// Ends the workers still running when the sweep stops early (a summary that cannot be written).
struct RunningWorkers {
  std::map<int, Running> byPipe;  // by the pipe's read end
  RunningWorkers() = default;
  RunningWorkers(const RunningWorkers&) = delete;
  RunningWorkers& operator=(const RunningWorkers&) = delete;
  // Runs when `start` or `deliver` throws, or when the loop ends with nothing left running. It
  // kills, closes and reaps each remaining worker so that none is left as a zombie.
  ~RunningWorkers() {
    for (auto& [fd, worker] : byPipe) {
      ::kill(worker.pid, SIGKILL);
      ::close(fd);
      finish(worker);
    }
  }
};

}  // namespace

void runInWorkers(std::span<const std::int64_t> jobs, int width, const std::function<std::string(std::int64_t)>& work,
                  const std::function<void(std::int64_t, const WorkerOutcome&)>& deliver) {
  RunningWorkers workers;
  auto& running = workers.byPipe;
  std::map<std::size_t, WorkerOutcome> done;  // finished before an earlier job, by index
  std::size_t next = 0;
  std::size_t delivered = 0;
  // A width below 1 runs one worker at a time, so a width of 0 gives 1.
  const auto most = static_cast<std::size_t>(width < 1 ? 1 : width);
  while (delivered < jobs.size()) {
    while (running.size() < most && next < jobs.size()) {
      int fd = -1;
      Running worker = start(jobs[next], next, work, fd);
      running.emplace(fd, std::move(worker));
      ++next;
    }
    std::vector<pollfd> watched;
    for (const auto& [fd, worker] : running) watched.push_back({fd, POLLIN, 0});
    // A timeout of -1 blocks until some pipe has data or is hung up. After EINTR, the outer loop
    // rebuilds the watch list.
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot wait for the workers");
    }
    for (const pollfd& entry : watched) {
      if (entry.revents == 0) continue;
      Running& worker = running.at(entry.fd);
      char buffer[4096];
      // A return of 0 means end of file: the child has exited, closing its write end, so its
      // output is complete and the child can be reaped.
      const ssize_t n = ::read(entry.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        worker.received.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      ::close(entry.fd);
      done.emplace(worker.index, finish(worker));
      running.erase(entry.fd);
    }
    // Outcomes are delivered strictly in index order. For example, with jobs 0, 1 and 2, if job 2
    // ends first it waits in `done` until jobs 0 and 1 have been delivered.
    for (auto found = done.find(delivered); found != done.end(); found = done.find(delivered)) {
      deliver(jobs[delivered], found->second);
      done.erase(found);
      ++delivered;
    }
  }
}

}  // namespace tarvik::sim
