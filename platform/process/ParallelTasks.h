// Numbered tasks shared out over threads: each thread, the calling one
// among them, takes the next task not yet taken until none is left, so that
// uneven tasks still keep every thread busy to the end.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace orv::process {

// Runs body(task) for every task 0 .. count-1 on threads threads (at least
// the calling one, at most one a task) and returns when all are done.
inline void RunTasks(size_t count, unsigned threads, const std::function<void(size_t task)>& body) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t task; (task = next.fetch_add(1)) < count;) body(task);
    };
    const size_t used = std::max<size_t>(1, std::min<size_t>(threads, count));
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < used; ++i) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
}

}  // namespace orv::process
