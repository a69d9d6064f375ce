// What the settings file keeps while other programs write it too: counts, not times, so this is no
// Google Benchmark and no test. bench/platform/settings-race.sh and settings-kills.sh run it.
//
//   settings_race_harness font <file> <seconds> [<log file>]
//       The store as the program has it, its file watched on the event loop, while the font size is
//       stepped as Format > Bigger and Smaller do ("Font Size"), five times a second. With a log file,
//       the shared log goes there at Debug, which has a line for every write that found the file
//       changed elsewhere just before its new file took the old one's place.
//   settings_race_harness write-loop <file>
//       Writes a setting again and again until the process is killed.
//   settings_race_harness start <file>
//       Loads the store, as the program does when it starts, and ends.
#include "base/SharedLog.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr,
        "usage: settings_race_harness font <file> <seconds> [<log file>]\n"
        "       settings_race_harness write-loop <file>\n"
        "       settings_race_harness start <file>\n");
    return 2;
}

// Up from 13 points to 30 (the largest Bigger makes) and down again, one step each time, so that every
// step changes the stored value.
double fontSizeAt(int step)
{
    constexpr int kSteps = 30 - 13;
    const int phase = step % (2 * kSteps);
    return 13.0 + (phase < kSteps ? phase + 1 : 2 * kSteps - phase - 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3)
        return usage();
    const QString mode = arguments.at(1);
    const QString path = arguments.at(2);

    if (mode == QStringLiteral("start")) {
        qm::Settings settings(path);
        return 0;
    }
    if (mode == QStringLiteral("write-loop")) {
        qm::Settings settings(path);
        for (int step = 0;; ++step)
            settings.set(QStringLiteral("Font Size"), fontSizeAt(step));
    }
    if (mode != QStringLiteral("font") || arguments.size() < 4)
        return usage();

    if (arguments.size() > 4)
        qm::sharedLog().setUp(qm::LogLevel::Debug, {}, arguments.at(4));
    qm::Settings settings(path);
    settings.watchFile();
    int step = 0;
    QTimer bigger;
    QObject::connect(&bigger, &QTimer::timeout, [&] { settings.set(QStringLiteral("Font Size"), fontSizeAt(step++)); });
    bigger.start(200);
    QTimer::singleShot(arguments.at(3).toInt() * 1000, &application, &QCoreApplication::quit);
    const int result = application.exec();
    qm::sharedLog().flush();
    std::printf("font size changes: %d\n", step);
    return result;
}
