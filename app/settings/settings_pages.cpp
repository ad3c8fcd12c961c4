/*
 * Builds each settings page as a SettingsPage, filled in order with headers, notes, switch rows,
 * choice lists and navigation rows from the settings kit. Rows bound to the settings table read
 * and write their own keys, while rows without a key only show a fixed value. Choice sheets, such
 * as the disappearing-message time and the reading language, are a column of check rows inside a
 * sheet overlay. Each check row closes its sheet through a shared guarded pointer that is filled
 * once the sheet is shown. Navigation rows either push a freshly built page or open an info, link,
 * confirm or feedback dialog over the current page.
 */
#include "auth/lock/lock_settings_screen.h"
#include "auth/lock/lock_texts.h"
#include "auth/sign_in/two_fa_screen.h"
#include "core/app_settings.h"
#include "core/default_host.h"
#include "core/service/tivu_service.h"
#include "core/setting_keys.h"
#include "e2e/enc_media.h"
#include "messaging/contacts/blocked_list_screen.h"
#include "platform/clipboard.h"
#include "platform/media.h"
#include "settings/settings_screens.h"
#include "settings/settings_style.h"
#include "settings/settings_texts.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/brand_title.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace tivu
{

namespace
{
// The subtitle of a switch that is only stored: nothing on this platform acts on it yet.
const QString kSoon = settingstexts::soon();

// Every page gets an object name as well as a title, so it can be found by name in the widget
// tree.
SettingsPage *newPage(const QString &title, const QString &name)
{
    auto *p = new SettingsPage(title);
    p->setObjectName(name);
    return p;
}

// Both the lists page and the broadcast page use this to show the same info dialog.
void newList(QWidget *from)
{
    showInfo(from, settingstexts::lists(), settingstexts::listsComingText());
}

// A linear search of the language table. An unknown code shows the first entry's name, which is
// the device-language choice with the empty code.
QString targetLabel(const QString &code)
{
    for (const TranslationLanguage &l : translationLanguages()) {
        if (l.code == code)
            return l.name;
    }
    return translationLanguages().first().name;
}

// A choice row for a sheet: the chosen row carries the check icon and the others an empty icon
// name, and none shows a chevron. The tap callback is what makes the row enabled and clickable.
QWidget *checkRow(const QString &text, bool checked, std::function<void()> onTap)
{
    auto *row = new NavRow(checked ? QStringLiteral("check") : QString(), text, {}, {}, std::move(onTap));
    row->setChevronShown(false);
    return row;
}

// A question that opens to show its answer.
class FaqRow : public QWidget
{
public:
    // The head's lambda reads _answer, which is set only after the head is built. This works
    // because the lambda runs on a click, after construction has finished.
    FaqRow(const QString &question, const QString &answer)
    {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        _head = new NavRow(QStringLiteral("expand_more"), question, {}, {},
                           [this] { setOpen(!_answer->isVisible()); });
        _head->setObjectName(QStringLiteral("faqQuestion"));
        col->addWidget(_head);
        _answer = styledLabel(answer, settingsstyle::kAnswer);
        _answer->setObjectName(QStringLiteral("faqAnswer"));
        _answer->setWordWrap(true);
        _answer->setContentsMargins(kit::space::l, 0, kit::space::l, kit::space::ml);
        // Answers start closed, and each tap on the head flips the answer's visibility.
        _answer->hide();
        col->addWidget(_answer);
    }
    void setOpen(bool open) { _answer->setVisible(open); }

private:
    NavRow *_head;
    QLabel *_answer;
};
} // namespace

Page *makeSecurityScreen()
{
    auto *p = newPage(settingstexts::security(), QStringLiteral("SecurityScreen"));
    p->add(makeHeader(settingstexts::securityEncryptionHeader()));
    // A locked row without a key only ever shows the value passed in, here on.
    p->add(new ToggleRow(settingstexts::securityE2e(), settingstexts::securityE2eSubtitle(), true, true));
    // Nothing provides it yet: shown off and locked.
    p->add(new ToggleRow(settingstexts::securityMetadata(), kSoon, false, true));
    p->add(makeHeader(settingstexts::securityClosedHeader()));
    p->add(ToggleRow::bound(settingstexts::securityOwnServer(), QStringLiteral("sec.ownServer"), kSoon));
    p->add(ToggleRow::bound(settingstexts::securityBlockExternal(), QStringLiteral("sec.blockExt"), kSoon));
    p->add(
        ToggleRow::bound(settingstexts::securityRejectUnknown(), QStringLiteral("sec.rejectUnknown"), kSoon));
    p->add(makeHeader(settingstexts::securityAccountHeader()));
    // Each navigation row here builds its screen anew on every tap, and openPage pushes it over
    // this page.
    p->add(new NavRow(QStringLiteral("verified_user"), settingstexts::securityTwoFa(),
                      settingstexts::securityTwoFaSubtitle(), [] { return new TwoFaScreen; }));
    p->add(new NavRow(QStringLiteral("block"), settingstexts::blockedRow(),
                      settingstexts::blockedRowSubtitle(), [] { return new BlockedListScreen; }));
    p->add(makeHeader(settingstexts::securityDeviceHeader()));
    p->add(new NavRow(QStringLiteral("lock"), locktexts::lockSettingsTitle(),
                      settingstexts::securityScreenLockSubtitle(), [] { return new LockSettingsScreen; }));
    p->add(ToggleRow::bound(settingstexts::securityBlockScreenshot(), QStringLiteral("sec.blockScreenshot"),
                            kSoon));
    p->add(ToggleRow::bound(settingstexts::securityIncognitoKeyboard(),
                            QStringLiteral("sec.incognitoKeyboard"), kSoon));
    p->add(makeNote(settingstexts::securityNote()));
    return p;
}

void pickDisappearingTime(QWidget *from)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ttlSheet"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, kit::space::s);
    col->setSpacing(0);
    col->addWidget(makeHeader(settingstexts::disappearingDefaultHeader()));
    // The labels come from the prv.ttl entry of the settings table, which must exist. The stored
    // value is compared with each label's index.
    const QStringList labels = settingkeys::find(QStringLiteral("prv.ttl"))->values;
    const qint64 current = settingkeys::readInt(QStringLiteral("prv.ttl"));
    // The sheet pointer is shared with every row's callback and filled only after showSheet
    // returns. Because it is a guarded pointer, a sheet that is already gone is skipped rather
    // than closed.
    auto sheet = std::make_shared<QPointer<Overlay>>();
    // The page is guarded too. Choosing still stores the value after the page is gone, but then no
    // message is shown.
    QPointer<QWidget> page(from);
    for (int v = 0; v < labels.size(); ++v) {
        const QString text = labels.at(v);
        col->addWidget(checkRow(text, v == current, [sheet, page, v, text] {
            // The index is stored, not the label: picking the third label stores 2.
            settings().setInt(QStringLiteral("prv.ttl"), v);
            if (*sheet)
                (*sheet)->close();
            if (page)
                showSettingsSnack(page, settingstexts::disappearingSetPrefix() + text);
        }));
    }
    *sheet = showSheet(OverlayHost::of(from), content);
}

Page *makePrivacyScreen()
{
    auto *p = newPage(settingstexts::privacy(), QStringLiteral("PrivacyScreen"));
    p->add(makeHeader(settingstexts::privacyWhoCanAddHeader()));
    // Kept on the server: shows what the last "state" said and only asks the server to change it.
    p->add(ToggleRow::bound(settingstexts::noAddTitle(), QStringLiteral("noAdd"),
                            settingstexts::noAddSubtitle(), ToggleRow::Look::Page));
    p->add(makeHeader(settingstexts::privacyWhoCanSeeHeader()));
    p->add(ToggleRow::bound(settingstexts::privacyLastSeen(), QStringLiteral("prv.lastseen"),
                            settingstexts::privacyLastSeenSubtitle()));
    p->add(
        ToggleRow::bound(settingstexts::privacyPhoto(), QStringLiteral("prv.photo"), settingstexts::soon()));
    p->add(
        ToggleRow::bound(settingstexts::privacyAbout(), QStringLiteral("prv.about"), settingstexts::soon()));
    p->add(ToggleRow::bound(settingstexts::privacyReceipts(), QStringLiteral("prv.receipts"),
                            settingstexts::soon()));
    p->add(makeHeader(settingstexts::privacyMessagingHeader()));
    p->add(ToggleRow::bound(settingstexts::privacyDisappearing(), QStringLiteral("prv.disappearing"),
                            settingstexts::privacyDisappearingSubtitle()));
    // The subtitle is the label of the stored choice at the time the page is built.
    p->add(new NavRow(QStringLiteral("timer"), settingstexts::disappearingTime(),
                      settingkeys::valueLabel(QStringLiteral("prv.ttl")), {},
                      [p] { pickDisappearingTime(p); }));
    p->add(ToggleRow::bound(settingstexts::privacyTyping(), QStringLiteral("prv.typing"),
                            settingstexts::privacyTypingSubtitle()));
    p->add(makeHeader(settingstexts::privacyProtectionHeader()));
    p->add(new NavRow(QStringLiteral("block"), settingstexts::blockedPeopleRow(),
                      settingstexts::blockedRowSubtitle(), [] { return new BlockedListScreen; }));
    p->add(
        ToggleRow::bound(settingstexts::privacyBlockGroupAdd(), QStringLiteral("prv.blockGroupAdd"), kSoon));
    p->add(makeHeader(settingstexts::privacyLegalHeader()));
    p->add(new NavRow(QStringLiteral("description"), settingstexts::privacyPolicy(),
                      settingstexts::privacyPolicySubtitle(), {}, [] {
                          // The policy address is built from the default host at the moment of the
                          // tap.
                          UrlOpener::instance().openUrl(QUrl(QStringLiteral("https://") + defaultHost() +
                                                             QStringLiteral("/gizlilik.html")));
                      }));
    p->add(makeNote(settingstexts::privacyNote()));
    return p;
}

Page *makeChatsScreen()
{
    auto *p = newPage(settingstexts::chats(), QStringLiteral("ChatsScreen"));
    p->add(makeHeader(settingstexts::appearance()));
    p->add(RadioList::bound(settingstexts::theme(), QStringLiteral("app.theme")));
    p->add(new NavRow(QStringLiteral("wallpaper"), settingstexts::wallpaper(), {}, {},
                      [p] { showInfo(p, settingstexts::wallpaper(), settingstexts::wallpaperText()); }));
    p->add(makeHeader(settingstexts::chatsBackupHeader()));
    // Cloud backup has no key and is locked off.
    p->add(new ToggleRow(settingstexts::chatsCloudBackup(), settingstexts::chatsCloudBackupSubtitle(), false,
                         true));
    p->add(new NavRow(QStringLiteral("download"), settingstexts::chatsExport(), {}, {}, [p] {
        showInfo(p, settingstexts::chatsExportTitle(), settingstexts::chatsExportText());
    }));
    p->add(makeHeader(settingstexts::chatsSettingsHeader()));
    p->add(ToggleRow::bound(settingstexts::chatsEnterSends(), QStringLiteral("chat.enterSend")));
    p->add(ToggleRow::bound(settingstexts::chatsAutoMedia(), QStringLiteral("chat.autoMedia"), kSoon));
    return p;
}

Page *makeListsScreen()
{
    auto *p = newPage(settingstexts::lists(), QStringLiteral("ListsScreen"));
    p->add(makeNote(settingstexts::listsNote()));
    p->add(new NavRow(QStringLiteral("star"), settingstexts::favourites(),
                      settingstexts::favouritesSubtitle(), {},
                      [p] { showInfo(p, settingstexts::favourites(), settingstexts::favouritesText()); }));
    p->add(new NavRow(QStringLiteral("work"), settingstexts::listWork(), {}, {},
                      [p] { showInfo(p, settingstexts::listWorkTitle(), settingstexts::listWorkText()); }));
    p->add(new NavRow(QStringLiteral("family_restroom"), settingstexts::listFamily(), {}, {}, [p] {
        showInfo(p, settingstexts::listFamilyTitle(), settingstexts::listFamilyText());
    }));
    p->add(new NavRow(QStringLiteral("add"), settingstexts::listsNew(), {}, {}, [p] { newList(p); }));
    return p;
}

Page *makeBroadcastScreen()
{
    auto *p = newPage(settingstexts::broadcast(), QStringLiteral("BroadcastScreen"));
    p->add(makeNote(settingstexts::broadcastNote()));
    p->add(new NavRow(QStringLiteral("add"), settingstexts::broadcastNewList(), {}, {}, [p] { newList(p); }));
    p->add(new NavRow(QStringLiteral("campaign"), settingstexts::channels(),
                      settingstexts::channelsSubtitle(), {},
                      [p] { showInfo(p, settingstexts::channels(), settingstexts::channelsText()); }));
    return p;
}

Page *makeAppearanceScreen()
{
    auto *p = newPage(settingstexts::appearance(), QStringLiteral("AppearanceScreen"));
    // This binds the same theme key as the chats page, so both lists read and write one value.
    p->add(RadioList::bound(settingstexts::theme(), QStringLiteral("app.theme")));
    p->add(RadioList::bound(settingstexts::accentColour(), QStringLiteral("app.accent")));
    p->add(makeHeader(settingstexts::fontSize()));
    // A new slider reads the stored text scale when it is built, so it reflects a change made on
    // the accessibility page.
    p->add(new FontSlider);
    p->add(makeNote(settingstexts::appearanceNote()));
    return p;
}

Page *makeNotificationsScreen()
{
    auto *p = newPage(settingstexts::notifications(), QStringLiteral("NotificationsScreen"));
    p->add(makeHeader(settingstexts::notificationsMessagesHeader()));
    p->add(ToggleRow::bound(settingstexts::notificationsShow(), QStringLiteral("ntf.show"), kSoon));
    p->add(ToggleRow::bound(settingstexts::notificationsPreview(), QStringLiteral("ntf.preview"),
                            settingstexts::notificationsPreviewSubtitle()));
    p->add(ToggleRow::bound(settingstexts::notificationsSound(), QStringLiteral("ntf.sound"), kSoon));
    p->add(ToggleRow::bound(settingstexts::notificationsVibrate(), QStringLiteral("ntf.vibrate"), kSoon));
    // The false flag makes this row's reset clear the message sound rather than the call sound.
    p->add(new SoundRow(settingstexts::notificationsSoundFile(), QStringLiteral("ntf.soundPath"), false));
    p->add(makeHeader(settingstexts::notificationsGroupsHeader()));
    p->add(ToggleRow::bound(settingstexts::notificationsGroups(), QStringLiteral("ntf.group"), kSoon));
    p->add(makeHeader(settingstexts::notificationsCallsHeader()));
    p->add(ToggleRow::bound(settingstexts::notificationsCalls(), QStringLiteral("ntf.call"), kSoon));
    // The true flag makes this row's reset clear the call sound, and its pick is requested as a
    // ringtone.
    p->add(new SoundRow(settingstexts::notificationsRingtone(), QStringLiteral("ntf.ringtonePath"), true));
    return p;
}

const QList<TranslationLanguage> &translationLanguages()
{
    // The first entry, with an empty code, is the device language, and targetLabel falls back to
    // it for any code not listed.
    static const QList<TranslationLanguage> langs = {
        {QString(), settingstexts::langDevice()},
        {QStringLiteral("tr"), settingstexts::langTurkish()},
        {QStringLiteral("en"), settingstexts::langEnglish()},
        {QStringLiteral("it"), settingstexts::langItalian()},
        {QStringLiteral("de"), settingstexts::langGerman()},
        {QStringLiteral("fr"), settingstexts::langFrench()},
        {QStringLiteral("es"), settingstexts::langSpanish()},
        {QStringLiteral("ar"), settingstexts::langArabic()},
        {QStringLiteral("ru"), settingstexts::langRussian()},
        {QStringLiteral("pt"), settingstexts::langPortuguese()},
        {QStringLiteral("nl"), settingstexts::langDutch()},
        {QStringLiteral("pl"), settingstexts::langPolish()},
        {QStringLiteral("ja"), settingstexts::langJapanese()},
        {QStringLiteral("ko"), settingstexts::langKorean()},
        {QStringLiteral("zh"), settingstexts::langChinese()},
        {QStringLiteral("hi"), settingstexts::langHindi()},
        {QStringLiteral("fa"), settingstexts::langPersian()},
    };
    return langs;
}

Page *makeTranslationScreen()
{
    auto *p = newPage(settingstexts::translation(), QStringLiteral("TranslationScreen"));
    // The chosen code lives in a shared string, so each newly built sheet checks the latest choice
    // rather than the one read when the page was built.
    auto target = std::make_shared<QString>(settingkeys::readText(QStringLiteral("translate.targetLang")));
    p->add(makeHeader(settingstexts::translationAutoHeader()));
    p->add(ToggleRow::bound(settingstexts::translationAuto(), QStringLiteral("translate.enabled"),
                            settingstexts::translationAutoSubtitle()));
    // The row needs a tap callback before the sheet code can capture a guarded pointer to it. So
    // the row calls through a shared function that is filled in below.
    auto pickLang = std::make_shared<std::function<void()>>();
    auto *lang = new NavRow(QStringLiteral("language"), settingstexts::translationReadingLanguage(),
                            targetLabel(*target), {}, [pickLang] { (*pickLang)(); });
    lang->setObjectName(QStringLiteral("readingLanguage"));
    p->add(lang);
    QPointer<NavRow> langRow(lang);
    *pickLang = [p, target, langRow] {
        // Each tap builds a fresh sheet that lists every language, with the current code checked.
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("languageSheet"));
        auto *col = new QVBoxLayout(content);
        col->setSpacing(0);
        auto sheet = std::make_shared<QPointer<Overlay>>();
        for (const TranslationLanguage &l : translationLanguages()) {
            const QString code = l.code;
            col->addWidget(checkRow(l.name, l.code == *target, [sheet, target, langRow, code] {
                if (*sheet)
                    (*sheet)->close();
                // If the row is gone, the choice is dropped without storing. Otherwise the shared
                // code, the row's subtitle and the stored setting change together.
                if (!langRow)
                    return;
                *target = code;
                langRow->setSubtitle(targetLabel(code));
                settings().setStr(QStringLiteral("translate.targetLang"), code);
            }));
        }
        *sheet = showSheet(OverlayHost::of(p), content);
    };
    p->add(
        ToggleRow::bound(settingstexts::translationWifiOnly(), QStringLiteral("translate.wifiOnly"), kSoon));
    p->add(makeNote(settingstexts::translationNote()));
    return p;
}

// Only the result of cleaning the temporary folder is reported. The budget is set to zero and then
// back, so it ends at kCacheBudgetBytes.
bool clearCaches()
{
    // Only derived copies: decrypted attachments are fetched and opened again on
    // demand, so nothing the user made or still needs is lost.
    const bool removed = EncMedia::cleanTempFolder();
    EncMedia::setCacheBudget(0);
    EncMedia::setCacheBudget(EncMedia::kCacheBudgetBytes);
    return removed;
}

Page *makeStorageScreen()
{
    auto *p = newPage(settingstexts::storage(), QStringLiteral("StorageScreen"));
    p->add(makeHeader(settingstexts::storageServerHeader()));
    // The server value is copied once, when the page is built. The row's subtitle and the dialog
    // it opens both use this copy, and the subtitle shows the local text when the value is absent
    // or empty.
    const std::optional<QString> server = tivu().server;
    p->add(new NavRow(QStringLiteral("dns"), settingstexts::storageServerAddress(),
                      server && !server->isEmpty() ? *server : settingstexts::storageServerLocal(), {},
                      [p, server] { showLink(p, settingstexts::storageServerAddress(), server); }));
    p->add(new ServerField);
    p->add(makeHeader(settingstexts::storageHeader()));
    p->add(new NavRow(QStringLiteral("pie_chart"), settingstexts::storageUsage(),
                      settingstexts::storageUsageSubtitle(), [] { return makeStorageUsageScreen(); }));
    p->add(new NavRow(QStringLiteral("cleaning_services"), settingstexts::storageClearCache(), {}, {}, [p] {
        QPointer<QWidget> page(p);
        // Clearing only runs from the filled button; the cancel button carries no action.
        showDialog(OverlayHost::of(p), settingstexts::storageClearCache(),
                   settingstexts::storageClearCacheText(),
                   {DialogButton(scaffoldstexts::cancelAction()),
                    DialogButton(settingstexts::storageClear(), DialogButton::Role::Filled, [page] {
                        const bool removed = clearCaches();
                        // The message reports success only when the temporary folder was cleaned;
                        // otherwise it says files were left.
                        if (page)
                            showSettingsSnack(page, removed ? settingstexts::storageCacheCleared()
                                                            : settingstexts::filesLeft());
                    })});
    }));
    p->add(makeHeader(settingstexts::storageNetworkHeader()));
    p->add(ToggleRow::bound(settingstexts::storageWifiMedia(), QStringLiteral("net.wifiMedia"), kSoon));
    p->add(ToggleRow::bound(settingstexts::storageLowData(), QStringLiteral("net.lowData"), kSoon));
    return p;
}

Page *makeAccessibilityScreen()
{
    auto *p = newPage(settingstexts::accessibility(), QStringLiteral("AccessibilityScreen"));
    p->add(ToggleRow::bound(settingstexts::a11yContrast(), QStringLiteral("a11y.contrast"), kSoon));
    p->add(ToggleRow::bound(settingstexts::a11yReduceMotion(), QStringLiteral("a11y.reduceMotion"), kSoon));
    p->add(ToggleRow::bound(settingstexts::a11yBoldText(), QStringLiteral("a11y.boldText"), kSoon));
    p->add(ToggleRow::bound(settingstexts::a11yScreenReader(), QStringLiteral("a11y.screenReader"), kSoon));
    p->add(makeHeader(settingstexts::fontSize()));
    p->add(new FontSlider);
    return p;
}

Page *makeLanguageScreen()
{
    auto *p = newPage(settingstexts::appLanguage(), QStringLiteral("LanguageScreen"));
    // Only stored: every text stays Turkish.
    p->add(RadioList::bound(settingstexts::appLanguageChoice(), QStringLiteral("app.lang"), [](int) {}));
    p->add(makeNote(settingstexts::appLanguageNote()));
    return p;
}

void showFeedback(QWidget *from, const QString &title, const QString &hint)
{
    auto *edit = new QTextEdit;
    edit->setObjectName(QStringLiteral("feedbackText"));
    edit->setPlaceholderText(hint);
    edit->setAcceptRichText(false);
    // The box is four text lines tall plus 16 px; with a 20 px line spacing that is 96 px.
    edit->setFixedHeight(4 * edit->fontMetrics().lineSpacing() + 16);
    QPointer<QWidget> page(from);
    // Both the page and the text field are guarded, because the dialog's callback can run after
    // either is gone.
    QPointer<QTextEdit> field(edit);
    showDialog(OverlayHost::of(from), title, edit,
               {DialogButton(scaffoldstexts::cancelAction()),
                DialogButton(settingstexts::feedbackSend(), DialogButton::Role::Filled, [page, field] {
                    // This build has nowhere to send it: the user keeps the text.
                    if (!page || !field || field->toPlainText().trimmed().isEmpty())
                        return;
                    // The whole text is copied as typed; trimming is only used to reject a blank
                    // message.
                    copyToClipboard(field->toPlainText());
                    showSettingsSnack(page, settingstexts::feedbackCopied());
                })});
    // Focus is set after the dialog is shown, once the field sits inside the overlay.
    edit->setFocus();
}

Page *makeHelpScreen()
{
    auto *p = newPage(settingstexts::help(), QStringLiteral("HelpScreen"));
    // FAQ and terms open as pages, while bug reports and feedback open the feedback dialog over
    // this page.
    p->add(new NavRow(QStringLiteral("quiz"), settingstexts::faq(), {}, [] { return makeFaqScreen(); }));
    p->add(
        new NavRow(QStringLiteral("article"), settingstexts::terms(), {}, [] { return makeTermsScreen(); }));
    p->add(new NavRow(QStringLiteral("report"), settingstexts::reportBug(), {}, {},
                      [p] { showFeedback(p, settingstexts::reportBug(), settingstexts::reportBugHint()); }));
    p->add(new NavRow(QStringLiteral("feedback"), settingstexts::feedbackRow(), {}, {}, [p] {
        showFeedback(p, settingstexts::feedbackTitle(), settingstexts::feedbackHint());
    }));
    // The subtitle shows the built-in version with a v in front.
    p->add(new NavRow(QStringLiteral("info"), settingstexts::about(), QStringLiteral("v") + kVersionName,
                      [] { return makeAboutScreen(); }));
    return p;
}

Page *makeFaqScreen()
{
    auto *p = newPage(settingstexts::faq(), QStringLiteral("FaqScreen"));
    // Each pair becomes one collapsible row, in this order.
    const QList<std::pair<QString, QString>> faq = {
        {settingstexts::faqWhoReads(), settingstexts::faqWhoReadsAnswer()},
        {settingstexts::faqPhone(), settingstexts::faqPhoneAnswer()},
        {settingstexts::faqTelsiz(), settingstexts::faqTelsizAnswer()},
        {settingstexts::faqFiles(), settingstexts::faqFilesAnswer()},
        {settingstexts::faqDelete(), settingstexts::faqDeleteAnswer()},
    };
    for (const auto &[q, a] : faq)
        p->add(new FaqRow(q, a));
    return p;
}

Page *makeTermsScreen()
{
    auto *p = newPage(settingstexts::termsTitle(), QStringLiteral("TermsScreen"));
    p->add(makeNote(settingstexts::termsText()));
    return p;
}

Page *makeAboutScreen()
{
    auto *p = newPage(settingstexts::about(), QStringLiteral("AboutScreen"));
    // The brand title is centred by equal stretches on both sides, between fixed gaps of 20, 8 and
    // 20 px.
    p->addSpace(20);
    auto *brandRow = new QWidget;
    auto *h = new QHBoxLayout(brandRow);
    h->addStretch(1);
    h->addWidget(brandTitle(34));
    h->addStretch(1);
    p->add(brandRow);
    p->addSpace(8);
    QLabel *version = styledLabel(settingstexts::versionPrefix() + kVersionName, settingsstyle::kPlainMuted);
    version->setAlignment(Qt::AlignCenter);
    p->add(version);
    p->addSpace(20);
    p->add(makeNote(settingstexts::aboutText()));
    return p;
}

} // namespace tivu
