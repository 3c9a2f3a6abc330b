// list_removal.h - taking an element out of a std::vector by value (most often
// a record's address), keeping the order of the rest: the lists of children,
// jobs and waiters the toolkit keeps are short and walked in order, so a
// search and an erase is what each removal is.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

namespace rt {

// Removes the first element equal to `item`; false when there was none.
template <typename T, typename U>
bool removeFirst(std::vector<T> &list, const U &item)
{
    auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

// Removes every element equal to `item`; returns how many went.
template <typename T, typename U>
size_t removeEvery(std::vector<T> &list, const U &item)
{
    auto rest = std::remove(list.begin(), list.end(), item);
    const size_t removed = size_t(list.end() - rest);
    list.erase(rest, list.end());
    return removed;
}

}  // namespace rt
