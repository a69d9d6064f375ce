#pragma once
// Whole-file reads of UTF-8 text, with a readable reason when the file can't be taken as such.

#include <QString>

#include <optional>

namespace qm {

class Utf8TextFile {
public:
    struct Result {
        std::optional<QString> text;
        QString error; // set when 'text' is absent
    };

    // The file's whole content; fails for a missing or unreadable file and for bytes that are not UTF-8.
    static Result read(const QString& path);
};

} // namespace qm
