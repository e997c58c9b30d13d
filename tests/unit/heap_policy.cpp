#include "heap_policy.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// This process's resident anonymous memory, in KiB.
long rssAnonKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A store the compiler cannot see through, so that no allocation below is taken out.
char *volatile escape;
char *seen(char *p)
{
    escape = p;
    return p;
}

} // namespace

class HeapPolicyTest : public QObject
{
    Q_OBJECT
private slots:
    // Page answers are freed while later ones are still held: their pages must go back all the
    // same, also after a larger buffer was freed first (which is when glibc would raise its bound
    // and take such buffers from the heap, where a freed one between two held ones stays resident).
    void freedLargeBuffersLeaveNoResidentPages()
    {
        keepLargeBuffersOffTheHeap();
        constexpr size_t kLarge = 512 * 1024;
        constexpr int kCount = 16;
        char *first = seen(static_cast<char *>(std::malloc(4 * kLarge)));
        std::memset(first, 1, 4 * kLarge);
        std::free(seen(first));
        std::vector<char *> buffers;
        for (int i = 0; i < 2 * kCount; ++i) {
            buffers.push_back(static_cast<char *>(std::malloc(kLarge)));
            std::memset(seen(buffers.back()), 1, kLarge);
        }
        const long held = rssAnonKiB();
        QVERIFY(held > 0);
        for (int i = 0; i < 2 * kCount; i += 2)   // every other one: none is next to another freed one
            std::free(seen(buffers[i]));
        const long returned = held - rssAnonKiB();
        for (int i = 1; i < 2 * kCount; i += 2)
            std::free(seen(buffers[i]));
        const long freed = long(kCount * kLarge / 1024);
        QVERIFY2(returned >= freed * 3 / 4,
                 qPrintable(u"%1 of %2 KiB went back"_s.arg(returned).arg(freed)));
    }
};

QTEST_APPLESS_MAIN(HeapPolicyTest)
#include "heap_policy.moc"
