/*
 * Parses a small GraphQL query into a tree of Field and projects JSON values through such a tree.
 * Parser reads one string by recursive descent with a single cursor: document reads an optional
 * "query" keyword and name, selectionSet and field call each other for nested braces, and value
 * and string read argument values. Every failure goes through fail, which writes the message with
 * the 1-based cursor position and returns false, so each caller just passes false up the chain.
 * project then walks a value alongside a selection, recursing into arrays and members and naming
 * child types after the fields.
 */
#include "MiniGraphQl.h"

namespace demo::gql {

namespace {

    class Parser {
    public:
        explicit Parser(const QString& text)
            : m_text(text)
        {
        }

        // A bare selection set with no keyword counts as a query. Mutation and subscription are
        // refused by name; any other leading word fails later in selectionSet as a missing "{".
        bool document(Document* doc, QString* error)
        {
            skip();
            if (peekName() == QStringLiteral("query")) {
                readName();
                skip();
                if (isNameStart(current()))
                    readName(); // operation name
                skip();
                // The operation name is skipped; a "(" after it would open variable definitions.
                if (current() == u'(')
                    return fail(QStringLiteral("variables are not supported"), error);
            } else if (peekName() == QStringLiteral("mutation")
                || peekName() == QStringLiteral("subscription")) {
                return fail(QStringLiteral("only queries are supported"), error);
            }
            if (!selectionSet(&doc->fields, error))
                return false;
            skip();
            if (m_pos < m_text.size())
                return fail(QStringLiteral("unexpected text after the query"), error);
            if (doc->fields.empty())
                return fail(QStringLiteral("empty selection"), error);
            return true;
        }

    private:
        QChar current() const { return m_pos < m_text.size() ? m_text[m_pos] : QChar(); }

        static bool isNameStart(QChar c)
        {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        }
        static bool isNameChar(QChar c) { return isNameStart(c) || (c >= u'0' && c <= u'9'); }

        // Commas and a byte-order mark count as whitespace, and "#" starts a comment that runs to
        // the end of the line, so "{a, b}" reads as two fields.
        void skip()
        {
            while (m_pos < m_text.size()) {
                const QChar c = m_text[m_pos];
                if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u',' || c == QChar(0xFEFF)) {
                    ++m_pos;
                } else if (c == u'#') {
                    while (m_pos < m_text.size() && m_text[m_pos] != u'\n')
                        ++m_pos;
                } else {
                    break;
                }
            }
        }

        // Returns the name at the cursor without moving it. The result is empty when the cursor is
        // not at a letter or underscore, and callers use that as their "no name" test.
        QString peekName() const
        {
            qsizetype end = m_pos;
            if (end >= m_text.size() || !isNameStart(m_text[end]))
                return {};
            while (end < m_text.size() && isNameChar(m_text[end]))
                ++end;
            return m_text.mid(m_pos, end - m_pos);
        }

        QString readName()
        {
            const QString name = peekName();
            m_pos += name.size();
            return name;
        }

        // Positions are reported 1-based: a failure at cursor 0 reports "position 1".
        bool fail(const QString& message, QString* error) const
        {
            *error = QStringLiteral("Syntax Error: %1 at position %2").arg(message).arg(m_pos + 1);
            return false;
        }

        bool selectionSet(std::vector<Field>* fields, QString* error)
        {
            skip();
            if (current() != u'{')
                return fail(QStringLiteral("expected \"{\""), error);
            ++m_pos;
            // The depth counts open braces, so 33 nested selection sets fail. It is lowered only
            // at a closing brace; a failure ends the parse, so it is not restored on that path.
            if (++m_depth > 32)
                return fail(QStringLiteral("selection nested too deeply"), error);
            while (true) {
                skip();
                if (current() == u'}') {
                    ++m_pos;
                    --m_depth;
                    return true;
                }
                // End of text inside a braced set is caught here, after the "}" test. An empty
                // "{}" passes this method and is refused only at the root, by document.
                if (m_pos >= m_text.size())
                    return fail(QStringLiteral("expected \"}\""), error);
                if (current() == u'.')
                    return fail(QStringLiteral("fragments are not supported"), error);
                Field field;
                if (!this->field(&field, error))
                    return false;
                fields->push_back(std::move(field));
            }
        }

        bool field(Field* field, QString* error)
        {
            QString name = readName();
            if (name.isEmpty())
                return fail(QStringLiteral("expected a field name"), error);
            skip();
            // In "n: name", n becomes the alias and name the field; without ":" the first name is
            // the field.
            if (current() == u':') {
                ++m_pos;
                skip();
                field->alias = name;
                name = readName();
                if (name.isEmpty())
                    return fail(QStringLiteral("expected a field name after the alias"), error);
                skip();
            }
            field->name = name;
            if (current() == u'(') {
                ++m_pos;
                while (true) {
                    skip();
                    if (current() == u')') {
                        ++m_pos;
                        break;
                    }
                    const QString argName = readName();
                    if (argName.isEmpty())
                        return fail(QStringLiteral("expected an argument name"), error);
                    skip();
                    if (current() != u':')
                        return fail(QStringLiteral("expected \":\""), error);
                    ++m_pos;
                    skip();
                    nlohmann::json value;
                    if (!this->value(&value, error))
                        return false;
                    // A repeated argument name overwrites the earlier value.
                    field->arguments[argName] = value;
                }
                skip();
            }
            if (current() == u'@')
                return fail(QStringLiteral("directives are not supported"), error);
            // A nested selection set ends the field; without one the field is a leaf with an empty
            // selection.
            if (current() == u'{')
                return selectionSet(&field->selection, error);
            return true;
        }

        bool value(nlohmann::json* out, QString* error)
        {
            const QChar c = current();
            if (c == u'"')
                return string(out, error);
            // "-12" reads "-" and then the digits, giving -12. A lone "-" or a value beyond qint64
            // fails toLongLong and reports "bad number"; "1.5" stops at "." and is refused as not
            // a whole number.
            if (c == u'-' || (c >= u'0' && c <= u'9')) {
                const qsizetype start = m_pos;
                ++m_pos;
                while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9')
                    ++m_pos;
                if (current() == u'.' || current() == u'e' || current() == u'E')
                    return fail(QStringLiteral("only whole numbers are supported"), error);
                bool ok = false;
                const qint64 number = m_text.mid(start, m_pos - start).toLongLong(&ok);
                if (!ok)
                    return fail(QStringLiteral("bad number"), error);
                *out = number;
                return true;
            }
            if (c == u'$')
                return fail(QStringLiteral("variables are not supported"), error);
            // Any other bare word, such as an enum value, is kept as its text, so ORDER_ASC and
            // "ORDER_ASC" arrive alike.
            if (isNameStart(c)) {
                const QString word = readName();
                if (word == QStringLiteral("true") || word == QStringLiteral("false"))
                    *out = word == QStringLiteral("true");
                else if (word == QStringLiteral("null"))
                    *out = nullptr;
                else
                    *out = word.toStdString();
                return true;
            }
            return fail(QStringLiteral("expected a value"), error);
        }

        bool string(nlohmann::json* out, QString* error)
        {
            ++m_pos; // opening quote
            QString result;
            while (true) {
                if (m_pos >= m_text.size())
                    return fail(QStringLiteral("unterminated string"), error);
                const QChar c = m_text[m_pos++];
                if (c == u'"')
                    break;
                // A raw line break inside quotes is refused; the escaped form \n is accepted
                // below.
                if (c == u'\n' || c == u'\r')
                    return fail(QStringLiteral("line break in a string"), error);
                if (c != u'\\') {
                    result += c;
                    continue;
                }
                if (m_pos >= m_text.size())
                    return fail(QStringLiteral("unterminated string"), error);
                const QChar e = m_text[m_pos++];
                switch (e.unicode()) {
                case '"':
                    result += u'"';
                    break;
                case '\\':
                    result += u'\\';
                    break;
                case '/':
                    result += u'/';
                    break;
                case 'b':
                    result += u'\b';
                    break;
                case 'f':
                    result += u'\f';
                    break;
                case 'n':
                    result += u'\n';
                    break;
                case 'r':
                    result += u'\r';
                    break;
                case 't':
                    result += u'\t';
                    break;
                case 'u': {
                    bool ok = false;
                    // Near the end of the text, mid returns fewer than four characters that may
                    // still parse as hex (for example "41"), so the length is checked as well.
                    const uint code = m_text.mid(m_pos, 4).toUInt(&ok, 16);
                    if (!ok || m_text.mid(m_pos, 4).size() != 4)
                        return fail(QStringLiteral("bad \\u escape"), error);
                    m_pos += 4;
                    result += QChar(char16_t(code));
                    break;
                }
                default:
                    return fail(QStringLiteral("bad escape"), error);
                }
            }
            *out = result.toStdString();
            return true;
        }

        // Holds a reference to the caller's string, which must outlive the Parser; parse uses the
        // Parser only for the one call.
        const QString& m_text;
        qsizetype m_pos = 0;
        int m_depth = 0;
    };

} // namespace

bool parse(const QString& text, Document* document, QString* error)
{
    return Parser(text).document(document, error);
}

bool project(const nlohmann::json& value, const std::vector<Field>& selection, const QString& typeName,
    nlohmann::ordered_json* out, QString* error)
{
    // Null passes through whatever the selection, so an absent object projects to null instead of
    // an error.
    if (value.is_null()) {
        *out = nullptr;
        return true;
    }
    // Arrays are projected item by item with the same selection and type name; the first item that
    // fails fails the whole array.
    if (value.is_array()) {
        *out = nlohmann::ordered_json::array();
        for (const auto& item : value) {
            nlohmann::ordered_json projected;
            if (!project(item, selection, typeName, &projected, error))
                return false;
            out->push_back(std::move(projected));
        }
        return true;
    }
    // A scalar must have no selection, and an object must have one; either mismatch is an error
    // naming the type.
    if (!value.is_object()) {
        if (!selection.empty()) {
            *error = QStringLiteral("Field of scalar type \"%1\" must not have a selection.").arg(typeName);
            return false;
        }
        *out = value;
        return true;
    }
    if (selection.empty()) {
        *error = QStringLiteral("Field of type \"%1\" must have a selection of subfields.").arg(typeName);
        return false;
    }
    *out = nlohmann::ordered_json::object();
    for (const auto& field : selection) {
        const std::string name = field.name.toStdString();
        // __typename needs no member in the value and yields the current type name under its
        // response key.
        if (field.name == QStringLiteral("__typename")) {
            (*out)[field.responseKey().toStdString()] = typeName.toStdString();
            continue;
        }
        const auto it = value.find(name);
        if (it == value.end()) {
            *error = QStringLiteral("Cannot query field \"%1\" on type \"%2\".").arg(field.name, typeName);
            return false;
        }
        nlohmann::ordered_json projected;
        // The child type is the field name with its first letter raised: a field "edges" is
        // projected as type "Edges". The type appears only in error messages and in __typename.
        QString childType = field.name;
        if (!childType.isEmpty())
            childType[0] = childType[0].toUpper();
        if (!project(*it, field.selection, childType, &projected, error))
            return false;
        (*out)[field.responseKey().toStdString()] = std::move(projected);
    }
    return true;
}

} // namespace demo::gql
