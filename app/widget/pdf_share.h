#pragma once

// The print-or-share step: a finished PDF goes to the printer, a file the user picks, or the
// desktop's PDF viewer. Every dialog is awaited, never run in a nested event loop.

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

enum class PdfShareOutcome { Cancelled, Printed, Saved, Opened };

using PdfPresenter = std::function<QCoro::Task<PdfShareOutcome>(QWidget *parent, QByteArray pdf,
                                                                  QString documentName)>;

// Offers the document; completes when the user is done, whatever he chose. An empty document
// name means "Dokumen". Throws std::runtime_error when the chosen hand-off fails.
QCoro::Task<PdfShareOutcome> presentPdf(QWidget *parent, QByteArray pdf, QString documentName = {});

// Replaces the dialogs (tests hand documents to a collector); an empty presenter restores them.
// Returns the presenter that was set before.
PdfPresenter setPdfPresenter(PdfPresenter presenter);

// The dialogs themselves, for callers that bypass a replaced presenter.
QCoro::Task<PdfShareOutcome> presentPdfWithDialogs(QWidget *parent, QByteArray pdf, QString documentName);

// Object names of the parts of the offer dialog, for tests that drive it.
inline constexpr const char *kPdfShareDialogName = "pdfShareDialog";
