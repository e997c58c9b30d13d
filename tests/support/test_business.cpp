/*
 * Builds the business an integration test works in. create signs an admin up through app_session.
 * addStaff registers staff on the shared backend's auth with the admin's password. seed and
 * bareUsaha write rows directly with app_session::exec. addStaff signs the admin in again after
 * each staff sign-up, so later calls run as the admin. shownApp opens the application window for
 * tests that drive the UI.
 */
#include "test_business.h"

#include "await_task.h"
#include "backend/backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <stdexcept>

using namespace Qt::StringLiterals;

TestBusiness TestBusiness::create(const QString &namaUsaha, const QString &lokasi, const QString &nama)
{
    TestBusiness b;
    b.admin = app_session::signUpAdmin(namaUsaha, lokasi, nama);
    return b;
}

QString TestBusiness::bareUsaha()
{
    const QString id = app_session::freshIdUsaha();
    app_session::exec(u"insert into public.usaha (id_usaha, nama_usaha, lokasi) values ($1, 'Warung Lain', 'Kota')"_s, {id});
    return id;
}

TestStaff TestBusiness::addStaff(const QString &nama, const QString &email) const
{
    TestStaff s;
    s.nama = nama;
    s.email = email.isEmpty() ? nama.toLower() + u"-"_s + admin.idUsaha.toLower() + u"@contoh.test"_s : email;
    Backend &db = app_session::backend();
    awaitTask(db.auth().signUp(s.email, admin.password,
                               {{u"nama"_s, nama}, {u"role"_s, u"staff"_s}, {u"id_usaha"_s, admin.idUsaha}}));
    signIn(admin.email);
    // The new user's ID is looked up by its email in auth.users once the sign-up call has
    // finished.
    s.userId = app_session::query(u"select id from auth.users where email = $1"_s, {s.email}).first()[u"id"_s].toString();
    return s;
}

void TestBusiness::signIn(const QString &email) const
{
    awaitTask(app_session::backend().auth().signInWithPassword(email, admin.password));
}

void TestBusiness::seed(const QString &table, const QStringList &columns,
                        const QList<QList<std::optional<QString>>> &rows) const
{
    QStringList names = columns;
    // id_usaha is added only when the caller did not name it, so an id_usaha given in columns is
    // kept as the caller set it.
    const bool ownId = !columns.contains(u"id_usaha"_s);
    if (ownId)
        names.append(u"id_usaha"_s);
    QJsonArray values;
    for (const QList<std::optional<QString>> &row : rows) {
        if (row.size() != columns.size())
            throw std::invalid_argument("a seeded row has another number of values than its columns");
        QJsonObject o;
        for (qsizetype i = 0; i < columns.size(); ++i)
            o.insert(columns[i], row[i] ? QJsonValue(*row[i]) : QJsonValue(QJsonValue::Null));
        if (ownId)
            o.insert(u"id_usaha"_s, admin.idUsaha);
        values.append(o);
    }
    QStringList quoted;
    for (const QString &n : std::as_const(names))
        quoted.append(u'"' + QString(n).replace(u'"', u"\"\""_s) + u'"');
    const QString list = quoted.join(u", "_s);
    // The table name is quoted the same way and placed in schema public. All rows travel as one
    // compact JSON array in $1, so no value is spliced into the SQL text.
    const QString target = u"public.\""_s + QString(table).replace(u'"', u"\"\""_s) + u'"';
    // The table's own row type reads each text as its column's type.
    app_session::exec(u"insert into "_s + target + u" ("_s + list + u") select "_s + list
                          + u" from json_populate_recordset(null::"_s + target + u", $1::json)"_s,
                      {QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact))});
}

std::unique_ptr<LorentaApp> shownApp(QSize size)
{
    auto app = std::make_unique<LorentaApp>();
    app->window()->resize(size);
    app->window()->show();
    return app;
}
