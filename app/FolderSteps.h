// The next and previous panorama in the open file's folder, in the order a
// file manager shows the folder: the user's collation with numbers compared
// as numbers and case ignored, ties broken by the bytes of the names.
#pragma once

#include <QCollator>
#include <QLocale>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::app {

// The collation of a locale for file names. The C and POSIX locales, whose
// own collation ignores the numeric mode, take the English one.
QCollator FileNameCollator(const QLocale& locale = QLocale::system());

// The names, sorted by FileNameCollator, equal ones by their bytes.
void SortFileNames(std::vector<std::string>& names, const QCollator& collator);

// The file a step (+1 next, -1 previous) from current leads to among the
// folder's files that opens() takes, wrapping around at either end; current
// need not exist any more (the step starts where its name would sort). None
// when no other file of the folder qualifies. The folder is read anew for
// every step, so a file added meanwhile is found and one removed is not.
std::optional<std::string> StepInFolder(const std::string& current, int step,
                                        const std::function<bool(const std::string&)>& opens,
                                        const QCollator& collator);

}  // namespace orv::app
