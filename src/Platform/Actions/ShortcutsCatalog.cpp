#include "ShortcutsCatalog.h"

#include <QCollator>
#include <QString>

#include <algorithm>

namespace ferlune {

std::vector<std::string> ShortcutsCatalog::sorted(std::vector<std::string> names) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&collator](const std::string& a, const std::string& b) {
        return collator.compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
    });
    return names;
}

} // namespace ferlune
