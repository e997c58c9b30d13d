#pragma once
// The feedback form's rules and the `feedback` row it sends: validation, the counter, the row in
// its column order (the hook's JSON keeps it), the hook's form body and the log detail.

#include "ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace feedback {

inline constexpr int kMaxMessage = 2000;
inline constexpr int kMaxSubject = 200;   // the table's cap

QStringList categories();   // in chip order; the first is selected at start

// "" when valid, else the field's message.
QString subjectError(const QString &subject);   // "Wajib diisi" for blanks
QString messageError(const QString &message);   // "Minimal 10 karakter" under 10 after trimming
QString counterText(int length);                // "12 / 2000"

struct Draft
{
    QString idUsaha;       // empty: none
    QString kategori;
    QString subject;       // as typed; the row trims
    QString message;
    std::optional<int> rating;
    bool operator==(const Draft &) const = default;
};

// The row: user_id, user_email, id_usaha, kategori, subject, message, rating, app_version,
// device_info, created_at (local time with milliseconds, no offset), and id_kirim, the identity the
// client chose for this feedback: a repeat of the insert stores nothing, and the hook's receiver
// tells a second arrival of the same feedback by it. An empty e-mail or business becomes null.
OrderedMembers row(const QString &userId, const QString &email, const Draft &draft, const QDateTime &createdAt,
                   const QString &idKirim);
QJsonObject rowObject(const OrderedMembers &row);
// "payload=" and the row's JSON, percent-encoded so "+" and "&" survive.
QByteArray hookBody(const OrderedMembers &row);
// "Kategori: <kategori> • Rating: <n or ->"
QString logDetail(const QString &kategori, std::optional<int> rating);

} // namespace feedback
