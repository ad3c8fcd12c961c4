// Invitation links as the platform hands them over: any text, read tolerantly
// and strictly, must give an id or none.
#include "core/deep_link.h"
#include "fuzz/fuzz_target.h"

#include <QUrl>

using namespace tivu;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray in = fuzz::input(data, size);
    for (const QUrl &link : {QUrl(QString::fromUtf8(in)), QUrl::fromEncoded(in, QUrl::StrictMode),
                             QUrl::fromUserInput(QString::fromUtf8(in))}) {
        (void)DeepLinkService::_extractId(link);
        DeepLinkService::_handle(link);
    }
    DeepLinkService::_reset();
    return 0;
}
