#pragma once
// The brand icon at a pixel size. The build writes it ahead for the sizes the
// titles use (app/build_tools/brand_icons.cpp), with this same function, so a
// size read from the resources has the pixels a size made at run time has.
#include <QImage>
#include <QImageReader>
#include <QString>

namespace tivu::brand
{

// The icon as drawn: square, scaled with area averaging (drawing the large
// source straight into a small square leaves jagged edges) and premultiplied,
// as the painter would otherwise convert it on every paint.
inline QImage scaledIcon(const QImage &source, int px)
{
    return source.scaled(px, px, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The icon at a pixel size for drawing: read when the build wrote it ahead,
// otherwise made once. GUI thread only.
const QImage &iconAt(int px);

// The built-in PNG reader: with format detection on, Qt would load and ask
// every image plugin first.
inline QImage readSource(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace tivu::brand
