#pragma once

// The print-or-share step: a finished PDF goes to the printer, a file the user picks, or the
// desktop's PDF viewer. Every dialog is awaited, never run in a nested event loop.

#include <QByteArray>
#include <QDate>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

enum class PdfShareOutcome { Cancelled, Printed, Saved, Opened };

using PdfPresenter = std::function<QCoro::Task<PdfShareOutcome>(QWidget *parent, QByteArray pdf,
                                                                  QString documentName, QString fileName)>;

// Offers the document; completes when the user is done, whatever he chose. documentName names the
// print job (empty: "Dokumen"); fileName is what "Simpan sebagai…" proposes and what the viewer's
// copy is called (empty: the document name). Throws std::runtime_error when the chosen hand-off
// fails.
QCoro::Task<PdfShareOutcome> presentPdf(QWidget *parent, QByteArray pdf, QString documentName = {},
                                        QString fileName = {});

// A report's own file name: base, then the period's first and last day when there is one
// ("laporan-transaksi_2025-12-01_2025-12-31.pdf"), else base alone ("laporan-transaksi.pdf").
QString pdfFileName(const QString &base, QDate start = {}, QDate end = {});

// Replaces the dialogs (tests hand documents to a collector); an empty presenter restores them.
// Returns the presenter that was set before.
PdfPresenter setPdfPresenter(PdfPresenter presenter);

// The dialogs themselves, for callers that bypass a replaced presenter.
QCoro::Task<PdfShareOutcome> presentPdfWithDialogs(QWidget *parent, QByteArray pdf, QString documentName,
                                                   QString fileName = {});

// Object names of the parts of the offer dialog, for tests that drive it.
inline constexpr const char *kPdfShareDialogName = "pdfShareDialog";
