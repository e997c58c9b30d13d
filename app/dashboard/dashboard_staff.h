#pragma once
// The staff member's home page: an app bar with the business name, refresh and "KARYAWAN", the
// period filter, the PDF export, the income section and the chart section below it, and a drawer
// with "Kirim Feedback" and "Keluar". Everything is read for the signed-in user; the business is
// the one of his profile.

#include "backend/backend.h"
#include "dashboard/dashboard_staff_drawer.h"
#include "model/staff_period.h"
#include "widget/dashboard_frame.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class DashboardStaffChart;
class ElidedLabel;
class QLabel;
class QPushButton;
class QToolButton;
class StaffFilter;
class StaffIncomeSection;

class DashboardStaff final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardStaff)
public:
    explicit DashboardStaff(Backend &db = Backend::instance(), QWidget *parent = nullptr);
    ~DashboardStaff() override;

    const std::optional<QString> &idUsaha() const { return _idUsaha; }
    const std::optional<QString> &namaUsaha() const { return _namaUsaha; }
    const std::optional<QString> &lokasi() const { return _lokasi; }
    const std::optional<QString> &userEmail() const { return _userEmail; }
    const std::optional<QString> &staffName() const { return _staffName; }
    const staff_period::State &period() const { return _period; }
    // The business name as the app bar and the drawer show it ("NAMA USAHA" until it is known).
    QString shownName() const;
    bool isPhone() const;

    QToolButton *menuButton() const { return _frame.menu; }
    QToolButton *refreshButton() const { return _frame.refresh; }
    ElidedLabel *titleLabel() const { return _frame.title; }
    QLabel *karyawanLabel() const { return _karyawan; }
    ElidedLabel *staffNameLabel() const { return _name; }
    StaffFilter *filter() const { return _filter; }
    QPushButton *exportButton() const { return _export; }
    StaffIncomeSection *incomeSection() const { return _income; }
    DashboardStaffChart *chartSection() const { return _chart; }
    // Reads of the income row started so far (one per rebuild; a resize starts none).
    quint64 incomeReads() const { return _incomeGeneration; }

    StaffDrawer *openDrawer();
    StaffDrawer *drawer() const { return _drawer; }

    void applyPreset(const QString &key);
    QCoro::Task<> pickDate(bool start);
    void clearDates();
    QCoro::Task<> refreshPage();
    QCoro::Task<> exportPendapatanSayaToPdf();
    QCoro::Task<> signOut();

signals:
    void namaUsahaLoaded();
    void staffInfoLoaded();
    void incomeShown();       // the income section shows the answer of the latest read
    void refreshed();
    void exportFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Each tells whether its reads succeeded; neither throws.
    QCoro::Task<bool> _loadNamaUsaha();
    QCoro::Task<bool> _loadStaffInfo();
    QCoro::Task<std::optional<QJsonObject>> _fetchMyIncomeRow();
    QCoro::Task<> _readIncome();
    // A state change: the texts at once, the income row and the series once per event-loop turn.
    void _rebuild();
    void _startReads();
    void _showTexts();
    void _applyWidth();
    void _closeDrawer();
    void _openFeedback();

    Backend &_db;
    QMetaObject::Connection _authSub;
    bool _welcomeChecked = false;
    std::optional<QString> _namaUsaha;
    std::optional<QString> _lokasi;
    std::optional<QString> _userEmail;
    std::optional<QString> _idUsaha;
    std::optional<QString> _staffName;
    QString _avatarUrl;
    staff_period::State _period;
    quint64 _incomeGeneration = 0;
    bool _readsPending = false;
    std::optional<bool> _phone;

    DashboardFrame _frame;   // the app bar's widgets and the scrolling body
    QLabel *_karyawan = nullptr;
    ElidedLabel *_name = nullptr;
    StaffFilter *_filter = nullptr;
    QPushButton *_export = nullptr;
    StaffIncomeSection *_income = nullptr;
    DashboardStaffChart *_chart = nullptr;
    QPointer<StaffDrawer> _drawer;
};
