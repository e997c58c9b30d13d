/*
 * Reads and writes JSON object text with members kept in the order they appear, which QJsonObject
 * does not do. jsonObjectMembers first lets QJsonDocument validate the whole text. It then walks
 * the text by hand with helpers that assume valid JSON. Keys are decoded through jsonValue. Values
 * stay as raw text, which jsonObjectText writes back unchanged.
 */
#include "ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

qsizetype skipSpace(QByteArrayView t, qsizetype i)
{
    while (i < t.size() && isSpace(t[i]))
        ++i;
    return i;
}

// End (one past) of the string starting at the quote at i.
qsizetype stringEnd(QByteArrayView t, qsizetype i)
{
    // A backslash skips the next character, so an escaped quote does not end the string.
    for (++i; i < t.size(); ++i) {
        if (t[i] == '\\')
            ++i;
        else if (t[i] == '"')
            return i + 1;
    }
    return t.size();
}

// End (one past) of the value starting at i; the text is known to be valid JSON.
qsizetype valueEnd(QByteArrayView t, qsizetype i)
{
    if (t[i] == '"')
        return stringEnd(t, i);
    if (t[i] == '{' || t[i] == '[') {
        int depth = 0;
        while (i < t.size()) {
            const char c = t[i];
            // Strings are skipped whole, so brackets inside them do not change the depth.
            if (c == '"') {
                i = stringEnd(t, i);
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return i + 1;
            ++i;
        }
        return i;
    }
    // A number, true, false or null ends at the next separator, closing bracket or whitespace.
    while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && !isSpace(t[i]))
        ++i;
    return i;
}

} // namespace

QByteArray jsonText(const QJsonValue &value)
{
    // QJsonDocument holds only arrays and objects, so the value goes in a one-element array. The
    // compact text "[x]" then loses its first and last bytes: a string a gives "a" with its
    // quotes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray jsonObjectText(const OrderedMembers &members)
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += ',';
        out += jsonText(members[i].first);
        out += ':';
        out += members[i].second;
    }
    out += '}';
    return out;
}

QJsonValue jsonValue(QByteArrayView text)
{
    const QByteArray wrapped = "[" + text.toByteArray() + "]";
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    // The size check rejects text such as "1,2", which parses as two elements. Empty text gives
    // "[]" and so Undefined.
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().first();
}

std::optional<OrderedMembers> jsonObjectMembers(QByteArrayView text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;

    OrderedMembers members;
    qsizetype i = skipSpace(text, 0) + 1;   // past '{'
    while (true) {
        i = skipSpace(text, i);
        if (i >= text.size() || text[i] == '}')
            break;
        const qsizetype keyEnd = stringEnd(text, i);
        const QString key = jsonValue(text.sliced(i, keyEnd - i)).toString();
        i = skipSpace(text, keyEnd) + 1;   // past ':'
        i = skipSpace(text, i);
        const qsizetype end = valueEnd(text, i);
        const QByteArray value = text.sliced(i, end - i).toByteArray();
        // A repeated key keeps its first slot and takes the later value. The search is linear over
        // the members read so far.
        auto same = std::find_if(members.begin(), members.end(), [&](const auto &m) { return m.first == key; });
        if (same != members.end())
            same->second = value;
        else
            members.append({key, value});
        i = skipSpace(text, end);
        if (i < text.size() && text[i] == ',')
            ++i;
    }
    return members;
}
