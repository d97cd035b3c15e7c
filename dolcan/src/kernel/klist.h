// The list in which an object keeps what it owns. Elements enter and leave as unique_ptr and never
// move in memory; a walk survives every change but the removal of the element it stands on.
//
// klist<T> is plain and takes elements at either end. klist<T, Before> is sorted by that predicate
// and takes them only by klist_insert.
#pragma once

#include <algorithm>
#include <iterator>
#include <list>
#include <memory>
#include <type_traits>

namespace pvx::dolcan {

template <class T, class Before = void>
struct klist {
    using storage = std::list<std::unique_ptr<T>>;

    /// Walks the elements themselves, not their pointers.
    struct iterator {
        using value_type = T;
        using difference_type = std::ptrdiff_t;

        T& operator*() const { return **node; }
        iterator operator++(int) { return {node++}; }
        iterator& operator++()
        {
            ++node;
            return *this;
        }
        bool operator==(const iterator&) const = default;

        typename storage::const_iterator node;
    };

    iterator begin() const { return {items.begin()}; }
    iterator end() const { return {items.end()}; }
    bool empty() const { return items.empty(); }
    std::size_t size() const { return items.size(); }

    storage items;
};

template <class T>
T& klist_push(klist<T>& list, std::unique_ptr<T> element)
{
    return *list.items.emplace_front(std::move(element));
}

template <class T>
T& klist_push_back(klist<T>& list, std::unique_ptr<T> element)
{
    return *list.items.emplace_back(std::move(element));
}

/// Equal elements stay in the order of their arrival.
template <class T, class Before>
T& klist_insert(klist<T, Before>& list, std::unique_ptr<T> element)
{
    static_assert(!std::is_void_v<Before>, "only a sorted list takes elements by insertion");
    const auto later = std::ranges::find_if(
        list.items, [&](const auto& existing) { return Before{}(*element, *existing); });
    return **list.items.insert(later, std::move(element));
}

template <class T, class Before>
T* klist_first(const klist<T, Before>& list)
{
    return list.empty() ? nullptr : list.items.front().get();
}

template <class T, class Before>
T* klist_last(const klist<T, Before>& list)
{
    return list.empty() ? nullptr : list.items.back().get();
}

/// The element after this one; null for the last one and for a stranger.
template <class T, class Before>
T* klist_next(const klist<T, Before>& list, const T& element)
{
    auto at = std::ranges::find(list.items, &element, &std::unique_ptr<T>::get);
    return at == list.items.end() || ++at == list.items.end() ? nullptr : at->get();
}

/// The first element that matches, or null.
template <class T, class Before, class Matches>
T* klist_search(const klist<T, Before>& list, Matches matches)
{
    for (T& element : list) {
        if (matches(element))
            return &element;
    }
    return nullptr;
}

/// Hands the first element that matches to the caller.
template <class T, class Before, class Matches>
std::unique_ptr<T> klist_remove_get(klist<T, Before>& list, Matches matches)
{
    const auto at =
        std::ranges::find_if(list.items, [&](const auto& element) { return matches(*element); });
    if (at == list.items.end())
        return nullptr;
    std::unique_ptr<T> element = std::move(*at);
    list.items.erase(at);
    return element;
}

/// Hands this very element to the caller; null when it is not in the list.
template <class T, class Before>
std::unique_ptr<T> klist_take(klist<T, Before>& list, const T& element)
{
    return klist_remove_get(list, [&](const T& other) { return &other == &element; });
}

template <class T, class Before>
std::unique_ptr<T> klist_pop(klist<T, Before>& list)
{
    return klist_remove_get(list, [](const T&) { return true; });
}

template <class T, class Before>
std::unique_ptr<T> klist_pop_back(klist<T, Before>& list)
{
    return list.empty() ? nullptr : klist_take(list, *klist_last(list));
}

/// Destroys the first element that matches, once it has left the list.
template <class T, class Before, class Matches>
bool klist_delete(klist<T, Before>& list, Matches matches)
{
    return klist_remove_get(list, matches) != nullptr;
}

/// Destroys every element, from the head on.
template <class T, class Before>
void klist_empty(klist<T, Before>& list)
{
    while (klist_pop(list)) {
    }
}

/// Calls the action for each element until one returns false; true when none did.
template <class T, class Before, class Action>
bool klist_do(const klist<T, Before>& list, Action action)
{
    return !klist_search(list, [&](T& element) { return !action(element); });
}

} // namespace pvx::dolcan
