#pragma once

#include "model/transaksi_report.h"

class QDialog;
class QWidget;

// Opens the window-modal detail of one day: its sales and its expenses, each with a total.
// Returns the dialog, which deletes itself when closed.
QDialog *showDayDetailDialog(QWidget *page, const QString &day, const transaksi_report::DayDetail &detail);
