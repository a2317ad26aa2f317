#pragma once
// A least-recently-used map bounded by the bytes its values cost rather than by their
// count, so a handful of huge images and thousands of small thumbnails are both held
// within the same memory promise.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <utility>

namespace vf {

template <typename Key, typename Value>
class ByteLRU {
public:
    using CostFunction = std::function<std::int64_t(const Value&)>;

    ByteLRU(std::int64_t budget, CostFunction cost)
        : budget_(std::max<std::int64_t>(1, budget)), cost_(std::move(cost)) {}

    std::size_t size() const { return index_.size(); }
    bool contains(const Key& key) const { return index_.count(key) != 0; }
    std::int64_t total() const { return total_; }
    std::int64_t budget() const { return budget_; }

    // Marks the entry most recently used.
    std::optional<Value> get(const Key& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        order_.splice(order_.end(), order_, it->second);
        return it->second->value;
    }

    // The newest entry is never evicted by its own insertion: one value dearer than the
    // whole budget stays, alone, until the next insertion.
    void put(const Key& key, Value value) {
        erase(key);
        const std::int64_t cost = std::max<std::int64_t>(0, cost_(value));
        order_.push_back(Entry{key, std::move(value), cost});
        index_[key] = std::prev(order_.end());
        total_ += cost;
        while (total_ > budget_ && order_.size() > 1) {
            total_ -= order_.front().cost;
            index_.erase(order_.front().key);
            order_.pop_front();
        }
    }

    bool erase(const Key& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        total_ -= it->second->cost;
        order_.erase(it->second);
        index_.erase(it);
        return true;
    }

    void clear() {
        order_.clear();
        index_.clear();
        total_ = 0;
    }

private:
    struct Entry {
        Key key;
        Value value;
        std::int64_t cost = 0;
    };

    std::int64_t budget_;
    CostFunction cost_;
    std::list<Entry> order_;  // least recently used first
    std::map<Key, typename std::list<Entry>::iterator> index_;
    std::int64_t total_ = 0;
};

}  // namespace vf
