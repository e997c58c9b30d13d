#pragma once
// The waits of the report pages' integration tests.

class QWidget;
class ReportFrame;

// Shows page at 1200 × 800 and waits up to 15 s for its first load (a warning when it does not end).
void showReport(QWidget &page, const ReportFrame &frame);

// Waits until a report's action has ended: no toast left over page and no load running, then, after
// pauseMs, until a reload that the toast's end started has ended too. False on time-out.
bool settleReport(QWidget &page, const ReportFrame &frame, int pauseMs = 50);
