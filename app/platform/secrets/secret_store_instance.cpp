// The store in use: the sealed file until another is set. Kept apart from the
// interface, which knows no implementation.
#include "platform/secrets/sealed_file_store.h"

namespace tivu
{

namespace
{
std::unique_ptr<SecretStore> &currentStore()
{
    static std::unique_ptr<SecretStore> store;
    return store;
}
} // namespace

SecretStore &SecretStore::instance()
{
    auto &store = currentStore();
    if (!store)
        store = SealedFileStore::createDefault();
    return *store;
}

void SecretStore::setInstance(std::unique_ptr<SecretStore> store)
{
    currentStore() = std::move(store);
}

} // namespace tivu
