// The main road, walked as people use the system: see main_road/road.h for what it covers and
// main_road/*.cpp for its steps.

#include "main_road/road.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

// A stopped step may leave requests in flight, with pages and the backend client waiting on them:
// the walk ends the process once its results are out instead of tearing those down under them.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    WalkMainRoad walk;
    const int result = QTest::qExec(&walk, argc, argv);
    std::fflush(nullptr);
    std::_Exit(result);
}
