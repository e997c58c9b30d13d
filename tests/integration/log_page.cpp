// The activity-log page against the local server: the business's rows newest first, another
// business's rows never, a row written while the page is open, and a page closed mid-load.
#include "log_page.h"
#include "app_session.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

void addRow(const QString &idUsaha, const QString &aktivitas, const QString &waktu)
{
    app_session::exec(u"insert into public.log_aktivitas (id_usaha, aktivitas, halaman, detail, waktu, nama, role) "
                      "values ($1, $2, 'Uji', '', $3::timestamp, 'Uji', 'staff')"_s,
                      {idUsaha, aktivitas, waktu});
}

QStringList aktivitasOf(const QJsonArray &rows)
{
    QStringList out;
    for (const QJsonValue &v : rows)
        out << v.toObject().value(u"aktivitas"_s).toString();
    return out;
}

} // namespace

class LogPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!app_session::available())
            QSKIP("needs the local server (scripts/test.sh)");
    }

    void showsTheBusinessLiveNewestFirst()
    {
        app_session::Admin other, admin;
        try {
            other = app_session::signUpAdmin(u"Warung Lain"_s, u"Depok"_s);
            admin = app_session::signUpAdmin(u"Warung Log"_s, u"Bogor"_s);
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        }
        addRow(admin.idUsaha, u"Lama"_s, u"2025-01-01T08:00:00"_s);
        addRow(admin.idUsaha, u"Baru"_s, u"2025-03-01T08:00:00"_s);
        addRow(other.idUsaha, u"Asing"_s, u"2025-02-01T08:00:00"_s);

        LogPage page(app_session::backend());
        QVERIFY(page.loading());
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 10000);
        QCOMPARE(aktivitasOf(page.rows()), (QStringList{u"Baru"_s, u"Lama"_s}));
        QVERIFY(page.streaming());

        addRow(other.idUsaha, u"Asing lagi"_s, u"2025-02-15T08:00:00"_s);
        addRow(admin.idUsaha, u"Tengah"_s, u"2025-02-01T08:00:00"_s);
        QTRY_COMPARE_WITH_TIMEOUT(aktivitasOf(page.rows()), (QStringList{u"Baru"_s, u"Tengah"_s, u"Lama"_s}), 10000);
        QTest::qWait(300);
        QCOMPARE(aktivitasOf(page.rows()), (QStringList{u"Baru"_s, u"Tengah"_s, u"Lama"_s}));
    }

    void closedDuringALoad()
    {
        auto *page = new LogPage(app_session::backend());
        QVERIFY(page->loading());
        delete page;
        QTest::qWait(500);   // the load's answer arrives for a page that is gone
    }
};

QTEST_MAIN(LogPageTest)
#include "log_page.moc"
