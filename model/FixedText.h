#pragma once
// A UTF-16 text field of fixed capacity. The capacity counts the terminating
// NUL of the on-disk and in-package forms, so a field of capacity N holds at
// most N-1 characters. Every assignment cuts the text to that length, so no
// value can ever outgrow its field, whichever path it comes in by.

#include "platform/Text.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace model {

// The first `room` units of `text`, less a trailing first half of a surrogate
// pair, so a cut text carries no broken character into later conversions.

template <std::size_t Capacity>
class FixedText final {
    static_assert(Capacity >= 2, "a text field holds at least one character");

public:
    static constexpr std::size_t kCapacity = Capacity;
    static constexpr std::size_t kMaxLength = Capacity - 1;

    FixedText() = default;
    explicit FixedText(std::u16string_view text) : m_text(Fit(text, kMaxLength)) {}

    FixedText& operator=(std::u16string_view text)
    {
        m_text.assign(Fit(text, kMaxLength));
        return *this;
    }

    // Appends as much of `text` as fits; false when some of it was cut.
    bool Append(std::u16string_view text)
    {
        const std::size_t room = kMaxLength - m_text.size();
        m_text.append(Fit(text, room));
        return text.size() <= room;
    }

    operator std::u16string_view() const noexcept { return m_text; }
    std::u16string_view view() const noexcept { return m_text; }
    const std::u16string& str() const noexcept { return m_text; }

    bool empty() const noexcept { return m_text.empty(); }
    std::size_t size() const noexcept { return m_text.size(); }
    char16_t back() const noexcept { return m_text.empty() ? u'\0' : m_text.back(); }
    void clear() noexcept { m_text.clear(); }

    friend bool operator==(const FixedText&, const FixedText&) = default;
    friend bool operator==(const FixedText& a, std::u16string_view b) noexcept { return a.m_text == b; }

private:
    static std::u16string_view Fit(std::u16string_view text, std::size_t room) noexcept
    {
        return text.size() <= room ? text : platform::CutText(text, room);
    }

    std::u16string m_text;
};

} // namespace model
