#include "platform/FileReadAt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using qm::readAt;

// A block read at a place, cut where the file ends, none from a file that is not open, and the file's own
// position left alone.
TEST(FileReadAt, ReadsABlockWhereverItIsAskedFor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("0123456789");
    }
    QFile file(path);
    EXPECT_EQ(readAt(file, 0, 4), QByteArray());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    struct Case {
        qint64 offset;
        qint64 length;
        const char* bytes;
    } cases[] = {
        { 0, 4, "0123" },
        { 6, 4, "6789" },
        { 8, 10, "89" }, // the file ends first
        { 10, 1, "" },
        { 20, 1, "" },
        { -1, 2, "" },
        { 3, 0, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(readAt(file, c.offset, c.length), QByteArray(c.bytes)) << c.offset << " " << c.length;
    EXPECT_EQ(file.pos(), 0);
}
