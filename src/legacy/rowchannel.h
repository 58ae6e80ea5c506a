#pragma once
// Rows handed from the thread that reads the Access file to the thread that
// writes the new database, in blocks, at most a few blocks waiting: the
// reading of the next rows overlaps the writing of the last ones, and memory
// holds only the blocks in between.
#include <QVariant>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

namespace hb::legacy {

using ValueRow = std::vector<QVariant>;
using RowBlock = std::vector<ValueRow>;

class RowChannel {
public:
    explicit RowChannel(size_t maxBlocks = 8) : max_(maxBlocks) {}

    // The reader: waits while the channel is full; false once the writer stopped.
    bool push(RowBlock&& block)
    {
        std::unique_lock<std::mutex> lock(m_);
        changed_.wait(lock, [this] { return stopped_ || blocks_.size() < max_; });
        if (stopped_)
            return false;
        blocks_.push_back(std::move(block));
        changed_.notify_all();
        return true;
    }
    // The reader's end: all rows handed over, or the reason it failed.
    void finish(std::exception_ptr error = nullptr)
    {
        std::lock_guard<std::mutex> lock(m_);
        finished_ = true;
        error_ = error;
        changed_.notify_all();
    }
    // The writer: the next block; false when the reader has finished and
    // every block is taken (rethrows the reader's failure).
    bool pop(RowBlock& block)
    {
        std::unique_lock<std::mutex> lock(m_);
        changed_.wait(lock, [this] { return finished_ || !blocks_.empty(); });
        if (blocks_.empty()) {
            if (error_)
                std::rethrow_exception(error_);
            return false;
        }
        block = std::move(blocks_.front());
        blocks_.pop_front();
        changed_.notify_all();
        return true;
    }
    // The writer gives up: the reader stops at its next block.
    void stop()
    {
        std::lock_guard<std::mutex> lock(m_);
        stopped_ = true;
        blocks_.clear();
        changed_.notify_all();
    }
    bool stopped() const
    {
        std::lock_guard<std::mutex> lock(m_);
        return stopped_;
    }

private:
    const size_t max_;
    mutable std::mutex m_;
    std::condition_variable changed_;
    std::deque<RowBlock> blocks_;
    bool finished_ = false;
    bool stopped_ = false;
    std::exception_ptr error_;
};

} // namespace hb::legacy
