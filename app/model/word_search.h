#pragma once

// The purchase input's search: every word of the query must begin a word of the text, in the order
// typed, each after the one before ("ba me" finds "Bawang Merah"; "wang" and "merah bawang" do not).

#include <QString>

namespace word_search {

// Case-insensitive. Word boundaries are those of ECMAScript regular expressions (between one of
// A-Z, a-z, 0-9, "_" and any other character or an end), so "say" finds "USHABC-SAY001" and "001"
// does not. The query's characters are taken literally. A blank query matches everything.
bool matchStartOfWordSequence(const QString &text, const QString &query);

// The item's ID, or else its name, matches the query.
bool isItemMatch(const QString &id, const QString &nama, const QString &query);

} // namespace word_search
