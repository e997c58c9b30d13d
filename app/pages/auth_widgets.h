#pragma once

// The look the sign-in and password-reset pages share: cards, labelled fields, primary buttons.

#include <QColor>
#include <QString>
#include <QUrl>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

inline const QColor kAuthAccent{0x6B, 0x2B, 0x23};

struct AuthCard
{
    QWidget *outer;      // centres the card in the width it is given
    QFrame *frame;       // the white card
    QVBoxLayout *body;   // below the title
};
AuthCard authCard(const QString &title);
// The card at its width; its title 18 when less than 360 px of width is available, else 20.
void sizeAuthCard(QFrame *frame, int cardWidth, int available);

QLabel *fieldLabel(const QString &text);
// A label and a field below it, added to `into`.
QLineEdit *textField(QVBoxLayout *into, const QString &label, const QString &objectName);
void setFieldLabel(QLineEdit *field, const QString &label);
// Hidden text with an eye button that shows or hides it.
void addPasswordEye(QLineEdit *field);
QString fieldStyle();
QString linkStyle();

QPushButton *primaryButton(const QString &label, const QString &objectName);
// Disabled, with a small white spinner in place of the label, while busy.
void setButtonBusy(QPushButton *button, bool busy);

QPushButton *tabButton(const QString &label);
void styleTab(QPushButton *tab, bool active);

void makeTransparent(QScrollArea *scroll);
// Fills page with the wallpaper and, over it, content in a transparent vertical scroll area.
QScrollArea *placeOnWallpaper(QWidget *page, QWidget *content);

// A page of the product web site (a build setting), e.g. "/auth-callback/index.html".
QUrl productWebPage(const QString &path);
