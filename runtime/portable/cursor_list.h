// cursor_list.h - the ordered list with one shared current-element cursor that
// the toolkit's registries are built on (skins and their nodes, image sets,
// menus, bars, pages ...).
//
// The list holds the records themselves; an element's address stays valid until
// that element is deleted, so records may be handed out by address. Text-keyed
// maps and growable arrays of the toolkit are plain std::unordered_map and
// std::vector: only the cursor behaviour needed a type of its own.
//
// Cursor rules (every registry relies on them):
//  - the cursor stands on one element or on none; a new list stands on none;
//  - next() steps forward, from none to the first element; stepping past the
//    last element returns false and leaves the cursor on the last element;
//  - addAfterCurrent() inserts directly after the current element (at the
//    front when the cursor stands on none) and puts the cursor on the new one;
//  - deleteCurrent() removes the current element and puts the cursor on the
//    element before it, or on none when the first element was removed;
//  - a copy of a list is deep (each record copied with its own texts and
//    lists) and its cursor stands at the same position as the source's.
#pragma once
#include <cstddef>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace rt {

template <typename T>
class CursorList {
    using Store = std::list<T>;

public:
    using iterator = typename Store::iterator;
    using const_iterator = typename Store::const_iterator;

    CursorList() : cursor_(items_.end()) {}
    CursorList(const CursorList &other) : items_(other.items_), cursor_(items_.end()) { copyCursorFrom(other); }
    CursorList &operator=(const CursorList &other)
    {
        if (this != &other) {
            items_ = other.items_;
            cursor_ = items_.end();
            copyCursorFrom(other);
        }
        return *this;
    }
    // Moving keeps element addresses and the cursor (std::list nodes move with
    // the list; only the end iterator must be made anew).
    CursorList(CursorList &&other) noexcept : cursor_(items_.end()) { take(other); }
    CursorList &operator=(CursorList &&other) noexcept
    {
        if (this != &other)
            take(other);
        return *this;
    }

    // --- cursor -------------------------------------------------------------
    // Puts the cursor on none, before the first element (start of a walk).
    void resetCursor() { cursor_ = items_.end(); }

    // One step of a walk; false (cursor left on the last element) past the end.
    bool next()
    {
        if (items_.empty())
            return false;
        if (cursor_ == items_.end()) {
            cursor_ = items_.begin();
            return true;
        }
        auto following = std::next(cursor_);
        if (following == items_.end())
            return false;
        cursor_ = following;
        return true;
    }

    // The element the cursor stands on, or nullptr.
    T *current() { return cursor_ == items_.end() ? nullptr : &*cursor_; }
    const T *current() const { return cursor_ == items_.end() ? nullptr : &*cursor_; }

    // Puts the cursor on the first / last element; nullptr (cursor on none) when empty.
    T *first()
    {
        cursor_ = items_.begin();
        return current();
    }
    T *last()
    {
        cursor_ = items_.empty() ? items_.end() : std::prev(items_.end());
        return current();
    }

    // Puts the cursor on the given element when it belongs to this list; false
    // (cursor unchanged) otherwise. nullptr puts the cursor on none and answers
    // true, so a remembered cursor can always be given back.
    bool select(const T *element)
    {
        if (!element) {
            cursor_ = items_.end();
            return true;
        }
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (&*it == element) {
                cursor_ = it;
                return true;
            }
        return false;
    }

    // Puts the cursor on the element an iterator of this list points at (end():
    // on none) without a walk; for indexes kept beside the list.
    T *selectAt(iterator at)
    {
        cursor_ = at;
        return current();
    }

    bool contains(const T *element) const
    {
        for (const T &item : items_)
            if (&item == element)
                return true;
        return false;
    }

    // --- changes ------------------------------------------------------------
    T &addAfterCurrent(T value = T())
    {
        auto at = cursor_ == items_.end() ? items_.begin() : std::next(cursor_);
        cursor_ = items_.insert(at, std::move(value));
        return *cursor_;
    }

    // Walks to the end and adds there (the common way registries grow).
    T &append(T value = T())
    {
        last();
        return addAfterCurrent(std::move(value));
    }

    // Inserts directly before the given element of this list (at the end when
    // it is nullptr) and puts the cursor on the new element. Returns nullptr,
    // changing nothing, when the element is not in the list.
    T *insertBefore(const T *element, T value = T())
    {
        auto at = items_.end();
        if (element) {
            at = find(element);
            if (at == items_.end())
                return nullptr;
        }
        cursor_ = items_.insert(at, std::move(value));
        return &*cursor_;
    }

    // Removes the current element (see the rules above); false when on none.
    bool deleteCurrent()
    {
        if (cursor_ == items_.end())
            return false;
        auto previous = cursor_ == items_.begin() ? items_.end() : std::prev(cursor_);
        items_.erase(cursor_);
        cursor_ = previous;
        return true;
    }

    // Removes every element; the cursor stands on none.
    void clear()
    {
        items_.clear();
        cursor_ = items_.end();
    }

    // Moves the first element of another list to the end of this one without
    // copying or moving the record (its address stays), and puts this list's
    // cursor on it; nullptr when the other list is empty. A record can so be
    // made outside a shared list and linked into it in one step.
    T *spliceFirstFrom(CursorList &other)
    {
        if (other.items_.empty())
            return nullptr;
        auto moved = other.items_.begin();
        if (other.cursor_ == moved)
            other.cursor_ = other.items_.end();
        items_.splice(items_.end(), other.items_, moved);
        cursor_ = moved;
        return &*cursor_;
    }

    // Moves the current element to the end of another list, record and address
    // unchanged; this list's cursor moves as deleteCurrent() moves it. The
    // record can so be taken out of a shared list in one step and destroyed
    // later, elsewhere. False when the cursor stands on none.
    bool moveCurrentTo(CursorList &other)
    {
        if (cursor_ == items_.end())
            return false;
        auto previous = cursor_ == items_.begin() ? items_.end() : std::prev(cursor_);
        other.items_.splice(other.items_.end(), items_, cursor_);
        cursor_ = previous;
        return true;
    }

    // --- reading without moving the cursor -------------------------------------
    std::size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // Zero-based position of the cursor, or -1 when it stands on none.
    long cursorIndex() const
    {
        return cursor_ == items_.end()
                   ? -1
                   : static_cast<long>(std::distance(items_.begin(), typename Store::const_iterator(cursor_)));
    }

    typename Store::iterator begin() { return items_.begin(); }
    typename Store::iterator end() { return items_.end(); }
    typename Store::const_iterator begin() const { return items_.begin(); }
    typename Store::const_iterator end() const { return items_.end(); }

private:
    typename Store::iterator find(const T *element)
    {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (&*it == element)
                return it;
        return items_.end();
    }
    void copyCursorFrom(const CursorList &other)
    {
        long index = other.cursorIndex();
        if (index >= 0)
            cursor_ = std::next(items_.begin(), index);
    }
    void take(CursorList &other)
    {
        bool onElement = other.cursor_ != other.items_.end();
        auto at = other.cursor_;
        items_ = std::move(other.items_);
        cursor_ = onElement ? at : items_.end();
        other.items_.clear();
        other.cursor_ = other.items_.end();
    }

    Store items_;
    typename Store::iterator cursor_;
};

// A cursor list of records that carry a `name`, with an index by name beside it,
// so that finding the first record of a name does not walk a long list. The
// cursor rules are CursorList's: walkToName leaves the cursor where a walk from
// the start would have stopped (on the record found, else on the last record).
// The index maps each name to the first record of that name. It is made on the
// first look-up in a list of indexThreshold records or more, kept up to date by
// append(), and dropped by every other change, to be made again when needed.
// A record's name must not change while it is in the list (name it before it
// is added). Copies and moves start without an index.
template <typename T>
class NamedCursorList : private CursorList<T> {
    using Base = CursorList<T>;

public:
    static constexpr std::size_t indexThreshold = 32;

    NamedCursorList() = default;
    NamedCursorList(const NamedCursorList &other) : Base(other) {}
    NamedCursorList(NamedCursorList &&other) noexcept : Base(std::move(other)) { other.dropIndex(); }
    NamedCursorList &operator=(const NamedCursorList &other)
    {
        if (this != &other) {
            Base::operator=(other);
            dropIndex();
        }
        return *this;
    }
    NamedCursorList &operator=(NamedCursorList &&other) noexcept
    {
        if (this != &other) {
            Base::operator=(std::move(other));
            dropIndex();
            other.dropIndex();
        }
        return *this;
    }

    using Base::begin;
    using Base::contains;
    using Base::count;
    using Base::current;
    using Base::cursorIndex;
    using Base::empty;
    using Base::end;
    using Base::first;
    using Base::last;
    using Base::next;
    using Base::resetCursor;
    using Base::select;
    using typename Base::const_iterator;
    using typename Base::iterator;

    // The first record of that name, with the cursor on it; nullptr when there
    // is none, with the cursor on the last record (on none when empty).
    T *walkToName(const std::wstring &name)
    {
        if (!indexed_ && Base::count() >= indexThreshold) {
            try {
                makeIndex();
            } catch (...) {
                dropIndex();  // no memory for the index: the walk still answers
            }
        }
        if (!indexed_) {
            Base::resetCursor();
            while (Base::next())
                if (Base::current()->name == name)
                    return Base::current();
            return nullptr;
        }
        auto found = index_.find(name);
        if (found == index_.end()) {
            Base::last();
            return nullptr;
        }
        return Base::selectAt(found->second);
    }

    T &append(T value = T())
    {
        T &added = Base::append(std::move(value));
        if (indexed_) {
            try {
                index_.emplace(added.name, std::prev(Base::end()));  // kept when the name is there already
            } catch (...) {
                dropIndex();  // an index without the new record would hide it
                throw;
            }
        }
        return added;
    }
    T &addAfterCurrent(T value = T())
    {
        dropIndex();
        return Base::addAfterCurrent(std::move(value));
    }
    T *insertBefore(const T *element, T value = T())
    {
        dropIndex();
        return Base::insertBefore(element, std::move(value));
    }
    bool deleteCurrent()
    {
        dropIndex();
        return Base::deleteCurrent();
    }
    void clear()
    {
        dropIndex();
        Base::clear();
    }

private:
    void makeIndex()
    {
        index_.clear();
        index_.reserve(Base::count());
        for (auto at = Base::begin(); at != Base::end(); ++at)
            index_.emplace(at->name, at);  // the first of a name stays
        indexed_ = true;
    }
    void dropIndex() noexcept
    {
        index_.clear();
        indexed_ = false;
    }

    std::unordered_map<std::wstring, iterator> index_;
    bool indexed_ = false;
};

// Remembers a list's cursor and puts it back when the scope ends, on every path.
template <typename T>
class CursorKeeper {
public:
    explicit CursorKeeper(CursorList<T> &list) : list_(list), saved_(list.current()) {}
    ~CursorKeeper()
    {
        if (!list_.select(saved_))
            list_.resetCursor();
    }
    CursorKeeper(const CursorKeeper &) = delete;
    CursorKeeper &operator=(const CursorKeeper &) = delete;

private:
    CursorList<T> &list_;
    const T *saved_;
};

// Removes one element, found by its address, keeping the cursor where it was
// (reset when it stood on the element removed). False when the list lacks it.
template <typename T>
bool removeElement(CursorList<T> &list, const T *element)
{
    CursorKeeper<T> keep(list);
    if (!list.select(element))
        return false;
    list.deleteCurrent();
    return true;
}

}  // namespace rt
