#pragma once
// Runs independent rows of work on several threads. Rows are handed out in small
// consecutive batches, so a worker sees neighbouring rows one after another.
#include <cstddef>
#include <functional>

namespace vf {

// Number of worker threads for `requested` (0: one per hardware thread).
unsigned worker_count(unsigned requested);

// Calls work(first, last) for consecutive batches covering [0, rows) of at most `batch`
// rows each, on up to `threads` threads (0: all cores); returns when all are done. The
// first exception thrown by a batch is rethrown here after the other workers stopped.
void parallel_batches(size_t rows, size_t batch, unsigned threads,
                      const std::function<void(size_t first, size_t last)>& work);

}  // namespace vf
