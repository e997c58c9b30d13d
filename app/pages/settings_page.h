#pragma once
// The settings page: the signed-in user's account (name, e-mail, role, business ID to copy,
// location), the application's version, a "Notifikasi" switch that is never stored, and sign-out.

#include "backend/backend.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class ElidedLabel;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;
class ToggleSwitch;

// The scroll area's side padding for a window width: 32 from 1200, 28 from 900, 24 from 600, 18 below.
int settingsSidePadding(int windowWidth);

class SettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsPage)
public:
    explicit SettingsPage(Backend &db = Backend::instance(), QWidget *parent = nullptr);

    bool isLoading() const { return _loading; }
    const QString &idUsaha() const { return _idUsaha; }
    const QString &version() const { return _version; }
    bool notificationsOn() const { return _notifikasi; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _loadMe();
    QCoro::Task<> _loadVersion();
    QCoro::Task<> _copyIdUsaha();
    QCoro::Task<> _signOut();
    void _snack(const QString &message, bool ok = false);
    QWidget *_settingsContent();
    QWidget *_header();
    void _refresh();   // puts the fields into the labels

    Backend &_db;
    bool _loading = true;
    QString _email;
    QString _nama;
    QString _role;
    QString _idUsaha;
    QString _lokasi;
    QString _version;
    bool _notifikasi = true;
    bool _signingOut = false;

    QWidget *_scrollBody = nullptr;
    QWidget *_column = nullptr;
    QGridLayout *_bannerGrid = nullptr;
    QPushButton *_idPill = nullptr;
    ElidedLabel *_bannerName = nullptr;
    ElidedLabel *_bannerEmail = nullptr;
    QLabel *_bannerId = nullptr;
    QStackedWidget *_card = nullptr;
    ElidedLabel *_cardName = nullptr;
    ElidedLabel *_cardEmail = nullptr;
    QLabel *_cardRole = nullptr;
    QLabel *_cardId = nullptr;
    QWidget *_lokasiRow = nullptr;
    QLabel *_cardLokasi = nullptr;
    QLabel *_about = nullptr;
    ToggleSwitch *_switch = nullptr;
    QPushButton *_signOutButton = nullptr;
};
