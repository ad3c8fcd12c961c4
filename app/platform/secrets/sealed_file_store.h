#pragma once
// The secret store kept as one file, sealed (XSalsa20-Poly1305) with a key that
// the operating system protects.
#include "platform/secrets/key_protector.h"
#include "platform/secrets/secret_store.h"

#include <map>
#include <memory>
#include <vector>

namespace tivu
{

class SealedFileStore : public SecretStore
{
public:
    // protectors: best first. A new file is sealed with the first one that can
    // keep a key; an existing file only ever with the one it names.
    SealedFileStore(QString path, std::vector<std::unique_ptr<KeyProtector>> protectors);
    ~SealedFileStore() override;

    // The application's store: "secrets.sealed" in the application-data
    // folder, with the platform's key protection.
    static std::unique_ptr<SealedFileStore> createDefault();

    SecretRead read(const QString &name) override;
    bool write(const QString &name, const QString &value) override;
    bool remove(const QString &name) override;
    std::optional<QStringList> list(const QString &prefix) override;
    void reload() override;

    const QString &path() const { return m_path; }
    // The protector that keeps the key of the file; empty before the first
    // write of a new store.
    QByteArray protectorKind() const;

private:
    enum class State { NotLoaded, Missing, Open, Unreadable };

    void ensureLoaded();
    bool loadFile();
    bool ensureKeyForNewFile();
    bool save(const std::map<QString, QString> &entries);

    QString m_path;
    std::vector<std::unique_ptr<KeyProtector>> m_protectors;
    KeyProtector *m_protector = nullptr;
    StoreKey m_key;
    State m_state = State::NotLoaded;
    bool m_noProtector = false;
    std::map<QString, QString> m_entries;
};

} // namespace tivu
