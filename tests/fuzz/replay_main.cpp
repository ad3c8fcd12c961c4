// Runs a fuzz target over files: each argument is a file or a folder whose files
// are taken in name order, then once more in the reverse order, so every input
// also runs after others than the first time. A finding aborts the process;
// otherwise it prints how many inputs ran.
#include "fuzz/fuzz_target.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    tivu::fuzz::replaying = true;
    LLVMFuzzerInitialize(&argc, &argv);
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(arg).isDir()) {
            const QDir dir(arg);
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
                files << dir.filePath(name);
        } else {
            files << arg;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    QStringList order = files;
    for (auto it = files.crbegin(); it != files.crend(); ++it)
        order << *it;
    for (const QString &path : std::as_const(order)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray data = f.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(data.constData()), size_t(data.size()));
    }
    std::printf("%lld inputs, each twice\n", static_cast<long long>(files.size()));
    return 0;
}
