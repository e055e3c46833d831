#pragma once
// A fixed buffer of text appended to without allocating, for fault handlers
// (a signal handler on POSIX, the unhandled-exception filter on Windows),
// where the heap may be what broke. Text past the capacity is dropped.
#include <cstddef>

namespace platform {

template <typename Char, std::size_t Capacity> class FixedText {
public:
    template <typename From> void add(const From* s)
    {
        while (s && *s && m_len + 1 < Capacity)
            m_buf[m_len++] = Char(*s++);
        m_buf[m_len] = 0;
    }
    void addNumber(unsigned long long value, int width, int base = 10)
    {
        char digits[32];
        int n = 0;
        do {
            const int d = int(value % unsigned(base));
            digits[n++] = char(d < 10 ? '0' + d : 'A' + d - 10);
            value /= unsigned(base);
        } while (value && n < 32);
        while (n < width && n < 32)
            digits[n++] = '0';
        while (n > 0 && m_len + 1 < Capacity)
            m_buf[m_len++] = Char(digits[--n]);
        m_buf[m_len] = 0;
    }
    void clear()
    {
        m_len = 0;
        m_buf[0] = 0;
    }
    const Char* data() const { return m_buf; }
    std::size_t size() const { return m_len; }

private:
    Char m_buf[Capacity] = {};
    std::size_t m_len = 0;
};

} // namespace platform
