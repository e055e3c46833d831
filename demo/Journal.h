#pragma once
// What the service received, kept for tests to read back, within bounds: a
// list keeps at most so many entries and so many bytes (the oldest go
// first), and a text in an entry at most kTextBytes (cut between
// characters, its full length noted beside it).
#include <QByteArray>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>

namespace demo {

class JournalList {
public:
    static constexpr size_t kMaxEntries = 5000;
    static constexpr size_t kMaxBytes = 8 * 1024 * 1024;
    static constexpr qsizetype kTextBytes = 64 * 1024;

    void append(nlohmann::ordered_json entry);
    void clear();
    size_t size() const { return m_entries.size(); }
    // The memory the entries stand for, roughly (texts and a little per value).
    size_t bytes() const { return m_bytes; }
    // The entries, oldest first, as a JSON array.
    std::string dump() const;

private:
    std::deque<std::pair<nlohmann::ordered_json, size_t>> m_entries;
    size_t m_bytes = 0;
};

// `bytes` decoded as UTF-8 for an entry, cut to JournalList::kTextBytes.
// `*cut` tells whether it was cut.
std::string journalText(const QByteArray& bytes, bool* cut);
// Sets entry[name] to journalText(bytes); a cut text gets its full length in
// bytes noted as entry["cut"][name].
void putJournalText(nlohmann::ordered_json& entry, const char* name, const QByteArray& bytes);

} // namespace demo
