// The threads that work for one object. Its destructor stops their work
// (cancels its queues) and then calls Join before any member they use goes,
// so their lifetime is stated where it ends rather than left to the order in
// which members are destroyed.
#pragma once

#include <thread>
#include <utility>
#include <vector>

namespace orv::panorama {

class WorkerThreads {
public:
    WorkerThreads() = default;
    ~WorkerThreads() { Join(); }  // a last guard; owners join explicitly first
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    template <typename Work>
    void Start(Work&& work) {
        m_threads.emplace_back(std::forward<Work>(work));
    }
    // Waits for every thread to end.
    void Join() {
        for (std::jthread& t : m_threads) {
            if (t.joinable()) t.join();
        }
        m_threads.clear();
    }

private:
    std::vector<std::jthread> m_threads;
};

}  // namespace orv::panorama
