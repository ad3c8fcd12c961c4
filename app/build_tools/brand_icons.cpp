// Writes the brand icon ahead at the given pixel sizes: <folder>/<N>.argb holds
// N×N premultiplied ARGB32 pixels, row after row, so the first frame neither
// decodes the PNG nor scales it.
//
//   tivu_brand_icons <icon.png> <folder> <N>...
#include "ui/style/brand_icon.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <icon.png> <folder> <size>...\n", argv[0]);
        return 2;
    }
    const QImage source = tivu::brand::readSource(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[2]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int px = QByteArray(argv[i]).toInt(&ok);
        if (!ok || px < 1 || px > 1024) {
            std::fprintf(stderr, "not a size: %s\n", argv[i]);
            return 2;
        }
        const QImage icon = tivu::brand::scaledIcon(source, px);
        QFile out(folder + QStringLiteral("/%1.argb").arg(px));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
        for (int y = 0; y < icon.height(); ++y) {
            const auto *row = reinterpret_cast<const char *>(icon.constScanLine(y));
            if (out.write(row, qint64(icon.width()) * 4) != qint64(icon.width()) * 4) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
                return 1;
            }
        }
    }
    return 0;
}
