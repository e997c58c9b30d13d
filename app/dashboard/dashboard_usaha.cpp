#include "dashboard/dashboard_usaha.h"

#include "model/welcome.h"
#include "widget/floating_helper_button.h"
#include "widget/navigator.h"
#include "widget/placeholder.h"
#include "widget/pop_notifier.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

Dashboardusaha::Dashboardusaha(QString idUsaha, QString namausaha, QWidget *parent)
    : QWidget(parent), _idUsaha(std::move(idUsaha)), _namausaha(std::move(namausaha))
{
    setUpPlaceholder(this, u"Dashboard"_s, u"home"_s, _idUsaha);
    const QList<HelperItem> guides{
        {u"Panduan Teks"_s, u"Penggunaan Aplikasi Velkaro.ID dalam bentuk teks."_s, QStringLiteral(LORENTA_HELP_TEXT_URL), HelperType::text},
        {u"Panduan Video"_s, u"Penggunaan Aplikasi Velkaro.ID dalam bentuk video."_s, QStringLiteral(LORENTA_HELP_VIDEO_URL), HelperType::video}};
    new FloatingHelperButton(guides, u"Panduan Dashboard Usaha"_s, QMargins(0, 0, 6, 6), this);
}

void Dashboardusaha::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_welcomeChecked)
        return;
    _welcomeChecked = true;
    if (!welcomeRequested(Navigator::arguments(this)))
        return;
    // After the first frame.
    QPointer self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            PopNotifier::instance().show(NoticeType::Success, u"Berhasil"_s, u"Login berhasil. Selamat datang!"_s, self);
    });
}
