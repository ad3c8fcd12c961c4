#pragma once
// Message translation hook. This platform has no on-device translation, so
// translating and language detection always yield nothing.
#include <QLocale>
#include <QString>

#include <optional>

namespace tivu
{

class TranslateService
{
public:
    // The application's one instance, created on first use and never released.
    static TranslateService &I();

    std::optional<QString> translate(const QString &text, const QString &from, const QString &to) const;
    std::optional<QString> detectLanguage(const QString &text) const;

    // The setting "translate.targetLang" when it is not empty, else the device's language.
    QString targetLang() const;

    // The rule of targetLang with the setting and the device locale given.
    static QString targetLangFor(const QString &setting, const QLocale &device);
    // Language code of a locale, with deprecated codes replaced by current ones.
    static QString languageCode(const QLocale &locale);
};

// The global translation service (the same object as TranslateService::I()).
TranslateService &translateService();

} // namespace tivu
