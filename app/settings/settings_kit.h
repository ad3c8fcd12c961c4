#pragma once
// The pieces every settings page is built from: the page frame, section
// labels, notes, navigation rows, switches and choice lists bound to settings
// keys, the text-size slider, the sound row and the server field.
#include "config.h"
#include "ui/frame/page.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace tivu
{

class Overlay;
class ToggleSwitch;

// The built-in version (made from the build's one version source).
inline const QString kVersionName = QString::fromUtf8(config::kVersionName);
inline constexpr int kVersionCode = config::kVersionCode;

// A settings page: an app bar with the title over a scrolling list of rows.
class SettingsPage : public Page
{
    Q_OBJECT
public:
    explicit SettingsPage(const QString &title, QWidget *parent = nullptr);
    // Appends a row (owned by the page).
    QWidget *add(QWidget *row);
    void addSpace(int px);
    // Removes every row (the home page redraws its list on each search change).
    void clearRows();
    QWidget *list() const { return _list; }

private:
    QWidget *_list;
    QVBoxLayout *_rows;
};

// A section label: upper case, teal, small and bold.
QLabel *makeHeader(const QString &text);
// An explanatory paragraph in the secondary colour.
QLabel *makeNote(const QString &text);

// Opens page over the page holding from.
void openPage(QWidget *from, Page *page);
// A dialog with the body text and "Kapat".
Overlay *showInfo(QWidget *from, const QString &title, const QString &body);
// A dialog with value as selectable text, "Kopyala" (only with a value) and "Kapat".
Overlay *showLink(QWidget *from, const QString &title, const std::optional<QString> &value);
// A message bar of the standard length on the frame of from.
void showSettingsSnack(QWidget *from, const QString &text);

// Runs show now and again whenever the own profile (the display name) changes,
// for as long as context lives: a page shows the name it just saved.
void followProfile(QObject *context, std::function<void()> show);

// A navigation row. onTap wins over target; with neither the row shows no chevron
// and ignores clicks.
class NavRow : public QAbstractButton
{
    Q_OBJECT
public:
    using PageFactory = std::function<Page *()>;
    NavRow(const QString &icon, const QString &title, const QString &subtitle = {}, PageFactory target = {},
           std::function<void()> onTap = {}, QWidget *parent = nullptr);
    QString titleText() const;
    QString subtitleText() const;
    void setSubtitle(const QString &text);
    bool hasChevron() const { return _chevron != nullptr; }
    // Choice rows in a sheet act on a tap but lead nowhere.
    void setChevronShown(bool shown);
    // Icon and title in this colour instead of teal and white (the danger rows).
    void setColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void activate();
    QString _iconName;
    QLabel *_icon;
    QLabel *_title;
    QLabel *_subtitle;
    QLabel *_chevron = nullptr;
    PageFactory _target;
    std::function<void()> _onTap;
};

// A switch row, bound to a boolean setting when key is given. A locked row never
// changes. A setting kept on the device is read once, when the row is made; one
// kept on the server is shown as the service holds it, whenever that changes.
class ToggleRow : public QWidget
{
    Q_OBJECT
public:
    // The kit's row, or the privacy page's own look: a white title on one line
    // and the looser line spacing of a plain layout.
    enum class Look { Kit, Page };
    ToggleRow(const QString &title, const QString &subtitle, bool defaultValue, bool locked = false,
              const QString &settingKey = {}, QWidget *parent = nullptr, Look look = Look::Kit);
    // A row bound to a key of the settings table, with the table's default,
    // reading and writing the value where the table says it is kept.
    static ToggleRow *bound(const QString &title, const QString &settingKey, const QString &subtitle = {},
                            Look look = Look::Kit);
    bool value() const { return _v; }
    bool isLocked() const { return _locked; }
    QString settingKey() const { return _key; }
    QString titleText() const;
    ToggleSwitch *toggleSwitch() const { return _switch; }
    // What a click on the switch does.
    void toggle();

private:
    void showValue(bool value);
    ToggleSwitch *_switch;
    QLabel *_title;
    bool _v;
    bool _locked;
    QString _key;
};

// A single-choice list under a header, bound to an integer setting.
class RadioList : public QWidget
{
    Q_OBJECT
public:
    RadioList(const QString &title, const QStringList &options, int defaultIndex, const QString &settingKey,
              std::function<void(int)> onChanged = {}, QWidget *parent = nullptr);
    // Over a key of the settings table, with its labels and default.
    static RadioList *bound(const QString &title, const QString &settingKey,
                            std::function<void(int)> onChanged = {});
    int selected() const { return _sel; }
    void choose(int index);
    QAbstractButton *option(int index) const;

private:
    QButtonGroup *_group;
    QString _key;
    std::function<void(int)> _onChanged;
    int _sel;
};

// The three text-size steps.
struct TextSizeStep {
    QString label;
    double scale;
};
const QList<TextSizeStep> &textSizeSteps();
// The step whose scale is nearest to scale; ties go to the lower step, a scale
// that is not a number gives the middle one.
int nearestTextSizeStep(double scale);

class FontSlider : public QWidget
{
    Q_OBJECT
public:
    explicit FontSlider(QWidget *parent = nullptr);
    int index() const { return _index; }
    QString labelText() const;
    QSlider *slider() const { return _slider; }

private:
    void onMoved(int value);
    QSlider *_slider;
    QLabel *_label;
    int _index;
};

// Chooses the message sound or the call ringtone. This platform has no sound
// picker, so a pick always fails; going back to the default works.
class SoundRow : public QAbstractButton
{
    Q_OBJECT
public:
    SoundRow(const QString &title, const QString &settingKey, bool ringtone, QWidget *parent = nullptr);
    QString labelText() const;
    bool isBusy() const { return _busy; }
    // The menu's choices ("pick", "reset").
    void openMenu();
    void run(const QString &choice);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refresh();
    QLabel *_title;
    QLabel *_subtitle;
    QString _key;
    bool _ringtone;
    bool _busy = false;
};

// The server address: "Kaydet" points the service at the entered host and
// reconnects; nothing is stored.
class ServerField : public QWidget
{
    Q_OBJECT
public:
    explicit ServerField(QWidget *parent = nullptr);
    QLineEdit *edit() const { return _edit; }
    QPushButton *saveButton() const { return _save; }
    void save();

private:
    QLineEdit *_edit;
    QPushButton *_save;
};

} // namespace tivu
