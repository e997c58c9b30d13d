#pragma once
// Text the database would cut short: libpq hands text on up to its first U+0000.
#include <QJsonValue>
#include <QString>

namespace lorenta {

// Where in a request body U+0000 appears ("password", "data.nama", "[1].note"), or empty when
// nowhere; "a field name" when a top-level key holds it.
QString fieldWithNul(const QJsonValue &body);

} // namespace lorenta
