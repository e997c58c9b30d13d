#pragma once

// The business ID "USH-<name code>-<location code>-<running number>": its letter codes, the next
// free number, the registration preview and the input formatter of a typed ID.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QValidator>

#include <optional>
#include <stdexcept>

namespace usaha_id {

// Anchored at both ends: a trailing newline is not part of an ID.
const QRegularExpression &pattern();

// Upper-cased, every character outside A-Z and white space turned into a blank, trimmed.
QString onlyLetters(const QString &text);

// Three-letter codes of a generated ID ("XXX" when nothing is left of the text).
QString nameCode3(const QString &businessName);
QString locCode3(const QString &location);

// Shorter codes of the live preview (empty when nothing is left of the text).
QString nameCodeDyn(const QString &businessName);
QString locCodeDyn(const QString &location);

// "USH - <name> - <location> - XXX", with "NAMA USAHA" and "LOKASI" standing in for empty codes.
QString previewText(const QString &businessName, const QString &location);

inline const QString kInitialPreview = QStringLiteral("USH - NAMA USAHA - LOKASI - XXX");

// The running number of a stored ID (upper-cased first); nullopt when the ID has another shape,
// 0 when its number does not fit a signed 64-bit integer.
std::optional<qint64> runningNumber(const QString &storedId);

// Thrown when the next running number would not fit a signed 64-bit integer.
struct NumberExhausted : std::overflow_error
{
    NumberExhausted() : std::overflow_error("Nomor urut ID usaha sudah habis") {}
};

// The first free ID after the highest running number among the stored IDs, for the given codes.
QString nextId(const QString &nameCode, const QString &locCode, const QStringList &storedIds);

// A typed ID: letters and digits only, upper-cased, dashes after the first three groups of three;
// the running number after the third dash keeps up to 19 digits.
QString formatTyped(const QString &text);

} // namespace usaha_id

// Input formatter of the employee's "ID Usaha" field: each edit is rewritten by formatTyped(),
// the caret at the end.
class UsahaIdFormatter final : public QValidator
{
    Q_OBJECT
public:
    struct EditValue
    {
        QString text;
        int cursor = 0;
        friend bool operator==(const EditValue &, const EditValue &) = default;
    };

    using QValidator::QValidator;

    static EditValue formatEditUpdate(const EditValue &oldValue, const EditValue &newValue);

    State validate(QString &input, int &pos) const override;
};
