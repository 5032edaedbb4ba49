#pragma once

// The read-back of a stick copy block by block, with the medium reading the next block on a
// thread of its own while the caller compares this one: the comparison then costs no time of
// its own, the medium sets the pace.

#include <cstddef>
#include <functional>
#include <future>

namespace host {

// readInto(buffer) fills one of the two buffers with the next block and returns its size, 0
// at the end of the file, or a negative value on a read error. consume sees each block in
// order. True when the file was read to its end.
template <typename ReadInto>
bool readAhead(char *const (&buffers)[2], ReadInto readInto,
               const std::function<void(const char *, std::size_t)> &consume)
{
    std::future<long long> next = std::async(std::launch::async, readInto, buffers[0]);
    for (int current = 0;; current = 1 - current) {
        const long long got = next.get();
        if (got <= 0)
            return got == 0;
        next = std::async(std::launch::async, readInto, buffers[1 - current]);
        consume(buffers[current], static_cast<std::size_t>(got));
    }
}

} // namespace host
