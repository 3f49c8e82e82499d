// A cache for large things that pages use: kept while a page needs them, and no longer.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace inkvale {

/// A value lasts to the end of its page. One that recurs, like a logo or a background, lasts from
/// its second page on for as long as each page uses it. So memory does not grow with the pages.
template <class Value>
class XPageCache {
 public:
  const Value* Find(const std::string& key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return nullptr;
    found->second.usedOnThisPage = true;
    return &found->second.value;
  }

  const Value& Insert(const std::string& key, Value value, size_t byteCount) {
    const bool recurs = !knownKeys_.insert(key).second;
    byteCount_ += byteCount;
    return entries_.emplace(key, Entry{std::move(value), byteCount, recurs}).first->second.value;
  }

  void Erase(const std::string& key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return;
    byteCount_ -= found->second.byteCount;
    entries_.erase(found);
  }

  size_t ByteCount() const { return byteCount_; }

  void Clear() {
    entries_.clear();
    byteCount_ = 0;
  }

  void EndPage() {
    std::erase_if(entries_, [](const auto& item) {
      return !item.second.recurs || !item.second.usedOnThisPage;
    });
    byteCount_ = 0;
    for (auto& [key, entry] : entries_) {
      entry.usedOnThisPage = false;
      byteCount_ += entry.byteCount;
    }
  }

 private:
  struct Entry {
    Value value;
    size_t byteCount;
    bool recurs;
    bool usedOnThisPage = true;
  };

  std::unordered_map<std::string, Entry> entries_;
  std::unordered_set<std::string> knownKeys_;
  size_t byteCount_ = 0;
};

}  // namespace inkvale
