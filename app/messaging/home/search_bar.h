#pragma once
// The filter field on top of a home list: a rounded filled box with a search
// icon in front and, while it holds text, a cross behind that empties it.
#include <QWidget>

class QLineEdit;

namespace tivu
{

class IconButton;

class SearchBar : public QWidget
{
    Q_OBJECT
public:
    explicit SearchBar(const QString &hint, QWidget *parent = nullptr);

    QString text() const;
    // Sets the text without emitting edited().
    void setTextSilently(const QString &text);
    QLineEdit *lineEdit() const { return _edit; }
    IconButton *clearButton() const { return _clear; }

Q_SIGNALS:
    // The user changed the text (typing or the cross).
    void edited(const QString &text);

private:
    void syncClear();

    QLineEdit *_edit;
    IconButton *_clear;
};

} // namespace tivu
