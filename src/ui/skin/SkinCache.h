#pragma once
// For the skin's own files, not for the screens: the cache that keeps each
// picture once drawn, and blank pictures to draw on.
#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

namespace skin::detail {

// The picture kept under `key`, drawn by `draw` at its first use (after
// install()). GUI thread only.
QPixmap cached(const QString& key, const std::function<QPixmap()>& draw);

// A picture of `size` filled with `fill`.
QPixmap blank(QSize size, const QColor& fill = Qt::transparent);

} // namespace skin::detail
