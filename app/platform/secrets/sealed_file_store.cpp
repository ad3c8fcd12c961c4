/*
 * Keeps named text secrets in one file sealed with libsodium's secretbox, under a key held by one
 * of the given protectors. The file is read lazily by ensureLoaded() on the first read, write,
 * remove or list, and the kind it names picks the protector that loads the key. Each write or
 * remove builds the whole next entry map, seals it under a fresh nonce and replaces the file
 * through QSaveFile. The map is adopted only once the file is committed. A store found unreadable
 * refuses every call until reload() lets the next one try again.
 */
#include "platform/secrets/sealed_file_store.h"

#include "platform/write_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <sodium.h>

#include <cstring>

namespace tivu
{

// File layout: magic (8) | kind length (1) | kind | nonce (24) | box.
// Box plaintext: count (u32) then, per entry, name length (u32), name (UTF-8),
// value length (u32), value (UTF-8); big-endian, nothing after the last entry.
namespace
{

// Compared byte for byte on load; a file that does not start with these eight bytes is unreadable.
constexpr char kMagic[8] = {'T', 'I', 'V', 'U', 'S', 'E', 'C', '\x01'};
// Files above 16 MiB are refused before any of their bytes are read into memory.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// Plaintext that is wiped when it goes away.
class WipedBuffer
{
public:
    explicit WipedBuffer(size_t size) : m_data(size) {}
    ~WipedBuffer() { sodium_memzero(m_data.data(), m_data.size()); }
    WipedBuffer(const WipedBuffer &) = delete;
    WipedBuffer &operator=(const WipedBuffer &) = delete;
    unsigned char *data() { return m_data.data(); }
    size_t size() const { return m_data.size(); }

private:
    std::vector<unsigned char> m_data;
};

void putU32(unsigned char *&p, quint32 v)
{
    *p++ = static_cast<unsigned char>(v >> 24);
    *p++ = static_cast<unsigned char>(v >> 16);
    *p++ = static_cast<unsigned char>(v >> 8);
    *p++ = static_cast<unsigned char>(v);
}

// Reads a big-endian value and advances p by four; with fewer than four bytes left it fails and
// leaves p where it was.
bool getU32(const unsigned char *&p, const unsigned char *end, quint32 &v)
{
    if (end - p < 4)
        return false;
    v = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    p += 4;
    return true;
}

bool getText(const unsigned char *&p, const unsigned char *end, QString &out)
{
    quint32 len = 0;
    // A length larger than the bytes still left fails here, so a corrupt length never reads past
    // end.
    if (!getU32(p, end, len) || quint64(end - p) < len)
        return false;
    out = QString::fromUtf8(reinterpret_cast<const char *>(p), qsizetype(len));
    p += len;
    return true;
}

bool parseEntries(const unsigned char *p, const unsigned char *end, std::map<QString, QString> &out)
{
    quint32 count = 0;
    if (!getU32(p, end, count))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        QString value;
        if (!getText(p, end, name) || !getText(p, end, value))
            return false;
        // A name that appears twice rejects the whole file rather than letting one of its values
        // win.
        if (!out.emplace(std::move(name), std::move(value)).second)
            return false;
    }
    // Bytes after the last entry also reject the file, for example a count of 1 with one entry
    // followed by a stray byte.
    return p == end;
}

} // namespace

SealedFileStore::SealedFileStore(QString path, std::vector<std::unique_ptr<KeyProtector>> protectors)
    : m_path(std::move(path)), m_protectors(std::move(protectors))
{
    // Without the library there is no safe random source: never seal anything.
    if (sodium_init() < 0)
        m_state = State::Unreadable;
}

SealedFileStore::~SealedFileStore() = default;

std::unique_ptr<SealedFileStore> SealedFileStore::createDefault()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString path = dir + QStringLiteral("/secrets.sealed");
    return std::make_unique<SealedFileStore>(path, platformKeyProtectors(path));
}

QByteArray SealedFileStore::protectorKind() const
{
    return m_protector ? m_protector->kind() : QByteArray();
}

void SealedFileStore::ensureLoaded()
{
    // Only the first call after construction or reload() touches the disk; later calls reuse the
    // state decided then.
    if (m_state != State::NotLoaded)
        return;
    // A missing file is not an error: reads report Absent, and the first save creates the file
    // with a new key.
    if (!QFileInfo::exists(m_path)) {
        m_state = State::Missing;
        return;
    }
    m_state = loadFile() ? State::Open : State::Unreadable;
    // parseEntries may have filled some entries before failing, for example on a duplicate name;
    // they are dropped so nothing partial is served.
    if (m_state == State::Unreadable)
        m_entries.clear();
}

bool SealedFileStore::loadFile()
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileSize)
        return false;
    const QByteArray bytes = f.readAll();
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const unsigned char *end = p + bytes.size();
    if (end - p < qsizetype(sizeof kMagic) + 1 || memcmp(p, kMagic, sizeof kMagic) != 0)
        return false;
    p += sizeof kMagic;
    const size_t kindLen = *p++;
    // With kind "keyfile" (7 bytes), at least 7 + 24 + 16 = 47 bytes must follow the length byte,
    // so the box holds its MAC and the plaintext size below cannot underflow.
    if (size_t(end - p) < kindLen + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return false;
    const QByteArray kind(reinterpret_cast<const char *>(p), qsizetype(kindLen));
    p += kindLen;

    // Only the protector whose kind the file names is asked for the key.
    KeyProtector *protector = nullptr;
    for (const auto &candidate : m_protectors) {
        if (candidate->kind() == kind) {
            protector = candidate.get();
            break;
        }
    }
    // Absent counts as unreadable too: the key that sealed the file is gone.
    if (!protector || protector->load(m_key) != KeyProtector::Status::Ok)
        return false;
    m_protector = protector;

    const unsigned char *nonce = p;
    const unsigned char *box = p + crypto_secretbox_NONCEBYTES;
    const size_t boxLen = size_t(end - box);
    WipedBuffer plain(boxLen - crypto_secretbox_MACBYTES);
    // Fails on a wrong key or on any changed byte of nonce or box, and the file is then
    // Unreadable.
    if (crypto_secretbox_open_easy(plain.data(), box, boxLen, nonce, m_key.data()) != 0)
        return false;
    return parseEntries(plain.data(), plain.data() + plain.size(), m_entries);
}

// For a store with no file yet: returns the key already chosen this run, else keeps the first
// protector, in the given order, that loads or creates a key.
bool SealedFileStore::ensureKeyForNewFile()
{
    if (m_protector)
        return true;
    if (m_noProtector)
        return false;
    for (const auto &candidate : m_protectors) {
        StoreKey key;
        KeyProtector::Status status = candidate->load(key);
        // No store is sealed with it yet, so a key that was never finished
        // (a first start that ended while keeping it) can only be discarded.
        if (status == KeyProtector::Status::Unreadable && candidate->discardIncomplete())
            status = candidate->load(key);
        if (status == KeyProtector::Status::Absent) {
            // Absent: a fresh random key is made and handed to this protector; if either step
            // fails, the next protector is tried.
            if (!key.randomize() || !candidate->create(key))
                continue;
        } else if (status != KeyProtector::Status::Ok) {
            continue;
        }
        m_key = key;
        m_protector = candidate.get();
        return true;
    }
    // Asked once per run: a keyring that did not answer would cost its whole
    // time-out again on every write.
    m_noProtector = true;
    return false;
}

bool SealedFileStore::save(const std::map<QString, QString> &entries)
{
    // Only a store without a file chooses its key here; an Open store already took its protector
    // from loading or an earlier save.
    if (m_state == State::Missing && !ensureKeyForNewFile())
        return false;

    std::vector<std::pair<QByteArray, QByteArray>> utf8;
    utf8.reserve(entries.size());
    // Four bytes of count plus, per entry, two length words and the UTF-8 bytes: one entry "a" =
    // "bc" gives 4 + 8 + 1 + 2 = 15.
    size_t plainLen = 4;
    for (const auto &[name, value] : entries) {
        utf8.emplace_back(name.toUtf8(), value.toUtf8());
        plainLen += 8 + size_t(utf8.back().first.size()) + size_t(utf8.back().second.size());
    }
    WipedBuffer plain(plainLen);
    unsigned char *p = plain.data();
    putU32(p, quint32(utf8.size()));
    for (auto &[name, value] : utf8) {
        putU32(p, quint32(name.size()));
        memcpy(p, name.constData(), size_t(name.size()));
        p += name.size();
        putU32(p, quint32(value.size()));
        memcpy(p, value.constData(), size_t(value.size()));
        p += value.size();
        sodium_memzero(value.data(), size_t(value.size()));
    }

    const QByteArray kind = m_protector->kind();
    QByteArray file;
    // The whole file: 8 magic bytes, 1 length byte, the kind, 24 nonce bytes, 16 MAC bytes and the
    // plaintext.
    file.resize(qsizetype(sizeof kMagic + 1 + size_t(kind.size()) + crypto_secretbox_NONCEBYTES +
                          crypto_secretbox_MACBYTES + plain.size()));
    auto *out = reinterpret_cast<unsigned char *>(file.data());
    memcpy(out, kMagic, sizeof kMagic);
    out += sizeof kMagic;
    *out++ = static_cast<unsigned char>(kind.size());
    memcpy(out, kind.constData(), size_t(kind.size()));
    out += kind.size();
    // A fresh random nonce on each save, so one key never seals two files under the same nonce.
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    const unsigned char *nonce = out;
    out += crypto_secretbox_NONCEBYTES;
    crypto_secretbox_easy(out, plain.data(), plain.size(), nonce, m_key.data());

    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file before any sealed bytes are written into it.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    reachedWriteStep(m_path, WriteStep::Opened);
    if (f.write(file) != file.size())
        return false; // QSaveFile discards the temporary file
    reachedWriteStep(m_path, WriteStep::Written);
    if (!f.commit())
        return false;
    reachedWriteStep(m_path, WriteStep::Committed);
    // A first save turns Missing into Open, so later saves keep the same protector and key.
    m_state = State::Open;
    return true;
}

void SealedFileStore::reload()
{
    // Only an Unreadable store is reset, and only once the library initialises; a Missing or Open
    // store keeps its state and entries.
    if (m_state == State::Unreadable && sodium_init() >= 0) {
        m_state = State::NotLoaded;
        m_entries.clear();
    }
    // Lets the next save of a new file ask every protector again.
    m_noProtector = false;
}

SecretRead SealedFileStore::read(const QString &name)
{
    ensureLoaded();
    if (m_state == State::Unreadable)
        return {SecretStatus::Unreadable, {}};
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        return {SecretStatus::Absent, {}};
    return {SecretStatus::Ok, it->second};
}

bool SealedFileStore::write(const QString &name, const QString &value)
{
    ensureLoaded();
    if (m_state == State::Unreadable)
        return false;
    // Changes go to a copy that m_entries takes only after the file is committed, so a failed save
    // leaves memory matching the disk.
    std::map<QString, QString> next = m_entries;
    next[name] = value;
    if (!save(next))
        return false;
    m_entries = std::move(next);
    return true;
}

bool SealedFileStore::remove(const QString &name)
{
    ensureLoaded();
    if (m_state == State::Unreadable)
        return false;
    // Removing a name that is not there succeeds without rewriting the file.
    if (m_entries.find(name) == m_entries.end())
        return true;
    std::map<QString, QString> next = m_entries;
    next.erase(name);
    if (!save(next))
        return false;
    m_entries = std::move(next);
    return true;
}

std::optional<QStringList> SealedFileStore::list(const QString &prefix)
{
    ensureLoaded();
    if (m_state == State::Unreadable)
        return std::nullopt;
    QStringList names;
    // The map is sorted, so the names with the prefix form one run starting at lower_bound; an
    // empty prefix lists every name.
    for (auto it = m_entries.lower_bound(prefix); it != m_entries.end() && it->first.startsWith(prefix); ++it)
        names.append(it->first);
    return names;
}

} // namespace tivu
