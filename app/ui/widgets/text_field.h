#pragma once
// A labelled input: a small label above a filled, rounded box (optional leading
// icon, optional show/hide toggle in password mode) and a red error line under
// it. Enter emits submitted(); Tab moves on through the normal focus chain.
#include <QWidget>

class QLabel;
class QLineEdit;

namespace tivu
{

class IconButton;
class PlainLabel;

class TextField : public QWidget
{
    Q_OBJECT
public:
    explicit TextField(const QString &label = {}, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const;
    void setHint(const QString &hint);
    void setLeadingIcon(const QIcon &icon);
    // An empty text hides the error line.
    void setError(const QString &error);
    QString error() const;

    // Obscured with "•", with a toggle that shows the text.
    void setPasswordMode(bool on);
    bool isPasswordMode() const { return _password; }
    void setPasswordShown(bool shown);
    bool isPasswordShown() const;

    // The box's fill; the surface colour by default (use a lighter one on dialogs).
    void setFillColor(const QColor &c);

    void setMaxLength(int n);
    // Large, widely spaced, centred characters (verification codes).
    void setCodeStyle(bool on);
    // Only the digits 0-9 can be typed or pasted; blanks around them stay
    // possible, as codes are sent trimmed.
    void setDigitsOnly(bool on);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return _edit; }
    IconButton *toggleButton() const { return _toggle; }

Q_SIGNALS:
    void submitted();
    void textChanged(const QString &text);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void restyle();

    PlainLabel *_label;
    QWidget *_box;
    QLabel *_icon;
    QLineEdit *_edit;
    IconButton *_toggle;
    PlainLabel *_error;
    bool _password = false;
    bool _code = false;
};

} // namespace tivu
