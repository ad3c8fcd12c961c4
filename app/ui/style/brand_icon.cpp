/*
 * Serves the brand icon per pixel size from a static cache. A resource of raw ARGB bytes is copied
 * row by row into the image, and any other case scales the PNG source.
 */
#include "ui/style/brand_icon.h"

#include <QFile>
#include <QHash>

#include <cstring>

namespace tivu::brand
{

const QImage &iconAt(int px)
{
    static QHash<int, QImage> icons;
    const auto it = icons.constFind(px);
    if (it != icons.constEnd())
        return *it;
    QImage icon;
    QFile ahead(QStringLiteral(":/brand/%1.argb").arg(px));
    if (px > 0 && ahead.open(QIODevice::ReadOnly)) {
        const QByteArray raw = ahead.readAll();
        const qsizetype row = qsizetype(px) * 4;
        // The file must hold exactly px rows of px*4 bytes: for px 16 that is 16*64 = 1024 bytes.
        // Any other length falls back to scaling.
        if (raw.size() == row * px) {
            icon = QImage(px, px, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < px && !icon.isNull(); ++y)
                std::memcpy(icon.scanLine(y), raw.constData() + row * y, size_t(row));
        }
    }
    if (icon.isNull())
        icon = scaledIcon(readSource(QStringLiteral(":/assets/icon/tivu_icon.png")), qMax(1, px));
    return *icons.insert(px, icon);
}

} // namespace tivu::brand
