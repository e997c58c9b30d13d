#pragma once
// The "Mato Karyawan" tab of the business admin's dashboard: every profile of the signed-in
// admin's business as a card (name, job title, mato points, take-home pay), searched by name and
// ordered by points; "Detail" opens the pay dialog.

#include "backend/backend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// What the tab keeps while the dashboard lives: switching tabs keeps it.
struct EmployeesTabState
{
    QString search;
    QString sort = QStringLiteral("Tertinggi");   // or "Terendah"
};

// The profiles of the signed-in user's business (not of the business the page was opened with),
// by name descending, absent names last. Throws "Belum login" or "ID usaha tidak ditemukan".
QCoro::Task<QJsonArray> fetchPegawai(Backend &db);

class EmployeesTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeesTab)
public:
    // page: the dashboard, where notices show and over which the dialog opens.
    EmployeesTab(EmployeesTabState &state, QWidget *page, Backend &db = Backend::instance(), QWidget *parent = nullptr);

    QLineEdit *searchField() const { return _search; }
    QComboBox *sortBox() const { return _sort; }
    bool isLoading() const { return _loading; }
    QString errorText() const;
    // The cards as shown, in order: their "Detail" buttons, with the row as property "row".
    QList<QPushButton *> detailButtons() const;
    QStringList shownNames() const;
    int columns() const { return _columnCount; }

    // Reads the list again (the tab's first build, and after a save).
    QCoro::Task<> reload();

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _openDetail(QJsonObject row);
    void _showRows();
    void _layoutCards();

    EmployeesTabState &_state;
    QPointer<QWidget> _page;
    Backend &_db;
    QLineEdit *_search;
    QComboBox *_sort;
    QStackedWidget *_list;
    QLabel *_error;
    QWidget *_grid;
    QGridLayout *_gridLayout;
    QList<QWidget *> _cards;
    QJsonArray _rows;
    quint64 _generation = 0;
    bool _loading = false;
    int _columnCount = 0;
};
