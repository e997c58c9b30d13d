#pragma once
// The business admin's home page: an app bar with the business name and refresh, three tabs
// ("Dashboard", "Laporan", "Mato Karyawan"), its own drawer, the name-and-location dialog and
// sign-out. Laid out by the window class of CtxX.

#include "backend/backend.h"
#include "dashboard/ctx_x.h"
#include "dashboard/dashboard_charts.h"
#include "dashboard/dashboard_drawer.h"
#include "dashboard/employees_tab.h"
#include "widget/dashboard_frame.h"
#include "widget/usaha_edit_dialog.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class DashboardDrawer;
class ElidedLabel;
class FloatingHelperButton;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class UsahaEditDialog;

class Dashboardusaha final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Dashboardusaha)
public:
    explicit Dashboardusaha(QString idUsaha, QString namausaha, Backend &db = Backend::instance(),
                            QWidget *parent = nullptr);
    ~Dashboardusaha() override;

    const QString &idUsaha() const { return _idUsaha; }
    const QString &namausaha() const { return _namausaha; }

    // The name as stored (or given), and both as shown: upper case, "—" for no location.
    QString storedName() const;
    QString shownName() const;
    QString shownLocation() const;
    QString titleText() const;
    bool nameLoaded() const { return _nameLoaded; }

    int selectedIndex() const { return _selectedIndex; }
    void setSelectedIndex(int index);
    // The active tab's content, built anew on every rebuild.
    QWidget *tabContent() const { return _content; }
    QPushButton *navButton(int index) const;
    QToolButton *menuButton() const { return _frame.menu; }
    QToolButton *refreshButton() const { return _frame.refresh; }
    const CtxX::Metrics &metrics() const { return _metrics; }

    DashboardDrawer *openDrawer();
    DashboardDrawer *drawer() const { return _drawer; }
    UsahaEditDialog *editDialog() const { return _editDialog; }
    void showEditNamausahaDialog();

    QCoro::Task<> refresh();
    QCoro::Task<> signOut();

signals:
    void namausahaLoaded();
    void refreshed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _loadNamausaha();
    QCoro::Task<QJsonObject> _fetchProfile();
    QCoro::Task<> _openAfterPause(QString key, QVariantMap args, bool named);
    void _onDrawerItem(const QString &key);
    void _openReport(const QString &key);
    void _closeDrawer();
    QPushButton *_buildNavButton(int index);
    void _buildContent();
    QWidget *_buildDashboardTab();
    QWidget *_buildLaporanTab();
    QWidget *_buildMatoTab();
    void _applyMetrics();
    void _showNames();
    void _updateMetrics();

    const QString _idUsaha;
    const QString _namausaha;
    Backend &_db;
    int _selectedIndex = 0;
    std::optional<QString> _userEmail;
    QString _avatarUrl;
    bool _welcomeHandled = false;
    std::optional<QString> _storedNama;
    std::optional<QString> _lokasi;
    bool _nameLoaded = false;
    CtxX::Metrics _metrics;
    DashboardChartsState _chartsState;
    EmployeesTabState _employeesState;

    DashboardFrame _frame;   // the app bar's widgets and the scrolling body
    QLabel *_admin = nullptr;
    QWidget *_tabRow = nullptr;
    QList<QPushButton *> _navButtons;
    QVBoxLayout *_contentLayout = nullptr;
    QWidget *_content = nullptr;
    FloatingHelperButton *_help = nullptr;   // last on Tab, after the content
    QPointer<DashboardDrawer> _drawer;
    QPointer<UsahaEditDialog> _editDialog;
};
