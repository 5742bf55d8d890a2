// Runs a sweep's jobs in worker processes, a given number at a time. Each job gets a process of its
// own, forked from this one, so that every job starts from the same state of the loaded library
// and of the host (whatever the library keeps process-wide), and a job that crashes ends only its
// own process. Results come back in job order, however the jobs' ends interleave.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tarvik::sim {

struct WorkerOutcome {
  bool finished = false;  // the job ran to its end and sent its text
  std::string text;       // what the job gave back when finished; what went wrong otherwise
};

// `work` runs in the worker process and returns the text to send back (its exceptions end the
// worker with a failure). `deliver` runs in this process, once per job, in the order of `jobs`.
// Throws std::system_error when no worker can be started.
void runInWorkers(std::span<const std::int64_t> jobs, int width, const std::function<std::string(std::int64_t)>& work,
                  const std::function<void(std::int64_t, const WorkerOutcome&)>& deliver);

}  // namespace tarvik::sim
