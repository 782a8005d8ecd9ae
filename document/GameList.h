#pragma once
// The document's boards in order. It reads like a vector of owned boards;
// every change of the list itself (boards added, removed, moved, replaced)
// goes through a member that notes the first place it touched, so that
// pages worked out from the whole list can compare it with the list they
// last saw from that place on only. The boards are never handed out as
// something that could be moved or replaced in place: a change the list's
// members do not cover goes through Change, which notes the whole list.

#include "model/PBNGame.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

class CGameList
{
public:
    using Vector = std::vector<std::unique_ptr<CPBNGame>>;
    using value_type = Vector::value_type;
    using size_type = Vector::size_type;
    using const_iterator = Vector::const_iterator;
    using iterator = const_iterator;
    using const_reference = Vector::const_reference;

    // How many changes are remembered: a reader further behind than this
    // compares the whole list.
    static constexpr std::uint64_t kJournal = 64;

    CGameList() = default;
    CGameList(const CGameList&) = delete;
    CGameList& operator=(const CGameList&) = delete;

    // ---- Reading ----
    operator const Vector&() const { return m_games; }
    const Vector& Games() const { return m_games; }
    size_type size() const { return m_games.size(); }
    bool empty() const { return m_games.empty(); }
    const_iterator begin() const { return m_games.begin(); }
    const_iterator end() const { return m_games.end(); }
    const_iterator cbegin() const { return m_games.cbegin(); }
    const_iterator cend() const { return m_games.cend(); }
    const_reference operator[](size_type i) const { return m_games[i]; }
    const_reference front() const { return m_games.front(); }
    const_reference back() const { return m_games.back(); }
    const value_type* data() const { return m_games.data(); }

    // ---- Changes, each noted from the first place it touches ----
    void push_back(value_type game)
    {
        Note(m_games.size());
        m_games.push_back(std::move(game));
    }
    const_iterator insert(const_iterator at, value_type game)
    {
        Note(Place(at));
        return m_games.insert(at, std::move(game));
    }
    template <typename It>
    const_iterator insert(const_iterator at, It first, It last)
    {
        Note(Place(at));
        return m_games.insert(at, first, last);
    }
    const_iterator erase(const_iterator at)
    {
        Note(Place(at));
        return m_games.erase(at);
    }
    const_iterator erase(const_iterator first, const_iterator last)
    {
        Note(Place(first));
        return m_games.erase(first, last);
    }
    // Takes the board at a place out of the list, handing it over.
    value_type Take(size_type i)
    {
        Note(i);
        value_type game = std::move(m_games[i]);
        m_games.erase(m_games.begin() + std::ptrdiff_t(i));
        return game;
    }
    void pop_back()
    {
        Note(m_games.size() - 1);
        m_games.pop_back();
    }
    void resize(size_type count)
    {
        Note(std::min(count, m_games.size()));
        m_games.resize(count);
    }
    void clear()
    {
        Note(0);
        m_games.clear();
    }
    void reserve(size_type count) { m_games.reserve(count); }
    void swap(Vector& other)
    {
        Note(0);
        m_games.swap(other);
    }
    CGameList& operator=(Vector&& games)
    {
        Note(0);
        m_games = std::move(games);
        return *this;
    }
    // Any other change (boards moved or swapped in place): the whole list is
    // taken as changed once the change is done.
    template <typename F>
    void Change(F&& change)
    {
        change(m_games);
        Note(0);
    }

    // ---- The notes ----
    // A count moved on by every change of the list.
    std::uint64_t Epoch() const { return m_nEpoch; }
    // The first place any change after "since" touched; the list's size when
    // none did. Zero when changes after "since" are no longer remembered, or
    // "since" is not a count this list gave.
    std::size_t FirstChangedSince(std::uint64_t since) const
    {
        if (since > m_nEpoch || m_nEpoch - since > kJournal)
            return 0;
        std::size_t first = m_games.size();
        for (std::uint64_t epoch = since + 1; epoch <= m_nEpoch; ++epoch)
            first = std::min(first, m_firstChanged[epoch % kJournal]);
        return first;
    }

private:
    std::size_t Place(const_iterator at) const { return std::size_t(std::distance(m_games.cbegin(), at)); }
    void Note(std::size_t first)
    {
        ++m_nEpoch;
        m_firstChanged[m_nEpoch % kJournal] = first;
    }

    Vector m_games;
    std::uint64_t m_nEpoch = 0;
    std::array<std::size_t, kJournal> m_firstChanged{};
};
