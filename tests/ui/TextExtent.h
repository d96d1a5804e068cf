// The room a label's text takes in the label's own font, measured line by line.
#pragma once

#include <QFontMetricsF>
#include <QLabel>
#include <QSizeF>
#include <QStringList>

#include <algorithm>

namespace testing_ui {

// The widest line's advance, and the lines' heights added up.
inline QSizeF TextExtent(const QLabel* label) {
    const QFontMetricsF fm(label->font());
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    qreal width = 0;
    for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
    return QSizeF(width, fm.height() * lines.size());
}

}  // namespace testing_ui
