/*
 * Stores a short text inside the object, together with its length. Assigning empties the text and
 * then appends, so cutting to the capacity and placing the terminator happen in one function. The
 * text stays null-terminated and its length at or below the capacity. Comparisons go through
 * string views.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

// A short text in fixed storage, for names that objects made and deleted while playing carry
// and compose: copying and appending never allocate. Text beyond the capacity is cut off.
template <std::size_t N>
class cFixedString
{
public:
    // One char is kept for the terminator: N = 16 holds 15 characters.
    static constexpr std::size_t kCapacity = N - 1;

    cFixedString() = default;
    cFixedString(const char* text) { assign(text); }

    // The old text is erased before the new one is read, so text must not point into this object.
    // Null leaves it empty.
    cFixedString& assign(const char* text)
    {
        m_length = 0;
        m_text[0] = '\0';
        return append(text);
    }

    cFixedString& append(const char* text)
    {
        if (text == nullptr)
            return *this;
        const std::size_t length = std::min(std::strlen(text), kCapacity - m_length);
        std::memcpy(m_text + m_length, text, length);
        m_length += length;
        m_text[m_length] = '\0';
        return *this;
    }

    template <std::size_t M>
    cFixedString& append(const cFixedString<M>& text)
    {
        return append(text.c_str());
    }

    const char* c_str() const { return m_text; }
    std::size_t size() const { return m_length; }
    bool empty() const { return m_length == 0; }
    std::string_view view() const { return std::string_view(m_text, m_length); }

    friend bool operator==(const cFixedString& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(std::string_view a, const cFixedString& b) { return a == b.view(); }
    // Needed for literals, which could otherwise convert to a string_view or a std::string equally
    // well and make the call ambiguous. b must not be null.
    friend bool operator==(const cFixedString& a, const char* b) { return a.view() == std::string_view(b); }
    friend bool operator==(const cFixedString& a, const std::string& b) { return a.view() == b; }
    friend bool operator!=(const cFixedString& a, std::string_view b) { return !(a == b); }
    friend bool operator!=(const cFixedString& a, const char* b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, const cFixedString& text) { return out << text.c_str(); }

private:
    char m_text[N] = {};
    std::size_t m_length = 0;
};
