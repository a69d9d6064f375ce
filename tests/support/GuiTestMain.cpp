#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The one screen of the offscreen platform: a common desktop size, where the platform's own is 800×800 and
// narrower than the CQ table's columns at the built-in font. A test of a smaller screen makes its window's
// columns wider than this one.
constexpr const char* kScreen
    = R"({ "screens": [ { "name": "test screen", "x": 0, "y": 0, "width": 1920, "height": 1080 } ] })";

} // namespace

int main(int argc, char** argv)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    QTemporaryDir configDir;
    if (platform.isEmpty() || platform == "offscreen") {
        QFile config(configDir.filePath(QStringLiteral("screen.json")));
        if (configDir.isValid() && config.open(QIODevice::WriteOnly) && config.write(kScreen) > 0) {
            config.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
        } else {
            std::fprintf(stderr, "GuiTestMain: the screen could not be configured; the platform's own is used\n");
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    QApplication app(argc, argv);
    // What the tests start runs offscreen too, without the file, which goes with this process.
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
