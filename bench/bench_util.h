#pragma once
// Shared by the benchmark tools: repeated runs, their median and spread, and one result line
// that bench/run.sh turns into a row of RESULTS.md.

#include <QByteArray>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

struct Samples
{
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const
    {
        if (values.empty())
            return 0;
        std::vector<double> s = values;
        std::sort(s.begin(), s.end());
        const size_t n = s.size();
        return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }
    double min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// Milliseconds one call of fn takes.
inline double timeMs(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

inline QString num(double v)
{
    return v >= 100 ? QString::number(v, 'f', 0) : QString::number(v, 'g', 3);
}

// RESULT|id|what|unit|median|min..max|reference|reference median|ratio|note
// ratio is median / reference median (above 1: slower or bigger than the reference; for a
// throughput the caller passes the reference first, so above 1 still means worse).
inline void report(const QString &id, const QString &what, const QString &unit, const Samples &s,
                   const QString &refWhat, const Samples &ref, const QString &note = {},
                   bool higherIsBetter = false)
{
    const double m = s.median(), r = ref.median();
    QString ratio = QStringLiteral("-");
    if (m > 0 && r > 0)
        ratio = QString::number(higherIsBetter ? r / m : m / r, 'f', 2);
    const QString line = QStringList{QStringLiteral("RESULT"), id, what, unit, num(m),
                                     num(s.min()) + QStringLiteral("..") + num(s.max()), refWhat,
                                     ref.values.empty() ? QStringLiteral("-") : num(r), ratio, note}
                             .join(u'|');
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

inline int intArg(const QStringList &args, const QString &name, int fallback)
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

inline QString strArg(const QStringList &args, const QString &name, const QString &fallback = {})
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

// Peak resident set of this process, in MiB.
inline double peakRssMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const auto m = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024 : 0;
}

// The number after "NAME " in a child process's output; -1 when missing.
inline double field(const QByteArray &out, const char *name)
{
    const auto m = QRegularExpression(QString::fromLatin1(name) + QStringLiteral(" ([0-9.]+)")).match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// This tool again in a fresh process, as `mode` with args; its standard output.
inline QByteArray runSelf(const QString &mode, const QStringList &args, int timeoutMs = 180000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), QStringList{mode} + args);
    p.waitForFinished(timeoutMs);
    return p.readAllStandardOutput();
}

} // namespace bench
