// The text form of a hive file, after the export format of a registry editor:
//
//   [HKEY_CURRENT_USER\Software\TessalyCAD\Orvalen\Settings]
//   "WindowWidth"=dword:00000320
//   "MouseDrag"="0.3000000000"
//   "Odd"=hex(1):31,00,00,00
//   @="default value"
//
// A string value is written as quoted text only when its bytes are exactly
// UTF-16LE text with one terminating NUL and no control characters; every
// other value of a type without a form of its own is written as hex(N) bytes,
// so that each value keeps its type and exact bytes.
//
// The reader takes what registry export files commonly hold: their header
// line, blank lines, CRLF line ends, a UTF-8 byte order mark, dword: with one
// to eight hex digits, hex lists over several lines ending in a backslash,
// blanks around '='. A line it cannot read (and a comment, or a deletion,
// which it ignores) is kept as written where it stood: the value it would have
// held reads as missing, and nothing else is lost for one bad line.
#pragma once

#include <string>
#include <string_view>

#include "Hive.h"

namespace orv::reg {

std::string SerializeHive(const Hive& hive, std::string_view rootName);

// Parses text into *hive. Fails, saying why in *error, only for a file that is
// not text at all (control characters, or not UTF-8 after the byte order mark).
bool ParseHive(std::string_view text, std::string_view rootName, Hive* hive, std::string* error);

}  // namespace orv::reg
