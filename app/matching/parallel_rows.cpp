#include "matching/parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vf {

unsigned worker_count(unsigned requested) {
    if (requested > 0) return requested;
    return std::max(1u, std::thread::hardware_concurrency());
}

void parallel_batches(size_t rows, size_t batch, unsigned threads,
                      const std::function<void(size_t, size_t)>& work) {
    if (rows == 0) return;
    batch = std::max<size_t>(1, batch);
    const size_t batches = (rows + batch - 1) / batch;
    const size_t count = std::min<size_t>(worker_count(threads), batches);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex error_mutex;
    auto run = [&] {
        for (;;) {
            const size_t b = next.fetch_add(1);
            if (b >= batches || failed.load()) return;
            try {
                work(b * batch, std::min(rows, (b + 1) * batch));
            } catch (...) {
                std::lock_guard lock(error_mutex);
                if (!error) error = std::current_exception();
                failed.store(true);
            }
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < count; ++t) pool.emplace_back(run);
    run();
    for (auto& t : pool) t.join();
    if (error) std::rethrow_exception(error);
}

}  // namespace vf
