// Taking received bytes in small pieces, as an application reading a socket or
// serial port a line at a time does: the time to empty a full queue of 4 MB
// and of 16 MB in 64-byte reads. Linear work shows a ratio near 4. Baseline:
// the same reads from the front of one string (each read moving the rest of
// it), on 256 KB and 1 MB, whose ratio near 16 is quadratic work.
#include <cstdio>
#include <string>

#include "bench_clock.h"
#include "io/receive_queue.h"
#include "ratio_line.h"

namespace {

constexpr size_t kPiece = 64;

double emptyQueue(size_t bytes) {
    const std::string block(rt::ReceiveQueue::kBlockSize, 'x');
    return bench::bestOf(3, [&] {
        rt::ReceiveQueue queue(bytes);
        while (queue.room() > 0) queue.append(block.data(), std::min(block.size(), queue.room()));
        size_t taken = 0;
        while (!queue.empty()) taken += queue.take(kPiece).size();
        if (taken != bytes) std::printf("lost bytes\n");
    });
}

double emptyString(size_t bytes) {
    return bench::bestOf(3, [&] {
        std::string buffer(bytes, 'x');
        size_t taken = 0;
        while (!buffer.empty()) {
            std::string front = buffer.substr(0, kPiece);
            buffer.erase(0, front.size());
            taken += front.size();
        }
        if (taken != bytes) std::printf("lost bytes\n");
    });
}

}  // namespace

int main() {
    constexpr size_t MB = 1024 * 1024;
    const double q4 = emptyQueue(4 * MB), q16 = emptyQueue(16 * MB);
    const double s1 = emptyString(MB / 4), s4 = emptyString(MB);
    std::printf("receive queue, 64-byte reads: 4 MB %.1f ms, 16 MB %.1f ms, ratio %.2f (linear: 4)\n", q4 * 1e3,
                q16 * 1e3, q16 / q4);
    std::printf("front-erased string, 64-byte reads: 256 KB %.1f ms, 1 MB %.1f ms, ratio %.2f (quadratic: 16)\n",
                s1 * 1e3, s4 * 1e3, s4 / s1);
    std::printf("16 MB through the queue against 1 MB through the string: %.2f\n", q16 / s4);
    bench::printRatio("receive_queue.16mb_vs_4mb", q16 / q4, "<=4.5");
    return 0;
}
