/*
 * Keeps a bounded log of JSON entries: each entry is weighed once on arrival, the weight is stored
 * beside it and added to a running total, and the oldest entries are dropped until both the count
 * and the total fit. Texts put into entries are cut at a UTF-8 character boundary, with the full
 * length recorded under "cut".
 */
#include "Journal.h"

#include <QString>

namespace demo {

namespace {

    // Texts count in full; every value and member name adds what a node and
    // a small allocation cost.
    size_t weight(const nlohmann::ordered_json& value)
    {
        // Example: "abc" weighs 32 + 3 = 35; {"a":"abc"} weighs 32 + (32 + 1 + 35) = 100; [1,2]
        // weighs 32 + 32 + 32 = 96.
        constexpr size_t kNode = 32;
        switch (value.type()) {
        case nlohmann::ordered_json::value_t::string:
            return kNode + value.get_ref<const std::string&>().size();
        case nlohmann::ordered_json::value_t::object: {
            size_t total = kNode;
            for (const auto& [key, member] : value.items())
                total += kNode + key.size() + weight(member);
            return total;
        }
        case nlohmann::ordered_json::value_t::array: {
            size_t total = kNode;
            for (const auto& item : value)
                total += weight(item);
            return total;
        }
        default:
            return kNode;
        }
    }

} // namespace

void JournalList::append(nlohmann::ordered_json entry)
{
    const size_t size = weight(entry);
    m_entries.emplace_back(std::move(entry), size);
    m_bytes += size;
    // At least one entry always stays, even one that alone weighs more than kMaxBytes.
    while (m_entries.size() > 1 && (m_entries.size() > kMaxEntries || m_bytes > kMaxBytes)) {
        m_bytes -= m_entries.front().second;
        m_entries.pop_front();
    }
}

void JournalList::clear()
{
    m_entries.clear();
    m_bytes = 0;
}

std::string JournalList::dump() const
{
    std::string out = "[";
    for (const auto& [entry, size] : m_entries) {
        if (out.size() > 1)
            out += ',';
        out += entry.dump();
    }
    out += ']';
    return out;
}

std::string journalText(const QByteArray& bytes, bool* cut)
{
    *cut = bytes.size() > JournalList::kTextBytes;
    if (!*cut)
        return QString::fromUtf8(bytes).toStdString();
    qsizetype end = JournalList::kTextBytes;
    // Back to the first byte of a character (continuation bytes are 10xxxxxx).
    for (int back = 0; back < 3 && (quint8(bytes[end]) & 0xC0) == 0x80; ++back)
        --end;
    return QString::fromUtf8(bytes.left(end)).toStdString();
}

void putJournalText(nlohmann::ordered_json& entry, const char* name, const QByteArray& bytes)
{
    bool cut = false;
    entry[name] = journalText(bytes, &cut);
    if (cut)
        entry["cut"][name] = bytes.size();
}

} // namespace demo
