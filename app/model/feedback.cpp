/*
 * Checks the feedback form's fields and builds its row as ordered key and JSON-text pairs, which
 * rowObject turns into an object and hookBody into a form body. Validation trims, while
 * counterText takes whatever length it is given.
 */
#include "model/feedback.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace feedback {

QStringList categories()
{
    return {u"Kesalahan Sistem"_s, u"Permintaan Fitur"_s, u"Tampilan Aplikasi"_s, u"Lainnya"_s};
}

QString subjectError(const QString &subject)
{
    return subject.trimmed().isEmpty() ? u"Wajib diisi"_s : QString();
}

QString messageError(const QString &message)
{
    // The trimmed length counts, so nine letters padded with blanks still fail.
    return message.trimmed().size() < 10 ? u"Minimal 10 karakter"_s : QString();
}

QString counterText(int length)
{
    return QString::number(length) + u" / "_s + QString::number(kMaxMessage);
}

namespace {
QByteArray textOrNull(const QString &s)
{
    // An empty string becomes the JSON literal null rather than "".
    return s.isEmpty() ? QByteArray("null") : jsonText(QJsonValue(s));
}
} // namespace

OrderedMembers row(const QString &userId, const QString &email, const Draft &draft, const QDateTime &createdAt,
                   const QString &idKirim)
{
    // Values are prewritten JSON text: rating is a bare number or null, app_version and
    // device_info are always null, and subject and message are stored trimmed.
    return {
        {u"user_id"_s, jsonText(QJsonValue(userId))},
        {u"user_email"_s, textOrNull(email)},
        {u"id_usaha"_s, textOrNull(draft.idUsaha)},
        {u"kategori"_s, jsonText(QJsonValue(draft.kategori))},
        {u"subject"_s, jsonText(QJsonValue(draft.subject.trimmed()))},
        {u"message"_s, jsonText(QJsonValue(draft.message.trimmed()))},
        {u"rating"_s, draft.rating ? QByteArray::number(*draft.rating) : QByteArray("null")},
        {u"app_version"_s, "null"},
        {u"device_info"_s, "null"},
        {u"created_at"_s, jsonText(QJsonValue(createdAt.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s)))},
        {u"id_kirim"_s, jsonText(QJsonValue(idKirim))},
    };
}

QJsonObject rowObject(const OrderedMembers &row)
{
    QJsonObject o;
    for (const auto &[key, text] : row)
        o.insert(key, jsonValue(text));
    return o;
}

QByteArray hookBody(const OrderedMembers &row)
{
    // Encoding the whole JSON keeps "+" and "&" from being read as a space or a field separator.
    return "payload=" + QUrl::toPercentEncoding(QString::fromUtf8(jsonObjectText(row)));
}

QString logDetail(const QString &kategori, std::optional<int> rating)
{
    return u"Kategori: "_s + kategori + u" • Rating: "_s + (rating ? QString::number(*rating) : u"-"_s);
}

} // namespace feedback
