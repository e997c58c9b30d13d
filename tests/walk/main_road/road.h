#pragma once
// The main road, walked as people use the system: the whole application in a real window (an X
// display, not the offscreen platform) against the test server. A business admin registers, a
// staff member joins with the business ID, the admin enters two days of sales, purchases and
// stock, sets the net profit and the income per mato, reads the dashboard's charts, pays the
// staff member, reads the log, sends feedback and signs out; then the staff member signs in. Every step acts on widgets found by object name, waits for the
// screen to settle, checks what it shows and leaves a screenshot in $LORENTA_BUILD_DIR/walk/
// NN-step.png (LORENTA_WALK_SHOTS names another folder there). The steps share one application and run in the order declared below; after a step
// fails the later ones skip.
//
// The walk holds the application's clock at one moment (LORENTA_WALK_NOW, an ISO local date-time,
// or a fixed day of its own), so it passes on any day and at any hour: "today" and "yesterday" are
// that moment's, also when it is the first of a month or a few seconds before midnight. The clock
// moves on a little after each activity-log row, as a person's would, to keep the log's order.

#include "walk_screen.h"

#include <QDate>
#include <QDir>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <memory>

class Backend;
class FakeRest;
class LorentaApp;
class QAbstractButton;
class QComboBox;
class QDialog;
class QLineEdit;
class QTableView;
class QWidget;
class DrawerItem;
class EmployeeDetailDialog;
class EmployeesTab;
struct PdfReadBack;

// Checks inside a step: on failure the message names the step, what did not hold, the texts on
// screen and the screenshot taken at that moment.
#define WALK_WAIT(cond, what)                                                                      \
    do {                                                                                           \
        if (!QTest::qWaitFor([&] { return bool(cond); }, kWaitMs))                                 \
            QFAIL(qPrintable(failure(what)));                                                      \
    } while (false)

#define WALK_CHECK(cond, what)                                                                     \
    do {                                                                                           \
        if (!(cond))                                                                               \
            QFAIL(qPrintable(failure(what)));                                                      \
    } while (false)

// Waits for a visible widget of the type and object name, into var.
#define WALK_FIND(var, Type, name)                                                                 \
    Type *var = nullptr;                                                                           \
    WALK_WAIT((var = walk::findShown<Type>(name)) != nullptr,                                      \
              QStringLiteral("no visible " #Type " named \"%1\"").arg(name))

// After a helper that may have failed the step.
#define WALK_GO_ON()                                                                               \
    do {                                                                                           \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

inline constexpr int kWaitMs = 20000;   // generous: a loaded CI machine, never a pass/fail threshold

class WalkMainRoad final : public QObject
{
    Q_OBJECT

public:
    WalkMainRoad();
    ~WalkMainRoad() override;

private:
    // --- the walk's own helpers (road.cpp) -------------------------------------------------------
    QString shotPath(const QString &suffix = {}) const;
    QString failure(const QString &what) const;
    void shotNow();   // an extra picture of the step as it is now (a toast that will soon be gone)
    QWidget *currentPage() const;
    template<typename Page>
    Page *shownPage() const
    {
        QWidget *page = currentPage();
        return page && page->isVisible() ? qobject_cast<Page *>(page) : nullptr;
    }
    void clickButton(QAbstractButton *button);
    void chooseItem(QComboBox *box, const QString &text);
    static void typeInto(QLineEdit *field, const QString &text);
    // The registration card filled in up to the role; the sign-in card filled in and sent.
    void fillRegistration(const QString &nama, const QString &email, const QString &password, const QString &role);
    void signInAs(const QString &email, const QString &password);
    // The shown page's menu button, then the drawer's item with that label; the drawer closes
    // unless it is told to stay.
    void chooseInDrawer(const QString &label, bool drawerStays = false);
    static DrawerItem *shownDrawerItem(const QString &label);
    // In the day dialog of that name: the day `days` away from the one it opens on, reached with
    // the arrow keys and taken with "Pilih".
    void pickDay(const QString &dialogName, int days);
    // The back arrow of the shown page, until the page below is shown.
    void goBack();
    void closeNotice();   // "Oke, mengerti" of the notice a page shows once per run, when shown
    // The report's PDF through the print-or-share step and "save as", read back from the file.
    // The page then says readyMessage; with none it says nothing, and the written file is awaited.
    void exportPdf(QAbstractButton *exportButton, const QString &fileName, PdfReadBack &pdf,
                   const QString &readyMessage = QStringLiteral("PDF siap dicetak / dibagikan"));
    // A tap on a cell of a wide table, then keys typed into the editor it opens.
    void typeIntoCell(QTableView *view, int row, int column, const QString &keys);
    // The staff member's "Detail" in the employee list, once it shows that value per mato, and
    // "PERBARUI DATA".
    void openPayDialog(EmployeesTab *tab, const QString &nilaiPerMato, EmployeeDetailDialog *&dialog);
    // Each step that writes an activity-log row notes its `aktivitas` here, oldest first, and goes
    // on once the row is stored.
    void expectLog(const QString &aktivitas);
    // The held clock a moment on, as the next action of a person comes a little later.
    static void tickClock();

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // 1. Registration and sign-in (sign_in.cpp).
    void startUp();
    void registerAdmin();
    void registerStaff();
    void signIn();

    // 2. Two days of sales and expenses, the report, a note and the PDF (sales.cpp).
    void openSalesInput();
    void enterDay();
    void saveDay();
    void enterYesterday();
    void openReport();
    void editNote();
    void exportSalesPdf();

    // 2. The purchases of two days, seen live in a second window (purchases.cpp).
    void openPurchaseInput();
    void purchasesYesterday();
    void purchasesToday();

    // 3. The stock of both days and the stock report (stock.cpp).
    void stockYesterday();
    void stockToday();
    void stockReport();

    // 4. Net profit of the two days and its report (net_profit.cpp).
    void netProfit();
    void netProfitReport();
    void exportNetProfitPdf();

    // 5. The staff member's mato points, then the income per mato of the period (dashboard.cpp).
    void matoPoints();
    void incomePerMato();

    // 6. The admin dashboard: charts, reports hub, employees, pay, help (dashboard.cpp).
    void dashboardCharts();
    void incomePerMatoReport();
    void employeesTab();
    void payDialog();
    void helpPage();

    // 7. The activity log, live (log_settings.cpp).
    void activityLog();

    // 8. Feedback, settings and sign-out (log_settings.cpp).
    void feedback();
    void settings();
    void signOut();

    // 9. The staff member (staff.cpp).
    void staffSignIn();
    void staffDashboard();
    void staffRefusedAdminPages();
    void staffSignOut();

private:
    // The step under way: its number, its name (the test function) and where its picture goes.
    int _step = 0;
    int _extraShots = 0;
    QString _stopped;
    QDir _shots;

    std::unique_ptr<LorentaApp> _app;
    std::unique_ptr<FakeRest> _hook;        // the local receiver standing in for the feedback web hook
    std::unique_ptr<Backend> _secondDb;     // the backend client of the admin's second window
    QPointer<QWidget> _secondWindow;        // the admin's second purchase window

    // One new business, its admin and one staff member per run.
    const QString _stamp;
    const QString _nama;
    const QString _email;
    const QString _password;
    const QString _namaUsaha;
    const QString _lokasi;
    QString _idUsaha;   // generated at registration
    const QString _namaStaff;
    const QString _emailStaff;
    const QString _passwordStaff;
    const QString _note;
    const QDateTime _start;   // the moment the walk holds the clock at
    const QDate _today;
    const QDate _yesterday;

    QString _newItemId;        // the item added today, its ID generated on the page
    QStringList _logged;       // activity-log rows the steps wrote, oldest first
};
