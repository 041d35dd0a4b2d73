#include "app/FolderSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "panorama/formats/PanoramaKind.h"

namespace orv::app {

QCollator FileNameCollator(const QLocale& locale) {
    const bool posix = locale.language() == QLocale::C || locale.name() == "C" || locale.name() == "POSIX";
    QCollator collator(posix ? QLocale(QLocale::English, QLocale::UnitedStates) : locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

void SortFileNames(std::vector<std::string>& names, const QCollator& collator) {
    struct Keyed {
        QCollatorSortKey key;
        std::string name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (std::string& n : names) keyed.push_back({collator.sortKey(QFile::decodeName(n.c_str())), std::move(n)});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    names.clear();
    for (Keyed& k : keyed) names.push_back(std::move(k.name));
}

std::optional<std::string> StepInFolder(const std::string& current, int step,
                                        const std::function<bool(const std::string&)>& opens,
                                        const QCollator& collator) {
    if (step == 0) return std::nullopt;
    // Names are bytes on Linux: they go through the file-name codec both
    // ways, so that a name that is no UTF-8 still finds its file.
    const QFileInfo info(QFile::decodeName(current.c_str()));
    const QDir folder = info.absoluteDir();
    const std::string self = QFile::encodeName(info.fileName()).toStdString();
    // Only names the viewer has a loader for are candidates; their headers
    // are read one at a time as the step passes them.
    std::vector<std::string> names;
    for (const QString& name : folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        std::string n = QFile::encodeName(name).toStdString();
        if (n != self && orv::panorama::NameMayOpen(n)) names.push_back(std::move(n));
    }
    if (names.empty()) return std::nullopt;
    SortFileNames(names, collator);
    // Where the current name sorts among the others.
    const QCollatorSortKey selfKey = collator.sortKey(QFile::decodeName(self.c_str()));
    const auto before = [&](const std::string& name) {
        const int order = collator.sortKey(QFile::decodeName(name.c_str())).compare(selfKey);
        return order != 0 ? order < 0 : name < self;
    };
    const auto place = size_t(std::partition_point(names.begin(), names.end(), before) - names.begin());
    const size_t n = names.size();
    // Next: the first name after the current one; previous: the last before.
    size_t at = step > 0 ? place % n : (place + n - 1) % n;
    for (size_t tried = 0; tried < n; ++tried) {
        const std::string path = QFile::encodeName(folder.absolutePath()).toStdString() + "/" + names[at];
        if (opens(path)) return path;
        at = step > 0 ? (at + 1) % n : (at + n - 1) % n;
    }
    return std::nullopt;
}

}  // namespace orv::app
