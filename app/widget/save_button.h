#pragma once
// The full-width dark save button (default label "Simpan" with the floppy-disk icon).

#include "widget/icons.h"

#include <QMargins>
#include <QPushButton>
#include <QString>
#include <QWidget>

class Spinner;

// The shared style: background 0xFF1F2937, white text, at least 50 high and as wide as it can be,
// corners of radius 30 (the text size follows the window font).
QString saveButtonStyle();

// The width of an input page's "Simpan" button in a column of availableWidth: all of it up to 380,
// 70 % up to 560, 420 beyond.
qreal simpanButtonWidth(qreal availableWidth);

class QLabel;

class SaveButton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaveButton)
public:
    explicit SaveButton(QString label = QStringLiteral("Simpan"), AppIcon icon = AppIcon::Save,
                        QMargins padding = QMargins(16, 16, 16, 16), QWidget *parent = nullptr);

    QPushButton *button() const { return _button; }
    QString label() const { return _label; }
    void setLabel(const QString &label);
    // Busy: disabled, a small progress ring in place of icon and label, followed by the busy label
    // when one is set ("Menyimpan...").
    void setBusy(bool busy);
    void setBusyLabel(const QString &label);
    QString busyLabel() const { return _busyLabel; }
    bool isBusy() const { return _busy; }

signals:
    void pressed();

private:
    QPushButton *_button;
    Spinner *_spinner;
    QLabel *_busyText;
    QString _label;
    QString _busyLabel;
    AppIcon _icon;
    bool _busy = false;
};
