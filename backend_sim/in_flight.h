#pragma once

namespace quorvel::sim {

// How many requests are being answered at once, and the most there have been: a request is in
// flight from its arrival until its answer is written (delayed answers stay in flight longer).
// The stress tests check their concurrency limit against it.
class InFlightGauge {
public:
    void begin()
    {
        ++current_;
        if (current_ > highest_)
            highest_ = current_;
    }
    void end()
    {
        if (current_ > 0)
            --current_;
    }
    int current() const { return current_; }
    int highest() const { return highest_; }
    void resetHighest() { highest_ = current_; }

private:
    int current_ = 0;
    int highest_ = 0;
};

} // namespace quorvel::sim
