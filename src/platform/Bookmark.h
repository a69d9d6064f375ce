#pragma once
// Apple bookmark data ("book" format), as sandboxed programs store the files they were allowed to open.
//
// Layout (little-endian):
//   header  "book", u32 total length, u32 version, u32 header length H, padding up to H
//   data    starts at H; offsets below are relative to it. u32 at 0: offset of the first table of contents.
//   item    u32 payload length, u32 type, payload padded to 4 bytes. Types: 0x0101 UTF-8 text,
//           0x0601 array (payload: u32 item offsets), others not needed here.
//   TOC     u32 length, u32 0xfffffffe, u32 identifier, u32 next TOC offset (0: none), u32 count,
//           then count × (u32 key, u32 item offset, u32 reserved). Key 0x1004: the path components.

#include <QByteArray>
#include <QString>

#include <optional>

namespace qm {

// The path of the file the bookmark names, from its stored path components. Damaged or foreign data,
// a bookmark without path components, and a file that no longer exists give nothing.
std::optional<QString> resolveBookmark(const QByteArray& data);

// The path components stored in bookmark data, whether or not the file exists.
std::optional<QStringList> bookmarkPathComponents(const QByteArray& data);

} // namespace qm
