#pragma once
// Shared pieces of the fuzz targets. Each target defines LLVMFuzzerInitialize
// and LLVMFuzzerTestOneInput; it links either with libFuzzer or with
// replay_main.cpp, which feeds it the files of a corpus.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "e2e/e2e.h"
#include "platform/secrets/secret_store.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace tivu::fuzz
{

// Set while a corpus is replayed (replay_main.cpp), where a target may check
// more than a fuzzing run could afford.
inline bool replaying = false;

inline QByteArray input(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input's lines; at most `max`, the last one keeping the rest.
inline QList<QByteArray> lines(const QByteArray &in, int max)
{
    QList<QByteArray> out;
    qsizetype from = 0;
    while (out.size() + 1 < max) {
        const qsizetype nl = in.indexOf('\n', from);
        if (nl < 0)
            break;
        out.append(in.mid(from, nl - from));
        from = nl + 1;
    }
    out.append(in.mid(from));
    return out;
}

// A device whose key is made from a fixed seed, so corpus files that carry
// sealed data stay valid from run to run.
struct Device {
    std::unique_ptr<MemorySecretStore> store = std::make_unique<MemorySecretStore>();
    std::unique_ptr<E2EEngine> engine;

    explicit Device(unsigned char seedByte)
    {
        unsigned char seed[32];
        for (unsigned char &b : seed)
            b = seedByte++;
        store->write(QStringLiteral("e2e_seed"),
                     QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(seed), 32).toBase64()));
        engine = std::make_unique<E2EEngine>(store.get());
        engine->init();
    }
    QString pub() const { return engine->myPublicKeyB64().value_or(QString()); }
};

// A fixed group key.
inline QByteArray groupKey(char fill)
{
    return QByteArray(32, fill);
}

} // namespace tivu::fuzz
