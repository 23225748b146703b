// Work split between threads, for the searches and the command line's
// builders whose result is the same whatever the number of threads: a
// worker the system cannot start (no memory left for its stack) runs on the
// calling thread instead, and what a worker throws is thrown to the caller
// once all have ended.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace geometry {

// work(w) for each w in 0 .. workers - 1; 0 on this thread.
template <typename Work>
void onThreads(std::size_t workers, Work&& work) {
  std::vector<std::exception_ptr> thrown(workers);
  std::size_t started = 1;
  {
    std::vector<std::jthread> running;  // joined on every way out
    running.reserve(workers > 0 ? workers - 1 : 0);
    for (; started < workers; ++started) {
      try {
        running.emplace_back([&work, &thrown, w = started] {
          try {
            work(w);
          } catch (...) {
            thrown[w] = std::current_exception();
          }
        });
      } catch (const std::system_error&) {
        break;
      }
    }
    for (std::size_t w = started; w < workers; ++w) work(w);
    if (workers > 0) work(std::size_t(0));
  }
  for (const std::exception_ptr& error : thrown)
    if (error) std::rethrow_exception(error);
}

// work(w, begin, end) over 0 .. count split into up to `threads` ranges in
// order, none shorter than atLeast unless there is only one.
template <typename Work>
void onRanges(std::size_t count, unsigned threads, std::size_t atLeast, Work&& work) {
  const std::size_t workers = std::max<std::size_t>(1, std::min<std::size_t>(threads, count / std::max<std::size_t>(atLeast, 1)));
  const std::size_t share = (count + workers - 1) / workers;
  onThreads(workers, [&](std::size_t w) { work(w, std::min(count, w * share), std::min(count, (w + 1) * share)); });
}

}  // namespace geometry
