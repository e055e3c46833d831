#pragma once
// A small INI file reader/writer in the system's INI format. Sections and keys
// match without regard to case. Reads files saved as ANSI, UTF-8 (with or
// without a byte-order mark) and UTF-16 with a byte-order mark; writes UTF-8,
// or UTF-16 LE when the file already was UTF-16. Loading a missing file
// creates nothing; save() writes only when something changed.
#include <QString>
#include <QStringList>
#include <vector>

class IniStore {
public:
    explicit IniStore(const QString& path);

    // False when the file exists but could not be read; error() says why.
    bool loaded() const { return m_loadOk; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }

    bool valueExists(const QString& section, const QString& key) const;
    // Up to 2047 characters of the value.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Decimal or "0x" hexadecimal; non-zero is true; anything else is `def`.
    bool readBool(const QString& section, const QString& key, bool def) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    double readFloat(const QString& section, const QString& key, double def) const;

    // Line breaks in keys and values are removed, so a value cannot add keys.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeFloat(const QString& section, const QString& key, double value);

    // Writes the file when it changed (creating folders' last level is not
    // attempted). Returns false with error() set on failure.
    bool save();

    static bool parseInteger(const QString& text, int* out);

private:
    struct Line {
        QString text; // the original line (comments, blanks, headers)
        QString section; // section this line belongs to
        QString key; // non-empty for key lines
        QString value;
    };
    int findKey(const QString& section, const QString& key) const;
    const QString* rawValue(const QString& section, const QString& key) const;

    QString m_path;
    std::vector<Line> m_lines;
    bool m_loadOk = true;
    bool m_dirty = false;
    bool m_utf16 = false;
    QString m_error;
};
